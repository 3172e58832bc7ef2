// An archive's three files on the disk: the data file taken only when it is
// a plain file with one name and a rollback journal, the lock file, the
// descriptor's text, and the count of commits read from the data file; each
// reached through the door (isam/file_door.h), no link followed.
#include "isam/vmx_files.h"
#include "isam/file_door.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace vmxengine;

namespace vmxengine {

// The status a refusal of the door to a folder on the way to an archive's
// file stands for: a link is refused naming it (NotAnArchive, the reason in
// g_lastRefusal), like SQLite's own opening refuses it.
VmxStatus FolderRefusalStatus(const std::string& base, const DoorRefusal& why)
{
    switch (why.fault) {
    case DoorFault::Missing: return VmxStat::FileMissing;
    case DoorFault::Link:
        return StatusOf(RefuseArchive(base, "il suo percorso passa per il collegamento simbolico " + why.name));
    case DoorFault::NotFolder: return StatusOfErrno(ENOTDIR);
    default: return StatusOfErrno(why.error ? why.error : EIO);
    }
}

// The data file of the archive `base` as the engine takes it: Ok for a
// plain file with that one name and a rollback journal, FileMissing,
// NotAnArchive (the reason in g_lastRefusal) for a link (on the way too), a
// FIFO, a folder, a second name of a file elsewhere, a WAL file, or the
// status of the system's error. Nothing is opened that could wait.
VmxStatus PlainDataFile(const std::string& base)
{
    std::string name;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &name, &why);
    if (!folder.valid()) return FolderRefusalStatus(base, why);
    int fd = DoorOpenFile(folder, name, O_RDONLY, &why);
    // A move of the door killed half way (a share without renameat2's
    // flags) may have left the file under a second name only, or under two:
    // settled before the archive is taken or found missing.
    // A file left under a second name because it has a name elsewhere too
    // never takes the name: refused by that name.
    if (fd < 0 && why.fault == DoorFault::Missing) {
        if (DoorSettle(folder, name)) {
            fd = DoorOpenFile(folder, name, O_RDONLY, &why);
        } else if (const std::string left = DoorLinkLeftFor(folder, name); !left.empty()) {
            return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD è sotto il nome " + left +
                                                    ", un collegamento fisico a un altro file"));
        }
    }
    if (fd < 0) {
        switch (why.fault) {
        case DoorFault::Missing: return VmxStat::FileMissing;
        case DoorFault::Link:
        case DoorFault::NotPlainFile:
            return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD non è un file normale"));
        default: return StatusOfErrno(why.error ? why.error : EIO);
        }
    }
    struct stat st {};
    // The file format's write and read versions (bytes 18 and 19): 2 for WAL.
    unsigned char versions[2] = {};
    const bool stated = ::fstat(fd, &st) == 0;
    const ssize_t read = stated ? ::pread(fd, versions, sizeof versions, 18) : -1;
    const int error = errno;
    ::close(fd);
    if (!stated || read < 0) return StatusOfErrno(error);
    // Written in place, a file with a second name would change elsewhere
    // too; one the door's own move left is settled first.
    if (st.st_nlink > 1) {
        DoorSettle(folder, name);
        const int again = DoorOpenFile(folder, name, O_RDONLY, &why);
        if (again >= 0) {
            struct stat now {};
            if (::fstat(again, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
                !DoorHasSecondName(again))
                st.st_nlink = 1;
            ::close(again);
        }
    }
    if (st.st_nlink > 1)
        return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) +
                                         ".ISD ha un secondo nome (un collegamento fisico a un altro file)"));
    if (read == ssize_t(sizeof versions) && (versions[0] == 2 || versions[1] == 2))
        return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) +
                                         ".ISD usa il giornale WAL anziché il giornale di rollback"));
    return VmxStat::Ok;
}

// Opens (creating it when missing) the lock file of the archive `base`:
// the descriptor, or -1 with the status in `status` (NotAnArchive when the
// name holds something else than a plain file).
int OpenArchiveLockFile(const std::string& base, VmxStatus& status)
{
    int error = 0;
    bool notPlain = false;
    const int fd = VmxOpenLockFile(base + ".ISF", false, error, notPlain);
    if (fd >= 0) return fd;
    status = notPlain ? StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) +
                                                         (error == EMLINK ? ".ISF è un secondo nome (un collegamento "
                                                                            "fisico) di un altro file"
                                                                          : ".ISF non è un file normale")))
                      : StatusOfErrno(error);
    return -1;
}

// Leaves an empty lock file beside a data file put in place, unless one is
// there (a name that holds something else is left alone).
void EnsureLockFile(const std::string& base)
{
    VmxStatus ignored = VmxStat::Ok;
    const int fd = OpenArchiveLockFile(base, ignored);
    if (fd >= 0) ::close(fd);
}

// Set when WriteTextFile refused what stood under the descriptor's name
// (the reason in g_lastRefusal): the caller answers NotAnArchive.
thread_local bool t_textRefused = false;

