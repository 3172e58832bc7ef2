// The record engine on SQLite: its calls on archives (made, opened, closed,
// removed, a key added), its writes, its connections and the status of
// their results. See vmx.h for the behaviour callers rely on,
// and vmx_engine.h for the files of its other jobs.
//
// Storage of one archive "<name>":
//   <name>.ISD  SQLite database, rollback journal (never WAL: the data folder
//               may be shared by several workstations):
//                 meta(k TEXT PRIMARY KEY, v TEXT)   layout, key length, flag word, keys
//                 r(pk BLOB UNIQUE, d BLOB, k<n> BLOB ...)
//               d is the encoded record (vmx_record.h); k<n> holds the sort key of
//               key number n (see SortKey), with an index on (k<n>, pk).
//   <name>.ISM  the same descriptor as text, for people and tools.
//   <name>.ISF  lock file: a record lock is an open-file-description lock on one
//               byte whose offset is a hash of the primary key (vmx_locks.cpp).
//               Byte 0 is held shared by every process that has the archive
//               open, so that the archive is never replaced or removed under
//               another one.

#include "isam/vmx.h"
#include "isam/file_door.h"
#include "isam/fold.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_files.h"
#include "isam/vmx_locks.h"
#include "isam/vmx_record.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_shape.h"
#include "isam/vmx_statements.h"
#include "isam/vmx_vfs.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vmxengine {

// ---------------------------------------------------------------------------
// Key comparison rule
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The sort key of a text: its folded form, a zero byte, then the text itself.
// Compared as bytes, it orders by the folded text and, among texts that fold
// alike, by their exact bytes; equal sort keys mean equal texts.
std::string SortKey(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2 + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c;
        std::size_t len = 1;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
            c = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0 && i + 2 < text.size()) {
            c = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0 && i + 3 < text.size()) {
            c = ((b0 & 0x07) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 12) |
                ((static_cast<unsigned char>(text[i + 2]) & 0x3F) << 6) |
                (static_cast<unsigned char>(text[i + 3]) & 0x3F);
            len = 4;
        } else {
            out.push_back(static_cast<char>(b0));  // not UTF-8: the byte as it is
            ++i;
            continue;
        }
        char32_t f = VmxFoldChar(c);
        if (f == 0) f = 1;
        AppendUtf8(out, f);
        i += len;
    }
    out.push_back('\0');
    out.append(text);
    return out;
}

// ---------------------------------------------------------------------------
// Status mapping

// A failure of this thread the system refused for the user's rights, until
// taken (VmxTakeRightsRefused).
thread_local bool t_rightsRefused = false;

thread_local std::string t_rightsRefusedArchive;  // the archive, where the failing call knew it

namespace {

std::mutex g_locksRefusedMutex;
std::string g_locksRefusedFolder;
int g_locksRefusedError = 0;

// A lock the file system refused other than for another's holding it.
bool LocksNotWorking(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOTSUP || e == EIO || e == EINVAL || e == ENOSYS;
}

VmxStatus LocksRefusedIn(const std::string& file, int e)
{
    std::lock_guard lock(g_locksRefusedMutex);
    g_locksRefusedFolder = fs::path(file).parent_path().string();
    g_locksRefusedError = e;
    return VmxStat::LocksRefused;
}

// The archive (its full name without extension) of a file of the engine's
// layer: the data file, its journal, a super-journal beside it.
std::string ArchiveOfEngineFile(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    const std::size_t at = file.find(".ISD", slash == std::string::npos ? 0 : slash);
    return at == std::string::npos ? fs::path(file).replace_extension().string() : file.substr(0, at);
}

}  // namespace

VmxStatus StatusOfLockErrno(int e, const std::string& base)
{
    if (LocksNotWorking(e)) return LocksRefusedIn(base + ".ISF", e);
    return StatusOfErrno(e);
}

