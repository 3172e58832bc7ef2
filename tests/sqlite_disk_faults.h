#pragma once
// A disk that fails under the record engine, as SQLite's own I/O error
// tests make it fail: SQLite's system calls replaced through its unix layer
// (the layer the engine's files go through), each answering as the real
// one until armed. The folder's sync after a group's super-journal is
// removed (its commit point: the group is stored, the COMMIT answers an
// error), the super-journal's creation (before the commit point), every
// read from the commit point on (the archives cannot be read back).
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

using OpenDirectoryCall = int (*)(const char*, int*);
using OpenCall = int (*)(const char*, int, int);  // as SQLite calls it
using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
using Pread64Call = ssize_t (*)(int, void*, size_t, off64_t);
using ReadCall = ssize_t (*)(int, void*, size_t);

inline sqlite3_vfs* UnixLayer()
{
    return sqlite3_vfs_find("unix");
}

inline OpenDirectoryCall g_realOpenDirectory = nullptr;
inline OpenCall g_realOpen = nullptr;
inline PreadCall g_realPread = nullptr;
inline Pread64Call g_realPread64 = nullptr;
inline ReadCall g_realRead = nullptr;

inline std::atomic<bool> g_failFolderSyncAfterCommit{false};  // the sync after the super-journal is removed
inline std::atomic<bool> g_failSuperJournal{false};           // the super-journal's creation
inline std::atomic<bool> g_failReadsAfterCommit{false};       // every read, from the commit point on
inline std::atomic<bool> g_readsFailing{false};
inline std::atomic<int> g_folderSyncsFailed{0};

inline bool IsSuperJournal(const char* path)
{
    return path && std::strstr(path, "-mj") != nullptr;
}

// The folder's descriptor SQLite syncs after removing a file: after the
// super-journal is gone (the group committed), one whose sync fails.
inline int FailingOpenDirectory(const char* path, int* fd)
{
    if (g_failFolderSyncAfterCommit && IsSuperJournal(path) && ::access(path, F_OK) != 0) {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[1]);
            *fd = ends[0];  // fdatasync() on a pipe fails (EINVAL)
            ++g_folderSyncsFailed;
            if (g_failReadsAfterCommit) g_readsFailing = true;
            return SQLITE_OK;
        }
    }
    return g_realOpenDirectory(path, fd);
}

// A rollback journal that cannot be made (ENOSPC, as on a full disk): SQLite
// then tries to open it for reading, where it is missing.
inline std::atomic<bool> g_failJournalCreation{false};

inline int FailingOpen(const char* path, int flags, int mode)
{
    if (g_failSuperJournal && IsSuperJournal(path) && (flags & O_CREAT)) {
        errno = EIO;
        return -1;
    }
    if (g_failJournalCreation && path && (flags & O_CREAT)) {
        const std::size_t length = std::strlen(path);
        if (length >= 8 && std::strcmp(path + length - 8, "-journal") == 0) {
            errno = ENOSPC;
            return -1;
        }
    }
    return g_realOpen(path, flags, mode);
}

inline ssize_t FailingPread(int fd, void* buffer, size_t n, off_t at)
{
    if (g_readsFailing) {
        errno = EIO;
        return -1;
    }
    return g_realPread(fd, buffer, n, at);
}

inline ssize_t FailingPread64(int fd, void* buffer, size_t n, off64_t at)
{
    if (g_readsFailing) {
        errno = EIO;
        return -1;
    }
    return g_realPread64(fd, buffer, n, at);
}

inline ssize_t FailingRead(int fd, void* buffer, size_t n)
{
    if (g_readsFailing) {
        errno = EIO;
        return -1;
    }
    return g_realRead(fd, buffer, n);
}

