// Times the start of the program, against a bare Qt Widgets program that
// shows one window, and prints
//   ratio startup <program / bare window program>
//   seconds startup <time of the program's start>
// Usage: startup_bench [runs] (default 9). Run a Release build.
//
// What is timed: the whole life of the process, from its start to its end,
// with QT_QPA_PLATFORM=offscreen. The program runs on a data folder of its
// own made by zundo8-setup (the sample companies), from a copy in a program
// folder whose "rr" names that data folder, as scripts/screenshot.sh does.
// "Main window shown" is the state the operator starts working in: the main
// window up, the company and year choice taken (ZUNDO_QUIT_WHEN_SHOWN makes
// the choice take the company it offers, the sample data's first, at once)
// and its archives open. The data folder is the one the operator has after
// asking the two notices of the company choice (the upgrade suggestion and
// the picture notice) not to show again: shown, they wait on the operator.
// The program ends there, without the exit steps,
// and the bare program ends as soon as its window is shown. Each program
// runs once unmeasured (disk caches warm), then the two alternate for the
// given number of runs; the medians are compared. Details go to stderr.
#include "bench_launch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace bench_launch;

// Runs argv with the extra environment, its output to log; the seconds it
// took, or a negative number when it failed; *cpu gets its processor time
// (user and system), steadier than the wall time on a busy machine.
double Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log,
           double* cpu = nullptr)
{
    const auto start = Clock::now();
    const pid_t pid = Start(argv, env, log);
    if (pid < 0)
        return -1;
    rusage usage{};
    const int status = Wait(pid, 0, &usage);
    if (cpu)
        *cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!Finish(status))
        return -1;
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    const fs::path work = fs::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
    const fs::path program = Prepare(work, ZUNDO_PROGRAM, ZUNDO_SETUP);
    const fs::path log = work / "log";
    int code = program.empty() ? 1 : 0;
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ZUNDO_QUIT_WHEN_SHOWN=1"};

    std::vector<double> ours, bare, oursCpu, bareCpu;
    for (int i = -1; code == 0 && i < runs; ++i) {
        double aCpu = 0, bCpu = 0;
        const double a = Run({program.string()}, env, log, &aCpu);
        if (a < 0) {
            std::fprintf(stderr, "zundo8 failed or did not end within %u s:\n", kTimeoutSeconds);
            ShowLog(log);
            code = 1;
            break;
        }
        const double b = Run({BARE_WINDOW}, env, log, &bCpu);
        if (b < 0) {
            std::fprintf(stderr, "bare_window failed:\n");
            ShowLog(log);
            code = 1;
            break;
        }
        std::fprintf(stderr, "%s zundo8 %.3f s (cpu %.3f s), bare window %.3f s (cpu %.3f s)\n",
                     i < 0 ? "warm-up" : "run", a, aCpu, b, bCpu);
        if (i >= 0) {
            ours.push_back(a);
            bare.push_back(b);
            oursCpu.push_back(aCpu);
            bareCpu.push_back(bCpu);
        }
    }
    fs::remove_all(work);
    if (code != 0)
        return code;
    const double a = Median(ours), b = Median(bare);
    std::fprintf(stderr, "median of %d runs: zundo8 %.3f s (cpu %.3f s), bare window %.3f s (cpu %.3f s)\n", runs,
                 a, Median(oursCpu), b, Median(bareCpu));
    std::printf("ratio startup %.3f\n", a / b);
    std::printf("seconds startup %.3f\n", a);
    return 0;
}
