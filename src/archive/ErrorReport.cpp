#include "archive/ErrorReport.h"

#include "common/LockWaitWindow.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"
#include "archive/Archives.h"
#include "archive/LockSet.h"
#include "common/DataFolderDoor.h"
#include "platform/FileRights.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <set>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

QString LogMessage;

namespace {

std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<QDateTime()>& LogClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

void Beep()
{
    if (BeepHook()) BeepHook()();
    else QApplication::beep();
}

// Nothing is shown to the operator while this process holds a lock or a
// write group: a failure reported there, or any other message with one
// button, is kept and shown once the last lock is let go or the group is
// over. The caller goes on with its own status meanwhile.
// The log entries not written yet, in the order they were made, each with
// its file: those of failures reported while a lock or group was held
// (written once everything is let go), and those that met the log's turn
// held by another workstation (written at the next turn). Nobody waits for
// the turn where the operator stands: an entry is tried without waiting,
// and a turn held elsewhere keeps it for a retry of the event loop.
struct KeptLogEntry {
    QString file;
    QByteArray entry;
    QString line;             // LogMessage of the entry
    bool toldIfLost = false;  // an archive error's: a failure to write it is told
};
std::mutex g_keptLogMutex;
std::deque<KeptLogEntry> g_keptLog;
bool g_logWriting = false;      // one writer at a time keeps the order
bool g_logRetryPending = false; // a retry is on the event loop
constexpr int kLogRetryMs = 250;

// What the operator reads of an archive error's log entry that could not be
// written.
QString LostLogEntryText(const QString& line, const QString& reason)
{
    return QStringLiteral("L'errore non è stato annotato nel registro delle operazioni (%1): %2").arg(line, reason);
}

void WriteKeptLogEntriesNow();
void TellLostLogEntries(const QStringList& lost);

// A retry on the event loop of the program's thread, once.
void RetryKeptLogEntriesLater()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    {
        std::lock_guard lock(g_keptLogMutex);
        if (g_logRetryPending) return;
        g_logRetryPending = true;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
            QTimer::singleShot(kLogRetryMs, QCoreApplication::instance(), [] {
                {
                    std::lock_guard lock(g_keptLogMutex);
                    g_logRetryPending = false;
                }
                WriteKeptLogEntriesNow();
            });
        },
        Qt::QueuedConnection);
}

// Writes the kept entries in order, each taking the log's turn without
// waiting. A turn held elsewhere stops there, keeping that entry and those
// after it for a retry; an entry that cannot be written otherwise is
// dropped, and an archive error's is answered (the text to tell). With
// `wait` (the end of the program), the turn is waited for at most that
// long in all, and what is still not written then is answered as lost.
QStringList WriteKeptLogEntries(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    // Nothing written while a lock or group is held: the freed hook comes
    // back here once they are let go.
    if (VmxHoldsAnything()) return {};
    {
        std::lock_guard lock(g_keptLogMutex);
        if (g_logWriting) return {};  // the writer at work takes the entries added meanwhile
        g_logWriting = true;
    }
    QStringList lost;
    bool held = false;
    for (;;) {
        KeptLogEntry next;
        {
            std::lock_guard lock(g_keptLogMutex);
            if (g_keptLog.empty()) break;
            next = g_keptLog.front();
        }
        VmxNoteWork("log entry written to " + next.file.toStdString());
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(
                                       until - std::chrono::steady_clock::now()));
        const QString reason = AppendWholeEntryWithin(next.file, next.entry, left, held);
        if (held && wait.count() == 0) break;
        {
            std::lock_guard lock(g_keptLogMutex);
            g_keptLog.pop_front();
        }
        if (!reason.isEmpty() && next.toldIfLost) lost << LostLogEntryText(next.line, reason);
    }
    {
        std::lock_guard lock(g_keptLogMutex);
        g_logWriting = false;
    }
    if (held && wait.count() == 0) RetryKeptLogEntriesLater();
    return lost;
}

