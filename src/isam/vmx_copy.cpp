// The engine's long calls that write an archive whole: the index rebuild
// (VmxRebuild), the compaction (VmxCompactCopy, VmxReplaceArchive) and the
// putting in place of an archive written whole aside (VmxDeferSync,
// VmxPutArchiveInPlace). A copy is made under a temporary name, checked
// whole and only then moved into the archive's place: after a kill at any
// point the archive is its old self or the whole copy.
#include "isam/vmx_copy.h"
#include "isam/file_door.h"
#include "isam/vmx_check.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_files.h"
#include "isam/vmx_locks.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_vfs.h"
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

// The copy `tmp` open on `t` still has the shape and the descriptor `m` it
// was made with: SQLITE_OK, an SQLite error or kNotAnArchiveRc.
int StillMadeAs(sqlite3* t, const std::string& tmp, const Meta& m)
{
    Meta found;
    const int rc = ReadMeta(t, tmp, found);
    if (rc != SQLITE_OK) return rc;
    return found.Serialize() == m.Serialize() ? SQLITE_OK : RefuseArchive(tmp, "contiene un descrittore diverso");
}

// Gives the data file `from` (full path; the connection `db` has it open and
// holds its write lock) the name `to`, through the door: the file that
// takes the name is proved to be the one the connection checked, on the
// very descriptor SQLite holds (lent by the engine's file layer,
// isam/vmx_vfs.h), and the earlier file under `to` is let go only then
// (DoorRenameOpened); the group and mode it takes from that file are given
// through the same descriptor. No descriptor of the file is opened or
// closed here: closing one would let go of the connection's locks on it.
// SQLITE_OK, SQLITE_IOERR, or kNotAnArchiveRc with the refusal when
// something else stands under `from`.
int MoveLockedDataFile(sqlite3* db, const std::string& from, const std::string& to)
{
    std::string fromName, toName;
    DoorRefusal why;
    const DoorFolder fromFolder = DoorOpenPathFolder(from, &fromName, &why);
    const DoorFolder toFolder = fromFolder.valid() ? DoorOpenPathFolder(to, &toName, &why) : DoorFolder();
    if (!toFolder.valid()) {
        errno = why.error ? why.error : ELOOP;
        return SQLITE_IOERR;
    }
    const std::string base = from.substr(0, from.size() - 4);
    const auto replaced = [&] {
        return RefuseArchive(base, "la copia controllata è stata sostituita da un altro file: l'archivio non è stato "
                                   "cambiato");
    };
    // The layer that did not see SQLite's descriptor proves nothing.
    const int fd = EngineFileDescriptor(db, "main");
    struct stat held {};
    if (fd < 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) return replaced();
    if (!DoorRenameOpened(fd, fromFolder, fromName, toFolder, toName, &why)) {
        if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile || why.fault == DoorFault::Missing)
            return replaced();
        errno = why.error ? why.error : EIO;
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

// Moves the descriptor's text `from` to `to` through the door (it is for
// people and tools: the engine reads the layout from the data file).
void MoveDescriptorText(const std::string& from, const std::string& to)
{
    std::string fromName, toName;
    const DoorFolder fromFolder = DoorOpenPathFolder(from, &fromName, nullptr);
    const DoorFolder toFolder = fromFolder.valid() ? DoorOpenPathFolder(to, &toName, nullptr) : DoorFolder();
    if (toFolder.valid()) DoorRename(fromFolder, fromName, toFolder, toName, nullptr);
}

// Puts the copy `tmp` (its data file checked whole, under its write lock)
// in the place of the archive `dst`: its descriptor written beside it, then
// both moved into place (the data file proved the copy checked), so that
// after a kill at any point the target's data file is its old self or the
// whole copy.
int PutCopyInPlace(sqlite3* t, const std::string& tmp, const std::string& dst, const Meta& m)
{
    if (!WriteTextFile(tmp + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize()))
        return t_textRefused ? kNotAnArchiveRc : SQLITE_IOERR;
    ::unlink((dst + ".ISD-journal").c_str());
    if (const int rc = MoveLockedDataFile(t, tmp + ".ISD", dst + ".ISD"); rc != SQLITE_OK) return rc;
    MoveDescriptorText(tmp + ".ISM", dst + ".ISM");
    EnsureLockFile(dst);
    return SQLITE_OK;
}

// The work of one index's rebuild, counted in records: a REINDEX reads every
// record into its sorter and writes every entry from it, a fixed number of
// VM instructions per record (`perRecord`, estimated at first and then
// measured on the indexes done). `base` is the work done before it. The
// instructions run so far are counted by the progress handler's calls
// (`steps`): SQLite adds a statement's own count of them
// (SQLITE_STMTSTATUS_VM_STEP) only when its step returns, and a REINDEX
// runs whole inside one step.
struct ReindexWork {
    sqlite3_stmt* statement = nullptr;
    long long base = 0;
    long long records = 0;
    double perRecord = 10;
    long long steps = 0;
};

int ReindexProgress(void* arg)
{
    auto* w = static_cast<ReindexWork*>(arg);
    w->steps += kProgressOps;
    if (w->statement && w->perRecord > 0) {
        const long long records = std::min(w->records, static_cast<long long>(double(w->steps) / w->perRecord));
        if (w->base + records > g_workDone) g_workDone = w->base + records;
    }
    return 0;
}

// Rebuilds every index of `db` one by one (as REINDEX does all at once),
// counting the work in records: each index of the records' table weighs
// `records`, from `base` on, moving while it is built.
int ReindexAll(sqlite3* db, long long records, long long base)
{
    std::vector<std::pair<std::string, bool>> indexes;  // name, of the records' table
    sqlite3_stmt* list = nullptr;
    int rc = vmxwait::PrepareWaiting(db, "SELECT name, tbl_name = 'r' FROM sqlite_master WHERE type = 'index' ORDER BY name",
                                -1, &list, nullptr);
    while (rc == SQLITE_OK) {
        const int step = vmxwait::StepWaiting(list);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)),
                             sqlite3_column_int(list, 1) != 0);
    }
    sqlite3_finalize(list);
    ReindexWork work;
    work.base = base;
    sqlite3_progress_handler(db, kProgressOps, ReindexProgress, &work);
    for (const auto& [name, ofRecords] : indexes) {
        if (rc != SQLITE_OK) break;
        work.records = ofRecords ? records : 0;  // another table's index moves nothing
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        work.steps = 0;
        rc = vmxwait::PrepareWaiting(db, ("REINDEX " + quoted).c_str(), -1, &work.statement, nullptr);
        if (rc == SQLITE_OK) {
            const int step = vmxwait::StepWaiting(work.statement);
            if (step != SQLITE_DONE) rc = step;
            const long long steps = sqlite3_stmt_status(work.statement, SQLITE_STMTSTATUS_VM_STEP, 0);
            if (ofRecords && records > 0 && steps > 0) work.perRecord = double(steps) / double(records);
        }
        sqlite3_finalize(work.statement);
        work.statement = nullptr;
        if (ofRecords) {
            work.base += records;
            if (rc == SQLITE_OK && work.base > g_workDone) g_workDone = work.base;
        }
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return rc;
}

