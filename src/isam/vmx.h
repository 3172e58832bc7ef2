#pragma once
// The record engine: indexed archives of fixed-layout records, stored in
// SQLite under the archive's own three file names.
//
//   <name>.ISD  the SQLite database with the records and their indexes
//   <name>.ISM  a text descriptor (layout string, key length, flag word)
//   <name>.ISF  the lock file on which record locks are taken
//
// Every call answers a 16-bit status, 0 meaning success (see VmxStatus).
// Records cross the calls as plain structs that list their fields in layout
// order through a member template `visitFields` (see vmx_record.h).
//
// Key numbers: 0 is the primary key (a text passed beside the record); any
// other number n is field n of the layout string (counting from 1), which must
// be an indexed text ("x30$"); a compound key (fields joined with no separator)
// can be added to an archive with VmxDefineKey.
//
// Text keys compare by this rule, the same on every machine: first by the
// folded text (ASCII letters and the accented Latin-1 letters folded to their
// upper-case base letter: "à" and "A" fold alike), then by the exact UTF-8
// bytes. A find (operation 1) matches only the exact text. Primary keys compare
// by their exact bytes.
//
// Texts are UTF-8. Indexed texts are indexed whole, whatever their declared
// width; primary keys are stored whole whatever the declared key length.
//
// Calls are serialised by a mutex: any thread may make them, one at a time.
// The program makes them on its window thread, except that a long call on
// closed archives (VmxRebuild, VmxCompactCopy, VmxReplaceArchive,
// VmxPutArchiveInPlace, VmxVerify, VmxSnapshot) or a VmxScan over a whole
// archive may run on a thread beside it while the window stays alive; a call
// made meanwhile waits for it. The wait hook is called on the thread that waits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using VmxStatus = std::int16_t;
using VmxHandle = std::int32_t;

namespace VmxStat {
constexpr VmxStatus Ok = 0;
constexpr VmxStatus NotFound = 1;        // find missed, or end of the key order
constexpr VmxStatus DuplicateKey = 2;    // insert (mode 1) of a key that exists
constexpr VmxStatus BadHandle = 3;       // handle not open
constexpr VmxStatus KeyMissing = 4;      // rewrite (mode 2) of a key that does not exist
constexpr VmxStatus BadKeyNumber = 6;    // key number not indexed in this archive
constexpr VmxStatus LayoutMismatch = 7;  // the record type does not match the layout
constexpr VmxStatus BadLayout = 8;       // layout string not understood
constexpr VmxStatus BadArgument = 9;     // operation or mode not known, empty name
constexpr VmxStatus GroupError = 10;     // group already open / not open / too many archives
constexpr VmxStatus DiskFull = 11;
constexpr VmxStatus OutOfMemory = 12;
constexpr VmxStatus FileMissing = 13;    // no archive of that name
constexpr VmxStatus DiskError = 14;      // input/output error, damaged file
constexpr VmxStatus NotAnArchive = 15;   // the files are no archive of this program (see VmxLastRefusal):
                                         // refused, never used nor changed
constexpr VmxStatus TooManyFiles = 18;
constexpr VmxStatus RecordLocked = 84;   // another process holds the record lock
constexpr VmxStatus FileBusy = 85;       // another process kept the archive busy too long
constexpr VmxStatus WaitCancelled = 86;  // a lock wait given up through the wait hook (the operator's
                                         // "Annulla"): nothing was taken, nothing is to be reported
constexpr VmxStatus LockCycle = 87;      // a wait made while holding other locks outlasted its bound, and the
                                         // holder waits in turn for one of them (its wait marks): nothing
                                         // taken; the caller lets go of what it holds and tries again
constexpr VmxStatus LongStep = 88;       // a wait made while holding other locks met a lock another process
                                         // holds for a long step (VmxMarkLongStep): answered at once, nothing
                                         // taken; the caller lets go of what it holds and waits holding none
constexpr VmxStatus HeldElsewhere = 89;  // a wait made while holding other locks outlasted its bound, and the
                                         // holder is not known to wait for this process (it works on, or it
                                         // stopped): nothing taken; the caller lets go of what it holds and
                                         // waits holding none
constexpr VmxStatus InWait = 90;         // an engine call made on a thread inside a wait (the wait hook, or what a
                                         // wait's processing of events lets run): refused, nothing done; the
                                         // caller's question is not answered yet (asked again once the wait ends)
constexpr VmxStatus CommitUnknown = 91;  // a group's commit the disk failed, after which the archives could not be
                                         // read back: whether the group stands is not known (VmxLastCommitTrouble)
constexpr VmxStatus LocksRefused = 92;   // the file system of the archive's folder refused a lock for another
                                         // reason than another's holding it (ENOLCK of a share whose lock
                                         // service is down, EOPNOTSUPP, EIO): answered at once, never waited
                                         // on, nothing done (see VmxLocksRefusedFolder)
}  // namespace VmxStat

