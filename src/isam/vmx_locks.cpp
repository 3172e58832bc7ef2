// Record locks across processes and workstations, and the waits for them.
//
// A record lock is an open-file-description lock on one byte of the
// archive's lock file (".ISF") whose offset is a hash of the primary key;
// the lock on every key is one lock on the bytes of all the keys. Past the
// bytes of the keys stand the marks of a long step and of a wait made while
// holding other locks, for the other processes to see. Byte 0 is held
// shared by every process that has the archive open.
#include "isam/vmx_locks.h"
#include "isam/file_door.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_wait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vmxengine {

// The locks this process took through a wait, for the check of their order
// and the bound of a wait made while holding them.
struct HeldLock {
    std::string archive;  // OpenFile::base
    bool whole = false;   // VmxLockArchiveWait
    std::string key;
    int rank = -1;
    // Rank, archive, the lock on every key before the single keys, key.
    bool before(const HeldLock& o) const
    {
        return std::make_tuple(rank, std::cref(archive), !whole, std::cref(key)) <
               std::make_tuple(o.rank, std::cref(o.archive), !o.whole, std::cref(o.key));
    }
};

std::vector<HeldLock> g_held;
std::atomic<int (*)(const std::string&)> g_rankOf{nullptr};
std::vector<std::string> g_orderFaults;
int g_heldWaitBoundMs = 3000;

void ForgetHeld(const std::string& archive, bool whole, const std::string& key)
{
    std::erase_if(g_held, [&](const HeldLock& h) { return h.archive == archive && h.whole == whole && h.key == key; });
}

// A child process made by fork() holds none of its parent's locks.
void ForgetHeldInChild()
{
    g_held.clear();
}

std::uint64_t KeyHash(const std::string& pk)
{
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : pk) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The byte of the lock file that stands for a primary key.
off_t LockOffset(const std::string& pk)
{
    return static_cast<off_t>(1 + (KeyHash(pk) & 0x3FFFFFFFFFFFULL));
}

// Through the file layer's lock (isam/file_door.h), where a lock the file
// system refuses is met in one place.
int SetLock(int fd, const std::string& pk, short type)
{
    return DoorLock(fd, type, LockOffset(pk), 1);
}

// The bytes of every key, first to last: one lock on them all stands for a
// lock on every key of the archive.
constexpr off_t kFirstKeyByte = 1;
constexpr off_t kKeyBytes = off_t(0x400000000000LL);

int SetRangeLock(int fd, off_t start, off_t length, short type)
{
    return DoorLock(fd, type, start, length);
}

// The marks of a long step (VmxMarkLongStep), after the bytes of the keys:
// the first stands for the lock on every key, then one byte per key at the
// key's own offset from it.
constexpr off_t kLongStepBase = kFirstKeyByte + kKeyBytes;

off_t LongStepOffset(const std::string& pk)
{
    return kLongStepBase + LockOffset(pk);
}

// The marks naming a long step (VmxMarkLongStep's `step`, 1 to
// kLongStepKinds - 1): for each lock, kLongStepKinds bytes from its place
// (0 for the lock on every key, LockOffset for a key), one for each step.
constexpr off_t kLongStepKinds = 8;
constexpr off_t kStepKindBase = off_t(1) << 48;

off_t StepKindOffset(off_t place, int step)
{
    return kStepKindBase + place * kLongStepKinds + step;
}

// Takes away the marks of a long step at `place` (0: the lock on every key).
void ClearLongStepMarks(int fd, off_t place)
{
    SetRangeLock(fd, kLongStepBase + place, 1, F_UNLCK);
    SetRangeLock(fd, StepKindOffset(place, 0), kLongStepKinds, F_UNLCK);
}

// The marks of a wait made while holding other locks (a bounded wait), in
// the lock file of the archive waited for: one byte for each lock held, at
// a place made from the lock asked and the lock held. The holder of the lock
// asked, itself waiting for one of the locks this waiter holds, finds its
// pair there: the two wait for each other. Shared: marking never fails on
// another's mark.
constexpr off_t kWaitMarkBase = off_t(1) << 50;

