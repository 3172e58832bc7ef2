/*
 * Puts bytes under a name by way of a locked temporary file in the same folder, and reads plain
 * files back without following links. A write runs Create, Write, Sync, then Name or NameNew, all
 * on the descriptor m_fd and the name m_temporary; a step that fails leaves both in place for
 * Discard, which the destructor also calls. An empty m_temporary means there is nothing to remove.
 * Failures travel as a DoorRefusal, which DoorErrorOf turns back into one errno value.
 * DoorWriteWhole drives the sequence for a single file.
 */
#include "isam/file_write.h"

#include "isam/file_door_inner.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace door_inner;

DoorWholeWrite::DoorWholeWrite(const DoorFolder& folder, std::string_view name, DoorWriteStepHook step)
    : m_folder(&folder), m_name(name), m_step(std::move(step))
{
}

DoorWholeWrite::DoorWholeWrite(DoorWholeWrite&& other) noexcept
    : m_folder(other.m_folder),
      m_name(std::move(other.m_name)),
      m_step(std::move(other.m_step)),
      m_temporary(std::move(other.m_temporary)),
      m_fd(other.m_fd),
      m_folderSyncError(other.m_folderSyncError)
{
    // The source's destructor still runs Discard: without these resets it could close the
    // descriptor now owned here. A moved-from string has no specified value, hence the explicit
    // clear.
    other.m_fd = -1;
    other.m_temporary.clear();
}

void DoorWholeWrite::Told(const char* step, const std::string& name) const
{
    if (m_step) m_step(step, name);
}

bool DoorWholeWrite::Create(DoorRefusal* why, mode_t fresh)
{
    struct stat st {};
    const bool found = DoorStatOf(*m_folder, m_name, &st) == 0;
    if (found && S_ISDIR(st.st_mode)) return Refuse(why, m_name, DoorFault::NotPlainFile, EISDIR);
    // Links are not followed, so a link under the name counts as no plain file and the temporary
    // gets `fresh`.
    const bool existing = found && S_ISREG(st.st_mode);
    const mode_t mode = existing ? (st.st_mode & 07777) : fresh;
    Told("create", DoorTemporaryName(m_name, 0));
    const int fd = DoorMakeTemporary(*m_folder, m_name, &m_temporary, why, mode);
    if (fd < 0) {
        // No temporary is held, so a later Discard must not go looking for one.
        m_temporary.clear();
        return false;
    }
    m_fd = fd;
    // The umask cuts the mode a file is created with: 0664 under umask 022 gives 0644. This puts
    // 0664 back; a new file keeps the cut.
    if (existing) ::fchmod(fd, mode);
    return true;
}

bool DoorWholeWrite::Write(std::string_view bytes, DoorRefusal* why)
{
    Told("write", m_temporary);
    if (!DoorWriteAll(m_fd, bytes)) return Refuse(why, m_name, DoorFault::Failed, errno);
    return true;
}

bool DoorWholeWrite::Sync(DoorRefusal* why)
{
    Told("sync", m_temporary);
    // Must come before Name: a crash after the rename could otherwise leave the name on a file
    // whose bytes never reached the disk.
    if (::fsync(m_fd) != 0) return Refuse(why, m_name, DoorFault::Failed, errno);
    return true;
}

bool DoorWholeWrite::Name(DoorRefusal* why, bool syncFolder, int* keep, const struct stat* earlier)
{
    Told("rename", m_name);
    // The file that takes the name is proved to be the one written here
    // (its descriptor), before the earlier file is let go.
    if (!DoorRenameOpened(m_fd, *m_folder, m_temporary, *m_folder, m_name, why, earlier)) return false;
    m_temporary.clear();
    if (keep) {
        *keep = m_fd;
        // The caller now owns the descriptor and its lock; -1 keeps Close from ending both.
        m_fd = -1;
    }
    Close();
    // The file has its name: a failure to force the folder is not undone
    // but kept for the caller to tell with the save.
    if (syncFolder && !DoorSyncFolder(*m_folder)) m_folderSyncError = errno != 0 ? errno : EIO;
    return true;
}

bool DoorWholeWrite::NameNew(DoorRefusal* why)
{
    Told("rename", m_name);
    if (!DoorMoveOpened(m_fd, *m_folder, m_temporary, *m_folder, m_name, why)) return false;
    m_temporary.clear();
    Close();
    // EIO stands in for an errno of 0, because 0 in m_folderSyncError means success.
    if (!DoorSyncFolder(*m_folder)) m_folderSyncError = errno != 0 ? errno : EIO;
    return true;
}

void DoorWholeWrite::Keep()
{
    // With the name forgotten, the destructor's Discard finds nothing to remove and the file
    // survives.
    m_temporary.clear();
    Close();
}

void DoorWholeWrite::Discard()
{
    // A second call does nothing, as both the descriptor and the name are reset by the first.
    Close();
    // The lock let go, it is a leftover like any other.
    if (!m_temporary.empty()) DoorRemoveLeftovers(*m_folder, m_name);
    m_temporary.clear();
}

void DoorWholeWrite::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    // Once closed, the number may be given to another open file, so it must not be closed twice.
    m_fd = -1;
}

