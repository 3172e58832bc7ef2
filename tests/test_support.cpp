#include "test_support.h"

#include "test_watchdog.h"
#include "isam/file_door.h"
#include "isam/vmx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <regex>
#include <string>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <linux/magic.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZUNDO_LEAKS_COUNTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUNDO_LEAKS_COUNTED 1
#endif
#endif
#ifdef ZUNDO_LEAKS_COUNTED
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

fs::path ScratchRoot()
{
    const char* base = std::getenv("ZUNDO_TEST_TMP");
    return base ? fs::path(base) : fs::temp_directory_path() / "zundo-tests";
}

std::vector<fs::path>& MadeFolders()
{
    static std::vector<fs::path> made;
    return made;
}

// The folder lives in memory: it, or the nearest folder above it that
// exists, is on a tmpfs.
bool InMemory(fs::path path)
{
    std::error_code error;
    while (!path.empty() && !fs::exists(path, error)) path = path.parent_path();
    struct statfs info{};
    return !path.empty() && ::statfs(path.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

}  // namespace

std::string FreshFolder(const std::string& name)
{
    fs::path dir = ScratchRoot() / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (std::find(MadeFolders().begin(), MadeFolders().end(), dir) == MadeFolders().end()) MadeFolders().push_back(dir);
    return dir.string() + "/";
}

void KeepTestFoldersInMemory()
{
    // Room for every test program running at once, with a wide margin.
    constexpr unsigned long long kRoomNeeded = 4ULL << 30;
    const fs::path memory = "/dev/shm";
    if (std::getenv("ZUNDO_TEST_TMP_ON_DISK") || InMemory(ScratchRoot())) return;
    struct statvfs room{};
    if (!InMemory(memory) || ::access(memory.c_str(), W_OK | X_OK) != 0 || ::statvfs(memory.c_str(), &room) != 0 ||
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kRoomNeeded)
        return;
    // One folder per scratch folder of the disk, named after it, so that two
    // builds (or the Italian runs beside the plain ones) never share one.
    std::string name = fs::absolute(ScratchRoot()).lexically_normal().string();
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path root = memory / ("zundo-tests-" + std::to_string(::getuid())) / name;
    std::error_code error;
    fs::create_directories(root, error);
    if (error) return;
    ::setenv("ZUNDO_TEST_TMP", root.c_str(), 1);
}

namespace {

// Whether the system keeps a machine identity (32 hexadecimal digits).
bool SystemKeepsMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::FILE* file = std::fopen(path, "re");
        if (!file) continue;
        char text[64] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        size_t hex = 0;
        while (hex < n && std::isxdigit(static_cast<unsigned char>(text[hex]))) ++hex;
        if (hex == 32) return true;
    }
    return false;
}

// On a system without a machine identity (a bare container), the program
// makes one of its own in the user's folder. Every test program of one
// build is one computer's program, as on a real computer: each fresh
// user's folder gets the same identity, worked out from the build's test
// folder, so that the installation's identity file the test programs share
// is not told made by "another workstation".
void KeepOneMachineIdentity(const std::string& userFolder)
{
    if (SystemKeepsMachineId()) return;
    std::error_code error;
    const std::string build = fs::read_symlink("/proc/self/exe", error).parent_path().string();
    char id[33] = {};
    std::snprintf(id, sizeof id, "%016zx%016zx", std::hash<std::string>{}("zundo-test-a:" + build),
                  std::hash<std::string>{}("zundo-test-b:" + build));
    const fs::path own = fs::path(userFolder) / "zundo";
    fs::create_directories(own, error);
    if (std::FILE* file = std::fopen((own / "zundo-macchina.id").c_str(), "we")) {
        std::fprintf(file, "%s\n", id);
        std::fclose(file);
    }
}

}  // namespace

