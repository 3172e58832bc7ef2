#include "archive/RestoreJournal.h"

#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The journal: its header, its phase, one line for each new file (its size,
// its CRC-32 and its name) and each file that only goes away (its name),
// then an end line holding the SHA-256 of every byte above it. Names are
// written escaped (every byte but the printable ASCII ones, and "%", as
// "%XX"): nothing a name holds can make a line of its own.
const QLatin1String kHeader("ZUNDO RIPRISTINO 2");
// The journal of earlier versions: names raw, no sizes, no checksum. Read
// only when sound (see ParseRestoreJournal).
const QLatin1String kHeaderBefore("ZUNDO RIPRISTINO 1");
const QLatin1String kMoveAside("sposta");
const QLatin1String kMoveIn("inserisci");
const QLatin1String kUndo("annulla");
const QLatin1String kEnd("fine");
// The longest journal a restore writes (a restore whose list is longer is
// refused before anything is unpacked), and so the longest one read.
constexpr qint64 kJournalLimit = 8 * 1024 * 1024;

QString AsideFolder()
{
    return RestoreWorkFolder() + QStringLiteral("vecchi/");
}

using Journal = RestoreJournalContent;

QStringList Everything(const Journal& j) { return j.names + j.removed; }

QByteArray Escaped(const QString& name)
{
    QByteArray out;
    for (const char c : name.toUtf8()) {
        const auto byte = quint8(c);
        if (byte > 0x20 && byte < 0x7f && byte != '%') out += c;
        else out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// The name an escaped word stands for; false when the word is not one
// Escaped writes.
bool Unescaped(const QByteArray& word, QByteArray& name)
{
    name.clear();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const auto byte = quint8(word.at(i));
        if (byte <= 0x20 || byte >= 0x7f) return false;
        if (byte != '%') {
            name += char(byte);
            continue;
        }
        bool ok = false;
        const QByteArray hex = word.mid(i + 1, 2);
        const uint value = hex.toUInt(&ok, 16);
        if (hex.size() != 2 || !ok || hex != hex.toUpper()) return false;
        name += char(value);
        i += 2;
    }
    return true;
}

QByteArray JournalText(const Journal& j)
{
    QByteArray text = QByteArray(kHeader.data()) + "\nfase=" + j.phase.toUtf8() + "\n";
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        // "- -" where they are not known (a journal of an earlier version).
        const qint64 size = j.sizes.value(i, -1);
        text += "nuovo=" +
                (size < 0 ? QByteArray("- -")
                          : QByteArray::number(size) + ' ' +
                                QByteArray::number(j.checksums.value(i), 16).rightJustified(8, '0')) +
                ' ' + Escaped(j.names[i]) + "\n";
    }
    for (const QString& n : j.removed) text += "via=" + Escaped(n) + "\n";
    return text + kEnd.data() + ' ' + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\n";
}

bool WriteJournal(const Journal& j)
{
    return StepWriteFile(RestoreJournalPath(), JournalText(j));
}

// What stands under the journal's name.
enum class JournalFound { None, Read, Damaged };

JournalFound ReadJournal(Journal& j)
{
    QByteArray bytes;
    switch (ReadPlainFile(RestoreJournalPath(), bytes, kJournalLimit)) {
    case PlainFileRead::Missing: return JournalFound::None;
    case PlainFileRead::Read: return ParseRestoreJournal(bytes, j) ? JournalFound::Read : JournalFound::Damaged;
    default: return JournalFound::Damaged;
    }
}

// Whether anything stands under the journal's name (a link too, even one
// that leads nowhere).
bool JournalStands()
{
    const QFileInfo info(RestoreJournalPath());
    return info.exists() || info.isSymLink();
}

// What the door refused while the journal moved files: named to the
// operator by the settling.
QString& Refusal()
{
    static QString refusal;
    return refusal;
}

// Set with Refusal() when a move was refused for this user's rights: a
// folder of the moves another user of the group made without the group's
// right to write (a umask of 022). Only a user who may write there can
// carry the journal on.
bool& Denied()
{
    static bool denied = false;
    return denied;
}

// Whether this process may make and remove names in the folder open on `fd`
// (the rights its owner, its group or anyone has on it).
bool MayWriteIn(const DoorFolder& folder)
{
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.fd(), &st) != 0) return false;
    const uid_t me = ::geteuid();
    if (me == 0) return true;
    if (st.st_uid == me) return (st.st_mode & S_IWUSR) && (st.st_mode & S_IXUSR);
    bool member = st.st_gid == ::getegid();
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n && !member; ++i) member = groups[i] == st.st_gid;
    if (member) return (st.st_mode & S_IWGRP) && (st.st_mode & S_IXGRP);
    return (st.st_mode & S_IWOTH) && (st.st_mode & S_IXOTH);
}

// The full name of `name` in the folder `folder`, one of the moves' three.
QString PathIn(const DoorFolder& folder, const QString& name)
{
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.fd(), &st) != 0) return name;
    for (const QString& path : {DataFolder, AsideFolder(), RestoreStagingFolder()}) {
        const DoorFolder open = OpenDoorFolder(path, nullptr);
        struct stat at {};
        if (open.valid() && ::fstat(open.fd(), &at) == 0 && at.st_dev == st.st_dev && at.st_ino == st.st_ino)
            return (path.endsWith(u'/') ? path : path + u'/') + name;
    }
    return name;
}

// Keeps the door's refusal of the move of `name` from `from` to `to`: a
// refusal of this user's rights names the file in full, in the folder this
// user may not write.
void RefuseMove(const DoorFolder& from, const DoorFolder& to, const QString& name, const DoorRefusal& why)
{
    if (why.fault == DoorFault::Failed && (why.error == EACCES || why.error == EPERM)) {
        Denied() = true;
        QString folder = PathIn(MayWriteIn(from) ? to : from, QString());
        if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
        Refusal() = QStringLiteral("il file «%1» non può essere spostato in «%2», perché questo utente non può "
                                   "scrivere nella cartella «%3» (%4).")
                        .arg(PathIn(from, name), PathIn(to, name), folder,
                             QString::fromLocal8Bit(std::strerror(why.error)));
        return;
    }
    Refusal() = DoorRefusalText(why);
}

