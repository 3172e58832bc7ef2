// The integrity checks of the engine's archives (SQLite's own check of a
// data file, counted as it goes for a progress bar), the check of a closed
// archive (VmxVerify) and of an archive's files alone (VmxCheckArchive), and
// the count of the work of the engine's long calls (VmxWorkDone).
#include "isam/vmx_check.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_files.h"
#include "isam/vmx_read_count.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace vmxengine;

namespace vmxengine {

// The most of a copy mapped for its check (the snapshot's copies, the copy a
// compaction puts in place).
constexpr long long kSnapshotMapBytes = 1LL << 32;

int IntegrityOk(sqlite3* db, bool& ok)
{
    sqlite3_stmt* s = nullptr;
    int rc = vmxwait::PrepareWaiting(db, "PRAGMA integrity_check", -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    ok = false;
    if (vmxwait::StepWaiting(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        ok = t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
    }
    sqlite3_finalize(s);
    return SQLITE_OK;
}

// A copy made to replace an archive, checked whole: `expected` records in
// it, the file and its indexes sound. SQLITE_CORRUPT when it is not.
int CopyWhole(sqlite3* t, long long expected)
{
    sqlite3_stmt* c = nullptr;
    int rc = vmxwait::PrepareWaiting(t, "SELECT count(*) FROM r", -1, &c, nullptr);
    if (rc == SQLITE_OK && vmxwait::StepWaiting(c) == SQLITE_ROW) {
        if (sqlite3_column_int64(c, 0) != expected) rc = SQLITE_CORRUPT;
    } else if (rc == SQLITE_OK) {
        rc = sqlite3_errcode(t);
    }
    sqlite3_finalize(c);
    bool ok = false;
    if (rc == SQLITE_OK) rc = IntegrityOk(t, ok);
    if (rc == SQLITE_OK && !ok) rc = SQLITE_CORRUPT;
    return rc;
}

// Records the engine's long call in progress has gone through, and the
// work it does in all (see VmxWorkDone, VmxWorkTotal); written by the call's
// thread, read by any. A call sets its done to 0 before its total, and its
// total back to 0 when it ends, so that a reader that finds a total reads
// the done of the same call.
std::atomic<long long> g_workTotal{0};

// Called on the long call's thread each time its count moves (see
// VmxSetWorkHook); set and read under the engine's mutex, which the long
// call holds.
std::function<void(long long done, long long total)> g_workHook;

void WorkDone::Moved(long long before, long long after)
{
    if (after != before && g_workHook) g_workHook(after, g_workTotal.load());
}

WorkDone g_workDone;

// The work of SQLite's integrity check over one data file, counted in
// records: the check walks the pages of the file (counted by the pages read,
// `records` for the whole file) and goes through the records one by one,
// checking each against its index entries (counted by the steps of its
// program, `perRecord` steps a record, each record weighing `weight`). The
// two counts are summed, not taken one after the other: SQLite 3.40 walks
// every page within one step before the records, later releases (3.46) read
// most of the table's pages while going through the records. The whole
// check is one step of the statement, whose own count of its steps
// (SQLITE_STMTSTATUS_VM_STEP) moves only when that step returns: the steps
// run so far are counted by the progress handler's calls (`steps`), one
// every kProgressOps. `moved` is told each time the work done goes up, on
// the checking thread.
struct CheckCount {
    long long records = 0;
    long long fileBytes = 0;
    long long stepsBefore = 0;  // the steps of the program that are no record's
    double perRecord = 0;
    long long weight = 1;
    sqlite3_stmt* statement = nullptr;
    long long steps = 0;
    long long pagesPart = 0;    // of `records`, by the pages read
    long long recordsPart = 0;  // of `records`, by the steps run
    long long done = 0;
    const std::function<void(long long done)>* moved = nullptr;

    long long Total() const { return records * (1 + (perRecord > 0 ? weight : 0)); }
    void Tell()
    {
        const long long work = pagesPart + recordsPart * weight;
        if (work <= done) return;
        done = work;
        if (moved && *moved) (*moved)(work);
    }
};

void CheckPagesRead(void* arg, long long bytesRead)
{
    auto* w = static_cast<CheckCount*>(arg);
    if (w->fileBytes <= 0) return;
    w->pagesPart = std::min(w->records, w->records * std::min(bytesRead, w->fileBytes) / w->fileBytes);
    w->Tell();
}

int CheckStepsRun(void* arg)
{
    auto* w = static_cast<CheckCount*>(arg);
    w->steps += kProgressOps;
    if (!w->statement || w->perRecord <= 0) return 0;
    const long long steps = w->steps - w->stepsBefore;
    if (steps <= 0) return 0;
    w->recordsPart = std::min(w->records, static_cast<long long>(double(steps) / w->perRecord));
    w->Tell();
    return 0;
}

// The steps of the integrity check's program (`check`: its PRAGMA) over an
// archive of the descriptor `m` holding `rows` records: counted on an empty
// archive of the same descriptor made in memory by the engine itself, so
// that the count is that of the SQLite in use (nothing of the archive's file
// is run there).
long long IntegritySteps(const Meta& m, int rows, const char* check)
{
    sqlite3* db = nullptr;
    long long steps = -1;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return steps;
    }
    int rc = CreateSchema(db, m);
    // `rows` records: the primary key distinct, every other column an empty
    // value.
    if (rc == SQLITE_OK && rows > 0) {
        std::string select = "CAST(i AS BLOB), x''";
        for (std::size_t k = 0; k < m.keys.size(); ++k) select += ", x''";
        rc = Exec(db, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(rows) +
                          ") INSERT INTO r(pk, d" + KeyColumnList(m) + ") SELECT " + select + " FROM c");
    }
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK) rc = vmxwait::PrepareWaiting(db, check, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        while (vmxwait::StepWaiting(s) == SQLITE_ROW) {
        }
        steps = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return steps;
}

// SQLite's integrity check of the data file of the archive `base`, on a
// connection of its own, read-only, opened through the layer that counts
// what it reads: `started` is told the work in all (CheckCount's units)
// before anything of it is done, `moved` the work done each time it goes
// up, both on this thread. `records` answers the records in the file.
// SQLITE_OK when the file is sound, SQLITE_CORRUPT when the check fails, or
// the error that stopped it (the system's error in `sysErr`). Without a
// descriptor (when not needed) the pages alone are counted.
int CountedIntegrityCheck(const std::string& base, const CountedCheckOptions& options,
                          const std::function<void(long long total)>& started,
                          const std::function<void(long long done)>& moved, long long& records, int& sysErr)
{
    records = 0;
    sysErr = 0;
    const char* check = options.indexes ? "PRAGMA quick_check" : "PRAGMA integrity_check";
    struct stat st {};
    if (::stat((base + ".ISD").c_str(), &st) != 0) {
        sysErr = errno;
        return SQLITE_CANTOPEN;
    }
    sqlite3* db = nullptr;
    int rc = OpenConnection(base + ".ISD", &db, false, SQLITE_OPEN_READONLY, ReadCountingVfs());
    if (rc == SQLITE_OK && options.mapped) rc = Exec(db, "PRAGMA mmap_size = " + std::to_string(kSnapshotMapBytes));
    Meta m;
    bool described = false;
    if (rc == SQLITE_OK) {
        const int read = ReadMeta(db, base, m);
        described = read == SQLITE_OK;
        if (!described && options.descriptorNeeded) rc = read;
    }
    CheckCount work;
    work.moved = &moved;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* c = nullptr;
        rc = vmxwait::PrepareWaiting(db, "SELECT count(*) FROM r", -1, &c, nullptr);
        if (rc == SQLITE_OK && vmxwait::StepWaiting(c) == SQLITE_ROW) work.records = sqlite3_column_int64(c, 0);
        else if (rc == SQLITE_OK) rc = sqlite3_errcode(db);
        sqlite3_finalize(c);
        work.fileBytes = static_cast<long long>(st.st_size);
        const long long none = described ? IntegritySteps(m, 0, check) : -1;
        const long long some = described ? IntegritySteps(m, 64, check) : -1;
        if (none >= 0 && some > none) {
            work.stepsBefore = none;
            work.perRecord = double(some - none) / 64.0;
            // About twenty steps of the program cost what the check of a
            // record's pages costs.
            work.weight = std::max(1LL, static_cast<long long>(work.perRecord / 20.0 + 0.5));
        }
        if (started) started(work.Total());
    }
    bool ok = false;
    if (rc == SQLITE_OK) {
        rc = vmxwait::PrepareWaiting(db, check, -1, &work.statement, nullptr);
        if (rc == SQLITE_OK) {
            ReadCountScope counting(CheckPagesRead, &work);
            sqlite3_progress_handler(db, kProgressOps, CheckStepsRun, &work);
            if (vmxwait::StepWaiting(work.statement) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(work.statement, 0);
                ok = t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
            }
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
        }
        sqlite3_finalize(work.statement);
        work.statement = nullptr;
    }
    if (rc == SQLITE_OK && !ok) rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK && options.indexes) {
        rc = options.indexes(db, work.records);
        if (rc == SQLITE_NOTFOUND) {
            // What the walks do not read: the full check, uncounted.
            sqlite3_stmt* full = nullptr;
            rc = vmxwait::PrepareWaiting(db, "PRAGMA integrity_check", -1, &full, nullptr);
            if (rc == SQLITE_OK) {
                const unsigned char* t = vmxwait::StepWaiting(full) == SQLITE_ROW ? sqlite3_column_text(full, 0) : nullptr;
                if (!t || std::strcmp(reinterpret_cast<const char*>(t), "ok") != 0) rc = SQLITE_CORRUPT;
            }
            sqlite3_finalize(full);
        }
    }
    if (rc != SQLITE_OK) sysErr = db ? sqlite3_system_errno(db) : 0;
    records = work.records;
    sqlite3_close_v2(db);
    return rc;
}

}  // namespace vmxengine