// Operations of VmxGet.
namespace VmxOp {
constexpr int Find0 = 0;  // used like Find
constexpr int Find = 1;
constexpr int Next = 2;
constexpr int Previous = 4;
}  // namespace VmxOp

// Modes of VmxPut.
namespace VmxMode {
constexpr int Store = 0;    // add or replace
constexpr int Insert = 1;   // add; DuplicateKey when the key exists
constexpr int Replace = 2;  // replace; KeyMissing when the key does not exist
}  // namespace VmxMode

// --- archives -----------------------------------------------------------

// Creates an empty archive (the three files). An archive of that name that
// exists already is replaced by the empty one, unless a process has it open
// (FileBusy, nothing changed). `deferSync`: an archive to be written whole
// aside (see VmxDeferSync), whose files are not forced to the disk as it is
// made; VmxPutArchiveInPlace forces it once, whole, before it is used.
VmxStatus VmxCreate(const std::string& fileName, int maxKeyLength, int flagWord, int reserved1,
                    int reserved2, const std::string& layout, bool deferSync = false);

// Opens an archive; FileMissing (13) when it does not exist, and then nothing
// is created. The open mode and the password are accepted and not checked.
//
// Every call that opens an archive's files (this one, and the calls on closed
// archives below) takes them as input anyone could have written, and uses
// them only when they are the engine's own shape: exactly the tables and
// indexes the engine makes for the archive's descriptor (no trigger, no view,
// no other table or index, each with the text the engine gives it), a
// descriptor whose numbers are in range and whose keys name text fields of
// its layout, the layout the program expects under that name (see
// VmxSetExpectedLayout), and a lock file that is a plain file. Otherwise the
// answer is NotAnArchive, and the files are left as they are. The archive's
// connections run no code its schema may carry (isam/vmx_shape.h).
VmxStatus VmxOpen(const std::string& fileName, int reserved, int openMode, VmxHandle& handle,
                  const std::string& password);

VmxStatus VmxClose(VmxHandle handle);

// Removes the archive's files. Takes the name alone. FileBusy, removing
// nothing, while this or another process has the archive open.
VmxStatus VmxKill(const std::string& fileName);

// Adds key `keyNumber` made of the given text fields joined with no separator
// (for instance the kind followed at once by the name). Idempotent; existing
// records are indexed at once. `deferSync`: as for VmxCreate, the archive is
// one written whole aside, and the key's commit is not forced to the disk.
VmxStatus VmxDefineKey(const std::string& fileName, int keyNumber, const std::vector<int>& fields,
                       bool deferSync = false);

// Writes pending changes to disk. Every write outside a group is already
// durable when its call returns, so this only answers 0.
VmxStatus VmxFlush(VmxHandle handle);

// --- positioning and reading ---------------------------------------------

// Positions before the first record in the order of that key.
VmxStatus VmxBOF(VmxHandle handle, int keyNumber);

// The untyped read: `record` receives the encoded record (see vmx_record.h for
// the typed VmxGet that callers use).
VmxStatus VmxGetEncoded(VmxHandle handle, int keyNumber, int operation, std::string& key,
                        std::string& key2, std::string& primaryKey, std::string& record);

// Hands every record of the archive to `visit`, encoded, in the order they
// are stored (no key order), until `visit` answers false; the cursor of the
// handle does not move. For walks that only sum: much cheaper than Next on
// a key. `visit` runs under the engine's lock and must not call the engine.
VmxStatus VmxScan(VmxHandle handle, const std::function<bool(std::string_view record)>& visit);