// A folder of the journal's moves, reached through the door from the data
// folder (no link followed on the way); one missing holds nothing. False
// when something else stands under its name or on its way.
bool OpenMoveFolder(const QString& path, DoorFolder& folder)
{
    DoorRefusal why;
    folder = OpenDoorFolder(path, &why);
    if (folder.valid() || why.fault == DoorFault::Missing) return true;
    Refusal() = DoorRefusalText(why);
    return false;
}

// The data folder, the old files' folder and the new files' folder.
struct MoveFolders {
    DoorFolder data, aside, staging;
    bool Open()
    {
        return OpenMoveFolder(DataFolder, data) && data.valid() && OpenMoveFolder(AsideFolder(), aside) &&
               OpenMoveFolder(RestoreStagingFolder(), staging);
    }
    // A move killed half way on a share without renameat2's flags is
    // finished or undone before the journal's files are looked at
    // (DoorSettleFolder): each file then stands under one of its names.
    void Settle()
    {
        for (const DoorFolder* folder : {&data, &aside, &staging})
            if (folder->valid()) DoorSettleFolder(*folder);
    }
};

// A plain file stands under the name (a link does not count).
bool Exists(const DoorFolder& folder, const QString& name)
{
    return folder.valid() && DoorKindOf(folder, QFile::encodeName(name).toStdString()) == DoorKind::File;
}

// Moves `name` of `from` to `to`; nothing standing under the name in `to`
// is replaced (a file there stays, and the move is refused).
bool Move(const DoorFolder& from, const QString& name, const DoorFolder& to)
{
    if (!to.valid()) return false;
    FileStep("rename");
    DoorRefusal why;
    const std::string n = QFile::encodeName(name).toStdString();
    if (DoorMove(from, n, to, n, &why)) return true;
    RefuseMove(from, to, name, why);
    return false;
}

// The new file `i` of the journal stands under its name in `folder` as the
// journal recorded it when the program wrote it: a plain file of one name,
// its size and CRC-32. A file the journal knows no size of (a journal of an
// earlier version) is never proved.
bool Proved(const DoorFolder& folder, const Journal& j, qsizetype i, int* opened = nullptr)
{
    const qint64 size = j.sizes.value(i, -1);
    if (!folder.valid() || size < 0) return false;
    const int fd = DoorOpenFile(folder, QFile::encodeName(j.names[i]).toStdString(), O_RDONLY, nullptr);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !DoorHasSecondName(fd) && st.st_size == size;
    // One buffer for every proof: a restore proves each of its files twice,
    // and a backup may hold tens of thousands.
    static thread_local std::vector<char> buffer(1 << 20);
    uLong crc = crc32_z(0, nullptr, 0);
    qint64 read = 0;
    while (same) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) same = false;
        if (got <= 0) break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), size_t(got));
        read += got;
    }
    same = same && read == size && quint32(crc) == j.checksums.value(i);
    if (same && opened) *opened = fd;
    else ::close(fd);
    return same;
}

QString& NotDone();

// The names the new files moved in by this process (MoveIn): the only ones
// an undo takes out of the data folder where no old file comes back.
QSet<QString>& MovedIn()
{
    static QSet<QString> movedIn;
    return movedIn;
}

// The names of the plain files of `folder`, nothing when it is missing;
// "." when it cannot be read (not known to hold none).
QStringList EntriesOf(const QString& folder)
{
    DoorRefusal why;
    const DoorFolder opened = OpenDoorFolder(folder, &why);
    QStringList names;
    if (!opened.valid()) {
        if (why.fault != DoorFault::Missing) names << QStringLiteral(".");
        return names;
    }
    std::vector<std::string> files;
    if (!DoorListFiles(opened, &files, nullptr)) return {QStringLiteral(".")};
    for (const std::string& file : files) names << QFile::decodeName(QByteArray::fromStdString(file));
    return names;
}

// The old files go aside (each step may be repeated).
bool MoveAside(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    for (const QString& n : Everything(j))
        if (Exists(at.data, n) && !Move(at.data, n, at.aside)) return false;
    return true;
}

// `name` of `a` and `name` of `b` are two names of one plain file.
bool OneFileUnderBoth(const DoorFolder& a, const DoorFolder& b, const QString& name)
{
    const std::string n = QFile::encodeName(name).toStdString();
    const int fa = DoorOpenFile(a, n, O_RDONLY, nullptr);
    if (fa < 0) return false;
    const int fb = DoorOpenFile(b, n, O_RDONLY, nullptr);
    struct stat sa {}, sb {};
    const bool same = fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
                      sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

// The new files come in (each step may be repeated): a file standing under
// a name in the data folder is never replaced.
bool MoveIn(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        if (!Exists(at.staging, n)) continue;
        // A move killed half way where names cannot be exchanged (NFS): the
        // new file under both names; the staged one goes, the move is done.
        if (OneFileUnderBoth(at.staging, at.data, n)) {
            DoorRemove(at.staging, QFile::encodeName(n).toStdString(), nullptr);
            continue;
        }
        if (j.sizes.value(i, -1) < 0) {
            // A journal of an earlier version knows no size: moved as it stands.
            if (!Move(at.staging, n, at.data)) return false;
            MovedIn().insert(n);
            continue;
        }
        // Proved the file unpacked, on the descriptor that moves it: another
        // put in its place meanwhile never takes the name.
        int fd = -1;
        if (!Proved(at.staging, j, i, &fd)) {
            NotDone() = QStringLiteral("il file %1 messo al suo posto non ha i dati del file di backup").arg(DataFolder + n);
            return false;
        }
        DoorRefusal why;
        // The file it takes the place of (moved aside) gives it its group
        // and mode.
        if (at.aside.valid())
            DoorKeepGroupAndMode(at.staging, QFile::encodeName(n).toStdString(), at.aside,
                                 QFile::encodeName(n).toStdString());
        FileStep("rename");
        const bool moved = DoorMoveOpened(fd, at.staging, QFile::encodeName(n).toStdString(), at.data,
                                          QFile::encodeName(n).toStdString(), &why);
        ::close(fd);
        if (!moved) {
            RefuseMove(at.staging, at.data, n, why);
            return false;
        }
        MovedIn().insert(n);
    }
    return true;
}

