#pragma once
// The one door to the files of the data folder, the program's folder and the
// folders under them. The folder may be on a share other computers write: a
// name in it may be a symbolic link to anywhere, a FIFO that never answers,
// a device. Every operation here works relative to a descriptor of a folder
// reached one plain name at a time from a root the program was given
// (openat with O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC for each name), checks on
// the descriptor it opened that it holds what was expected (a plain file, a
// folder), and refuses by name anything else: nothing is followed, nothing
// waited on, nothing changed.
//
// Plain C++ and POSIX, so that the record engine uses it too; the folders
// above turn a refusal into the operator's words.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Why the door refused.
enum class DoorFault {
    None,
    NotPlainName,  // empty, ".", "..", holds "/", a control character or bytes that are no UTF-8
    Link,          // a symbolic link stands under the name
    NotPlainFile,  // a folder, a FIFO, a device, a socket where a file was expected
    NotFolder,     // anything but a folder where a folder was expected
    Missing,       // nothing under the name
    Exists,        // something already under a name to be made new
    TooLarge,      // a file past the size the caller allows
    TooDeep,       // folders nested deeper than the door walks
    OtherMount,    // a folder on another file system, or a mount point
    Failed,        // the system refused (errno in `error`)
};

// What a refused operation tells: the name refused (as the caller gave it,
// folder included), the fault and the system's errno.
struct DoorRefusal {
    std::string name;
    DoorFault fault = DoorFault::None;
    int error = 0;
    bool refused() const { return fault != DoorFault::None; }
};

// True for a plain name of a folder: not empty, not "." nor "..", valid
// UTF-8 of printable characters (no "/", no NUL, no line end or any other
// control character). The one rule every name the program takes from
// outside (a zip, a journal, a listing, a record) passes first
// (platform/PlainFiles.h, IsOutsideFileName).
bool DoorIsPlainName(std::string_view name);

