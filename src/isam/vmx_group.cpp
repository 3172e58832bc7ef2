// The record engine's atomic groups: begun on one connection over every
// archive of the group, committed or rolled back whole; after a COMMIT that
// failed leaving no transaction, what stands read back from the archives
// (VmxCommitTrouble). See vmx.h for the behaviour callers rely on.
#include "isam/vmx.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_locks.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_statements.h"
#include "isam/vmx_vfs.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace vmxengine;

namespace vmxengine {

// The database header's file change counter (bytes 24 to 27, big-endian),
// which every commit in rollback-journal mode advances, read through the
// descriptor `fd` (lent by the engine's file layer); -1 when it cannot be.
long long CommittedWritesOf(int fd)
{
    if (fd < 0) return -1;
    unsigned char b[4] = {};
    const ssize_t n = ::pread(fd, b, sizeof b, 24);
    if (n == 0) return 0;
    if (n != ssize_t(sizeof b)) return -1;
    return (static_cast<long long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

VmxStatus DoRollbackGroup()
{
    if (!g_group) return VmxStat::GroupError;
    Exec(g_group->db, "ROLLBACK");
    for (auto& f : g_group->files) ++f->generation;
    g_group->stmts.reset();
    sqlite3_close_v2(g_group->db);
    g_group.reset();
    return VmxStat::Ok;
}

}  // namespace vmxengine

// ---------------------------------------------------------------------------
// Atomic groups
VmxStatus VmxBeginGroup(const std::vector<VmxHandle>& handles)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (g_group) return VmxStat::GroupError;
    std::vector<std::shared_ptr<OpenFile>> files;
    for (VmxHandle hv : handles) {
        Handle* h = FindHandle(hv);
        if (!h) return VmxStat::BadHandle;
        if (std::find(files.begin(), files.end(), h->file) == files.end()) files.push_back(h->file);
    }
    if (files.empty() || files.size() > 11) return VmxStat::GroupError;
    // A fixed order of the archives, so that two workstations take their
    // write locks in the same order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->base < b->base; });

    auto g = std::make_unique<Group>();
    int rc = SQLITE_OK;
    if (files.size() == 1 && files[0]->groupDb) {
        // The archive's own group connection, kept since its last group.
        g->db = files[0]->groupDb;
        files[0]->groupDb = nullptr;
        g->schemas[files[0].get()] = "main";
    } else {
        rc = OpenConnection(files[0]->base + ".ISD", &g->db, false);
        if (rc != SQLITE_OK) {
            int e = g->db ? sqlite3_system_errno(g->db) : 0;
            sqlite3_close_v2(g->db);
            return StatusOf(rc, e);
        }
        g->schemas[files[0].get()] = "main";
        rc = Exec(g->db, LargeCacheSql("main"));
        if (rc == SQLITE_OK && files[0]->deferSync) rc = Exec(g->db, "PRAGMA main.synchronous = OFF");
        // Alone in its group, such an archive keeps its group's journal in
        // memory too, and its connection's cache is that of VmxDeferSync.
        if (rc == SQLITE_OK && files[0]->deferSync && files.size() == 1)
            rc = Exec(g->db, "PRAGMA main.journal_mode = MEMORY; " + DeferredCacheSql());
    }
    for (std::size_t i = 1; i < files.size() && rc == SQLITE_OK; ++i) {
        std::string schema = "a" + std::to_string(i);
        sqlite3_stmt* s = nullptr;
        rc = vmxwait::PrepareWaiting(g->db, ("ATTACH DATABASE ?1 AS " + schema).c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            std::string path = files[i]->base + ".ISD";
            sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            rc = vmxwait::StepWaiting(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(g->db);
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_OK) rc = Exec(g->db, LargeCacheSql(schema));
        if (rc == SQLITE_OK && files[i]->deferSync) rc = Exec(g->db, "PRAGMA " + schema + ".synchronous = OFF");
        g->schemas[files[i].get()] = schema;
    }
    if (rc == SQLITE_OK) rc = Exec(g->db, "BEGIN IMMEDIATE");
    // Each archive's schema as it stands under the group's write locks.
    for (std::size_t i = 0; i < files.size() && rc == SQLITE_OK; ++i) {
        const VmxStatus shape = StillOwnShape(*files[i], Exe{g->db, nullptr, g->schemas[files[i].get()]}, true);
        if (shape != VmxStat::Ok) {
            Exec(g->db, "ROLLBACK");
            sqlite3_close_v2(g->db);
            return shape;
        }
        // The count of its committed writes as the group begins: no other
        // process commits to it before the group ends (its write lock), and
        // what stands on the disk is committed (a hot journal was rolled
        // back as the lock was taken).
        g->writesAtBegin[files[i].get()] =
            CommittedWritesOf(EngineFileDescriptor(g->db, g->schemas[files[i].get()].c_str()));
    }
    // An archive written whole aside keeps no record of the group's writes
    // (its groups may be its whole content; it is checked whole before use).
    for (const auto& f : files)
        if (f->deferSync) g->logComplete = false;
    if (rc != SQLITE_OK) {
        int e = sqlite3_system_errno(g->db);
        sqlite3_close_v2(g->db);
        return StatusOf(rc, e);
    }
    g->stmts = std::make_unique<StatementCache>(g->db);
    for (auto& f : files) ++f->generation;
    g->files = std::move(files);
    g_group = std::move(g);
    return VmxStat::Ok;
}

namespace {

// What the last failed commit of a group on this thread found, and whom to
// tell.
thread_local VmxCommitTrouble t_commitTrouble;
void (*g_commitTroubleHook)(const VmxCommitTrouble&) = nullptr;

// A VmxGroup's scope left inside a wait, its rollback refused: done as the
// wait ends (RollbackGroupLeftInWait).
thread_local bool t_groupLeftInWait = false;

enum class GroupOutcome { Stored, NotStored, Unknown };

// The step an extended result code of SQLite names.
VmxDiskStep DiskStepOf(int extended)
{
    switch (extended) {
    case SQLITE_IOERR_DIR_FSYNC: return VmxDiskStep::FolderSync;
    case SQLITE_IOERR_FSYNC: return VmxDiskStep::FileSync;
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_TRUNCATE: return VmxDiskStep::Write;
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ: return VmxDiskStep::Read;
    case SQLITE_IOERR_DELETE: return VmxDiskStep::Removal;
    default: return (extended & 0xFF) == SQLITE_FULL ? VmxDiskStep::Full : VmxDiskStep::Other;
    }
}

// After a COMMIT that failed leaving no transaction open, whether the group
// stands: read from each archive through its own connection (a journal the
// commit left hot is rolled back first, as by every reader). Its count of
// committed writes unchanged on every archive: nothing committed. Else every
// record the group wrote as it left it: stored; one that is not: not stored
// (a commit is whole or absent). A read that fails, or a group whose writes
// were too many to keep: not known.
GroupOutcome ReadGroupBack(Group& g)
{
    bool changed = false;
    bool differs = false;
    for (const auto& file : g.files) {
        OpenFile& f = *file;
        if (!f.db || !f.stmts) return GroupOutcome::Unknown;
        const bool own = sqlite3_get_autocommit(f.db) != 0;
        if (own && Exec(f.db, "BEGIN") != SQLITE_OK) return GroupOutcome::Unknown;
        const auto end = [&](GroupOutcome outcome) {
            if (own && !sqlite3_get_autocommit(f.db)) Exec(f.db, "COMMIT");
            return outcome;
        };
        int rc;
        sqlite3_stmt* s = f.stmts->Get("SELECT count(*) FROM main.meta", rc);
        if (!s) return end(GroupOutcome::Unknown);
        rc = vmxwait::StepWaiting(s);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW) return end(GroupOutcome::Unknown);
        const long long writes = CommittedWritesOf(EngineFileDescriptor(f.db, "main"));
        if (writes < 0) return end(GroupOutcome::Unknown);
        const auto at = g.writesAtBegin.find(&f);
        if (at == g.writesAtBegin.end() || at->second < 0 || at->second != writes) changed = true;
        if (const auto kept = g.written.find(&f); kept != g.written.end()) {
            for (const auto& [primaryKey, write] : kept->second) {
                s = f.stmts->Get("SELECT d FROM main.r WHERE pk = ?1", rc);
                if (!s) return end(GroupOutcome::Unknown);
                BindKeptBlob(s, 1, primaryKey);
                rc = vmxwait::StepWaiting(s);
                bool same = false;
                if (rc == SQLITE_ROW) {
                    const void* p = sqlite3_column_blob(s, 0);
                    const std::string_view d(p ? static_cast<const char*>(p) : "",
                                             static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
                    same = !write.deleted && std::hash<std::string_view>{}(d) == write.hash;
                } else if (rc == SQLITE_DONE) {
                    same = write.deleted;
                }
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) return end(GroupOutcome::Unknown);
                if (!same) differs = true;
            }
        }
        end(GroupOutcome::Stored);
    }
    if (!changed || differs) return GroupOutcome::NotStored;
    return g.logComplete ? GroupOutcome::Stored : GroupOutcome::Unknown;
}

// The commit of the group, under the engine's lock; `trouble` filled and
// `tell` set when the commit failed and the outcome is to be told.
VmxStatus CommitGroup(VmxCommitTrouble& trouble, bool& tell)
{
    if (!g_group) return VmxStat::GroupError;
    // Lost by a failing call (SQLite rolled it back): nothing of it stands.
    if (const VmxStatus lost = GroupStillWhole(); lost != VmxStat::Ok) {
        DoRollbackGroup();
        t_commitTrouble = VmxCommitTrouble{false, true, {}, {}, 0, VmxDiskStep::Other, lost};
        return lost;
    }
    g_group->stmts->Clear();
    int rc = Exec(g_group->db, "COMMIT");
    if (rc != SQLITE_OK) {
        const int sysErrno = sqlite3_system_errno(g_group->db);
        const bool rightsBefore = t_rightsRefused;
        const VmxStatus failed = WriteStatusOf(g_group->db, rc, sysErrno);
        const fs::path first(g_group->files.front()->base);
        trouble = VmxCommitTrouble{false,    true, first.parent_path().string(), first.filename().string(),
                                   sysErrno, DiskStepOf(sqlite3_extended_errcode(g_group->db)), failed};
        // Still open: the commit did not happen, nothing is stored.
        if (!sqlite3_get_autocommit(g_group->db)) {
            DoRollbackGroup();
            t_commitTrouble = trouble;
            return failed;
        }
        // Closed by SQLite: committed past its commit point, or rolled back.
        // The group's connection goes first (nothing of it is held), then
        // the archives are read back.
        std::unique_ptr<Group> g = std::move(g_group);
        g->stmts.reset();
        sqlite3_close_v2(g->db);
        g->db = nullptr;
        for (auto& f : g->files) ++f->generation;
        const GroupOutcome outcome = ReadGroupBack(*g);
        if (outcome == GroupOutcome::Stored) {
            // Stored whole: no failure to report, the disk's error told.
            t_rightsRefused = rightsBefore;
            trouble.stored = true;
            tell = true;
            t_commitTrouble = trouble;
            return VmxStat::Ok;
        }
        if (outcome == GroupOutcome::Unknown) {
            trouble.known = false;
            tell = true;
            t_commitTrouble = trouble;
            return VmxStat::CommitUnknown;
        }
        t_commitTrouble = trouble;
        return failed;
    }
    for (auto& f : g_group->files) {
        ++f->generation;
        // While it defers its commits, the system is told to start writing
        // its data file back, so that the one forced write at the end finds
        // little left to write: through the descriptor SQLite holds (one of
        // the engine's own, closed, would let go of SQLite's locks on it).
        // Started, not awaited: an error shows when the file is forced.
        if (f->deferSync)
            if (const int fd = EngineFileDescriptor(f->db, "main"); fd >= 0)
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    g_group->stmts.reset();
    if (g_group->files.size() == 1 && g_group->files[0]->deferSync && !g_group->files[0]->groupDb)
        g_group->files[0]->groupDb = g_group->db;  // kept for its next group
    else
        sqlite3_close_v2(g_group->db);
    g_group.reset();
    return VmxStat::Ok;
}

}  // namespace

VmxStatus VmxCommitGroup()
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    VmxCommitTrouble trouble;
    bool troubleTold = false;
    VmxStatus status;
    {
        std::lock_guard lock(g_mutex);
        status = CommitGroup(trouble, troubleTold);
    }
    if (troubleTold && g_commitTroubleHook) g_commitTroubleHook(trouble);
    return status;
}

VmxCommitTrouble VmxLastCommitTrouble()
{
    return t_commitTrouble;
}

void VmxSetCommitTroubleHook(void (*hook)(const VmxCommitTrouble& trouble))
{
    std::lock_guard lock(g_mutex);
    g_commitTroubleHook = hook;
}

void vmxengine::RollbackGroupLeftInWait()
{
    if (!t_groupLeftInWait || vmxwait::InsideWait() || t_engineDepth > 0) return;
    t_groupLeftInWait = false;
    VmxRollbackGroup();
}

VmxStatus VmxRollbackGroup()
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    return DoRollbackGroup();
}

