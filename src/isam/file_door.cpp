#include "isam/file_door.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

std::function<void(const char*, const std::string&)>& StepHook()
{
    static std::function<void(const char*, const std::string&)> hook;
    return hook;
}

void Step(const char* step, const std::string& name)
{
    if (StepHook()) StepHook()(step, name);
}

constexpr int kLook = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// Folders nested deeper than this are not walked (a loop of bind mounts, a
// tree made to exhaust the stack).
constexpr int kDeepest = 64;

bool Refuse(DoorRefusal* why, std::string_view name, DoorFault fault, int error = 0)
{
    if (why) *why = DoorRefusal{std::string(name), fault, error};
    return false;
}

// The fault for a failed openat or fstatat of `name`.
DoorFault FaultOf(int error)
{
    switch (error) {
    case ELOOP: return DoorFault::Link;
    case ENOENT: return DoorFault::Missing;
    case ENOTDIR: return DoorFault::NotFolder;
    case EEXIST: return DoorFault::Exists;
    default: return DoorFault::Failed;
    }
}

DoorKind KindAt(int fd, const char* name)
{
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DoorKind::Missing;
    if (S_ISLNK(st.st_mode)) return DoorKind::Link;
    if (S_ISREG(st.st_mode)) return DoorKind::File;
    if (S_ISDIR(st.st_mode)) return DoorKind::Folder;
    return DoorKind::Other;
}

// Back to blocking reads and writes on a descriptor known to be a plain file.
void Blocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Which file system, and which mount of it, a folder open on `fd` is on.
struct Mount {
    dev_t dev = 0;
    unsigned long long id = 0;
    bool idKnown = false;
    bool root = false;  // the folder is itself a mount point
};

bool MountOf(int fd, Mount* m)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &sx) == 0) {
        m->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        m->idKnown = (sx.stx_mask & STATX_MNT_ID) != 0;
        m->id = sx.stx_mnt_id;
        m->root = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        return true;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    m->dev = st.st_dev;
    return true;
}

// Whether the folder open on `fd` lies on the same mount as `parent`, and
// is no mount point itself (a bind mount of the same file system has the
// same device but is a mount of its own).
bool OnSameMount(int fd, const Mount& parent)
{
    Mount m;
    if (!MountOf(fd, &m)) return false;
    if (m.root || m.dev != parent.dev) return false;
    return !(m.idKnown && parent.idKnown && m.id != parent.id);
}

// The names of the folder open on `fd`, "." and ".." left out.
bool NamesIn(int fd, std::vector<std::string>* names)
{
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") names->emplace_back(name);
    }
    ::closedir(dir);
    return true;
}

// Walks the folder open on `fd` before anything in it is removed: every
// folder within on the mount `mount`, none a mount point, none deeper than
// the door walks. `at` is the folder's name as a refusal tells it.
bool CheckTree(int fd, const Mount& mount, int depth, const std::string& at, DoorRefusal* why)
{
    if (depth > kDeepest) return Refuse(why, at, DoorFault::TooDeep);
    if (!OnSameMount(fd, mount)) return Refuse(why, at, DoorFault::OtherMount);
    std::vector<std::string> names;
    if (!NamesIn(fd, &names)) return Refuse(why, at, DoorFault::Failed, errno);
    for (const std::string& name : names) {
        if (KindAt(fd, name.c_str()) != DoorKind::Folder) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | kLook);
        if (sub < 0) continue;  // no longer a folder: removed itself later
        const bool ok = CheckTree(sub, mount, depth + 1, at + "/" + name, why);
        ::close(sub);
        if (!ok) return false;
    }
    return true;
}

// Empties the folder open on `fd` (owned here), removing links and files
// themselves and walking subfolders by their descriptors; a subfolder on
// another mount met meanwhile is refused and left.
bool Empty(int fd, const Mount& mount, int depth, DoorRefusal* why)
{
    if (depth > kDeepest) {
        ::close(fd);
        return Refuse(why, "", DoorFault::TooDeep);
    }
    if (!OnSameMount(fd, mount)) {
        ::close(fd);
        return Refuse(why, "", DoorFault::OtherMount);
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return Refuse(why, "", DoorFault::Failed, errno);
    }
    bool ok = true;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    for (const std::string& name : names) {
        if (KindAt(fd, name.c_str()) == DoorKind::Folder) {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | kLook);
            if (sub >= 0) {
                if (!Empty(sub, mount, depth + 1, why)) ok = false;
                else if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    ok = Refuse(why, name, DoorFault::Failed, errno);
                continue;
            }
            // Put there meanwhile as something else: removed itself below.
        }
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) ok = Refuse(why, name, DoorFault::Failed, errno);
    }
    ::closedir(dir);
    return ok;
}

// Set by the tests: every lock refused, as a share whose lock service is
// down refuses them.
bool& LocksRefused()
{
    static bool refused = false;
    return refused;
}

// A lock on the whole file open on `fd`, held by its open file description
// (it ends with the description, and with the process): 0, or the error.
int LockOpened(int fd, short type)
{
    return DoorLock(fd, type);
}

// The mark of a move in two steps still running: a read lock on this one
// byte of the earlier file, far past any byte a file of the program holds
// or another lock covers (SQLite locks bytes at 1 GiB), held by its mover
// from before the file takes its second name (kKept), or a temporary's name
// by an exchange, until that name is gone. A settling or a cleaning of
// leftovers leaves a file so marked to its mover, which puts it back where
// the file moved in fails its proof, or lets it go.
constexpr off_t kMoverMark = off_t(1) << 62;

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
        const int locked = same ? LockOpened(fd, F_RDLCK) : EAGAIN;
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
        const int error = LockOpened(fd, F_WRLCK);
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

// Reads the file open on `fd` whole and closes it; `name` is what a refusal
// names. It grew while read past `maxSize`: refused, the bound still holds.
bool ReadOpened(int fd, std::string_view name, std::string* bytes, off_t maxSize, DoorRefusal* why)
{
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Refuse(why, name, DoorFault::Failed, error);
        }
        if (n == 0) break;
        if (maxSize >= 0 && off_t(out.size()) + n > maxSize) {
            ::close(fd);
            return Refuse(why, name, DoorFault::TooLarge);
        }
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    if (bytes) *bytes = std::move(out);
    return true;
}


// Removes `name` of the folder `dir` only while it is the file `file` (the
// same device and inode).
void UnlinkIfSame(int dir, const char* name, const struct stat& file)
{
    struct stat st {};
    if (file.st_ino != 0 && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino)
        ::unlinkat(dir, name, 0);
}