VmxStatus StatusOf(int rc, int sysErrno)
{
    // What the engine's file layer met on this thread during the call: a
    // file under an archive's name that is not a plain file (refused
    // unopened), a lock the folder's file system refused.
    const std::string refused = EngineTakeRefusedFile();
    std::string lockedFile;
    const int lockError = EngineTakeLockRefusal(&lockedFile);
    if ((rc & 0xFF) != SQLITE_OK && rc != kNotAnArchiveRc) {
        if (!refused.empty())
            return StatusOf(RefuseArchive(ArchiveOfEngineFile(refused),
                                          "il suo file " + refused + " non è un file: va rimosso"));
        if (lockError != 0 && ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_IOERR))
            return LocksRefusedIn(lockedFile, lockError);
    }
    if (rc == kNotAnArchiveRc) return VmxStat::NotAnArchive;
    if (rc == SQLITE_READONLY || ((rc & 0xFF) != SQLITE_OK && (sysErrno == EACCES || sysErrno == EPERM)))
        t_rightsRefused = true;
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return VmxStat::Ok;
    case SQLITE_FULL:
        return VmxStat::DiskFull;
    case SQLITE_NOMEM:
        return VmxStat::OutOfMemory;
    case SQLITE_BUSY:
        // The operator gave SQLite's wait up (isam/vmx_wait.h).
        if (vmxwait::GivenUp()) return VmxStat::WaitCancelled;
        return VmxStat::FileBusy;
    case SQLITE_LOCKED:
        return VmxStat::FileBusy;
    case SQLITE_CANTOPEN:
        if (sysErrno == EMFILE || sysErrno == ENFILE) return VmxStat::TooManyFiles;
        if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT) return VmxStat::DiskFull;
        if (sysErrno == ENOENT) return VmxStat::FileMissing;
        return VmxStat::DiskError;
    case SQLITE_CONSTRAINT:
        return VmxStat::DuplicateKey;
    default:
        // A file past the size the system allows is a disk without room for it.
        if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT) return VmxStat::DiskFull;
        if (sysErrno == EMFILE || sysErrno == ENFILE) return VmxStat::TooManyFiles;
        if (sysErrno == ENOMEM) return VmxStat::OutOfMemory;
        return VmxStat::DiskError;
    }
}

VmxStatus StatusOfErrno(int e)
{
    if (e == EACCES || e == EPERM) t_rightsRefused = true;
    switch (e) {
    case ENOENT: return VmxStat::FileMissing;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return VmxStat::DiskFull;
    case EMFILE:
    case ENFILE: return VmxStat::TooManyFiles;
    case ENOMEM: return VmxStat::OutOfMemory;
    default: return VmxStat::DiskError;
    }
}

// ---------------------------------------------------------------------------
// Connections and statements

// What one connection reads or builds, bounded below SQLite's own limits to
// what the engine ever writes or runs: a file from elsewhere declaring more
// is an error before its bytes are taken into memory.
void BoundConnection(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 256 << 20);          // a record, a key value
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);        // a statement, a schema object's text
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kMaxKeys + 2);       // pk, d and a column for each key
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 10);               // a group of eleven archives
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 256);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, kMaxKeys + 2);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
}

// Every connection to an archive's data file: never through a symbolic link,
// and running no code the file's schema may carry (isam/vmx_shape.h).
int OpenConnection(const std::string& isd, sqlite3** db, bool create, int flags, const char* vfs)
{
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | (create ? SQLITE_OPEN_CREATE : 0);
    if (!vfs) vfs = EngineVfs();
    int rc = sqlite3_open_v2(isd.c_str(), db, flags, vfs);
    if (rc != SQLITE_OK) return rc;
    DefendConnection(*db);
    BoundConnection(*db);
    sqlite3_extended_result_codes(*db, 0);
    sqlite3_busy_handler(*db, vmxwait::BusyHandler, *db);
    return SQLITE_OK;
}

int Exec(sqlite3* db, const std::string& sql)
{
    return vmxwait::ExecWaiting(db, sql);
}

std::string ColumnBlob(sqlite3_stmt* s, int i)
{
    const void* p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

void BindBlob(sqlite3_stmt* s, int i, std::string_view v)
{
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Binds bytes that stay as they are until the statement has run and its
// bindings are cleared: not copied (a record may weigh tens of kB).
void BindKeptBlob(sqlite3_stmt* s, int i, std::string_view v)
{
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}

// ---------------------------------------------------------------------------
// Open archives
thread_local int t_engineDepth = 0;

EngineMutex g_mutex;

std::map<std::string, std::weak_ptr<OpenFile>> g_files;

std::map<VmxHandle, Handle> g_handles;

VmxHandle g_nextHandle = 1;

std::unique_ptr<Group> g_group;

// A child process made by fork() must not use its parent's connections and
// lock descriptors (locks taken on an inherited descriptor would be shared
// with the parent): the child starts with no archive open. What the parent
// had open is left alone in the child, neither used nor closed.
void ForgetArchivesInChild()
{
    new std::map<std::string, std::weak_ptr<OpenFile>>(std::move(g_files));
    new std::map<VmxHandle, Handle>(std::move(g_handles));
    g_group.release();
    g_files.clear();
    g_handles.clear();
    ForgetHeldInChild();
    vmxwait::ForgetWaitsInChild();
}

[[maybe_unused]] const int g_atForkRegistered = pthread_atfork(nullptr, nullptr, ForgetArchivesInChild);

// The page cache of a connection that may write many records (a group, the
// target of a copy), for one schema of it: the pages of the indexes stay in
// memory while the records go in; the memory goes with the connection.
std::string LargeCacheSql(const std::string& schema)
{
    return "PRAGMA " + schema + ".cache_size = -65536";
}

// The page cache of an archive written whole aside (VmxDeferSync), in KiB.
// Its records are written once and never read again while it is written:
// their pages only pass through the cache, and a group larger than it
// writes its oldest ones out before its commit (the journal, in memory,
// still rolls the group back whole). What stays is what its groups touch
// again, the pages of its indexes and the last of its records' table. A
// cache as large as a group of big records costs more than it saves: every
// page of it is allocated afresh, where a full cache reuses the memory of
// the pages already written.
constexpr long long kDeferredCacheKiB = 24 * 1024;

std::string DeferredCacheSql()
{
    return "PRAGMA main.cache_size = -" + std::to_string(kDeferredCacheKiB);
}

std::string BaseName(const std::string& fileName)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(fileName), ec);
    if (ec) p = fs::path(fileName);
    return p.lexically_normal().string();
}

