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
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

volatile pid_t g_child = 0;
constexpr unsigned kTimeoutSeconds = 60;

void KillChild(int)
{
    if (g_child > 0)
        kill(g_child, SIGKILL);
}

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
    const pid_t pid = fork();
    if (pid < 0)
        return {};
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
    Held held;
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        held.rss = StatusField(pid, "VmRSS:");
        held.anon = StatusField(pid, "RssAnon:");
        kill(pid, SIGCONT);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    alarm(0);
    g_child = 0;
    held.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return held;
}

long Median(std::vector<long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    const std::string built = argc > 3 ? argv[3] : ZUNDO_PROGRAM;
    std::signal(SIGALRM, KillChild);

    const fs::path work = fs::temp_directory_path() / ("memory_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "program");
    fs::create_directories(work / "data");
    const fs::path program = work / "program" / "zundo8";
    fs::copy_file(built, program);
    const fs::path log = work / "log";
    int code = 0;
    if (!Run({ZUNDO_SETUP, (work / "data").string() + "/", (work / "program").string()}, {}, log).ended) {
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