void KeepUserDataOwn()
{
    // A program this run started has it already: one folder for the run.
    constexpr const char* kMark = "ZUNDO_TEST_USER_DATA";
    if (const char* given = std::getenv(kMark); given && *given) {
        ::setenv("XDG_DATA_HOME", given, 1);
        return;
    }
    std::string folder = FreshFolder("dati-utente");
    folder.pop_back();
    ::setenv(kMark, folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    KeepOneMachineIdentity(folder);
}

void RemoveFreshFolders()
{
    std::error_code error;
    for (const fs::path& dir : MadeFolders()) fs::remove_all(dir, error);
    MadeFolders().clear();
}

namespace {

// Under ThreadSanitizer (scripts/sanitize.sh tsan) a report ends the
// program that made it with exit code 66, its stacks in the log: a child's
// report fails the test that waited for it, whatever the test expected of
// the child's end.
int ChildStatusChecked(pid_t pid, int status)
{
#ifdef ZUNDO_SANITIZE_THREAD
    constexpr int kReportExitCode = 66;  // exitcode= in TSAN_OPTIONS
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReportExitCode)
        ADD_FAILURE() << "the child " << pid << " ended on a ThreadSanitizer report (see the log above)";
#else
    (void)pid;
#endif
    return status;
}

// A spawned child finds the write end of its pipe under this descriptor,
// named in this variable.
constexpr int kSpawnedMarkFd = 100;
const char* const kMarkFdVariable = "ZUNDO_TEST_PARENT_FD";

// The write end of the pipe to the parent, in a child; -1 elsewhere.
int& ParentFd()
{
    static int fd = [] {
        const char* v = std::getenv(kMarkFdVariable);
        return v ? std::atoi(v) : -1;
    }();
    return fd;
}

}  // namespace

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

void TellParent(char mark)
{
    // Each mark once: a child that loops on without a reader never fills
    // the pipe.
    static bool told[256] = {};
    const int fd = ParentFd();
    if (fd < 0 || told[static_cast<unsigned char>(mark)]) return;
    told[static_cast<unsigned char>(mark)] = true;
    ssize_t n;
    do n = ::write(fd, &mark, 1);
    while (n < 0 && errno == EINTR);
}

Workstation Workstation::Fork(const std::function<int()>& work)
{
    Workstation w;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the workstation";
        return w;
    }
#ifdef ZUNDO_SANITIZE_THREAD
    // ThreadSanitizer gives each thread one of its 256 slots in turn, and a
    // slot keeps pointing at the last thread that had it until another
    // takes it. A child of this process (which has threads) that starts a
    // thread takes the next slots and reads the state of their last
    // threads: clang 14's runtime crashed there in such children (SEGV in
    // SlotAttachAndLock, the child ending on exit code 66), after tests that
    // had started and ended many threads. Each slot is first taken and given
    // back here by a thread that ends at once, so that the child finds them
    // free.
    for (int i = 0; i < 256; ++i) std::thread([] {}).join();
#endif
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ParentFd() = fds[1];
        _exit(work());
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "the workstation could not be started";
        return w;
    }
    w.pid_ = pid;
    w.marks_ = fds[0];
    return w;
}

Workstation Workstation::Spawn(const std::string& filter, const std::vector<std::string>& environment)
{
    Workstation w;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the workstation";
        return w;
    }
    // The parent's environment, less the variables given anew.
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> replaced{kMarkFdVariable};
    for (const std::string& e : environment) replaced.push_back(nameOf(e));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::find(replaced.begin(), replaced.end(), nameOf(*e)) == replaced.end()) env.emplace_back(*e);
    for (const std::string& e : environment) env.push_back(e);
    env.push_back(std::string(kMarkFdVariable) + "=" + std::to_string(kSpawnedMarkFd));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", gtestFilter = "--gtest_filter=" + filter;
    char* argv[] = {exe.data(), gtestFilter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // dup2 to another descriptor leaves the copy open across exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], kSpawnedMarkFd);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "the workstation could not be started";
        return w;
    }
    w.pid_ = pid;
    w.marks_ = fds[0];
    return w;
}

Workstation::Workstation(Workstation&& other) noexcept : pid_(other.pid_), marks_(other.marks_)
{
    other.pid_ = -1;
    other.marks_ = -1;
}

Workstation& Workstation::operator=(Workstation&& other) noexcept
{
    if (this != &other) {
        Release();
        pid_ = other.pid_;
        marks_ = other.marks_;
        other.pid_ = -1;
        other.marks_ = -1;
    }
    return *this;
}

Workstation::~Workstation() { Release(); }

void Workstation::Release()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) ChildStatusChecked(pid_, status);
        pid_ = -1;
    }
    if (marks_ >= 0) ::close(marks_);
    marks_ = -1;
}

bool Workstation::WaitForMark(char mark, std::chrono::milliseconds timeout)
{
    if (marks_ < 0) return false;
    WaitingForChild watched(pid_);
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Past the time, what the child told already is still read.
        const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                       end - std::chrono::steady_clock::now()));
        pollfd ready{marks_, POLLIN, 0};
        const int r = ::poll(&ready, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char c = 0;
        const ssize_t n = ::read(marks_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the child ended
        if (c == mark) return true;
    }
}

