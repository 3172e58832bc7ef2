#include "isam/vmx_vfs.h"

#include "isam/file_door.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {
namespace engine_layer {

// The file controls of this layer: numbers of its own, far from SQLite's
// (a layer below answers SQLITE_NOTFOUND to them). A file's identity; the
// descriptor SQLite holds, lent for calls that never close it.
constexpr int kIdentityOp = 0x5a7d0001;
constexpr int kDescriptorOp = 0x5a7d0002;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_engine;

// SQLite's own layer opens every file through its "open" system call,
// which it lets a program replace (xSetSystemCall). The replacement is
// that call itself unless an open of this layer is under way on the thread
// (`t_opening`): then an open of the name it asked for is caught, and when
// it may make the file, the file is made here first with O_EXCL at 0666
// (the kernel takes the umask from it), so that this layer knows it made it.
// What stands under the name is looked at first, and every such open is
// made with O_NONBLOCK and O_NOFOLLOW, what it opened taken only when it is
// a plain file: a FIFO under the name of a journal (opened for reading, it
// would wait for a writer for ever), a link, a folder or a device is never
// opened, or closed at once when it took the name meanwhile, and named
// (t_refusedFile); the open fails as if nothing could be opened there. A
// plain file's reads and writes then wait as usual (O_NONBLOCK taken off).
using OpenCall = int (*)(const char*, int, int);
OpenCall g_open = nullptr;

struct Opening {
    const char* name = nullptr;
    bool ownMode = false;  // a data file or a journal: made at 0666 less the umask
    int fd = -1;           // the last descriptor of `name` handed back
};
thread_local Opening* t_opening = nullptr;

// The last file this thread's opens refused (not a plain file), until the
// engine's status takes it; and the last lock the file system refused for
// another reason than another's holding it (its error and file), until the
// status takes it.
thread_local std::string t_refusedFile;
thread_local int t_lockRefusal = 0;
thread_local std::string t_lockRefusedFile;

// Refuses `fd` opened under `path` unless it is a plain file: -1 (closed,
// named), or the descriptor ready for SQLite.
int PlainOrRefused(int fd, const char* path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        t_refusedFile = path;
        errno = ENXIO;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int CatchingOpen(const char* path, int flags, int mode)
{
    Opening* o = t_opening;
    if (!o || !path || std::strcmp(path, o->name) != 0) return g_open(path, flags, mode);
    flags |= O_NONBLOCK | O_NOFOLLOW;
    // What stands under the name is looked at first: a FIFO is never
    // opened at all (the open below, without waiting, only closes the race).
    struct stat seen {};
    if (::lstat(path, &seen) == 0 && !S_ISREG(seen.st_mode)) {
        t_refusedFile = path;
        errno = ENXIO;
        return -1;
    }
    int fd = -1;
    if (o->ownMode && (flags & O_CREAT) && !(flags & O_EXCL)) {
        // Made here, or opened as it stands: a file made by someone else
        // between the two tries is opened, never made over.
        for (int tries = 0; tries < 4 && fd < 0; ++tries) {
            fd = g_open(path, flags | O_EXCL, 0666);
            if (fd >= 0) {
                // In a group's folder the group's, whatever the umask.
                DoorOpenToGroupBeside(fd, path, 0666);
                break;
            }
            if (errno != EEXIST) break;
            fd = g_open(path, flags & ~O_CREAT, mode);
            if (fd >= 0 || errno != ENOENT) break;
        }
    } else {
        fd = g_open(path, flags, mode);
    }
    if (fd < 0) {
        // A symbolic link under the name (O_NOFOLLOW answers ELOOP).
        if (errno == ELOOP) t_refusedFile = path;
        return -1;
    }
    fd = PlainOrRefused(fd, path);
    if (fd >= 0) o->fd = fd;
    return fd;
}

// For tests: every lock SQLite asks refused as a share whose lock service
// is down refuses it (ENOLCK): the file layer's own switch (DoorLocksRefused).
bool LocksRefusedForTests()
{
    return DoorLocksRefused();
}

// Notes a lock of SQLite's that the file system refused for another reason
// than another's holding it: `error` the system's answer, `rc` SQLite's.
// SQLite takes ENOLCK for a busy file (and would wait for ever); EOPNOTSUPP
// and EIO come back as an error of the lock.
void NoteLockAnswer(int rc, int error, const char* file)
{
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_IOERR) return;
    if (error == 0 || DoorLockHeldElsewhere(error) || error == EINTR) return;
    if ((rc & 0xFF) == SQLITE_BUSY && error != ENOLCK) return;
    t_lockRefusal = error;
    t_lockRefusedFile = file ? file : "";
}

// A file of this layer: the base layer's file follows it in the same
// allocation (szOsFile is the base's plus this header).
struct EngineFile {
    sqlite3_file header;
    Identity identity;
    const char* name = nullptr;  // the name SQLite opened it by (SQLite keeps it)
    bool known = false;
    int fd = -1;  // the descriptor SQLite holds, when known
    bool journal = false;  // an archive's rollback journal
    bool data = false;     // an archive's data file
    int heldSize = 0;
    int heldCapacity = 0;
    char* held = nullptr;  // (sqlite3_malloc) see HoldWrite
    sqlite3_int64 heldAt = 0;
    sqlite3_file* base() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(EngineFile) % 8 == 0);

sqlite3_file* Base(sqlite3_file* f)
{
    return reinterpret_cast<EngineFile*>(f)->base();
}

// A rollback journal takes the old content of each page as one record
// written by SQLite in three calls: the page's number (4 bytes), the page,
// its checksum (4 bytes). The layer holds the first two and writes the
// record whole by one call as its checksum comes: a third of the system's
// calls. Held bytes are written before any other call on the journal, so
// the file reads, syncs and measures as if each piece had been written at
// once; SQLite writes nothing else between the pieces of one record, so a
// page of the data file is never written while its record is held. A
// process killed between the pieces leaves a record cut short either way.
int WriteHeld(EngineFile* e)
{
    if (e->heldSize == 0) return SQLITE_OK;
    const int size = e->heldSize;
    e->heldSize = 0;
    sqlite3_file* b = e->base();
    return b->pMethods->xWrite(b, e->held, size, e->heldAt);
}

// Appends `amount` bytes written at `offset` (just after those held, or the
// first): false, nothing held, when there is no memory for them.
bool HoldWrite(EngineFile* e, const void* in, int amount, sqlite3_int64 offset)
{
    const int size = e->heldSize + amount;
    if (size > e->heldCapacity) {
        const int capacity = std::max(size + 4, 8 * 1024);
        char* grown = static_cast<char*>(sqlite3_realloc(e->held, capacity));
        if (!grown) return false;
        e->held = grown;
        e->heldCapacity = capacity;
    }
    if (e->heldSize == 0) e->heldAt = offset;
    std::memcpy(e->held + e->heldSize, in, std::size_t(amount));
    e->heldSize = size;
    return true;
}

// The held bytes written, before a call on the journal other than its
// record's next piece.
int Settled(sqlite3_file* f)
{
    auto* e = reinterpret_cast<EngineFile*>(f);
    return e->heldSize == 0 ? SQLITE_OK : WriteHeld(e);
}

int FileClose(sqlite3_file* f)
{
    auto* e = reinterpret_cast<EngineFile*>(f);
    const int settled = Settled(f);
    sqlite3_free(e->held);
    e->held = nullptr;
    e->heldCapacity = 0;
    sqlite3_file* b = e->base();
    const int rc = b->pMethods ? b->pMethods->xClose(b) : SQLITE_OK;
    return settled != SQLITE_OK ? settled : rc;
}
int FileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    return b->pMethods->xRead(b, out, amount, offset);
}
std::function<void()>& DataWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

int FileWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    auto* e = reinterpret_cast<EngineFile*>(f);
    if (e->data && DataWriteHook()) DataWriteHook()();
    if (e->journal) {
        constexpr int kNumber = 4;  // a page's number, or its checksum
        if (e->heldSize > 0 && offset == e->heldAt + e->heldSize) {
            // The page after its number: held too.
            if (e->heldSize == kNumber && amount >= 512 && HoldWrite(e, in, amount, offset)) return SQLITE_OK;
            // The checksum after its page: the record written whole.
            if (e->heldSize > kNumber && amount == kNumber && HoldWrite(e, in, amount, offset)) return WriteHeld(e);
        }
        if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
        if (amount == kNumber && HoldWrite(e, in, amount, offset)) return SQLITE_OK;
    }
    sqlite3_file* b = e->base();
    return b->pMethods->xWrite(b, in, amount, offset);
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    return b->pMethods->xTruncate(b, size);
}
int FileSync(sqlite3_file* f, int flags)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    return b->pMethods->xSync(b, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    return b->pMethods->xFileSize(b, size);
}
// The locks of SQLite on a file: the system's answer to a refused lock is
// seen (errno, as SQLite's own call left it) and noted when it is no
// other's holding (NoteLockAnswer): the engine then neither waits nor calls
// it busy. errno is read cleared before the call and, when the call left it
// untouched, given back as it was: SQLite reads the error of a failed write
// after its unlock (a file past its size limit is a disk without room).
template <typename Call>
int SeenLockCall(EngineFile* e, Call call)
{
    const int before = errno;
    errno = 0;
    const int rc = call();
    const int after = errno;
    if (rc != SQLITE_OK) NoteLockAnswer(rc, after, e->name);
    if (after == 0) errno = before;
    return rc;
}