bool Same(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Forces the names of both folders of a move to the disk.
void SyncFolders(int fd, int td)
{
    ::fsync(td);
    if (fd != td) ::fsync(fd);
}

// Set by the tests: every flag of renameat2 refused, as NFS refuses them.
bool& RenameFlagsRefused()
{
    static bool refused = false;
    return refused;
}

// A file system that refuses renameat2's flags (NFS; SMB refuses the
// exchange): the moves take another way there.
bool FlagRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A file system without hard links: a move in two steps cannot keep a
// second name there.
bool NoHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

int RenameWithFlags(int fd, const char* from, int td, const char* to, unsigned flags)
{
    if (RenameFlagsRefused()) {
        // The kernel looks up both names before the file system sees the
        // flags: a missing source, a missing name to exchange with, or a
        // name standing where none may are answered first.
        struct stat st {};
        if (::fstatat(fd, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        const bool standing = ::fstatat(td, to, &st, AT_SYMLINK_NOFOLLOW) == 0;
        errno = (flags & RENAME_EXCHANGE) && !standing ? ENOENT
                : (flags & RENAME_NOREPLACE) && standing ? EEXIST
                                                          : EINVAL;
        return -1;
    }
    return ::renameat2(fd, from, td, to, flags);
}

std::string SecondName(const char* kind, const std::string& name)
{
    return std::string(kDoorSecondName) + kind + name;
}

const char kComing[] = "new.";
const char kKept[] = "old.";

// Gives the file under `from` of `dir` the name `to` beside it only where
// nothing stands there (a hard link, then the first name goes). False when
// something stands under `to`, or the system refused (errno).
bool LinkAndUnlink(int dir, const char* from, const char* to)
{
    struct stat st {};
    if (::fstatat(dir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (::linkat(dir, from, dir, to, 0) != 0) return false;
    Step("link", from);
    UnlinkIfSame(dir, from, st);
    return true;
}

// Whether the plain file `name` of `dir`, found as `named`, is the earlier
// file of a move still running. A file this user may not read tells
// nothing: not marked. Where the file system refuses to tell (no locks),
// it is taken as its mover's: a kept file is never judged abandoned
// without a lock.
bool KeptByItsMover(int dir, const char* name, const struct stat& named)
{
    if (!S_ISREG(named.st_mode)) return false;
    const int fd = ::openat(dir, name, O_RDONLY | kLook);
    if (fd < 0) return false;
    struct stat opened {};
    const bool marked = ::fstat(fd, &opened) == 0 && Same(opened, named) &&
                        DoorLockSeen(fd, F_WRLCK, kMoverMark, 1) != F_UNLCK;
    ::close(fd);
    return marked;
}

// The mark a mover holds on the earlier file it keeps: taken on the plain
// file standing under `name` of `dir` (proved to be `earlier`), let go when
// it goes. Where the file cannot be read or locked, there is no mark, and
// the move goes on as before.
class MoverMark {
public:
    MoverMark(int dir, const char* name, const struct stat& earlier)
    {
        if (!S_ISREG(earlier.st_mode)) return;
        m_fd = ::openat(dir, name, O_RDONLY | kLook);
        if (m_fd < 0) return;
        struct stat opened {};
        if (::fstat(m_fd, &opened) != 0 || !Same(opened, earlier) ||
            DoorLock(m_fd, F_RDLCK, kMoverMark, 1) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~MoverMark()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    MoverMark(const MoverMark&) = delete;
    MoverMark& operator=(const MoverMark&) = delete;

private:
    int m_fd = -1;
};

// Whether `name` of `dir` is a file of more than one name, the count
// looked at again past the file system's cache when above one.
bool SecondNameAt(int dir, const char* name, int flags = AT_SYMLINK_NOFOLLOW)
{
    struct statx sx {};
    if (::statx(dir, name, flags, STATX_NLINK, &sx) != 0) {
        struct stat st {};
        return ::fstatat(dir, name, &st, flags) == 0 && st.st_nlink > 1;
    }
    if (sx.stx_nlink <= 1) return false;
    if (::statx(dir, name, flags | AT_STATX_FORCE_SYNC, STATX_NLINK, &sx) != 0) return true;
    return sx.stx_nlink > 1;
}

// Settles the second names of `name` in the folder `dir` (DoorSettle).
bool SettleAt(int dir, const std::string& name)
{
    bool settled = true;
    struct stat target {};
    const auto standing = [&] { return ::fstatat(dir, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0; };
    const std::string coming = SecondName(kComing, name);
    struct stat st {};
    if (::fstatat(dir, coming.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        // The file was on its way to `name`: the move is finished. One
        // that has a name elsewhere too is no file a move of the door left
        // (it took its second name by a rename, alone): it never takes the
        // name, and stays where it is.
        if (!standing() && SecondNameAt(dir, coming.c_str())) {
            settled = false;
        } else if (!standing()) {
            if (!LinkAndUnlink(dir, coming.c_str(), name.c_str()) &&
                !(NoHardLinks(errno) && !standing() && ::renameat(dir, coming.c_str(), dir, name.c_str()) == 0))
                settled = false;
        } else if (Same(target, st)) {
            UnlinkIfSame(dir, coming.c_str(), st);
        } else {
            settled = false;  // another file took the name meanwhile: left
        }
    }
    const std::string kept = SecondName(kKept, name);
    if (::fstatat(dir, kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        // The file that stood under `name`: it goes where a file stands
        // there (itself, or the one that replaced it), and comes back where
        // none does. One whose mover still runs is its mover's: the file
        // that took the name may yet fail its proof, and the kept one is
        // then all that holds the earlier version.
        // Back under a missing name, it is the file alone: one with a name
        // elsewhere too stays where it is.
        if (KeptByItsMover(dir, kept.c_str(), st)) settled = false;
        else if (standing()) UnlinkIfSame(dir, kept.c_str(), st);
        else if (SecondNameAt(dir, kept.c_str())) settled = false;
        else if (!LinkAndUnlink(dir, kept.c_str(), name.c_str()) &&
                 !(NoHardLinks(errno) && !standing() && ::renameat(dir, kept.c_str(), dir, name.c_str()) == 0))
            settled = false;
    }
    return settled;
}

// Gives `from` the name `to` only where nothing stands under it
// (RENAME_NOREPLACE). Where the file system refuses the flag, the file
// first takes its second name beside `to` (kComing), then `to` by a hard
// link (refused when `to` stands, and the file goes back), and the second
// name goes: a kill between the steps is settled by DoorSettle. A folder,
// or a file system without hard links, is moved once nothing is seen
// under `to`.
int MoveNoReplace(int fd, const char* from, int td, const char* to)
{
    if (RenameWithFlags(fd, from, td, to, RENAME_NOREPLACE) == 0) return 0;
    if (!FlagRefused(errno)) return -1;
    struct stat st {};
    if (::fstatat(fd, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    const std::string coming = SecondName(kComing, to);
    if (!S_ISDIR(st.st_mode)) {
        SettleAt(td, to);
        if (KindAt(td, coming.c_str()) != DoorKind::Missing || KindAt(td, to) != DoorKind::Missing) {
            errno = EEXIST;
            return -1;
        }
        if (::renameat(fd, from, td, coming.c_str()) != 0) return -1;
        Step("link", coming);
        if (::linkat(td, coming.c_str(), td, to, 0) == 0) {
            Step("link", coming);
            UnlinkIfSame(td, coming.c_str(), st);
            return 0;
        }
        const int error = errno;
        // Another step that met the name settled the move meanwhile: its
        // link gave the file the name (this one then finds it standing),
        // and its second name is gone or goes now. Moved back under `from`
        // it would stand under two names, the move told failed.
        struct stat now {};
        if ((error == ENOENT || error == EEXIST) && ::fstatat(td, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && Same(now, st)) {
            UnlinkIfSame(td, coming.c_str(), st);
            return 0;
        }
        if (!NoHardLinks(error) || KindAt(td, to) != DoorKind::Missing) {
            ::renameat(td, coming.c_str(), fd, from);
            errno = error == EEXIST || !NoHardLinks(error) ? error : EEXIST;
            return -1;
        }
        return ::renameat(td, coming.c_str(), td, to);
    }
    if (::fstatat(td, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fd, from, td, to);
}

// The files that took another's place without its group or mode, until
// an operation takes them to tell the operator (DoorTakeUnkept).
std::mutex g_unkeptMutex;
std::vector<DoorUnkept> g_unkept;

// The full name of `name` in the folder open on `dir`, for the operator.
std::string FullName(int dir, const std::string& name)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(dir);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return name;
    return std::string(path, std::size_t(n)) + (n == 1 ? "" : "/") + name;
}

// Gives the file open on `fd` (made by this user) the group and the
// permission bits of `earlier`, the file whose place it takes: on a folder
// a group shares, the others go on writing it. A group this user is no
// member of cannot be given (EPERM): noted for the operator, as a mode
// refused.
void KeepGroupAndModeOf(int fd, const struct stat& earlier, int td, const std::string& to)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) return;
    int error = 0;
    bool groupLost = false;
    if (mine.st_gid != earlier.st_gid && ::fchown(fd, uid_t(-1), earlier.st_gid) != 0) {
        error = errno;
        groupLost = true;
    }
    const mode_t mode = earlier.st_mode & 0777;
    if ((mine.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0 && !error) error = errno;
    if (!error) return;
    std::lock_guard lock(g_unkeptMutex);
    g_unkept.push_back(DoorUnkept{FullName(td, to), earlier.st_gid, mode, error, groupLost, mine.st_dev, mine.st_ino});
}

// The same for the file `from` of the folder `fd` (proved to be `proof`)
// before it takes the place of the plain file standing under `to`. With
// `heldFd`, a descriptor of that very file the caller holds, the group and
// mode are given through it: the file is never opened again here, since
// closing any descriptor of a file lets go of every lock of the process
// on it (SQLite's, when the descriptor is the one SQLite holds).
void KeepGroupAndModeFor(int fd, const std::string& from, int td, const std::string& to, const struct stat& proof,
                         int heldFd = -1)
{
    struct stat earlier {};
    if (::fstatat(td, to.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(earlier.st_mode)) return;
    if (heldFd >= 0) {
        struct stat same {};
        if (::fstat(heldFd, &same) == 0 && Same(same, proof)) KeepGroupAndModeOf(heldFd, earlier, td, to);
        return;
    }
    // Reached first without opening it (a FIFO put there is never opened),
    // then opened again through that very reach once it is proved.
    const int reached = ::openat(fd, from.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (reached < 0) return;
    struct stat held {};
    if (::fstat(reached, &held) == 0 && S_ISREG(held.st_mode) && Same(held, proof)) {
        const std::string self = "/proc/self/fd/" + std::to_string(reached);
        int opened = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // Without /proc: by its name, proved again on what opened.
        if (opened < 0) opened = ::openat(fd, from.c_str(), O_RDONLY | kLook);
        struct stat same {};
        if (opened >= 0 && ::fstat(opened, &same) == 0 && Same(same, proof)) KeepGroupAndModeOf(opened, earlier, td, to);
        if (opened >= 0) ::close(opened);
    }
    ::close(reached);
}

// Where names cannot be exchanged: the earlier file under `to` is kept
// under its second name (kKept, a hard link) while `from` takes the name
// `to` and is proved; on a mismatch what took the name goes back under
// `from` and the earlier file back under `to`. Without hard links the
// earlier file cannot be kept, and the name is taken by a plain move,
// proved after it.
bool ReplaceProvedWithoutExchange(int fd, const std::string& from, int td, const std::string& to,
                                  const struct stat& proof, DoorRefusal* why)
{
    if (KindAt(td, to.c_str()) == DoorKind::Folder) return Refuse(why, to, DoorFault::NotPlainFile);
    struct stat earlier {};
    std::string keep;
    std::optional<MoverMark> mark;
    if (::fstatat(td, to.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0) {
        keep = SecondName(kKept, to);
        if (KindAt(td, keep.c_str()) != DoorKind::Missing) return Refuse(why, keep, DoorFault::Exists, EEXIST);
        // Marked as this move's through its second name, the name a
        // settling opens (a share may hold locks per name): no settling
        // removes it while the move runs. One that removed it before the
        // mark came left the earlier file under `to`: the second name is
        // made again.
        for (int tries = 0;; ++tries) {
            if (::linkat(td, to.c_str(), td, keep.c_str(), 0) != 0) {
                keep.clear();
                break;
            }
            mark.emplace(td, keep.c_str(), earlier);
            struct stat kept {};
            if (::fstatat(td, keep.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 && Same(kept, earlier)) {
                Step("link", keep);
                break;
            }
            // Nothing moved yet: the earlier file stands under `to`.
            if (tries == 2) return Refuse(why, keep, DoorFault::Failed, EAGAIN);
        }
    }
    if (::renameat(fd, from.c_str(), td, to.c_str()) != 0) {
        const int error = errno;
        if (!keep.empty()) UnlinkIfSame(td, keep.c_str(), earlier);
        return Refuse(why, from, FaultOf(error), error);
    }
    if (!keep.empty()) Step("link", keep);
    struct stat moved {};
    const bool seen = ::fstatat(td, to.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && Same(moved, proof)) {
        if (!keep.empty()) UnlinkIfSame(td, keep.c_str(), earlier);
        SyncFolders(fd, td);
        return true;
    }
    MoveNoReplace(td, to.c_str(), fd, from.c_str());
    if (!keep.empty()) ::renameat(td, keep.c_str(), td, to.c_str());
    SyncFolders(fd, td);
    return Refuse(why, from, seen && S_ISLNK(moved.st_mode) ? DoorFault::Link : DoorFault::NotPlainFile);
}

// Gives `from` of `fromFolder` the name `to` of `toFolder`, proving that
// what took the name is the file `proof` (known by the descriptor the
// caller wrote or checked) before anything under `to` is let go. A file
// standing under `to` is exchanged with it (renameat2 RENAME_EXCHANGE): it
// stays, under `from`, until the proof holds, and is then removed; on a
// mismatch the exchange is undone, the earlier file back under `to`.
// Without `replace`, nothing standing under `to` is replaced (Exists).
bool ReplaceProved(const DoorFolder& fromFolder, const std::string& from, const DoorFolder& toFolder,
                   const std::string& to, const struct stat& proof, bool replace, DoorRefusal* why, int held = -1,
                   const struct stat* known = nullptr)
{
    const int fd = fromFolder.fd(), td = toFolder.fd();
    // A move to `to` killed half way is settled before another begins.
    SettleAt(td, to);
    if (replace) KeepGroupAndModeFor(fd, from, td, to, proof, held);
    for (int tries = 0; tries < 8; ++tries) {
        // What stands under `from` is the file proved, looked at just before
        // the move: anything put there earlier is refused with nothing moved.
        struct stat source {};
        if (::fstatat(fd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
            return Refuse(why, from, FaultOf(errno), errno);
        if (!Same(source, proof))
            return Refuse(why, from, S_ISLNK(source.st_mode) ? DoorFault::Link : DoorFault::NotPlainFile);
        // The file standing under `to` is marked as this move's before the
        // exchange puts it under `from`: no cleaning of leftovers takes it
        // there while the proof may yet want it back.
        std::optional<MoverMark> mark;
        struct stat standing {};
        bool standingSeen = false;
        if (replace && ::fstatat(td, to.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0) {
            standingSeen = true;
            if (S_ISREG(standing.st_mode)) mark.emplace(td, to.c_str(), standing);
        }
        bool exchanged = false;
        if (replace && RenameWithFlags(fd, from.c_str(), td, to.c_str(), RENAME_EXCHANGE) == 0) {
            exchanged = true;
        } else if (replace && errno != ENOENT) {
            // A file system that cannot exchange names (NFS, SMB).
            if (!FlagRefused(errno)) return Refuse(why, from, FaultOf(errno), errno);
            return ReplaceProvedWithoutExchange(fd, from, td, to, proof, why);
        } else if (MoveNoReplace(fd, from.c_str(), td, to.c_str()) != 0) {
            const int error = errno;
            if (error == EEXIST && replace) continue;  // put there meanwhile: exchanged on the next try
            if (error == EEXIST) return Refuse(why, to, DoorFault::Exists, error);
            return Refuse(why, from, FaultOf(error), error);
        }
        struct stat moved {};
        if (::fstatat(td, to.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0) return Refuse(why, to, DoorFault::Failed, errno);
        struct stat earlier {};
        const bool earlierSeen = exchanged && ::fstatat(fd, from.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
        const bool earlierFolder = earlierSeen && S_ISDIR(earlier.st_mode);
        // A plain file of one name found under `to` that is not the one
        // moved: another writer gave it the name right after this move (the
        // file proved stood under `from` a moment before, and a move takes
        // whatever stands there). That save stands: it is never undone, and
        // the earlier file goes as below; the caller sees its file replaced.
        // The earlier file itself found there again was put back by another
        // writer undoing a move of its own: this file is not in place, and
        // nobody's save stands (told as not done, nothing removed).
        const bool earlierBack = (standingSeen && S_ISREG(standing.st_mode) && Same(moved, standing)) ||
                                 (known && Same(moved, *known));
        if (earlierBack) {
            SyncFolders(fd, td);
            return Refuse(why, to, DoorFault::Failed, EAGAIN);
        }
        const bool overtaken = !Same(moved, proof) && !earlierFolder && S_ISREG(moved.st_mode) && moved.st_nlink == 1;
        if (!overtaken && (!Same(moved, proof) || earlierFolder)) {
            // Something else was put under `from` (or a folder under `to`):
            // every name goes back to what it held.
            if (exchanged) ::renameat2(td, to.c_str(), fd, from.c_str(), RENAME_EXCHANGE);
            else MoveNoReplace(td, to.c_str(), fd, from.c_str());
            SyncFolders(fd, td);
            if (earlierFolder && Same(moved, proof)) return Refuse(why, to, DoorFault::NotPlainFile);
            return Refuse(why, from, S_ISLNK(moved.st_mode) ? DoorFault::Link : DoorFault::NotPlainFile);
        }
        // The earlier file under `to` is let go only now (a link is
        // removed itself).
        // Only the earlier file this move held goes: another writer's file
        // found under `from` instead is not this move's to remove.
        if (exchanged) Step("exchanged", from);
        if (earlierSeen && standingSeen && Same(earlier, standing) && (!known || Same(standing, *known)))
            UnlinkIfSame(fd, from.c_str(), standing);
        SyncFolders(fd, td);
        return true;
    }
    return Refuse(why, to, DoorFault::Exists, EEXIST);
}

// DoorRename and DoorMove: the source checked a plain file of one name,
// then moved with its proof.
bool MoveChecked(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder, std::string_view to,
                 bool replace, DoorRefusal* why)
{
    if (!DoorIsPlainName(from)) return Refuse(why, from, DoorFault::NotPlainName);
    if (!DoorIsPlainName(to)) return Refuse(why, to, DoorFault::NotPlainName);
    const std::string f(from), t(to);
    struct stat checked {};
    if (::fstatat(fromFolder.fd(), f.c_str(), &checked, AT_SYMLINK_NOFOLLOW) != 0)
        return Refuse(why, from, errno == ENOENT ? DoorFault::Missing : DoorFault::Failed, errno);
    if (S_ISLNK(checked.st_mode)) return Refuse(why, from, DoorFault::Link);
    // A second name of a file elsewhere never takes a name of the folder;
    // one a move of the door left is settled first.
    if (S_ISREG(checked.st_mode) && checked.st_nlink > 1) SettleAt(fromFolder.fd(), f);
    if (!S_ISREG(checked.st_mode) || (checked.st_nlink > 1 && SecondNameAt(fromFolder.fd(), f.c_str())))
        return Refuse(why, from, DoorFault::NotPlainFile);
    if (KindAt(toFolder.fd(), t.c_str()) == DoorKind::Folder) return Refuse(why, to, DoorFault::NotPlainFile);
    Step("rename", f);
    return ReplaceProved(fromFolder, f, toFolder, t, checked, replace, why);
}

}  // namespace

bool DoorIsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Valid UTF-8 of printable characters: no "/", no NUL nor any other
    // control character (C0, DEL, C1), no line or paragraph separator, no
    // bidirectional control, no overlong form, surrogate or code past
    // U+10FFFF.
    for (size_t i = 0; i < name.size();) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(name[at]); };
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f || lead == '/') return false;
            ++i;
            continue;
        }
        size_t more = 0;
        char32_t code = 0;
        if (lead >= 0xc2 && lead <= 0xdf) more = 1, code = lead & 0x1f;
        else if (lead >= 0xe0 && lead <= 0xef) more = 2, code = lead & 0x0f;
        else if (lead >= 0xf0 && lead <= 0xf4) more = 3, code = lead & 0x07;
        else return false;
        if (name.size() - i <= more) return false;  // cut short
        for (size_t k = 1; k <= more; ++k) {
            if ((byte(i + k) & 0xc0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3f);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff) || (code >= 0x80 && code <= 0x9f) || code == 0x2028 || code == 0x2029)
            return false;
        // No mark that turns the order a name is shown in (a name shown as
        // "2026AB.ISD" that is another file): embeddings and overrides,
        // isolates, the left-to-right, right-to-left and Arabic marks.
        if ((code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0x200e ||
            code == 0x200f || code == 0x061c)
            return false;
        i += more + 1;
    }
    return true;
}

DoorFolder& DoorFolder::operator=(DoorFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

DoorFolder::~DoorFolder()
{
    if (m_fd >= 0) ::close(m_fd);
}

DoorFolder DoorOpenSub(const DoorFolder& folder, std::string_view name, DoorRefusal* why, bool make)
{
    if (!DoorIsPlainName(name)) {
        Refuse(why, name, DoorFault::NotPlainName);
        return {};
    }
    const std::string n(name);
    bool made = false;
    if (make) {
        made = ::mkdirat(folder.fd(), n.c_str(), 0777) == 0;
        if (!made && errno != EEXIST) {
            Refuse(why, name, FaultOf(errno), errno);
            return {};
        }
    }
    const int fd = ::openat(folder.fd(), n.c_str(), O_RDONLY | O_DIRECTORY | kLook);
    if (fd >= 0 && made) DoorOpenToGroupIn(fd, folder.fd(), 0777);
    if (fd < 0) {
        const int error = errno;
        switch (KindAt(folder.fd(), n.c_str())) {
        case DoorKind::Link: Refuse(why, name, DoorFault::Link, error); break;
        case DoorKind::File:
        case DoorKind::Other: Refuse(why, name, DoorFault::NotFolder, error); break;
        default: Refuse(why, name, FaultOf(error), error);
        }
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        Refuse(why, name, DoorFault::NotFolder);
        return {};
    }
    return DoorFolder(fd);
}

DoorFolder DoorOpenFolder(const std::string& root, std::string_view rel, DoorRefusal* why, bool make)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refuse(why, root, FaultOf(errno), errno);
        return {};
    }
    DoorFolder at(fd);
    std::string walked;
    size_t from = 0;
    while (from < rel.size()) {
        size_t slash = rel.find('/', from);
        if (slash == std::string_view::npos) slash = rel.size();
        const std::string_view part = rel.substr(from, slash - from);
        from = slash + 1;
        if (part.empty()) continue;
        walked += walked.empty() ? std::string(part) : "/" + std::string(part);
        DoorFolder next = DoorOpenSub(at, part, why, make);
        if (!next.valid()) {
            if (why) why->name = walked;
            return {};
        }
        at = std::move(next);
    }
    return at;
}

DoorFolder DoorOpenPathFolder(const std::string& path, std::string* name, DoorRefusal* why)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        Refuse(why, path, DoorFault::NotPlainName);
        return {};
    }
    // "." and ".." taken by their letters: with no link on the way, the
    // letters name the very folder the system would reach.
    std::string full = path;
    if (full.front() != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here)) {
            Refuse(why, ".", DoorFault::Failed, errno);
            return {};
        }
        full = std::string(here) + "/" + full;
    }
    full = std::filesystem::path(full).lexically_normal().string();
    const std::size_t slash = full.rfind('/');
    const std::string last = full.substr(slash + 1);
    if (!DoorIsPlainName(last)) {
        Refuse(why, path, DoorFault::NotPlainName);
        return {};
    }
    if (name) *name = last;
    // The folders on the way are only passed through (O_PATH: the right to
    // pass, as a lookup by path needs, not to read); the archive's own
    // folder is opened for reading.
    std::vector<std::string> parts;
    for (std::size_t from = 1; from < slash;) {
        std::size_t next = full.find('/', from);
        if (next == std::string::npos || next > slash) next = slash;
        if (next > from) parts.push_back(full.substr(from, next - from));
        from = next + 1;
    }
    DoorFolder at(::open("/", (parts.empty() ? O_RDONLY | O_NONBLOCK : O_PATH) | O_DIRECTORY | O_CLOEXEC));
    if (!at.valid()) {
        Refuse(why, "/", DoorFault::Failed, errno);
        return {};
    }
    std::string walked;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        walked += "/" + parts[i];
        const bool last = i + 1 == parts.size();
        const int fd = ::openat(at.fd(), parts[i].c_str(),
                                (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            switch (KindAt(at.fd(), parts[i].c_str())) {
            case DoorKind::Link: Refuse(why, walked, DoorFault::Link, error); break;
            case DoorKind::File:
            case DoorKind::Other: Refuse(why, walked, DoorFault::NotFolder, error); break;
            default: Refuse(why, walked, FaultOf(error), error);
            }
            return {};
        }
        at = DoorFolder(fd);
    }
    return at;
}

bool DoorSplit(const std::string& root, const std::string& path, std::string* folders, std::string* name)
{
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0 ||
        (base != "/" && path[base.size()] != '/'))
        return false;
    std::vector<std::string> parts;
    size_t from = base.size();
    while (from < path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part.empty()) continue;
        if (!DoorIsPlainName(part)) return false;
        parts.push_back(part);
    }
    if (parts.empty()) return false;
    std::string joined;
    for (size_t i = 0; i + 1 < parts.size(); ++i) joined += (i ? "/" : "") + parts[i];
    if (folders) *folders = joined;
    if (name) *name = parts.back();
    return true;
}

int DoorOpenFile(const DoorFolder& folder, std::string_view name, int flags, DoorRefusal* why, off_t maxSize)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName), -1;
    const std::string n(name);
    const bool truncate = (flags & O_TRUNC) != 0;
    const int access = flags & O_ACCMODE;
    // What is not a plain file is refused by its kind before any open: a
    // FIFO opened even without waiting would let its writer go.
    // A move of the door killed half way at the name is settled first
    // where the file is to be written, or is missing.
    DoorKind before = KindAt(folder.fd(), n.c_str());
    if (access != O_RDONLY || before == DoorKind::Missing) {
        SettleAt(folder.fd(), n);
        before = KindAt(folder.fd(), n.c_str());
    }
    if (before == DoorKind::Link) return Refuse(why, name, DoorFault::Link, ELOOP), -1;
    if (before == DoorKind::Folder || before == DoorKind::Other)
        return Refuse(why, name, DoorFault::NotPlainFile), -1;
    const int fd = ::openat(folder.fd(), n.c_str(), access | (flags & O_APPEND) | kLook);
    if (fd < 0) {
        const int error = errno;
        const DoorKind kind = KindAt(folder.fd(), n.c_str());
        // A FIFO without a reader refuses a writer with ENXIO: not a file either.
        if (kind == DoorKind::Link) return Refuse(why, name, DoorFault::Link, error), -1;
        if (kind == DoorKind::Folder || kind == DoorKind::Other)
            return Refuse(why, name, DoorFault::NotPlainFile, error), -1;
        return Refuse(why, name, FaultOf(error), error), -1;
    }
    struct stat st {};
    // A second name of a file elsewhere is not written through either (a
    // count the file system cached is looked at again).
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && access != O_RDONLY && st.st_nlink > 1 &&
        !DoorHasSecondName(fd))
        st.st_nlink = 1;
    if (!S_ISREG(st.st_mode) || (access != O_RDONLY && st.st_nlink > 1)) {
        ::close(fd);
        return Refuse(why, name, DoorFault::NotPlainFile), -1;
    }
    if (maxSize >= 0 && st.st_size > maxSize) {
        ::close(fd);
        return Refuse(why, name, DoorFault::TooLarge), -1;
    }
    if (truncate && access != O_RDONLY && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(why, name, DoorFault::Failed, error), -1;
    }
    Blocking(fd);
    return fd;
}

int DoorMakeFile(const DoorFolder& folder, std::string_view name, DoorRefusal* why, mode_t mode)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName), -1;
    const std::string n(name);
    const int fd = ::openat(folder.fd(), n.c_str(), O_WRONLY | O_CREAT | O_EXCL | kLook, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST && KindAt(folder.fd(), n.c_str()) == DoorKind::Link)
            return Refuse(why, name, DoorFault::Link, error), -1;
        return Refuse(why, name, FaultOf(error), error), -1;
    }
    DoorOpenToGroupIn(fd, folder.fd(), mode);
    Blocking(fd);
    return fd;
}

bool DoorIsGroupsFolder(const struct stat& folder)
{
    if (!S_ISDIR(folder.st_mode)) return false;
    return (folder.st_mode & S_ISGID) || ((folder.st_mode & S_IWGRP) && folder.st_gid != ::getegid());
}

void DoorOpenToGroup(int fd, const struct stat& folder, mode_t asked)
{
    if (fd < 0 || !DoorIsGroupsFolder(folder)) return;
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_uid != ::geteuid()) return;
    if (made.st_gid != folder.st_gid) {
        // Not the group's, and not to be made so: the umask rules.
        if (::fchown(fd, uid_t(-1), folder.st_gid) != 0 || ::fstat(fd, &made) != 0 || made.st_gid != folder.st_gid)
            return;
    }
    const mode_t bits = asked & (S_ISDIR(made.st_mode) ? mode_t(S_IRWXG) : mode_t(S_IRGRP | S_IWGRP));
    if ((made.st_mode & bits) != bits) ::fchmod(fd, (made.st_mode & 07777) | bits);
}

void DoorOpenToGroupIn(int fd, int folderFd, mode_t asked)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0) DoorOpenToGroup(fd, folder, asked);
}