// The new files go back to the staging folder and the old ones come back.
// Only a file proved to be a new one the restore moved in goes back (a
// file of the data folder that is not, an old one among them, stays where
// it is), and an old file comes back only where nothing stands. True when
// nothing the journal names is left in the old files' folder.
bool PutBack(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    bool ok = true;
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        // Only a new file: proved, and either moved in by this process or with
        // an old file waiting to come back under its name.
        // A journal of an earlier version knows no size: its file goes back
        // only where an old one waits, and is kept, not removed (Close).
        const bool sized = j.sizes.value(i, -1) >= 0;
        if (at.staging.valid() && DoorKindOf(at.staging, QFile::encodeName(n).toStdString()) == DoorKind::Missing &&
            (sized ? (MovedIn().contains(n) || Exists(at.aside, n)) && Proved(at.data, j, i)
                   : Exists(at.aside, n) && Exists(at.data, n)) &&
            !Move(at.data, n, at.staging))
            ok = false;
    }
    for (const QString& n : Everything(j)) {
        if (!at.aside.valid()) break;
        switch (DoorKindOf(at.aside, QFile::encodeName(n).toStdString())) {
        case DoorKind::Missing: break;
        case DoorKind::File:
            if (!Move(at.aside, n, at.data)) ok = false;
            break;
        default:
            // Something else was put there: left, and told.
            Refusal() = DoorRefusalText(DoorRefusal{QFile::encodeName(AsideFolder() + n).toStdString(),
                                                    DoorFault::NotPlainFile, 0});
            ok = false;
        }
    }
    return ok;
}

// What the operator is told of a restore not done (InPlace, Carry).
QString& NotDone()
{
    static QString notDone;
    return notDone;
}

// The folder the work folder of a restore was moved to, in place of being
// removed, when not all it held was proved a copy: told to the operator.
QString& Kept()
{
    static QString kept;
    return kept;
}

// Each new file stands in the data folder as the plain file that was
// staged (its one name, its size and CRC-32 where the journal holds them),
// and nothing stands any more under a name that only goes away.
bool InPlace(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    auto fault = [](const QString& name, const char* what) {
        NotDone() = QStringLiteral("il file %1 %2").arg(DataFolder + name, QString::fromUtf8(what));
        return false;
    };
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        DoorRefusal why;
        const int fd = DoorOpenFile(at.data, QFile::encodeName(n).toStdString(), O_RDONLY, &why);
        if (fd < 0)
            return fault(n, why.fault == DoorFault::Missing ? "non è stato messo al suo posto"
                                                            : "messo al suo posto non è un file normale");
        struct stat st {};
        const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !DoorHasSecondName(fd);
        ::close(fd);
        // A journal of an earlier version knows no size: its file is taken
        // as it stands, and nothing it replaces is removed (Close).
        if (!plain || (j.sizes.value(i, -1) >= 0 && !Proved(at.data, j, i)))
            return fault(n, "messo al suo posto non ha i dati del file di backup");
    }
    for (const QString& n : j.removed)
        if (DoorKindOf(at.data, QFile::encodeName(n).toStdString()) != DoorKind::Missing)
            return fault(n, "che il ripristino toglie è ancora nella cartella dei dati");
    return true;
}

// True while the journal carried on is the one this process wrote
// (InstallRestoredFiles). A journal read back from the data folder (the
// settling) may have been written by anyone, and what it records of the
// new files by anyone who read them: the old files it had moved aside, and
// the new ones it takes back, are then kept, never removed on its word.
bool& OwnJournal()
{
    static bool own = false;
    return own;
}

