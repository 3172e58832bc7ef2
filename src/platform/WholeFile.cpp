#include "platform/WholeFile.h"

#include "isam/file_door.h"
#include "platform/FileRights.h"
#include "platform/OperatorWait.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace whole_file {
// "Accesso negato al file …" with whose the file or its folder is (below).
static QString RightsFailure(const QString& path, bool folderOnly);

namespace {

// How long a save, a reading or an append waits for the turn that another
// process holds on a set or a log, and the pause between two tries.
constexpr auto kTurnWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(20);
// A reading waits for a switch, which takes a few milliseconds, in shorter
// pauses.
constexpr auto kReadingPause = std::chrono::milliseconds(5);

WholeFileStepHook& StepHook()
{
    static WholeFileStepHook hook;
    return hook;
}

void Step(const char* step, const QString& path)
{
    if (StepHook()) StepHook()(step, path);
}

WholeFileWaitHook& WaitHook()
{
    static WholeFileWaitHook hook;
    return hook;
}

WholeFileRoot& RootHook()
{
    static WholeFileRoot root;
    return root;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder `folder` (absolute, clean) through the door: beneath the root
// (the data folder) reached from it one plain name at a time, so that a
// link along the way is refused, never followed; any other folder opened
// by its own name.
DoorFolder OpenFolder(const QString& folder, DoorRefusal* why)
{
    QString root;
    if (RootHook()) {
        const QString given = RootHook()();
        if (!given.isEmpty()) root = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    }
    if (!root.isEmpty() && root != u'/' && (folder == root || folder.startsWith(root + u'/')))
        return DoorOpenFolder(Native(root).toStdString(), Native(folder.mid(root.size() + 1)).toStdString(), why);
    return DoorOpenFolder(Native(folder).toStdString(), "", why);
}

// The folder of the file `path`, opened through the door, and the file's
// plain name in it: every step on a file is taken on these two, never on
// the path.
struct Place {
    DoorFolder folder;
    std::string name;
    DoorRefusal why;  // why the folder could not be opened
    bool valid() const { return folder.valid(); }
    const char* c() const { return name.c_str(); }
};

Place PlaceOf(const QString& path)
{
    Place place;
    const QFileInfo info(path);
    place.name = Native(info.fileName()).toStdString();
    place.folder = OpenFolder(QDir::cleanPath(info.absolutePath()), &place.why);
    return place;
}

// The system's error a refusal of the door stands for.
int ErrorOf(const DoorRefusal& why)
{
    switch (why.fault) {
    case DoorFault::None: return 0;
    case DoorFault::Missing: return ENOENT;
    case DoorFault::NotFolder: return ENOTDIR;
    case DoorFault::Link: return ELOOP;
    case DoorFault::Exists: return EEXIST;
    case DoorFault::NotPlainFile: return why.error ? why.error : EISDIR;
    default: return why.error ? why.error : EIO;
    }
}

// The status of what stands under the name of `path`, never followed: 0,
// or the system's error (ELOOP for a folder on the way that is a link).
int Lstat(const QString& path, struct stat* st)
{
    const Place place = PlaceOf(path);
    if (!place.valid()) return ErrorOf(place.why);
    if (!DoorIsPlainName(place.name)) return ENOENT;
    return ::fstatat(place.folder.fd(), place.c(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The plain file `path` opened through the door (O_RDONLY, O_WRONLY or
// O_RDWR, O_APPEND): -1 and `why` filled when refused.
int OpenPlain(const QString& path, int flags, DoorRefusal* why, qint64 limit = -1)
{
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        if (why) *why = place.why;
        return -1;
    }
    return DoorOpenFile(place.folder, place.name, flags, why, off_t(limit));
}

// The plain files of the folder `folder`.
QStringList ListPlainFiles(const QString& folder, const QByteArray& prefix = QByteArray())
{
    DoorRefusal why;
    const DoorFolder opened = OpenFolder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), &why);
    std::vector<std::string> names;
    if (!opened.valid() || !DoorListFiles(opened, &names, &why, prefix.toStdString()))
        return {};
    QStringList out;
    for (const std::string& name : names) out << QFile::decodeName(QByteArray::fromStdString(name));
    return out;
}

// Writes every byte, going on after a short write; false with errno set.
// `done` counts the bytes that reached the file.
bool WriteAll(int fd, const QByteArray& bytes, qint64* done = nullptr)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    if (done) *done = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        left -= n;
        if (done) *done += n;
    }
    return true;
}

// A lock on the whole of a file, held by the open file description: it
// lasts until that description is closed, whatever other descriptors of the
// file the process opens and closes, and it ends with the process. 0 when
// granted, else the error.
int LockWhole(int fd, short type)
{
    return DoorLock(fd, type);
}

// A lock refused because another description holds one; any other refusal
// means the file system offers no such locks (isam/file_door.h).
bool HeldElsewhere(int error)
{
    return DoorLockHeldElsewhere(error);
}

// Whether `fd` is still the file named `path` (not removed or replaced
// since it was opened).
bool StillNamed(int fd, const QString& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && Lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool Exists(const QString& path)
{
    struct stat st {};
    return Lstat(path, &st) == 0;
}

QString BusyFailure(const QString& path)
{
    return QStringLiteral("Il file %1 è in uso da un'altra postazione: riprovare fra qualche istante")
        .arg(QDir::toNativeSeparators(path));
}

// Why nothing could be written in the folder of `path`: the door refused
// to open it.
QString FolderFailure(const DoorRefusal& why, const QString& path)
{
    return DiskWriteFailure(ErrorOf(why), path);
}

// A save whose temporary file was no longer under its name when it was to
// take the file's own.
QString TemporaryReplaced(const QString& path)
{
    return QStringLiteral("Il file %1 non è stato salvato: il file temporaneo in cui era stato scritto è stato "
                          "sostituito o spostato da un altro programma prima di prendere il suo nome, e non è "
                          "stato usato. Riprovare il salvataggio")
        .arg(QDir::toNativeSeparators(path));
}

// A save whose file, once it had taken the name, found there again the
// file that stood before it: another program undid a move of its own over
// it. Neither save stands.
QString EarlierPutBack(const QString& path)
{
    return QStringLiteral("Il file %1 non è stato salvato: un altro programma vi ha rimesso il file di prima nello "
                          "stesso momento, e il file contiene ancora i dati di prima. Riprovare il salvataggio")
        .arg(QDir::toNativeSeparators(path));
}

QString ReadFailure(const QString& path)
{
    return QStringLiteral("Impossibile leggere il file %1").arg(QDir::toNativeSeparators(path));
}

// The temporary names of a file of a set in the journals of the build
// before (".<fileName>.<tag>.set.tmp", the tag a number in base 36), read
// so that a switch such a build left is still completed. Every save now
// names its temporaries as the door does (DoorTemporaryName).
bool IsEarlierSetTemporary(const QString& name, const QString& fileName)
{
    const QString prefix = u'.' + fileName + u'.';
    const QLatin1String end(".set.tmp");
    if (!name.startsWith(prefix) || !name.endsWith(end)) return false;
    const QString tag = name.mid(prefix.size(), name.size() - prefix.size() - end.size());
    if (tag.isEmpty()) return false;
    for (const QChar c : tag)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))) return false;
    return true;
}

// The plain name of the file `path` in its folder, as the door takes it.
std::string NameOf(const QString& path)
{
    return Native(QFileInfo(path).fileName()).toStdString();
}

QString FolderOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

// The folders told, this session, that their file system offers no locks.
bool FirstToldWithoutLocks(const QString& folder)
{
    static std::mutex mutex;
    static QSet<QString> told;
    const std::lock_guard lock(mutex);
    if (told.contains(folder)) return false;
    told.insert(folder);
    return true;
}

// What is told where the file system of the folder of `path` refuses the
// locks through which workstations take turns: `undone` says what was not
// done. Why, and what a share must offer, is told once per session and
// folder.
QString WithoutLocks(const QString& path, const QString& undone)
{
    const QString folder = QDir::toNativeSeparators(FolderOf(path));
    QString text = QStringLiteral("La cartella %1 non offre i blocchi dei file (lock) tra postazioni: %2").arg(folder, undone);
    if (FirstToldWithoutLocks(folder))
        text += QStringLiteral(". Senza i blocchi due postazioni potrebbero scrivere lo stesso file nello stesso momento "
                               "e mescolarne i dati. La cartella dei dati va tenuta su un disco di questo computer o su "
                               "una condivisione di rete che offra i blocchi dei file (NFS versione 4, o NFS versione 3 "
                               "con il servizio dei blocchi attivo; SMB 3): rivolgersi a chi amministra il server");
    return text;
}

QString SaveWithoutLocks(const QString& path)
{
    return WithoutLocks(path, QStringLiteral("il file %1 non è stato salvato ed è rimasto com'era")
                                  .arg(QDir::toNativeSeparators(path)));
}

// What the wait window says, after "In attesa: ", of a save that has waited
// `elapsedMs` for the turn on `marker` that `holder` holds (empty: not
// known).
QString TurnWaitText(const QString& marker, const QString& holder, int elapsedMs)
{
    const int seconds = std::max(1, elapsedMs / 1000);
    const QString since = seconds == 1 ? QStringLiteral("da 1 secondo") : QStringLiteral("da %1 secondi").arg(seconds);
    const QString who = holder.isEmpty() ? QStringLiteral("un'altra postazione")
                                         : QStringLiteral("la postazione «%1»").arg(holder);
    return QStringLiteral("%1 sta salvando il file %2 %3.").arg(who, QDir::toNativeSeparators(marker), since);
}

// A temporary file refused because all its slots are taken: the save's
// answer names them.
QString SlotsTaken(const QString& target, const std::string& name)
{
    QStringList names;
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        names << QFile::decodeName(QByteArray::fromStdString(DoorTemporaryName(name, slot)));
    return QStringLiteral("Il file %1 non è stato salvato ed è rimasto com'era: i file temporanei con cui si salva (%2, "
                          "nella sua cartella) sono tutti in uso da altri salvataggi in corso. Riprovare fra qualche "
                          "istante")
        .arg(QDir::toNativeSeparators(target), names.join(QStringLiteral(", ")));
}

