#pragma once
// The record engine's own state, shared by the files of its jobs (not for
// callers: they include isam/vmx.h). Every name here is the engine's own
// (namespace vmxengine); each file of the engine says what it does at its
// top:
//   vmx.cpp             the engine's calls: archives made, opened, closed,
//                       written; its connections and status codes
//   vmx_group.cpp       atomic groups, and a failed commit's outcome read back
//   vmx_statements.cpp  the statements kept prepared on each connection
//   vmx_locks.cpp       record locks, the lock file's bytes, lock waits
//   vmx_walk.cpp        reads in the order of a key, walks and scans
//   vmx_schema.cpp      the descriptor and the schema: made, read, checked
//   vmx_files.cpp       an archive's three files on the disk
//   vmx_check.cpp       integrity checks and the count of a long call's work
//   vmx_copy.cpp        rebuild, compaction and an archive put in place
//   vmx_snapshot.cpp    copies of archives at one moment, for the backup
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_statements.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace vmxengine {

struct Row {
    std::string pk, d, sk;
};

// Rows read from a statement, kept from one fetch to the next: a fetch
// writes over the rows of the one before, so a walk reuses the same texts
// and their memory instead of making a fresh set for every batch (the cost
// of a walk then does not depend on what the heap went through before).
// The rows from `next` to `count` are those not handed out yet.
struct RowBuffer {
    std::vector<Row> rows;
    std::size_t count = 0;
    std::size_t next = 0;

    bool Pending() const { return next < count; }
    void Clear() { count = next = 0; }
    Row& Append()
    {
        if (count == rows.size()) rows.emplace_back();
        return rows[count++];
    }
};

struct OpenFile {
    std::string base;  // absolute name without extension
    Meta meta;
    sqlite3* db = nullptr;
    std::unique_ptr<StatementCache> stmts;
    int lockFd = -1;
    std::map<std::string, std::set<VmxHandle>> locks;  // held by this process
    std::set<VmxHandle> wholeLocks;                     // handles holding every key (VmxLockArchive)
    std::uint64_t generation = 0;                       // bumped at every write
    int handles = 0;
    bool deferSync = false;                             // VmxDeferSync: commits not forced to the disk
    long long schemaVersion = -1;                       // of the schema found the engine's own shape
    // The connection of the last group of this archive alone, kept between
    // its groups while it defers its commits (no one else uses it): the next
    // group finds its pages in the cache instead of a cache to fill anew.
    sqlite3* groupDb = nullptr;
    ~OpenFile()
    {
        stmts.reset();
        if (groupDb) sqlite3_close_v2(groupDb);
        if (db) sqlite3_close_v2(db);
        if (lockFd >= 0) ::close(lockFd);  // releases every lock of this file
    }
};

struct Cursor {
    enum State { BeforeFirst, On, Between } state = BeforeFirst;
    int key = 0;
    std::string sk;  // sort key (key > 0)
    std::string pk;
};

struct Handle {
    std::shared_ptr<OpenFile> file;
    Cursor cursor;
    // Records read ahead for a walk (and the record of a find, in passing).
    RowBuffer ahead;
    bool aheadEnd = false;  // the read ahead reached the end of the key order
    int aheadKey = -1;
    int aheadOp = 0;
    std::uint64_t aheadGeneration = 0;
    std::chrono::steady_clock::time_point aheadTime;
    int batch = 1;
    bool hold = false;  // VmxMarkHold: its locks are not counted as held
};

// What a group wrote to one record, kept to read the archives back when its
// commit fails (VmxCommitGroup): the record's bytes as a hash, or that it
// was deleted.
struct GroupWrite {
    std::uint64_t hash = 0;
    bool deleted = false;
};

struct Group {
    sqlite3* db = nullptr;
    std::unique_ptr<StatementCache> stmts;
    std::map<OpenFile*, std::string> schemas;
    std::vector<std::shared_ptr<OpenFile>> files;
    // Each archive's count of committed writes (VmxCommittedWrites) as the
    // group began, under its write lock; -1 when it could not be read.
    std::map<OpenFile*, long long> writesAtBegin;
    // The last state the group gave each record it wrote, by archive and
    // primary key; `logComplete` false once there were too many to keep
    // (the outcome is then read from the counts alone).
    std::map<OpenFile*, std::map<std::string, GroupWrite>> written;
    std::size_t writtenCount = 0;
    bool logComplete = true;
    // SQLite rolled the group's transaction back by itself after a failed
    // call (an I/O error, a full disk): nothing of it stands, and every
    // later write of the group answers `lostStatus` without writing.
    bool lost = false;
    VmxStatus lostStatus = VmxStat::Ok;
};

// The engine's mutex (recursive). When the outermost engine call of a
// thread is over, what SQLite's wait left within it is cleared, and the
// wait hook, if that wait called it, is told the wait ended; a group whose
// scope was left inside that wait is rolled back then.
extern thread_local int t_engineDepth;
// The rollback of a group whose VmxGroup scope was left inside a wait, done
// once this thread is outside every wait and engine call (nothing when none
// is pending).
void RollbackGroupLeftInWait();
class EngineMutex {
public:
    void lock()
    {
        m_mutex.lock();
        ++t_engineDepth;
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock()) return false;
        ++t_engineDepth;
        return true;
    }
    void unlock()
    {
        const bool outermost = --t_engineDepth == 0;
        const bool hookCalled = outermost && vmxwait::EndOfEngineCall();
        m_mutex.unlock();
        if (hookCalled) vmxwait::TellWaitEnded();
        if (outermost) RollbackGroupLeftInWait();
    }

private:
    std::recursive_mutex m_mutex;
};

