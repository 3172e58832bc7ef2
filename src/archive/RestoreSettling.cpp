#include "archive/RestoreSettling.h"

#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "archive/RestoreMoves.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <unistd.h>

using namespace restore_moves;

namespace {

const QLatin1String kSetAsidePrefix("ripristino-non-concluso-");

// What carrying a journal came to: done (the new files in place, the
// journal gone), the journal as it stands when it stopped short, and the
// files of the backup an undo left standing in the data folder.
struct Carried {
    bool done = false;
    Journal standing;
    QStringList stayed;
};

// The old files come back, the new ones go to the staging folder; what of
// the backup stays in the data folder is noted before the work folder
// closes.
void PutBackAndClose(const Journal& j, Run& run, Carried& carried)
{
    const bool back = PutBack(j, run);
    carried.stayed = NewFilesStaying(j, run);
    if (back) Close(j, false, run);
}

// Undoes the restore: the old files back, the journal and the work folder
// gone once they are. When the phase cannot be written (a full disk), the
// old files are put back all the same and the journal, whose phase would
// take the restore on again, is removed once they all are.
void Undo(Journal j, Run& run, Carried& carried)
{
    const QString phase = j.phase;
    j.phase = QLatin1String(kRestoreUndo);
    if (WriteRestoreJournal(j)) {
        carried.standing = j;
        PutBackAndClose(j, run, carried);
        return;
    }
    j.phase = phase;
    carried.standing = j;
    const bool back = PutBack(j, run);
    carried.stayed = NewFilesStaying(j, run);
    if (back && StepRemove(RestoreJournalPath())) {
        SyncPath(DataFolder);
        // Only the unpacked copies are left: removed, or kept when anything
        // else stands there (or the journal was not this process's own).
        if (EntriesOf(RestoreAsideFolder()).isEmpty() && (run.own || EntriesOf(RestoreStagingFolder()).isEmpty()) &&
            !WorkFolderHoldsOthers())
            StepRemoveFolder(RestoreWorkFolder());
        else
            KeepWorkFolder(false, run);
    }
}

// Carries the journal on from its phase. The old files are removed (with
// the work folder) only once every new one stands in place; a step that
// fails undoes the restore.
Carried Carry(Journal j, Run& run)
{
    Carried carried;
    carried.standing = j;
    // A user whose rights do not reach a folder of the moves stops where he
    // is, as a kill would: the journal stays as it stood, for the one who
    // may write those folders to carry it on.
    const auto deniedHere = [&run] { return run.denied && !run.own; };
    if (j.phase == QLatin1String(kRestoreMoveAside)) {
        if (!MoveAside(j, run)) {
            if (deniedHere()) return carried;
            Undo(j, run, carried);
            return carried;
        }
        j.phase = QLatin1String(kRestoreMoveIn);
        if (!WriteRestoreJournal(j)) {
            // The phase is not written: the old files come back (the journal
            // still says they go aside, so it goes once they are back).
            run.notDone = QStringLiteral("il file %1 non può essere scritto").arg(RestoreJournalPath());
            j.phase = QLatin1String(kRestoreMoveAside);
            Undo(j, run, carried);
            return carried;
        }
        carried.standing = j;
    }
    if (j.phase == QLatin1String(kRestoreMoveIn)) {
        if (!MoveIn(j, run) || !InPlace(j, run)) {
            if (deniedHere()) return carried;
            Undo(j, run, carried);
            return carried;
        }
        carried.done = Close(j, true, run);
        return carried;
    }
    PutBackAndClose(j, run, carried);
    return carried;
}

// The work folder as a restore killed while it unpacked leaves it: a folder
// (opened once, and still the one under its name) whose "nuovi" is a folder
// or missing and whose "vecchi" is missing or, opened beneath that same
// opening, read empty. Then nothing old is in it, and it may go whole.
// `work` holds that opening.
bool OnlyUnpackedIn(const DoorFolder& data, DoorFolder& work)
{
    work = DoorOpenSub(data, "ripristino-in-corso", nullptr);
    if (!work.valid()) return false;
    const DoorKind staging = DoorKindOf(work, "nuovi");
    if (staging != DoorKind::Folder && staging != DoorKind::Missing) return false;
    switch (DoorKindOf(work, "vecchi")) {
    case DoorKind::Missing: return true;
    case DoorKind::Folder: {
        const DoorFolder aside = DoorOpenSub(work, "vecchi", nullptr);
        bool empty = false;
        return aside.valid() && DoorReadEmpty(aside, &empty) && empty;
    }
    default: return false;
    }
}

// The plain files of the old files' folder, opened beneath the work folder
// `work` (whatever else stands in the work folder).
QStringList OldFilesIn(const DoorFolder& work)
{
    QStringList names;
    if (!work.valid() || DoorKindOf(work, "vecchi") != DoorKind::Folder) return names;
    const DoorFolder aside = DoorOpenSub(work, "vecchi", nullptr);
    std::vector<std::string> files;
    if (aside.valid() && DoorListFiles(aside, &files, nullptr))
        for (const std::string& file : files) names << QFile::decodeName(QByteArray::fromStdString(file));
    return names;
}

// Whether `held` still stands under the name `name` of `data`.
bool StillUnder(const DoorFolder& data, const char* name, const DoorFolder& held)
{
    const DoorFolder now = DoorOpenSub(data, name, nullptr);
    struct stat a {}, b {};
    return now.valid() && ::fstat(held.fd(), &a) == 0 && ::fstat(now.fd(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// A work folder without a journal that can be read (killed while it
// unpacked; the journal removed or damaged by anyone): nothing is removed
// but the unpacked copies of a restore that moved nothing, proved so by one
// opening of the work folder (OnlyUnpackedIn). Otherwise (old files set
// aside, or a work folder that does not open as the program made it: a
// link, a FIFO, a file under "nuovi" or "vecchi") old files set aside come
// back where nothing stands under their names; whatever else it held is
// moved whole, with the journal, to a folder of its own and the operator
// told where (KeepWorkFolder), naming the old files still in it; a new
// restore can then be made.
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
    const DoorKind workKind = DoorKindOf(data, "ripristino-in-corso");
    if (workKind == DoorKind::Missing && !damaged) return settling;
    const QStringList staged = EntriesOf(RestoreStagingFolder());
    DoorFolder work;
    if (!damaged && workKind == DoorKind::Folder && OnlyUnpackedIn(data, work) && !WorkFolderHoldsOthers()) {
        // Killed while it unpacked or checked the backup, before anything was
        // put in place: only the unpacked copies are there (anything else
        // is set aside with them below).
        DoorRefusal why;
        if (StillUnder(data, "ripristino-in-corso", work) && DoorRemoveFolder(data, "ripristino-in-corso", &why)) {
            SyncPath(DataFolder);
            settling.outcome = Outcome::Abandoned;
            settling.scope = RestoreScopeOf(staged);
            return settling;
        }
        settling.outcome = Outcome::Failed;
        if (why.fault == DoorFault::None) {
            // Another folder put under its name meanwhile: looked at next time.
            settling.refused = QStringLiteral("la cartella %1 è stata sostituita mentre veniva controllata.")
                                   .arg(RestoreWorkFolder());
        } else {
            // Not removed (a folder mounted within it, a file it may not
            // remove): left as it is, and told naming what was met.
            settling.refused =
                DoorRefusalText(why, DataFolder + QFile::decodeName(QByteArray::fromStdString(why.name)));
        }
        return settling;
    } else if (workKind == DoorKind::Link || workKind == DoorKind::File || workKind == DoorKind::Other) {
        // Something else than the restore's folder stands under its name (a
        // link to any folder): left as it is, and told.
        QString refusal;
        if (!StepRemoveFolder(RestoreWorkFolder(), &refusal)) {
            settling.outcome = Outcome::Failed;
            settling.refused = refusal;
        }
        return settling;
    }
    if (!work.valid()) work = DoorOpenSub(data, "ripristino-in-corso", nullptr);
    Run run;
    // The old files set aside: plain files of the old files' folder (what
    // else stands there is none of the program's).
    const QStringList aside = OldFilesIn(work);
    settling.scope = RestoreScopeOf(aside + staged);
    const CompanyUseAlone alone = TakeRestoreScope(settling.scope);
    if (!alone.granted()) {
        settling.outcome = Outcome::Waiting;
        return settling;
    }
    // The old files come back where nothing stands; the files of the data
    // folder an old one is still kept for are those of the backup.
    const DoorFolder oldFiles =
        work.valid() && DoorKindOf(work, "vecchi") == DoorKind::Folder ? DoorOpenSub(work, "vecchi", nullptr)
                                                                       : DoorFolder();
    if (oldFiles.valid()) {
        for (const QString& n : aside) {
            const std::string name = QFile::encodeName(n).toStdString();
            if (!IsFileIn(oldFiles, n) || !DoorIsPlainName(name)) continue;
            if (DoorKindOf(data, name) == DoorKind::Missing && MoveFile(oldFiles, n, data, run))
                settling.returned << n;
            else if (IsFileIn(data, n))
                settling.fromBackup << n;
        }
    }
    for (const QString& n : aside)
        if (!settling.returned.contains(n) && !settling.fromBackup.contains(n)) settling.keptOld << n;
    if (!KeepWorkFolder(true, run)) {
        settling.outcome = Outcome::Failed;
        settling.refused = run.refusal;
        return settling;
    }
    settling.outcome = Outcome::SetAside;
    settling.kept = run.kept;
    return settling;
}

pid_t g_runHolder = 0;  // the process holding the restore's lock

// Whether the holder of the restore's lock (open on `fd`) holds it to settle
// an interrupted restore: it marks the lock file's second byte too.
bool SettlingMarked(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

QString RestoreRunLockPath()
{
    return DataFolder + QStringLiteral("ripristino.lck");
}

}  // namespace

bool InstallRestoredFiles(const std::vector<RestoredFile>& files, const QStringList& removed, QString* notDone,
                          bool* halfway)
{
    if (halfway) *halfway = false;
    auto failed = [&](const QString& why) {
        if (notDone) *notDone = why;
        return false;
    };
    DoorRefusal why;
    if (!OpenDoorFolder(RestoreAsideFolder(), &why, true).valid())
        return failed(DoorRefusalText(why) + QStringLiteral(" Gli archivi sono quelli di prima del ripristino."));
    Journal j;
    j.phase = QLatin1String(kRestoreMoveAside);
    // The files extracted are on the disk before any archive moves: one the
    // system cannot force there (an error of the disk, or no plain file any
    // more) makes no restore.
    for (const RestoredFile& file : files) {
        j.names << file.name;
        j.sizes << file.size;
        j.checksums << file.checksum;
        if (!SyncPath(RestoreStagingFolder() + file.name))
            return failed(QStringLiteral("il file %1 estratto dal backup non può essere scritto sul disco. Gli "
                                         "archivi sono quelli di prima del ripristino.")
                              .arg(RestoreStagingFolder() + file.name));
    }
    j.removed = removed;
    if (!SyncPath(RestoreStagingFolder()))
        return failed(QStringLiteral("la cartella %1 non può essere scritta sul disco. Gli archivi sono quelli di "
                                     "prima del ripristino.")
                          .arg(RestoreStagingFolder()));
    if (!WriteRestoreJournal(j)) {
        StepRemove(RestoreJournalPath());
        return failed(QStringLiteral("il file %1 non può essere scritto. Gli archivi sono quelli di prima del "
                                     "ripristino.")
                          .arg(RestoreJournalPath()));
    }
    Run run;
    run.own = true;
    for (const RestoredFile& file : files)
        if (file.written) run.written.insert(file.name, *file.written);
    const Carried carried = Carry(j, run);
    if (carried.done) {
        if (notDone) *notDone = RestoreKeptMessage(run.kept);
        return true;
    }
    RestoreStop stop;
    stop.reason = !run.notDone.isEmpty() ? run.notDone : run.refusal;
    stop.kept = run.kept;
    stop.standing = RestoreJournalStands();
    if (stop.standing) {
        // Told as the journal left standing makes the next start carry it on.
        Journal read;
        const Journal& now = ReadRestoreJournal(read) == RestoreJournalFound::Read ? read : carried.standing;
        stop.undoing = now.phase == QLatin1String(kRestoreUndo);
        stop.oldBack = OldFilesBack(now);
    } else {
        stop.stayed = carried.stayed;
    }
    if (halfway) *halfway = stop.standing || !stop.stayed.isEmpty();
    return failed(RestoreStopMessage(stop));
}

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

RestoreSettling FinishInterruptedRestore()
{
    using Outcome = RestoreSettling::Outcome;
    RestoreSettling settling;
    if (DataFolder.isEmpty()) return settling;
    std::optional<RestoreRunLock> lock;
    if (!RestoreRunLock::HeldHere()) {
        lock.emplace(true);
        // A restore runs on another workstation: nothing here was left by a
        // crash, or that restore settles it first.
        if (!lock->granted()) {
            Journal j;
            if (ReadRestoreJournal(j) == RestoreJournalFound::Read) {
                settling.outcome = Outcome::Busy;
                settling.scope = RestoreScopeOf(j.everything());
            }
            return settling;
        }
    }
    // The journal and the files it moves each under one name first.
    {
        Run first;
        Folders at;
        if (at.Open(first)) at.Settle();
    }
    RemoveWholeFileLeftovers(RestoreJournalPath());
    Journal j;
    const RestoreJournalFound found = ReadRestoreJournal(j);
    if (found != RestoreJournalFound::Read) return SettleWithoutJournal(found == RestoreJournalFound::Damaged);
    settling.scope = RestoreScopeOf(j.everything());
    // Nobody may be working on the files the journal moves.
    const CompanyUseAlone alone = TakeRestoreScope(settling.scope);
    if (!alone.granted()) {
        settling.outcome = Outcome::Waiting;
        return settling;
    }
    Run run;
    const Carried carried = Carry(j, run);
    if (RestoreJournalStands()) {
        settling.outcome = Outcome::Failed;
        settling.refused = run.refusal;
        settling.denied = run.denied;
        settling.whoCan = run.whoCan;
    } else if (carried.done) {
        settling.outcome = Outcome::Completed;
    } else {
        settling.outcome = Outcome::Undone;
        settling.stayed = carried.stayed;
    }
    settling.kept = run.kept;
    return settling;
}

RestoreSettling SettleStandingRestore()
{
    if (DataFolder.isEmpty()) return RestoreSettling{};
    if (!RestoreJournalStands()) {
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

bool RestoreSettling::Changed() const
{
    switch (outcome) {
    case Outcome::Completed:
    case Outcome::Undone:
    case Outcome::Abandoned:
    case Outcome::SetAside: return true;
    default: return false;
    }
}

QStringList SetAsideRestoreFolders()
{
    QStringList folders;
    if (DataFolder.isEmpty()) return folders;
    const DoorFolder data = OpenDoorFolder(DataFolder, nullptr);
    if (!data.valid()) return folders;
    // The names listed, each then taken only as the door finds it: a folder
    // of its own, no link.
    const QStringList named = QDir(DataFolder).entryList({kSetAsidePrefix + QLatin1Char('*')},
                                                         QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : named)
        if (DoorKindOf(data, QFile::encodeName(name).toStdString()) == DoorKind::Folder) folders << name;
    return folders;
}

QString RemoveSetAsideRestoreFolder(const QString& name)
{
    const std::string encoded = QFile::encodeName(name).toStdString();
    if (!name.startsWith(kSetAsidePrefix) || !DoorIsPlainName(encoded))
        return QStringLiteral("«%1» non è una cartella lasciata da un ripristino: non è stata eliminata.").arg(name);
    // Not while a restore, or a settling that may move a work folder there,
    // runs on any workstation.
    const RestoreRunLock lock;
    if (!lock.granted()) return lock.refusal();
    DoorRefusal why;
    const DoorFolder data = OpenDoorFolder(DataFolder, &why);
    if (data.valid() && DoorRemoveFolder(data, encoded, &why)) {
        SyncPath(DataFolder);
        return QString();
    }
    // The refusal names what it met (a folder mounted within, a link),
    // beneath the data folder.
    const QString met = why.name.empty() ? name : QFile::decodeName(QByteArray::fromStdString(why.name));
    return QStringLiteral("La cartella %1 non è stata eliminata: %2")
        .arg(DataFolder + name, DoorRefusalText(why, DataFolder + met));
}

RestoreRunLock::RestoreRunLock(bool settling)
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
        const struct Closed {
            int fd;
            ~Closed() { ::close(fd); }
        } closed{fd};
        // Only a lock held elsewhere is another restore; a file opened only
        // for reading (a data folder this user may not write), or a file
        // system without locks, is told as it is.
        if ((error == EAGAIN || error == EACCES) && SettlingMarked(fd))
            m_refusal = QStringLiteral("Su un'altra postazione si sta completando, alla scelta dell'azienda, un "
                                       "ripristino interrotto: riprovare tra qualche istante.");
        else if (error == EAGAIN || error == EACCES)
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
    if (settling) {
        // The mark of a settling: a second byte, held with the first.
        fl.l_start = 1;
        ::fcntl(fd, F_OFD_SETLK, &fl);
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