// The folder of a save, opened once through the door and carried through
// every step of it (the turn, the leftovers, the temporary files, the
// journal, the moves, the forcing to the disk): no step opens it again by
// its path, which anyone writing above it could change meanwhile.
struct SaveFolder {
    QString path;  // for the messages and the step hook
    DoorFolder folder;
    DoorRefusal why;  // why it could not be opened
    bool valid() const { return folder.valid(); }
    int fd() const { return folder.fd(); }
    QString PathOf(const std::string& name) const
    {
        return path + u'/' + QFile::decodeName(QByteArray::fromStdString(name));
    }
};

SaveFolder SaveFolderOf(const QString& path)
{
    SaveFolder at;
    at.path = FolderOf(path);
    at.folder = OpenFolder(at.path, &at.why);
    return at;
}

// Whether `fd` is still the file named `name` of the folder.
bool StillNamedIn(int fd, const SaveFolder& at, const std::string& name)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && DoorIsPlainName(name) &&
           ::fstatat(at.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The kind of lock another open file description holds on the file `path`
// (F_UNLCK for none); nothing when the file is missing, is no plain file
// (never opened then) or the file system keeps no locks (nobody can tell
// then: `*noLocks` is set).
std::optional<short> LockOnFile(const QString& path, bool* noLocks = nullptr)
{
    if (noLocks) *noLocks = false;
    const int fd = OpenPlain(path, O_RDONLY, nullptr);
    if (fd < 0) return std::nullopt;
    const int seen = DoorLockSeen(fd, F_WRLCK);
    ::close(fd);
    if (seen < 0) {
        if (noLocks) *noLocks = true;
        return std::nullopt;
    }
    return short(seen);
}

// What keeps a file of kind `mode`, found under the name of a file that
// takes turns (a set's lock file, a log), from being used as one: empty for
// a plain file.
QString OddKind(mode_t mode)
{
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return QStringLiteral("è una cartella");
    if (S_ISLNK(mode)) return QStringLiteral("è un collegamento");
    return QStringLiteral("è un file speciale");
}

// A turn's lock file carries only its lock and the name of its holder:
// every user who may write its folder must be able to take it, whatever
// umask its maker had (a save killed holding it leaves it behind). It gets,
// beside the bits the umask gave it, read and write for the group when the
// folder lets its group write and the file is of the folder's group (a
// setgid folder of a group of users), and for everyone when the folder
// lets everyone write.
void OpenToFolderWriters(int fd, const DoorFolder& folder)
{
    struct stat dir {}, made {};
    if (::fstat(folder.fd(), &dir) != 0 || ::fstat(fd, &made) != 0 || !S_ISREG(made.st_mode)) return;
    mode_t mode = made.st_mode & 0777;
    if ((dir.st_mode & S_IWGRP) && made.st_gid == dir.st_gid) mode |= S_IRGRP | S_IWGRP;
    if (dir.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    if (mode != (made.st_mode & 0777)) ::fchmod(fd, mode);
}

// Opens the file `name` of `folder` through which processes take turns,
// creating it when missing: never through a symbolic link, and never a
// file that is not a plain one (a FIFO or a device could hold the opening,
// or answer to it). The descriptor, or -1 with the system's error in
// `error` and, when the file is there but cannot be used, what keeps it
// from being used in `why` (empty when the folder refused to create it).
// `lockOnly`: a lock file, made open to the folder's writers
// (OpenToFolderWriters); a log keeps the mode the umask gives it.
// `*madeHere`: whether this call made the file.
int OpenTurnFileIn(const DoorFolder& folder, const std::string& name, int flags, int& error, QString& why,
                   bool lockOnly = false, bool* madeHere = nullptr)
{
    error = 0;
    why.clear();
    if (madeHere) *madeHere = false;
    if (!DoorIsPlainName(name)) {
        error = EINVAL;
        return -1;
    }
    // What stands under the name before it is opened: what is no plain file
    // is never opened.
    const auto oddKind = [&]() -> QString {
        struct stat named {};
        if (::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (QString odd = OddKind(named.st_mode); !odd.isEmpty()) return odd;
        if (named.st_nlink <= 1) return {};
        // One the door's own move left is settled, and a count the file
        // system cached looked at again.
        DoorSettle(folder, name);
        const int fd = DoorOpenFile(folder, name, O_RDONLY, nullptr);
        const bool second = fd >= 0 && DoorHasSecondName(fd);
        if (fd >= 0) ::close(fd);
        return second ? QStringLiteral("è un secondo nome di un altro file") : QString();
    };
    if (!(why = oddKind()).isEmpty()) {
        error = EINVAL;
        return -1;
    }
    for (int tries = 0; tries < 8; ++tries) {
        DoorRefusal made;
        int fd = DoorMakeFile(folder, name, &made, 0666);
        if (fd >= 0) {
            if (madeHere) *madeHere = true;
            if (lockOnly) OpenToFolderWriters(fd, folder);
            if (flags & O_APPEND) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
            return fd;
        }
        if (made.fault != DoorFault::Exists) {
            error = ErrorOf(made);
            if (made.fault == DoorFault::Link) why = OddKind(S_IFLNK);
            return -1;
        }
        DoorRefusal opened;
        fd = DoorOpenFile(folder, name, flags & (O_ACCMODE | O_APPEND), &opened);
        if (fd >= 0) return fd;
        if (opened.fault == DoorFault::Missing) continue;  // removed meanwhile: made anew
        error = opened.fault == DoorFault::Failed ? opened.error : EINVAL;
        why = oddKind();
        if (why.isEmpty())
            why = error == EACCES || error == EPERM ? QStringLiteral("questo utente non ha i permessi per usarlo")
                                                    : QStringLiteral("errore di sistema %1").arg(error);
        return -1;
    }
    error = EAGAIN;
    return -1;
}

// The same for the file `path` (the log), its folder opened through the door.
int OpenTurnFile(const QString& path, int flags, int& error, QString& why)
{
    error = 0;
    why.clear();
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        error = ErrorOf(place.why);  // ELOOP for a link on the way: told by DiskWriteFailure
        return -1;
    }
    return OpenTurnFileIn(place.folder, place.name, flags, error, why);
}

// Whether the file `path` exists and no process holds a lock on it.
bool Unheld(const QString& path)
{
    return LockOnFile(path) == F_UNLCK;
}

// Whether a killed save of the file `name` of the folder `at` left a
// temporary file beside it (each temporary name looked at by itself): one
// no save holds, or a link, a FIFO or another special file under such a
// name.
bool LeftoverBeside(const SaveFolder& at, const std::string& name)
{
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot) {
        const std::string temporary = DoorTemporaryName(name, slot);
        struct stat st {};
        if (!DoorIsPlainName(temporary) || ::fstatat(at.fd(), temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) return true;
        const int fd = DoorOpenFile(at.folder, temporary, O_RDONLY, nullptr);
        if (fd < 0) continue;
        const bool unheld = DoorLockSeen(fd, F_WRLCK) == F_UNLCK;
        ::close(fd);
        if (unheld) return true;
    }
    return false;
}

// Removes what killed saves of the files `paths`, all in the folder `at`,
// left under their temporary names (isam/file_door.h, DoorRemoveLeftovers).
void RemoveLeftoversIn(const SaveFolder& at, const QStringList& paths)
{
    for (const QString& path : paths) DoorRemoveLeftovers(at.folder, NameOf(path));
}

// A temporary file beside the target in the save's folder, hidden, named
// as the door names every temporary file (DoorMakeTemporary), with the
// target's permissions (those a new file gets when there is no target
// yet). The save holds a lock on it while it lives, which tells a later
// save that it is not left over.
class Staged {
public:
    Staged(const SaveFolder& at, QString target) : m_at(&at), m_target(std::move(target)), m_name(NameOf(m_target)) {}
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    Staged(Staged&& other) noexcept
        : m_at(other.m_at),
          m_target(std::move(other.m_target)),
          m_name(std::move(other.m_name)),
          m_temporary(std::move(other.m_temporary)),
          m_identity(std::move(other.m_identity)),
          m_fd(other.m_fd)
    {
        other.m_fd = -1;
        other.m_temporary.clear();
    }
    ~Staged() { Discard(); }

    const QString& target() const { return m_target; }
    const std::string& name() const { return m_name; }
    const std::string& temporaryName() const { return m_temporary; }
    QString temporary() const { return m_temporary.empty() ? QString() : m_at->PathOf(m_temporary); }
    int fd() const { return m_fd; }

    // Creates the temporary file, left open and locked.
    QString Create()
    {
        struct stat st {};
        const bool found = DoorIsPlainName(m_name) &&
                           ::fstatat(m_at->fd(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (found && S_ISDIR(st.st_mode)) return DiskWriteFailure(EISDIR, m_target);
        const bool existing = found && S_ISREG(st.st_mode);
        const mode_t mode = existing ? (st.st_mode & 07777) : 0666;
        Step("create", m_at->PathOf(DoorTemporaryName(m_name, 0)));
        DoorRefusal why;
        const int fd = DoorMakeTemporary(m_at->folder, m_name, &m_temporary, &why, mode);
        if (fd < 0) {
            m_temporary.clear();
            if (why.fault == DoorFault::Exists) return SlotsTaken(m_target, m_name);
            return DiskWriteFailure(ErrorOf(why), m_target);
        }
        m_fd = fd;
        if (existing) ::fchmod(fd, mode);
        return {};
    }

    QString Write(const QByteArray& bytes)
    {
        Step("write", temporary());
        if (!WriteAll(m_fd, bytes)) return DiskWriteFailure(errno, m_target);
        m_identity = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        return {};
    }

    // Forces the file to the disk.
    QString Sync()
    {
        Step("sync", temporary());
        if (::fsync(m_fd) != 0) return DiskWriteFailure(errno, m_target);
        return {};
    }

    // What was written, as the journal of a set records it: the SHA-256 of
    // the bytes.
    const QByteArray& Identity() const { return m_identity; }

    // `keep`: the descriptor handed over, still locked, instead of closed.
    // `earlier`: the file the save found under the name as it began.
    QString Rename(bool syncFolder = true, int* keep = nullptr, const struct stat* earlier = nullptr)
    {
        Step("rename", m_target);
        // The file that takes the name is proved to be the one written here
        // (its descriptor), before the earlier file is let go.
        DoorRefusal why;
        if (!DoorRenameOpened(m_fd, m_at->folder, m_temporary, m_at->folder, m_name, &why, earlier)) {
            const bool replaced = why.name == m_temporary &&
                                  (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile);
            if (replaced) return TemporaryReplaced(m_target);
            if (why.name == m_name && why.fault == DoorFault::Failed && why.error == EAGAIN)
                return EarlierPutBack(m_target);
            return DiskWriteFailure(why.fault == DoorFault::NotPlainFile && why.name == m_name ? EISDIR : ErrorOf(why),
                                    m_target);
        }
        m_temporary.clear();
        if (keep) {
            *keep = m_fd;
            m_fd = -1;
        }
        Close();
        if (syncFolder) DoorSyncFolder(m_at->folder);
        return {};
    }

    // Leaves the temporary file for a later completion of the save.
    void Keep()
    {
        m_temporary.clear();
        Close();
    }

    // Removes the temporary file, and whatever was put under its name in
    // its place: the save's lock let go, it is a leftover like any other.
    void Discard()
    {
        Close();
        if (!m_temporary.empty()) DoorRemoveLeftovers(m_at->folder, m_name);
        m_temporary.clear();
    }

private:
    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    const SaveFolder* m_at;
    QString m_target;
    std::string m_name;
    std::string m_temporary;  // the temporary file's name in the folder
    QByteArray m_identity;
    int m_fd = -1;
};

QString Finish(Staged& staged, const QByteArray& written, const SavedFileCheck& check)
{
    QString reason = staged.Sync();
    if (reason.isEmpty() && check) reason = check(staged.temporary(), written);
    if (reason.isEmpty()) reason = staged.Rename();
    return reason;
}

// ------------------------------------------------------------- sets

QString BesideMarker(const QString& marker, const char* end)
{
    const QFileInfo info(marker);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(end);
}

QString JournalOf(const QString& marker)
{
    return BesideMarker(marker, ".journal");
}

QString LockOf(const QString& marker)
{
    return BesideMarker(marker, ".lock");
}

QString DamagedJournal(const QString& journal)
{
    return QStringLiteral("Il file %1, che registra un salvataggio, è danneggiato e non è stato usato: i dati salvati "
                          "in precedenza restano come erano (per salvare di nuovo il file va eliminato)")
        .arg(QDir::toNativeSeparators(journal));
}

QString SwitchWaitsForWriter(const QString& marker)
{
    return QStringLiteral("Un salvataggio interrotto dei file di %1 attende di essere completato da una postazione "
                          "che può scrivere nella cartella %2: aprire i dati da una di queste postazioni, poi riprovare")
        .arg(QDir::toNativeSeparators(marker), QDir::toNativeSeparators(FolderOf(marker)));
}

// Whether this process may create, rename and remove files in the folder
// of `path`.
bool MayWrite(const QString& path)
{
    DoorRefusal why;
    const DoorFolder folder = OpenFolder(FolderOf(path), &why);
    return folder.valid() && ::faccessat(folder.fd(), ".", W_OK, 0) == 0;
}

using Got = PlainFileRead;

// A file that is there but is not read as a plain file of a set.
bool NotRead(Got got) { return got != Got::Read && got != Got::Missing; }

// Whether `opened` is the file `named` found under the name before it was
// opened.
bool SameFile(const struct stat& opened, const struct stat& named)
{
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The files of the set as they stand: each one's bytes, or nothing for a
// file that is missing or is not read as a plain file of the set (then
// named in `notRead`); nothing for every file when the marker is missing
// (there is no set).
QList<std::optional<QByteArray>> SetFiles(const QStringList& paths, QStringList* notRead)
{
    const bool found = Exists(paths.last());
    QList<std::optional<QByteArray>> contents;
    if (notRead) notRead->clear();
    for (const QString& path : paths) {
        QByteArray bytes;
        const Got got = found ? ReadPlainFile(path, bytes) : Got::Missing;
        contents.append(got == Got::Read ? std::optional(bytes) : std::nullopt);
        if (notRead && NotRead(got)) *notRead << path;
    }
    return contents;
}

// The name this workstation gives itself in the turns it takes.
QString& SaverName()
{
    static QString name = [] {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("senza nome") : host;
    }();
    return name;
}

// The turn on a file or a set: a lock on the file ".<name>.lock" (the
// file's own name, or the marker's), which is there only while a process
// holds it (or was killed holding it), and holds the name of the
// workstation that holds it. A process that locks the file as its holder
// removes it locks a file without a name, and tries again. Saves, and
// readings that complete a switch or tidy up, take it; a process that
// cannot write in the folder cannot. The lock file is made open to every
// user who may write the folder (OpenToFolderWriters); one this process may
// read but not write while nobody holds it is removed under its own locks
// (DoorRemoveUnheld) and made anew. A lock file that is no plain file, or
// that this process may not even read while nobody holds it, is never used
// nor removed: the answer names it. Every step is taken in the save's
// folder.
class SetTurn {
public:
    SetTurn(const SaveFolder& at, const QString& marker)
        : m_at(&at), m_marker(marker), m_name("." + NameOf(marker) + ".lock"), m_path(at.PathOf(m_name))
    {
    }
    SetTurn(const SetTurn&) = delete;
    SetTurn& operator=(const SetTurn&) = delete;
    ~SetTurn() { Release(); }

    // 0 when this process has the turn; ETIMEDOUT when another kept it past
    // the wait; ECANCELED when the operator gave the wait up; ENOLCK when
    // the folder's file system offers no locks (nothing is done without
    // them: two saves could mix); else the error of the lock file
    // (Refusal says it in words).
    int Take()
    {
        Step("lock", m_path);
        m_unusable.clear();
        m_folderDenied = false;
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + kTurnWait;
        bool noted = false;
        const WholeFileWaitHook hook = WaitHook();
        // The wait window told of the end of a wait it was told of.
        struct Told {
            const WholeFileWaitHook& hook;
            bool called = false;
            ~Told()
            {
                if (called) hook(0, true, QString());
            }
        } told{hook};
        // Who holds the turn, read again from its lock file each second.
        QString holder;
        long long holderRead = -1;
        // A save holds the turn for a few milliseconds: the pauses begin
        // short and grow to the usual one. False when the operator gave
        // the wait up.
        auto pauseFor = std::chrono::milliseconds(1);
        const auto pause = [&] {
            if (!noted) NoteWaitingStep(QStringLiteral("turn of ") + m_marker);
            noted = true;
            Step("wait", m_path);
            std::this_thread::sleep_for(pauseFor);
            pauseFor = std::min<std::chrono::milliseconds>(pauseFor * 2, kRetryPause);
            if (!hook) return true;
            told.called = true;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (const long long second = waited.count() / 1000; second != holderRead) {
                holderRead = second;
                holder = Holder();
            }
            return hook(int(waited.count()), false, TurnWaitText(m_marker, holder, int(waited.count())));
        };
        for (;;) {
            int openError = 0;
            bool made = false;
            const int fd = OpenTurnFileIn(m_at->folder, m_name, O_RDWR, openError, m_unusable, true, &made);
            if (fd < 0) {
                if (openError != EACCES && openError != EPERM) return openError;
                // This user may not write the folder: no turn can be taken
                // there, whatever stands under the lock file's name.
                if (!FolderWritable()) {
                    m_unusable.clear();
                    m_folderDenied = true;
                    return openError;
                }
                bool noLocks = false;
                std::optional<short> lock = LockOnFile(m_path, &noLocks);
                if (noLocks) return ENOLCK;
                // A lock file nobody holds that this user may read but not
                // write (another user's, made under his umask, left by a
                // save killed holding it): made anew, when this user may
                // remove it.
                if (lock == F_UNLCK) {
                    DoorRefusal removal;
                    if (DoorRemoveUnheld(m_at->folder, m_name, &removal)) {
                        m_unusable.clear();
                        if (std::chrono::steady_clock::now() > until) return ETIMEDOUT;
                        continue;
                    }
                    if (removal.fault == DoorFault::Failed && removal.error == ENOLCK) return ENOLCK;
                    if (removal.fault == DoorFault::Failed && removal.error == EACCES)
                        m_unusable = QStringLiteral("è di un altro utente, e questo utente non può né usarlo né "
                                                    "rimuoverlo; può rimuoverlo chi lo ha creato o chi amministra "
                                                    "la cartella");
                    lock = LockOnFile(m_path, &noLocks);  // taken meanwhile, or being removed by another
                    if (noLocks) return ENOLCK;
                }
                // A lock file another user's save holds, which this user may
                // not open: its turn, like any other.
                if (lock.value_or(F_UNLCK) == F_UNLCK) return openError;
                m_unusable.clear();
                if (std::chrono::steady_clock::now() > until) return ETIMEDOUT;
                if (!pause()) return ECANCELED;
                continue;
            }
            const int error = LockWhole(fd, F_WRLCK);
            if (error == 0 && StillNamedIn(fd, *m_at, m_name)) {
                m_fd = fd;
                // Who holds the turn, for a save this one replaces and for
                // the waits of the others.
                const QByteArray who = SaverName().toUtf8().left(200);
                if (::ftruncate(fd, 0) == 0) ::pwrite(fd, who.constData(), size_t(who.size()), 0);
                return 0;
            }
            // A lock the file system refuses: the save stops here, before
            // anything is written or removed; the lock file goes only when
            // this save made it (no save can use it without a lock).
            if (error != 0 && !HeldElsewhere(error)) {
                if (made && StillNamedIn(fd, *m_at, m_name)) DoorRemove(m_at->folder, m_name, nullptr);
                ::close(fd);
                return ENOLCK;
            }
            ::close(fd);
            if (std::chrono::steady_clock::now() > until) return ETIMEDOUT;
            if (!pause()) return ECANCELED;
        }
    }

    // The answer of a save or a reading that did not get the turn (`error`
    // from Take).
    QString Refusal(int error) const
    {
        if (error == ETIMEDOUT) {
            const QString holder = Holder();
            if (holder.isEmpty()) return BusyFailure(m_marker);
            return QStringLiteral("Il file %1 è in uso dalla postazione «%2»: riprovare fra qualche istante")
                .arg(QDir::toNativeSeparators(m_marker), holder);
        }
        if (error == ECANCELED)
            return QStringLiteral("Il salvataggio del file %1 è stato annullato mentre attendeva il turno di un'altra "
                                  "postazione: il file è rimasto com'era")
                .arg(QDir::toNativeSeparators(m_marker));
        if (error == ENOLCK) return SaveWithoutLocks(m_marker);
        // Told whose the folder is and that this user may not make files
        // in it; never told to remove a lock file he could not remove.
        if (m_folderDenied) return RightsFailure(m_marker, true);
        if (!m_unusable.isEmpty())
            return QStringLiteral("Il file %1, che regola i turni dei salvataggi di %2, non può essere usato (%3): "
                                  "nulla è stato cambiato; il file va eliminato, poi riprovare")
                .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(m_marker), m_unusable);
        return DiskWriteFailure(error, m_marker);
    }

    void Release()
    {
        if (m_fd < 0) return;
        Step("unlock", m_path);
        DoorRemove(m_at->folder, m_name, nullptr);
        ::close(m_fd);
        m_fd = -1;
    }

    // The workstation that holds the turn now, as its lock file names it:
    // empty when none does or it is not known.
    QString Holder() const
    {
        std::string bytes;
        if (!DoorReadWhole(m_at->folder, m_name, &bytes, 256, nullptr)) return {};
        const QByteArray raw = QByteArray::fromStdString(bytes).trimmed();
        return raw.isEmpty() ? QString() : ShownFileName(raw);
    }

private:
    // Whether this user may create, rename and remove files in the folder.
    bool FolderWritable() const { return MayWrite(m_marker); }

    const SaveFolder* m_at;
    QString m_marker;
    std::string m_name;
    QString m_path;
    QString m_unusable;  // what keeps the lock file from being used
    bool m_folderDenied = false;  // this user may not write the folder
    int m_fd = -1;
};

// Whether a process holds the turn of the set of `marker`.
bool TurnHeld(const QString& marker)
{
    const std::optional<short> lock = LockOnFile(LockOf(marker));
    return lock && *lock != F_UNLCK;
}

// A reading of a set: a shared lock on the marker, opened for reading only,
// so that a workstation without write rights in the folder reads too and
// several read at once. A switch waits for the readings that hold it before
// it renames the first file (WaitForReaders); a reading that finds a switch
// begun lets go and waits for its end. The lock is a courtesy: the reading
// checks afterwards that no switch ran meanwhile (the journal is as it was
// and the marker is the file it locked), and reads again otherwise.
class SetReading {
public:
    explicit SetReading(QString marker) : m_marker(std::move(marker)) {}
    SetReading(const SetReading&) = delete;
    SetReading& operator=(const SetReading&) = delete;
    ~SetReading() { Release(); }

    // 0, or the error that keeps the marker from being looked at. A marker
    // that is no regular file, or that this process may not open, is read
    // without the lock (the reading names it as a file it did not read);
    // a link is never followed.
    int Take()
    {
        if (const int error = Lstat(m_marker, &m_named); error != 0) {
            if (error != ENOENT) return error;
            m_state = State::Missing;  // no set yet
            return 0;
        }
        m_state = State::Unlocked;
        if (!S_ISREG(m_named.st_mode)) return 0;
        m_fd = OpenPlain(m_marker, O_RDONLY, nullptr);
        if (m_fd < 0) return 0;
        m_state = State::Locked;
        LockWhole(m_fd, F_RDLCK);  // no writer locks the marker itself; see above
        return 0;
    }

    // Whether the marker is still the file locked (or still missing, or
    // still the same file that was not opened).
    bool Unchanged() const
    {
        struct stat now {};
        switch (m_state) {
        case State::Locked: return StillNamed(m_fd, m_marker);
        case State::Missing: return !Exists(m_marker);
        case State::Unlocked: return Lstat(m_marker, &now) == 0 && SameFile(now, m_named);
        }
        return false;
    }

    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    enum class State { Missing, Unlocked, Locked };
    QString m_marker;
    int m_fd = -1;
    State m_state = State::Missing;
    struct stat m_named {};
};

// Waits, at most the turn's wait, until no reading holds the set of
// `marker`; readings that come later see the journal and wait in turn.
void WaitForReaders(const QString& marker)
{
    const auto until = std::chrono::steady_clock::now() + kTurnWait;
    for (;;) {
        const std::optional<short> lock = LockOnFile(marker);
        if (!lock || *lock == F_UNLCK || std::chrono::steady_clock::now() > until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The journal of a switch, beside the marker: a head, the number of moves,
// one line per file of the set with the temporary file, the file it
// becomes (plain names in the marker's folder, in the order they take their
// names) and the SHA-256 of the bytes written, the SHA-256 of everything
// above it and an end line. The file written is known by its bytes
// wherever a killed switch left it: under its temporary
// name (not yet moved), or under the file's own name (moved; its temporary
// name then holds the earlier file, or nothing). A journal is trusted only
// when all of it holds, it names every file of the set once, each with a
// temporary name of its own, and each file written stands under one of its
// two names; any other journal (cut, changed, of an earlier format, naming
// other files or files that are gone) is damaged, and nothing it names is
// renamed or removed. (An earlier file with the very bytes of the new one
// may be taken for it: the set reads the same either way.) A journal of the
// build before (head ending in 2, no sums of the files, temporary names of
// their own kind) is completed as that build completed it.
constexpr char kJournalHead[] = "ZUNDO CAMBIO INSIEME 3";
constexpr char kEarlierJournalHead[] = "ZUNDO CAMBIO INSIEME 2";
constexpr char kJournalEnd[] = "FINE";
constexpr qint64 kJournalLimit = 64 * 1024;

struct Move {
    QString temporary;
    QString target;
    std::string temporaryName;
    std::string targetName;
    QByteArray identity;  // the SHA-256 of the file written; empty in a journal of the build before
};

QByteArray JournalSum(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray JournalText(const std::vector<Staged>& staged)
{
    QByteArray text = QByteArray(kJournalHead) + '\n' + QByteArray::number(qsizetype(staged.size())) + '\n';
    for (const Staged& file : staged)
        text += QByteArray::fromStdString(file.temporaryName()) + '\t' + QByteArray::fromStdString(file.name()) + '\t' +
                file.Identity() + '\n';
    text += JournalSum(text) + '\n' + kJournalEnd + '\n';
    return text;
}

bool IsIdentity(const QByteArray& text)
{
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The SHA-256 of the plain file `path` as it stands; empty when there is no
// plain file to read there.
QByteArray IdentityOf(const QString& path)
{
    QByteArray bytes;
    if (ReadPlainFile(path, bytes) != PlainFileRead::Read) return {};
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The moves of the journal `bytes` of the set `paths`; nothing when the
// journal cannot be trusted.
std::optional<std::vector<Move>> JournalMoves(const QByteArray& bytes, const QStringList& paths)
{
    const QString folder = FolderOf(paths.last());
    QStringList names;
    for (const QString& path : paths) {
        if (FolderOf(path) != folder) return std::nullopt;
        names << QFileInfo(path).fileName();
    }
    const QList<QByteArray> lines = bytes.split('\n');
    const qsizetype n = lines.size();
    // The head, the count, the moves, the sum, the end, and nothing after
    // the last line's end.
    if (n < 5 || lines[n - 2] != kJournalEnd || !lines[n - 1].isEmpty()) return std::nullopt;
    const bool earlier = lines[0] == kEarlierJournalHead;
    if (!earlier && lines[0] != kJournalHead) return std::nullopt;
    const QByteArray& sum = lines[n - 3];
    if (sum != JournalSum(bytes.left(bytes.size() - sum.size() - qsizetype(sizeof kJournalEnd) - 1))) return std::nullopt;
    const qsizetype moveCount = n - 5;
    if (lines[1] != QByteArray::number(moveCount) || moveCount != names.size()) return std::nullopt;
    std::vector<Move> moves;
    QStringList targets;
    for (qsizetype i = 2; i < n - 3; ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() != (earlier ? 2 : 3)) return std::nullopt;
        const QString temporary = QString::fromUtf8(parts[0]);
        const QString target = QString::fromUtf8(parts[1]);
        if (!IsPlainFileName(temporary) || !IsPlainFileName(target) || !names.contains(target) || targets.contains(target))
            return std::nullopt;
        if (earlier ? !IsEarlierSetTemporary(temporary, target)
                    : !DoorIsTemporaryOf(parts[0].toStdString(), parts[1].toStdString()) || !IsIdentity(parts[2]))
            return std::nullopt;
        targets << target;
        moves.push_back({folder + u'/' + temporary, folder + u'/' + target, parts[0].toStdString(),
                         parts[1].toStdString(), earlier ? QByteArray() : parts[2]});
    }
    return moves;
}

// Where a killed switch left the file written of `move`.
enum class Written { UnderTemporary, UnderTarget, Gone };

Written WhereWritten(const Move& move)
{
    if (IdentityOf(move.temporary) == move.identity) return Written::UnderTemporary;
    if (IdentityOf(move.target) == move.identity) return Written::UnderTarget;
    return Written::Gone;
}

// Whether the file written of `move` still waits under its temporary name.
bool NotYetMoved(const Move& move)
{
    return move.identity.isEmpty() ? Exists(move.temporary) : WhereWritten(move) == Written::UnderTemporary;
}

// What the journal of the set `paths` holds.
struct JournalLook {
    enum State { None, Whole, Damaged, Unreadable } state = None;
    QByteArray bytes;
    std::vector<Move> moves;
};

JournalLook LookAtJournal(const QStringList& paths)
{
    JournalLook look;
    switch (ReadPlainFile(JournalOf(paths.last()), look.bytes, kJournalLimit)) {
    case Got::Missing: return look;
    case Got::Failed: look.state = JournalLook::Unreadable; return look;
    case Got::NotPlain:
    case Got::TooLarge: look.state = JournalLook::Damaged; return look;
    case Got::Read: break;
    }
    std::optional<std::vector<Move>> moves = JournalMoves(look.bytes, paths);
    look.state = moves ? JournalLook::Whole : JournalLook::Damaged;
    if (moves) {
        // A temporary file still to be moved is a plain file with this one
        // name: a link, or a second name of a file elsewhere, would bring
        // that file into the set. A file written that is under neither of
        // its names leaves nothing to complete the set with.
        for (const Move& move : *moves) {
            if (!move.identity.isEmpty() && WhereWritten(move) == Written::Gone) look.state = JournalLook::Damaged;
            if (!move.identity.isEmpty() && WhereWritten(move) != Written::UnderTemporary) continue;
            struct stat st {};
            if (Lstat(move.temporary, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1))
                look.state = JournalLook::Damaged;
        }
        look.moves = std::move(*moves);
    }
    return look;
}

// Reads the file open on `fd` whole, from its start.
bool ReadAllOpened(int fd, std::string* bytes)
{
    bytes->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes->append(buffer, size_t(n));
        at += n;
    }
}

// Moves the file written of `move` (under its temporary name) to its own
// name in the folder `at`, the file moved being the one whose bytes were
// read: 0, or the system's error.
int MoveWritten(const SaveFolder& at, const Move& move)
{
    DoorRefusal why;
    if (move.identity.isEmpty())
        return DoorRename(at.folder, move.temporaryName, at.folder, move.targetName, &why) ? 0 : ErrorOf(why);
    const int fd = DoorOpenFile(at.folder, move.temporaryName, O_RDONLY, &why);
    if (fd < 0) return ErrorOf(why);
    std::string bytes;
    int error = 0;
    if (!ReadAllOpened(fd, &bytes) ||
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
                .toHex() != move.identity)
        error = EAGAIN;
    else if (!DoorRenameOpened(fd, at.folder, move.temporaryName, at.folder, move.targetName, &why))
        error = why.fault == DoorFault::NotPlainFile && why.name == move.targetName ? EISDIR : ErrorOf(why);
    ::close(fd);
    return error;
}

bool EarlierThan(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A name beside `target` that nothing holds, for a file set aside:
// "<target>.salvataggio-interrotto", then "-2", "-3", ….
std::string AsideName(const SaveFolder& at, const std::string& target)
{
    for (int n = 1;; ++n) {
        const std::string name =
            target + ".salvataggio-interrotto" + (n == 1 ? std::string() : "-" + std::to_string(n));
        struct stat st {};
        if (!DoorIsPlainName(name) || n > 99) return {};
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
    }
}

// The switch of a set the build before left (a journal with no sums of
// the files): each file moved from its temporary name in order, the
// earlier file let go once the new one had the name. The first file that
// still has its temporary name tells where the kill came: before its move
// (the file under the name untouched since before the journal was
// written: the earlier one, the temporary holding the new one) or within
// it (the names exchanged after the journal: the temporary holds the
// earlier file, the name the new one). The files
// are then moved on from there, and the set reads whole and new. Where the
// times of the files cannot tell (no later, no earlier than the journal),
// nothing is moved over a file and nothing removed: the files still under
// their temporary names are set aside beside their own ("….salvataggio-
// interrotto"), and `told` names them.
QString FinishEarlierHeld(const SaveFolder& at, const std::vector<Move>& moves, const QString& journal,
                          QString* told)
{
    struct stat written {};
    if (::fstatat(at.fd(), NameOf(journal).c_str(), &written, AT_SYMLINK_NOFOLLOW) != 0) return ReadFailure(journal);
    const size_t n = moves.size();
    size_t k = 0;
    while (k < n && !Exists(moves[k].temporary)) ++k;
    if (k == n) return {};  // every file moved
    bool known = true;
    for (size_t i = k; i < n; ++i)
        if (!Exists(moves[i].temporary)) known = false;
    bool exchanged = false;
    struct stat temporary {}, target {};
    const bool targetThere = ::fstatat(at.fd(), moves[k].targetName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    if (::fstatat(at.fd(), moves[k].temporaryName.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0) known = false;
    if (known && targetThere) {
        // The file under the name changes only by the exchange: untouched
        // since before the journal, it is the earlier one; changed after
        // it, the new one. The same moment as the journal cannot tell.
        const timespec& journalTime = written.st_mtim;
        if (EarlierThan(target.st_ctim, journalTime) && !EarlierThan(journalTime, temporary.st_ctim))
            exchanged = false;
        else if (EarlierThan(journalTime, target.st_ctim) && !EarlierThan(temporary.st_ctim, journalTime))
            exchanged = true;
        else
            known = false;
    }
    if (!known) {
        QStringList aside;
        for (size_t i = k; i < n; ++i) {
            if (!Exists(moves[i].temporary)) continue;
            const std::string name = AsideName(at, moves[i].targetName);
            DoorRefusal why;
            Step("aside", moves[i].temporary);
            if (name.empty() || !DoorMove(at.folder, moves[i].temporaryName, at.folder, name, &why))
                return DiskWriteFailure(name.empty() ? EEXIST : ErrorOf(why), moves[i].target);
            aside << QStringLiteral("%1 (accanto a %2)")
                         .arg(QDir::toNativeSeparators(at.PathOf(name)), QDir::toNativeSeparators(moves[i].target));
        }
        DoorSyncFolder(at.folder);
        if (told)
            *told = QStringLiteral("Un salvataggio dei file di %1, interrotto su una postazione con una versione "
                                   "precedente del programma, non si può completare con certezza: nessun file è "
                                   "stato rimosso. I file di quel salvataggio che non erano ancora al loro posto "
                                   "sono stati messi da parte:\n%2\nIl file %3 può contenere i dati nuovi o quelli "
                                   "di prima, e il file messo da parte accanto ad esso l'altra delle due versioni. "
                                   "Controllare i dati e, se occorre, rinominare i file.")
                        .arg(QDir::toNativeSeparators(moves.back().target), aside.join(u'\n'),
                             QDir::toNativeSeparators(moves[k].target));
        return {};
    }
    size_t from = k;
    if (exchanged) {
        // The earlier file, put under the temporary name by the exchange.
        Step("unlink", moves[k].temporary);
        DoorRemove(at.folder, moves[k].temporaryName, nullptr);
        from = k + 1;
    }
    for (size_t i = from; i < n; ++i) {
        Step("rename", moves[i].target);
        if (const int error = MoveWritten(at, moves[i]); error != 0) return DiskWriteFailure(error, moves[i].target);
    }
    return {};
}

// With the set's turn held, in the set's folder `at`: completes the switch
// the journal of the set `paths` records, then removes what killed saves
// left beside the set's files and its journal. Each file written is found
// by its bytes: one still under its temporary name is moved;
// one already under its own name stays, and its temporary name, which
// then holds the earlier file, is cleared. Empty when the set stands
// whole; a damaged journal is answered as such, and nothing is renamed or
// removed then.
QString FinishHeld(const SaveFolder& at, const QStringList& paths, QString* told = nullptr)
{
    const QString marker = paths.last();
    const QString journal = JournalOf(marker);
    const JournalLook look = LookAtJournal(paths);
    if (look.state == JournalLook::Unreadable) return ReadFailure(journal);
    if (look.state == JournalLook::Damaged) return DamagedJournal(journal);
    if (look.state == JournalLook::Whole) {
        WaitForReaders(marker);
        const bool earlier = !look.moves.empty() && look.moves.front().identity.isEmpty();
        if (earlier) {
            if (QString reason = FinishEarlierHeld(at, look.moves, journal, told); !reason.isEmpty()) return reason;
        }
        for (const Move& move : earlier ? std::vector<Move>() : look.moves) {
            if (NotYetMoved(move)) {
                Step("rename", move.target);
                if (const int error = MoveWritten(at, move); error != 0) return DiskWriteFailure(error, move.target);
            } else if (!move.identity.isEmpty() && Exists(move.temporary)) {
                Step("unlink", move.temporary);
                DoorRemove(at.folder, move.temporaryName, nullptr);
            }
        }
        DoorSyncFolder(at.folder);
        Step("unlink", journal);
        DoorRefusal why;
        if (!DoorRemove(at.folder, NameOf(journal), &why)) return DiskWriteFailure(ErrorOf(why), journal);
        DoorSyncFolder(at.folder);
    }
    QStringList beside = paths;
    beside << journal;
    RemoveLeftoversIn(at, beside);
    return {};
}

// Whether a reading that found the journal `before` it read the set's files
// and `after` read no file that a switch renamed meanwhile: the journal is
// as it was, or a switch began whose files all keep their temporary names
// (it waits for the reading).
bool NothingSwitched(const JournalLook& before, const JournalLook& after)
{
    if (after.state == before.state && after.bytes == before.bytes) return true;
    if (before.state != JournalLook::None || after.state != JournalLook::Whole) return false;
    for (const Move& move : after.moves)
        if (!NotYetMoved(move)) return false;
    return true;
}

// Whether a killed save left something beside the set that a reading with
// write rights tidies up: a lock file nobody holds, or a temporary file.
bool LeftBehind(const QStringList& paths)
{
    const QString marker = paths.last();
    if (Unheld(LockOf(marker))) return true;
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) return false;
    QStringList beside = paths;
    beside << JournalOf(marker);
    for (const QString& path : beside)
        if (LeftoverBeside(at, NameOf(path))) return true;
    return false;
}

// What a workstation that cannot write in the set's folder answers about
// the journal there: empty when there is none.
QString WithoutTurn(const QStringList& paths)
{
    const QString marker = paths.last();
    switch (LookAtJournal(paths).state) {
    case JournalLook::None: return {};
    case JournalLook::Damaged: return DamagedJournal(JournalOf(marker));
    case JournalLook::Unreadable: return ReadFailure(JournalOf(marker));
    case JournalLook::Whole: break;
    }
    return TurnHeld(marker) ? BusyFailure(marker) : SwitchWaitsForWriter(marker);
}

QString NamedOnePerLine(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths) names << QDir::toNativeSeparators(path);
    return names.join(u'\n');
}

const char kNotPlainFiles[] = "non sono file di dati leggibili (una cartella, un collegamento, un file speciale, un "
                              "file senza il permesso di lettura o un file che il disco non ha potuto leggere)";

}  // namespace
}  // namespace whole_file

using namespace whole_file;

WholeFileLock LockWholeFile(int fd, short type)
{
    const int error = LockWhole(fd, type);
    return error == 0 ? WholeFileLock::Claimed : HeldElsewhere(error) ? WholeFileLock::HeldElsewhere
                                                                        : WholeFileLock::Unlocked;
}

bool FileStillNamed(int fd, const QString& path)
{
    return StillNamed(fd, path);
}

// "Accesso negato al file …", saying whose the file is, or its folder where
// the file could not be made (`folderOnly`: the folder, whatever the file).
QString whole_file::RightsFailure(const QString& path, bool folderOnly)
{
    const QString name = QDir::toNativeSeparators(path);
    const Place place = PlaceOf(path);
    QString whose = folderOnly ? QString() : RefusedRightsText(place.folder, place.name, name);
    if (whose.isEmpty()) whose = RefusedRightsText(place.folder, {}, QFileInfo(name).absolutePath());
    return QStringLiteral("Accesso negato al file %1").arg(name) +
           (whose.isEmpty() ? QString() : QStringLiteral(": ") + whose.left(1).toLower() + whose.mid(1).chopped(1));
}

QString DiskWriteFailure(int error, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("Spazio su disco insufficiente per il file %1").arg(name);
    case EACCES:
    case EPERM:
        return RightsFailure(path, false);
    case EROFS:
        return QStringLiteral("Il file %1 si trova su un disco in sola lettura").arg(name);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("La cartella del file %1 non esiste").arg(name);
    case EISDIR:
        return QStringLiteral("Il nome del file %1 è occupato da una cartella").arg(name);
    case EIO:
        return QStringLiteral("Errore di scrittura sul disco per il file %1").arg(name);
    case ELOOP:
        return QStringLiteral("Il percorso del file %1 passa per un collegamento simbolico: non è stato seguito e "
                              "nulla è stato cambiato")
            .arg(name);
    case ENOLCK: return SaveWithoutLocks(path);
    default:
        return QStringLiteral("Impossibile scrivere il file %1 (errore di sistema %2)").arg(name).arg(error);
    }
}

void SetWholeFileStepHook(WholeFileStepHook hook)
{
    // The door's own step inside a move (the names exchanged, the earlier
    // file not yet removed) is a step of the save too.
    if (hook)
        DoorSetStepHook([](const char* step, const std::string& name) {
            if (std::string_view(step) == "exchanged") Step(step, QFile::decodeName(QByteArray::fromStdString(name)));
        });
    else
        DoorSetStepHook({});
    StepHook() = std::move(hook);
}

void SetWholeFileWaitHook(WholeFileWaitHook hook)
{
    WaitHook() = std::move(hook);
}

namespace whole_file {
namespace {
WholeFileSaveGate& SaveGate()
{
    static WholeFileSaveGate gate;
    return gate;
}

QString GateRefusal(const QString& path)
{
    const WholeFileSaveGate& gate = SaveGate();
    return gate ? gate(path) : QString();
}
}  // namespace
}  // namespace whole_file

namespace whole_file {
namespace {
bool IsBase36(std::string_view tag)
{
    if (tag.empty()) return false;
    for (const char c : tag)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
}  // namespace
}  // namespace whole_file

QStringList SettleEarlierBuildLeftovers(const QString& folderPath)
{
    QStringList settled;
    SaveFolder at;
    at.path = QDir::cleanPath(folderPath);
    at.folder = OpenFolder(at.path, &at.why);
    if (!at.valid()) return settled;
    std::vector<std::string> names;
    if (!DoorListFiles(at.folder, &names, nullptr, ".")) return settled;
    bool journals = false;
    for (const std::string& name : names) journals = journals || EndsWith(name, ".journal");
    for (const std::string& name : names) {
        if (name.rfind(".zundo-", 0) == 0 || name.size() < 4) continue;
        const bool ofSet = EndsWith(name, ".set.tmp");
        const bool temporary = !ofSet && EndsWith(name, ".tmp");
        const std::string_view rest =
            std::string_view(name).substr(1, name.size() - 1 - (ofSet ? 8 : temporary ? 4 : 0));
        const size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || dot == 0) continue;
        const std::string base(rest.substr(0, dot));
        const std::string_view tag = rest.substr(dot + 1);
        if (!IsBase36(tag) || !DoorIsPlainName(base)) continue;
        const QString path = at.PathOf(name);
        if (ofSet || temporary) {
            // One slot of this build's own scheme is no leftover of the
            // build before; the temporaries of a set whose journal waits
            // are its completion's.
            if (temporary && tag.size() == 1 && tag[0] <= '7') continue;
            if (ofSet && journals) continue;
            if (Unheld(path) && DoorRemove(at.folder, name, nullptr)) settled << path;
            continue;
        }
        if (tag.size() != 8 || !Unheld(path)) continue;
        struct stat kept {}, under {};
        if (::fstatat(at.fd(), name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(kept.st_mode)) continue;
        const bool standing = ::fstatat(at.fd(), base.c_str(), &under, AT_SYMLINK_NOFOLLOW) == 0;
        if (!standing) {
            if (DoorMove(at.folder, name, at.folder, base, nullptr)) settled << path;
            continue;
        }
        if (!S_ISREG(under.st_mode)) continue;
        if (DoorRemove(at.folder, name, nullptr)) settled << path;
    }
    if (!settled.isEmpty()) DoorSyncFolder(at.folder);
    return settled;
}

void SetWholeFileSaveGate(WholeFileSaveGate gate)
{
    whole_file::SaveGate() = std::move(gate);
}

void SetWholeFileWorkstationName(const QString& name)
{
    SaverName() = name;
}

void SetWholeFileRoot(WholeFileRoot root)
{
    RootHook() = std::move(root);
}

namespace whole_file {
namespace {

// What a save is told when another workstation saved over its file right
// after it took its name.
QString ReplacedRightAfter(const QString& path, const QString& who)
{
    const QString by = who.isEmpty() ? QStringLiteral("un'altra postazione") : QStringLiteral("la postazione «%1»").arg(who);
    return QStringLiteral("Il file %1 è stato salvato, ma subito dopo %2 vi ha salvato sopra i suoi dati: il file "
                          "contiene ora quelli")
        .arg(QDir::toNativeSeparators(path), by);
}

// The group and the bits of the file a save replaced that the saved file
// could not be given (DoorTakeUnkeptOf): the save is done, but the others
// of that group may no longer be able to use the file. Empty when it kept
// them.
QString GroupOrModeNotKept(const QString& path, const std::vector<DoorUnkept>& unkept)
{
    QStringList lines;
    for (const DoorUnkept& u : unkept) {
        const QString reason = QString::fromLocal8Bit(std::strerror(u.error));
        if (!u.groupLost) {
            lines << QStringLiteral("Il file «%1» è stato salvato, ma non ha potuto ricevere i permessi %2 del file "
                                    "che ha sostituito (%3): l'amministratore del sistema può ridarglieli.")
                         .arg(QDir::toNativeSeparators(path), QString::number(u.mode, 8), reason);
            continue;
        }
        struct group entry {};
        struct group* found = nullptr;
        char buffer[4096];
        const QString group = ::getgrgid_r(u.group, &entry, buffer, sizeof buffer, &found) == 0 && found
                                  ? QString::fromLocal8Bit(found->gr_name)
                                  : QString::number(u.group);
        struct passwd account {};
        struct passwd* me = nullptr;
        char accountBuffer[4096];
        const uid_t uid = ::geteuid();
        const QString user = ::getpwuid_r(uid, &account, accountBuffer, sizeof accountBuffer, &me) == 0 && me
                                 ? QString::fromLocal8Bit(me->pw_name)
                                 : QString::number(uid);
        const QString why = u.error == EPERM
                                ? QStringLiteral("l'utente «%1» non fa parte di quel gruppo").arg(user)
                                : QStringLiteral("l'utente «%1» non ha potuto darglielo: %2").arg(user, reason);
        lines << QStringLiteral("Il file «%1» è stato salvato, ma non ha potuto mantenere il gruppo «%2» del file "
                                "che ha sostituito (%3): gli altri utenti del gruppo potrebbero non poterlo usare. "
                                "L'amministratore del sistema può ridargli il gruppo.")
                     .arg(QDir::toNativeSeparators(path), group, why);
    }
    return lines.join(QLatin1Char('\n'));
}

// What stands as a plain file under `name` of the folder `at`; nothing
// when none does.
std::optional<struct stat> IdentityUnder(const SaveFolder& at, const std::string& name)
{
    struct stat st {};
    if (!DoorIsPlainName(name) || ::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

bool SameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b)
{
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// A save of one file, in the file's turn: two saves of one file are never
// mixed, and the one that comes second waits for the first. Answered done
// only once the file written has the name (proved on its descriptor);
// `notice` then tells whether another workstation saved over it right
// after. `held` gets the descriptor (SaveWholeFileHeld).
QString SaveOne(const QString& path, const QByteArray& bytes, const SavedFileCheck& check, int* held,
                QString* notice)
{
    if (notice) notice->clear();
    const SaveFolder at = SaveFolderOf(path);
    if (!at.valid()) return FolderFailure(at.why, path);
    SetTurn turn(at, path);
    if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
    if (QString refusal = GateRefusal(path); !refusal.isEmpty()) return refusal;
    Staged staged(at, path);
    // The earlier file: what stands under the name as the save begins.
    const std::optional<struct stat> atStart = IdentityUnder(at, staged.name());
    QString reason = staged.Create();
    if (reason.isEmpty()) reason = staged.Write(bytes);
    if (reason.isEmpty()) reason = staged.Sync();
    if (reason.isEmpty() && check) reason = check(staged.temporary(), bytes);
    const std::optional<struct stat> beforeMove = IdentityUnder(at, staged.name());
    int own = -1;
    if (reason.isEmpty()) reason = staged.Rename(true, &own, atStart ? &*atStart : nullptr);
    if (!reason.isEmpty()) return reason;
    turn.Release();
    if (held) {
        *held = own;
        Step("named", path);  // held under its name
    }
    if (notice) Step("told", path);
    if (!StillNamedIn(own, at, staged.name())) {
        // A file found under the name afterwards that is the one standing
        // there before this save (when it began, or just before the move)
        // was put back by another program: no save stands, and none is
        // told as made.
        const std::optional<struct stat> now = IdentityUnder(at, staged.name());
        if (SameFile(now, atStart) || SameFile(now, beforeMove)) {
            ::close(own);
            if (held) *held = -1;
            return EarlierPutBack(path);
        }
        if (notice) *notice = ReplacedRightAfter(path, turn.Holder());
    }
    // The group or the bits of the file it replaced that it could not be
    // given are told with the save, where there is a word for the operator.
    if (notice) {
        if (const QString lost = GroupOrModeNotKept(path, DoorTakeUnkeptOf(own)); !lost.isEmpty())
            *notice = notice->isEmpty() ? lost : *notice + QLatin1Char('\n') + lost;
    }
    if (!held) ::close(own);
    return {};
}

}  // namespace
}  // namespace whole_file

QString SaveWholeFile(const QString& path, const QByteArray& bytes, const SavedFileCheck& check, QString* notice)
{
    return SaveOne(path, bytes, check, nullptr, notice);
}

QString SaveWholeFileHeld(const QString& path, const QByteArray& bytes, int* held)
{
    *held = -1;
    return SaveOne(path, bytes, {}, held, nullptr);
}

namespace {

// A file of this process's own for a library that writes to a file name:
// a file of this process's memory (memfd_create), named to the library
// through this process's descriptor of it (/proc/self/fd), which the system
// resolves to the very file made; nothing of it is left on a disk, not even
// after a crash. Where the system makes no such file, one made new in a
// folder made for it (mkdtemp, mode 0700) in the system's temporary folder,
// named the same way and removed with its folder.
class WriterFile {
public:
    WriterFile()
    {
        m_fd = ::memfd_create("zundo-scrittura", MFD_CLOEXEC);
        if (m_fd >= 0) {
            const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(m_fd);
            struct stat named {}, made {};
            if (::stat(byDescriptor.constData(), &named) == 0 && ::fstat(m_fd, &made) == 0 &&
                named.st_dev == made.st_dev && named.st_ino == made.st_ino) {
                m_name = QFile::decodeName(byDescriptor);
                return;
            }
            ::close(m_fd);
            m_fd = -1;
        }
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/zundo-scrittura-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_error = errno;
            return;
        }
        m_folder = pattern;
        m_folderFd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_folderFd < 0) {
            m_error = errno;
            return;
        }
        m_fd = ::openat(m_folderFd, kName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(m_fd);
        struct stat named {}, made {};
        const bool reached = ::stat(byDescriptor.constData(), &named) == 0 && ::fstat(m_fd, &made) == 0 &&
                             named.st_dev == made.st_dev && named.st_ino == made.st_ino;
        m_name = QFile::decodeName(reached ? byDescriptor : m_folder + '/' + kName);
    }
    ~WriterFile()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (m_folderFd >= 0) {
            ::unlinkat(m_folderFd, kName, 0);
            ::close(m_folderFd);
        }
        if (!m_folder.isEmpty()) ::rmdir(m_folder.constData());
    }
    WriterFile(const WriterFile&) = delete;
    WriterFile& operator=(const WriterFile&) = delete;

    int error() const { return m_fd >= 0 ? 0 : (m_error ? m_error : EIO); }
    const QString& name() const { return m_name; }

    // What the library wrote in the file made here: 0, or the error.
    int Read(QByteArray* bytes) const
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) return errno;
        if (st.st_size > kMostWritten) return EFBIG;
        QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t n = ::pread(m_fd, out.data() + got, size_t(out.size() - got), off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) break;
            got += n;
        }
        out.truncate(got);
        *bytes = std::move(out);
        return 0;
    }

private:
    static constexpr const char* kName = "scritto";
    // No file the program writes through a library comes near it.
    static constexpr off_t kMostWritten = off_t(1) << 30;
    QByteArray m_folder;
    int m_folderFd = -1;
    int m_fd = -1;
    int m_error = 0;
    QString m_name;
};

}  // namespace

QString SaveWholeFileWith(const QString& path, const SavedFileWriter& write, const SavedFileCheck& check,
                          QString* notice)
{
    // The library opens the name it is given again, by its path: it is given
    // no name in the file's folder, which others may write, but a file of
    // this process's own (WriterFile). What it wrote is then saved through
    // the door, as SaveWholeFile saves bytes.
    QByteArray bytes;
    {
        const WriterFile file;
        if (const int error = file.error(); error != 0) return DiskWriteFailure(error, path);
        Step("writer", file.name());
        const QString reason = write(file.name());
        if (!reason.isEmpty()) return reason;
        if (const int error = file.Read(&bytes); error != 0) return DiskWriteFailure(error, path);
    }
    return SaveWholeFile(path, bytes, check, notice);
}

namespace {
// The switch of the set to `files`, the set's turn held in its folder `at`
// (paths: theirs).
QString SaveHeld(const SaveFolder& at, const QList<WholeFileContent>& files, const QStringList& paths);

// The refusal of a set whose files are not all in the marker's folder.
QString OtherFolderRefusal(const QStringList& paths)
{
    const QString& marker = paths.last();
    for (const QString& path : paths)
        if (FolderOf(path) != FolderOf(marker))
            return QStringLiteral("I file %1 e %2, salvati insieme, devono stare nella stessa cartella")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(marker));
    return {};
}
}  // namespace

QString SaveWholeFiles(const QList<WholeFileContent>& files)
{
    if (files.isEmpty()) return {};
    const QString marker = files.last().path;
    QStringList paths;
    for (const WholeFileContent& file : files) paths << file.path;
    if (QString refusal = OtherFolderRefusal(paths); !refusal.isEmpty()) return refusal;

    NoteWaitingStep(QStringLiteral("turn of the set of ") + marker);
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) return FolderFailure(at.why, marker);
    SetTurn turn(at, marker);
    if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
    if (QString reason = FinishHeld(at, paths); !reason.isEmpty()) return reason;
    return SaveHeld(at, files, paths);
}

QString SaveWholeFilesOver(const QStringList& paths, const WholeFilesComposer& make, bool* declined)
{
    if (declined) *declined = false;
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    if (QString refusal = OtherFolderRefusal(paths); !refusal.isEmpty()) return refusal;
    NoteWaitingStep(QStringLiteral("turn of the set of ") + marker);
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) return FolderFailure(at.why, marker);
    SetTurn turn(at, marker);
    if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
    if (QString reason = FinishHeld(at, paths); !reason.isEmpty()) return reason;
    // No other save switches the set while the turn is held: what `make`
    // sees is what the new set replaces.
    const std::optional<QList<QByteArray>> bytes = make(SetFiles(paths, nullptr));
    if (!bytes || bytes->size() != paths.size()) {
        if (declined) *declined = true;
        return {};
    }
    QList<WholeFileContent> files;
    for (int i = 0; i < paths.size(); ++i) files.append({paths[i], (*bytes)[i]});
    return SaveHeld(at, files, paths);
}

namespace {

QString SaveHeld(const SaveFolder& at, const QList<WholeFileContent>& files, const QStringList& paths)
{
    const QString marker = paths.last();
    if (QString refusal = GateRefusal(marker); !refusal.isEmpty()) return refusal;
    // Every file whole on the disk under its temporary name: a failure up
    // to here leaves the earlier set.
    std::vector<Staged> staged;
    staged.reserve(size_t(files.size()));
    for (const WholeFileContent& file : files) {
        staged.emplace_back(at, file.path);
        QString reason = staged.back().Create();
        if (reason.isEmpty()) reason = staged.back().Write(file.bytes);
        if (reason.isEmpty()) reason = staged.back().Sync();
        if (!reason.isEmpty()) return reason;
    }

    // The switch: once the journal has its name, the new set is the set.
    const QString journal = JournalOf(marker);
    {
        Staged record(at, journal);
        QString reason = record.Create();
        if (reason.isEmpty()) reason = record.Write(JournalText(staged));
        if (reason.isEmpty()) reason = Finish(record, {}, {});
        if (!reason.isEmpty()) return reason;
    }
    WaitForReaders(marker);
    for (size_t i = 0; i < staged.size(); ++i) {
        const QString reason = staged[i].Rename(false);
        if (!reason.isEmpty()) {
            // The journal stays: the next save or reading completes the set.
            for (size_t j = i; j < staged.size(); ++j) staged[j].Keep();
            return reason;
        }
    }
    DoorSyncFolder(at.folder);
    Step("unlink", journal);
    DoorRemove(at.folder, NameOf(journal), nullptr);
    DoorSyncFolder(at.folder);
    return {};
}

}  // namespace

QString FinishWholeFiles(const QStringList& paths)
{
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    if (!MayWrite(marker)) return WithoutTurn(paths);
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) return FolderFailure(at.why, marker);
    SetTurn turn(at, marker);
    if (const int error = turn.Take(); error != 0)
        return error == ETIMEDOUT || Exists(JournalOf(marker)) ? turn.Refusal(error) : QString();
    return FinishHeld(at, paths);
}