// A lock as every workstation names it: the archive's file name (the data
// folder may be mounted elsewhere on each), then the key or every key.
std::string SharedLockName(const std::string& archive, bool whole, const std::string& key)
{
    return fs::path(archive).filename().string() + (whole ? std::string("\x1e*") : "\x1e=" + key);
}

off_t WaitMarkOffset(const std::string& asked, const std::string& held)
{
    return kWaitMarkBase + 1 + off_t(KeyHash(asked + '\x1f' + held) & 0x3FFFFFFFFFFFULL);
}

// Whether another process (another open file description) holds a lock on
// any byte of the range.
bool RangeHeldElsewhere(int fd, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Whether another process marked as a long step the lock `whole`/`key`
// stands in the way of.
bool LongStepElsewhere(int fd, bool whole, const std::string& key)
{
    if (whole) return RangeHeldElsewhere(fd, kLongStepBase, kKeyBytes + 1);
    return RangeHeldElsewhere(fd, kLongStepBase, 1) || RangeHeldElsewhere(fd, LongStepOffset(key), 1);
}

// Byte 0 of the lock file: held shared by every process with the archive
// open (the keys start at byte 1).
constexpr off_t kOpenByte = 0;

// True when another process has the archive open: its shared lock on the
// open byte stands in the way of a write lock. An archive without a lock
// file is open nowhere.
bool OpenElsewhere(const std::string& base)
{
    std::string name;
    const DoorFolder folder = DoorOpenPathFolder(base + ".ISF", &name, nullptr);
    if (!folder.valid()) return false;
    const int fd = DoorOpenFile(folder, name, O_RDWR, nullptr);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kOpenByte;
    fl.l_len = 1;
    fl.l_pid = 0;
    const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int HoldOpenByte(int lockFd)
{
    return SetRangeLock(lockFd, kOpenByte, 1, F_RDLCK);
}

// Lets go of the lock on every key but the bytes of the keys this process
// still holds one by one, which stay locked throughout.
void ReleaseWholeLock(OpenFile& f)
{
    std::vector<off_t> kept;
    for (const auto& [pk, holders] : f.locks) kept.push_back(LockOffset(pk));
    std::sort(kept.begin(), kept.end());
    off_t from = kFirstKeyByte;
    for (const off_t k : kept) {
        if (k > from) SetRangeLock(f.lockFd, from, k - from, F_UNLCK);
        from = std::max(from, k + 1);
    }
    if (from < kFirstKeyByte + kKeyBytes) SetRangeLock(f.lockFd, from, kFirstKeyByte + kKeyBytes - from, F_UNLCK);
}

void ReleaseHandleLocks(OpenFile& f, VmxHandle h)
{
    for (auto it = f.locks.begin(); it != f.locks.end();) {
        it->second.erase(h);
        if (it->second.empty()) {
            if (f.wholeLocks.empty()) SetLock(f.lockFd, it->first, F_UNLCK);
            ClearLongStepMarks(f.lockFd, LockOffset(it->first));
            ForgetHeld(f.base, false, it->first);
            it = f.locks.erase(it);
        } else {
            ++it;
        }
    }
    if (f.wholeLocks.erase(h) && f.wholeLocks.empty()) {
        ReleaseWholeLock(f);
        ClearLongStepMarks(f.lockFd, 0);
        ForgetHeld(f.base, true, {});
    }
}

}  // namespace vmxengine

using namespace vmxengine;
using vmxwait::InHook;


VmxStatus VmxLock(VmxHandle handle, const std::string& primaryKey)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    auto it = f.locks.find(primaryKey);
    if (it != f.locks.end()) {
        it->second.insert(handle);
        return VmxStat::Ok;
    }
    int e = SetLock(f.lockFd, primaryKey, F_WRLCK);
    if (e == EAGAIN || e == EACCES) return VmxStat::RecordLocked;
    if (e != 0) return StatusOfLockErrno(e, f.base);
    f.locks[primaryKey].insert(handle);
    return VmxStat::Ok;
}

