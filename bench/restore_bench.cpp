// Times the restore of a company's backup (RestoreBackupZip: the zip
// unpacked and proved, each archive checked, the files put in place by the
// restore journal) against `unzip` of the same zip into a folder of the same
// disk plus the engine's own check (VmxVerify) of the archives it unpacked,
// side by side in one run. The company "BB" of 2024 is filled first as for
// the backup's benchmark (bench/backup_bench.cpp) and backed up once
// (WriteBackupZip). It prints
//   bytes archives <bytes of the files restored>
//   seconds restore <wall seconds>
//   seconds unzip <wall seconds>         seconds check <wall seconds>
//   ratio restore <restore / (unzip + check), wall time>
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
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

    std::vector<double> restore, unzip, check;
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
        t0 = Clock::now();
        const int unpacked = QProcess::execute(QStringLiteral("unzip"), QStringList{"-q", "-o", zip, "-d", unzipped});
        unzip.push_back(Seconds(t0));
        if (unpacked != 0) {
            std::fprintf(stderr, "unzip failed: %d\n", unpacked);
            return 1;
        }
        t0 = Clock::now();
        for (const QString& f : QDir(unzipped).entryList(QStringList{QStringLiteral("*.ISD")}, QDir::Files)) {
            const VmxStatus verified = VmxVerify(EngineName(unzipped + f.chopped(4)));
            if (verified != VmxStat::Ok) {
                std::fprintf(stderr, "the check of %s failed\n", qPrintable(f));
                return 1;
            }
        }
        check.push_back(Seconds(t0));
        std::fprintf(stderr, "run %d: restore %.2f s, unzip %.2f s, check %.2f s\n", run + 1, restore.back(),
                     unzip.back(), check.back());
    }
    std::printf("seconds restore %.2f\n", Median(restore));
    std::printf("seconds unzip %.2f\n", Median(unzip));
    std::printf("seconds check %.2f\n", Median(check));
    std::printf("ratio restore %.2f\n", Median(restore) / std::max(Median(unzip) + Median(check), 1e-6));
    std::filesystem::remove_all(folder);
    return 0;
}