int FileLock(sqlite3_file* f, int level)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    auto* e = reinterpret_cast<EngineFile*>(f);
    if (LocksRefusedForTests()) {
        NoteLockAnswer(SQLITE_BUSY, ENOLCK, e->name);
        return SQLITE_BUSY;
    }
    sqlite3_file* b = e->base();
    return SeenLockCall(e, [&] { return b->pMethods->xLock(b, level); });
}
int FileUnlock(sqlite3_file* f, int level)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    auto* e = reinterpret_cast<EngineFile*>(f);
    sqlite3_file* b = e->base();
    return SeenLockCall(e, [&] { return b->pMethods->xUnlock(b, level); });
}
int FileCheckReservedLock(sqlite3_file* f, int* out)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    auto* e = reinterpret_cast<EngineFile*>(f);
    sqlite3_file* b = e->base();
    return SeenLockCall(e, [&] { return b->pMethods->xCheckReservedLock(b, out); });
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    auto* e = reinterpret_cast<EngineFile*>(f);
    if (op == kIdentityOp) {
        if (!e->known) return SQLITE_NOTFOUND;
        *static_cast<Identity*>(arg) = e->identity;
        return SQLITE_OK;
    }
    if (op == kDescriptorOp) {
        if (!e->known) return SQLITE_NOTFOUND;
        // Whatever SQLite held back for this file is written first, so that
        // what is read or forced through the descriptor is all of it.
        if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
        *static_cast<int*>(arg) = e->fd;
        return SQLITE_OK;
    }
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = e->base();
    return b->pMethods->xFileControl(b, op, arg);
}
int FileSectorSize(sqlite3_file* f)
{
    sqlite3_file* b = Base(f);
    return b->pMethods->xSectorSize(b);
}
int FileDeviceCharacteristics(sqlite3_file* f)
{
    sqlite3_file* b = Base(f);
    return b->pMethods->xDeviceCharacteristics(b);
}
int FileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmMap) return SQLITE_IOERR;
    return b->pMethods->xShmMap(b, region, size, extend, out);
}
int FileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmLock) return SQLITE_IOERR;
    return b->pMethods->xShmLock(b, offset, n, flags);
}
void FileShmBarrier(sqlite3_file* f)
{
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion >= 2 && b->pMethods->xShmBarrier) b->pMethods->xShmBarrier(b);
}
int FileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmUnmap) return SQLITE_OK;
    return b->pMethods->xShmUnmap(b, deleteFlag);
}
int FileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    if (const int rc = Settled(f); rc != SQLITE_OK) return rc;
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion < 3 || !b->pMethods->xFetch) return SQLITE_OK;
    return b->pMethods->xFetch(b, offset, amount, out);
}
int FileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    sqlite3_file* b = Base(f);
    if (b->pMethods->iVersion < 3 || !b->pMethods->xUnfetch) return SQLITE_OK;
    return b->pMethods->xUnfetch(b, offset, page);
}

const sqlite3_io_methods kEngineMethods = {
    3,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileSize,
    FileLock,
    FileUnlock,
    FileCheckReservedLock,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    FileShmMap,
    FileShmLock,
    FileShmBarrier,
    FileShmUnmap,
    FileFetch,
    FileUnfetch,
};

int EngineOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* e = reinterpret_cast<EngineFile*>(f);
    std::memset(static_cast<void*>(e), 0, sizeof(EngineFile));
    sqlite3_file* b = e->base();
    Opening opening;
    opening.name = name;
    opening.ownMode = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    e->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    e->data = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    e->name = name;
    if (name && g_open) t_opening = &opening;
    const int rc = g_base->xOpen(g_base, name, b, flags, outFlags);
    t_opening = nullptr;
    // The descriptor SQLite holds is the last it opened under the name (a
    // try refused for read and write is followed by one for reading).
    struct stat st {};
    if (rc == SQLITE_OK && b->pMethods && opening.fd >= 0 && ::fstat(opening.fd, &st) == 0) {
        e->identity = Identity{st.st_dev, st.st_ino};
        e->known = true;
        e->fd = opening.fd;
    }
    // A base file that did not open has no methods, and neither has this.
    e->header.pMethods = b->pMethods ? &kEngineMethods : nullptr;
    return rc;
}

int EngineDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int EngineAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int EngineFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void* EngineDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void EngineDlError(sqlite3_vfs*, int size, char* out) { g_base->xDlError(g_base, size, out); }
void (*EngineDlSym(sqlite3_vfs*, void* lib, const char* symbol))(void) { return g_base->xDlSym(g_base, lib, symbol); }
void EngineDlClose(sqlite3_vfs*, void* lib) { g_base->xDlClose(g_base, lib); }
int EngineRandomness(sqlite3_vfs*, int size, char* out) { return g_base->xRandomness(g_base, size, out); }
int EngineSleep(sqlite3_vfs*, int micro) { return g_base->xSleep(g_base, micro); }
int EngineCurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int EngineGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int EngineCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    if (g_base->iVersion >= 2 && g_base->xCurrentTimeInt64) return g_base->xCurrentTimeInt64(g_base, out);
    double day = 0;
    const int rc = g_base->xCurrentTime(g_base, &day);
    *out = sqlite3_int64(day * 86400000.0);
    return rc;
}

const char* Registered()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find("unix");
        if (!g_base) return;
        // Without the replaceable "open" the layer still opens every file,
        // knowing none of them (no proof by it ever holds) and making them
        // with SQLite's own mode.
        if (g_base->iVersion >= 3 && g_base->xGetSystemCall && g_base->xSetSystemCall) {
            const auto current = reinterpret_cast<OpenCall>(g_base->xGetSystemCall(g_base, "open"));
            const auto catching = reinterpret_cast<sqlite3_syscall_ptr>(CatchingOpen);
            if (current && g_base->xSetSystemCall(g_base, "open", catching) == SQLITE_OK) g_open = current;
        }
        g_engine = sqlite3_vfs{};
        g_engine.iVersion = 2;
        g_engine.szOsFile = int(sizeof(EngineFile)) + g_base->szOsFile;
        g_engine.mxPathname = g_base->mxPathname;
        g_engine.zName = "zundo-archivi";
        g_engine.xOpen = EngineOpen;
        g_engine.xDelete = EngineDelete;
        g_engine.xAccess = EngineAccess;
        g_engine.xFullPathname = EngineFullPathname;
        g_engine.xDlOpen = EngineDlOpen;
        g_engine.xDlError = EngineDlError;
        g_engine.xDlSym = EngineDlSym;
        g_engine.xDlClose = EngineDlClose;
        g_engine.xRandomness = EngineRandomness;
        g_engine.xSleep = EngineSleep;
        g_engine.xCurrentTime = EngineCurrentTime;
        g_engine.xGetLastError = EngineGetLastError;
        g_engine.xCurrentTimeInt64 = EngineCurrentTimeInt64;
        registered = sqlite3_vfs_register(&g_engine, 0) == SQLITE_OK;
    });
    return registered ? g_engine.zName : nullptr;
}

bool IdentityOf(sqlite3* db, const char* schema, dev_t* device, ino_t* inode)
{
    Identity identity;
    if (!db || sqlite3_file_control(db, schema, kIdentityOp, &identity) != SQLITE_OK || identity.inode == 0)
        return false;
    *device = identity.device;
    *inode = identity.inode;
    return true;
}

int DescriptorOf(sqlite3* db, const char* schema)
{
    int fd = -1;
    if (!db || sqlite3_file_control(db, schema, kDescriptorOp, &fd) != SQLITE_OK) return -1;
    return fd;
}

}  // namespace engine_layer
}  // namespace

std::string EngineTakeRefusedFile()
{
    return std::exchange(engine_layer::t_refusedFile, std::string());
}

int EngineLockRefusal(std::string* file)
{
    if (file) *file = engine_layer::t_lockRefusedFile;
    return engine_layer::t_lockRefusal;
}

int EngineTakeLockRefusal(std::string* file)
{
    const int error = std::exchange(engine_layer::t_lockRefusal, 0);
    std::string named = std::exchange(engine_layer::t_lockRefusedFile, std::string());
    if (file) *file = std::move(named);
    return error;
}

int EngineFileDescriptor(sqlite3* db, const char* schema)
{
    return engine_layer::DescriptorOf(db, schema);
}

const char* EngineVfs()
{
    return engine_layer::Registered();
}

bool EngineFileIdentity(sqlite3* db, const char* schema, dev_t* device, ino_t* inode)
{
    return engine_layer::IdentityOf(db, schema, device, inode);
}

void EngineSetDataWriteHook(std::function<void()> hook)
{
    engine_layer::DataWriteHook() = std::move(hook);
}
