#include "archive/RestoreMoves.h"

#include "archive/FileSteps.h"
#include "common/RunState.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace restore_moves {

namespace {

std::string Encoded(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

// A folder of the journal's moves; one missing holds nothing. False when
// something else stands under its name or on its way.
bool OpenMoveFolder(const QString& path, DoorFolder& folder, Run& run)
{
    DoorRefusal why;
    folder = OpenDoorFolder(path, &why);
    if (folder.valid() || why.fault == DoorFault::Missing) return true;
    run.refusal = DoorRefusalText(why);
    return false;
}

// The new file `i` of the journal stands under its name in `folder` as the
// journal recorded it when the program wrote it: a plain file of one name,
// its size and CRC-32. A file the journal knows no size of (a journal of an
// earlier version) is never proved. `opened`, when given, receives the
// descriptor proved (the caller closes it).
bool Proved(const DoorFolder& folder, const Journal& j, qsizetype i, int* opened = nullptr)
{
    const qint64 size = j.sizeOf(i);
    if (!folder.valid() || size < 0) return false;
    const int fd = DoorOpenFile(folder, Encoded(j.names[i]), O_RDONLY, nullptr);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !DoorHasSecondName(fd) && st.st_size == size;
    // One buffer for every proof: a backup may hold tens of thousands of
    // files.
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

// The new file `i` of the journal stands under its name in `folder` as
// Proved finds it; a file this process wrote (`run.written`) by being that
// very file, unchanged since it was written: a plain file of one name, its
// device and inode, the size the journal records, its time of last change.
// Its bytes were proved by size and CRC-32 as they were written, and are not
// read again.
bool ProvedStanding(const DoorFolder& folder, const Journal& j, qsizetype i, const Run& run, int* opened = nullptr)
{
    const auto written = run.written.constFind(j.names[i]);
    if (written == run.written.cend()) return Proved(folder, j, i, opened);
    const qint64 size = j.sizeOf(i);
    if (!folder.valid() || size < 0) return false;
    const int fd = DoorOpenFile(folder, Encoded(j.names[i]), O_RDONLY, nullptr);
    if (fd < 0) return false;
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == written->device &&
                      quint64(st.st_ino) == written->inode && st.st_size == size &&
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == written->modified &&
                      !DoorHasSecondName(fd);
    if (same && opened) *opened = fd;
    else ::close(fd);
    return same;
}

// `name` of `a` and `name` of `b` are two names of one plain file.
bool OneFileUnderBoth(const DoorFolder& a, const DoorFolder& b, const QString& name)
{
    const std::string n = Encoded(name);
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
    for (const QString& path : {DataFolder, RestoreAsideFolder(), RestoreStagingFolder()}) {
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
void RefuseMove(const DoorFolder& from, const DoorFolder& to, const QString& name, const DoorRefusal& why, Run& run)
{
    if (why.fault == DoorFault::Failed && (why.error == EACCES || why.error == EPERM)) {
        run.denied = true;
        const DoorFolder& refusedAt = MayWriteIn(from) ? to : from;
        QString folder = PathIn(refusedAt, QString());
        if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
        // Its owner may write it: named as the one who can go on.
        struct stat st {};
        if (refusedAt.valid() && ::fstat(refusedAt.fd(), &st) == 0) {
            const passwd* owner = ::getpwuid(st.st_uid);
            run.whoCan = owner && owner->pw_name ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid);
        }
        run.refusal = QStringLiteral("il file «%1» non può essere spostato in «%2», perché questo utente non può "
                                     "scrivere nella cartella «%3» (%4).")
                          .arg(PathIn(from, name), PathIn(to, name), folder,
                               QString::fromLocal8Bit(std::strerror(why.error)));
        return;
    }
    run.refusal = DoorRefusalText(why);
}

}  // namespace

bool Folders::Open(Run& run)
{
    return OpenMoveFolder(DataFolder, data, run) && data.valid() && OpenMoveFolder(RestoreAsideFolder(), aside, run) &&
           OpenMoveFolder(RestoreStagingFolder(), staging, run);
}

void Folders::Settle()
{
    for (const DoorFolder* folder : {&data, &aside, &staging})
        if (folder->valid()) DoorSettleFolder(*folder);
}

bool IsFileIn(const DoorFolder& folder, const QString& name)
{
    return folder.valid() && DoorKindOf(folder, Encoded(name)) == DoorKind::File;
}

bool MoveFile(const DoorFolder& from, const QString& name, const DoorFolder& to, Run& run)
{
    if (!to.valid()) return false;
    FileStep("rename");
    DoorRefusal why;
    const std::string n = Encoded(name);
    if (DoorMove(from, n, to, n, &why)) return true;
    RefuseMove(from, to, name, why, run);
    return false;
}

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

bool MoveAside(const Journal& j, Run& run)
{
    Folders at;
    if (!at.Open(run)) return false;
    for (const QString& n : j.everything())
        if (IsFileIn(at.data, n) && !MoveFile(at.data, n, at.aside, run)) return false;
    return true;
}

bool MoveIn(const Journal& j, Run& run)
{
    Folders at;
    if (!at.Open(run)) return false;
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        if (!IsFileIn(at.staging, n)) continue;
        // A move killed half way where names cannot be exchanged (NFS): the
        // new file under both names; the staged one goes, the move is done.
        if (OneFileUnderBoth(at.staging, at.data, n)) {
            DoorRemove(at.staging, Encoded(n), nullptr);
            continue;
        }
        if (j.sizeOf(i) < 0) {
            // A journal of an earlier version knows no size: moved as it stands.
            if (!MoveFile(at.staging, n, at.data, run)) return false;
            run.movedIn.insert(n);
            continue;
        }
        // Proved the file unpacked, on the descriptor that moves it: another
        // put in its place meanwhile never takes the name.
        int fd = -1;
        if (!ProvedStanding(at.staging, j, i, run, &fd)) {
            run.notDone =
                QStringLiteral("il file %1 messo al suo posto non ha i dati del file di backup").arg(DataFolder + n);
            return false;
        }
        DoorRefusal why;
        // The file it takes the place of (moved aside) gives it its group
        // and mode.
        if (at.aside.valid()) DoorKeepGroupAndMode(at.staging, Encoded(n), at.aside, Encoded(n));
        FileStep("rename");
        const bool moved = DoorMoveOpened(fd, at.staging, Encoded(n), at.data, Encoded(n), &why);
        ::close(fd);
        if (!moved) {
            RefuseMove(at.staging, at.data, n, why, run);
            return false;
        }
        run.movedIn.insert(n);
    }
    return true;
}

bool InPlace(const Journal& j, Run& run)
{
    Folders at;
    if (!at.Open(run)) return false;
    auto fault = [&run](const QString& name, const char* what) {
        run.notDone = QStringLiteral("il file %1 %2").arg(DataFolder + name, QString::fromUtf8(what));
        return false;
    };
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        DoorRefusal why;
        const int fd = DoorOpenFile(at.data, Encoded(n), O_RDONLY, &why);
        if (fd < 0)
            return fault(n, why.fault == DoorFault::Missing ? "non è stato messo al suo posto"
                                                            : "messo al suo posto non è un file normale");
        struct stat st {};
        const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !DoorHasSecondName(fd);
        ::close(fd);
        // A journal of an earlier version knows no size: its file is taken
        // as it stands, and nothing it replaces is removed (Close).
        if (!plain || (j.sizeOf(i) >= 0 && !ProvedStanding(at.data, j, i, run)))
            return fault(n, "messo al suo posto non ha i dati del file di backup");
    }
    for (const QString& n : j.removed)
        if (DoorKindOf(at.data, Encoded(n)) != DoorKind::Missing)
            return fault(n, "che il ripristino toglie è ancora nella cartella dei dati");
    return true;
}

bool PutBack(const Journal& j, Run& run)
{
    Folders at;
    if (!at.Open(run)) return false;
    bool ok = true;
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        // Only a new file: proved, and either moved in by this process or with
        // an old file waiting to come back under its name (a file of the data
        // folder as the backup has it may be an old one that never left).
        // A journal of an earlier version knows no size: its file goes back
        // only where an old one waits, and is kept, not removed (Close).
        // What stays is named (NewFilesStaying).
        const bool sized = j.sizeOf(i) >= 0;
        if (at.staging.valid() && DoorKindOf(at.staging, Encoded(n)) == DoorKind::Missing &&
            (sized ? (run.movedIn.contains(n) || IsFileIn(at.aside, n)) && ProvedStanding(at.data, j, i, run)
                   : IsFileIn(at.aside, n) && IsFileIn(at.data, n)) &&
            !MoveFile(at.data, n, at.staging, run))
            ok = false;
    }
    for (const QString& n : j.everything()) {
        if (!at.aside.valid()) break;
        switch (DoorKindOf(at.aside, Encoded(n))) {
        case DoorKind::Missing: break;
        case DoorKind::File:
            if (MoveFile(at.aside, n, at.data, run)) run.returned.insert(n);
            else ok = false;
            break;
        default:
            // Something else was put there: left, and told.
            run.refusal = DoorRefusalText(
                DoorRefusal{QFile::encodeName(RestoreAsideFolder() + n).toStdString(), DoorFault::NotPlainFile, 0});
            ok = false;
        }
    }
    return ok;
}

