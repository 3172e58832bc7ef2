#include "isam/file_door.h"

#include "isam/file_door_inner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The door's names, folders and files: plain names, the folders reached one
// name at a time, files opened and made, what stands under a name, removals
// and the readings of a folder's names; files outside the data folder.

using namespace door_inner;

namespace {

std::function<void(const char*, const std::string&)>& StepHook()
{
    static std::function<void(const char*, const std::string&)> hook;
    return hook;
}


// Folders nested deeper than this are not walked (a loop of bind mounts, a
// tree made to exhaust the stack).
constexpr int kDeepest = 64;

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

// Reads the entries of the folder open on `fd` (through a descriptor of
// its own) but "." and "..", handing each to `visit` with the descriptor
// read, until it answers false. 0, or the error of the opening or of the
// reading: a read error is no end of the folder, a folder half read is
// never taken for one read whole.
int EachEntryAt(int fd, const std::function<bool(int fd, const dirent& entry)>& visit)
{
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int error = errno;
        ::close(copy);
        return error;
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
        if (!visit(copy, *e)) break;
    }
    ::closedir(dir);
    return error;
}

// The names of the folder open on `fd`, "." and ".." left out.
bool NamesIn(int fd, std::vector<std::string>* names)
{
    const int error = EachEntryAt(fd, [names](int, const dirent& e) {
        names->emplace_back(e.d_name);
        return true;
    });
    errno = error;
    return error == 0;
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
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            // A read error is no end of the folder: what was read is
            // removed, the folder then stays, refused.
            if (errno != 0) ok = Refuse(why, "", DoorFault::Failed, errno);
            break;
        }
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

}  // namespace

namespace door_inner {

void Step(const char* step, const std::string& name)
{
    if (StepHook()) StepHook()(step, name);
}

bool Refuse(DoorRefusal* why, std::string_view name, DoorFault fault, int error)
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

// Removes `name` of the folder `dir` only while it is the file `file` (the
// same device and inode).
void UnlinkIfSame(int dir, const char* name, const struct stat& file)
{
    struct stat st {};
    if (file.st_ino != 0 && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino)
        ::unlinkat(dir, name, 0);
}

}  // namespace door_inner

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

bool DoorReadWhole(const DoorFolder& folder, std::string_view name, std::string* bytes, off_t maxSize,
                   DoorRefusal* why)
{
    const int fd = DoorOpenFile(folder, name, O_RDONLY, why, maxSize);
    return fd >= 0 && ReadOpened(fd, name, bytes, maxSize, why);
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
    const int error = EachEntryAt(folder.fd(), visit);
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

namespace {

std::atomic<int>& FailedFolderSyncs()
{
    static std::atomic<int> error{0};
    return error;
}

}  // namespace

void DoorFailFolderSyncs(int error)
{
    FailedFolderSyncs() = error;
}

bool DoorSyncFolder(const DoorFolder& folder)
{
    if (const int error = FailedFolderSyncs(); error != 0) {
        errno = error;
        return false;
    }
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

void DoorSetStepHook(std::function<void(const char* step, const std::string& name)> hook)
{
    StepHook() = std::move(hook);
}
