#include "shell/StartTimes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

struct Mark {
    const char* step;
    long long nanoseconds;
    long long threadCpuMicroseconds;
    long thread;
};

// The processor time the calling thread has taken so far.
long long ThreadCpuMicroseconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<long long>(used.tv_sec) * 1000000LL + used.tv_nsec / 1000;
}

long long NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The launch time the switch gives, 0 when unset or not a number.
long long LaunchNanoseconds()
{
    static const long long launch = [] {
        const char* value = std::getenv("ZUNDO_START_TIMES");
        if (!value || !*value)
            return 0LL;
        char* end = nullptr;
        const long long n = std::strtoll(value, &end, 10);
        return end && *end == '\0' && n > 0 ? n : 0LL;
    }();
    return launch;
}

constexpr int kMostMarks = 128;
std::array<Mark, kMostMarks> marks{};
std::atomic<int> taken{0};
std::atomic<int> written{0};

}  // namespace

void StartMark(const char* step)
{
    if (LaunchNanoseconds() == 0)
        return;
    const int slot = taken.fetch_add(1);
    if (slot >= kMostMarks)
        return;
    marks[std::size_t(slot)] = {step, NowNanoseconds(), ThreadCpuMicroseconds(), long(gettid())};
    written.fetch_add(1, std::memory_order_release);
}

void PrintStartMarks()
{
    const long long launch = LaunchNanoseconds();
    if (launch == 0)
        return;
    // Only the marks whose slot is filled (a mark another thread is still
    // writing is left out).
    const int count = std::min(written.load(std::memory_order_acquire), kMostMarks);
    const long window = long(getpid());
    long long before = launch;
    for (int i = 0; i < count; ++i) {
        const Mark& mark = marks[std::size_t(i)];
        if (!mark.step)
            continue;
        // The processor time since the same thread's mark before.
        long long cpuBefore = 0;
        for (int j = i - 1; j >= 0; --j) {
            if (marks[std::size_t(j)].step && marks[std::size_t(j)].thread == mark.thread) {
                cpuBefore = marks[std::size_t(j)].threadCpuMicroseconds;
                break;
            }
        }
        std::fprintf(stderr, "start %7.1f ms (+%6.1f) cpu %6.1f ms (+%5.1f) %s%s\n", (mark.nanoseconds - launch) / 1e6,
                     (mark.nanoseconds - before) / 1e6, mark.threadCpuMicroseconds / 1e3,
                     (mark.threadCpuMicroseconds - cpuBefore) / 1e3, mark.thread == window ? "" : "[beside] ",
                     mark.step);
        before = mark.nanoseconds;
    }
}

// The program's own static initialisation begins (the libraries' is done).
__attribute__((constructor(101))) static void MarkStaticStart()
{
    StartMark("static initialisation");
}