struct Exe {
    sqlite3* db;
    StatementCache* stmts;
    std::string schema;
};

// ---------------------------------------------------------------------------
// The engine's helpers (isam/vmx.cpp)

// The sort key of a text: its folded form, a zero byte, then the text itself.
// Compared as bytes, it orders by the folded text and, among texts that fold
// alike, by their exact bytes; equal sort keys mean equal texts.
std::string SortKey(std::string_view text);

// The status of an SQLite result code (`sysErrno`: the system's error of the
// failing call, when known), and of a system's error. A refusal of the
// user's rights is kept for VmxTakeRightsRefused.
VmxStatus StatusOf(int rc, int sysErrno = 0);
VmxStatus StatusOfErrno(int e);
// The status of a lock of the engine's own (a record's, the open byte) that
// the system refused with `e` on the lock file of the archive `base`:
// RecordLocked is the caller's; a refusal for another reason than another's
// holding it (ENOLCK, EOPNOTSUPP, EIO, EINVAL, ENOSYS) is LocksRefused, the
// folder noted; any other error as StatusOfErrno.
VmxStatus StatusOfLockErrno(int e, const std::string& base);
// StatusOf with the connection's own system error.
VmxStatus StepStatus(sqlite3* db, int rc);
// The status of a failed write on the connection `db` (a rollback journal
// that could not be made told by its folder).
VmxStatus WriteStatusOf(sqlite3* db, int rc, int sysErrno);
// Ok while the group's transaction stands; once SQLite rolled it back after
// a failing call, the status of that call (`failed`), for every later write.
VmxStatus GroupStillWhole(VmxStatus failed = VmxStat::DiskError);

// A failure of this thread the system refused for the user's rights, until
// taken (VmxTakeRightsRefused), and the archive, where the failing call knew it.
extern thread_local bool t_rightsRefused;
extern thread_local std::string t_rightsRefusedArchive;

// Every connection to an archive's data file: never through a symbolic link,
// and running no code the file's schema may carry (isam/vmx_shape.h).
int OpenConnection(const std::string& isd, sqlite3** db, bool create, int flags = SQLITE_OPEN_READWRITE,
                   const char* vfs = nullptr);
int Exec(sqlite3* db, const std::string& sql);
std::string ColumnBlob(sqlite3_stmt* s, int i);
void BindBlob(sqlite3_stmt* s, int i, std::string_view v);
// Binds bytes that stay as they are until the statement has run and its
// bindings are cleared: not copied (a record may weigh tens of kB).
void BindKeptBlob(sqlite3_stmt* s, int i, std::string_view v);

// The page cache of a connection that may write many records, for one
// schema of it; and that of an archive written whole aside (VmxDeferSync).
std::string LargeCacheSql(const std::string& schema);
std::string DeferredCacheSql();

// An archive's name as the engine keys it: absolute, without extension.
std::string BaseName(const std::string& fileName);

// Where the reads and writes of an open archive go now: its own connection,
// or the group's while it is in one.
Exe ExecutorFor(OpenFile& f);
Handle* FindHandle(VmxHandle h);
// The key `key` of the archive, nullptr when it has none of that number.
const KeyDef* KeyOf(const OpenFile& f, int key);

// Computes the key columns of an encoded record; false when it does not
// match the layout.
bool KeyValues(const Meta& m, const std::string& d, std::vector<std::string>& values);

// True when this process has the archive `base` open.
bool OpenInProcess(const std::string& base);

// Tells the tests' hook that the shape of the archive `base` has been
// checked at `step` (VmxSetShapeCheckedHook).
void ShapeChecked(const char* step, const std::string& base);

// ---------------------------------------------------------------------------
// The open archives, under the engine's mutex

extern EngineMutex g_mutex;
extern std::map<std::string, std::weak_ptr<OpenFile>> g_files;
extern std::map<VmxHandle, Handle> g_handles;
extern std::unique_ptr<Group> g_group;

}  // namespace vmxengine
