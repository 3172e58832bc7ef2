// The memory the program holds at rest once the company is entered, on the
// sample data alone and with many other files beside it in the data folder,
// and prints
//   kB rss_rest <resident memory, the sample data alone>
//   kB anon_rest <anonymous resident memory, the sample data alone>
//   kB rss_rest_<n>_files, kB anon_rest_<n>_files <the same, n files beside>
//   kB anon_per_files <anon_rest_<n>_files - anon_rest>
// Usage: memory_bench [runs] [files] [program] (defaults 5, 20000, the
// build's zundo8). Run a Release build.
//
// The program starts as in startup_bench (a copy in a program folder of its
// own, the sample companies made by zundo8-setup, the company choice's two
// notices answered) with ZUNDO_QUIT_WHEN_SHOWN=stop: it takes the company
// it offers, and once its main window is up with the company's archives
// open it stops itself. The bench waits for that stop (no clock), reads
// the process's VmRSS and RssAnon, and lets it go on to its end. The files
// beside are empty files named as other companies' and years' archives
// ("2010QQ00001.ISD" …), made once, kept for every run of that half. The
// median of the runs of each half is printed; each run goes to stderr.
#include "bench_launch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace bench_launch;

struct Held {
    bool ended = false;  // ended well (status 0)
    long rss = -1;       // kB, when it stopped itself
    long anon = -1;      // kB
};

// The value of `field` ("VmRSS:") in /proc/<pid>/status, in kB; -1 when absent.
long StatusField(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

// Runs argv with the extra environment, its output to log; when it stops
// itself, its memory then, the process let go on to its end.
Held Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log)
{
    const pid_t pid = Start(argv, env, log);
    if (pid < 0)
        return {};
    Held held;
    int status = Wait(pid, WUNTRACED);
    if (WIFSTOPPED(status)) {
        held.rss = StatusField(pid, "VmRSS:");
        held.anon = StatusField(pid, "RssAnon:");
        kill(pid, SIGCONT);
        status = Wait(pid, 0);
    }
    held.ended = Finish(status);
    return held;
}

long Median(std::vector<long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    const std::string built = argc > 3 ? argv[3] : ZUNDO_PROGRAM;

    const fs::path work = fs::temp_directory_path() / ("memory_bench_" + std::to_string(getpid()));
    const fs::path program = Prepare(work, built, ZUNDO_SETUP);
    const fs::path log = work / "log";
    int code = program.empty() ? 1 : 0;
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ZUNDO_QUIT_WHEN_SHOWN=stop"};
    std::vector<long> rss[2], anon[2];
    for (int half = 0; code == 0 && half < 2; ++half) {
        if (half == 1)
            for (int i = 0; i < files; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "%04dQQ%05d.ISD", 2010 + i % 10, i);
                const int fd = open((work / "data" / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                    close(fd);
            }
        for (int i = -1; i < runs; ++i) {
            const Held held = Run({program.string()}, env, log);
            if (!held.ended || held.rss < 0) {
                std::fprintf(stderr, "zundo8 failed, did not stop when shown or did not end within %u s:\n",
                             kTimeoutSeconds);
                ShowLog(log);
                code = 1;
                break;
            }
            std::fprintf(stderr, "%s %d files beside: VmRSS %ld kB, RssAnon %ld kB\n", i < 0 ? "warm-up" : "run",
                         half ? files : 0, held.rss, held.anon);
            if (i >= 0) {
                rss[half].push_back(held.rss);
                anon[half].push_back(held.anon);
            }
        }
    }
    fs::remove_all(work);
    if (code != 0)
        return code;
    std::printf("kB rss_rest %ld\n", Median(rss[0]));
    std::printf("kB anon_rest %ld\n", Median(anon[0]));
    std::printf("kB rss_rest_%d_files %ld\n", files, Median(rss[1]));
    std::printf("kB anon_rest_%d_files %ld\n", files, Median(anon[1]));
    std::printf("kB anon_per_files %ld\n", Median(anon[1]) - Median(anon[0]));
    return 0;
}
