#include "archive/RestoreJournal.h"

#include "archive/Archives.h"
#include "archive/FileSteps.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kHeader("ZUNDO RIPRISTINO 1");
const QLatin1String kMoveAside("sposta");
const QLatin1String kMoveIn("inserisci");
const QLatin1String kUndo("annulla");
const QLatin1String kEnd("fine");
// The longest journal a restore writes (a restore whose list is longer is
// refused before anything is unpacked), and so the longest one read.
constexpr qint64 kJournalLimit = 4 * 1024 * 1024;

QString AsideFolder()
{
    return RestoreWorkFolder() + QStringLiteral("vecchi/");
}

using Journal = RestoreJournalContent;

QStringList Everything(const Journal& j) { return j.names + j.removed; }

QByteArray JournalText(const Journal& j)
{
    QByteArray text = QByteArray(kHeader.data()) + "\nfase=" + j.phase.toUtf8() + "\n";
    for (const QString& n : j.names) text += "nuovo=" + n.toUtf8() + "\n";
    for (const QString& n : j.removed) text += "via=" + n.toUtf8() + "\n";
    text += QByteArray(kEnd.data()) + "\n";
    return text;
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
};

// A plain file stands under the name (a link does not count).
bool Exists(const DoorFolder& folder, const QString& name)
{
    return folder.valid() && DoorKindOf(folder, QFile::encodeName(name).toStdString()) == DoorKind::File;
}

bool Move(const DoorFolder& from, const QString& name, const DoorFolder& to)
{
    QString refusal;
    if (to.valid() && StepRenameAt(from, name, to, name, &refusal)) return true;
    if (!refusal.isEmpty()) Refusal() = refusal;
    return false;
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

// The new files come in (each step may be repeated).
bool MoveIn(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    for (const QString& n : j.names)
        if (Exists(at.staging, n) && !Move(at.staging, n, at.data)) return false;
    return true;
}

// The new files go back to the staging folder and the old ones come back.
bool PutBack(const Journal& j)
{
    MoveFolders at;
    if (!at.Open()) return false;
    bool ok = true;
    for (const QString& n : j.names)
        if (!Exists(at.staging, n) && Exists(at.data, n) && !Move(at.data, n, at.staging)) ok = false;
    for (const QString& n : Everything(j))
        if (Exists(at.aside, n) && !Move(at.aside, n, at.data)) ok = false;
    return ok;
}

bool Close()
{
    if (!StepRemove(RestoreJournalPath())) return false;
    SyncPath(DataFolder);
    QString refusal;
    if (!StepRemoveFolder(RestoreWorkFolder(), &refusal)) Refusal() = refusal;
    return true;
}

// Carries the journal on from its phase; false when it had to be undone.
bool Carry(Journal j)
{
    if (j.phase == kMoveAside) {
        if (!MoveAside(j)) {
            j.phase = kUndo;
            if (WriteJournal(j) && PutBack(j)) Close();
            return false;
        }
        j.phase = kMoveIn;
        if (!WriteJournal(j)) return false;
    }
    if (j.phase == kMoveIn) {
        if (!MoveIn(j)) {
            j.phase = kUndo;
            if (WriteJournal(j) && PutBack(j)) Close();
            return false;
        }
        return Close();
    }
    if (PutBack(j)) Close();
    return false;
}

}  // namespace

