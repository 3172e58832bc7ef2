// Times the restore of a company's backup (RestoreBackupZip: the zip
// unpacked and proved, each archive checked, the files put in place by the
// restore journal) against its floor run as the restore runs it: `unzip` of
// the same zip into a folder of the same disk with, side by side on a thread
// of its own, the engine's own check (VmxVerify) of each archive as soon as
// all its files are written (told by the system as unzip closes each file).
// The company "BB" of 2024 is filled first as for the backup's benchmark
// (bench/backup_bench.cpp) and backed up once (WriteBackupZip). It prints
//   bytes archives <bytes of the files restored>
//   seconds restore <wall seconds>
//   seconds floor <wall seconds: the unpacking and the checks side by side>
//   seconds unzip <wall seconds, within the floor>
//   seconds check <seconds the checks took, added up, within the floor>
//   ratio restore <restore / floor, wall time>
// Times are wall time, the median of three runs of each, taken in turn; the
// time of each step of the restore goes to the standard error.
// Run a Release build: build/bench/restore_bench [documents] [movements];
// `taskset -c 0 build/bench/restore_bench` for one core.
#include "admin/Backup.h"
#include "admin/Restore.h"
#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "common/RunState.h"

#include "bench_company.h"
#include "bench_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// "2017ABma" for the files of an archive ("2017ABma.ISD", ".ISM", ".ISF");
// "" for any other file.
QString ArchiveStemOf(const QString& name)
{
    for (const char* ext : {".ISD", ".ISM", ".ISF"})
        if (name.size() > 4 && name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return name.chopped(4);
    return QString();
}

struct FloorRun {
    double wall = 0;   // the whole floor
    double unzip = 0;  // until unzip ended
    double check = 0;  // the checks, added up
    QString failure;
};

// The floor of one restore: unzip of `zip` into `into` (an empty folder),
// each archive checked on a thread of its own once unzip has closed all the
// files of it that the zip holds (`names`, the zip's own list).
FloorRun UnzipAndCheckSideBySide(const QString& zip, const QString& into, const QStringList& names)
{
    FloorRun run;
    QHash<QString, int> waiting;  // the files of each archive not yet written
    QHash<QString, bool> hasData;
    for (const QString& n : names) {
        const QString stem = ArchiveStemOf(n);
        if (stem.isEmpty() || n.contains(QLatin1Char('/'))) continue;  // the archives lie at the top
        ++waiting[stem];
        if (n.endsWith(QLatin1String(".ISD"), Qt::CaseInsensitive)) hasData[stem] = true;
    }

    std::mutex mutex;
    std::condition_variable moved;
    std::deque<QString> queue;
    bool ended = false;
    bool failed = false;
    const auto t0 = Clock::now();
    std::thread checker([&] {
        for (;;) {
            QString stem;
            {
                std::unique_lock lock(mutex);
                moved.wait(lock, [&] { return !queue.empty() || ended; });
                if (queue.empty()) return;
                stem = queue.front();
                queue.pop_front();
            }
            const auto c0 = Clock::now();
            const VmxStatus verified = VmxVerify(EngineName(into + stem));
            run.check += Seconds(c0);
            if (verified != VmxStat::Ok) {
                std::lock_guard lock(mutex);
                run.failure = QStringLiteral("the check of %1 failed").arg(stem);
                failed = true;
                return;
            }
        }
    });
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        moved.notify_one();
        checker.join();
    };

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(into).constData(), IN_CLOSE_WRITE) < 0) {
        run.failure = QStringLiteral("inotify: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (watch >= 0) ::close(watch);
        finish();
        return run;
    }
    // Each file unzip has written whole: its archive is checked once all
    // its files are.
    auto drain = [&] {
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0) continue;
                const QString stem = ArchiveStemOf(QFile::decodeName(e->name));
                if (stem.isEmpty() || !waiting.contains(stem) || --waiting[stem] > 0 || !hasData.value(stem)) continue;
                {
                    std::lock_guard lock(mutex);
                    queue.push_back(stem);
                }
                moved.notify_one();
            }
        }
    };

    const QByteArray zipPath = QFile::encodeName(zip), intoPath = QFile::encodeName(into);
    char* const argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-q"),
                          const_cast<char*>("-o"), const_cast<char*>(zipPath.constData()),
                          const_cast<char*>("-d"), const_cast<char*>(intoPath.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0) {
        run.failure = QStringLiteral("unzip could not be started");
        ::close(watch);
        finish();
        return run;
    }
    int status = 0;
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, 20);
        drain();
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
    }
    run.unzip = Seconds(t0);
    drain();
    ::close(watch);
    finish();
    run.wall = Seconds(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = QStringLiteral("unzip failed: %1").arg(status);
    else if (!failed)
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
            if (it.value() > 0) run.failure = QStringLiteral("%1 was not unpacked whole").arg(it.key());
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string folder = StartBenchCompany("restore_bench");
    const QString out = QString::fromStdString(folder) + QStringLiteral("out/");
    const QString unzipped = QString::fromStdString(folder) + QStringLiteral("unzipped/");
    std::filesystem::create_directories(out.toStdString());

    FillBenchShopFromArguments(argc, argv);

    const QStringList files = SelectBackupFiles(BackupPatterns(WorkingYear, CompanyCode, false));
    long long bytes = 0;
    for (const QString& f : files) bytes += QFileInfo(DataFolder + f).size();
    std::printf("bytes archives %lld\n", bytes);
    std::fflush(stdout);

    const QString zip = out + QStringLiteral("backup.zip");
    auto t0 = Clock::now();
    QString refusal;
    if (const int written = WriteBackupZip(zip, files, {}, &refusal); written != 0) {
        std::fprintf(stderr, "the backup failed: %d %s\n", written, qPrintable(refusal));
        return 1;
    }
    std::fprintf(stderr, "backup of %lld bytes in %.1f s\n", (long long)QFileInfo(zip).size(), Seconds(t0));

    // The zip's own list of names, for the floor's checks.
    QProcess lister;
    lister.start(QStringLiteral("unzip"), QStringList{"-Z1", zip});
    if (!lister.waitForFinished(-1) || lister.exitCode() != 0) {
        std::fprintf(stderr, "unzip -Z1 failed\n");
        return 1;
    }
    const QStringList zipNames =
        QString::fromLocal8Bit(lister.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    std::vector<double> restore, floor, unzip, check;
    // The time of each step of the restore, added up by step.
    std::vector<std::pair<std::string, Clock::time_point>> marks;
    SetFileStepHook([&](const char* step) { marks.emplace_back(step, Clock::now()); });
    for (int run = 0; run < 3; ++run) {
        marks.clear();
        t0 = Clock::now();
        marks.emplace_back("start", t0);
        bool halfway = false;
        const int result = RestoreBackupZip(zip, false, {}, &refusal, &halfway);
        restore.push_back(Seconds(t0));
        marks.emplace_back("end", Clock::now());
        std::map<std::string, double> bySteps;
        for (std::size_t i = 0; i + 1 < marks.size(); ++i)
            bySteps[marks[i].first] +=
                std::chrono::duration<double>(marks[i + 1].second - marks[i].second).count();
        std::string steps;
        for (const auto& [step, seconds] : bySteps) {
            char b[64];
            std::snprintf(b, sizeof b, " %s %.2f", step.c_str(), seconds);
            steps += b;
        }
        std::fprintf(stderr, "run %d steps:%s\n", run + 1, steps.c_str());
        if (result != 0) {
            std::fprintf(stderr, "the restore failed: %d %s\n", result, qPrintable(refusal));
            return 1;
        }

        std::filesystem::remove_all(unzipped.toStdString());
        std::filesystem::create_directories(unzipped.toStdString());
        const FloorRun side = UnzipAndCheckSideBySide(zip, unzipped, zipNames);
        if (!side.failure.isEmpty()) {
            std::fprintf(stderr, "the floor failed: %s\n", qPrintable(side.failure));
            return 1;
        }
        floor.push_back(side.wall);
        unzip.push_back(side.unzip);
        check.push_back(side.check);
        std::fprintf(stderr, "run %d: restore %.2f s, floor %.2f s (unzip %.2f s, check %.2f s beside it)\n", run + 1,
                     restore.back(), floor.back(), unzip.back(), check.back());
    }
    std::printf("seconds restore %.2f\n", Median(restore));
    std::printf("seconds floor %.2f\n", Median(floor));
    std::printf("seconds unzip %.2f\n", Median(unzip));
    std::printf("seconds check %.2f\n", Median(check));
    std::printf("ratio restore %.2f\n", Median(restore) / std::max(Median(floor), 1e-6));
    std::filesystem::remove_all(folder);
    return 0;
}