VmxStatus VmxUnlock(VmxHandle handle, const std::string& primaryKey)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    auto it = f.locks.find(primaryKey);
    if (it == f.locks.end()) return VmxStat::Ok;
    // Another handle of this process holding the key keeps it (a revision's
    // hold under the registration's own lock of the document).
    it->second.erase(handle);
    if (!it->second.empty()) return VmxStat::Ok;
    // Under the lock on every key the byte stays locked with the others.
    if (f.wholeLocks.empty()) SetLock(f.lockFd, primaryKey, F_UNLCK);
    ClearLongStepMarks(f.lockFd, LockOffset(primaryKey));
    f.locks.erase(it);
    ForgetHeld(f.base, false, primaryKey);
    return VmxStat::Ok;
}

VmxStatus VmxLockArchive(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    if (f.wholeLocks.empty()) {
        const int e = SetRangeLock(f.lockFd, kFirstKeyByte, kKeyBytes, F_WRLCK);
        if (e == EAGAIN || e == EACCES) return VmxStat::RecordLocked;
        if (e != 0) return StatusOfLockErrno(e, f.base);
    }
    f.wholeLocks.insert(handle);
    return VmxStat::Ok;
}

VmxStatus VmxUnlockArchive(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    if (f.wholeLocks.erase(handle) && f.wholeLocks.empty()) {
        ReleaseWholeLock(f);
        ClearLongStepMarks(f.lockFd, 0);
        ForgetHeld(f.base, true, {});
    }
    return VmxStat::Ok;
}

