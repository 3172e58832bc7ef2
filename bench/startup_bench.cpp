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
#include <algorithm>
#include <utility>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

volatile pid_t g_child = 0;
constexpr unsigned kTimeoutSeconds = 60;

void KillChild(int)
{
    if (g_child > 0)
        kill(g_child, SIGKILL);
}

// Runs argv with the extra environment, its output to log; the seconds it
// took, or a negative number when it failed; *cpu gets its processor time
// (user and system), steadier than the wall time on a busy machine.
double Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log,
           double* cpu = nullptr)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        for (const std::string& e : env) {
            const auto eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    g_child = pid;
    alarm(kTimeoutSeconds);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpu)
        *cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    alarm(0);
    g_child = 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void ShowLog(const fs::path& log)
{
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            std::fwrite(buffer, 1, n, stderr);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::signal(SIGALRM, KillChild);

    const fs::path work = fs::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "program");
    fs::create_directories(work / "data");
    const fs::path program = work / "program" / "zundo8";
    fs::copy_file(ZUNDO_PROGRAM, program);
    const fs::path log = work / "log";
    int code = 0;
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ZUNDO_QUIT_WHEN_SHOWN=1"};
    if (Run({ZUNDO_SETUP, (work / "data").string() + "/", (work / "program").string()}, {}, log) < 0) {
        std::fprintf(stderr, "zundo8-setup failed:\n");
        ShowLog(log);
        code = 1;
    }
    for (const auto& [name, answer] : {std::pair{"sugg8.dat", "n"}, std::pair{"sugg5y.dat", "nn"}}) {
        if (FILE* f = std::fopen((work / "data" / name).c_str(), "w")) {
            std::fprintf(f, "%s\r\n", answer);
            std::fclose(f);
        }
    }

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