void DoorOpenToGroupBeside(int fd, const std::string& path, mode_t asked)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                           : path.substr(0, slash);
    struct stat at {};
    if (::stat(folder.c_str(), &at) == 0) DoorOpenToGroup(fd, at, asked);
}

DoorAccess DoorAccessOf(const DoorFolder& folder, std::string_view name, struct stat* st)
{
    struct stat own {};
    if (!st) st = &own;
    if (name.empty()) {
        if (::fstat(folder.fd(), st) != 0) return DoorAccess::Missing;
        return ::faccessat(folder.fd(), ".", W_OK | X_OK, AT_EACCESS) == 0 || errno != EACCES ? DoorAccess::Allowed
                                                                                               : DoorAccess::Refused;
    }
    if (!DoorIsPlainName(name)) return DoorAccess::Missing;
    const std::string n(name);
    if (::fstatat(folder.fd(), n.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st->st_mode))
        return DoorAccess::Missing;
    return ::faccessat(folder.fd(), n.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES
               ? DoorAccess::Allowed
               : DoorAccess::Refused;
}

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

bool DoorReadWhole(const DoorFolder& folder, std::string_view name, std::string* bytes, off_t maxSize,
                   DoorRefusal* why)
{
    const int fd = DoorOpenFile(folder, name, O_RDONLY, why, maxSize);
    return fd >= 0 && ReadOpened(fd, name, bytes, maxSize, why);
}

bool DoorWriteWhole(const DoorFolder& folder, std::string_view name, std::string_view bytes, DoorRefusal* why,
                    bool forced)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName);
    const std::string n(name);
    switch (KindAt(folder.fd(), n.c_str())) {
    case DoorKind::Link: return Refuse(why, name, DoorFault::Link);
    case DoorKind::Folder:
    case DoorKind::Other: return Refuse(why, name, DoorFault::NotPlainFile);
    default: break;
    }
    std::string temporary;
    DoorRefusal made;
    const int fd = DoorMakeTemporary(folder, name, &temporary, &made);
    if (fd < 0) return Refuse(why, name, made.fault == DoorFault::Exists ? DoorFault::Exists : DoorFault::Failed, made.error);
    // Its lock lasts until it has its name (on a second descriptor of it,
    // closed on return): no cleaner takes it for left over meanwhile.
    const struct Held {
        int fd;
        ~Held() { if (fd >= 0) ::close(fd); }
    } held{::fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    // The file written is known by its descriptor: what takes the name
    // must be it.
    struct stat written {};
    if (::fstat(fd, &written) != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(why, name, DoorFault::Failed, error);
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && (!forced || ::fsync(fd) == 0);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        UnlinkIfSame(folder.fd(), temporary.c_str(), written);
        return Refuse(why, name, DoorFault::Failed, error);
    }
    Step("rename", temporary);
    DoorRefusal moved;
    if (!ReplaceProved(folder, temporary, folder, n, written, true, &moved, held.fd)) {
        UnlinkIfSame(folder.fd(), temporary.c_str(), written);
        return Refuse(why, name, moved.fault, moved.error);
    }
    if (forced) ::fsync(folder.fd());
    return true;
}