// The bytes of one stored record, read only where they are asked for: a
// list that needs the first fields of a large record reads the page that
// holds them, not the record whole.
class VmxRecordBytes {
public:
    virtual ~VmxRecordBytes() = default;
    virtual std::size_t Size() const = 0;
    // Bytes `offset`..`offset + n` into `out`; false past the end or on a
    // failed read (the walk then answers the engine's status).
    virtual bool Read(std::size_t offset, std::size_t n, char* out) = 0;
};

// Where VmxWalkRecords starts: from the first record whose key is `from` or
// comes after it; or, once `resume` is set (as the walk leaves it), just
// after the record visited last.
// Where a record lies in its archive's file, as a walk found it.
using VmxRow = std::int64_t;

struct VmxWalkFrom {
    std::string from;
    bool resume = false;
    std::string sortKey, primaryKey;  // of the record visited last
    VmxRow row = 0;                   // where it lies (for VmxReplaceAt)
};

// Hands the records of the archive to `visit` in the order of key
// `keyNumber` from `at`, each with its primary key and its bytes read where
// `visit` asks, until `visit` answers false (that record counts as visited)
// or the key order ends; `at` is left after the record visited last, so
// that a walk stopped to let a window breathe goes on where it stopped. The
// records of one call are read at one moment; the handle's cursor does not
// move. `visit` runs under the engine's lock and must not call the engine.
// `read`: AsAsked for large records of which a walk needs a few fields
// (each read through its row where asked), Whole for small ones (read with
// the row, which costs less than a seek of the row's bytes).
enum class VmxWalkRead { AsAsked, Whole };
VmxStatus VmxWalkRecords(VmxHandle handle, int keyNumber, VmxWalkFrom& at,
                         const std::function<bool(const std::string& primaryKey, VmxRecordBytes& record)>& visit,
                         VmxWalkRead read = VmxWalkRead::AsAsked);

// --- writing ----------------------------------------------------------------

VmxStatus VmxPutEncoded(VmxHandle handle, const std::string& primaryKey, const std::string& record,
                        int mode);

// VmxPutEncoded(handle, primaryKey, record, VmxMode::Replace) for a record
// a walk found at `row` (VmxWalkFrom::row, read as `visit` ran): while the
// record of `primaryKey` lies there with every key value `record` gives, its
// bytes are written there alone, without a search by its key; otherwise
// (moved, deleted, a key changed) the write is VmxPutEncoded's.
VmxStatus VmxReplaceAt(VmxHandle handle, VmxRow row, const std::string& primaryKey, const std::string& record);

VmxStatus VmxDelete(VmxHandle handle, const std::string& primaryKey);

// --- record locks -------------------------------------------------------

// Locks one primary key of the archive across processes and workstations:
// Ok when granted, RecordLocked when another process holds it. Within one
// process a lock is re-entrant (a key this process holds is granted again).
// Locks die with their process.
VmxStatus VmxLock(VmxHandle handle, const std::string& primaryKey);

// Releases the key as held through this handle; it stays locked while
// another handle of this process holds it. Releasing a key not held is
// harmless.
VmxStatus VmxUnlock(VmxHandle handle, const std::string& primaryKey);

// Asks for the lock until it is granted, sleeping briefly between tries and
// calling the wait hook (see VmxSetWaitHook) so that a window can stay alive.
// Only RecordLocked is retried; any other status is answered at once.
// timeoutMs < 0 waits without limit; otherwise RecordLocked after the time.
// WaitCancelled when the hook gave the wait up (the lock is not taken).
VmxStatus VmxLockWait(VmxHandle handle, const std::string& primaryKey, int timeoutMs = -1);

// Locks every primary key of the archive at once, across processes, as
// cheaply as one key: RecordLocked while another process holds any key of
// it (or every key). Meanwhile no other process locks a key of the archive;
// this process's own handles still lock and unlock single keys. For a
// change to many records at once. Re-entrant like VmxLock.
VmxStatus VmxLockArchive(VmxHandle handle);
// Lets go of the lock on every key; the keys this process holds one by one
// stay locked.
VmxStatus VmxUnlockArchive(VmxHandle handle);

