#include "test_watchdog.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// The case under watch. Never destroyed: the watchdog thread outlives
// the static objects of the program.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    std::string name;
    Clock::time_point start;
    std::chrono::seconds limit{0};
};

Watch& TheWatch()
{
    static Watch* watch = new Watch;
    return *watch;
}

std::atomic<pid_t> waitingFor{0};

void Say(const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(2, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

std::vector<long> NumberedEntries(const std::string& folder)
{
    std::vector<long> numbers;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return numbers;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0') numbers.push_back(n);
    }
    ::closedir(dir);
    return numbers;
}

// --- Stacks -----------------------------------------------------------
// Each thread is asked in turn, by a signal, for the return addresses of
// its stack; the watchdog turns them into names outside the handler.
// `depth` hands the one array of frames over: -1 asked, -2 being written
// by the thread that took the ask, else the count written. A handler
// writes only after taking the ask, so the array has one writer at a time
// and the watchdog reads it only after the count (ThreadSanitizer sees the
// hand-over through these atomics, not through the signal).

constexpr int kMostFrames = 64;
constexpr int kAsked = -1;
constexpr int kBeingWritten = -2;
void* frames[kMostFrames];
std::atomic<int> depth{kAsked};

int StackSignal() { return SIGRTMIN + 4; }

void TakeStack(int)
{
    const int saved = errno;
    int asked = kAsked;
    if (depth.compare_exchange_strong(asked, kBeingWritten, std::memory_order_acq_rel))
        depth.store(::backtrace(frames, kMostFrames), std::memory_order_release);
    errno = saved;
}

std::string Demangled(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    std::free(text);
    return result;
}

// The output of `argv` for at most `limit`; empty when it cannot run.
std::string OutputOf(std::vector<std::string> argv, std::chrono::seconds limit)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string text;
    if (pid > 0) {
        text = ReadUntilClosed(out[0], limit);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(out[0]);
    return text;
}

struct Frame {
    std::string text;    // the name when the dynamic symbols give it
    std::string object;  // else the file and the offset in it
    uintptr_t offset = 0;
};

// Names the frames the dynamic symbols leave unnamed (functions local to a
// file, a program linked without exported symbols) from the files' own
// symbol tables, through addr2line when the machine has it.
void NameFromSymbolTables(std::vector<Frame>& stack)
{
    std::map<std::string, std::vector<size_t>> byObject;
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i].text.empty() && !stack[i].object.empty()) byObject[stack[i].object].push_back(i);
    for (const auto& [object, indexes] : byObject) {
        std::vector<std::string> argv{"addr2line", "-f", "-C", "-e", object};
        for (size_t i : indexes) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(stack[i].offset));
            argv.push_back(hex);
        }
        std::istringstream lines(OutputOf(argv, std::chrono::seconds(10)));
        for (size_t i : indexes) {
            std::string function, place;
            if (!std::getline(lines, function) || !std::getline(lines, place)) break;
            if (function != "??") stack[i].text = function;
        }
    }
}

std::string StackText(void* const* addresses, int count)
{
    std::vector<Frame> stack;
    for (int i = 0; i < count; ++i) {
        Frame f;
        // A return address (past the handler's frames, every frame is one):
        // the call is the byte before it.
        const auto address = reinterpret_cast<uintptr_t>(addresses[i]) - 1;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(address), &info) && info.dli_fname) {
            if (info.dli_sname) {
                char off[32];
                std::snprintf(off, sizeof off, "+0x%lx",
                              static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(info.dli_saddr)));
                f.text = Demangled(info.dli_sname) + off;
            }
            f.object = info.dli_fname;
            f.offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
        }
        stack.push_back(f);
    }
    NameFromSymbolTables(stack);
    std::string text;
    for (size_t i = 0; i < stack.size(); ++i) {
        char head[24];
        std::snprintf(head, sizeof head, "    #%-2zu ", i);
        text += head;
        text += stack[i].text.empty() ? "??" : stack[i].text;
        if (!stack[i].object.empty()) {
            char off[32];
            std::snprintf(off, sizeof off, "+0x%lx", static_cast<unsigned long>(stack[i].offset));
            text += "  (" + stack[i].object + off + ")";
        }
        text += "\n";
    }
    return text;
}

std::string StacksOfEveryThread()
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    std::string text;
    for (long tid : NumberedEntries("/proc/self/task")) {
        if (tid == self) continue;
        const std::string name = ReadSmallFile("/proc/self/task/" + std::to_string(tid) + "/comm");
        text += "  thread " + std::to_string(tid) + " (" + name + ")" + (tid == ::getpid() ? ", the main thread" : "") + ":\n";
        // A thread that took the last ask and has not answered yet keeps
        // the array: no other is asked.
        if (depth.load(std::memory_order_acquire) == kBeingWritten) {
            text += "    (not asked: the previous thread is still writing its stack)\n";
            continue;
        }
        depth.store(kAsked, std::memory_order_release);
        if (::syscall(SYS_tgkill, ::getpid(), pid_t(tid), StackSignal()) != 0) {
            text += "    (ended)\n";
            continue;
        }
        const auto end = Clock::now() + std::chrono::seconds(2);
        int n = -1;
        while ((n = depth.load(std::memory_order_acquire)) < 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // between two looks at its answer
        // The first two frames are the handler and the kernel's return from it.
        text += n < 0 ? std::string("    (no answer: the thread blocks the signal)\n")
                      : StackText(frames + std::min(n, 2), n - std::min(n, 2));
    }
    return text;
}