namespace {

// Tries `attempt` until it answers other than RecordLocked, sleeping
// briefly between tries and calling the wait hook, which may give the wait
// up. `asked` is the lock asked for: checked against the order of what this
// process holds, kept among what it holds once granted, and, while it
// holds others, waited for within g_heldWaitBoundMs only.
VmxStatus WaitWhileLocked(const std::function<VmxStatus()>& attempt, int timeoutMs, HeldLock asked)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    auto currentHook = [] { return vmxwait::Hook(); };
    bool bounded = false;
    {
        std::lock_guard lock(g_mutex);
        const auto rankOf = g_rankOf.load();
        asked.rank = rankOf ? rankOf(asked.archive) : -1;
        const auto same = [&](const HeldLock& h) {
            return h.archive == asked.archive && h.whole == asked.whole && h.key == asked.key;
        };
        if (std::none_of(g_held.begin(), g_held.end(), same)) {
            for (const HeldLock& h : g_held) {
                if (asked.rank < 0 || h.rank < 0 || !asked.before(h)) continue;
                g_orderFaults.push_back((asked.whole ? std::string("every key") : "key \"" + asked.key + "\"") +
                                        " of " + asked.archive + " asked while holding " +
                                        (h.whole ? std::string("every key") : "key \"" + h.key + "\"") + " of " +
                                        h.archive);
            }
            bounded = !g_held.empty();
        }
    }
    const int limitMs = bounded && (timeoutMs < 0 || timeoutMs > g_heldWaitBoundMs) ? g_heldWaitBoundMs : timeoutMs;
    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return int(std::min<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            INT32_MAX));
    };
    bool hookCalled = false;
    auto finish = [&](VmxStatus s) {
        if (hookCalled) {
            if (auto hook = currentHook()) {
                const InHook in;
                hook(VmxWaitTick{elapsedMs(), true});
            }
        }
        if (s == VmxStat::Ok) {
            std::lock_guard lock(g_mutex);
            if (std::none_of(g_held.begin(), g_held.end(), [&](const HeldLock& h) {
                    return h.archive == asked.archive && h.whole == asked.whole && h.key == asked.key;
                }))
                g_held.push_back(asked);
        }
        return s;
    };
    // Held for another process's long step: a bounded wait does not wait.
    auto longStep = [&] {
        std::lock_guard lock(g_mutex);
        const auto it = g_files.find(asked.archive);
        const std::shared_ptr<OpenFile> f = it == g_files.end() ? nullptr : it->second.lock();
        return f && f->lockFd >= 0 && LongStepElsewhere(f->lockFd, asked.whole, asked.key);
    };
    // A bounded wait marks, for the holder of the lock asked, each lock this
    // process holds meanwhile (see kWaitMarkBase).
    std::shared_ptr<OpenFile> markedIn;
    std::vector<off_t> marks;
    auto markWait = [&] {
        std::lock_guard lock(g_mutex);
        const auto it = g_files.find(asked.archive);
        markedIn = it == g_files.end() ? nullptr : it->second.lock();
        if (!markedIn || markedIn->lockFd < 0) return;
        const std::string name = SharedLockName(asked.archive, asked.whole, asked.key);
        for (const HeldLock& h : g_held) {
            const off_t at = WaitMarkOffset(name, SharedLockName(h.archive, h.whole, h.key));
            if (SetRangeLock(markedIn->lockFd, at, 1, F_RDLCK) == 0) marks.push_back(at);
        }
    };
    // Whether the holder of the lock asked waits, in turn, for a lock this
    // process holds: its marks in the lock files of what this process holds.
    // A wait for every key of an archive stands in the way of each of its
    // keys, and a lock on every key stands for each of its keys.
    auto waitedForHere = [&] {
        std::lock_guard lock(g_mutex);
        std::vector<std::string> holders{SharedLockName(asked.archive, asked.whole, asked.key)};
        if (!asked.whole) holders.push_back(SharedLockName(asked.archive, true, {}));
        for (const HeldLock& h : g_held) {
            const auto it = g_files.find(h.archive);
            const std::shared_ptr<OpenFile> f = it == g_files.end() ? nullptr : it->second.lock();
            if (!f || f->lockFd < 0) continue;
            std::vector<std::string> wanted{SharedLockName(h.archive, h.whole, h.key)};
            if (!h.whole) wanted.push_back(SharedLockName(h.archive, true, {}));
            for (const std::string& w : wanted)
                for (const std::string& o : holders)
                    if (RangeHeldElsewhere(f->lockFd, WaitMarkOffset(w, o), 1)) return true;
        }
        return false;
    };
    auto finishMarked = [&](VmxStatus s) {
        if (markedIn) {
            std::lock_guard lock(g_mutex);
            for (const off_t at : marks) SetRangeLock(markedIn->lockFd, at, 1, F_UNLCK);
        }
        return finish(s);
    };
    int pause = 1;
    for (;;) {
        VmxStatus s = attempt();
        if (s != VmxStat::RecordLocked) return finishMarked(s);
        if (bounded && limitMs != timeoutMs && longStep()) return finishMarked(VmxStat::LongStep);
        if (bounded && !markedIn) markWait();
        // Past the bound: a cycle only when the holder is known to wait for
        // this process; otherwise it works on, or it stopped, and this
        // process lets go of what it holds and waits for it holding none.
        if (limitMs >= 0 && elapsedMs() >= limitMs) {
            if (limitMs == timeoutMs) return finishMarked(s);
            return finishMarked(waitedForHere() ? VmxStat::LockCycle : VmxStat::HeldElsewhere);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause = std::min(pause * 2, 20);
        if (auto hook = currentHook()) {
            hookCalled = true;
            const InHook in;
            if (!hook(VmxWaitTick{elapsedMs(), false})) return finishMarked(VmxStat::WaitCancelled);
        }
    }
}

// The lock `handle` would take: its archive, for the order.
HeldLock AskedOn(VmxHandle handle, bool whole, const std::string& key)
{
    std::lock_guard lock(g_mutex);
    const Handle* h = FindHandle(handle);
    return HeldLock{h ? h->file->base : std::string(), whole, key, -1};
}

}  // namespace

VmxStatus VmxLockWait(VmxHandle handle, const std::string& primaryKey, int timeoutMs)
{
    return WaitWhileLocked([&] { return VmxLock(handle, primaryKey); }, timeoutMs,
                           AskedOn(handle, false, primaryKey));
}

VmxStatus VmxLockArchiveWait(VmxHandle handle, int timeoutMs)
{
    return WaitWhileLocked([&] { return VmxLockArchive(handle); }, timeoutMs, AskedOn(handle, true, {}));
}

void VmxSetLockRanks(int (*rankOf)(const std::string& archiveName))
{
    g_rankOf.store(rankOf);
}

std::vector<std::string> VmxTakeLockOrderFaults()
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_orderFaults, {});
}