void TellLostLogEntries(const QStringList& lost)
{
    for (const QString& text : lost) ShowMessage(text, MsgWarning, QStringLiteral("Errore"));
}

void WriteKeptLogEntriesNow()
{
    TellLostLogEntries(WriteKeptLogEntries(std::chrono::milliseconds(0)));
}

void KeepLogEntry(const QString& file, const QByteArray& entry, bool toldIfLost)
{
    std::lock_guard lock(g_keptLogMutex);
    g_keptLog.push_back(KeptLogEntry{file, entry, LogMessage, toldIfLost});
}

// Once the last lock or group is let go: the log entries first (the
// operator may leave the messages open a while), then the messages kept,
// then what could not be logged. The engine calls it on whichever thread
// let go of the last lock; the messages, what could not be logged and
// ArchiveStatus belong to the window's thread, so the whole of it is done
// there once it turns its event loop, unless a lock was taken again
// meanwhile (the hook comes once more when that is let go). What is still
// kept when the program ends is written by its close.
void ShowKeptOnceFree()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [] {
                if (!VmxHoldsAnything()) ShowKeptOnceFree();
            },
            Qt::QueuedConnection);
        return;
    }
    const int status = ArchiveStatus;
    const QStringList lost = WriteKeptLogEntries(std::chrono::milliseconds(0));
    ShowKeptMessages();
    TellLostLogEntries(lost);
    ArchiveStatus = status;
}

// One log entry of LogMessage, dated now.
QByteArray LogEntryNow()
{
    const QString dashes = QStringLiteral("---------------");
    // Date and time from one reading of the clock.
    const QDateTime now = LogClock() ? LogClock()() : QDateTime::currentDateTime();
    const QString when = now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const QString entry = dashes + QStringLiteral("\r\n") + when + QStringLiteral("\r\n") + LogMessage +
                          QStringLiteral("\r\n") + dashes + QStringLiteral("\r\n");
    return entry.toUtf8();
}

// What the operator is told of a commit the disk failed after which the
// archives were read back (VmxSetCommitTroubleHook): stored whole, it is
// told registered, with the disk's error and the folder, and logged; the
// caller goes on as after any registration. (Not known: the commit answered
// VmxStat::CommitUnknown, which the caller reports.)
void TellCommitTrouble(const VmxCommitTrouble& trouble)
{
    if (!trouble.stored) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [trouble] { TellCommitTrouble(trouble); }, Qt::QueuedConnection);
        return;
    }
    const int status = ArchiveStatus;
    const QString text = StoredDespiteDiskErrorText(trouble);
    Beep();
    ShowMessage(text, MsgWarning, QStringLiteral("Errore del disco"));
    LogMessage = text;
    KeepLogEntry(LogFileName(), LogEntryNow(), true);
    WriteKeptLogEntriesNow();
    ArchiveStatus = status;
}

const bool kMessagesKept = [] {
    SetMessagesKeptWhile([] { return VmxHoldsAnything(); });
    VmxSetFreedHook(&ShowKeptOnceFree);
    VmxSetCommitTroubleHook(&TellCommitTrouble);
    return true;
}();

}  // namespace

QString ArchiveFailureWords(int status)
{
    switch (status) {
    case VmxStat::DiskFull: return QStringLiteral("disco pieno");
    case VmxStat::OutOfMemory: return QStringLiteral("memoria insufficiente");
    case VmxStat::FileMissing: return QStringLiteral("archivio mancante");
    case VmxStat::DiskError: return QStringLiteral("errore del disco");
    case VmxStat::NotAnArchive: return QStringLiteral("archivio non valido");
    case VmxStat::TooManyFiles: return QStringLiteral("troppi file aperti");
    case VmxStat::RecordLocked:
    case VmxStat::FileBusy: return QStringLiteral("archivio occupato su un'altra postazione");
    case VmxStat::LocksRefused: return QStringLiteral("la cartella non offre i blocchi dei file tra postazioni");
    default: return QStringLiteral("errore");
    }
}

