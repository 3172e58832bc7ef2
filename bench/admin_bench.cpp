// Times the compaction of the documents archive (the index rebuild's last
// step) against SQLite's own copy of the same file, "VACUUM INTO", and
// counts the bytes each writes. For 5,000 and 20,000 documents (delivery
// notes and invoices of ten lines each) it prints
//   seconds compaction_<n> <wall seconds>      seconds vacuum_into_<n> <wall seconds>
//   ratio compaction_<n> <compaction / VACUUM INTO, wall time>
//   bytes compaction_<n> <bytes written>       bytes vacuum_into_<n> <bytes written>
//   bytes archive_<n> <size of the archive's data file>
// Bytes written are what the process handed to the system to write
// (/proc/self/io "wchar"); the archives live under /tmp (a disk, not
// memory: the compaction forces its whole copy to it once, before the copy
// takes the archive's place; VACUUM INTO forces nothing). Times are wall
// time, median of three runs. Run a Release build:
// build/bench/admin_bench [scale percent].
#include "admin/Compaction.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DocumentRecord.h"
#include "common/RunState.h"

#include "bench_company.h"
#include "bench_documents.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

long long BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return 0;
}

struct Run {
    double seconds = 0;
    long long bytes = 0;
};

// The median of three runs of `run` by wall time, with the bytes it wrote.
Run Median3(const std::function<void()>& run)
{
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) {
        const long long b0 = BytesWritten();
        const auto t0 = Clock::now();
        run();
        runs.push_back({Seconds(t0), BytesWritten() - b0});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return runs[1];
}

void Report(const std::string& op, const Run& compaction, const Run& vacuum, long long archiveBytes)
{
    std::printf("seconds compaction_%s %.3f\n", op.c_str(), compaction.seconds);
    std::printf("seconds vacuum_into_%s %.3f\n", op.c_str(), vacuum.seconds);
    std::printf("ratio compaction_%s %.1f\n", op.c_str(), compaction.seconds / std::max(vacuum.seconds, 1e-6));
    std::printf("bytes compaction_%s %lld\n", op.c_str(), compaction.bytes);
    std::printf("bytes vacuum_into_%s %lld\n", op.c_str(), vacuum.bytes);
    std::printf("bytes archive_%s %lld\n", op.c_str(), archiveBytes);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::string folder = StartBenchCompany("admin_bench");
    const std::string data = ArchiveFileName(QStringLiteral("xx")).toStdString() + ".ISD";
    const std::string copy = folder + "vacuum_into.db";

    int filled = 0;
    for (int size : {5000 * scale / 100, 20000 * scale / 100}) {
        FillBenchDocuments(filled + 1, size);
        filled = size;
        const Run compaction = Median3([] {
            if (!CompactArchive(QStringLiteral("xx"))) std::fprintf(stderr, "the compaction failed\n");
        });
        const Run vacuum = Median3([&] {
            std::filesystem::remove(copy);
            sqlite3* db = nullptr;
            sqlite3_open_v2(data.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            const std::string sql = "VACUUM INTO '" + copy + "'";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "VACUUM INTO failed: %s\n", sqlite3_errmsg(db));
            sqlite3_close(db);
        });
        Report(std::to_string(size), compaction, vacuum, (long long)std::filesystem::file_size(data));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