bool DoorRename(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder, std::string_view to,
                DoorRefusal* why)
{
    return MoveChecked(fromFolder, from, toFolder, to, true, why);
}

namespace {

bool MoveOpened(int fd, const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                std::string_view to, bool replace, DoorRefusal* why, const struct stat* known = nullptr)
{
    if (!DoorIsPlainName(from)) return Refuse(why, from, DoorFault::NotPlainName);
    if (!DoorIsPlainName(to)) return Refuse(why, to, DoorFault::NotPlainName);
    struct stat written {};
    if (::fstat(fd, &written) != 0) return Refuse(why, from, DoorFault::Failed, errno);
    const std::string f(from), t(to);
    if (S_ISREG(written.st_mode) && written.st_nlink > 1) SettleAt(fromFolder.fd(), f);
    if (!S_ISREG(written.st_mode) || written.st_nlink == 0 || (written.st_nlink > 1 && DoorHasSecondName(fd)))
        return Refuse(why, from, DoorFault::NotPlainFile);
    if (KindAt(toFolder.fd(), t.c_str()) == DoorKind::Folder) return Refuse(why, to, DoorFault::NotPlainFile);
    Step("rename", f);
    return ReplaceProved(fromFolder, f, toFolder, t, written, replace, why, fd, known);
}

}  // namespace