// How many bytes of records a copy writes in one transaction: each commit
// forces only so much to the disk, and no transaction grows with the archive.
constexpr std::size_t kCopyBatchBytes = std::size_t(32) << 20;

// Copies every record of `src` (inside a read transaction, so that it copies
// one moment of the archive) into the empty table r of `dst`, in the order of
// the primary key, computing the key columns afresh from the records; the
// copy is committed batch by batch (the target is a file no one uses yet).
int CopyRecords(sqlite3* src, sqlite3* dst, const Meta& m, long long& copied)
{
    sqlite3_stmt* sel = nullptr;
    sqlite3_stmt* ins = nullptr;
    int rc = vmxwait::PrepareWaiting(src, "SELECT pk, d FROM r ORDER BY pk", -1, &sel, nullptr);
    std::string sql = "INSERT INTO r(pk, d" + KeyColumnList(m) + ") VALUES(?1, ?2";
    for (std::size_t i = 0; i < m.keys.size(); ++i) sql += ", ?" + std::to_string(i + 3);
    sql += ")";
    if (rc == SQLITE_OK) rc = vmxwait::PrepareWaiting(dst, sql.c_str(), -1, &ins, nullptr);
    if (rc == SQLITE_OK) rc = Exec(dst, "BEGIN IMMEDIATE");
    std::vector<std::string> values;
    std::size_t batchBytes = 0;
    copied = 0;
    while (rc == SQLITE_OK) {
        int step = vmxwait::StepWaiting(sel);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        const auto* pk = static_cast<const char*>(sqlite3_column_blob(sel, 0));
        const int pkBytes = sqlite3_column_bytes(sel, 0);
        std::string d = ColumnBlob(sel, 1);
        if (!KeyValues(m, d, values)) {
            rc = SQLITE_CORRUPT;
            break;
        }
        sqlite3_bind_blob(ins, 1, pk ? pk : "", pkBytes, SQLITE_TRANSIENT);
        BindBlob(ins, 2, d);
        for (std::size_t i = 0; i < values.size(); ++i) BindBlob(ins, static_cast<int>(i + 3), values[i]);
        step = vmxwait::StepWaiting(ins);
        sqlite3_reset(ins);
        if (step != SQLITE_DONE) {
            rc = step;
            break;
        }
        ++copied;
        ++g_workDone;
        batchBytes += d.size() + std::size_t(pkBytes);
        if (batchBytes >= kCopyBatchBytes) {
            batchBytes = 0;
            rc = Exec(dst, "COMMIT");
            if (rc == SQLITE_OK) rc = Exec(dst, "BEGIN IMMEDIATE");
        }
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(ins);
    if (rc == SQLITE_OK) rc = Exec(dst, "COMMIT");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(dst)) Exec(dst, "ROLLBACK");
    return rc;
}