Exe ExecutorFor(OpenFile& f)
{
    if (g_group) {
        auto it = g_group->schemas.find(&f);
        if (it != g_group->schemas.end()) return {g_group->db, g_group->stmts.get(), it->second};
    }
    return {f.db, f.stmts.get(), "main"};
}

Handle* FindHandle(VmxHandle h)
{
    auto it = g_handles.find(h);
    return it == g_handles.end() ? nullptr : &it->second;
}

const KeyDef* KeyOf(const OpenFile& f, int key)
{
    auto it = f.meta.keys.find(key);
    return it == f.meta.keys.end() ? nullptr : &it->second;
}

VmxStatus StepStatus(sqlite3* db, int rc)
{
    return StatusOf(rc, sqlite3_system_errno(db));
}

std::function<VmxStatus(const std::string&, const std::string&)> g_writeFaultHook;

std::function<void(const char*, const std::string&)> g_shapeCheckedHook;

void ShapeChecked(const char* step, const std::string& base)
{
    if (g_shapeCheckedHook) g_shapeCheckedHook(step, fs::path(base).filename().string());
}

// The status the tests' hook gives the write of `primaryKey` into `f`.
VmxStatus WriteFault(const OpenFile& f, const std::string& primaryKey)
{
    return g_writeFaultHook ? g_writeFaultHook(fs::path(f.base).filename().string(), primaryKey) : VmxStat::Ok;
}

// Computes the key columns of an encoded record; false when it does not match
// the layout.
bool KeyValues(const Meta& m, const std::string& d, std::vector<std::string>& values)
{
    // The whole record checked against the layout; only the keys' fields read.
    VmxStoredFields fields(m.layout);
    if (!fields.LocateWhole(d)) return false;
    values.clear();
    std::string joined;
    for (const auto& [n, k] : m.keys) {
        joined.clear();
        for (int field : k.fields) {
            if (field < 1 || static_cast<std::size_t>(field) > m.layout.size()) return false;
            joined.append(fields.Text(field));
        }
        values.push_back(SortKey(joined));
    }
    return true;
}

// The status of a failed write on the connection `db`. A rollback journal
// that could not be made answers SQLITE_CANTOPEN with the error of SQLite's
// last try, the journal opened for reading, where it is missing (ENOENT,
// which alone would say "no such archive"): the folder tells why, a disk
// without room (or without a free entry for a file) or read only; else the
// disk's error.
VmxStatus WriteStatusOf(sqlite3* db, int rc, int sysErrno)
{
    if ((rc & 0xFF) != SQLITE_CANTOPEN || sysErrno != ENOENT) return StatusOf(rc, sysErrno);
    struct statvfs room {};
    const int fd = EngineFileDescriptor(db, "main");
    if (fd >= 0 && ::fstatvfs(fd, &room) == 0) {
        if ((room.f_flag & ST_RDONLY) != 0) return StatusOfErrno(EROFS);
        if (room.f_bavail == 0 || (room.f_files > 0 && room.f_favail == 0)) return VmxStat::DiskFull;
    }
    return VmxStat::DiskError;
}

// The group's transaction as SQLite holds it: after a failing call SQLite
// may have rolled it back by itself (an I/O error, a full disk), and a
// write made then would be committed on its own. Such a group is lost:
// Ok while its transaction stands, else the status of the call that lost
// it, and every later write answers it without writing.
VmxStatus GroupStillWhole(VmxStatus failed)
{
    if (!g_group) return VmxStat::Ok;
    if (!g_group->lost && sqlite3_get_autocommit(g_group->db)) {
        g_group->lost = true;
        g_group->lostStatus = failed == VmxStat::Ok ? VmxStat::DiskError : failed;
    }
    return g_group->lost ? g_group->lostStatus : VmxStat::Ok;
}

// After a write call on `f` answered `status`: a failure inside the group
// may have lost it (above).
void NoteGroupCall(const OpenFile* f, VmxStatus status)
{
    if (status == VmxStat::Ok || !g_group || !f) return;
    if (g_group->schemas.count(const_cast<OpenFile*>(f))) GroupStillWhole(status);
}

// The most records a group keeps what it wrote of, to read them back after
// a failed commit; past it the outcome is read from the counts alone.
constexpr std::size_t kGroupWritesKept = 250000;

