#include "isam/file_door.h"
#include "platform/OperatorWait.h"
#include "platform/WholeFile.h"
#include "platform/WholeFileSteps.h"

#include <QDir>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The turns through which the saves of one file, or of one set, of every
// process and workstation take turns: a lock on ".<name>.lock" beside the
// file (the marker of a set), in the save's folder.

namespace whole_file {

namespace {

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

}  // namespace

std::optional<short> LockOn(const DoorFolder& folder, const std::string& name, bool* noLocks)
{
    if (noLocks) *noLocks = false;
    const int fd = DoorOpenFile(folder, name, O_RDONLY, nullptr);
    if (fd < 0) return std::nullopt;
    const int seen = DoorLockSeen(fd, F_WRLCK);
    ::close(fd);
    if (seen < 0) {
        if (noLocks) *noLocks = true;
        return std::nullopt;
    }
    return short(seen);
}

bool UnheldIn(const DoorFolder& folder, const std::string& name)
{
    return LockOn(folder, name) == F_UNLCK;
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
                   bool lockOnly, bool* madeHere)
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
        if (DoorStatOf(folder, name, &named) != 0) return {};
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
            error = DoorErrorOf(made);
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

// The name this workstation gives itself in the turns it takes.
QString& SaverName()
{
    static QString name = [] {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("senza nome") : host;
    }();
    return name;
}

int SetTurn::Take()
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
            std::optional<short> lock = LockOn(m_at->folder, m_name, &noLocks);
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
                lock = LockOn(m_at->folder, m_name, &noLocks);  // taken meanwhile, or being removed by another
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
        const int error = DoorLock(fd, F_WRLCK);
        if (error == 0 && DoorStillNamed(fd, m_at->folder, m_name)) {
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
        if (error != 0 && !DoorLockHeldElsewhere(error)) {
            if (made && DoorStillNamed(fd, m_at->folder, m_name)) DoorRemove(m_at->folder, m_name, nullptr);
            ::close(fd);
            return ENOLCK;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() > until) return ETIMEDOUT;
        if (!pause()) return ECANCELED;
    }
}

QString SetTurn::Refusal(int error) const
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

void SetTurn::Release()
{
    if (m_fd < 0) return;
    Step("unlock", m_path);
    DoorRemove(m_at->folder, m_name, nullptr);
    ::close(m_fd);
    m_fd = -1;
}

QString SetTurn::Holder() const
{
    std::string bytes;
    if (!DoorReadWhole(m_at->folder, m_name, &bytes, 256, nullptr)) return {};
    const QByteArray raw = QByteArray::fromStdString(bytes).trimmed();
    return raw.isEmpty() ? QString() : ShownFileName(raw);
}

}  // namespace whole_file