// A descriptor of a folder, closed with it.
class DoorFolder {
public:
    DoorFolder() = default;
    explicit DoorFolder(int fd) : m_fd(fd) {}
    DoorFolder(DoorFolder&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    DoorFolder& operator=(DoorFolder&& other) noexcept;
    DoorFolder(const DoorFolder&) = delete;
    DoorFolder& operator=(const DoorFolder&) = delete;
    ~DoorFolder();
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The folder holding `path` (absolute, or relative to the working folder),
// reached from "/" (or ".") one plain name at a time: a link anywhere on the
// way is refused, as SQLite's own opening of the engine's files refuses it.
// `name` is the path's last name. For the record engine, whose archives are
// named by their full paths under the data folder's real path.
DoorFolder DoorOpenPathFolder(const std::string& path, std::string* name, DoorRefusal* why);

// Opens the folder `root` (the data folder, the program's folder: the name
// the program was given, which may itself be a link the installer made),
// then each name of `rel` ("a/b", "" for the root itself) beneath it
// without following a link. With `make`, missing folders of `rel` are made
// (mode 0777 less the umask). Invalid and `why` filled on a refusal.
DoorFolder DoorOpenFolder(const std::string& root, std::string_view rel, DoorRefusal* why, bool make = false);
// One folder `name` beneath `folder`, made first when `make`.
DoorFolder DoorOpenSub(const DoorFolder& folder, std::string_view name, DoorRefusal* why, bool make = false);

// Splits `path` under `root` (both absolute, `root` may end with "/") into
// the folders between them and the last name: "root/a/b/c" gives "a/b" and
// "c". False when `path` is not beneath `root` or a part is no plain name.
bool DoorSplit(const std::string& root, const std::string& path, std::string* folders, std::string* name);

// Opens the plain file `name` of `folder` for reading (flags O_RDONLY) or
// writing (O_WRONLY / O_RDWR, never O_CREAT: see DoorMakeFile); its size at
// most `maxSize` (negative: no bound). The descriptor, blocking again, or -1
// and `why`.
int DoorOpenFile(const DoorFolder& folder, std::string_view name, int flags, DoorRefusal* why, off_t maxSize = -1);
// Makes the new file `name` (O_CREAT | O_EXCL: nothing may stand under the
// name, a link neither); a descriptor open for writing, or -1 and `why`.
// In a group's folder it is the group's (DoorOpenToGroup).
int DoorMakeFile(const DoorFolder& folder, std::string_view name, DoorRefusal* why, mode_t mode = 0666);

// Reads the plain file `name` whole, at most `maxSize` bytes.
bool DoorReadWhole(const DoorFolder& folder, std::string_view name, std::string* bytes, off_t maxSize,
                   DoorRefusal* why);
// The temporary files of the writes of `name` (a whole-file write, a
// save of platform/WholeFile.h, a file of a set): one scheme for every
// writer, ".<name>.<k>.tmp", k a slot from 0 to kDoorTemporarySlots - 1, so
// that what a killed write left is found by its name alone, never by
// reading the folder. A writer holds a lock on its temporary file (a write
// lock of its open file description) from its creation until the file has
// its name or is gone: a temporary file whose lock another process takes
// was left by a process that ended.
constexpr int kDoorTemporarySlots = 8;
std::string DoorTemporaryName(std::string_view name, int slot);
// Whether `temporary` is a temporary name of `name` in that scheme.
bool DoorIsTemporaryOf(std::string_view temporary, std::string_view name);
// Makes the temporary file of a write of `name` (O_CREAT | O_EXCL, `mode`)
// in the first slot free, a leftover met on the way removed first, and
// locks it as this writer's. The descriptor, open for writing and locked,
// and its name in `*temporary`; or -1 and `why`: Exists when every slot is
// held by a write still running (or by a file no lock can tell abandoned);
// Failed with ENOLCK when the file system refuses the writer's lock (no
// file is left made then).
int DoorMakeTemporary(const DoorFolder& folder, std::string_view name, std::string* temporary, DoorRefusal* why,
                      mode_t mode = 0666);
// Removes what killed writes of `name` left under its temporary names,
// each name looked at by itself: a plain file no writer holds, a link (the
// link itself), a FIFO or any other special file. A folder is left, and so
// is the temporary file of a write still running. Where the file system
// keeps no locks, a plain file is left too: no one can tell it abandoned.
void DoorRemoveLeftovers(const DoorFolder& folder, std::string_view name);

// Writes `bytes` whole as `name` through the one whole write of the file
// layer (isam/file_write.h, DoorWholeWrite): a new temporary file beside
// it, written, forced to the disk, and given the name by an exchange of
// names proved on its descriptor: the earlier file is let go only once the
// file written stands under the name. A link, a folder or anything but a
// plain file under the name is refused first, never followed nor
// replaced; then the folder is forced to the disk. The name holds the old
// bytes or the new ones. Unless `forced` (a file that is forced to the
// disk later, whole, by its caller), neither the file nor the folder is
// forced.
bool DoorWriteWhole(const DoorFolder& folder, std::string_view name, std::string_view bytes, DoorRefusal* why,
                    bool forced = true);

// Moves the plain file `from` of `fromFolder` (one name: not a second name
// of a file elsewhere) to `to` of `toFolder`. A file under `to` is not
// replaced before the move is proved: the two names are exchanged
// (renameat2 RENAME_EXCHANGE), what then stands under `to` is proved to be
// the file checked (the same device and inode), and only then is the
// earlier file, now under `from`, removed. Anything else put under `from`
// meanwhile, or a folder under `to`, undoes the exchange and is refused:
// every name holds what it held. A file system that cannot exchange names
// moves with renameat and proves after it.
bool DoorRename(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder, std::string_view to,
                DoorRefusal* why);
// The same move, the file proved being the one open on `fd` (a file the
// caller wrote, or the one SQLite holds): whatever stands under `from` when
// it is moved. The group and mode it keeps are given through `fd`: the file
// is never opened again, so that no lock of the process on it is let go.
// `earlier` (when given) is the file the caller found under `to` before it
// wrote: found there again after the move, it was put back by another
// writer (refused, Failed with EAGAIN, nothing removed); and the file the
// exchange takes away from `to` is removed only when it is that one.
bool DoorRenameOpened(int fd, const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                      std::string_view to, DoorRefusal* why, const struct stat* earlier = nullptr);
// The same move where nothing may stand under `to`, the file proved being
// the one open on `fd`.
bool DoorMoveOpened(int fd, const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                    std::string_view to, DoorRefusal* why);
// The same move where nothing may stand under `to` (Exists otherwise):
// nothing is replaced, nothing removed.
bool DoorMove(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder, std::string_view to,
              DoorRefusal* why);
// Gives the folder `from` of `folder` the new name `to` beside it; nothing
// standing under `to` is replaced (Exists), and a link or anything but a
// folder under `from` is refused.
bool DoorMoveFolder(const DoorFolder& folder, std::string_view from, std::string_view to, DoorRefusal* why);
// Where a file system refuses renameat2's flags (NFS, SMB), a move takes
// two steps, and between them the file stands under a second name of one
// scheme, in the folder of the name it stands for:
//   kDoorSecondName + "new." + name: the file coming to `name`;
//   kDoorSecondName + "old." + name: the file that stood under `name`,
//   kept until the one replacing it is proved.
// A move killed between its steps leaves them; every step of the door that
// meets `name` (a move to or from it, a write, a save) settles them first
// (DoorSettle), as does the opening of an archive.
inline constexpr std::string_view kDoorSecondName = ".zundo-door.";
// Finishes or undoes what a move of the door left half done at `name` of
// `folder`: a file coming to `name` takes it where nothing stands there
// and loses its second name where it already stands; a file kept from
// under `name` goes back where nothing stands, and goes where `name`
// stands. False when a second name is left (something else stands under
// `name`, or the system refused).
bool DoorSettle(const DoorFolder& folder, std::string_view name);
// The same for every name of `folder` that such a second name stands for.
// A file under a second name that has a name elsewhere too is no file a
// move left: it never takes `name`, and stays.
bool DoorSettleFolder(const DoorFolder& folder);
// The second name of `name` (either kind) that holds a file with a name
// elsewhere too, which a settling leaves; "" when there is none.
std::string DoorLinkLeftFor(const DoorFolder& folder, std::string_view name);
// True when the file open on `fd` has more than one name. The count a file
// system caches (FUSE, NFS) may be past: a count above one is looked at
// again past the cache before it is believed.
bool DoorHasSecondName(int fd);

// Removes the file `name` (a link under it is removed itself); true when
// gone, also when it was not there. A folder under the name is refused.
bool DoorRemove(const DoorFolder& folder, std::string_view name, DoorRefusal* why);
// Removes the plain file `name` (of one name) through whose lock processes
// take turns, when no process holds a lock on it: one this user may not
// write (made under another user's umask, left by a process that ended) is
// made anew by whoever takes the turn next. Opened for writing where this
// user may (a share's flock needs it), else for reading; a read lock taken
// on it (no one takes the turn on it meanwhile) and an exclusive flock (no
// other such removal runs on it), proved still under its name, then
// removed. True when the file opened no longer stands under the name (also
// when nothing stood there). False otherwise, `why` telling: Failed with
// EAGAIN when it is held; Failed with EACCES when this user may not open it,
// or may not lock it without writing it (a share where flock needs a file
// open for writing: it is not this user's to remove); Failed with ENOLCK
// when the file system offers no locks; the door's refusal of what stands
// there.
bool DoorRemoveUnheld(const DoorFolder& folder, std::string_view name, DoorRefusal* why = nullptr);
// Removes the folder `name` and everything in it, walking descriptors; true
// when gone, also when it was not there. A link or a file under the name is
// refused and left (nothing followed, nothing removed); a link inside the
// folder is removed itself. A folder on another file system or a mount
// point (a bind mount), at the name or anywhere inside, is refused by name
// before anything is removed, as is a tree deeper than the door walks.
bool DoorRemoveFolder(const DoorFolder& folder, std::string_view name, DoorRefusal* why);
// What stands under a name, not followed.
enum class DoorKind { Missing, File, Folder, Link, Other };
// The names of the plain files of `folder` (links, folders and the rest
// left out) that begin with `prefix`, in no order.
bool DoorListFiles(const DoorFolder& folder, std::vector<std::string>* names, DoorRefusal* why,
                   std::string_view prefix = {});
// Reads the folder whole: `*empty` when it holds no entry at all (no file,
// link, folder nor anything else). False when it cannot be read.
bool DoorReadEmpty(const DoorFolder& folder, bool* empty);
// Every name of `folder` (files, folders, links and the rest), in no order.
bool DoorListEntries(const DoorFolder& folder, std::vector<std::string>* names, DoorRefusal* why);
// The names of the entries of `folder` of the kind `kind` (File: plain
// files; Folder: folders; links never followed nor listed) for which
// `wanted` holds, in no order. Each name is looked at as it is read and
// only those wanted are kept: a folder of many other entries costs the
// reading of their names, nothing held.
bool DoorListNamed(const DoorFolder& folder, DoorKind kind, const std::function<bool(std::string_view name)>& wanted,
                   std::vector<std::string>* names, DoorRefusal* why);
// What stands under `name` of `folder`, not followed.
DoorKind DoorKindOf(const DoorFolder& folder, std::string_view name);
// Forces the folder's entries to the disk: false, errno set, when the disk
// reported an error (the entries may not be there after a crash).
bool DoorSyncFolder(const DoorFolder& folder);

// A file outside the folders the program owns (a picture, a label file the
// operator chose): a link is resolved once, and what it leads to must be
// a plain file (a link to a link is refused), opened without waiting (no FIFO, no device) and checked on
// its descriptor; its size at most `maxSize`. The descriptor or -1.
int DoorOpenOutside(const std::string& path, DoorRefusal* why, off_t maxSize = -1);
// Reads such a file whole.
bool DoorReadOutside(const std::string& path, std::string* bytes, off_t maxSize, DoorRefusal* why);

// A folder a group of users shares: setgid, or one its group may write
// whose group is not this user's own.
bool DoorIsGroupsFolder(const struct stat& folder);
// What this user just made (a file or a folder, open on `fd`) in the
// folder `folder` is, when that folder is a group's, the group's whatever
// the umask, as a repository a group shares adjusts what it writes: the
// folder's group where the kernel gave the user's own (a folder without
// setgid), then the group's bits of `asked` (the mode the making asked
// for: 0666 gives the group read and write, 0777 a folder's search too).
// Elsewhere, or where the folder's group cannot be given, the umask rules.
void DoorOpenToGroup(int fd, const struct stat& folder, mode_t asked);
// The same, the folder open on `folderFd`.
void DoorOpenToGroupIn(int fd, int folderFd, mode_t asked);
// The same, the file made being `path` (the engine's files, named by path).
void DoorOpenToGroupBeside(int fd, const std::string& path, mode_t asked);
// Whether this user may read and write the plain file `name` of `folder`
// (empty: make files in the folder itself), by his effective ids; its
// state, not followed, in `*st`.
enum class DoorAccess { Missing, Allowed, Refused };
DoorAccess DoorAccessOf(const DoorFolder& folder, std::string_view name, struct stat* st);

// For tests: called at a step of the door between its check and its
// change ("rename": the source checked or written, not yet moved), with
// the name, so that a test can put something else under it there; and
// ("link", the second name) at each step of a move in two steps where a
// file stands under a second name, so that a test can stop the process
// there; and "exchanged" once a move exchanged the names, the earlier file
// under the source's name not yet removed. Empty by default.
void DoorSetStepHook(std::function<void(const char* step, const std::string& name)> hook);

// The locks of the file layer: every lock it takes or looks at (a writer's
// hold on its temporary file, a save's turn, a mover's mark, a removal's
// exclusion) goes through these, so that a lock the file system refuses
// is met in one place.
//
// A lock of the open file description on `fd` (F_OFD_SETLK) over `length`
// bytes from `start` (0: to the end): 0, or the system's error.
int DoorLock(int fd, short type, off_t start = 0, off_t length = 0);
// The kind of lock another open file description holds where a lock of
// `type` would stand (F_OFD_GETLK): F_UNLCK for none; -1 with errno set
// when the file system cannot tell.
int DoorLockSeen(int fd, short type, off_t start = 0, off_t length = 0);
// An flock of `fd` (`operation` as flock takes it): 0, or the error.
int DoorFlock(int fd, int operation);
// Whether a lock refused with `error` is held by another (EAGAIN, EACCES,
// EWOULDBLOCK). Any other refusal (ENOLCK from a share whose lock service
// is down, EOPNOTSUPP, EINVAL...) means the lock is not to be had here:
// what needs it stops before anything moves, and nothing is judged
// abandoned without it.
bool DoorLockHeldElsewhere(int error);
// For tests: every lock of the file layer refused with ENOLCK, as a share
// whose lock service is down refuses them.
void DoorRefuseLocks(bool refuse);
// Whether DoorRefuseLocks is on: the record engine's own locks are then
// refused the same way.
bool DoorLocksRefused();

// For tests: the door's moves behave as on a file system that refuses
// renameat2's flags (NFS): no exchange of names, no RENAME_NOREPLACE. As
// the kernel, it answers a missing source (ENOENT), a missing name to
// exchange with (ENOENT) and a name that stands where none may
// (EEXIST) before the flags (EINVAL).
void DoorRefuseRenameFlags(bool refuse);
// For tests: every forcing of a folder to the disk (DoorSyncFolder) fails
// with `error`, as a disk or share that reports a write error; 0 lets them
// be done again.
void DoorFailFolderSyncs(int error);

// A file that took the place of another (a replacing move, a whole write)
// keeps the other's group and permission bits (on a folder a group of
// users shares, the others go on writing it), as far as this user may
// give them: a group this user is no member of cannot be. What could not
// be kept is noted: the full name, the group and bits it should have, the
// system's error; the operation that made the change takes the notes and
// tells the operator (DoorTakeUnkept), once it holds no lock. A save of
// platform/WholeFile.h takes the notes of the files it wrote
// (DoorTakeUnkeptOf, by a descriptor of each) and tells them at the save.
struct DoorUnkept {
    std::string name;
    gid_t group = 0;
    mode_t mode = 0;
    int error = 0;
    bool groupLost = false;  // the group could not be given (the mode may have been)
    dev_t device = 0;        // the file that took the place
    ino_t inode = 0;
};
std::vector<DoorUnkept> DoorTakeUnkept();
std::vector<DoorUnkept> DoorTakeUnkeptOf(int fd);
// Gives the plain file `from` of `fromFolder` the group and permission
// bits of the plain file standing under `to` of `toFolder` (nothing when
// none stands), before a move the caller makes itself.
void DoorKeepGroupAndMode(const DoorFolder& fromFolder, std::string_view from, const DoorFolder& toFolder,
                          std::string_view to);