// Writes an archive's descriptor whole through the door (isam/file_door.h):
// a new file beside it, forced to the disk, renamed over the name. A link,
// a FIFO, a folder or a device under the name is refused (never written
// through, never waited on) and the archive named in g_lastRefusal; errno
// tells any other failure.
bool WriteTextFile(const std::string& path, const std::string& text, bool forced)
{
    t_textRefused = false;
    const fs::path p(path);
    DoorRefusal why;
    std::string name;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (folder.valid() && DoorWriteWhole(folder, name, text, &why, forced)) return true;
    if (!folder.valid() && why.fault == DoorFault::Link) {
        t_textRefused = true;
        FolderRefusalStatus(fs::path(p).replace_extension().string(), why);
        errno = ELOOP;
    } else if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile) {
        t_textRefused = true;
        const std::string base = fs::path(p).replace_extension().string();
        RefuseArchive(base, "il suo file " + p.filename().string() + " non è un file normale");
        errno = ELOOP;
    } else {
        errno = why.error ? why.error : EIO;
    }
    return false;
}

// Whether the descriptor `path` can be written through the door: nothing,
// or a plain file, under its name. A link, a FIFO, a folder or a device is
// refused as WriteTextFile refuses it (the archive named in g_lastRefusal),
// before the caller changes anything.
bool TextFileWritable(const std::string& path)
{
    const fs::path p(path);
    DoorRefusal why;
    std::string name;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (!folder.valid()) return true;  // the write itself tells why
    switch (DoorKindOf(folder, name)) {
    case DoorKind::Missing:
    case DoorKind::File: return true;
    default: break;
    }
    RefuseArchive(fs::path(p).replace_extension().string(), "il suo file " + p.filename().string() + " non è un file normale");
    return false;
}

void RemoveArchiveFiles(const std::string& base)
{
    for (const char* ext : {".ISD-journal", ".ISD", ".ISM", ".ISF"}) ::unlink((base + ext).c_str());
}

}  // namespace vmxengine

VmxStatus VmxCommittedWrites(const std::string& fileName, long long& count)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    count = -1;
    const std::string base = BaseName(fileName);
    // An archive this process has open is read through the descriptor SQLite
    // holds: one of the engine's own, closed, would let go of every lock of
    // SQLite on the file (a group's write lock among them).
    std::shared_ptr<OpenFile> open;
    if (const auto it = g_files.find(base); it != g_files.end()) open = it->second.lock();
    int fd = open ? EngineFileDescriptor(open->db, "main") : -1;
    const bool lent = fd >= 0;
    if (!lent) {
        // Through the door: a link, a FIFO or a device under the name is
        // refused unopened, never waited on.
        std::string name;
        DoorRefusal why;
        const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &name, &why);
        if (!folder.valid()) return FolderRefusalStatus(base, why);
        fd = DoorOpenFile(folder, name, O_RDONLY, &why);
        if (fd < 0) {
            if (why.fault == DoorFault::Missing) return VmxStat::FileMissing;
            if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile)
                return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD non è un file normale"));
            return StatusOfErrno(why.error ? why.error : EIO);
        }
    }
    // The database header's file change counter (bytes 24 to 27, big-endian),
    // which every commit in rollback-journal mode advances.
    unsigned char b[4] = {};
    const ssize_t n = ::pread(fd, b, sizeof b, 24);
    if (!lent) ::close(fd);
    if (n == 0) {
        count = 0;  // an empty file: nothing ever committed
        return VmxStat::Ok;
    }
    if (n != ssize_t(sizeof b)) return VmxStat::DiskError;
    count = (static_cast<long long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return VmxStat::Ok;
}

int VmxOpenLockFile(const std::string& path, bool readOnlyWhenDenied, int& error, bool& notPlain)
{
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    error = 0;
    notPlain = false;
    // Its folder reached with no link on the way; what stands under its
    // name is looked at before it is opened: a FIFO is never opened.
    std::string name;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (!folder.valid()) {
        error = why.fault == DoorFault::Link ? ELOOP : why.fault == DoorFault::Missing ? ENOENT
                                                                                        : why.error ? why.error : EIO;
        notPlain = why.fault == DoorFault::Link;
        return -1;
    }
    const DoorKind kind = DoorKindOf(folder, name);
    if (kind != DoorKind::Missing && kind != DoorKind::File) {
        error = kind == DoorKind::Link ? ELOOP : EINVAL;
        notPlain = true;
        return -1;
    }
    // Made here (then, in a group's folder, the group's whatever the
    // umask), or opened as it stands.
    int fd = -1;
    for (int tries = 0; tries < 4 && fd < 0; ++tries) {
        fd = ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
        if (fd >= 0) {
            DoorOpenToGroupIn(fd, folder.fd(), 0666);
            break;
        }
        if (errno != EEXIST) break;
        fd = ::openat(folder.fd(), name.c_str(), O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES && readOnlyWhenDenied)
            fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | kFlags);
        if (fd >= 0 || errno != ENOENT) break;
    }
    if (fd < 0) {
        error = errno;
        // A symbolic link answers ELOOP, a folder EISDIR.
        notPlain = error == ELOOP || error == EISDIR;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        notPlain = true;
        ::close(fd);
        return -1;
    }
    // A second name of a file elsewhere (a hard link) would carry what is
    // written here into that file: refused, as every file of the folder
    // with a second name is (the count looked at again past a share's
    // cache).
    if (st.st_nlink > 1 && DoorHasSecondName(fd)) {
        error = EMLINK;
        notPlain = true;
        ::close(fd);
        return -1;
    }
    // A plain file: its reads and writes wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
