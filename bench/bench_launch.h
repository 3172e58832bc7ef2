#pragma once
// Starting the built program as its own process, for the benchmarks that
// time or weigh a whole start: a copy of it in a program folder of its own,
// the sample companies made there by zundo8-setup, the company choice's two
// notices answered, each process bounded by an alarm that kills it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench_launch {

namespace fs = std::filesystem;

constexpr unsigned kTimeoutSeconds = 60;
inline volatile pid_t g_child = 0;

inline void KillChild(int)
{
    if (g_child > 0)
        kill(g_child, SIGKILL);
}

// Starts argv with the extra environment ("NAME=value"), its output to
// log, and arms the alarm that kills it after kTimeoutSeconds; the child's
// id, or -1. End it with Finish.
inline pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log)
{
    std::signal(SIGALRM, KillChild);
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
    return pid;
}

// Waits for `pid` as `options` says (0, or WUNTRACED to come back when it
// stops itself); its status, *usage its processor time when it ended.
inline int Wait(pid_t pid, int options, rusage* usage = nullptr)
{
    int status = 0;
    while (wait4(pid, &status, options, usage) < 0 && errno == EINTR) {
    }
    return status;
}

// The alarm disarmed once the child has ended; whether it ended well.
inline bool Finish(int status)
{
    alarm(0);
    g_child = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void ShowLog(const fs::path& log)
{
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            std::fwrite(buffer, 1, n, stderr);
        std::fclose(f);
    }
}

// Makes `work`/program (a copy of `built`) and `work`/data (the sample
// companies, by zundo8-setup at `setup`) with the company choice's two
// notices answered "not again"; the program's path, empty on a failure
// (told with the set-up's output).
inline fs::path Prepare(const fs::path& work, const std::string& built, const std::string& setup)
{
    fs::remove_all(work);
    fs::create_directories(work / "program");
    fs::create_directories(work / "data");
    const fs::path program = work / "program" / "zundo8";
    fs::copy_file(built, program);
    const fs::path log = work / "log";
    const pid_t pid = Start({setup, (work / "data").string() + "/", (work / "program").string()}, {}, log);
    if (pid < 0 || !Finish(Wait(pid, 0))) {
        std::fprintf(stderr, "zundo8-setup failed:\n");
        ShowLog(log);
        return {};
    }
    for (const auto& [name, answer] : {std::pair{"sugg8.dat", "n"}, std::pair{"sugg5y.dat", "nn"}}) {
        if (FILE* f = std::fopen((work / "data" / name).c_str(), "w")) {
            std::fprintf(f, "%s\r\n", answer);
            std::fclose(f);
        }
    }
    return program;
}

}  // namespace bench_launch