// The place of a text among the values of a text key: its folded form
// (isam/fold.h), a zero byte, then the text itself. Compared as bytes, two of
// them order as the engine orders the texts in its indexes.
std::string VmxSortKey(std::string_view text);
// VmxLockArchive asked until granted, as VmxLockWait asks for one key.
VmxStatus VmxLockArchiveWait(VmxHandle handle, int timeoutMs = -1);

// What the wait hook is told about the wait in progress.
struct VmxWaitTick {
    int elapsedMs = 0;   // how long this wait has lasted so far
    bool ended = false;  // the wait is over (granted, failed or given up)
    // The wait is SQLite's for another process's transaction (a write in
    // progress, or a commit), inside an engine call; `busyArchive` names the
    // archive (its file name without folder and extension, "2026ABma"), or
    // is empty when the waiting connection is a group's of several archives.
    bool engineBusy = false;
    std::string busyArchive;
};
// The hook called between tries while VmxLockWait or VmxLockArchiveWait
// waits for a lock another process holds (for instance to show the wait and
// let the user interface process its events). It answers true to go on
// waiting, false to give the wait up: the wait then answers WaitCancelled
// without the lock. A wait that called the hook calls it once more, with
// `ended` set, when it ends (that answer is not looked at). A hook that lets
// other work run may see a wait begin inside its own call.
// SQLite's own wait for another process's transaction (inside an engine
// call) calls the hook too, once it has lasted about 50 ms, when it is made
// on the thread that installed the hook: SQLite's busy handler only sleeps
// and gives up, and the engine calls the hook outside SQLite, then asks
// SQLite again. It lasts as long as the other keeps its transaction (a
// process stopped in its commit included), until the hook gives it up; the
// call answers WaitCancelled then, having written nothing (a group's commit
// given up rolls the group back). The hook is told the wait ended once that
// engine call is over. Made elsewhere, it waits quietly, at most about
// thirty seconds, then the call answers FileBusy.
// While the hook runs, every engine call of its thread that would read,
// write, open, close, lock or let go answers InWait at once and does
// nothing: what the hook lets run meanwhile (a timer, a queued result)
// never re-enters the engine in the middle of the call that waits.
// Empty: nothing is called.
void VmxSetWaitHook(std::function<bool(const VmxWaitTick&)> hook);

// While an object lives, this thread is inside a wait as in the wait hook:
// its engine calls answer InWait. For a wait of the program's own that lets
// the event loop run (a window's wait for a file's turn).
class VmxInsideWait {
public:
    VmxInsideWait();
    ~VmxInsideWait();
    VmxInsideWait(const VmxInsideWait&) = delete;
    VmxInsideWait& operator=(const VmxInsideWait&) = delete;
};
// Whether this thread is inside a wait now (the hook, or a VmxInsideWait):
// its engine calls would answer InWait. A check queued on the event loop
// asks it before it reads, and waits for the wait's end.
bool VmxThreadInsideWait();

// --- the order of the locks ----------------------------------------------
//
// A process takes the locks it waits for in one order, so that two
// processes never wait for each other: by the rank of the archive (given by
// the function installed here: lower first, negative for an archive outside
// the order), then by archive name, then the lock on every key before the
// single keys, then by key. The engine keeps what this process holds
// through VmxLockWait and VmxLockArchiveWait and, when a wait asks for a
// ranked lock that sorts before one already held, records the fault
// (VmxLockOrderFaults): the tests fail on any. A lock this process already
// holds is granted again without a check.
// A plain function, so that it may be installed while the program's
// statics are being made (nullptr: no order checked).
void VmxSetLockRanks(int (*rankOf)(const std::string& archiveName));
// The faults recorded since the last call, each naming the lock asked and
// the one held that sorts after it; the list is emptied.
std::vector<std::string> VmxTakeLockOrderFaults();
// One lock this process holds now, on any handle, by VmxLock or
// VmxLockArchive or their waits ("key \"A001\" of /…/ma", "every key of
// /…/civa"); empty when it holds none. The locks of a hold (VmxMarkHold) are
// not counted. Nothing is shown to the operator while a lock or a group is
// held: every other workstation's wait for it would last the reading.
std::string VmxHeldLockName();
// A lock counted by VmxHeldLockName, or a group, is held now.
bool VmxHoldsAnything();
// Whether `handle` itself holds the key `primaryKey` (or every key, when
// `primaryKey` is empty); a lock of another handle does not count.
bool VmxHandleHolds(VmxHandle handle, const std::string& primaryKey);
// The locks taken on `handle` mark a work the operator does for a while (a
// document kept under revision from its load to its registration, which
// another workstation's revision is refused at once): they are not counted
// by VmxHeldLockName, the window speaks to the operator while they last.
void VmxMarkHold(VmxHandle handle);
// Called when a call letting go of a lock or ending a group (VmxUnlock,
// VmxUnlockArchive, VmxClose, VmxCommitGroup, VmxRollbackGroup) leaves this
// process holding nothing counted: what was kept to be told is told then.
// Called on the thread of that call, without the engine's mutex. A plain
// function (nullptr: nothing called).
void VmxSetFreedHook(void (*hook)());