bool DoorRenameOpened(int fd, const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                      std::string_view to, DoorRefusal* why, const struct stat* earlier)
{
    return MoveOpened(fd, fromFolder, from, toFolder, to, true, why, earlier);
}

bool DoorMoveOpened(int fd, const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                    std::string_view to, DoorRefusal* why)
{
    return MoveOpened(fd, fromFolder, from, toFolder, to, false, why);
}

bool DoorMove(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder, std::string_view to,
              DoorRefusal* why)
{
    return MoveChecked(fromFolder, from, toFolder, to, false, why);
}

bool DoorMoveFolder(const DoorFolder& folder, std::string_view from, std::string_view to, DoorRefusal* why)
{
    if (!DoorIsPlainName(from)) return Refuse(why, from, DoorFault::NotPlainName);
    if (!DoorIsPlainName(to)) return Refuse(why, to, DoorFault::NotPlainName);
    const std::string f(from), t(to);
    switch (KindAt(folder.fd(), f.c_str())) {
    case DoorKind::Folder: break;
    case DoorKind::Missing: return Refuse(why, from, DoorFault::Missing, ENOENT);
    case DoorKind::Link: return Refuse(why, from, DoorFault::Link);
    default: return Refuse(why, from, DoorFault::NotFolder);
    }
    Step("rename", f);
    if (MoveNoReplace(folder.fd(), f.c_str(), folder.fd(), t.c_str()) != 0) {
        const int error = errno;
        return Refuse(why, error == EEXIST ? to : from, FaultOf(error), error);
    }
    // Something else put under `from` meanwhile goes back.
    if (KindAt(folder.fd(), t.c_str()) != DoorKind::Folder) {
        MoveNoReplace(folder.fd(), t.c_str(), folder.fd(), f.c_str());
        return Refuse(why, from, DoorFault::NotFolder);
    }
    ::fsync(folder.fd());
    return true;
}