QString ReadWholeFiles(const QStringList& paths, QList<std::optional<QByteArray>>& contents, QString* notice,
                       QStringList* notRead)
{
    contents.clear();
    if (notice) notice->clear();
    if (notRead) notRead->clear();
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    const QString journal = JournalOf(marker);
    const auto until = std::chrono::steady_clock::now() + kTurnWait;
    for (;;) {
        SetReading reading(marker);
        if (reading.Take() != 0) return ReadFailure(marker);
        const JournalLook look = LookAtJournal(paths);
        if (look.state == JournalLook::Unreadable) return ReadFailure(journal);
        if (look.state != JournalLook::Whole) {
            QStringList unread;
            QList<std::optional<QByteArray>> read = SetFiles(paths, &unread);
            const JournalLook after = LookAtJournal(paths);
            if (reading.Unchanged() && NothingSwitched(look, after)) {
                reading.Release();
                contents = std::move(read);
                if (notRead) *notRead = std::move(unread);
                if (look.state == JournalLook::Damaged) {
                    if (notice) *notice = DamagedJournal(journal);
                } else if (MayWrite(marker) && LeftBehind(paths)) {
                    const SaveFolder at = SaveFolderOf(marker);
                    SetTurn turn(at, marker);
                    if (at.valid() && turn.Take() == 0) FinishHeld(at, paths);
                }
                return {};
            }
            // A switch ran meanwhile: read again.
        } else {
            reading.Release();
            // The journal of a switch: one in progress ends with its save;
            // one a killed save left is completed here, where that can be.
            if (!TurnHeld(marker) && LookAtJournal(paths).bytes == look.bytes) {
                if (!MayWrite(marker)) return SwitchWaitsForWriter(marker);
                const SaveFolder at = SaveFolderOf(marker);
                if (!at.valid()) return FolderFailure(at.why, marker);
                SetTurn turn(at, marker);
                if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
                if (QString reason = FinishHeld(at, paths, notice); !reason.isEmpty()) return reason;
                contents = SetFiles(paths, notRead);
                return {};
            }
        }
        if (std::chrono::steady_clock::now() > until) return BusyFailure(marker);
        Step("wait", marker);
        std::this_thread::sleep_for(kReadingPause);
    }
}