// A wait made while this process holds another lock taken by a wait lasts
// at most this long (3 s unless set; tests shorten it): two processes that
// each hold what the other waits for would otherwise wait forever. Such a
// wait marks, while it lasts, the locks this process holds as waited on by
// the holder of the lock asked, for that holder to see in the lock files.
// Past the bound it answers, without the lock, LockCycle when the holder's
// own marks show it waiting for a lock this process holds (the caller lets
// go of what it holds and tries again, or tells the operator), else
// HeldElsewhere (the holder works, or it stopped: the caller lets go of what
// it holds and waits for the lock holding none, as the operator sees fit).
void VmxSetHeldLockWaitBound(int ms);
int VmxHeldLockWaitBound();

// Marks the locks `handle` holds now (its keys and its lock on every key)
// as held for a long step of the holder's work (a walk of every company and
// year, a final print's record), for every process to see; `on` false takes
// the mark away, and so does letting go of the lock. Another process that
// waits for a marked lock while holding others is not cut at the bound
// above: its wait answers VmxStat::LongStep at once, and it lets go of what
// it holds and waits for the lock holding nothing, as long as the step
// lasts. Holding nothing, a wait waits as for any lock. `step` (1 to 7, its
// meaning the caller's) names the step for the waiters (VmxLongStepHeld); 0
// names none.
void VmxMarkLongStep(VmxHandle handle, bool on, int step = 0);
// Whether another process holds the lock `primaryKey` (every key when
// `whole`) of the archive open on `handle` marked for a long step: -1 when
// not, else the step it named (0 when none).
int VmxLongStepHeld(VmxHandle handle, const std::string& primaryKey, bool whole);

// Work that must not run while this process holds a counted lock or a
// group (a log entry written, a message shown, a print): the watch
// installed is called with what is done (tests fail on it when something
// is held). Empty: nothing called.
void VmxSetWorkUnderLockWatch(std::function<void(const std::string& work)> watch);
// Tells the watch that `work` runs now.
void VmxNoteWork(const std::string& work);

// --- atomic groups ------------------------------------------------------

// Groups every write on the given archives into one atomic unit: after
// VmxBeginGroup, reads and writes on any handle of those archives go through
// the group; VmxCommitGroup makes them durable all together, VmxRollbackGroup
// (or a crash) leaves none of them. At most eleven archives in a group and one
// group at a time. Writes on archives outside the group stay atomic one by one.
VmxStatus VmxBeginGroup(const std::vector<VmxHandle>& handles);
// The group's outcome is read from the archives, not from SQLite's answer
// alone: a COMMIT may fail after its commit point (the folder's sync after
// the group's super-journal was removed), the rows stored whole. Where the
// COMMIT fails, a transaction still open means nothing stored (rolled back
// here, the error answered); otherwise the archives are read back (each
// archive's count of committed writes since the group began, and the
// records the group wrote as it left them): stored whole, the answer is Ok
// and the commit trouble hook is told (the disk's error, the folder); not
// stored, the error; not readable, CommitUnknown (and the hook is told).
// A failing call inside the group after which SQLite rolled the group's
// transaction back by itself leaves the group lost: every later write of
// it answers that call's status without writing, and the commit answers it
// too, nothing stored.
// Inside a wait the commit and the rollback answer InWait and the group
// stays open: a VmxGroup's scope rolls it back once outside (see below).
VmxStatus VmxCommitGroup();
VmxStatus VmxRollbackGroup();
bool VmxInGroup();