bool DoorRemove(const DoorFolder& folder, std::string_view name, DoorRefusal* why)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName);
    const std::string n(name);
    const DoorKind kind = KindAt(folder.fd(), n.c_str());
    if (kind == DoorKind::Missing) return true;
    if (kind == DoorKind::Folder) return Refuse(why, name, DoorFault::NotPlainFile);
    if (::unlinkat(folder.fd(), n.c_str(), 0) != 0 && errno != ENOENT) return Refuse(why, name, DoorFault::Failed, errno);
    return true;
}

bool DoorRemoveFolder(const DoorFolder& folder, std::string_view name, DoorRefusal* why)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName);
    const std::string n(name);
    switch (KindAt(folder.fd(), n.c_str())) {
    case DoorKind::Missing: return true;
    case DoorKind::Folder: break;
    case DoorKind::Link: return Refuse(why, name, DoorFault::Link);
    default: return Refuse(why, name, DoorFault::NotFolder);
    }
    const int fd = ::openat(folder.fd(), n.c_str(), O_RDONLY | O_DIRECTORY | kLook);
    if (fd < 0) {
        const int error = errno;
        return Refuse(why, name, KindAt(folder.fd(), n.c_str()) == DoorKind::Link ? DoorFault::Link : FaultOf(error),
                      error);
    }
    // Nothing is removed unless the whole tree is on the data folder's own
    // mount: a folder mounted (or bind-mounted) within is refused by name.
    Mount mount;
    if (!MountOf(folder.fd(), &mount)) {
        const int error = errno;
        ::close(fd);
        return Refuse(why, name, DoorFault::Failed, error);
    }
    mount.root = false;  // the folder holding it may be a mount point itself
    if (!CheckTree(fd, mount, 1, n, why)) {
        ::close(fd);
        return false;
    }
    DoorRefusal inner;
    if (!Empty(fd, mount, 1, &inner))
        return Refuse(why, inner.name.empty() ? n : n + "/" + inner.name, inner.fault, inner.error);
    if (::unlinkat(folder.fd(), n.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return Refuse(why, name, DoorFault::Failed, errno);
    ::fsync(folder.fd());
    return true;
}

bool DoorListFiles(const DoorFolder& folder, std::vector<std::string>* names, DoorRefusal* why,
                   std::string_view prefix)
{
    return DoorListNamed(
        folder, DoorKind::File, [prefix](std::string_view name) { return name.substr(0, prefix.size()) == prefix; },
        names, why);
}

namespace {

// Reads the entries of `folder` but "." and "..", handing each to `visit`
// with the descriptor of the folder read, until it answers false. False
// (refused) when the folder cannot be opened or its reading fails: a
// folder half read is never taken for one read whole.
bool EachDoorEntry(const DoorFolder& folder, const std::function<bool(int fd, const dirent& entry)>& visit,
                   DoorRefusal* why)
{
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Refuse(why, ".", DoorFault::Failed, errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return Refuse(why, ".", DoorFault::Failed, error);
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            error = errno;
            break;
        }
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (!visit(fd, *e)) break;
    }
    ::closedir(dir);
    if (error != 0) return Refuse(why, ".", DoorFault::Failed, error);
    return true;
}

}  // namespace

