#include "archive/ErrorReport.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"
#include "archive/LockSet.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <mutex>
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
// The log entries of failures reported while a lock or group was held,
// each with its file: written once everything is let go (the log's turn
// across workstations may be waited for, and the file is forced to disk).
std::mutex g_keptLogMutex;
std::vector<std::pair<QString, QByteArray>> g_keptLog;

void AppendKeptLogEntries()
{
    std::vector<std::pair<QString, QByteArray>> kept;
    {
        std::lock_guard lock(g_keptLogMutex);
        kept.swap(g_keptLog);
    }
    for (const auto& [file, entry] : kept) {
        VmxNoteWork("log entry written to " + file.toStdString());
        AppendWholeEntry(file, entry);
    }
}

// The engine calls it on whichever thread let go of the last lock. The log
// entries are written there (their list has its mutex); the messages and
// ArchiveStatus belong to the window's thread, which shows the messages
// once it turns its event loop, unless a lock was taken again meanwhile
// (the hook comes once more when that is let go).
void ShowKeptOnceFree()
{
    AppendKeptLogEntries();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [] {
            if (!VmxHoldsAnything()) ShowKeptOnceFree();
        }, Qt::QueuedConnection);
        return;
    }
    const int status = ArchiveStatus;
    ShowKeptMessages();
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

const bool kMessagesKept = [] {
    SetMessagesKeptWhile([] { return VmxHoldsAnything(); });
    VmxSetFreedHook(&ShowKeptOnceFree);
    return true;
}();

}  // namespace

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
    const int status = ArchiveStatus;
    if (status == 0) return;
    // A lock wait the operator gave up is no failure: the registration stops
    // with nothing written, without a word and without a log entry.
    if (status == VmxStat::WaitCancelled) return;
    Beep();

    // The statuses that have a box of their own (also for a close).
    switch (status) {
    case 12: ShowMessage(QStringLiteral("OUT OF MEMORY"), MsgStop, QStringLiteral("Zundo")); break;
    case 11: ShowMessage(QStringLiteral("DISCO PIENO"), MsgStop, QStringLiteral("Errore")); break;
    case 13: ShowMessage(QStringLiteral("ERRORE DOS"), MsgStop, QStringLiteral("Errore")); break;
    case 14: ShowMessage(QStringLiteral("ERRORE DISCO"), MsgStop, QStringLiteral("Errore")); break;
    case 18: ShowMessage(QStringLiteral("TROPPI FILE APERTI"), MsgStop, QStringLiteral("Errore")); break;
    case VmxStat::LockCycle:
    case VmxStat::LongStep: ShowMessage(LockCycleMessage(TakeLockMetText()), MsgWarning, QStringLiteral("Attenzione")); break;
    case VmxStat::NotAnArchive:
        ShowMessage(NotAnArchiveText() + QLatin1Char('.'), MsgStop, QStringLiteral("Errore"));
        break;
    default: break;
    }

    if (operation != 3 && status != VmxStat::LockCycle && status != VmxStat::LongStep)
        ShowMessage(ArchiveErrorDetail(status, operation, archiveNumber, position), MsgWarning,
                    QStringLiteral("Errore durante operazione sugli archivi"));

    LogMessage = ArchiveErrorLogLine(status, operation, archiveNumber, position);
    if (!VmxHoldsAnything()) {
        AppendToLog();
        return;
    }
    // Kept with the message, written once the last lock and group go.
    std::lock_guard lock(g_keptLogMutex);
    g_keptLog.emplace_back(LogFileName(), LogEntryNow());
}

QString LockCycleMessage(const QString& met)
{
    if (met.isEmpty()) return QString::fromUtf8(kLockCycleText);
    return QStringLiteral("Un'altra postazione sta usando gli stessi dati e attende quelli di questa (%1): "
                          "l'operazione è stata interrotta senza registrare nulla. Riprovare tra qualche istante.")
        .arg(met);
}

QString NotAnArchiveText(const QString& where)
{
    const VmxRefusal refusal = VmxLastRefusal();
    return QStringLiteral("L'archivio %1%2 non è un archivio valido di questo programma: %3")
        .arg(QString::fromStdString(refusal.archive), where, QString::fromStdString(refusal.reason));
}

bool ArchiveWaitGivenUp()
{
    return ArchiveStatus == VmxStat::WaitCancelled;
}

QString LogFileName()
{
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("--.isx");
}

QString AppendToLog()
{
    const QString file = LogFileName();
    VmxNoteWork("log entry written to " + file.toStdString());
    return AppendWholeEntry(file, LogEntryNow());
}

void LogExitWithoutBackup()
{
    LogMessage = QStringLiteral("Uscita dal programma senza fare backup");
    AppendToLog();
}