std::function<void(const char*)> g_putInPlaceStepHook;

void PutInPlaceStep(const char* step)
{
    if (g_putInPlaceStepHook) g_putInPlaceStepHook(step);
}

// Forces a file (or folder) to the disk; 0 or the error.
int ForceToDisk(const std::string& path, bool folder)
{
    const int fd =
        ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    // Opened without waiting: only a plain file (or the folder) is forced.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
        ::close(fd);
        return EINVAL;
    }
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

}  // namespace vmxengine

VmxStatus VmxRebuild(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (OpenInProcess(base)) return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((base + ".ISD").c_str(), &st) != 0) return VmxStat::FileMissing;
    sqlite3* db = nullptr;
    int rc = OpenConnection(base + ".ISD", &db, false);
    auto done = [&](int code) {
        VmxStatus s = StatusOf(code, db ? sqlite3_system_errno(db) : 0);
        sqlite3_close_v2(db);
        return s;
    };
    if (rc != SQLITE_OK) return done(rc);
    Meta m;
    rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK) return done(rc);
    // The work, counted in records: the integrity check, the walk over the
    // records and each index of theirs rebuilt go through every record once.
    g_workDone = 0;
    WorkTotalReset resetTotal;
    long long records = 0, recordIndexes = 0;
    {
        sqlite3_stmt* c = nullptr;
        rc = vmxwait::PrepareWaiting(db,
                                "SELECT (SELECT count(*) FROM r), "
                                "(SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'r')",
                                -1, &c, nullptr);
        if (rc == SQLITE_OK && vmxwait::StepWaiting(c) == SQLITE_ROW) {
            records = sqlite3_column_int64(c, 0);
            recordIndexes = sqlite3_column_int64(c, 1);
        } else if (rc == SQLITE_OK) {
            rc = sqlite3_errcode(db);
        }
        sqlite3_finalize(c);
        if (rc != SQLITE_OK) return done(rc);
    }
    g_workTotal = records * (2 + recordIndexes);
    // The integrity check, on a connection of its own that counts what it
    // reads, moves through the first `records` of the work.
    {
        long long checkTotal = 0, checked = 0;
        int sysErr = 0;
        rc = CountedIntegrityCheck(
            base, {}, [&](long long total) { checkTotal = total; },
            [&](long long work) {
                const long long share = checkTotal > 0 ? records * std::min(work, checkTotal) / checkTotal : 0;
                if (share > g_workDone) g_workDone = share;
            },
            checked, sysErr);
        if (rc != SQLITE_OK) {
            const VmxStatus s = StatusOf(rc, sysErr);
            sqlite3_close_v2(db);
            return s;
        }
    }
    g_workDone = records;
    ShapeChecked("rebuild", base);
    rc = Exec(db, "BEGIN EXCLUSIVE");
    if (rc != SQLITE_OK) return done(rc);
    // The check above ran without a lock (minutes on a large archive): the
    // archive's shape and descriptor are read again under the exclusive
    // lock, which nobody can change until the rebuild ends.
    rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return done(rc);
    }
    // Recompute every key value from its record, then rebuild the indexes.
    // Only the records whose stored key values differ are written: a sound
    // archive is read, not rewritten.
    sqlite3_stmt* sel = nullptr;
    sqlite3_stmt* upd = nullptr;
    rc = vmxwait::PrepareWaiting(db, ("SELECT pk, d" + KeyColumnList(m) + " FROM r").c_str(), -1, &sel, nullptr);
    std::string sql = "UPDATE r SET pk = pk";
    int i = 2;
    for (const auto& [n, k] : m.keys) sql += ", " + k.column + " = ?" + std::to_string(i++);
    sql += " WHERE pk = ?1";
    if (rc == SQLITE_OK) rc = vmxwait::PrepareWaiting(db, sql.c_str(), -1, &upd, nullptr);
    std::vector<std::pair<std::string, std::vector<std::string>>> updates;
    std::vector<std::string> values;
    while (rc == SQLITE_OK && vmxwait::StepWaiting(sel) == SQLITE_ROW) {
        std::string pk = ColumnBlob(sel, 0), d = ColumnBlob(sel, 1);
        ++g_workDone;
        if (!KeyValues(m, d, values)) {
            rc = SQLITE_CORRUPT;
            break;
        }
        bool same = true;
        for (std::size_t j = 0; j < values.size() && same; ++j) {
            const auto* stored = static_cast<const char*>(sqlite3_column_blob(sel, int(j) + 2));
            const auto bytes = std::size_t(sqlite3_column_bytes(sel, int(j) + 2));
            same = bytes == values[j].size() && (bytes == 0 || std::memcmp(stored, values[j].data(), bytes) == 0);
        }
        if (!same) updates.emplace_back(std::move(pk), values);
    }
    sqlite3_finalize(sel);
    for (auto& [pk, vals] : updates) {
        if (rc != SQLITE_OK) break;
        BindBlob(upd, 1, pk);
        for (std::size_t j = 0; j < vals.size(); ++j) BindBlob(upd, static_cast<int>(j + 2), vals[j]);
        int step = vmxwait::StepWaiting(upd);
        sqlite3_reset(upd);
        if (step != SQLITE_DONE) rc = step;
    }
    sqlite3_finalize(upd);
    if (rc == SQLITE_OK) rc = ReindexAll(db, records, 2 * records);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return done(rc);
    }
    rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return done(rc);
    }
    return done(SQLITE_OK);
}