QString DiskErrorWords(int systemError)
{
    switch (systemError) {
    case 0: return QStringLiteral("errore non precisato");
    case EIO: return QStringLiteral("errore di lettura o scrittura sul disco");
    case ENOSPC:
    case EFBIG: return QStringLiteral("spazio su disco insufficiente");
    case EDQUOT: return QStringLiteral("quota del disco esaurita");
    case EROFS: return QStringLiteral("disco in sola lettura");
    case EACCES:
    case EPERM: return QStringLiteral("permesso negato");
    default:
        return QStringLiteral("errore di sistema %1 (%2)")
            .arg(systemError)
            .arg(QString::fromLocal8Bit(std::strerror(systemError)));
    }
}

namespace {

// What the disk did at a failed commit: the system's error where SQLite
// kept it, else the step SQLite names.
QString CommitTroubleWords(const VmxCommitTrouble& trouble)
{
    if (trouble.systemError != 0) return DiskErrorWords(trouble.systemError);
    switch (trouble.step) {
    case VmxDiskStep::FolderSync: return QStringLiteral("la cartella non è stata scritta sul disco (sincronizzazione non riuscita)");
    case VmxDiskStep::FileSync: return QStringLiteral("un file non è stato scritto sul disco (sincronizzazione non riuscita)");
    case VmxDiskStep::Write: return QStringLiteral("errore di scrittura sul disco");
    case VmxDiskStep::Read: return QStringLiteral("errore di lettura dal disco");
    case VmxDiskStep::Removal: return QStringLiteral("un file di appoggio non è stato rimosso");
    case VmxDiskStep::Full: return QStringLiteral("spazio su disco insufficiente");
    case VmxDiskStep::Other: break;
    }
    return ArchiveFailureWords(trouble.status);
}

}  // namespace

QString StoredDespiteDiskErrorText(const VmxCommitTrouble& trouble)
{
    return QStringLiteral("Registrata, ma il disco ha segnalato un errore: %1, nella cartella «%2» (archivio %3). "
                          "I dati sono stati scritti per intero; controllare il disco prima di continuare.")
        .arg(CommitTroubleWords(trouble), QString::fromStdString(trouble.folder),
             QString::fromStdString(trouble.archive));
}

QString CommitUnknownText(const VmxCommitTrouble& trouble)
{
    return QStringLiteral("Il disco ha segnalato un errore (%1) nella cartella «%2» e gli archivi non si leggono: "
                          "non è possibile sapere se la registrazione è stata eseguita. Controllare il disco, poi "
                          "verificare la registrazione prima di ripeterla.")
        .arg(CommitTroubleWords(trouble), QString::fromStdString(trouble.folder));
}

bool CommitOutcomeUnknown(int status)
{
    return status == VmxStat::CommitUnknown;
}

void SetArchiveErrorBeep(std::function<void()> beep)
{
    BeepHook() = std::move(beep);
}

void SetLogClock(std::function<QDateTime()> clock)
{
    LogClock() = std::move(clock);
}

QString ArchiveOperationName(int operation)
{
    switch (operation) {
    case 1: return QStringLiteral("creazione archivi");
    case 2: return QStringLiteral("apertura file");
    case 3: return QStringLiteral("chiusura file");
    case 4: return QStringLiteral("registrazione dati");
    case 5: return QStringLiteral("lettura dati");
    case 6: return QStringLiteral("cancellazione dati");
    case 7: return QStringLiteral("cancellazione archivi");
    default: return QString();
    }
}