// Moves the work folder (with the journal, when `journal` and it stands)
// to a folder of its own in the data folder, "ripristino-non-concluso-…",
// in place of removing anything; Kept() names it. False when it could not
// be moved.
bool KeepWorkFolder(bool journal)
{
    DoorRefusal why;
    const DoorFolder data = OpenDoorFolder(DataFolder, &why);
    if (!data.valid()) {
        Refusal() = DoorRefusalText(why);
        return false;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool work = DoorKindOf(data, "ripristino-in-corso") != DoorKind::Missing;
    if (!work && !journal) return true;
    for (int n = 0; n < 100; ++n) {
        const QString name = QStringLiteral("ripristino-non-concluso-") + stamp +
                             (n ? QStringLiteral("-%1").arg(n) : QString());
        const std::string kept = QFile::encodeName(name).toStdString();
        if (DoorKindOf(data, kept) != DoorKind::Missing) continue;
        FileStep("rename");
        if (work) {
            if (!DoorMoveFolder(data, "ripristino-in-corso", kept, &why)) {
                if (why.fault == DoorFault::Exists) continue;
                Refusal() = DoorRefusalText(why, RestoreWorkFolder());
                return false;
            }
        } else if (!DoorOpenSub(data, kept, &why, true).valid()) {
            Refusal() = DoorRefusalText(why);
            return false;
        }
        Kept() = DataFolder + name;
        if (journal && DoorKindOf(data, "ripristino-in-corso.jnl") == DoorKind::File) {
            const DoorFolder into = DoorOpenSub(data, kept, nullptr);
            if (!into.valid() || !Move(data, QStringLiteral("ripristino-in-corso.jnl"), into)) return false;
        }
        return true;
    }
    Refusal() = DoorRefusalText(DoorRefusal{"ripristino-in-corso", DoorFault::Exists, EEXIST}, RestoreWorkFolder());
    return false;
}

// The end of a restore carried to its end (`forward`) or undone: the work
// folder is removed only when every old file it holds is proved replaced
// (carried: each new file proved in place) or back in place (undone: no old
// file left aside, and each new file in the staging folder has an old file
// standing again under its name); otherwise it is kept whole, moved aside
// (KeepWorkFolder). What is no plain file there (a link, a FIFO) is no file
// of the program's and goes with the folder. The journal goes last: a kill
// before leaves it for the settling to finish.
bool Close(const Journal& j, bool forward)
{
    MoveFolders at;
    if (!at.Open()) return false;
    // Each folder listed once (a restore may bring tens of thousands of
    // files); one that cannot be read is not known to hold no old file.
    const QStringList aside = EntriesOf(AsideFolder());
    const QStringList staged = EntriesOf(RestoreStagingFolder());
    bool copies = !aside.contains(QStringLiteral(".")) && !staged.contains(QStringLiteral("."));
    QHash<QString, qsizetype> named;
    for (qsizetype i = 0; i < j.names.size(); ++i) named.insert(j.names[i], i);
    if (forward) {
        const QSet<QString> removed(j.removed.begin(), j.removed.end());
        for (const QString& n : aside)
            if (Exists(at.aside, n) && !named.contains(n) && !removed.contains(n)) copies = false;
        // Each new file was proved in place just before (InPlace); one the
        // journal knows no size of is not proved, and its old file is kept.
        for (qsizetype i = 0; copies && i < j.names.size(); ++i)
            if (j.sizes.value(i, -1) < 0 && Exists(at.aside, j.names[i])) copies = false;
    } else {
        for (const QString& n : aside)
            if (Exists(at.aside, n)) copies = false;
        for (const QString& n : staged)
            if (Exists(at.staging, n) && named.contains(n) &&
                (!Exists(at.data, n) || j.sizes.value(named.value(n), -1) < 0))
                copies = false;
    }
    // On a journal read back, only an emptied work folder goes.
    if (!OwnJournal() && (!aside.isEmpty() || !staged.isEmpty())) copies = false;
    if (copies) {
        QString refusal;
        if (!StepRemoveFolder(RestoreWorkFolder(), &refusal)) {
            Refusal() = refusal;
            return false;
        }
    } else if (!KeepWorkFolder(false)) {
        return false;
    }
    if (!StepRemove(RestoreJournalPath())) return false;
    SyncPath(DataFolder);
    return true;
}

// What a journal still standing leaves for the settling to do, as the
// operator is told it when the restore stops short.
QString NextStart(const Journal& j)
{
    if (j.phase == kUndo)
        return QStringLiteral("Gli archivi di prima del ripristino non sono ancora tutti al loro posto: lo saranno "
                              "alla prossima scelta dell'azienda.");
    return QStringLiteral("Il ripristino sarà ripreso alla prossima scelta dell'azienda: sarà completato se i file "
                          "del backup potranno essere messi al loro posto, altrimenti gli archivi di prima saranno "
                          "rimessi al loro posto.");
}

// The journal as it stands after the restore stopped short (its phase).
Journal& Standing()
{
    static Journal standing;
    return standing;
}

// Undoes the restore: the old files back, the journal and the work folder
// gone once they are. When the phase cannot be written (a full disk), the
// old files are put back all the same and the journal, whose phase would
// take the restore on again, is removed once they all are.
void Undo(Journal& j)
{
    const QString phase = j.phase;
    j.phase = kUndo;
    if (WriteJournal(j)) {
        Standing() = j;
        if (PutBack(j)) Close(j, false);
        return;
    }
    j.phase = phase;
    Standing() = j;
    if (PutBack(j) && StepRemove(RestoreJournalPath())) {
        SyncPath(DataFolder);
        // Only the unpacked copies are left: removed, or kept when anything
        // else stands there (or the journal was not this process's own).
        if (EntriesOf(AsideFolder()).isEmpty() && (OwnJournal() || EntriesOf(RestoreStagingFolder()).isEmpty()))
            StepRemoveFolder(RestoreWorkFolder());
        else
            KeepWorkFolder(false);
    }
}

// Carries the journal on from its phase; false when it had to be undone.
// The old files are removed (with the work folder) only once every new one
// stands in place.
bool Carry(Journal j)
{
    Standing() = j;
    if (j.phase == kMoveAside) {
        if (!MoveAside(j)) {
            Undo(j);
            return false;
        }
        j.phase = kMoveIn;
        if (!WriteJournal(j)) {
            // The phase is not written: the old files come back (the journal
            // still says they go aside, so it goes once they are back).
            NotDone() = QStringLiteral("il file %1 non può essere scritto").arg(RestoreJournalPath());
            j.phase = kMoveAside;
            Undo(j);
            return false;
        }
        Standing() = j;
    }
    if (j.phase == kMoveIn) {
        if (!MoveIn(j) || !InPlace(j)) {
            Undo(j);
            return false;
        }
        return Close(j, true);
    }
    if (PutBack(j)) Close(j, false);
    return false;
}

// A name the journal takes away is one a restore takes away: the journal
// of a former data file that comes back, or a file of an archive made on
// first use of a company, or a company's year, that the new files hold.
bool RemovedByRestore(const QString& name, const QStringList& names)
{
    for (const QString& n : names)
        if (n.endsWith(QLatin1String(".ISD"), Qt::CaseInsensitive) &&
            name.compare(n + QLatin1String("-journal"), Qt::CaseInsensitive) == 0)
            return true;
    static const QRegularExpression file(
        QStringLiteral("^([0-9]{4})?([A-Za-z]{2})([A-Za-z]+)\\.(ISD|ISM|ISF|ISD-journal)$"));
    const QRegularExpressionMatch m = file.match(name);
    if (!m.hasMatch()) return false;
    const bool year = !m.captured(1).isEmpty();
    bool madeOnFirstUse = false;
    for (const ArchiveSpec& spec : ArchiveCatalogue())
        if (spec.scope == (year ? ArchiveScope::Year : ArchiveScope::Company) && MadeOnFirstUse(spec) &&
            m.captured(3) == QLatin1String(spec.suffix))
            madeOnFirstUse = true;
    if (!madeOnFirstUse) return false;
    const QRegularExpression owner(QStringLiteral("^%1%2").arg(year ? m.captured(1) : QStringLiteral("[0-9]{4}"),
                                                             QRegularExpression::escape(m.captured(2))),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const QString& n : names)
        if (owner.match(n).hasMatch()) return true;
    return false;
}

}  // namespace