// Writes to a rollback journal, failed (EIO) while armed: a group's write
// that meets it fails, and SQLite rolls the group's transaction back.
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64Call = ssize_t (*)(int, const void*, size_t, off64_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
inline PwriteCall g_realPwrite = nullptr;
inline Pwrite64Call g_realPwrite64 = nullptr;
inline WriteCall g_realWrite = nullptr;
inline std::atomic<bool> g_failJournalWrites{false};
inline std::atomic<int> g_journalWritesFailed{0};

inline bool FailsAsJournal(int fd)
{
    if (!g_failJournalWrites) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const std::size_t length = std::strlen(target);
    if (length < 8 || std::strcmp(target + length - 8, "-journal") != 0) return false;
    ++g_journalWritesFailed;
    errno = EIO;
    return true;
}

inline ssize_t FailingPwrite(int fd, const void* buffer, size_t n, off_t at)
{
    return FailsAsJournal(fd) ? -1 : g_realPwrite(fd, buffer, n, at);
}

inline ssize_t FailingPwrite64(int fd, const void* buffer, size_t n, off64_t at)
{
    return FailsAsJournal(fd) ? -1 : g_realPwrite64(fd, buffer, n, at);
}

inline ssize_t FailingWrite(int fd, const void* buffer, size_t n)
{
    return FailsAsJournal(fd) ? -1 : g_realWrite(fd, buffer, n);
}

// Installs the failing calls in SQLite's unix layer for the life of the
// object (each answers as the real one until armed); the calls it found
// (the engine's own "open" among them) are put back as it goes. Of the
// reads, those the library was built to use ("pread", "pread64" or "read").
class SqliteDiskFaults {
public:
    SqliteDiskFaults()
    {
        m_installed = Replace("openDirectory", g_realOpenDirectory, &FailingOpenDirectory);
        m_installed = Replace("open", g_realOpen, &FailingOpen) && m_installed;
        m_readsFail = Replace("pread", g_realPread, &FailingPread);
        m_readsFail = Replace("pread64", g_realPread64, &FailingPread64) || m_readsFail;
        m_readsFail = Replace("read", g_realRead, &FailingRead) || m_readsFail;
        m_writesFail = Replace("pwrite", g_realPwrite, &FailingPwrite);
        m_writesFail = Replace("pwrite64", g_realPwrite64, &FailingPwrite64) || m_writesFail;
        m_writesFail = Replace("write", g_realWrite, &FailingWrite) || m_writesFail;
    }
    ~SqliteDiskFaults()
    {
        Disarm();
        Restore("openDirectory", g_realOpenDirectory);
        Restore("open", g_realOpen);
        Restore("pread", g_realPread);
        Restore("pread64", g_realPread64);
        Restore("read", g_realRead);
        Restore("pwrite", g_realPwrite);
        Restore("pwrite64", g_realPwrite64);
        Restore("write", g_realWrite);
    }
    static void Disarm()
    {
        g_failFolderSyncAfterCommit = false;
        g_failSuperJournal = false;
        g_failReadsAfterCommit = false;
        g_readsFailing = false;
        g_failJournalWrites = false;
        g_failJournalCreation = false;
    }
    bool installed() const { return m_installed; }
    bool readsFail() const { return m_readsFail; }
    bool writesFail() const { return m_writesFail; }

private:
    template <typename Call>
    static bool Replace(const char* name, Call& real, Call failing)
    {
        sqlite3_vfs* layer = UnixLayer();
        real = reinterpret_cast<Call>(layer->xGetSystemCall(layer, name));
        return real && layer->xSetSystemCall(layer, name, reinterpret_cast<sqlite3_syscall_ptr>(failing)) == SQLITE_OK;
    }
    template <typename Call>
    static void Restore(const char* name, Call& real)
    {
        sqlite3_vfs* layer = UnixLayer();
        if (real) layer->xSetSystemCall(layer, name, reinterpret_cast<sqlite3_syscall_ptr>(real));
        real = nullptr;
    }
    bool m_installed = false;
    bool m_readsFail = false;
    bool m_writesFail = false;
};

}  // namespace testsupport
