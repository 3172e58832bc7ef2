#include "isam/file_door.h"

#include "isam/file_door_inner.h"
#include "isam/file_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The door's moves: a name given to a file only once the file is proved,
// the earlier file let go after; on a file system without renameat2's flags
// the move in two steps, its second names and their settling; the group and
// bits of the file replaced, kept or noted.

using namespace door_inner;

namespace {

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
    const bool marked = ::fstat(fd, &opened) == 0 && DoorSameFile(opened, named) &&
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
        if (::fstat(m_fd, &opened) != 0 || !DoorSameFile(opened, earlier) ||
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
        if ((error == ENOENT || error == EEXIST) && ::fstatat(td, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && DoorSameFile(now, st)) {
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
        if (::fstat(heldFd, &same) == 0 && DoorSameFile(same, proof)) KeepGroupAndModeOf(heldFd, earlier, td, to);
        return;
    }
    // Reached first without opening it (a FIFO put there is never opened),
    // then opened again through that very reach once it is proved.
    const int reached = ::openat(fd, from.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (reached < 0) return;
    struct stat held {};
    if (::fstat(reached, &held) == 0 && S_ISREG(held.st_mode) && DoorSameFile(held, proof)) {
        const std::string self = "/proc/self/fd/" + std::to_string(reached);
        int opened = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // Without /proc: by its name, proved again on what opened.
        if (opened < 0) opened = ::openat(fd, from.c_str(), O_RDONLY | kLook);
        struct stat same {};
        if (opened >= 0 && ::fstat(opened, &same) == 0 && DoorSameFile(same, proof)) KeepGroupAndModeOf(opened, earlier, td, to);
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
            if (::fstatat(td, keep.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 && DoorSameFile(kept, earlier)) {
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
    if (seen && DoorSameFile(moved, proof)) {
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
        if (!DoorSameFile(source, proof))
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
        const bool earlierBack = (standingSeen && S_ISREG(standing.st_mode) && DoorSameFile(moved, standing)) ||
                                 (known && DoorSameFile(moved, *known));
        if (earlierBack) {
            SyncFolders(fd, td);
            return Refuse(why, to, DoorFault::Failed, EAGAIN);
        }
        const bool overtaken = !DoorSameFile(moved, proof) && !earlierFolder && S_ISREG(moved.st_mode) && moved.st_nlink == 1;
        if (!overtaken && (!DoorSameFile(moved, proof) || earlierFolder)) {
            // Something else was put under `from` (or a folder under `to`):
            // every name goes back to what it held.
            if (exchanged) ::renameat2(td, to.c_str(), fd, from.c_str(), RENAME_EXCHANGE);
            else MoveNoReplace(td, to.c_str(), fd, from.c_str());
            SyncFolders(fd, td);
            if (earlierFolder && DoorSameFile(moved, proof)) return Refuse(why, to, DoorFault::NotPlainFile);
            return Refuse(why, from, S_ISLNK(moved.st_mode) ? DoorFault::Link : DoorFault::NotPlainFile);
        }
        // The earlier file under `to` is let go only now (a link is
        // removed itself).
        // Only the earlier file this move held goes: another writer's file
        // found under `from` instead is not this move's to remove.
        if (exchanged) Step("exchanged", from);
        if (earlierSeen && standingSeen && DoorSameFile(earlier, standing) && (!known || DoorSameFile(standing, *known)))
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

namespace door_inner {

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
        } else if (DoorSameFile(target, st)) {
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

}  // namespace door_inner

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

void DoorRefuseRenameFlags(bool refuse)
{
    RenameFlagsRefused() = refuse;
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