// A write of the group on `f` done: the record's last state, kept.
void NoteGroupWrite(OpenFile& f, const Exe& ex, const std::string& primaryKey, const std::string* record)
{
    if (!g_group || ex.db != g_group->db || !g_group->logComplete) return;
    auto& written = g_group->written[&f];
    auto [it, added] = written.try_emplace(primaryKey);
    if (added && ++g_group->writtenCount > kGroupWritesKept) {
        g_group->logComplete = false;
        g_group->written.clear();
        return;
    }
    it->second.deleted = record == nullptr;
    it->second.hash = record ? std::hash<std::string_view>{}(*record) : 0;
}

// A single write's transaction on the archive's own connection: begun with
// the archive's write lock (BEGIN IMMEDIATE), so that the shape checked
// inside it holds until the write is committed. Inside a group (or on a
// connection already in a transaction) it does nothing: the group's own
// transaction holds.
class SingleWrite {
public:
    explicit SingleWrite(const Exe& ex) : m_ex(ex) {}
    ~SingleWrite() { End(false); }
    SingleWrite(const SingleWrite&) = delete;
    SingleWrite& operator=(const SingleWrite&) = delete;

    VmxStatus Begin()
    {
        if (g_group && m_ex.db == g_group->db) return GroupStillWhole();
        if (!sqlite3_get_autocommit(m_ex.db)) return VmxStat::Ok;
        const int rc = Run("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return StepStatus(m_ex.db, rc);
        m_open = true;
        return VmxStat::Ok;
    }
    // Commits (or rolls back) the write; SQLITE_OK or the commit's error,
    // the write then rolled back.
    int End(bool commit)
    {
        if (!m_open) return SQLITE_OK;
        m_open = false;
        if (commit) {
            const int rc = Run("COMMIT");
            if (rc == SQLITE_OK) return SQLITE_OK;
            m_sysErrno = sqlite3_system_errno(m_ex.db);
            if (!sqlite3_get_autocommit(m_ex.db)) Run("ROLLBACK");
            return rc;
        }
        if (!sqlite3_get_autocommit(m_ex.db)) Run("ROLLBACK");
        return SQLITE_OK;
    }
    int SysErrno() const { return m_sysErrno; }

private:
    int Run(const char* sql)
    {
        int rc = SQLITE_OK;
        sqlite3_stmt* s = m_ex.stmts->Get(sql, rc);
        if (!s) return rc;
        rc = vmxwait::StepWaiting(s);
        const int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_ex.db);
        sqlite3_reset(s);
        return err;
    }
    Exe m_ex;
    bool m_open = false;
    int m_sysErrno = 0;
};

bool OpenInProcess(const std::string& base)
{
    auto it = g_files.find(base);
    return it != g_files.end() && !it->second.expired();
}

}  // namespace vmxengine

using namespace vmxengine;

const std::vector<VmxField>* VmxLayoutOf(VmxHandle handle)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    return h ? &h->file->meta.layout : nullptr;
}

std::string VmxSortKey(std::string_view text)
{
    return SortKey(text);
}

// ---------------------------------------------------------------------------
// Archives
VmxStatus VmxCreate(const std::string& fileName, int maxKeyLength, int flagWord, int, int,
                    const std::string& layout, bool deferSync)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    Meta m;
    m.layoutText = layout;
    if (!VmxParseLayout(layout, m.layout)) return VmxStat::BadLayout;
    m.maxKeyLength = maxKeyLength;
    m.flagWord = flagWord;
    m.AddLayoutKeys();
    if (!WithinBounds(m)) return VmxStat::BadLayout;
    const std::string base = BaseName(fileName);
    if (OpenInProcess(base) || OpenElsewhere(base)) return VmxStat::FileBusy;
    // The archive's folder, reached with no link on the way: every step
    // below works in it by plain names.
    std::string isd;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &isd, &why);
    if (!folder.valid()) return FolderRefusalStatus(base, why);
    const std::string lockName = ArchiveNameOf(base) + ".ISF";
    // The lock file first: a name that holds a link or a FIFO refuses the
    // creation before anything is replaced. One made here goes again when
    // the creation is refused.
    const bool lockMade = DoorKindOf(folder, lockName) == DoorKind::Missing;
    VmxStatus status = VmxStat::Ok;
    const int lockFd = OpenArchiveLockFile(base, status);
    if (lockFd < 0) return status;
    ::close(lockFd);
    const auto refused = [&](VmxStatus s) {
        if (lockMade) ::unlinkat(folder.fd(), lockName.c_str(), 0);
        return s;
    };

    // Build the new database aside and move it into place, so that a failure
    // leaves no half-made archive under the name.
    const std::string fresh = base + ".ISD.new";
    const std::string freshName = isd + ".new";
    ::unlinkat(folder.fd(), freshName.c_str(), 0);
    ::unlinkat(folder.fd(), (freshName + "-journal").c_str(), 0);
    sqlite3* db = nullptr;
    int rc = OpenConnection(fresh, &db, true);
    int err = db ? sqlite3_system_errno(db) : 0;
    // Written whole aside and forced once before it is used: its making is
    // not forced to the disk, and its journal is kept in memory.
    if (rc == SQLITE_OK && deferSync) rc = Exec(db, "PRAGMA main.synchronous = OFF; PRAGMA main.journal_mode = MEMORY");
    if (rc == SQLITE_OK) {
        rc = CreateSchema(db, m);
        err = sqlite3_system_errno(db);
    }
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(StatusOf(rc, err));
    }
    if (!WriteTextFile(base + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize(), !deferSync)) {
        int e = errno;
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(t_textRefused ? VmxStat::NotAnArchive : StatusOfErrno(e));
    }
    // A journal of a former archive must not touch the new one.
    ::unlinkat(folder.fd(), (isd + "-journal").c_str(), 0);
    // An archive made over an earlier one keeps its group and mode.
    DoorKeepGroupAndMode(folder, freshName, folder, isd);
    if (::renameat(folder.fd(), freshName.c_str(), folder.fd(), isd.c_str()) != 0) {
        int e = errno;
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(StatusOfErrno(e));
    }
    return VmxStat::Ok;
}