bool RestoreJournalHolds(const QStringList& names, const QStringList& removed)
{
    // Written in its longest phase, each size at its longest.
    Journal j;
    j.phase = kMoveIn;
    j.names = names;
    j.removed = removed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        j.sizes << std::numeric_limits<qint64>::max();
        j.checksums << 0;
    }
    return JournalText(j).size() <= kJournalLimit;
}

qint64 RestoreJournalLimit()
{
    return kJournalLimit;
}

QString RestoreWorkFolder()
{
    return DataFolder + QStringLiteral("ripristino-in-corso/");
}

QString RestoreStagingFolder()
{
    return RestoreWorkFolder() + QStringLiteral("nuovi/");
}

QString RestoreJournalPath()
{
    return DataFolder + QStringLiteral("ripristino-in-corso.jnl");
}

bool InstallRestoredFiles(const std::vector<RestoredFile>& files, const QStringList& removed, QString* notDone)
{
    auto failed = [&](const QString& why) {
        if (notDone) *notDone = why;
        return false;
    };
    DoorRefusal why;
    if (!OpenDoorFolder(AsideFolder(), &why, true).valid())
        return failed(DoorRefusalText(why) + QStringLiteral(" Gli archivi sono quelli di prima del ripristino."));
    Journal j;
    j.phase = kMoveAside;
    for (const RestoredFile& file : files) {
        j.names << file.name;
        j.sizes << file.size;
        j.checksums << file.checksum;
        SyncPath(RestoreStagingFolder() + file.name);
    }
    j.removed = removed;
    SyncPath(RestoreStagingFolder());
    if (!WriteJournal(j)) {
        StepRemove(RestoreJournalPath());
        return failed(QStringLiteral("il file %1 non può essere scritto. Gli archivi sono quelli di prima del "
                                     "ripristino.")
                          .arg(RestoreJournalPath()));
    }
    NotDone().clear();
    Refusal().clear();
    Denied() = false;
    Kept().clear();
    MovedIn().clear();
    OwnJournal() = true;
    const bool done = Carry(j);
    OwnJournal() = false;
    QString kept;
    if (!Kept().isEmpty())
        kept = QStringLiteral(" I file che il ripristino ha lasciato (gli archivi sostituiti e quelli estratti dal "
                              "backup) sono stati spostati nella cartella %1: possono essere eliminati quando non "
                              "servono più.")
                   .arg(Kept());
    if (done) {
        if (notDone) *notDone = kept.trimmed();
        return true;
    }
    QString reason = !NotDone().isEmpty() ? NotDone() : Refusal();
    if (!reason.isEmpty()) reason += reason.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
    // Told as the journal left standing makes the next start carry it on.
    Journal standing;
    if (JournalStands()) return failed(reason + NextStart(ReadJournal(standing) == JournalFound::Read ? standing : Standing()) + kept);
    return failed(reason + QStringLiteral("Gli archivi sono quelli di prima del ripristino.") + kept);
}

namespace {

// A work folder without a journal that can be read (killed while it
// unpacked; the journal removed or damaged by anyone): nothing is removed
// but the unpacked copies of a restore that moved nothing. Old files set
// aside come back where nothing stands under their names; whatever else it
// held is moved, with the journal, to a folder of its own and the operator
// told where (KeepWorkFolder); a new restore can then be made.
RestoreSettling SettleWithoutJournal(bool damaged)
{
    using Outcome = RestoreSettling::Outcome;
    RestoreSettling settling;
    settling.unreadable = damaged;
    const DoorFolder data = OpenDoorFolder(DataFolder, nullptr);
    if (damaged && DoorKindOf(data, "ripristino-in-corso.jnl") != DoorKind::File) {
        // Something else than a file under the journal's name (a FIFO, a
        // link): nothing is moved, the operator is told to look at it.
        settling.outcome = Outcome::Failed;
        return settling;
    }
    const bool work = DoorKindOf(data, "ripristino-in-corso") != DoorKind::Missing;
    if (!work && !damaged) return settling;
    // The old files set aside: plain files of the old files' folder (what
    // else stands there is none of the program's).
    QStringList aside;
    {
        MoveFolders at;
        if (at.Open() && at.aside.valid())
            for (const QString& n : EntriesOf(AsideFolder()))
                if (Exists(at.aside, n)) aside << n;
    }
    const QStringList staged = EntriesOf(RestoreStagingFolder());
    if (!damaged && aside.isEmpty() && !EntriesOf(AsideFolder()).contains(QStringLiteral("."))) {
        // Killed while it unpacked or checked the backup, before anything was
        // put in place: only the unpacked copies are there.
        QString refusal;
        if (StepRemoveFolder(RestoreWorkFolder(), &refusal)) {
            settling.outcome = Outcome::Abandoned;
            settling.scope = RestoreScopeOf(staged);
        } else if (!refusal.isEmpty()) {
            // Something else than the restore's folder stands under its
            // name (a link to any folder): left as it is, and told.
            settling.outcome = Outcome::Failed;
            settling.refused = refusal;
        }
        return settling;
    }
    settling.scope = RestoreScopeOf(aside + staged);
    const CompanyUseAlone alone = TakeRestoreScope(settling.scope);
    if (!alone.granted()) {
        settling.outcome = Outcome::Waiting;
        return settling;
    }
    // The old files come back where nothing stands; the files of the data
    // folder an old one is still kept for are those of the backup.
    MoveFolders at;
    if (at.Open() && at.aside.valid()) {
        for (const QString& n : aside) {
            if (!Exists(at.aside, n) || !DoorIsPlainName(QFile::encodeName(n).toStdString())) continue;
            if (DoorKindOf(at.data, QFile::encodeName(n).toStdString()) == DoorKind::Missing && Move(at.aside, n, at.data))
                settling.returned << n;
            else if (Exists(at.data, n))
                settling.fromBackup << n;
        }
    }
    Kept().clear();
    if (!KeepWorkFolder(true)) {
        settling.outcome = Outcome::Failed;
        settling.refused = Refusal();
        return settling;
    }
    settling.outcome = Outcome::SetAside;
    settling.kept = Kept();
    return settling;
}

}  // namespace