bool VmxInGroup()
{
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_group);
}

// The cache of a group's archive rewritten in passing, in KiB: SQLite's
// default size, as a scan's.
constexpr long long kPassingCacheKiB = 2000;

VmxStatus VmxGroupRewritesInPassing(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    if (!g_group) return VmxStat::GroupError;
    const auto it = g_group->schemas.find(h->file.get());
    if (it == g_group->schemas.end()) return VmxStat::GroupError;
    // Its records are not kept either (a failed commit is then judged by
    // the archives' counts of committed writes alone).
    g_group->logComplete = false;
    g_group->written.clear();
    const int rc = Exec(g_group->db, "PRAGMA " + it->second + ".cache_size = -" + std::to_string(kPassingCacheKiB));
    return rc == SQLITE_OK ? VmxStat::Ok : StatusOf(rc, sqlite3_system_errno(g_group->db));
}

VmxGroup::VmxGroup(std::initializer_list<VmxHandle> handles) : VmxGroup(std::vector<VmxHandle>(handles)) {}

VmxGroup::VmxGroup(const std::vector<VmxHandle>& handles)
    : m_status(VmxBeginGroup(handles)), m_open(m_status == VmxStat::Ok)
{
}

VmxGroup::~VmxGroup()
{
    // Left inside a wait: rolled back as the wait ends.
    if (m_open && VmxRollbackGroup() == VmxStat::InWait) t_groupLeftInWait = true;
}

VmxStatus VmxGroup::Commit()
{
    if (!m_open) return m_status == VmxStat::Ok ? VmxStat::GroupError : m_status;
    // Closed once the engine acted: refused inside a wait, it stays open.
    const VmxStatus committed = VmxCommitGroup();
    if (committed != VmxStat::InWait) m_open = false;
    return committed;
}

void VmxGroup::Rollback()
{
    if (!m_open) return;
    if (VmxRollbackGroup() != VmxStat::InWait) m_open = false;
}