long long VmxWorkDone()
{
    return g_workDone.load();
}

long long VmxWorkTotal()
{
    return g_workTotal.load();
}

void VmxSetWorkHook(std::function<void(long long done, long long total)> hook)
{
    std::lock_guard lock(g_mutex);
    g_workHook = std::move(hook);
}

VmxStatus VmxVerify(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (const VmxStatus plain = PlainDataFile(base); plain != VmxStat::Ok) return plain;
    struct stat st {};
    if (::stat((base + ".ISD").c_str(), &st) != 0) return StatusOfErrno(errno);
    g_workDone = 0;
    WorkTotalReset resetTotal;
    long long records = 0;
    int sysErr = 0;
    const int rc = CountedIntegrityCheck(
        base, {}, [](long long total) { g_workTotal = total; },
        [](long long done) {
            if (done > g_workDone) g_workDone = done;
        },
        records, sysErr);
    if (rc == SQLITE_OK) g_workDone = g_workTotal.load();
    return StatusOf(rc, sysErr);
}

VmxStatus VmxCheckArchive(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (const VmxStatus plain = PlainDataFile(base); plain != VmxStat::Ok) return plain;
    sqlite3* db = nullptr;
    int rc = OpenConnection(base + ".ISD", &db, false, SQLITE_OPEN_READONLY);
    Meta m;
    if (rc == SQLITE_OK) rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK && db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) {
        // A rollback journal stands beside it that no writer holds: a
        // writer killed in its commit (the archive's own, when it is one).
        // Only a connection that may write rolls it back, as every opening
        // of the archive would: the file is then read as it stood before
        // that commit, and told apart by what it holds.
        sqlite3_close_v2(db);
        db = nullptr;
        rc = OpenConnection(base + ".ISD", &db, false);
        if (rc == SQLITE_OK) rc = ReadMeta(db, base, m);
    }
    const VmxStatus s = StatusOf(rc, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close_v2(db);
    return s;
}