bool DoorWriteWhole(const DoorFolder& folder, std::string_view name, std::string_view bytes, DoorRefusal* why,
                    bool forced)
{
    if (!DoorIsPlainName(name)) return Refuse(why, name, DoorFault::NotPlainName);
    // A link, a folder or a special file under the name is refused, never
    // replaced.
    switch (DoorKindOf(folder, name)) {
    case DoorKind::Link: return Refuse(why, name, DoorFault::Link);
    case DoorKind::Folder:
    case DoorKind::Other: return Refuse(why, name, DoorFault::NotPlainFile);
    default: break;
    }
    DoorWholeWrite write(folder, name);
    DoorRefusal failed;
    // Stops at the first refusal; `write` then removes the temporary as it goes out of scope.
    const bool ok = write.Create(&failed) && write.Write(bytes, &failed) && (!forced || write.Sync(&failed)) &&
                    write.Name(&failed, forced);
    if (ok) return true;
    // Told by the file's own name, whatever step refused.
    return Refuse(why, name, failed.fault == DoorFault::None ? DoorFault::Failed : failed.fault, failed.error);
}

bool DoorWriteAll(int fd, std::string_view bytes, size_t* done)
{
    const char* at = bytes.data();
    size_t left = bytes.size();
    if (done) *done = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A return of 0 sets no errno and would repeat forever, so it is made an error.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // Of 10 bytes with 6 taken, the next turn writes the last 4 from offset 6.
        at += n;
        left -= size_t(n);
        if (done) *done += size_t(n);
    }
    return true;
}

bool DoorReadAllOpened(int fd, std::string* bytes)
{
    bytes->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        // `bytes` keeps what was read before the failure, unlike in DoorReadPlain.
        if (n < 0) return false;
        if (n == 0) return true;
        bytes->append(buffer, size_t(n));
        at += n;
    }
}

int DoorErrorOf(const DoorRefusal& why)
{
    switch (why.fault) {
    case DoorFault::None: return 0;
    case DoorFault::Missing: return ENOENT;
    case DoorFault::NotFolder: return ENOTDIR;
    case DoorFault::Link: return ELOOP;
    case DoorFault::Exists: return EEXIST;
    case DoorFault::NotPlainFile: return why.error ? why.error : EISDIR;
    // Falls back to EIO so that a refusal never reads as 0, which stands for None.
    default: return why.error ? why.error : EIO;
    }
}

DoorPlainRead DoorReadPlain(const DoorFolder& folder, std::string_view name, std::string* bytes, long long limit)
{
    bytes->clear();
    if (!DoorIsPlainName(name)) return DoorPlainRead::Missing;
    // A move of the door killed half way at the name (a share without
    // renameat2's flags) is finished or undone before the file is read.
    DoorSettle(folder, name);
    struct stat named {};
    if (const int error = DoorStatOf(folder, name, &named); error != 0)
        return error == ENOENT || error == ENOTDIR ? DoorPlainRead::Missing : DoorPlainRead::Failed;
    // Checked before the open, so that a FIFO or a device found here is not opened.
    if (!S_ISREG(named.st_mode)) return DoorPlainRead::NotPlain;
    DoorRefusal why;
    const int fd = DoorOpenFile(folder, name, O_RDONLY, &why);
    if (fd < 0) {
        switch (why.fault) {
        case DoorFault::Missing: return DoorPlainRead::Missing;
        case DoorFault::Link:
        case DoorFault::NotPlainFile: return DoorPlainRead::NotPlain;
        default: return DoorPlainRead::Failed;
        }
    }
    struct stat st {};
    DoorPlainRead got = DoorPlainRead::Read;
    // The open file is compared with the one seen before: a file swapped in between is answered
    // NotPlain. With a limit of 100, a size of 100 passes and 101 is TooLarge.
    if (::fstat(fd, &st) != 0) got = DoorPlainRead::Failed;
    else if (!DoorSameFile(st, named)) got = DoorPlainRead::NotPlain;
    else if (limit >= 0 && st.st_size > limit) got = DoorPlainRead::TooLarge;
    char buffer[65536];
    while (got == DoorPlainRead::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) got = DoorPlainRead::Failed;
        if (n <= 0) break;
        bytes->append(buffer, size_t(n));
        // Counted again because the file may grow past the size fstat gave.
        if (limit >= 0 && (long long)bytes->size() > limit) got = DoorPlainRead::TooLarge;
    }
    ::close(fd);
    if (got != DoorPlainRead::Read) bytes->clear();
    return got;
}

bool DoorSameFile(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int DoorStatOf(const DoorFolder& folder, std::string_view name, struct stat* st)
{
    if (!DoorIsPlainName(name)) return ENOENT;
    // Copied into a string because a string_view need not end in a null byte.
    return ::fstatat(folder.fd(), std::string(name).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool DoorStillNamed(int fd, const DoorFolder& folder, std::string_view name)
{
    struct stat opened {}, named {};
    // While `fd` is open its inode cannot be reused, so a match means the same file. Any failed
    // lookup answers false.
    return ::fstat(fd, &opened) == 0 && DoorStatOf(folder, name, &named) == 0 && DoorSameFile(opened, named);
}
