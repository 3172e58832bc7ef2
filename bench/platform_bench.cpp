// Times a small save (SaveWholeFile, 12 bytes) in folders of 50, 20,000
// and 100,000 other files: 1,000 saves each, round after round over ten
// files, with a killed save's leftovers beside one of them at the start.
// It prints
//   seconds save_<n> <wall seconds for 1,000 saves>
//   ratio save_<n> <that over the folder of 50>
// Wall time, median of three runs. The folders live under the folder given
// (default /tmp: a disk, where each save is forced to it). Run a Release
// build: build/bench/platform_bench [folder].
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder holding `count` empty files.
std::string CrowdedFolder(const std::string& root, int count)
{
    const std::string folder = root + "/zundo-save-bench-" + std::to_string(count);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string name = folder + "/altro" + std::to_string(i) + ".dat";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
    return folder;
}

double ThousandSaves(const std::string& folder)
{
    // What a killed save leaves: its temporary file, which no one holds.
    const std::string leftover = folder + "/.modulo0.dat.0.tmp";
    const int fd = ::open(leftover.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        const QString path = QString::fromStdString(folder) + QStringLiteral("/modulo%1.dat").arg(i % 10);
        const QString reason = SaveWholeFile(path, QByteArray("dodici byte\n"));
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "/tmp";
    double first = 0;
    for (const int count : {50, 20000, 100000}) {
        const std::string folder = CrowdedFolder(root, count);
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) runs.push_back(ThousandSaves(folder));
        std::sort(runs.begin(), runs.end());
        const double median = runs[1];
        if (count == 50) first = median;
        std::printf("seconds save_%d %.4f\n", count, median);
        std::printf("ratio save_%d %.3f\n", count, median / first);
        std::fflush(stdout);
        fs::remove_all(folder);
    }
    return 0;
}