VmxStatus VmxOpen(const std::string& fileName, int, int, VmxHandle& handle, const std::string&)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    const std::string base = BaseName(fileName);
    std::shared_ptr<OpenFile> file;
    auto it = g_files.find(base);
    if (it != g_files.end()) file = it->second.lock();
    if (!file) {
        if (const VmxStatus plain = PlainDataFile(base); plain != VmxStat::Ok) return plain;
        file = std::make_shared<OpenFile>();
        file->base = base;
        // A refusal of this user's rights names the archive refused.
        const auto failed = [&](VmxStatus status) {
            if (t_rightsRefused) t_rightsRefusedArchive = base;
            return status;
        };
        int rc = OpenConnection(base + ".ISD", &file->db, false);
        if (rc != SQLITE_OK) {
            int e = file->db ? sqlite3_system_errno(file->db) : errno;
            return failed(StatusOf(rc, e));
        }
        int sysErrno = 0;
        rc = CheckedMeta(file->db, base, file->meta, file->schemaVersion, sysErrno);
        if (rc != SQLITE_OK) return failed(StatusOf(rc, sysErrno));
        file->stmts = std::make_unique<StatementCache>(file->db);
        VmxStatus status = VmxStat::Ok;
        file->lockFd = OpenArchiveLockFile(base, status);
        if (file->lockFd < 0) return failed(status);
        // Tells the others this process has the archive open; a folder
        // whose file system refuses the locks is told at once.
        if (const int e = HoldOpenByte(file->lockFd); e != 0 && !DoorLockHeldElsewhere(e))
            return failed(StatusOfLockErrno(e, base));
        g_files[base] = file;
    }
    handle = g_nextHandle++;
    Handle h;
    h.file = file;
    g_handles.emplace(handle, std::move(h));
    ++file->handles;
    return VmxStat::Ok;
}

VmxStatus VmxClose(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    std::shared_ptr<OpenFile> file = h->file;
    ReleaseHandleLocks(*file, handle);
    --file->handles;
    g_handles.erase(handle);
    if (file.use_count() == 1) g_files.erase(file->base);
    return VmxStat::Ok;
}

VmxStatus VmxKill(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    const std::string base = BaseName(fileName);
    if (OpenInProcess(base) || OpenElsewhere(base)) return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((base + ".ISD").c_str(), &st) != 0) {
        if (errno != ENOENT) return StatusOfErrno(errno);
        RemoveArchiveFiles(base);
        return VmxStat::FileMissing;
    }
    if (::unlink((base + ".ISD").c_str()) != 0) return StatusOfErrno(errno);
    RemoveArchiveFiles(base);
    return VmxStat::Ok;
}