namespace {
std::atomic<bool> g_lockWaitMarked{false};
}

LockWaitMark::LockWaitMark(std::string file) : m_file(std::move(file))
{
    g_lockWaitMarked = false;
    ::unlink(m_file.c_str());
    VmxSetWaitHook([file = m_file](const VmxWaitTick& tick) {
        if (!tick.ended && !tick.engineBusy && !g_lockWaitMarked.exchange(true)) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        return true;
    });
}

LockWaitMark::~LockWaitMark()
{
    VmxSetWaitHook(nullptr);
    ::unlink(m_file.c_str());
}

bool LockWaitMark::waited() const
{
    return g_lockWaitMarked.load();
}

bool WaitForFile(const std::string& file, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (::access(file.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the mark
    }
    return true;
}

int WaitForChild(pid_t pid, std::chrono::milliseconds limit)
{
    WaitingForChild watched(pid);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return ChildStatusChecked(pid, status);
        if (r < 0 && errno != EINTR) {
            ADD_FAILURE() << "the child " << pid << " could not be waited for";
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // between two looks at its end
    }
    ADD_FAILURE() << "the child " << pid << " did not end within "
                  << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " s: killed";
    ::kill(pid, SIGKILL);
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    return status;
}

std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "the child did not close its pipe within "
                          << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " s";
            return text;
        }
        pollfd ready{fd, POLLIN, 0};
        const int r = ::poll(&ready, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return text;
        if (r == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, size_t(n));
    }
}

int Workstation::Wait(std::chrono::milliseconds limit)
{
    if (pid_ <= 0) {
        ADD_FAILURE() << "no workstation to wait for";
        return -1;
    }
    const int status = WaitForChild(pid_, limit);
    pid_ = -1;
    if (marks_ >= 0) ::close(marks_);
    marks_ = -1;
    return status;
}

int Workstation::KillAfter(std::chrono::milliseconds delay)
{
    std::this_thread::sleep_for(delay);  // time itself: the kill lands at a moment of the child's work
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    return Wait();
}

std::vector<int> RunWorkstations(const std::vector<std::function<int()>>& works)
{
    int start[2];
    std::vector<int> statuses;
    if (::pipe2(start, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe to start the workstations";
        return statuses;
    }
    std::vector<Workstation> children;
    for (const auto& work : works)
        children.push_back(Workstation::Fork([&work, &start] {
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 1) return 120;
            return work();
        }));
    ::close(start[0]);
    const std::string go(works.size(), 'g');
    if (::write(start[1], go.data(), go.size()) != ssize_t(go.size())) ADD_FAILURE() << "the workstations never started";
    ::close(start[1]);
    for (Workstation& child : children) statuses.push_back(child.started() ? child.Wait() : -1);
    return statuses;
}

ItalianCLocale::ItalianCLocale()
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current ? current : "C";
    if (!std::setlocale(LC_ALL, "it_IT.UTF-8")) {
        ADD_FAILURE() << "The locale it_IT.UTF-8 is missing: tests/scripts/italian_locale.sh generates it "
                         "(Debian package 'locales'; CTest runs the script before the tests that need it).";
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    active_ = std::string(text) == "0,5";
    if (!active_)
        ADD_FAILURE() << "it_IT.UTF-8 prints 0.5 as " << text << ", not with the decimal comma";
}

ItalianCLocale::~ItalianCLocale()
{
    std::setlocale(LC_ALL, saved_.c_str());
}

std::vector<std::string> DecimalCommaNumbers(const std::string& xml)
{
    static const std::regex number(R"((<v>|="|=')-?[0-9]+,[0-9]+(?:[eE][-+]?[0-9]+)?(</v>|"|'))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

}

namespace testsupport {

namespace {
int g_otherStationLocks = 0;
}

OtherStationLocks::OtherStationLocks()
{
    ++g_otherStationLocks;
}

OtherStationLocks::~OtherStationLocks()
{
    --g_otherStationLocks;
}

std::string HeldAsMessageShown()
{
    if (VmxInGroup()) return "a write group";
    if (g_otherStationLocks > 0) return {};
    return VmxHeldLockName();
}

bool LeaksNow()
{
#ifdef ZUNDO_LEAKS_COUNTED
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

EveryLockRefused::EveryLockRefused()
{
    DoorRefuseLocks(true);
}

EveryLockRefused::~EveryLockRefused()
{
    DoorRefuseLocks(false);
}

}  // namespace testsupport