QStringList WholeFilesNotRead(const QStringList& paths)
{
    QStringList notRead;
    for (const QString& path : paths) {
        QByteArray bytes;
        if (NotRead(ReadPlainFile(path, bytes))) notRead << path;
    }
    return notRead;
}

QString WholeFilesNotReadNotice(const QStringList& paths)
{
    return QStringLiteral("I dati dei seguenti file non sono stati caricati, perché %1:\n%2")
        .arg(QString::fromUtf8(kNotPlainFiles), NamedOnePerLine(paths));
}

QString WholeFilesNotReadQuestion(const QStringList& paths)
{
    return QStringLiteral("I seguenti file dei dati salvati %1, e i loro dati non sono stati caricati:\n%2\nSalvando, "
                          "saranno sostituiti dai dati a video. Sovrascrivere ?")
        .arg(QString::fromUtf8(kNotPlainFiles), NamedOnePerLine(paths));
}

void FinishWholeFileSetsIn(const QString& folder, const WholeFileSetOf& setOf)
{
    const QDir dir(folder);
    const QLatin1String end(".journal");
    // Moves of the door killed half way (a share without renameat2's
    // flags) first: a journal then stands under its own name.
    if (const DoorFolder at = OpenFolder(QDir::cleanPath(dir.absolutePath()), nullptr); at.valid()) DoorSettleFolder(at);
    for (const QString& name : ListPlainFiles(folder)) {
        if (!name.startsWith(u'.') || !name.endsWith(end) || name.size() <= end.size() + 1) continue;
        const QString markerName = name.mid(1, name.size() - 1 - end.size());
        const QStringList paths = setOf(markerName);
        // The journal of a set the caller does not know is left alone.
        if (paths.isEmpty() || QFileInfo(paths.last()).absoluteFilePath() != QFileInfo(dir.filePath(markerName)).absoluteFilePath())
            continue;
        if (!MayWrite(paths.last())) continue;
        const SaveFolder at = SaveFolderOf(paths.last());
        SetTurn turn(at, paths.last());
        if (at.valid() && turn.Take() == 0) FinishHeld(at, paths);
    }
}