VmxStatus VmxDefineKey(const std::string& fileName, int keyNumber, const std::vector<int>& fields, bool deferSync)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (keyNumber <= 0 || fields.empty()) return VmxStat::BadArgument;
    std::shared_ptr<OpenFile> open;
    if (auto it = g_files.find(base); it != g_files.end()) open = it->second.lock();
    if (open && g_group && g_group->schemas.count(open.get())) return VmxStat::GroupError;

    sqlite3* db = open ? open->db : nullptr;
    sqlite3* own = nullptr;
    if (!db) {
        struct stat st {};
        if (::stat((base + ".ISD").c_str(), &st) != 0) return VmxStat::FileMissing;
        int rc = OpenConnection(base + ".ISD", &own, false);
        // An archive written whole aside (see VmxCreate): the key's commit
        // is not forced to the disk, its journal kept in memory.
        if (rc == SQLITE_OK && deferSync)
            rc = Exec(own, "PRAGMA main.synchronous = OFF; PRAGMA main.journal_mode = MEMORY");
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(own);
            return StatusOf(rc);
        }
        db = own;
    }
    auto finish = [&](VmxStatus s) {
        if (own) sqlite3_close_v2(own);
        return s;
    };
    // The descriptor is rewritten with the new key: what stands under its
    // name is refused before the key is added, as at the creation.
    if (!TextFileWritable(base + ".ISM")) return finish(VmxStat::NotAnArchive);
    Meta m;
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return finish(StatusOf(rc, sqlite3_system_errno(db)));
    rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc));
    }
    auto existing = m.keys.find(keyNumber);
    if (existing != m.keys.end()) {
        Exec(db, "ROLLBACK");
        return finish(existing->second.fields == fields ? VmxStat::Ok : VmxStat::BadKeyNumber);
    }
    for (int field : fields) {
        if (field < 1 || field > static_cast<int>(m.layout.size()) ||
            m.layout[static_cast<std::size_t>(field - 1)].type != '$' ||
            m.layout[static_cast<std::size_t>(field - 1)].isArray) {
            Exec(db, "ROLLBACK");
            return finish(VmxStat::BadArgument);
        }
    }
    KeyDef k{keyNumber, fields, "k" + std::to_string(keyNumber)};
    m.keys[keyNumber] = k;
    if (!WithinBounds(m)) {
        Exec(db, "ROLLBACK");
        return finish(VmxStat::BadArgument);
    }
    if (open) open->stmts->Clear();
    rc = Exec(db, "ALTER TABLE r ADD COLUMN " + k.column + " BLOB NOT NULL DEFAULT x''");
    // Fill the new column for the records already there.
    if (rc == SQLITE_OK) {
        sqlite3_stmt* sel = nullptr;
        sqlite3_stmt* upd = nullptr;
        rc = vmxwait::PrepareWaiting(db, "SELECT pk, d FROM r", -1, &sel, nullptr);
        if (rc == SQLITE_OK)
            rc = vmxwait::PrepareWaiting(db, ("UPDATE r SET " + k.column + " = ?2 WHERE pk = ?1").c_str(), -1, &upd, nullptr);
        std::vector<std::string_view> texts;
        while (rc == SQLITE_OK && vmxwait::StepWaiting(sel) == SQLITE_ROW) {
            std::string pk = ColumnBlob(sel, 0), d = ColumnBlob(sel, 1);
            if (!FieldTexts(m.layout, d, texts)) {
                rc = SQLITE_CORRUPT;
                break;
            }
            std::string joined;
            for (int field : fields) joined.append(texts[static_cast<std::size_t>(field - 1)]);
            BindBlob(upd, 1, pk);
            BindBlob(upd, 2, SortKey(joined));
            int r2 = vmxwait::StepWaiting(upd);
            sqlite3_reset(upd);
            if (r2 != SQLITE_DONE) rc = r2;
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
    }
    if (rc == SQLITE_OK)
        rc = Exec(db, "CREATE INDEX i" + std::to_string(keyNumber) + " ON r(" + k.column + ", pk)");
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        rc = vmxwait::PrepareWaiting(db, "UPDATE meta SET v = ?1 WHERE k = 'descriptor'", -1, &s, nullptr);
        std::string text = m.Serialize();
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            rc = vmxwait::StepWaiting(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(s);
    }
    if (rc != SQLITE_OK) {
        int e = sqlite3_system_errno(db);
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc, e));
    }
    rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc));
    }
    WriteTextFile(base + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize(), !deferSync);
    if (open) {
        open->meta = m;
        ++open->generation;
    }
    return finish(VmxStat::Ok);
}

VmxStatus VmxFlush(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return FindHandle(handle) ? VmxStat::Ok : VmxStat::BadHandle;
}

// ---------------------------------------------------------------------------
// Writing

// Inside a write: the row of `primaryKey` (`stored` false when there is
// none) and, for each key of `m` in order, whether `values` differs from
// the key value the row holds. A value held as anything but the blob the
// engine writes counts as changed, so that it is written again.
VmxStatus StoredKeyValues(const Exe& ex, const Meta& m, const std::string& primaryKey,
                          const std::vector<std::string>& values, sqlite3_int64& rowid, bool& stored,
                          std::vector<bool>& changed)
{
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT rowid" + KeyColumnList(m) + " FROM " + ex.schema + ".r WHERE pk = ?1", rc);
    if (!s) return StepStatus(ex.db, rc);
    BindKeptBlob(s, 1, primaryKey);
    rc = vmxwait::StepWaiting(s);
    stored = rc == SQLITE_ROW;
    if (stored) {
        rowid = sqlite3_column_int64(s, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int column = static_cast<int>(i + 1);
            if (sqlite3_column_type(s, column) != SQLITE_BLOB) continue;
            const void* held = sqlite3_column_blob(s, column);
            const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(s, column));
            changed[i] = size != values[i].size() || (size > 0 && std::memcmp(held, values[i].data(), size) != 0);
        }
    }
    const int err = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    const int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return err == SQLITE_OK ? VmxStat::Ok : StatusOf(err, sysErr);
}