bool WorkFolderHoldsOthers()
{
    // A work folder that cannot be opened (missing, or a link) is answered
    // by the step that meets it.
    const DoorFolder work = OpenDoorFolder(RestoreWorkFolder(), nullptr);
    if (!work.valid()) return false;
    std::vector<std::string> names;
    if (!DoorListEntries(work, &names, nullptr)) return true;
    for (const std::string& n : names) {
        if ((n != "nuovi" && n != "vecchi") || DoorKindOf(work, n) != DoorKind::Folder) return true;
        const DoorFolder inner = DoorOpenSub(work, n, nullptr);
        std::vector<std::string> held;
        if (!inner.valid() || !DoorListEntries(inner, &held, nullptr)) return true;
        for (const std::string& h : held)
            if (DoorKindOf(inner, h) == DoorKind::Folder) return true;
    }
    return false;
}

bool KeepWorkFolder(bool journal, Run& run)
{
    DoorRefusal why;
    const DoorFolder data = OpenDoorFolder(DataFolder, &why);
    if (!data.valid()) {
        run.refusal = DoorRefusalText(why);
        return false;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool work = DoorKindOf(data, "ripristino-in-corso") != DoorKind::Missing;
    if (!work && !journal) return true;
    for (int n = 0; n < 100; ++n) {
        const QString name =
            QStringLiteral("ripristino-non-concluso-") + stamp + (n ? QStringLiteral("-%1").arg(n) : QString());
        const std::string kept = Encoded(name);
        if (DoorKindOf(data, kept) != DoorKind::Missing) continue;
        FileStep("rename");
        if (work) {
            if (!DoorMoveFolder(data, "ripristino-in-corso", kept, &why)) {
                if (why.fault == DoorFault::Exists) continue;
                run.refusal = DoorRefusalText(why, RestoreWorkFolder());
                return false;
            }
        } else if (!DoorOpenSub(data, kept, &why, true).valid()) {
            run.refusal = DoorRefusalText(why);
            return false;
        }
        run.kept = DataFolder + name;
        if (journal && DoorKindOf(data, "ripristino-in-corso.jnl") == DoorKind::File) {
            const DoorFolder into = DoorOpenSub(data, kept, nullptr);
            if (!into.valid() || !MoveFile(data, QStringLiteral("ripristino-in-corso.jnl"), into, run)) return false;
        }
        return true;
    }
    run.refusal =
        DoorRefusalText(DoorRefusal{"ripristino-in-corso", DoorFault::Exists, EEXIST}, RestoreWorkFolder());
    return false;
}

// The work folder is removed only when every old file it holds is proved
// replaced (carried: each new file proved in place) or back in place
// (undone: no old file left aside, and each new file in the staging folder
// has an old file standing again under its name); otherwise it is kept
// whole, moved aside (KeepWorkFolder), as it is when it holds anything a
// restore never makes (WorkFolderHoldsOthers). A link or a FIFO among the
// files goes with the folder (nothing of it is lost). The journal
// goes last: a kill before leaves it for the settling to finish.
bool Close(const Journal& j, bool forward, Run& run)
{
    Folders at;
    if (!at.Open(run)) return false;
    // Each folder listed once (a restore may bring tens of thousands of
    // files); one that cannot be read is not known to hold no old file.
    const QStringList aside = EntriesOf(RestoreAsideFolder());
    const QStringList staged = EntriesOf(RestoreStagingFolder());
    bool copies = !aside.contains(QStringLiteral(".")) && !staged.contains(QStringLiteral("."));
    QHash<QString, qsizetype> named;
    for (qsizetype i = 0; i < j.names.size(); ++i) named.insert(j.names[i], i);
    if (forward) {
        const QSet<QString> removed(j.removed.begin(), j.removed.end());
        for (const QString& n : aside)
            if (IsFileIn(at.aside, n) && !named.contains(n) && !removed.contains(n)) copies = false;
        // Each new file was proved in place just before (InPlace); one the
        // journal knows no size of is not proved, and its old file is kept.
        for (qsizetype i = 0; copies && i < j.names.size(); ++i)
            if (j.sizeOf(i) < 0 && IsFileIn(at.aside, j.names[i])) copies = false;
    } else {
        for (const QString& n : aside)
            if (IsFileIn(at.aside, n)) copies = false;
        for (const QString& n : staged)
            if (IsFileIn(at.staging, n) && named.contains(n) &&
                (!IsFileIn(at.data, n) || j.sizeOf(named.value(n)) < 0))
                copies = false;
    }
    // On a journal read back, only an emptied work folder goes.
    if (!run.own && (!aside.isEmpty() || !staged.isEmpty())) copies = false;
    if (copies && WorkFolderHoldsOthers()) copies = false;
    if (copies) {
        QString refusal;
        if (!StepRemoveFolder(RestoreWorkFolder(), &refusal)) {
            run.refusal = refusal;
            return false;
        }
    } else if (!KeepWorkFolder(false, run)) {
        return false;
    }
    if (!StepRemove(RestoreJournalPath())) return false;
    SyncPath(DataFolder);
    return true;
}

bool OldFilesBack(const Journal& j)
{
    DoorRefusal why;
    const DoorFolder aside = OpenDoorFolder(RestoreAsideFolder(), &why);
    if (!aside.valid()) return why.fault == DoorFault::Missing;
    for (const QString& n : j.everything())
        if (DoorKindOf(aside, Encoded(n)) != DoorKind::Missing) return false;
    return true;
}

QStringList NewFilesStaying(const Journal& j, const Run& run)
{
    Run looking;
    Folders at;
    QStringList staying;
    if (!at.Open(looking) || !at.staging.valid()) return staying;
    for (qsizetype i = 0; i < j.names.size(); ++i) {
        const QString& n = j.names[i];
        // Something under its name among the old files (one that cannot
        // come back, a folder put there) says an old file stood: not one.
        if (run.returned.contains(n) || !IsFileIn(at.data, n) ||
            DoorKindOf(at.staging, Encoded(n)) != DoorKind::Missing ||
            (at.aside.valid() && DoorKindOf(at.aside, Encoded(n)) != DoorKind::Missing))
            continue;
        if (j.sizeOf(i) < 0 || ProvedStanding(at.data, j, i, run)) staying << n;
    }
    return staying;
}

}  // namespace restore_moves