RestoreSettling FinishInterruptedRestore()
{
    using Outcome = RestoreSettling::Outcome;
    RestoreSettling settling;
    if (DataFolder.isEmpty()) return settling;
    std::optional<RestoreRunLock> run;
    if (!RestoreRunLock::HeldHere()) {
        run.emplace();
        // A restore runs on another workstation: nothing here was left by a
        // crash, or that restore settles it first.
        if (!run->granted()) {
            Journal j;
            if (ReadJournal(j) == JournalFound::Read) {
                settling.outcome = Outcome::Busy;
                settling.scope = RestoreScopeOf(Everything(j));
            }
            return settling;
        }
    }
    // The journal and the files it moves each under one name first.
    if (MoveFolders at; at.Open()) at.Settle();
    RemoveWholeFileLeftovers(RestoreJournalPath());
    Refusal().clear();
    Denied() = false;
    Journal j;
    const JournalFound found = ReadJournal(j);
    if (found != JournalFound::Read) return SettleWithoutJournal(found == JournalFound::Damaged);
    settling.scope = RestoreScopeOf(Everything(j));
    // Nobody may be working on the files the journal moves.
    const CompanyUseAlone alone = TakeRestoreScope(settling.scope);
    if (!alone.granted()) {
        settling.outcome = Outcome::Waiting;
        return settling;
    }
    Kept().clear();
    MovedIn().clear();
    OwnJournal() = false;
    bool forward = false;
    if (j.phase == kUndo) {
        if (PutBack(j)) Close(j, false);
    } else {
        forward = Carry(j);
    }
    if (JournalStands()) settling.outcome = Outcome::Failed;
    else settling.outcome = forward ? Outcome::Completed : Outcome::Undone;
    if (settling.outcome == Outcome::Failed) {
        settling.refused = Refusal();
        settling.denied = Denied();
    }
    settling.kept = Kept();
    return settling;
}

RestoreSettling SettleStandingRestore()
{
    if (DataFolder.isEmpty()) return RestoreSettling{};
    if (!JournalStands()) {
        // No journal: only what is no folder under the work folder's name
        // (a link to any folder, a file) is looked at, and told.
        DoorRefusal why;
        const DoorFolder data = OpenDoorFolder(DataFolder, &why);
        const DoorKind work = data.valid() ? DoorKindOf(data, "ripristino-in-corso") : DoorKind::Missing;
        if (work == DoorKind::Missing || work == DoorKind::Folder) return RestoreSettling{};
    }
    return FinishInterruptedRestore();
}

