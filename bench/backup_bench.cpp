// Times the backup of a company (WriteBackupZip: the snapshot of its
// archives, the zip, the zip read back) against `zip -6` of the same files,
// side by side in one run. The company "BB" of 2024 is filled first:
// ten-line documents, stock movements and articles, a few hundred MB of
// archives under /tmp. It prints
//   bytes archives <bytes of the files backed up>
//   seconds backup <wall seconds>       seconds zip6 <wall seconds>
//   bytes backup_zip <size>              bytes zip6_zip <size>
//   ratio backup <backup / zip -6, wall time>
// Times are wall time, the median of three runs of each, taken in turn; the
// time of each step of the backup goes to the standard error.
// Run a Release build: build/bench/backup_bench [documents] [movements];
// `taskset -c 0 build/bench/backup_bench` for one core.
#include "admin/Backup.h"
#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "common/RunState.h"

#include "bench_company.h"
#include "bench_documents.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string folder = StartBenchCompany("backup_bench");
    const QString out = QString::fromStdString(folder) + QStringLiteral("out/");
    std::filesystem::create_directories(out.toStdString());

    FillBenchShopFromArguments(argc, argv);

    const QStringList files = SelectBackupFiles(BackupPatterns(WorkingYear, CompanyCode, false));
    QStringList paths;
    long long bytes = 0;
    for (const QString& f : files) {
        paths << DataFolder + f;
        bytes += QFileInfo(DataFolder + f).size();
    }
    std::printf("bytes archives %lld\n", bytes);
    std::fflush(stdout);

    const QString ours = out + QStringLiteral("backup.zip");
    const QString theirs = out + QStringLiteral("zip6.zip");
    std::vector<double> backup, zip6;
    auto t0 = Clock::now();
    // The time of each step of the backup, from one step's mark to the next.
    std::vector<std::pair<std::string, Clock::time_point>> marks;
    SetFileStepHook([&](const char* step) { marks.emplace_back(step, Clock::now()); });
    for (int run = 0; run < 3; ++run) {
        QFile::remove(ours);
        marks.clear();
        t0 = Clock::now();
        marks.emplace_back("start", t0);
        QString refusal;
        const int result = WriteBackupZip(ours, files, {}, &refusal);
        backup.push_back(Seconds(t0));
        marks.emplace_back("end", Clock::now());
        std::string steps;
        for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
            char b[64];
            std::snprintf(b, sizeof b, " %s %.2f", marks[i].first.c_str(),
                          std::chrono::duration<double>(marks[i + 1].second - marks[i].second).count());
            steps += b;
        }
        std::fprintf(stderr, "run %d steps:%s\n", run + 1, steps.c_str());
        if (result != 0) {
            std::fprintf(stderr, "the backup failed: %d %s\n", result, qPrintable(refusal));
            return 1;
        }
        QFile::remove(theirs);
        t0 = Clock::now();
        const int zipped = QProcess::execute(QStringLiteral("zip"), QStringList{"-6", "-q", "-j", theirs} + paths);
        zip6.push_back(Seconds(t0));
        if (zipped != 0) {
            std::fprintf(stderr, "zip -6 failed: %d\n", zipped);
            return 1;
        }
        std::fprintf(stderr, "run %d: backup %.2f s, zip -6 %.2f s\n", run + 1, backup.back(), zip6.back());
    }
    std::printf("seconds backup %.2f\n", Median(backup));
    std::printf("seconds zip6 %.2f\n", Median(zip6));
    std::printf("bytes backup_zip %lld\n", (long long)QFileInfo(ours).size());
    std::printf("bytes zip6_zip %lld\n", (long long)QFileInfo(theirs).size());
    std::printf("ratio backup %.2f\n", Median(backup) / std::max(Median(zip6), 1e-6));
    std::filesystem::remove_all(folder);
    return 0;
}