VmxStatus VmxCompactCopy(const std::string& sourceName, const std::string& targetName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    g_workDone = 0;
    const std::string src = BaseName(sourceName);
    const std::string dst = BaseName(targetName);
    // The target is replaced by a rename: never under a process that has
    // it open (it would go on with the old file, its record locks no longer
    // excluding anyone's).
    if (OpenInProcess(src) || OpenInProcess(dst) || OpenElsewhere(dst)) return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((src + ".ISD").c_str(), &st) != 0) return VmxStat::FileMissing;

    sqlite3* db = nullptr;
    sqlite3* t = nullptr;
    int rc = OpenConnection(src + ".ISD", &db, false);
    const std::string tmp = dst + ".compact";
    auto close = [&] {
        if (t) sqlite3_close_v2(t);
        t = nullptr;
        if (db) {
            if (!sqlite3_get_autocommit(db)) Exec(db, "COMMIT");
            sqlite3_close_v2(db);
        }
        db = nullptr;
    };
    auto fail = [&](int code) {
        int err = t ? sqlite3_system_errno(t) : 0;
        if (!err && db) err = sqlite3_system_errno(db);
        const VmxStatus s = StatusOf(code, err);
        close();
        ::unlink((tmp + ".ISD").c_str());
        ::unlink((tmp + ".ISD-journal").c_str());
        ::unlink((tmp + ".ISM").c_str());
        return s;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // One moment of the source throughout (a journal left by a crashed write
    // is rolled back first).
    rc = Exec(db, "BEGIN");
    Meta m;
    if (rc == SQLITE_OK) rc = ReadMeta(db, src, m);
    if (rc != SQLITE_OK) return fail(rc);
    long long expected = -1;
    {
        sqlite3_stmt* c = nullptr;
        rc = vmxwait::PrepareWaiting(db, "SELECT count(*) FROM r", -1, &c, nullptr);
        if (rc == SQLITE_OK) {
            rc = vmxwait::StepWaiting(c);
            if (rc == SQLITE_ROW) {
                expected = sqlite3_column_int64(c, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(c);
        if (rc != SQLITE_OK) return fail(rc);
    }
    WorkTotalReset resetTotal;
    g_workTotal = std::max(expected, 0LL);

    // The copy, built under a temporary name: the records in the order of
    // the primary key, the pages of the indexes of the other keys kept in
    // the larger cache while they go in, so that the copy is compact as it
    // stands.
    ::unlink((tmp + ".ISD").c_str());
    ::unlink((tmp + ".ISD-journal").c_str());
    rc = OpenConnection(tmp + ".ISD", &t, true);
    if (rc == SQLITE_OK) rc = Exec(t, LargeCacheSql("main"));
    if (rc == SQLITE_OK) rc = CreateSchema(t, m);
    if (rc != SQLITE_OK) return fail(rc);
    long long copied = 0;
    rc = CopyRecords(db, t, m, copied);
    if (rc != SQLITE_OK) return fail(rc);
    Exec(db, "COMMIT");
    sqlite3_close_v2(db);
    db = nullptr;

    // Verify the copy as a whole before it replaces anything: every record
    // there, the file and its indexes whole.
    // Under the copy's write lock, held until the copy has the target's
    // name: its shape and descriptor as made, checked again with it.
    rc = Exec(t, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = StillMadeAs(t, tmp, m);
    if (rc == SQLITE_OK) rc = expected == copied ? CopyWhole(t, expected) : SQLITE_CORRUPT;
    if (rc == SQLITE_OK) rc = PutCopyInPlace(t, tmp, dst, m);
    if (rc != SQLITE_OK) return fail(rc);
    PutInPlaceStep("copy in place");
    Exec(t, "COMMIT");
    sqlite3_close_v2(t);
    t = nullptr;
    return VmxStat::Ok;
}

VmxStatus VmxReplaceArchive(const std::string& sourceName, const std::string& targetName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    g_workDone = 0;
    const std::string src = BaseName(sourceName);
    const std::string dst = BaseName(targetName);
    if (src == dst) return VmxStat::BadArgument;
    // Never renamed over a process that has the target open.
    if (OpenInProcess(src) || OpenInProcess(dst) || OpenElsewhere(dst)) return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((src + ".ISD").c_str(), &st) != 0) return VmxStat::FileMissing;

    sqlite3* db = nullptr;
    sqlite3* t = nullptr;
    sqlite3_backup* b = nullptr;
    const std::string tmp = dst + ".compact";
    auto fail = [&](int code) {
        int err = t ? sqlite3_system_errno(t) : 0;
        if (!err && db) err = sqlite3_system_errno(db);
        const VmxStatus s = StatusOf(code, err);
        if (b) sqlite3_backup_finish(b);
        if (t) sqlite3_close_v2(t);
        if (db) {
            if (!sqlite3_get_autocommit(db)) Exec(db, "COMMIT");
            sqlite3_close_v2(db);
        }
        ::unlink((tmp + ".ISD").c_str());
        ::unlink((tmp + ".ISD-journal").c_str());
        ::unlink((tmp + ".ISM").c_str());
        return s;
    };
    int rc = OpenConnection(src + ".ISD", &db, false);
    if (rc != SQLITE_OK) return fail(rc);
    // One moment of the source throughout.
    rc = Exec(db, "BEGIN");
    Meta m;
    if (rc == SQLITE_OK) rc = ReadMeta(db, src, m);
    long long expected = -1, pages = 0;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* c = nullptr;
        rc = vmxwait::PrepareWaiting(db, "SELECT (SELECT count(*) FROM r), (SELECT page_count FROM pragma_page_count)", -1,
                                &c, nullptr);
        if (rc == SQLITE_OK) {
            rc = vmxwait::StepWaiting(c);
            if (rc == SQLITE_ROW) {
                expected = sqlite3_column_int64(c, 0);
                pages = sqlite3_column_int64(c, 1);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(c);
    }
    if (rc != SQLITE_OK) return fail(rc);
    WorkTotalReset resetTotal;
    g_workTotal = std::max(expected, 0LL);

    // The copy, page by page under a temporary name.
    ::unlink((tmp + ".ISD").c_str());
    ::unlink((tmp + ".ISD-journal").c_str());
    rc = OpenConnection(tmp + ".ISD", &t, true);
    if (rc != SQLITE_OK) return fail(rc);
    b = sqlite3_backup_init(t, "main", db, "main");
    if (!b) return fail(sqlite3_errcode(t));
    for (;;) {
        rc = sqlite3_backup_step(b, 1024);
        if (pages > 0) g_workDone = expected * (pages - sqlite3_backup_remaining(b)) / pages;
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_OK) return fail(rc);
    }
    rc = sqlite3_backup_finish(b);
    b = nullptr;
    if (rc != SQLITE_OK) return fail(rc);
    Exec(db, "COMMIT");
    sqlite3_close_v2(db);
    db = nullptr;

    // Checked whole before it replaces anything: every record there, the
    // file and its indexes sound.
    // Under the copy's write lock, held until the copy has the target's
    // name: its shape and descriptor as made, checked again with it.
    rc = Exec(t, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = StillMadeAs(t, tmp, m);
    if (rc == SQLITE_OK) rc = CopyWhole(t, expected);
    if (rc == SQLITE_OK) rc = PutCopyInPlace(t, tmp, dst, m);
    if (rc != SQLITE_OK) return fail(rc);
    PutInPlaceStep("copy in place");
    Exec(t, "COMMIT");
    sqlite3_close_v2(t);
    t = nullptr;
    return VmxStat::Ok;
}

VmxStatus VmxDeferSync(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    h->file->deferSync = true;
    // Its journal kept in memory: a group still rolls back whole, and what a
    // kill leaves of such an archive is never used (it is checked whole
    // before it is put in place).
    return StatusOf(Exec(h->file->db, "PRAGMA main.synchronous = OFF; PRAGMA main.journal_mode = MEMORY; " +
                                      DeferredCacheSql()));
}

void VmxSetPutInPlaceStepHook(std::function<void(const char* step)> hook)
{
    std::lock_guard lock(g_mutex);
    g_putInPlaceStepHook = std::move(hook);
}

VmxStatus VmxPutArchiveInPlace(const std::string& sourceName, const std::string& targetName, long long records)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    g_workDone = 0;
    const std::string src = BaseName(sourceName);
    const std::string dst = BaseName(targetName);
    if (src == dst || records < 0) return VmxStat::BadArgument;
    // Never renamed over a process that has the target open (it would go on
    // with the old file, its record locks no longer excluding anyone's), nor
    // away from one that has the source open.
    if (OpenInProcess(src) || OpenInProcess(dst) || OpenElsewhere(src) || OpenElsewhere(dst))
        return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((src + ".ISD").c_str(), &st) != 0) return errno == ENOENT ? VmxStat::FileMissing : StatusOfErrno(errno);

    sqlite3* db = nullptr;
    int rc = OpenConnection(src + ".ISD", &db, false);
    // The forcing of the data file beside its check, through SQLite's own
    // descriptor: over before the connection closes.
    std::thread syncing;
    auto fail = [&](int code) {
        if (syncing.joinable()) syncing.join();
        const VmxStatus s = StatusOf(code, db ? sqlite3_system_errno(db) : 0);
        if (db) {
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
            sqlite3_close_v2(db);
        }
        return s;
    };
    if (rc != SQLITE_OK) return fail(rc);
    WorkTotalReset resetTotal;
    g_workTotal = records;
    // Checked whole, as it stands, before it replaces anything: every record
    // there, the file and its indexes sound (a journal left by a write that
    // did not end is rolled back first, and the count then fails).
    // The write lock is held from the check until the copy has taken the
    // target's name: no one changes what was checked in between.
    rc = Exec(db, "BEGIN IMMEDIATE");
    Meta m;
    if (rc == SQLITE_OK) rc = ReadMeta(db, src, m);
    // Its commits may not have been forced to the disk (VmxDeferSync): the
    // data file is, once, before it takes the target's name, and the folder
    // after, so that what the name holds after a crash of the system is
    // the whole copy too. From here on the file stands as it will be put in
    // place (any journal rolled back, the write lock held): it is forced to
    // the disk beside its check, through the descriptor SQLite holds:
    // one of its own, closed, would let go of the write lock.
    int synced = 0;
    if (rc == SQLITE_OK) {
        const int data = EngineFileDescriptor(db, "main");
        if (data < 0) synced = EBADF;
        else syncing = std::thread([&synced, data] { synced = ::fsync(data) == 0 ? 0 : errno; });
    }
    struct Joined {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable()) thread.join();
        }
    } joined{syncing};
    // The check reads the copy on a connection of its own, which counts
    // what it reads, beside the write lock held here; its work moves short
    // of the whole until it has answered.
    if (rc == SQLITE_OK) {
        long long checkTotal = 0, found = 0;
        int sysErr = 0;
        CountedCheckOptions options;
        options.mapped = true;
        rc = CountedIntegrityCheck(
            src, options, [&](long long total) { checkTotal = total; },
            [&](long long work) {
                const long long share = checkTotal > 0 ? records * std::min(work, checkTotal) / checkTotal : 0;
                if (std::min(share, records - 1) > g_workDone) g_workDone = std::min(share, records - 1);
            },
            found, sysErr);
        if (rc == SQLITE_OK && found != records) rc = SQLITE_CORRUPT;
        if (rc != SQLITE_OK && rc != SQLITE_CORRUPT) {
            const VmxStatus s = StatusOf(rc, sysErr);
            fail(SQLITE_OK);
            return s;
        }
    }
    if (rc != SQLITE_OK) return fail(rc);
    // The descriptor goes with the data file, written under the source's
    // name first (the engine reads the layout from the data file; the text
    // is for people and tools).
    if (!WriteTextFile(src + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize())) {
        const int e = errno;
        const bool refused = t_textRefused;
        fail(SQLITE_OK);
        return refused ? VmxStat::NotAnArchive : StatusOfErrno(e);
    }
    if (syncing.joinable()) syncing.join();
    if (const int e = synced) {
        fail(SQLITE_OK);
        return StatusOfErrno(e);
    }
    g_workDone = records;
    PutInPlaceStep("checked");

    // The data file is the moment of the change: before its rename the
    // target is its old self, after it the whole source. The target's own
    // journal would be played back over the new file: none of it is hot by
    // now (the source was made from the target's records, read after any
    // was rolled back), so it goes first.
    ::unlink((dst + ".ISD-journal").c_str());
    ::unlink((src + ".ISD-journal").c_str());
    // The file that takes the name is proved to be the one checked (held
    // under this connection's lock), before the archive's file is let go.
    if (const int moved = MoveLockedDataFile(db, src + ".ISD", dst + ".ISD"); moved != SQLITE_OK) {
        const int e = errno;
        return moved == kNotAnArchiveRc ? fail(moved) : (fail(SQLITE_OK), StatusOfErrno(e));
    }
    PutInPlaceStep("moved");
    // Nothing was written under the lock: its end writes nothing.
    Exec(db, "COMMIT");
    sqlite3_close_v2(db);
    db = nullptr;
    PutInPlaceStep("data in place");
    MoveDescriptorText(src + ".ISM", dst + ".ISM");
    PutInPlaceStep("descriptor in place");
    ::unlink((src + ".ISF").c_str());
    EnsureLockFile(dst);
    ForceToDisk(fs::path(dst).parent_path().string(), true);
    PutInPlaceStep("done");
    return VmxStat::Ok;
}