// Inside a write: the bytes of the record of `primaryKey` written over
// those at `row` when it lies there with each key value of `values`; `done`
// false (nothing written) when it does not.
VmxStatus ReplaceAtRow(const Exe& ex, const Meta& m, VmxRow row, const std::string& primaryKey,
                       const std::string& record, const std::vector<std::string>& values, bool& done)
{
    // Blobs compare by their bytes: a key value held as anything but the
    // blob the engine writes differs, and the search by key writes it again.
    std::string sql = "UPDATE " + ex.schema + ".r SET d = ?2 WHERE rowid = ?1 AND pk = ?3";
    std::size_t i = 0;
    for (const auto& [n, k] : m.keys) sql += " AND " + k.column + " = ?" + std::to_string(4 + i++);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    sqlite3_bind_int64(s, 1, row);
    BindKeptBlob(s, 2, record);
    BindKeptBlob(s, 3, primaryKey);
    for (i = 0; i < values.size(); ++i) BindKeptBlob(s, int(4 + i), values[i]);
    rc = vmxwait::StepWaiting(s);
    const int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    const int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (err != SQLITE_OK) return WriteStatusOf(ex.db, err, sysErr);
    done = sqlite3_changes(ex.db) == 1;
    return VmxStat::Ok;
}

// The write of VmxPutEncoded and VmxReplaceAt (`row` given), under the
// engine's lock.
VmxStatus PutEncoded(VmxHandle handle, const std::string& primaryKey, const std::string& record, int mode,
                     const VmxRow* row)
{
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    if (mode != VmxMode::Store && mode != VmxMode::Insert && mode != VmxMode::Replace) return VmxStat::BadArgument;
    OpenFile& f = *h->file;
    std::vector<std::string> values;
    if (!KeyValues(f.meta, record, values)) return VmxStat::LayoutMismatch;
    if (const VmxStatus fault = WriteFault(f, primaryKey); fault != VmxStat::Ok) return fault;
    Exe ex = ExecutorFor(f);
    SingleWrite write(ex);
    if (const VmxStatus begun = write.Begin(); begun != VmxStat::Ok) return begun;
    if (const VmxStatus shape = StillOwnShape(f, ex); shape != VmxStat::Ok) return shape;
    ShapeChecked("write", f.base);
    const std::string table = ex.schema + ".r";
    if (row) {
        bool done = false;
        const VmxStatus replaced = ReplaceAtRow(ex, f.meta, *row, primaryKey, record, values, done);
        if (replaced != VmxStat::Ok) return replaced;
        if (done) {
            ++f.generation;
            NoteGroupWrite(f, ex, primaryKey, &record);
            if (const int committed = write.End(true); committed != SQLITE_OK)
                return WriteStatusOf(ex.db, committed, write.SysErrno());
            return VmxStat::Ok;
        }
    }
    // A record stored again: its row, and which of its key values change.
    // Only the index entries of those are written again (a record whose
    // keys stay, a price changed, rewrites its row alone); the read and the
    // write lie in one transaction, so what was read is what is replaced.
    sqlite3_int64 rowid = 0;
    bool stored = false;
    std::vector<bool> changed(values.size(), true);
    if (mode != VmxMode::Insert) {
        const VmxStatus found = StoredKeyValues(ex, f.meta, primaryKey, values, rowid, stored, changed);
        if (found != VmxStat::Ok) return found;
        if (!stored && mode == VmxMode::Replace) return VmxStat::KeyMissing;
    }
    std::string sql;
    if (stored) {
        sql = "UPDATE " + table + " SET d = ?2";
        std::size_t i = 0;
        for (const auto& [n, k] : f.meta.keys) {
            if (changed[i]) sql += ", " + k.column + " = ?" + std::to_string(i + 3);
            ++i;
        }
        sql += " WHERE rowid = ?1";
    } else {
        sql = "INSERT INTO " + table + "(pk, d" + KeyColumnList(f.meta) + ") VALUES(?1, ?2";
        for (std::size_t i = 0; i < values.size(); ++i) sql += ", ?" + std::to_string(i + 3);
        sql += ")";
    }
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    if (stored)
        sqlite3_bind_int64(s, 1, rowid);
    else
        BindKeptBlob(s, 1, primaryKey);
    BindKeptBlob(s, 2, record);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!stored || changed[i]) BindKeptBlob(s, static_cast<int>(i + 3), values[i]);
    rc = vmxwait::StepWaiting(s);
    int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    ++f.generation;
    if (err == SQLITE_CONSTRAINT) return VmxStat::DuplicateKey;
    if (err != SQLITE_OK) return WriteStatusOf(ex.db, err, sysErr);
    if (stored && sqlite3_changes(ex.db) == 0) return VmxStat::KeyMissing;
    NoteGroupWrite(f, ex, primaryKey, &record);
    if (const int committed = write.End(true); committed != SQLITE_OK) return WriteStatusOf(ex.db, committed, write.SysErrno());
    return VmxStat::Ok;
}