bool RestoreJournalHolds(const QStringList& names, const QStringList& removed)
{
    // Written in its longest phase.
    return JournalText(Journal{QString(kMoveIn), names, removed}).size() <= kJournalLimit;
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

bool InstallRestoredFiles(const QStringList& names, const QStringList& removed)
{
    DoorRefusal why;
    if (!OpenDoorFolder(AsideFolder(), &why, true).valid()) return false;
    for (const QString& n : names) SyncPath(RestoreStagingFolder() + n);
    SyncPath(RestoreStagingFolder());
    Journal j{QString(kMoveAside), names, removed};
    if (!WriteJournal(j)) {
        QFile::remove(RestoreJournalPath());
        return false;
    }
    return Carry(j);
}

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
    RemoveWholeFileLeftovers(RestoreJournalPath());
    Refusal().clear();
    Journal j;
    const JournalFound found = ReadJournal(j);
    if (found == JournalFound::None) {
        // Without a journal nothing of the work folder is in use: a restore
        // killed while it unpacked or checked the backup left it, before
        // anything was put in place (what cannot be removed now goes at the
        // next try, and is told then).
        const QFileInfo work(RestoreWorkFolder().chopped(1));
        if (work.exists() || work.isSymLink()) {
            QStringList unpacked;
            const DoorFolder staging = OpenDoorFolder(RestoreStagingFolder(), nullptr);
            std::vector<std::string> files;
            if (staging.valid() && DoorListFiles(staging, &files, nullptr))
                for (const std::string& file : files) unpacked << QFile::decodeName(QByteArray::fromStdString(file));
            QString refusal;
            if (StepRemoveFolder(RestoreWorkFolder(), &refusal)) {
                settling.outcome = Outcome::Abandoned;
                settling.scope = RestoreScopeOf(unpacked);
            } else if (!refusal.isEmpty()) {
                // Something else than the restore's folder stands under its
                // name (a link to any folder): left as it is, and told.
                settling.outcome = Outcome::Failed;
                settling.refused = refusal;
            }
        }
        return settling;
    }
    if (found == JournalFound::Damaged) {
        // Nothing it names is moved or deleted: the names could lead out of
        // the data folder, or the list be cut short.
        settling.outcome = Outcome::Failed;
        settling.unreadable = true;
        return settling;
    }
    settling.scope = RestoreScopeOf(Everything(j));
    // Nobody may be working on the files the journal moves.
    const CompanyUseAlone alone = TakeRestoreScope(settling.scope);
    if (!alone.granted()) {
        settling.outcome = Outcome::Waiting;
        return settling;
    }
    bool forward = false;
    if (j.phase == kUndo) {
        if (PutBack(j)) Close();
    } else {
        forward = Carry(j);
    }
    if (JournalStands()) settling.outcome = Outcome::Failed;
    else settling.outcome = forward ? Outcome::Completed : Outcome::Undone;
    if (settling.outcome == Outcome::Failed) settling.refused = Refusal();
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
    switch (settling.outcome) {
    case Outcome::None: return QString();
    case Outcome::Completed:
        return QStringLiteral("Un ripristino %1 era stato interrotto prima del termine: ora il ripristino è stato "
                              "completato.")
            .arg(archives);
    case Outcome::Abandoned:
        return QStringLiteral("Trovato un ripristino %1 interrotto mentre estraeva o controllava il file di "
                              "backup: i file estratti sono stati rimossi, gli archivi sono quelli di prima del "
                              "ripristino.")
            .arg(archives);
    case Outcome::Undone:
        return QStringLiteral("Un ripristino %1 non riuscito era stato interrotto prima del termine: ora gli "
                              "archivi sono di nuovo quelli di prima del ripristino.")
            .arg(archives);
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
    return CompanyUseAlone(scope.companies);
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
        ::close(fd);
        m_refusal = QStringLiteral("Su un'altra postazione è in corso un ripristino degli archivi: riprovare al "
                                   "suo termine.");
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
    if (lines.size() < 3 || lines.first() != QByteArray(kHeader.data()) || !lines.last().isEmpty() ||
        lines[lines.size() - 2] != QByteArray(kEnd.data()))
        return false;
    QStringList seen;
    for (const QByteArray& line : lines.mid(1, lines.size() - 3)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(line);
        if (utf8.hasError()) return false;
        QString name;
        if (text.startsWith(QLatin1String("fase="))) {
            if (!journal.phase.isEmpty()) return false;
            journal.phase = text.mid(5);
            continue;
        }
        if (text.startsWith(QLatin1String("nuovo="))) journal.names << (name = text.mid(6));
        else if (text.startsWith(QLatin1String("via="))) journal.removed << (name = text.mid(4));
        else return false;
        // A plain name of the data folder, once, and none of the restore's
        // own files.
        if (!IsPlainFileName(name) || name.contains(u'\\') || seen.contains(name) ||
            name.startsWith(QLatin1String("ripristino")))
            return false;
        seen << name;
    }
    return journal.phase == kMoveAside || journal.phase == kMoveIn || journal.phase == kUndo;
}