QString ArchiveNameOf(int archiveNumber)
{
    static const char* const kNames[] = {
        "",                      // 0
        "piano conti",           // 1
        "ct",                    // 2
        "azienda",               // 3
        "progressivi",           // 4
        "iva vendite",           // 5
        "iva acquisti",          // 6
        "iva corrisp.",          // 7
        "mov. contabili",        // 8
        "codici iva",            // 9
        "auto prima nota",       // 10
        "saldi iva",             // 11
        "documenti",             // 12
        "fatt.",                 // 13
        "magazzino",             // 14
        "movim. magazzino",      // 15
        "agente",                // 16
        "scad. clienti rd",      // 17
        "scad. clienti rb",      // 18
        "scad. fornitori",       // 19
        "codici pag.",           // 20
        "agenda",                // 21
        "parametri",             // 22
        "modulo",                // 23
        "scelta modulo",         // 24
        "tt",                    // 25
        "schema documento",      // 26
        "bilancio cee",          // 27
        "lifo",                  // 28
        "modulo rb",             // 29
        "prodotto finito",       // 30
        "componente",            // 31
        "movimento componenti",  // 32
        "",                      // 33
        "beni amm.",             // 34
        "conti correnti",        // 35
        "mov. cassa",            // 36
        "offerta vendita",       // 37
    };
    constexpr int count = int(sizeof(kNames) / sizeof(kNames[0]));
    if (archiveNumber < 0 || archiveNumber >= count) return QString();
    return QString::fromUtf8(kNames[archiveNumber]);
}

namespace {

// What this user may not use of the archive `base` (its full name without
// extension): its data file, its journal, its lock file, then its folder.
QString RightsRefusedIn(const QString& base)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(base + QStringLiteral(".ISD"), &name, nullptr);
    if (!folder.valid()) return QString();
    const QString shownFolder = QFileInfo(base).absolutePath();
    const QString stem = QFileInfo(base).fileName();
    for (const char* ext : {".ISD", ".ISD-journal", ".ISF"}) {
        const QString file = stem + QLatin1String(ext);
        if (QString text = RefusedRightsText(folder, QFile::encodeName(file).toStdString(),
                                             shownFolder + QLatin1Char('/') + file);
            !text.isEmpty())
            return text;
    }
    return RefusedRightsText(folder, {}, shownFolder);
}

}  // namespace

QString TakeRightsRefusalText(int archiveNumber)
{
    std::string named;
    if (!VmxTakeRightsRefused(&named)) return QString();
    QStringList bases;
    if (!named.empty()) bases << QString::fromStdString(named);
    if (archiveNumber > 0 && !DataFolder.isEmpty())
        for (const ArchiveSpec& spec : ArchiveCatalogue())
            if (spec.number == archiveNumber) bases << ArchiveFileName(spec.scope, QLatin1String(spec.suffix));
    for (const std::string& open : VmxOpenArchives()) bases << QString::fromStdString(open);
    for (const QString& base : bases)
        if (QString text = RightsRefusedIn(base); !text.isEmpty()) return text;
    return QString();
}

QString ArchiveErrorDetail(int status, int operation, int archiveNumber, int position)
{
    const QChar cr(13);
    return QStringLiteral("Errore: ") + Str(status) + cr + QStringLiteral("Operazione: ") +
           ArchiveOperationName(operation) + cr + QStringLiteral("Archivio: ") +
           ArchiveNameOf(archiveNumber) + cr + QStringLiteral("Posizione: ") + Str(position);
}

QString ArchiveErrorLogLine(int status, int operation, int archiveNumber, int position)
{
    return QStringLiteral("Errore: ") + Str(status) + QStringLiteral(" Operazione: ") +
           ArchiveOperationName(operation) + QStringLiteral(" Archivio: ") +
           ArchiveNameOf(archiveNumber) + QStringLiteral(" Posizione: ") + Str(position);
}

