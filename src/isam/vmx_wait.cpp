#include "isam/vmx_wait.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_vfs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vmxwait {

namespace {

// SQLite's wait for another process's transaction within the engine call in
// progress on this thread: since when it waits, the archive, whether the
// hook was told (it is told the wait ended once the call is over), whether
// the hook gave it up, and whether the busy handler stopped so that the wait
// goes on outside SQLite.
thread_local std::optional<std::chrono::steady_clock::time_point> t_busySince;
thread_local std::string t_busyArchive;
thread_local bool t_hookCalled = false;
thread_local bool t_givenUp = false;
thread_local bool t_waitPending = false;
// Inside StepWaiting and its kin: the wait may go on outside SQLite.
thread_local int t_outside = 0;
// Inside a call of the hook, or a wait's processing of events.
thread_local int t_hookDepth = 0;

std::mutex g_hookMutex;
std::function<bool(const VmxWaitTick&)> g_hook;
std::atomic<bool> g_hookSet{false};
// The thread that installed the hook (the program's window thread).
std::atomic<std::thread::id> g_hookThread;

// A wait shorter than this does not call the hook: the many waits of a few
// milliseconds among workstations that register together stay unseen.
constexpr auto kHookAfter = std::chrono::milliseconds(50);
// Between two calls of the hook, SQLite is asked again after this pause.
constexpr auto kRetryPause = std::chrono::milliseconds(10);
// A wait without the hook (on another thread) gives up after about thirty
// seconds.
constexpr int kQuietTries = 3000;

// The archive a connection waits for: the file name of its database,
// without folder and extension; empty for a group's connection of several
// archives (which of them is held is not told).
std::string BusyArchiveOf(sqlite3* db)
{
    if (!db || sqlite3_db_filename(db, "a1")) return {};
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return {};
    return std::filesystem::path(file).stem().string();
}

bool HookedHere()
{
    return t_hookDepth == 0 && g_hookSet.load() && std::this_thread::get_id() == g_hookThread.load();
}

int ElapsedMs()
{
    if (!t_busySince) return 0;
    return int(std::min<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - *t_busySince)
                                       .count(),
                                   INT32_MAX));
}

// Called outside SQLite once its busy handler stopped: true to try again.
bool WaitOutside()
{
    const auto hook = Hook();
    if (!hook) return false;
    t_hookCalled = true;
    VmxWaitTick tick;
    tick.elapsedMs = ElapsedMs();
    tick.busyArchive = t_busyArchive;
    tick.engineBusy = true;
    const InHook in;
    if (hook(tick)) return true;
    t_givenUp = true;
    return false;
}

template <typename Attempt>
int Waiting(Attempt attempt)
{
    for (;;) {
        ++t_outside;
        const int rc = attempt();
        --t_outside;
        const bool pending = std::exchange(t_waitPending, false);
        if ((rc & 0xFF) != SQLITE_BUSY || !pending) return rc;
        if (!WaitOutside()) return rc;
    }
}

}  // namespace

int BusyHandler(void* arg, int count)
{
    // A lock the folder's file system refused (a share whose lock service
    // is down answers ENOLCK, which SQLite takes for a busy file) is no
    // other's: never waited for, the call answers at once.
    if (EngineLockRefusal() != 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (!t_busySince) {
        t_busySince = now;
        t_busyArchive = BusyArchiveOf(static_cast<sqlite3*>(arg));
    }
    if (t_outside > 0 && HookedHere()) {
        if (now - *t_busySince < kHookAfter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 10));
            return 1;
        }
        // Past the first moments the wait goes on outside SQLite, where
        // the hook may let the window live; a pause between its calls.
        if (t_hookCalled) std::this_thread::sleep_for(kRetryPause);
        t_waitPending = true;
        return 0;
    }
    if (count > kQuietTries) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 10));
    return 1;
}

int StepWaiting(sqlite3_stmt* s)
{
    return Waiting([s] { return sqlite3_step(s); });
}

int PrepareWaiting(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** s, const char** tail)
{
    return Waiting([&] { return sqlite3_prepare_v2(db, sql, bytes, s, tail); });
}

int PrepareWaitingV3(sqlite3* db, const char* sql, int bytes, unsigned flags, sqlite3_stmt** s, const char** tail)
{
    return Waiting([&] { return sqlite3_prepare_v3(db, sql, bytes, flags, s, tail); });
}

int ExecWaiting(sqlite3* db, const std::string& sql)
{
    return Waiting([&] { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); });
}

bool GivenUp()
{
    return t_givenUp;
}

bool InsideWait()
{
    return t_hookDepth > 0;
}

InHook::InHook()
{
    ++t_hookDepth;
}

InHook::~InHook()
{
    --t_hookDepth;
}

std::function<bool(const VmxWaitTick&)> Hook()
{
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

void SetHook(std::function<bool(const VmxWaitTick&)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hookSet.store(static_cast<bool>(hook));
    g_hook = std::move(hook);
    g_hookThread.store(std::this_thread::get_id());
}

bool EndOfEngineCall()
{
    const bool called = t_hookCalled;
    // What the file layer met and no status took stays with the call.
    EngineTakeRefusedFile();
    EngineTakeLockRefusal();
    t_busySince.reset();
    t_busyArchive.clear();
    t_hookCalled = t_givenUp = t_waitPending = false;
    return called;
}

void TellWaitEnded()
{
    const auto hook = Hook();
    if (!hook) return;
    VmxWaitTick tick;
    tick.ended = true;
    tick.engineBusy = true;
    const InHook in;
    hook(tick);
}

void ForgetWaitsInChild()
{
    EndOfEngineCall();
    t_outside = 0;
    t_hookDepth = 0;
}

}  // namespace vmxwait

VmxInsideWait::VmxInsideWait()
{
    ++vmxwait::t_hookDepth;
}

VmxInsideWait::~VmxInsideWait()
{
    --vmxwait::t_hookDepth;
    vmxengine::RollbackGroupLeftInWait();
}

bool VmxThreadInsideWait()
{
    return vmxwait::InsideWait();
}