bool DoorListNamed(const DoorFolder& folder, DoorKind kind, const std::function<bool(std::string_view name)>& wanted,
                   std::vector<std::string>* names, DoorRefusal* why)
{
    const unsigned char type = kind == DoorKind::File ? DT_REG : kind == DoorKind::Folder ? DT_DIR : DT_UNKNOWN;
    std::vector<std::string> out;
    // Only the names asked for are looked at: a folder of many files costs
    // the reading of their names, not a look at each.
    const bool read = EachDoorEntry(
        folder,
        [&](int fd, const dirent& e) {
            const std::string_view name(e.d_name);
            if (!wanted(name)) return true;
            if (type != DT_UNKNOWN && (e.d_type == type || (e.d_type == DT_UNKNOWN && KindAt(fd, e.d_name) == kind)))
                out.emplace_back(name);
            return true;
        },
        why);
    if (!read) return false;
    if (names) *names = std::move(out);
    return true;
}

bool DoorReadEmpty(const DoorFolder& folder, bool* empty)
{
    bool none = true;
    if (!EachDoorEntry(
            folder,
            [&](int, const dirent&) {
                none = false;
                return false;
            },
            nullptr))
        return false;
    if (empty) *empty = none;
    return true;
}

bool DoorListEntries(const DoorFolder& folder, std::vector<std::string>* names, DoorRefusal* why)
{
    std::vector<std::string> out;
    if (!EachDoorEntry(
            folder,
            [&](int, const dirent& e) {
                out.emplace_back(e.d_name);
                return true;
            },
            why))
        return false;
    if (names) *names = std::move(out);
    return true;
}