void ReportArchiveError(int operation, int archiveNumber, int position)
{
    int status = ArchiveStatus;
    if (status == 0) return;
    // A wait the operator gave up (a lock, or another workstation's commit)
    // is no failure: the registration stops with nothing written, without a
    // word and without a log entry.
    if (status == VmxStat::WaitCancelled) {
        NoteLockWaitGivenUp();
        return;
    }
    // A call refused inside a wait (a timer run while the window waits):
    // nothing was done and nothing failed, and nothing is answered: a
    // check of a field left runs again once the wait ends
    // (RunCheckOutsideWaits, common/WindowSupport.h).
    if (status == VmxStat::InWait) return;
    // An archive whose opening was given up so answers "not open" to the
    // calls of the same operation that follow: the same wait given up, no
    // failure of its own.
    if (status == VmxStat::BadHandle && LockWaitGivenUpThisTurn()) {
        ArchiveStatus = VmxStat::WaitCancelled;
        return;
    }
    // The folder's locks do not work: told once, naming the folder, the
    // operation left undone; what follows of the same operation stops
    // without a word (as after "Annulla"), the windows adding nothing.
    if (status == VmxStat::LocksRefused) {
        if (LockWaitGivenUpThisTurn()) return;
        Beep();
        // Logged where the log can be written: on this folder it mostly
        // cannot (its turn is a lock too), and that is not told again.
        LogMessage = ArchiveErrorLogLine(status, operation, archiveNumber, position);
        KeepLogEntry(LogFileName(), LogEntryNow(), false);
        WriteKeptLogEntriesNow();
        ShowMessage(LocksRefusedText(QStringLiteral("l'operazione non è stata eseguita")), MsgStop,
                    QStringLiteral("Errore"));
        NoteLockWaitGivenUp();
        ArchiveStatus = status;
        return;
    }
    Beep();

    // A refusal of this user's rights names what he may not use, whose it is
    // and its mode, in place of the disk's error.
    const QString rights = TakeRightsRefusalText(archiveNumber);
    if (!rights.isEmpty() && status == VmxStat::DiskError) {
        ShowMessage(rights, MsgStop, QStringLiteral("Errore"));
        if (operation != 3)
            ShowMessage(ArchiveErrorDetail(status, operation, archiveNumber, position), MsgWarning,
                        QStringLiteral("Errore durante operazione sugli archivi"));
        LogMessage = ArchiveErrorLogLine(status, operation, archiveNumber, position) + QLatin1Char(' ') + rights;
        KeepLogEntry(LogFileName(), LogEntryNow(), true);
        WriteKeptLogEntriesNow();
        return;
    }

    // The statuses that have a box of their own (also for a close).
    switch (status) {
    case 12: ShowMessage(QStringLiteral("OUT OF MEMORY"), MsgStop, QStringLiteral("Zundo")); break;
    case 11: ShowMessage(QStringLiteral("DISCO PIENO"), MsgStop, QStringLiteral("Errore")); break;
    case 13: ShowMessage(QStringLiteral("ERRORE DOS"), MsgStop, QStringLiteral("Errore")); break;
    case 14: ShowMessage(QStringLiteral("ERRORE DISCO"), MsgStop, QStringLiteral("Errore")); break;
    case 18: ShowMessage(QStringLiteral("TROPPI FILE APERTI"), MsgStop, QStringLiteral("Errore")); break;
    case VmxStat::LockCycle: ShowMessage(LockCycleMessage(TakeLockMetText()), MsgWarning, QStringLiteral("Attenzione")); break;
    case VmxStat::LongStep:
    case VmxStat::HeldElsewhere:
        ShowMessage(LockHeldMessage(TakeLockMetText()), MsgWarning, QStringLiteral("Attenzione"));
        break;
    case VmxStat::NotAnArchive:
        ShowMessage(NotAnArchiveText() + QLatin1Char('.'), MsgStop, QStringLiteral("Errore"));
        break;
    case VmxStat::CommitUnknown:
        ShowMessage(CommitUnknownText(VmxLastCommitTrouble()), MsgStop, QStringLiteral("Errore"));
        break;
    default: break;
    }

    if (operation != 3 && status != VmxStat::LockCycle && status != VmxStat::LongStep &&
        status != VmxStat::HeldElsewhere)
        ShowMessage(ArchiveErrorDetail(status, operation, archiveNumber, position), MsgWarning,
                    QStringLiteral("Errore durante operazione sugli archivi"));

    LogMessage = ArchiveErrorLogLine(status, operation, archiveNumber, position);
    // Written now when nothing is held and the log's turn is free; else
    // kept (with the message, while a lock or group is held) and written
    // once they go or at the next turn. Never lost without a word.
    KeepLogEntry(LogFileName(), LogEntryNow(), true);
    WriteKeptLogEntriesNow();
}

