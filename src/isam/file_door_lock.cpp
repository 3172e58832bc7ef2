#include "isam/file_door.h"

#include "isam/file_door_inner.h"
#include "isam/file_write.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The locks of the file layer, and the temporary files a writer holds by
// its lock: the one scheme of their names, making one, and removing what a
// killed writer left.

using namespace door_inner;

namespace {

// Set by the tests: every lock refused, as a share whose lock service is
// down refuses them.
bool& LocksRefused()
{
    static bool refused = false;
    return refused;
}

// Whether another open file description holds a lock on the mover's byte
// of the plain file open on `fd`.
bool MarkedAsMoving(int fd)
{
    const int seen = DoorLockSeen(fd, F_WRLCK, kMoverMark, 1);
    return seen >= 0 && seen != F_UNLCK;
}

// Removes the leftover of a killed write under the temporary name `name`
// of the folder `dir`: true when nothing stands there afterwards. A plain
// file goes only when its lock is free (no write holds it) and it is still
// the file locked; anything else but a folder goes itself, never opened.
// A plain file whose lock the file system refuses stays (no one can tell
// it abandoned): `*lockError` then gets the error.
bool RemoveLeftover(int dir, const char* name, int* lockError = nullptr)
{
    struct stat named {};
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(named.st_mode)) return false;
    if (S_ISREG(named.st_mode)) {
        const int fd = ::openat(dir, name, O_RDONLY | kLook);
        if (fd < 0) return false;
        struct stat opened {};
        // The earlier file of an exchange still running stands under a
        // temporary's name too: its mover's mark keeps it.
        const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        const int locked = same ? DoorLock(fd, F_RDLCK) : EAGAIN;
        if (locked != 0 && !DoorLockHeldElsewhere(locked) && lockError) *lockError = locked;
        const bool abandoned = same && locked == 0 && !MarkedAsMoving(fd);
        if (abandoned) {
            struct stat now {};
            if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
                now.st_ino == opened.st_ino)
                ::unlinkat(dir, name, 0);
        }
        ::close(fd);
    } else {
        struct stat now {};
        if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == named.st_dev &&
            now.st_ino == named.st_ino)
            ::unlinkat(dir, name, 0);
    }
    return KindAt(dir, name) == DoorKind::Missing;
}

// Locks the temporary file just made on `fd` as this writer's. A cleaner
// that took it for left over just then removes it: the lock then comes on a
// file without its name, and the writer takes another slot. A lock the file
// system refuses stops the write (`*lockError` gets the error): without it
// no cleaner could tell this write's file from a killed one's.
bool HoldAsOwn(int fd, int dir, const char* name, int* lockError)
{
    for (int waits = 0;; ++waits) {
        const int error = DoorLock(fd, F_WRLCK);
        if (error != 0 && !DoorLockHeldElsewhere(error)) {
            *lockError = error;
            return false;
        }
        if (error == 0) {
            struct stat opened {}, named {};
            return ::fstat(fd, &opened) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                   opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        }
        // A cleaner looks for a moment only.
        if (waits >= 500) return false;
        ::usleep(2000);
    }
}

}  // namespace

std::string DoorTemporaryName(std::string_view name, int slot)
{
    return "." + std::string(name) + "." + std::to_string(slot) + ".tmp";
}

bool DoorIsTemporaryOf(std::string_view temporary, std::string_view name)
{
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        if (temporary == DoorTemporaryName(name, slot)) return true;
    return false;
}

void DoorRemoveLeftovers(const DoorFolder& folder, std::string_view name)
{
    if (!DoorIsPlainName(name)) return;
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        RemoveLeftover(folder.fd(), DoorTemporaryName(name, slot).c_str());
}

int DoorMakeTemporary(const DoorFolder& folder, std::string_view name, std::string* temporary, DoorRefusal* why,
                      mode_t mode)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName), -1;
    // What killed writes left goes first: every slot is looked at by its
    // name, however many files the folder holds.
    int lockError = 0;
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        RemoveLeftover(folder.fd(), DoorTemporaryName(name, slot).c_str(), &lockError);
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot) {
        const std::string t = DoorTemporaryName(name, slot);
        for (int tries = 0; tries < 2; ++tries) {
            const int fd = ::openat(folder.fd(), t.c_str(), O_WRONLY | O_CREAT | O_EXCL | kLook, mode);
            if (fd < 0) {
                if (errno != EEXIST) return Refuse(why, name, FaultOf(errno), errno), -1;
                // Held by a write still running, or put there since the
                // look above: a leftover goes, else the next slot.
                if (tries == 0 && RemoveLeftover(folder.fd(), t.c_str(), &lockError)) continue;
                break;
            }
            DoorOpenToGroupIn(fd, folder.fd(), mode);
            int holdError = 0;
            if (HoldAsOwn(fd, folder.fd(), t.c_str(), &holdError)) {
                Blocking(fd);
                if (temporary) *temporary = t;
                return fd;
            }
            if (holdError != 0) {
                // No lock to be had: the file just made goes (no one else
                // can have taken it for anything), and nothing is written.
                struct stat made {};
                if (::fstat(fd, &made) == 0) UnlinkIfSame(folder.fd(), t.c_str(), made);
                ::close(fd);
                return Refuse(why, name, DoorFault::Failed, ENOLCK), -1;
            }
            ::close(fd);
        }
    }
    // Every slot taken: by writes still running, or by files no lock could
    // tell abandoned.
    if (lockError != 0) return Refuse(why, name, DoorFault::Failed, ENOLCK), -1;
    return Refuse(why, name, DoorFault::Exists, EEXIST), -1;
}