// The step of a commit the disk failed, as SQLite names it.
enum class VmxDiskStep {
    Other,
    FolderSync,  // a folder's entries forced to the disk (a file made or removed there)
    FileSync,    // a file forced to the disk
    Write,
    Read,
    Removal,     // a journal removed
    Full,        // no room
};
// What the last commit of a group that the disk failed found (see
// VmxCommitGroup), on this thread.
struct VmxCommitTrouble {
    bool stored = false;      // the group stands whole in the archives
    bool known = true;        // false: the archives could not be read back (CommitUnknown)
    std::string folder;       // the folder of the group's archives
    std::string archive;      // the first of them: its file name without folder and extension
    int systemError = 0;      // the system's error the failing call met (errno), 0 when not known
    VmxDiskStep step = VmxDiskStep::Other;  // what the disk failed
    VmxStatus status = 0;     // the status SQLite's answer alone gives (DiskError, DiskFull, ...)
};
VmxCommitTrouble VmxLastCommitTrouble();
// Called on the committing thread, outside the engine's mutex, when a
// group's commit the disk failed found the group stored whole (the commit
// answers Ok) or could not tell (CommitUnknown): for the program to tell
// the operator what happened. A plain function (nullptr: nothing called).
void VmxSetCommitTroubleHook(void (*hook)(const VmxCommitTrouble& trouble));

// Inside the group: every record of the archive open on `handle` is read and
// rewritten once, and none is needed again (a list's prices recalculated).
// The group's cache of the archive is held to SQLite's default size, and the
// pages written go to the file as the cache fills, once the group's journal
// is forced (the group still rolls back whole): their memory serves the
// next pages, where a cache that held them all would ask for the archive's
// size of fresh memory at every group. From the first such write to the
// group's end, other workstations wait to read the archive. GroupError
// outside a group or for an archive not in it.
VmxStatus VmxGroupRewritesInPassing(VmxHandle handle);

// Scope guard: begins a group, rolls it back when left without Commit().
// The group is closed once the engine closed it: a Commit() or Rollback()
// refused inside a wait (InWait) leaves it open, and the scope rolls it back
// when left; left inside a wait, the rollback is done as the wait ends.
class VmxGroup {
public:
    explicit VmxGroup(std::initializer_list<VmxHandle> handles);
    explicit VmxGroup(const std::vector<VmxHandle>& handles);
    ~VmxGroup();
    VmxGroup(const VmxGroup&) = delete;
    VmxGroup& operator=(const VmxGroup&) = delete;

    VmxStatus Status() const { return m_status; }  // Ok when the group began
    VmxStatus Commit();
    void Rollback();

private:
    VmxStatus m_status;
    bool m_open;
};

// --- archives from elsewhere ---------------------------------------------------

// Why the last archive answered NotAnArchive was refused.
struct VmxRefusal {
    std::string archive;  // its file name without folder and extension ("2026ABma")
    std::string reason;   // Italian, following "non è un archivio valido di questo
                          // programma: " ("contiene un trigger «x»")
};
VmxRefusal VmxLastRefusal();

// The folder (its full name) of the last archive whose call answered
// LocksRefused, and the system's error of the refused lock.
std::string VmxLocksRefusedFolder(int* error = nullptr);

// True once after a call on this thread failed because the system refused
// this user's rights (a file he may not read or write, a folder he may not
// write: EACCES, EPERM, a data file SQLite could open only for reading);
// the call clears it. `archive`: the archive refused (its full name without
// extension) where the failing call was an opening, else empty: the caller
// looks among the archives open (VmxOpenArchives).
bool VmxTakeRightsRefused(std::string* archive = nullptr);
// The archives open in this process: their full names without extension.
std::vector<std::string> VmxOpenArchives();