QString LockCycleMessage(const QString& met)
{
    if (met.isEmpty()) return QString::fromUtf8(kLockCycleText);
    return QStringLiteral("Un'altra postazione sta usando gli stessi dati e attende quelli di questa (%1): "
                          "l'operazione è stata interrotta senza registrare nulla. Riprovare tra qualche istante.")
        .arg(met);
}

QString LockHeldMessage(const QString& met)
{
    QString held = met.isEmpty() ? QStringLiteral("gli stessi dati sono in uso su un'altra postazione") : met;
    held[0] = held[0].toUpper();
    return held + QStringLiteral(": l'operazione è stata interrotta senza registrare nulla. Riprovare tra qualche "
                                 "istante.");
}

QString NotAnArchiveText(const QString& where)
{
    const VmxRefusal refusal = VmxLastRefusal();
    return QStringLiteral("L'archivio %1%2 non è un archivio valido di questo programma: %3")
        .arg(QString::fromStdString(refusal.archive), where, QString::fromStdString(refusal.reason));
}

QString LocksRefusedText(const QString& undone)
{
    static std::set<QString> explained;
    int error = 0;
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(VmxLocksRefusedFolder(&error)));
    QString text = QStringLiteral("La cartella %1 non offre i blocchi dei file (lock) tra postazioni (errore di sistema "
                                  "%2): %3")
                       .arg(folder)
                       .arg(error)
                       .arg(undone);
    if (explained.insert(folder).second)
        text += QStringLiteral(". Senza i blocchi due postazioni potrebbero scrivere gli stessi archivi nello stesso "
                               "momento e mescolarne i dati. La cartella dei dati va tenuta su un disco di questo "
                               "computer o su una condivisione di rete che offra i blocchi dei file (NFS versione 4, o "
                               "NFS versione 3 con il servizio dei blocchi attivo; SMB 3): rivolgersi a chi amministra "
                               "il server");
    return text + QLatin1Char('.');
}

bool ArchiveWaitGivenUp()
{
    return ArchiveStatus == VmxStat::WaitCancelled || LockWaitGivenUpThisTurn();
}

QString LogFileName()
{
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("--.isx");
}

QString AppendToLog()
{
    const QString file = LogFileName();
    const QByteArray entry = LogEntryNow();
    bool queued = false;
    {
        std::lock_guard lock(g_keptLogMutex);
        queued = !g_keptLog.empty() || g_logWriting;
    }
    if (!queued && !VmxHoldsAnything()) {
        VmxNoteWork("log entry written to " + file.toStdString());
        bool held = false;
        const QString reason = AppendWholeEntryWithin(file, entry, std::chrono::milliseconds(0), held);
        if (!held) return reason;
    }
    // After the entries kept before it, or at the next turn.
    KeepLogEntry(file, entry, false);
    WriteKeptLogEntriesNow();
    return {};
}

void WriteKeptLogEntriesAtEnd(std::chrono::milliseconds wait)
{
    TellLostLogEntries(WriteKeptLogEntries(wait));
}

bool LogEntriesKept()
{
    std::lock_guard lock(g_keptLogMutex);
    return !g_keptLog.empty();
}

void LogExitWithoutBackup()
{
    LogMessage = QStringLiteral("Uscita dal programma senza fare backup");
    AppendToLog();
}
