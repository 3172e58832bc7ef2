#include "platform/WholeFile.h"

#include "isam/file_door.h"
#include "isam/file_write.h"
#include "platform/FileRights.h"
#include "platform/OperatorWait.h"
#include "platform/WholeFileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A save of one file, from the window's call down to the disk:
//   SaveWholeFile (or SaveWholeFileHeld, SaveWholeFileWith after the
//   library wrote its file in memory) -> SaveOne: the file's folder opened
//   once (SaveFolderOf), the file's turn taken in it (SetTurn,
//   WholeFileTurn.cpp), the save gate asked, the file written whole beside
//   its name and given it (Staged over isam/file_write.h's DoorWholeWrite),
//   the turn let go, then what the operator is told: another saved over it
//   right after, or the group or bits it could not keep.
// The sets are in WholeFileSets.cpp, the log in WholeFileAppend.cpp.

namespace whole_file {

namespace {

WholeFileStepHook& StepHook()
{
    static WholeFileStepHook hook;
    return hook;
}

WholeFileRoot& RootHook()
{
    static WholeFileRoot root;
    return root;
}

// The save gate, set on the window's thread and asked by saves on any
// thread: read and replaced only under its mutex.
struct GuardedGate {
    std::mutex mutex;
    WholeFileSaveGate gate;
};

GuardedGate& SaveGate()
{
    static GuardedGate gate;
    return gate;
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

WholeFileNoticeHook& NoticeHook()
{
    static WholeFileNoticeHook hook;
    return hook;
}

}  // namespace

void Step(const char* step, const QString& path)
{
    if (StepHook()) StepHook()(step, path);
}

WholeFileWaitHook& WaitHook()
{
    static WholeFileWaitHook hook;
    return hook;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}


std::string NameOf(const QString& path)
{
    return Native(QFileInfo(path).fileName()).toStdString();
}

QString FolderOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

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


Place PlaceOf(const QString& path)
{
    Place place;
    const QFileInfo info(path);
    place.name = Native(info.fileName()).toStdString();
    place.folder = OpenFolder(QDir::cleanPath(info.absolutePath()), &place.why);
    return place;
}

SaveFolder SaveFolderOf(const QString& path)
{
    SaveFolder at;
    at.path = FolderOf(path);
    at.folder = OpenFolder(at.path, &at.why);
    return at;
}

bool MayWrite(const SaveFolder& at)
{
    return at.valid() && ::faccessat(at.fd(), ".", W_OK, 0) == 0;
}

void RemoveLeftoversIn(const SaveFolder& at, const QStringList& paths)
{
    for (const QString& path : paths) DoorRemoveLeftovers(at.folder, NameOf(path));
}

QString BusyFailure(const QString& path)
{
    return QStringLiteral("Il file %1 è in uso da un'altra postazione: riprovare fra qualche istante")
        .arg(QDir::toNativeSeparators(path));
}

QString FolderFailure(const DoorRefusal& why, const QString& path)
{
    return DiskWriteFailure(DoorErrorOf(why), path);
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

QString FolderSyncFailure(const QString& path, int error, const QString& what)
{
    const QString subject = what.isEmpty() ? QStringLiteral("Il file %1 è stato salvato").arg(QDir::toNativeSeparators(path))
                                           : what;
    return QStringLiteral("%1, ma il disco ha segnalato un errore: %2. Dopo un'interruzione di corrente il "
                          "salvataggio potrebbe mancare: controllare il disco e salvare di nuovo")
        .arg(subject, QString::fromLocal8Bit(std::strerror(error)));
}

QString ReadFailure(const QString& path)
{
    return QStringLiteral("Impossibile leggere il file %1").arg(QDir::toNativeSeparators(path));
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

QString CreateRefusal(const DoorRefusal& why, const QString& target, const std::string& name)
{
    if (why.fault == DoorFault::Exists) return SlotsTaken(target, name);
    return DiskWriteFailure(why.fault == DoorFault::NotPlainFile ? EISDIR : DoorErrorOf(why), target);
}

QString NameRefusal(const DoorRefusal& why, const QString& target, const std::string& name,
                    const std::string& temporary)
{
    const bool replaced =
        why.name == temporary && (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile);
    if (replaced) return TemporaryReplaced(target);
    if (why.name == name && why.fault == DoorFault::Failed && why.error == EAGAIN) return EarlierPutBack(target);
    return DiskWriteFailure(why.fault == DoorFault::NotPlainFile && why.name == name ? EISDIR : DoorErrorOf(why), target);
}

QString GateRefusal(const QString& path)
{
    WholeFileSaveGate gate;
    {
        std::lock_guard<std::mutex> lock(SaveGate().mutex);
        gate = SaveGate().gate;
    }
    return gate ? gate(path) : QString();
}

void TellUnkept(const QString& text)
{
    if (!text.isEmpty() && NoticeHook()) NoticeHook()(text);
}

std::vector<DoorUnkept> UnkeptToTell(int own, bool ownNotice)
{
    if (!ownNotice && !NoticeHook()) return {};
    return DoorTakeUnkeptOf(own);
}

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
        const QString group = GroupNameOf(u.group);
        const QString user = UserNameOf(::geteuid());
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

}  // namespace whole_file

using namespace whole_file;

WholeFileLock LockWholeFile(int fd, short type)
{
    const int error = DoorLock(fd, type);
    return error == 0 ? WholeFileLock::Claimed : DoorLockHeldElsewhere(error) ? WholeFileLock::HeldElsewhere
                                                                                : WholeFileLock::Unlocked;
}

bool FileStillNamed(int fd, const QString& path)
{
    const Place place = PlaceOf(path);
    return place.valid() && DoorStillNamed(fd, place.folder, place.name);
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


void SetWholeFileSaveGate(WholeFileSaveGate gate)
{
    std::lock_guard<std::mutex> lock(whole_file::SaveGate().mutex);
    whole_file::SaveGate().gate = std::move(gate);
}

void SetWholeFileWorkstationName(const QString& name)
{
    SaverName() = name;
}

void SetWholeFileRoot(WholeFileRoot root)
{
    RootHook() = std::move(root);
}

void SetWholeFileNoticeHook(WholeFileNoticeHook hook)
{
    NoticeHook() = std::move(hook);
}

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

// A file that stood under the name of a save, held open from the moment
// it was seen until the save's last look at the name: while it is open no
// other file can take its device and inode, so finding them under the name
// again means this very file.
class HeldEarlier {
public:
    HeldEarlier() = default;
    HeldEarlier(const HeldEarlier&) = delete;
    HeldEarlier& operator=(const HeldEarlier&) = delete;
    ~HeldEarlier()
    {
        if (m_fd >= 0) ::close(m_fd);
    }

    // Holds the plain file standing under `name` of the folder `at`, if any.
    void Take(const SaveFolder& at, const std::string& name)
    {
        struct stat seen {};
        if (DoorStatOf(at.folder, name, &seen) != 0 || !S_ISREG(seen.st_mode)) return;
        DoorRefusal why;
        const int fd = DoorOpenFile(at.folder, name, O_RDONLY, &why);
        struct stat opened {};
        if (fd >= 0 && ::fstat(fd, &opened) == 0 && DoorSameFile(opened, seen)) {
            m_fd = fd;
            m_identity = opened;
            return;
        }
        if (fd >= 0) ::close(fd);
        // Not to be opened (no right to read it): known by what was seen.
        m_identity = seen;
    }
    // Whether `now` is this file.
    bool Is(const std::optional<struct stat>& now) const { return m_identity && now && DoorSameFile(*m_identity, *now); }
    const struct stat* identity() const { return m_identity ? &*m_identity : nullptr; }

private:
    int m_fd = -1;
    std::optional<struct stat> m_identity;
};

// What stands as a plain file under `name` of the folder `at`; nothing
// when none does.
std::optional<struct stat> IdentityUnder(const SaveFolder& at, const std::string& name)
{
    struct stat st {};
    if (DoorStatOf(at.folder, name, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

// Whether the plain file under `name` of the folder `at` holds `bytes`.
bool HoldsBytes(const SaveFolder& at, const std::string& name, const QByteArray& bytes)
{
    std::string now;
    return DoorReadPlain(at.folder, name, &now, bytes.size() + 1) == DoorPlainRead::Read &&
           now == std::string_view(bytes.constData(), size_t(bytes.size()));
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
    // The earlier file: what stands under the name as the save begins, and
    // just before the move; both held open until the last look at the name.
    HeldEarlier atStart, beforeMove;
    atStart.Take(at, staged.name());
    QString reason = staged.Create();
    if (reason.isEmpty()) reason = staged.Write(bytes);
    if (reason.isEmpty()) reason = staged.Sync();
    if (reason.isEmpty() && check) reason = check(staged.temporary(), bytes);
    if (reason.isEmpty() && !atStart.Is(IdentityUnder(at, staged.name()))) beforeMove.Take(at, staged.name());
    int own = -1;
    if (reason.isEmpty()) reason = staged.Rename(true, &own, atStart.identity());
    if (!reason.isEmpty()) return reason;
    const int folderSync = staged.FolderSyncError();
    turn.Release();
    if (held) {
        *held = own;
        Step("named", path);  // held under its name
    }
    if (notice) Step("told", path);
    if (!DoorStillNamed(own, at.folder, staged.name())) {
        // A file found under the name afterwards that is the one standing
        // there before this save (when it began, or just before the move)
        // was put back by another program: unless it holds this save's
        // bytes, no save stands, and none is told as made.
        const std::optional<struct stat> now = IdentityUnder(at, staged.name());
        if ((atStart.Is(now) || beforeMove.Is(now)) && !HoldsBytes(at, staged.name(), bytes)) {
            ::close(own);
            if (held) *held = -1;
            return EarlierPutBack(path);
        }
        if (notice && !atStart.Is(now) && !beforeMove.Is(now)) *notice = ReplacedRightAfter(path, turn.Holder());
    }
    // The group or the bits of the file it replaced that it could not be
    // given, and a failure of the folder's forcing to the disk, are told
    // with the save: in its notice, or, for a save that has none, through
    // the notice hook; never left for a later operation.
    QString lost = GroupOrModeNotKept(path, UnkeptToTell(own, notice != nullptr));
    if (folderSync != 0) {
        const QString synced = FolderSyncFailure(path, folderSync);
        lost = lost.isEmpty() ? synced : synced + QLatin1Char('\n') + lost;
    }
    if (!held) ::close(own);
    if (!notice) TellUnkept(lost);
    else if (!lost.isEmpty()) *notice = notice->isEmpty() ? lost : *notice + QLatin1Char('\n') + lost;
    return {};
}

}  // namespace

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

void RemoveWholeFileLeftovers(const QString& path)
{
    const SaveFolder at = SaveFolderOf(path);
    if (!at.valid()) return;
    RemoveLeftoversIn(at, {path});
    // The turn's lock file of a killed save: no one holds it.
    DoorRemoveUnheld(at.folder, "." + NameOf(path) + ".lock");
}