bool RestoreSettling::Concerns(const QString& code) const
{
    if (scope.installation) return true;
    for (const CompanyUseScope& company : scope.companies)
        if (company.code.compare(code, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool RestoreSettling::Bars(const QString& code) const
{
    switch (outcome) {
    case Outcome::Waiting:
    case Outcome::Busy:
    case Outcome::Failed: return Concerns(code);
    default: return false;
    }
}

namespace {

// " dell'azienda «…» (AB)", " delle aziende «…» (AB), «…» (AC)", or "" when
// the journal names no company.
QString CompaniesOf(const RestoreScope& scope)
{
    QStringList named;
    for (const CompanyUseScope& company : scope.companies) named << CompanyNameWithCode(company.code);
    if (named.isEmpty()) return QString();
    if (named.size() == 1) return QStringLiteral(" dell'azienda ") + named.first();
    return QStringLiteral(" delle aziende ") + named.join(QStringLiteral(", "));
}

// "a, b, c": every one, so that the operator knows each file.
QString Listed(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString RestoreSettlingMessage(const RestoreSettling& settling)
{
    using Outcome = RestoreSettling::Outcome;
    const QString archives = QStringLiteral("degli archivi") + CompaniesOf(settling.scope);
    const bool several = settling.scope.installation || settling.scope.companies.size() > 1;
    const QString where = settling.scope.installation
        ? QStringLiteral("fino ad allora non si può lavorare in nessuna azienda")
        : several ? QStringLiteral("fino ad allora non si può lavorare in nessun anno di quelle aziende")
                  : QStringLiteral("fino ad allora non si può lavorare in nessun anno dell'azienda");
    const QString keptText = settling.kept.isEmpty()
        ? QString()
        : QStringLiteral(" I file che il ripristino ha lasciato sono stati spostati nella cartella %1: possono "
                         "essere eliminati quando non servono più.")
              .arg(settling.kept);
    switch (settling.outcome) {
    case Outcome::None: return QString();
    case Outcome::Completed:
        return QStringLiteral("Un ripristino %1 era stato interrotto prima del termine: ora il ripristino è stato "
                              "completato.")
                   .arg(archives) +
               keptText;
    case Outcome::Abandoned:
        return QStringLiteral("Trovato un ripristino %1 interrotto mentre estraeva o controllava il file di "
                              "backup: i file estratti sono stati rimossi, gli archivi sono quelli di prima del "
                              "ripristino.")
            .arg(archives);
    case Outcome::Undone:
        return QStringLiteral("Un ripristino %1 non riuscito era stato interrotto prima del termine: ora gli "
                              "archivi sono di nuovo quelli di prima del ripristino.")
                   .arg(archives) +
               keptText;
    case Outcome::SetAside: {
        QString text = settling.unreadable
            ? QStringLiteral("Un ripristino %1 è stato interrotto prima del termine, ma il file che lo descriveva "
                             "non può essere letto o è danneggiato: nessun file è stato eliminato.")
                  .arg(archives)
            : QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e il file che lo descriveva "
                             "non c'è più: nessun file è stato eliminato.")
                  .arg(archives);
        if (!settling.returned.isEmpty())
            text += QStringLiteral(" Gli archivi di prima del ripristino che non erano più nella cartella dei dati "
                                   "sono stati rimessi al loro posto (%1).")
                        .arg(Listed(settling.returned));
        if (!settling.fromBackup.isEmpty())
            text += QStringLiteral(" Questi archivi sono già quelli del backup: %1; gli archivi di prima che "
                                   "sostituiscono sono nella cartella %2.")
                        .arg(Listed(settling.fromBackup), settling.kept + QStringLiteral("/vecchi"));
        else if (settling.returned.isEmpty())
            text += QStringLiteral(" Gli archivi nella cartella dei dati sono quelli di prima del ripristino.");
        text += QStringLiteral(" Tutto ciò che il ripristino aveva lasciato è ora nella cartella %1. Controllare "
                               "gli archivi, poi effettuare di nuovo il ripristino se serve; quella cartella può "
                               "essere eliminata quando non serve più.")
                    .arg(settling.kept);
        return text;
    }
    case Outcome::Waiting:
        if (settling.scope.installation)
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e sarà completato appena "
                                  "il programma non sarà più in uso su altre postazioni: chiudere il programma su "
                                  "tutte le altre postazioni e scegliere di nuovo l'azienda; %2.")
                .arg(archives, where);
        return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e sarà completato appena %2 "
                              "più in uso su altre postazioni: chiudere %3 su tutte le altre postazioni e "
                              "scegliere di nuovo l'azienda; %4.")
            .arg(archives,
                 several ? QStringLiteral("le aziende non saranno") : QStringLiteral("l'azienda non sarà"),
                 several ? QStringLiteral("le aziende") : QStringLiteral("l'azienda"), where);
    case Outcome::Busy:
        return QStringLiteral("Su un'altra postazione è in corso un ripristino %1: riprovare al suo termine.")
            .arg(archives);
    case Outcome::Failed:
        if (!settling.refused.isEmpty() && settling.scope.companies.empty() && !settling.scope.installation)
            return QStringLiteral("La cartella di lavoro dei ripristini non può essere usata: %1 Rimuoverlo dalla "
                                  "cartella dei dati; fino ad allora non si può effettuare un ripristino.")
                .arg(settling.refused);
        if (!settling.refused.isEmpty() && settling.denied)
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e questo utente non può "
                                  "completarlo: %2 Lo può completare chi ha il permesso di scrivere in quella cartella "
                                  "(l'utente che ha avviato il ripristino), scegliendo di nuovo l'azienda; %3.")
                .arg(archives, settling.refused, where);
        if (!settling.refused.isEmpty())
            return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e non può essere completato: "
                                  "%2 Rimuoverlo dalla cartella dei dati, poi scegliere di nuovo l'azienda; %3.")
                .arg(archives, settling.refused, where);
        if (settling.unreadable)
            return QStringLiteral("Un ripristino degli archivi è stato interrotto prima del termine, ma il file "
                                  "\"%1\" che lo descrive non può essere letto o è danneggiato: nessun file è stato "
                                  "spostato e il ripristino non può essere completato. Controllare quel file e gli "
                                  "archivi ed effettuare di nuovo il ripristino.")
                .arg(RestoreJournalPath());
        return QStringLiteral("Un ripristino %1 è stato interrotto prima del termine e non può essere completato: "
                              "un file della cartella dei dati non può essere spostato. Controllare i permessi e lo "
                              "spazio libero della cartella dei dati, poi scegliere di nuovo l'azienda; %2.")
            .arg(archives, where);
    }
    return QString();
}

// ---------------------------------------------------------------------------

RestoreScope RestoreScopeOf(const QStringList& names)
{
    static const QRegularExpression yearFile(QStringLiteral("^[0-9]{4}([A-Za-z]{2}).+$"));
    RestoreScope scope;
    auto add = [&scope](const QString& code) {
        const QString upper = code.toUpper();
        for (const CompanyUseScope& s : scope.companies)
            if (s.code == upper) return;
        scope.companies.push_back({upper, QString()});
    };
    for (const QString& name : names) {
        if (const QRegularExpressionMatch m = yearFile.match(name); m.hasMatch()) {
            add(m.captured(1));
            continue;
        }
        // A company's own archive: its code, then a company suffix.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot < 0 ? name : name.left(dot);
        bool company = false;
        if (stem.size() > 2 && stem.at(0).isLetter() && stem.at(1).isLetter())
            for (const ArchiveSpec& spec : ArchiveCatalogue())
                if (spec.scope == ArchiveScope::Company &&
                    stem.mid(2).compare(QLatin1String(spec.suffix), Qt::CaseInsensitive) == 0)
                    company = true;
        if (company) add(stem.left(2));
        else scope.installation = true;
    }
    return scope;
}