// The file a handle writes to, for NoteGroupCall.
const OpenFile* WrittenFileOf(VmxHandle handle)
{
    const Handle* h = FindHandle(handle);
    return h ? h->file.get() : nullptr;
}

VmxStatus VmxPutEncoded(VmxHandle handle, const std::string& primaryKey, const std::string& record, int mode)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const VmxStatus status = PutEncoded(handle, primaryKey, record, mode, nullptr);
    NoteGroupCall(WrittenFileOf(handle), status);
    return status;
}

VmxStatus VmxReplaceAt(VmxHandle handle, VmxRow row, const std::string& primaryKey, const std::string& record)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const VmxStatus status = PutEncoded(handle, primaryKey, record, VmxMode::Replace, &row);
    NoteGroupCall(WrittenFileOf(handle), status);
    return status;
}

VmxStatus DeleteEncoded(VmxHandle handle, const std::string& primaryKey);

VmxStatus VmxDelete(VmxHandle handle, const std::string& primaryKey)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const VmxStatus status = DeleteEncoded(handle, primaryKey);
    NoteGroupCall(WrittenFileOf(handle), status);
    return status;
}

// The write of VmxDelete, under the engine's lock.
VmxStatus DeleteEncoded(VmxHandle handle, const std::string& primaryKey)
{
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    if (const VmxStatus fault = WriteFault(f, primaryKey); fault != VmxStat::Ok) return fault;
    Exe ex = ExecutorFor(f);
    SingleWrite write(ex);
    if (const VmxStatus begun = write.Begin(); begun != VmxStat::Ok) return begun;
    if (const VmxStatus shape = StillOwnShape(f, ex); shape != VmxStat::Ok) return shape;
    ShapeChecked("write", f.base);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("DELETE FROM " + ex.schema + ".r WHERE pk = ?1", rc);
    if (!s) return StepStatus(ex.db, rc);
    BindBlob(s, 1, primaryKey);
    rc = vmxwait::StepWaiting(s);
    int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    ++f.generation;
    if (err != SQLITE_OK) return WriteStatusOf(ex.db, err, sysErr);
    if (sqlite3_changes(ex.db) == 0) return VmxStat::NotFound;
    NoteGroupWrite(f, ex, primaryKey, nullptr);
    if (const int committed = write.End(true); committed != SQLITE_OK) return WriteStatusOf(ex.db, committed, write.SysErrno());
    return VmxStat::Ok;
}


// ---------------------------------------------------------------------------
// Administration
VmxStatus VmxInfo(VmxHandle handle, VmxArchiveInfo& info)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    info.layout = f.meta.layoutText;
    info.maxKeyLength = f.meta.maxKeyLength;
    info.flagWord = f.meta.flagWord;
    Exe ex = ExecutorFor(f);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT count(*) FROM " + ex.schema + ".r", rc);
    if (!s) return StepStatus(ex.db, rc);
    rc = vmxwait::StepWaiting(s);
    info.recordCount = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW ? VmxStat::Ok : StepStatus(ex.db, rc);
}

std::size_t VmxKeptStatements(VmxHandle handle)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return 0;
    const Exe ex = ExecutorFor(*h->file);
    std::size_t kept = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(ex.db, nullptr); s; s = sqlite3_next_stmt(ex.db, s)) ++kept;
    return kept;
}

void VmxSetWriteFaultHook(std::function<VmxStatus(const std::string& archive, const std::string& primaryKey)> hook)
{
    std::lock_guard lock(g_mutex);
    g_writeFaultHook = std::move(hook);
}

void VmxSetShapeCheckedHook(std::function<void(const char* step, const std::string& archive)> hook)
{
    std::lock_guard lock(g_mutex);
    g_shapeCheckedHook = std::move(hook);
}

bool VmxIsOpen(const std::string& fileName)
{
    std::lock_guard lock(g_mutex);
    return OpenInProcess(BaseName(fileName));
}

bool VmxTakeRightsRefused(std::string* archive)
{
    std::string known = std::exchange(t_rightsRefusedArchive, std::string());
    if (archive) *archive = std::move(known);
    return std::exchange(t_rightsRefused, false);
}

std::vector<std::string> VmxOpenArchives()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::string> open;
    for (const auto& [base, file] : g_files)
        if (!file.expired()) open.push_back(base);
    return open;
}

std::string VmxLocksRefusedFolder(int* error)
{
    std::lock_guard lock(g_locksRefusedMutex);
    if (error) *error = g_locksRefusedError;
    return g_locksRefusedFolder;
}