DoorKind DoorKindOf(const DoorFolder& folder, std::string_view name)
{
    if (!DoorIsPlainName(name)) return DoorKind::Missing;
    return KindAt(folder.fd(), std::string(name).c_str());
}

bool DoorSyncFolder(const DoorFolder& folder)
{
    return ::fsync(folder.fd()) == 0;
}

int DoorOpenOutside(const std::string& path, DoorRefusal* why, off_t maxSize)
{
    if (path.empty() || path.find('\0') != std::string::npos) return Refuse(why, path, DoorFault::NotPlainName), -1;
    // A link is resolved once, relative to its own folder: what it names
    // must be the plain file itself (a link to a link is refused).
    std::string target = path;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return Refuse(why, path, FaultOf(errno), errno), -1;
    if (S_ISLNK(named.st_mode)) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || std::size_t(n) >= sizeof buffer) return Refuse(why, path, DoorFault::Failed, n < 0 ? errno : 0), -1;
        target.assign(buffer, std::size_t(n));
        if (target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    struct stat seen {};
    if (::lstat(target.c_str(), &seen) != 0) return Refuse(why, path, FaultOf(errno), errno), -1;
    if (S_ISLNK(seen.st_mode)) return Refuse(why, path, DoorFault::Link, ELOOP), -1;
    if (!S_ISREG(seen.st_mode)) return Refuse(why, path, DoorFault::NotPlainFile), -1;
    const int fd = ::open(target.c_str(), O_RDONLY | kLook);
    if (fd < 0) {
        const int error = errno;
        return Refuse(why, path, error == ELOOP ? DoorFault::Link : FaultOf(error), error), -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refuse(why, path, DoorFault::NotPlainFile), -1;
    }
    if (maxSize >= 0 && st.st_size > maxSize) {
        ::close(fd);
        return Refuse(why, path, DoorFault::TooLarge), -1;
    }
    Blocking(fd);
    return fd;
}

bool DoorReadOutside(const std::string& path, std::string* bytes, off_t maxSize, DoorRefusal* why)
{
    const int fd = DoorOpenOutside(path, why, maxSize);
    return fd >= 0 && ReadOpened(fd, path, bytes, maxSize, why);
}

void DoorRefuseRenameFlags(bool refuse)
{
    RenameFlagsRefused() = refuse;
}

void DoorSetStepHook(std::function<void(const char* step, const std::string& name)> hook)
{
    StepHook() = std::move(hook);
}

bool DoorSettle(const DoorFolder& folder, std::string_view name)
{
    if (!DoorIsPlainName(name)) return false;
    return SettleAt(folder.fd(), std::string(name));
}

bool DoorSettleFolder(const DoorFolder& folder)
{
    std::vector<std::string> names;
    if (!DoorListFiles(folder, &names, nullptr, kDoorSecondName)) return false;
    bool settled = true;
    for (const std::string& second : names) {
        const std::string_view rest = std::string_view(second).substr(kDoorSecondName.size());
        for (const std::string_view kind : {std::string_view(kComing), std::string_view(kKept)})
            if (rest.substr(0, kind.size()) == kind && DoorIsPlainName(rest.substr(kind.size())) &&
                !SettleAt(folder.fd(), std::string(rest.substr(kind.size()))))
                settled = false;
    }
    return settled;
}

std::string DoorLinkLeftFor(const DoorFolder& folder, std::string_view name)
{
    if (!DoorIsPlainName(name)) return {};
    for (const char* kind : {kComing, kKept}) {
        const std::string second = SecondName(kind, std::string(name));
        if (KindAt(folder.fd(), second.c_str()) == DoorKind::File && SecondNameAt(folder.fd(), second.c_str()))
            return second;
    }
    return {};
}

bool DoorHasSecondName(int fd)
{
    return SecondNameAt(fd, "", AT_EMPTY_PATH);
}

void DoorKeepGroupAndMode(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                          std::string_view to)
{
    if (!DoorIsPlainName(from) || !DoorIsPlainName(to)) return;
    const std::string f(from), t(to);
    struct stat proof {};
    if (::fstatat(fromFolder.fd(), f.c_str(), &proof, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(proof.st_mode)) return;
    KeepGroupAndModeFor(fromFolder.fd(), f, toFolder.fd(), t, proof);
}

std::vector<DoorUnkept> DoorTakeUnkept()
{
    std::lock_guard lock(g_unkeptMutex);
    return std::exchange(g_unkept, {});
}

std::vector<DoorUnkept> DoorTakeUnkeptOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    std::lock_guard lock(g_unkeptMutex);
    std::vector<DoorUnkept> taken;
    const auto of = [&st](const DoorUnkept& u) { return u.device == st.st_dev && u.inode == st.st_ino; };
    std::copy_if(g_unkept.begin(), g_unkept.end(), std::back_inserter(taken), of);
    g_unkept.erase(std::remove_if(g_unkept.begin(), g_unkept.end(), of), g_unkept.end());
    return taken;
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
    if (::fstat(fd, &opened) != 0 || !Same(opened, named) || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Refuse(why, name, DoorFault::NotPlainFile);
    }
    // What kept it: EAGAIN held (by a taker of the turn or another
    // remover), EACCES not this user's to remove, ENOLCK no locks here.
    int kept = 0;
    if (const int locked = LockOpened(fd, F_RDLCK); locked != 0) {
        kept = DoorLockHeldElsewhere(locked) ? EAGAIN : ENOLCK;
    } else if (const int flocked = DoorFlock(fd, LOCK_EX | LOCK_NB); flocked != 0) {
        // Refused on a descriptor open for reading only (EBADF: a share
        // whose flock needs one open for writing): not this user's.
        kept = DoorLockHeldElsewhere(flocked) ? EAGAIN : !forWriting && flocked == EBADF ? EACCES : ENOLCK;
    } else {
        const bool removed = ::fstatat(folder.fd(), n.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                             Same(named, opened) && ::unlinkat(folder.fd(), n.c_str(), 0) == 0;
        const int error = errno;
        struct stat now {};
        gone = ::fstatat(folder.fd(), n.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ? errno == ENOENT : !Same(now, opened);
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