CompanyUseAlone TakeRestoreScope(const RestoreScope& scope)
{
    if (scope.installation) return CompanyUseAlone::WholeInstallation();
    // Marked, so that a workstation waiting for the companies says why.
    return CompanyUseAlone(scope.companies, AloneStep::Restore);
}

namespace {

pid_t g_runHolder = 0;  // the process holding the restore's lock

QString RestoreRunLockPath()
{
    return DataFolder + QStringLiteral("ripristino.lck");
}

}  // namespace

RestoreRunLock::RestoreRunLock()
{
    if (HeldHere()) {
        m_refusal = QStringLiteral("Un ripristino degli archivi è già in corso su questa postazione.");
        return;
    }
    const QString path = RestoreRunLockPath();
    QString reason;
    const int fd = OpenWorkstationLockFile(path, reason);
    if (fd < 0) {
        m_refusal = QStringLiteral("Il file \"%1\", con cui le postazioni si segnalano i ripristini in corso, non può "
                                   "essere usato: %2.")
                        .arg(path, reason);
        return;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    fl.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int error = errno;
        ::close(fd);
        // Only a lock held elsewhere is another restore; a file opened only
        // for reading (a data folder this user may not write), or a file
        // system without locks, is told as it is.
        if (error == EAGAIN || error == EACCES)
            m_refusal = QStringLiteral("Su un'altra postazione è in corso un ripristino degli archivi: riprovare "
                                       "al suo termine.");
        else if (error == EBADF)
            m_refusal = QStringLiteral("Il file \"%1\", con cui le postazioni si segnalano i ripristini in corso, "
                                       "non può essere scritto: la cartella dei dati è di sola lettura per questo "
                                       "utente, e un ripristino non si può effettuare.")
                            .arg(path);
        else
            m_refusal = QStringLiteral("Il file \"%1\", con cui le postazioni si segnalano i ripristini in corso, "
                                       "non può essere bloccato (errore di sistema %2): un ripristino non si può "
                                       "effettuare.")
                            .arg(path)
                            .arg(error);
        return;
    }
    m_fd = fd;
    g_runHolder = ::getpid();
}

RestoreRunLock::~RestoreRunLock()
{
    if (m_fd < 0) return;
    ::close(m_fd);  // lets the lock go
    g_runHolder = 0;
}

bool RestoreRunLock::HeldHere()
{
    return g_runHolder != 0 && g_runHolder == ::getpid();
}

bool ParseRestoreJournal(const QByteArray& text, RestoreJournalContent& journal)
{
    journal = RestoreJournalContent{};
    QList<QByteArray> lines = text.split('\n');
    // The header, the lines, the end line and nothing after its line end: a
    // journal cut short is not taken for a shorter list.
    if (lines.size() < 3 || !lines.last().isEmpty()) return false;
    const bool before = lines.first() == QByteArray(kHeaderBefore.data());
    if (!before && lines.first() != QByteArray(kHeader.data())) return false;
    const QByteArray& end = lines[lines.size() - 2];
    if (before) {
        if (end != QByteArray(kEnd.data())) return false;
    } else {
        // Its checksum holds over every byte above its end line.
        const qsizetype above = text.size() - end.size() - 1;
        if (end != QByteArray(kEnd.data()) + ' ' +
                       QCryptographicHash::hash(text.left(above), QCryptographicHash::Sha256).toHex())
            return false;
    }
    QSet<QString> seen;
    auto take = [&](const QByteArray& word, QStringList& into) {
        QByteArray name = word;
        if (!before && !Unescaped(word, name)) return false;
        // A plain name of the data folder, once: a new file none of the
        // program's own files has, a file that goes a plain name (only what
        // a restore takes away: see below, the journals of former data
        // files among them).
        if (&into == &journal.names ? !IsOutsideRawName(name)
                                    : !DoorIsPlainName(name.toStdString()) || name.contains('\\'))
            return false;
        const QString n = QString::fromUtf8(name);
        if (seen.contains(n)) return false;
        seen.insert(n);
        into << n;
        return true;
    };
    for (const QByteArray& line : lines.mid(1, lines.size() - 3)) {
        if (line.startsWith("fase=")) {
            if (!journal.phase.isEmpty()) return false;
            journal.phase = QString::fromLatin1(line.mid(5));
        } else if (line.startsWith("nuovo=")) {
            QByteArray word = line.mid(6);
            if (!before) {
                // Its size, its CRC-32 and its name.
                const QList<QByteArray> parts = word.split(' ');
                bool sized = false, summed = false;
                qint64 size = parts.value(0).toLongLong(&sized);
                quint32 sum = parts.value(1).toUInt(&summed, 16);
                if (parts.size() != 3) return false;
                if (parts[0] == "-" && parts[1] == "-") {
                    size = -1;
                    sum = 0;
                } else if (!sized || size < 0 || parts[0] != QByteArray::number(size) || !summed ||
                           parts[1] != QByteArray::number(sum, 16).rightJustified(8, '0')) {
                    return false;
                }
                journal.sizes << size;
                journal.checksums << sum;
                word = parts[2];
            } else {
                journal.sizes << -1;
                journal.checksums << 0;
            }
            if (!take(word, journal.names)) return false;
        } else if (line.startsWith("via=")) {
            if (!take(line.mid(4), journal.removed)) return false;
        } else {
            return false;
        }
    }
    // What goes away is only what a restore of those files takes away.
    for (const QString& name : journal.removed)
        if (!RemovedByRestore(name, journal.names)) return false;
    return journal.phase == kMoveAside || journal.phase == kMoveIn || journal.phase == kUndo;
}