void RemoveWholeFileLeftovers(const QString& path)
{
    const SaveFolder at = SaveFolderOf(path);
    if (!at.valid()) return;
    RemoveLeftoversIn(at, {path});
    // The turn's lock file of a killed save: no one holds it.
    DoorRemoveUnheld(at.folder, "." + NameOf(path) + ".lock");
}

namespace {

QString AppendWholeEntryWaiting(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait,
                                bool* turnHeld)
{
    NoteWaitingStep(QStringLiteral("entry appended to ") + path);
    // The log's turn: a lock on the log itself, so that the cut-back of a
    // failed append can never take another's entry.
    const auto until = std::chrono::steady_clock::now() + wait;
    int fd = -1;
    for (;;) {
        int openError = 0;
        QString unusable;
        fd = OpenTurnFile(path, O_WRONLY | O_APPEND, openError, unusable);
        if (fd < 0 && !unusable.isEmpty())
            return QStringLiteral("Il file %1 non può essere usato (%2): nulla vi è stato aggiunto")
                .arg(QDir::toNativeSeparators(path), unusable);
        if (fd < 0) return DiskWriteFailure(openError, path);
        const int error = LockWhole(fd, F_WRLCK);
        if (error == 0 && StillNamed(fd, path)) break;
        ::close(fd);
        // Without the log's turn two entries could mix: none is appended.
        if (error != 0 && !HeldElsewhere(error))
            return WithoutLocks(path, QStringLiteral("nulla è stato aggiunto al file %1").arg(QDir::toNativeSeparators(path)));
        if (std::chrono::steady_clock::now() >= until) {
            if (turnHeld) *turnHeld = true;
            return BusyFailure(path);
        }
        Step("wait", path);
        std::this_thread::sleep_for(kRetryPause);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return DiskWriteFailure(error, path);
    }
    Step("append", path);
    qint64 done = 0;
    const bool written = WriteAll(fd, bytes, &done) && ::fsync(fd) == 0;
    const int error = errno;
    if (!written) {
        // Only this append's bytes go: the file is cut back when it ends
        // with them.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size == st.st_size + done && ::ftruncate(fd, st.st_size) == 0)
            ::fsync(fd);
    }
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written) return DiskWriteFailure(error, path);
    if (!closed) return DiskWriteFailure(closeError, path);
    return {};
}

}  // namespace