bool DoorRemoveUnheld(const DoorFolder& folder, std::string_view name, DoorRefusal* why)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName);
    const std::string n(name);
    struct stat named {};
    if (::fstatat(folder.fd(), n.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || Refuse(why, name, FaultOf(errno), errno);
    if (S_ISLNK(named.st_mode)) return Refuse(why, name, DoorFault::Link);
    if (!S_ISREG(named.st_mode) || named.st_nlink > 1) return Refuse(why, name, DoorFault::NotPlainFile);
    // Opened for writing where this user may: on a share (NFS) an exclusive
    // flock is a lock of the whole file, which needs a file open for
    // writing. One this user may only read is opened for reading, and its
    // flock then works only where the file system allows it on such a
    // descriptor (a local disk).
    bool forWriting = true;
    int fd = ::openat(folder.fd(), n.c_str(), O_RDWR | kLook);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        forWriting = false;
        fd = ::openat(folder.fd(), n.c_str(), O_RDONLY | kLook);
    }
    if (fd < 0) {
        const int error = errno;
        switch (KindAt(folder.fd(), n.c_str())) {
        case DoorKind::Missing: return true;
        case DoorKind::Link: return Refuse(why, name, DoorFault::Link, error);
        case DoorKind::Folder:
        case DoorKind::Other: return Refuse(why, name, DoorFault::NotPlainFile, error);
        default: return Refuse(why, name, DoorFault::Failed, error);
        }
    }
    // The read lock keeps every taker of the turn out of this file (none
    // holds it now, and none gets it before it goes); the exclusive flock
    // keeps out every other remover, so that none of them removes a file
    // made since under the name.
    struct stat opened {};
    bool gone = false;
    if (::fstat(fd, &opened) != 0 || !DoorSameFile(opened, named) || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Refuse(why, name, DoorFault::NotPlainFile);
    }
    // What kept it: EAGAIN held (by a taker of the turn or another
    // remover), EACCES not this user's to remove, ENOLCK no locks here.
    int kept = 0;
    if (const int locked = DoorLock(fd, F_RDLCK); locked != 0) {
        kept = DoorLockHeldElsewhere(locked) ? EAGAIN : ENOLCK;
    } else if (const int flocked = DoorFlock(fd, LOCK_EX | LOCK_NB); flocked != 0) {
        // Refused on a descriptor open for reading only (EBADF: a share
        // whose flock needs one open for writing): not this user's.
        kept = DoorLockHeldElsewhere(flocked) ? EAGAIN : !forWriting && flocked == EBADF ? EACCES : ENOLCK;
    } else {
        const bool removed = ::fstatat(folder.fd(), n.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                             DoorSameFile(named, opened) && ::unlinkat(folder.fd(), n.c_str(), 0) == 0;
        const int error = errno;
        struct stat now {};
        gone = ::fstatat(folder.fd(), n.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ? errno == ENOENT : !DoorSameFile(now, opened);
        if (!gone) kept = !removed && (error == EACCES || error == EPERM || error == EROFS) ? EACCES : EAGAIN;
    }
    ::close(fd);
    if (gone) return true;
    return Refuse(why, name, DoorFault::Failed, kept);
}

int DoorLock(int fd, short type, off_t start, off_t length)
{
    if (LocksRefused()) return ENOLCK;
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

int DoorLockSeen(int fd, short type, off_t start, off_t length)
{
    if (LocksRefused()) {
        errno = ENOLCK;
        return -1;
    }
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
    return fl.l_type;
}

int DoorFlock(int fd, int operation)
{
    if (LocksRefused()) return ENOLCK;
    return ::flock(fd, operation) == 0 ? 0 : errno;
}

bool DoorLockHeldElsewhere(int error)
{
    // POSIX allows both answers for a lock another holds; flock answers
    // EWOULDBLOCK (EAGAIN on Linux).
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

void DoorRefuseLocks(bool refuse)
{
    LocksRefused() = refuse;
}

bool DoorLocksRefused()
{
    return LocksRefused();
}