// The layout the program gives the archive of a file name (without folder and
// extension, "2026ABma"), "" for a name it does not know: every opening
// compares the archive's layout with it, so that an archive under another's
// name is refused. Empty function: no layout is compared.
void VmxSetExpectedLayout(std::function<std::string(const std::string& archiveName)> expected);

// The check of the files of an archive that every opening makes (see VmxOpen),
// alone, reading only: Ok, NotAnArchive, FileMissing, DiskError. A journal a
// writer killed in its commit left beside it is rolled back first, as every
// opening does (read only, it could not be read at all).
VmxStatus VmxCheckArchive(const std::string& fileName);

// Opens the file `path` on which processes take byte-range locks, creating
// it when missing: never through a symbolic link, and never a file that is
// not a plain one (a FIFO, a device or a folder could hold the opening, or
// answer to it), nor a plain file with a second name (a hard link: EMLINK,
// `notPlain`). Opened for reading and writing, or for reading alone when
// writing is denied and `readOnlyWhenDenied` says so. The descriptor, or -1
// with the system's error in `error` and `notPlain` telling that the name
// holds something else than a plain file of one name.
int VmxOpenLockFile(const std::string& path, bool readOnlyWhenDenied, int& error, bool& notPlain);

// --- information used by the administration tools --------------------------

struct VmxArchiveInfo {
    std::string layout;
    int maxKeyLength = 0;
    int flagWord = 0;
    long long recordCount = 0;
};
VmxStatus VmxInfo(VmxHandle handle, VmxArchiveInfo& info);
// The statements prepared on the connection the reads and writes of
// `handle` go through now (inside a group, the group's): for the tests
// that hold the engine's memory bounded.
std::size_t VmxKeptStatements(VmxHandle handle);

// Integrity check and rebuild of every index of a closed archive (the archive
// is opened exclusively for the time of the call).
VmxStatus VmxRebuild(const std::string& fileName);

// True when this process has the archive open.
bool VmxIsOpen(const std::string& fileName);

// Integrity check of a closed archive, reading only: Ok, DiskError when the
// archive is damaged, FileMissing when it is not there.
VmxStatus VmxVerify(const std::string& fileName);

// Copies the archives as they stand at one single moment into `targetFolder`
// (each under its own file name: the database file as it lies on the disk,
// or page by page through SQLite when it is not in the engine's journal
// mode; the descriptor; an empty lock file). A read transaction is held on every archive at once
// while they are copied, taken in the same order as the writers of a group
// take theirs, so that a group committed by another process is in every copy
// or in none; the journal of a write in progress is never copied. Each copy
// passes the integrity check. DiskFull when the target has no room. The
// archives are copied side by side, then checked side by side.
VmxStatus VmxSnapshot(const std::vector<std::string>& fileNames, const std::string& targetFolder);
// The same without the check: the copies are made, and VmxCheckCopies must
// pass on them before they are used (the caller may read them meanwhile).
VmxStatus VmxSnapshotUnchecked(const std::vector<std::string>& fileNames, const std::string& targetFolder);
// The integrity check of archives copied by VmxSnapshotUnchecked (their
// names as given to it, in `targetFolder`), side by side: every page and
// record, and each record against its indexes, so that an archive damaged
// in place is told at the backup, not at the restore that needs it.
VmxStatus VmxCheckCopies(const std::vector<std::string>& fileNames, const std::string& targetFolder);

// Copies every record of an archive into a new archive `targetName` of the same
// layout and keys, compacted; the target is written under a temporary name and
// renamed into place only once complete and verified. FileBusy, replacing
// nothing, while this or another process has the target open. The source is
// read at one moment; the copy is written in the order of the primary key,
// batch by batch, the pages of its other indexes kept in a larger cache
// meanwhile, so that it writes about what the archive holds.
VmxStatus VmxCompactCopy(const std::string& sourceName, const std::string& targetName);

// Replaces the archive `targetName` by a copy of the archive `sourceName`
// as it stands at one moment, file for file (the database page by page, the
// descriptor): the copy is made under a temporary name beside the target,
// checked whole (the integrity check, as many records as the source) and
// only then renamed into place, so that after a kill at any point the target
// is its old self or the whole copy. The source stays. FileBusy, replacing
// nothing, while this or another process has the target open, or this
// process the source. For a source the engine has just written in key
// order (the compaction's temporary archive): the copy is as compact.
VmxStatus VmxReplaceArchive(const std::string& sourceName, const std::string& targetName);