QString AppendWholeEntry(const QString& path, const QByteArray& bytes)
{
    return AppendWholeEntryWaiting(path, bytes, std::chrono::duration_cast<std::chrono::milliseconds>(kTurnWait),
                                   nullptr);
}

QString AppendWholeEntryWithin(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait,
                               bool& turnHeld)
{
    turnHeld = false;
    return AppendWholeEntryWaiting(path, bytes, wait, &turnHeld);
}

PlainFileRead ReadPlainFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        switch (place.why.fault) {
        case DoorFault::Missing:
        case DoorFault::NotFolder: return PlainFileRead::Missing;
        case DoorFault::Link: return PlainFileRead::NotPlain;
        default: return PlainFileRead::Failed;
        }
    }
    if (!DoorIsPlainName(place.name)) return PlainFileRead::Missing;
    // A move of the door killed half way at the name (a share without
    // renameat2's flags) is finished or undone before the file is read.
    DoorSettle(place.folder, place.name);
    struct stat named {};
    if (::fstatat(place.folder.fd(), place.c(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PlainFileRead::Missing : PlainFileRead::Failed;
    if (!S_ISREG(named.st_mode)) return PlainFileRead::NotPlain;
    DoorRefusal why;
    const int fd = DoorOpenFile(place.folder, place.name, O_RDONLY, &why);
    if (fd < 0) {
        switch (why.fault) {
        case DoorFault::Missing: return PlainFileRead::Missing;
        case DoorFault::Link:
        case DoorFault::NotPlainFile: return PlainFileRead::NotPlain;
        default: return PlainFileRead::Failed;
        }
    }
    struct stat st {};
    PlainFileRead got = PlainFileRead::Read;
    if (::fstat(fd, &st) != 0) got = PlainFileRead::Failed;
    else if (!SameFile(st, named)) got = PlainFileRead::NotPlain;
    else if (limit >= 0 && st.st_size > limit) got = PlainFileRead::TooLarge;
    char buffer[65536];
    while (got == PlainFileRead::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) got = PlainFileRead::Failed;
        if (n <= 0) break;
        bytes.append(buffer, n);
        if (limit >= 0 && bytes.size() > limit) got = PlainFileRead::TooLarge;
    }
    ::close(fd);
    if (got != PlainFileRead::Read) bytes.clear();
    return got;
}


bool IsPlainFileName(const QString& name)
{
    return QStringView(name).isValidUtf16() && DoorIsPlainName(name.toUtf8().toStdString());
}

bool IsOutsideRawName(const QByteArray& name)
{
    if (!DoorIsPlainName(name.toStdString()) || name.contains('\\')) return false;
    const QString n = QString::fromUtf8(name).toCaseFolded();
    static const char* const starts[] = {".", "ripristino", "nuovo-anno-in-corso"};
    for (const char* start : starts)
        if (n.startsWith(QLatin1String(start))) return false;
    static const char* const ends[] = {".lck", ".lock", ".jnl", ".journal", "-journal", "-wal", "-shm", ".new", ".tmp"};
    for (const char* end : ends)
        if (n.endsWith(QLatin1String(end))) return false;
    static const QRegularExpression compaction(QStringLiteral("^[0-9]{4}[a-z]{2}temp"));
    return !n.contains(QLatin1String(".compact.")) && !compaction.match(n).hasMatch();
}

bool IsOutsideFileName(const QString& name)
{
    return QStringView(name).isValidUtf16() && IsOutsideRawName(name.toUtf8());
}

QString ShownFileName(const QByteArray& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        // One character at a time: printable ones as they are.
        const auto lead = quint8(name.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        const QByteArray character = name.mid(i, length);
        if (lead < 0x80 ? lead >= 0x20 && lead != 0x7f : DoorIsPlainName(character.toStdString())) {
            shown += QString::fromUtf8(character);
            i += length;
        } else {
            shown += QStringLiteral("\\x") + QStringLiteral("%1").arg(lead, 2, 16, QLatin1Char('0')).toUpper();
            ++i;
        }
    }
    return shown;
}

std::optional<QByteArray> ReadSmallPlainFile(const QString& path, qint64 limit)
{
    QByteArray bytes;
    if (ReadPlainFile(path, bytes, limit) != PlainFileRead::Read) return std::nullopt;
    return bytes;
}
