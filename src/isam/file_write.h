#pragma once
// Writing a file whole: the one way every writer of the program puts a file
// under its name (the engine's whole writes, DoorWriteWhole; the saves of
// platform/WholeFile.h, of one file or of a set). Every step works relative
// to the folder's descriptor the writer opened once (isam/file_door.h) and
// carries through the write, never by a path:
//   1. Create: a temporary file beside the name (DoorMakeTemporary:
//      ".<name>.<k>.tmp", locked as this writer's, a killed write's
//      leftover removed first), with the permission bits of the file it
//      replaces;
//   2. Write: every byte, going on after a short write;
//   3. Sync: the file forced to the disk;
//   4. Name: the temporary takes the name by an exchange proved on its
//      descriptor (DoorRenameOpened), the earlier file's group and bits
//      given to it (what could not be given is noted: DoorTakeUnkeptOf),
//      the earlier file let go only then, the folder forced to the disk;
//   5. on any failure the temporary goes (Discard), the name holding what
//      it held.
// Plain C++ and POSIX, as the door; the refusals are the door's, the
// operator's words are the caller's.
#include "isam/file_door.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

// Told before each step of a whole write, with the name it is taken on:
// "create" (the temporary's first slot), "write" and "sync" (the
// temporary), "rename" (the file's own name). For a caller's own hooks.
using DoorWriteStepHook = std::function<void(const char* step, const std::string& name)>;

// One whole write of the file `name` of `folder`; the folder outlives it.
class DoorWholeWrite {
public:
    DoorWholeWrite(const DoorFolder& folder, std::string_view name, DoorWriteStepHook step = {});
    DoorWholeWrite(const DoorWholeWrite&) = delete;
    DoorWholeWrite& operator=(const DoorWholeWrite&) = delete;
    DoorWholeWrite(DoorWholeWrite&& other) noexcept;
    DoorWholeWrite& operator=(DoorWholeWrite&&) = delete;
    ~DoorWholeWrite() { Discard(); }

    // Makes the temporary file, open and locked, with the permission bits
    // of the plain file under the name (`fresh` less the umask when none). A
    // folder under the name is refused (NotPlainFile, the name); every slot
    // held by a running write: Exists; no locks on the file system: Failed
    // with ENOLCK.
    bool Create(DoorRefusal* why, mode_t fresh = 0666);
    // Writes `bytes` at the end of the temporary file: Failed with errno.
    bool Write(std::string_view bytes, DoorRefusal* why);
    // Forces the temporary file to the disk: Failed with errno.
    bool Sync(DoorRefusal* why);
    // Gives the temporary file the name (DoorRenameOpened), then forces the
    // folder to the disk unless `syncFolder` is false (a set forces it once
    // for all its files). `keep`: the descriptor handed over, still locked,
    // instead of closed. `earlier`: the file found under the name as the
    // write began (see DoorRenameOpened). The refusal is the move's: `name`
    // the temporary's or the file's.
    bool Name(DoorRefusal* why, bool syncFolder = true, int* keep = nullptr, const struct stat* earlier = nullptr);
    // The same where nothing may stand under the name (DoorMoveOpened): a
    // file made once, Exists when another writer made it first, nothing
    // replaced; the temporary then goes with Discard.
    bool NameNew(DoorRefusal* why);
    // After Name: 0, or the error the disk reported as the folder was
    // forced to it (the file has its name, but may lose it in a crash).
    int folderSyncError() const { return m_folderSyncError; }
    // Leaves the temporary file where it is, for a later completion (a set
    // whose journal names it), and lets go of it.
    void Keep();
    // Removes the temporary file (and whatever was put under its name in
    // its place), once this writer let go of its lock.
    void Discard();

    const std::string& name() const { return m_name; }
    // The temporary file's name ("" before Create and once named).
    const std::string& temporaryName() const { return m_temporary; }
    int fd() const { return m_fd; }

private:
    void Close();
    void Told(const char* step, const std::string& name) const;

    const DoorFolder* m_folder;
    std::string m_name;
    DoorWriteStepHook m_step;
    std::string m_temporary;
    int m_fd = -1;
    int m_folderSyncError = 0;
};

// Writes every byte of `bytes` on `fd`, going on after a short write and an
// interruption; false with errno set. `done` counts the bytes that reached
// the file.
bool DoorWriteAll(int fd, std::string_view bytes, size_t* done = nullptr);
// Reads the file open on `fd` whole from its start (pread: its offset
// untouched). False with errno set.
bool DoorReadAllOpened(int fd, std::string* bytes);
// The system's error a refusal of the door stands for.
int DoorErrorOf(const DoorRefusal& why);
// What a reading of a plain file found.
enum class DoorPlainRead {
    Read,      // read whole
    Missing,   // no file under that name
    NotPlain,  // a link, a folder, a FIFO, a device
    TooLarge,  // a plain file past the limit
    Failed,    // there, but the system refused to read it (rights, a disk error)
};
// Reads the plain file `name` of `folder` whole (at most `limit` bytes when
// not negative), after settling a move of the door killed half way at the
// name; `bytes` empty unless read whole.
DoorPlainRead DoorReadPlain(const DoorFolder& folder, std::string_view name, std::string* bytes, long long limit = -1);
// Whether two states name the same file (device and inode).
bool DoorSameFile(const struct stat& a, const struct stat& b);
// Whether the file open on `fd` is still the one standing under `name` of
// `folder` (not removed or replaced since it was opened), not followed.
bool DoorStillNamed(int fd, const DoorFolder& folder, std::string_view name);
// What stands under `name` of `folder`, not followed: 0 or the system's
// error (ENOENT also for a name that is no plain name).
int DoorStatOf(const DoorFolder& folder, std::string_view name, struct stat* st);