// The commits of the archive open on `handle` (its own and those of the
// groups it is in) are no longer forced to the disk one by one, for as long
// as this process has it open: for an archive no one else uses, written
// whole and then put in place by VmxPutArchiveInPlace, which forces it to
// the disk once. Its journal is kept in memory meanwhile: a group still
// rolls back whole, but what a kill leaves of the archive may be torn (it is
// never put in place unless checked whole). A group of this archive alone
// keeps its journal in memory too, and its connection (with the pages in its
// cache) is kept for the archive's next group, until the archive is closed.
VmxStatus VmxDeferSync(VmxHandle handle);

// Puts the archive `sourceName`, just written whole by this process and
// closed (the compaction's temporary archive), in the place of the archive
// `targetName`, writing nothing of its records again: the source is checked
// whole (the integrity check, `records` records in it) and forced to the
// disk, the two side by side, and its files are then renamed into the target's names, the data file first, so that after a kill
// at any point the target is its old self or the whole source. The source's
// names are left free (its lock file removed). FileBusy, moving nothing,
// while this or another process has either archive open: the engine never
// renames over nor away an archive a process has open (each holds a shared
// lock on byte 0 of the lock file). DiskError, moving nothing, when the
// check fails. VmxWorkDone moves with the check, counted in records.
VmxStatus VmxPutArchiveInPlace(const std::string& sourceName, const std::string& targetName, long long records);

// The count of the writes committed to an archive's data file so far (it
// changes with every group or write committed, and only then), read from the
// file as it stands: to tell afterwards whether a write was committed.
VmxStatus VmxCommittedWrites(const std::string& fileName, long long& count);

// Called before every write of a record (VmxPutEncoded, VmxDelete) with the
// archive's file name without folder and extension ("2026ABma") and the
// primary key: a status other than Ok fails the write with that status,
// nothing written. For the tests that need a write to fail at a given
// record (the engine refuses the archives that could make it fail by
// themselves, such as one carrying a trigger). Empty by default.
void VmxSetWriteFaultHook(std::function<VmxStatus(const std::string& archive, const std::string& primaryKey)> hook);

// Called at the steps of VmxPutArchiveInPlace ("checked", "moved", "data in place", "descriptor
// in place", "done") and of VmxCompactCopy, VmxReplaceArchive ("copy in place": named, lock held),
// on the calling thread; for the tests that stop a process or look at its locks there.
void VmxSetPutInPlaceStepHook(std::function<void(const char* step)> hook);

// Called once an archive's shape has been checked under the lock that makes
// the check hold, before what relies on it runs: "write" (a single write,
// inside its transaction, before the record is written), "rebuild" (after
// the rebuild's integrity check, before its exclusive lock is taken; the
// shape is checked again under that lock), with the archive's file name
// without folder and extension. For the tests that land another program's
// change at that moment. Empty by default.
void VmxSetShapeCheckedHook(std::function<void(const char* step, const std::string& archive)> hook);

// The records the long call in progress, or the last one, has gone through
// so far (VmxCompactCopy: copied; VmxReplaceArchive: copied, counted by their
// pages; VmxRebuild: the records once for its integrity check, once for its
// walk over them and once for each index of theirs rebuilt, moving inside
// each; VmxSnapshot: pages, each copied, then checked in the copy); readable
// from any thread while the call runs on another, for a progress bar.
long long VmxWorkDone();
// The work the long call in progress does in all, in VmxWorkDone's units;
// 0 while no such call runs or it has not yet counted its work (VmxWorkDone
// is then not yet that call's). Read it before VmxWorkDone.
long long VmxWorkTotal();
// Called on the long call's thread, inside the call, each time VmxWorkDone
// moves, with the new count and VmxWorkTotal: for the tests that follow a
// long call's count step by step, whatever the machine's speed (a hook that
// waits holds the call there). Empty by default.
void VmxSetWorkHook(std::function<void(long long done, long long total)> hook);