// --- Children ---------------------------------------------------------

struct Child {
    pid_t pid;
    pid_t parent;
    char state;
};

// Every process descending from this one, from /proc.
std::vector<Child> Descendants()
{
    std::vector<Child> all;
    for (long pid : NumberedEntries("/proc")) {
        const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        char state = stat[close + 2];
        const pid_t parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
        all.push_back({pid_t(pid), parent, state});
    }
    std::set<pid_t> family{::getpid()};
    std::vector<Child> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Child& c : all)
            if (family.count(c.parent) && !family.count(c.pid)) {
                family.insert(c.pid);
                found.push_back(c);
                grew = true;
            }
    }
    return found;
}

std::string CommandLine(pid_t pid)
{
    std::string line = ReadSmallFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line)
        if (c == '\0') c = ' ';
    return line;
}

[[noreturn]] void EndForHang(const std::string& name, std::chrono::seconds limit)
{
    // The report itself is bounded: should it block, the alarm ends the program.
    ::alarm(120);
    // What GoogleTest printed of the case so far comes first, when stdout is free.
    if (::ftrylockfile(stdout) == 0) {
        ::fflush_unlocked(stdout);
        ::funlockfile(stdout);
    }
    // The child the test waits for and the children are taken first, and
    // the children stopped where they are: the stacks take a while, and a
    // child that ended meanwhile would let the test go on past the wait its
    // stack still shows, the report then naming no child at all.
    const pid_t awaited = waitingFor.load();
    const std::vector<Child> children = Descendants();
    for (const Child& c : children) ::kill(c.pid, SIGSTOP);
    Say("\n*** Test case " + name + " ran past its limit of " + std::to_string(limit.count()) +
        " s: the watchdog ends the program.\n*** Stacks of every thread:\n");
    Say(StacksOfEveryThread());
    if (children.empty()) {
        Say("*** No child process.\n");
    } else {
        Say("*** Child processes:\n");
        for (const Child& c : children)
            Say("  " + std::to_string(c.pid) + " (parent " + std::to_string(c.parent) + ", state " + c.state + ")" +
                (c.pid == awaited ? ", the test waits for it" : "") + ": " + CommandLine(c.pid) + "\n");
        for (const Child& c : children) ::kill(c.pid, SIGKILL);
    }
    if (awaited > 0 && std::none_of(children.begin(), children.end(), [&](const Child& c) { return c.pid == awaited; }))
        Say("*** The test waits for child " + std::to_string(awaited) + ", which is gone.\n");
    // A wait that ended or began while the report was written: the case
    // was still moving, slowly, when its time ran out.
    if (const pid_t now = waitingFor.load(); now != awaited)
        Say("*** The test went on while this report was written (it waited for child " + std::to_string(awaited) +
            ", now for child " + std::to_string(now) + "; 0: none): the case was slow, not stuck in that wait.\n");
    Say("*** FAILED: " + name + " (hung)\n");
    // Stopped above, the children would outlive the program stopped.
    for (const Child& c : children) ::kill(c.pid, SIGKILL);
    _exit(1);
}

void Watchdog()
{
    Watch& w = TheWatch();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (!w.armed) {
            w.changed.wait(lock);
            continue;
        }
        const auto deadline = w.start + w.limit;
        if (Clock::now() < deadline) {
            w.changed.wait_until(lock, deadline);
            continue;
        }
        EndForHang(w.name, w.limit);
    }
}

class WatchListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (info.value_param()) name += std::string(" [") + info.value_param() + "]";
        Watch& w = TheWatch();
        {
            std::lock_guard guard(w.mutex);
            w.name = name;
            w.start = Clock::now();
            w.limit = DefaultTestCaseLimit();
            w.armed = true;
        }
        w.changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Watch& w = TheWatch();
        {
            std::lock_guard guard(w.mutex);
            w.armed = false;
        }
        w.changed.notify_all();
    }
};

// ThreadSanitizer (scripts/sanitize.sh tsan) checks every memory access
// against the other threads' and runs a program five to fifteen times
// slower; the limits the cases declare, and the default one, are the plain
// build's and are stretched here, in one place. A limit set by the
// environment is taken as it is. AddressSanitizer's cases that need more
// say so themselves.
#ifdef ZUNDO_SANITIZE_THREAD
constexpr int kLimitStretch = 4;
#else
constexpr int kLimitStretch = 1;
#endif

}  // namespace

std::chrono::seconds DefaultTestCaseLimit()
{
    if (const char* v = std::getenv("ZUNDO_TEST_CASE_LIMIT")) {
        char* end = nullptr;
        const long seconds = std::strtol(v, &end, 10);
        if (end != v && *end == '\0' && seconds > 0) return std::chrono::seconds(seconds);
    }
    return std::chrono::seconds(300) * kLimitStretch;
}

void InstallTestWatchdog()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The first backtrace loads what it needs; a signal handler must not.
    void* warm[2];
    ::backtrace(warm, 2);
    struct sigaction action{};
    action.sa_handler = TakeStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(StackSignal(), &action, nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchListener);
    std::thread(Watchdog).detach();
}

void AllowTestTime(std::chrono::seconds limit)
{
    Watch& w = TheWatch();
    {
        std::lock_guard guard(w.mutex);
        w.limit = limit * kLimitStretch;
    }
    w.changed.notify_all();
}

WaitingForChild::WaitingForChild(pid_t pid) : previous_(waitingFor.exchange(pid)) {}

WaitingForChild::~WaitingForChild() { waitingFor.store(previous_); }

}
