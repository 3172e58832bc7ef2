#pragma once
// Small helpers shared by the tests.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty folder for one test, ending with "/", under the tests'
// scratch folder (ZUNDO_TEST_TMP).
std::string FreshFolder(const std::string& name);

// Moves the scratch folder into memory (/dev/shm) when that is a file
// system in memory with room to spare, unless ZUNDO_TEST_TMP_ON_DISK is
// set: a test that kills a save at every step saves hundreds of times, and
// each save forces its files to the disk, which proves nothing a kill can
// undo. The programs a test starts inherit the choice. Called by the test
// main before the tests.
void KeepTestFoldersInMemory();

// Points the user's own data folder (XDG_DATA_HOME: what the program keeps
// for this computer and user, such as the identities it has had) at a fresh
// folder of this run, taken over by the programs it starts: a test never
// reads what another build, an earlier clone or the operator's own program
// left in the user's real folder, nor leaves anything there. Called by the
// test main before the tests.
void KeepUserDataOwn();

// Removes the folders FreshFolder made in this process (after a run that
// passed: those of a failed one stay to be looked at).
void RemoveFreshFolders();

// A second workstation: a child process of the test, sharing its data
// folder. The child tells the parent how far it got through a pipe
// (TellParent), so that a kill on a busy machine still lands after the
// child did some work. A workstation still running when its object goes is
// killed and waited for. Under ThreadSanitizer a child that ended on a
// report (exit code 66) fails the test that waits for it or lets it go.
class Workstation {
public:
    // Forks a child that runs `work` and ends with its result (or ends
    // itself with _exit). Close the shared handles before: each process
    // opens its own. Under ThreadSanitizer the child's own thread is not
    // checked (a fork of this program, which has threads of its own): work
    // whose threads the check must see (a backup, a compaction, work beside
    // a window) goes to a Spawn.
    static Workstation Fork(const std::function<int()>& work);
    // Starts this test program again, running only the tests of `filter`
    // with `environment` ("NAME=value") added to the parent's; its standard
    // output is discarded.
    static Workstation Spawn(const std::string& filter, const std::vector<std::string>& environment);

    Workstation(Workstation&& other) noexcept;
    Workstation& operator=(Workstation&& other) noexcept;
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;
    ~Workstation();

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // Waits at most `timeout` until the child tells `mark`; false when it
    // ended or the time ran out first (with no time: whether it told it
    // already).
    bool WaitForMark(char mark = 'w', std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits for the child's end (WaitForChild): its wait status.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(120));
    // Kills the child after `delay` and waits: its wait status.
    int KillAfter(std::chrono::milliseconds delay);

private:
    Workstation() = default;
    void Release();

    pid_t pid_ = -1;
    int marks_ = -1;  // the read end of the child's pipe
};

// In a child workstation: tells the parent `mark` ('s' at the start of its
// work, 'w' once a registration is written); each mark is told once.
// Nothing outside a child.
void TellParent(char mark = 'w');

// The exit code of a wait status, or 128 + the signal that ended the child.
int ExitCode(int status);

// Waits at most `limit` for the end of child `pid`: its wait status (as
// waitpid gives it). A child still running then is a failure of the test,
// named as such; it is killed and its end (by SIGKILL) answered.
int WaitForChild(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(120));

// Everything a child writes to the pipe `fd` until it closes its end, read
// for at most `limit` (a failure of the test when the time runs out first).
std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit = std::chrono::seconds(120));

// Runs every work in a child of its own, released together once all are
// forked, and waits for them all: their wait statuses, in order.
std::vector<int> RunWorkstations(const std::vector<std::function<int()>>& works);

// A lock wait of this process told to another workstation that holds the
// lock until this process waits for it (a mark, not a pause): while the
// object lives, the first lock wait (VmxLockWait, VmxLockArchiveWait) that
// finds the lock held creates `file`. The process must have no wait hook
// of its own meanwhile.
class LockWaitMark {
public:
    explicit LockWaitMark(std::string file);
    ~LockWaitMark();
    LockWaitMark(const LockWaitMark&) = delete;
    LockWaitMark& operator=(const LockWaitMark&) = delete;
    // A wait began (and the file was made).
    bool waited() const;

private:
    std::string m_file;
};
// Waits at most `timeout` until `file` exists (the other side's mark):
// true when it does.
bool WaitForFile(const std::string& file, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// While alive, every lock of the file layer and of the record engine is
// refused with ENOLCK, as on a share whose lock service is down
// (DoorRefuseLocks, isam/file_door.h).
class EveryLockRefused {
public:
    EveryLockRefused();
    ~EveryLockRefused();
    EveryLockRefused(const EveryLockRefused&) = delete;
    EveryLockRefused& operator=(const EveryLockRefused&) = delete;
};

// While alive: the locks this process holds belong to the other
// workstation the test plays in this process (taken on handles of its own),
// so a message shown meanwhile is not a message shown under a lock of the
// code tested. Every other message shown while this process holds a lock
// or a write group fails the test (the check is installed by the test main).
class OtherStationLocks {
public:
    OtherStationLocks();
    ~OtherStationLocks();
    OtherStationLocks(const OtherStationLocks&) = delete;
    OtherStationLocks& operator=(const OtherStationLocks&) = delete;
};
// The check itself: what this process holds as a message is shown ("key
// \"A001\" of …", "a write group"), or empty when the message may be shown.
std::string HeldAsMessageShown();

// An Italian desktop for the C library while the object lives: the whole
// process locale set to "it_IT.UTF-8" (decimal comma), as the environment
// of such a desktop gives it and as a library may set it again after the
// program's start; the locale as it was afterwards. The locale is made by
// tests/scripts/italian_locale.sh (CTest runs it first): when it is missing
// the constructor records a failure saying so, and active() is false.
class ItalianCLocale {
public:
    ItalianCLocale();
    ~ItalianCLocale();
    ItalianCLocale(const ItalianCLocale&) = delete;
    ItalianCLocale& operator=(const ItalianCLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// Under LeakSanitizer (scripts/sanitize.sh): whether some memory the
// program allocated is unreachable now, each such block reported on the
// error output with where it was made (the libraries' own leaks named in
// scripts/sanitize.supp left out). Elsewhere always false: only that build
// can tell, and a test asking proves itself there.
bool LeaksNow();

// The decimal numbers written in an XML text that has a decimal comma where
// a number belongs: values ("<v>1,5</v>") and attributes ("left=\"0,7\"").
// Empty for a file written with the decimal point.
std::vector<std::string> DecimalCommaNumbers(const std::string& xml);

}