namespace vmxengine {

// A lock counts as held unless every handle holding it is a hold's.
bool CountsAsHeld(const std::set<VmxHandle>& holders)
{
    for (const VmxHandle h : holders) {
        const auto it = g_handles.find(h);
        if (it == g_handles.end() || !it->second.hold) return true;
    }
    return false;
}

std::string HeldLockNameLocked()
{
    for (const auto& [base, weak] : g_files) {
        const std::shared_ptr<OpenFile> f = weak.lock();
        if (!f) continue;
        if (!f->wholeLocks.empty() && CountsAsHeld(f->wholeLocks)) return "every key of " + base;
        for (const auto& [key, holders] : f->locks)
            if (CountsAsHeld(holders)) return "key \"" + key + "\" of " + base;
    }
    return {};
}

std::atomic<void (*)()> g_freedHook{nullptr};

// After a call that let go of a lock or ended a group: the freed hook, once
// this process holds nothing counted. Called without the engine's mutex.
void TellIfFree()
{
    const auto hook = g_freedHook.load();
    if (!hook) return;
    {
        std::lock_guard lock(g_mutex);
        if (g_group || !HeldLockNameLocked().empty()) return;
    }
    hook();
}

}  // namespace vmxengine

std::string VmxHeldLockName()
{
    std::lock_guard lock(g_mutex);
    return HeldLockNameLocked();
}

bool VmxHoldsAnything()
{
    std::lock_guard lock(g_mutex);
    return g_group || !HeldLockNameLocked().empty();
}

bool VmxHandleHolds(VmxHandle handle, const std::string& primaryKey)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return false;
    const OpenFile& f = *h->file;
    if (f.wholeLocks.count(handle)) return true;
    if (primaryKey.empty()) return false;
    const auto it = f.locks.find(primaryKey);
    return it != f.locks.end() && it->second.count(handle);
}

void VmxMarkHold(VmxHandle handle)
{
    std::lock_guard lock(g_mutex);
    if (Handle* h = FindHandle(handle)) h->hold = true;
}

void VmxSetFreedHook(void (*hook)())
{
    g_freedHook.store(hook);
}

void VmxSetHeldLockWaitBound(int ms)
{
    std::lock_guard lock(g_mutex);
    g_heldWaitBoundMs = ms;
}

int VmxHeldLockWaitBound()
{
    std::lock_guard lock(g_mutex);
    return g_heldWaitBoundMs;
}

void VmxMarkLongStep(VmxHandle handle, bool on, int step)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return;
    OpenFile& f = *h->file;
    const auto mark = [&](off_t place) {
        ClearLongStepMarks(f.lockFd, place);
        if (!on) return;
        SetRangeLock(f.lockFd, kLongStepBase + place, 1, F_WRLCK);
        if (step > 0 && step < kLongStepKinds) SetRangeLock(f.lockFd, StepKindOffset(place, step), 1, F_WRLCK);
    };
    for (const auto& [key, holders] : f.locks)
        if (holders.count(handle)) mark(LockOffset(key));
    if (f.wholeLocks.count(handle)) mark(0);
}

int VmxLongStepHeld(VmxHandle handle, const std::string& primaryKey, bool whole)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h || h->file->lockFd < 0) return -1;
    const int fd = h->file->lockFd;
    if (!LongStepElsewhere(fd, whole, primaryKey)) return -1;
    std::vector<off_t> places{0};
    if (!whole) places.push_back(LockOffset(primaryKey));
    for (const off_t place : places)
        for (int step = 1; step < kLongStepKinds; ++step)
            if (RangeHeldElsewhere(fd, StepKindOffset(place, step), 1)) return step;
    return 0;
}

namespace {
std::function<void(const std::string&)> g_workWatch;
}  // namespace

void VmxSetWorkUnderLockWatch(std::function<void(const std::string& work)> watch)
{
    std::lock_guard lock(g_mutex);
    g_workWatch = std::move(watch);
}

void VmxNoteWork(const std::string& work)
{
    std::function<void(const std::string&)> watch;
    {
        std::lock_guard lock(g_mutex);
        watch = g_workWatch;
    }
    if (watch) watch(work);
}

void VmxSetWaitHook(std::function<bool(const VmxWaitTick&)> hook)
{
    vmxwait::SetHook(std::move(hook));
}
