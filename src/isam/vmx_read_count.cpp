#include "isam/vmx_read_count.h"

#include "isam/vmx_vfs.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The call counting its reads on this thread, and what it has read so far:
// a connection is used on the thread that opened it, so that checks side by
// side, each on its own thread, count each its own reads.
thread_local ReadCountHook g_readHook = nullptr;
thread_local void* g_readContext = nullptr;
thread_local long long g_bytesRead = 0;

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_counting;

// A file of the counting layer: the base layer's file follows it in the
// same allocation (szOsFile is the base's plus this header).
struct CountingFile {
    sqlite3_file header;
    sqlite3_file* base() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountingFile* Counting(sqlite3_file* f)
{
    return reinterpret_cast<CountingFile*>(f);
}

int CountClose(sqlite3_file* f)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods ? b->pMethods->xClose(b) : SQLITE_OK;
}

int CountRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    sqlite3_file* b = Counting(f)->base();
    const int rc = b->pMethods->xRead(b, out, amount, offset);
    if (g_readHook && (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)) {
        g_bytesRead += amount;
        g_readHook(g_readContext, g_bytesRead);
    }
    return rc;
}

// The other methods hand the call on as it is.
int CountWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xWrite(b, in, amount, offset);
}
int CountTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xTruncate(b, size);
}
int CountSync(sqlite3_file* f, int flags)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xSync(b, flags);
}
int CountFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xFileSize(b, size);
}
int CountLock(sqlite3_file* f, int level)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xLock(b, level);
}
int CountUnlock(sqlite3_file* f, int level)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xUnlock(b, level);
}
int CountCheckReservedLock(sqlite3_file* f, int* out)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xCheckReservedLock(b, out);
}
int CountFileControl(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xFileControl(b, op, arg);
}
int CountSectorSize(sqlite3_file* f)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xSectorSize(b);
}
int CountDeviceCharacteristics(sqlite3_file* f)
{
    sqlite3_file* b = Counting(f)->base();
    return b->pMethods->xDeviceCharacteristics(b);
}

// A page read through a mapping of the file (PRAGMA mmap_size) is counted
// as it is handed out; a page the base layer does not map is read through
// xRead instead, and counted there.
int CountFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    sqlite3_file* b = Counting(f)->base();
    *out = nullptr;
    if (b->pMethods->iVersion < 3 || !b->pMethods->xFetch) return SQLITE_OK;
    const int rc = b->pMethods->xFetch(b, offset, amount, out);
    if (g_readHook && rc == SQLITE_OK && *out) {
        g_bytesRead += amount;
        g_readHook(g_readContext, g_bytesRead);
    }
    return rc;
}
int CountUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    sqlite3_file* b = Counting(f)->base();
    if (b->pMethods->iVersion < 3 || !b->pMethods->xUnfetch) return SQLITE_OK;
    return b->pMethods->xUnfetch(b, offset, page);
}

// Version 3 of the methods without shared memory (never WAL): every read
// goes through xRead or xFetch, where it is counted.
const sqlite3_io_methods kCountingMethods = {
    3,
    CountClose,
    CountRead,
    CountWrite,
    CountTruncate,
    CountSync,
    CountFileSize,
    CountLock,
    CountUnlock,
    CountCheckReservedLock,
    CountFileControl,
    CountSectorSize,
    CountDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr,
    CountFetch,
    CountUnfetch,
};

int CountOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    CountingFile* c = Counting(f);
    std::memset(c, 0, sizeof(CountingFile));
    sqlite3_file* b = c->base();
    const int rc = g_base->xOpen(g_base, name, b, flags, outFlags);
    // A base file that did not open has no methods, and neither has this.
    c->header.pMethods = b->pMethods ? &kCountingMethods : nullptr;
    return rc;
}

int CountDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int CountAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int CountFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void* CountDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void CountDlError(sqlite3_vfs*, int size, char* out) { g_base->xDlError(g_base, size, out); }
void (*CountDlSym(sqlite3_vfs*, void* lib, const char* symbol))(void) { return g_base->xDlSym(g_base, lib, symbol); }
void CountDlClose(sqlite3_vfs*, void* lib) { g_base->xDlClose(g_base, lib); }
int CountRandomness(sqlite3_vfs*, int size, char* out) { return g_base->xRandomness(g_base, size, out); }
int CountSleep(sqlite3_vfs*, int micro) { return g_base->xSleep(g_base, micro); }
int CountCurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int CountGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int CountCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    if (g_base->iVersion >= 2 && g_base->xCurrentTimeInt64) return g_base->xCurrentTimeInt64(g_base, out);
    double day = 0;
    const int rc = g_base->xCurrentTime(g_base, &day);
    *out = sqlite3_int64(day * 86400000.0);
    return rc;
}

}  // namespace

const char* ReadCountingVfs()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        // Over the engine's own layer, which it hands every call to.
        const char* engine = EngineVfs();
        g_base = sqlite3_vfs_find(engine);
        if (!g_base) return;
        g_counting = sqlite3_vfs{};
        g_counting.iVersion = 2;
        g_counting.szOsFile = int(sizeof(CountingFile)) + g_base->szOsFile;
        g_counting.mxPathname = g_base->mxPathname;
        g_counting.zName = "zundo-conta-letture";
        g_counting.xOpen = CountOpen;
        g_counting.xDelete = CountDelete;
        g_counting.xAccess = CountAccess;
        g_counting.xFullPathname = CountFullPathname;
        g_counting.xDlOpen = CountDlOpen;
        g_counting.xDlError = CountDlError;
        g_counting.xDlSym = CountDlSym;
        g_counting.xDlClose = CountDlClose;
        g_counting.xRandomness = CountRandomness;
        g_counting.xSleep = CountSleep;
        g_counting.xCurrentTime = CountCurrentTime;
        g_counting.xGetLastError = CountGetLastError;
        g_counting.xCurrentTimeInt64 = CountCurrentTimeInt64;
        registered = sqlite3_vfs_register(&g_counting, 0) == SQLITE_OK;
    });
    return registered ? g_counting.zName : nullptr;
}

ReadCountScope::ReadCountScope(ReadCountHook hook, void* context)
{
    g_bytesRead = 0;
    g_readContext = context;
    g_readHook = hook;
}

ReadCountScope::~ReadCountScope()
{
    g_readHook = nullptr;
    g_readContext = nullptr;
}
