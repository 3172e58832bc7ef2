#pragma once
// The archive error reporter and the operations log.
//
// After an engine call the caller stores the status in ArchiveStatus and calls
// ReportArchiveError with an operation code, the archive number and the
// position code of the call site. Status 0 is silent, and so is
// VmxStat::WaitCancelled (the operator gave a lock wait up with "Annulla":
// the caller stops with nothing written, as after a failure, but nothing
// failed); anything else beeps, shows what failed and appends an entry to
// the operations log of the current company and year. The caller always
// goes on with its next step.
#include "isam/vmx.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>

// Operation codes.
namespace ArchiveOp {
constexpr int Create = 1;   // "creazione archivi"
constexpr int Open = 2;     // "apertura file"
constexpr int Close = 3;    // "chiusura file"
constexpr int Write = 4;    // "registrazione dati"
constexpr int Read = 5;     // "lettura dati"
constexpr int Delete = 6;   // "cancellazione dati"
constexpr int Kill = 7;     // "cancellazione archivi"
}  // namespace ArchiveOp

// The line AppendToLog writes as the third line of an entry.
extern QString LogMessage;

// What the operator is told of VmxStat::LockCycle: another workstation held
// too long what this one waited for, while waiting itself (as its marks
// told) for what this one held; nothing was written, this workstation let
// go of it.
inline constexpr const char* kLockCycleText =
    "Un'altra postazione sta usando gli stessi dati e attende quelli di questa: l'operazione è stata "
    "interrotta senza registrare nulla. Riprovare tra qualche istante.";

// kLockCycleText naming what was met ("la tabella IVA è in registrazione su
// un'altra postazione", archive/LockSet.h TakeLockMetText); empty: as is.
QString LockCycleMessage(const QString& met);
// What the operator is told of a lock another workstation kept through every
// wait of a registration (VmxStat::LongStep, VmxStat::HeldElsewhere), naming
// it: "Il codice IVA «22» è in uso su un'altra postazione: l'operazione è
// stata interrotta senza registrare nulla. Riprovare tra qualche istante."
QString LockHeldMessage(const QString& met);

// Reports ArchiveStatus (nothing at all when it is 0 or WaitCancelled).
// After a WaitCancelled, until the event loop turns again, BadHandle (an
// archive whose opening was given up, used by the same operation) is no
// failure either: nothing said, and ArchiveStatus becomes WaitCancelled.
// Called while this process holds a lock or a write group, the log entry
// (dated now) and the boxes are kept and written and shown once they are let
// go (SetMessagesKeptWhile in common/Messages.h, installed here): the log's
// turn may be waited for, and nothing waits under a lock.
void ReportArchiveError(int operation, int archiveNumber, int position);

// True when ArchiveStatus tells that the operator gave a lock wait up
// (VmxStat::WaitCancelled): a window whose registration failed says nothing
// more then and keeps what was typed.
bool ArchiveWaitGivenUp();

// Appends LogMessage as one four-line entry to LogFileName(), whole or not at
// all: a log that cannot be written (a full disk) is cut back to its earlier
// length and loses the entry; the answer is then the reason, which callers
// may leave unshown. The entry carries the date and time at which it is
// made ("dd/mm/yyyy hh:mm:ss"), so a run that goes on past midnight logs
// the new day.
// The log's turn is never waited for here (the operator's window would
// stand still): an entry that meets it held by another workstation, or
// made while this process holds a lock or group, is kept and written in
// its order at the next turn (a retry on the event loop, or when the locks
// go), the answer empty. An archive error's entry that cannot be written
// is told with the reason (ReportArchiveError).
QString AppendToLog();

// At the end of the program (or of a process that reported failures): the
// entries still kept are written, the log's turn waited for at most `wait`
// in all; an archive error's entry still not written is told with the
// reason.
void WriteKeptLogEntriesAtEnd(std::chrono::milliseconds wait = std::chrono::seconds(10));
// Whether entries are kept, not written yet.
bool LogEntriesKept();

// The clock of the log entries; tests install their own. Empty: the
// system's clock.
void SetLogClock(std::function<QDateTime()> clock);

// The entry written when the operator leaves without the backup offered.
void LogExitWithoutBackup();

// DataFolder & WorkingYear & CompanyCode & "--.isx".
QString LogFileName();

// Names used in the messages: "" for an unknown code or number.
QString ArchiveOperationName(int operation);
QString ArchiveNameOf(int archiveNumber);

// The detail text of the message box (lines separated by a carriage return)
// and the one-line form written to the log.
QString ArchiveErrorDetail(int status, int operation, int archiveNumber, int position);
QString ArchiveErrorLogLine(int status, int operation, int archiveNumber, int position);

// What the operator reads of the archive the engine refused last with
// VmxStat::NotAnArchive (isam/vmx.h, VmxLastRefusal), naming it: "L'archivio
// 2026ABma non è un archivio valido di questo programma: contiene un trigger
// «x»", with `where` after the name (" del file di backup"). No final stop.
QString NotAnArchiveText(const QString& where = QString());

// What is told where the file system of the data folder refuses the locks
// through which the workstations take turns (VmxStat::LocksRefused: a share
// whose lock service is down): the folder named (VmxLocksRefusedFolder),
// `undone` saying what was not done; why, and what a share must offer, once
// per session and folder.
QString LocksRefusedText(const QString& undone);

// Where the engine's last failure was a refusal of this user's rights
// (VmxTakeRightsRefused), what he may not use, in the operator's words: the
// file (or the folder) of the archive refused, its owner, group and mode,
// and the user ("Il file «…» è dell'utente «…» e del gruppo «…», con i
// permessi 644: l'utente «…» non può scriverlo."); empty otherwise. Looks
// at the archive the engine named, those of `archiveNumber`, then every
// archive open. Takes the engine's note.
QString TakeRightsRefusalText(int archiveNumber = -1);

// An engine status in the operator's words, for a text that names the
// failure in its sentence: "errore del disco" (14), "disco pieno" (11),
// "archivio mancante" (13), "archivio occupato su un'altra postazione"
// (85)...; "errore" for one without words of its own.
QString ArchiveFailureWords(int status);

// The disk's error `systemError` (errno) in the operator's words ("errore di
// lettura o scrittura sul disco", "spazio su disco insufficiente", ...).
QString DiskErrorWords(int systemError);
// What the operator reads of a group whose commit the disk failed once it
// was read back stored whole ("Registrata, ma il disco ha segnalato un
// errore: …, nella cartella «…»"): told, and logged, as the engine finds
// it (VmxSetCommitTroubleHook, installed here), the registration going on
// as registered.
QString StoredDespiteDiskErrorText(const VmxCommitTrouble& trouble);
// What the operator reads of VmxStat::CommitUnknown (the archives could not
// be read back): not known whether registered, naming the folder.
QString CommitUnknownText(const VmxCommitTrouble& trouble);
// True for a status after which whether the registration stands is not
// known (VmxStat::CommitUnknown): a window says nothing of "nothing written".
bool CommitOutcomeUnknown(int status);

// The beep of the reporter; tests install a counter. Empty: the desktop beep.
void SetArchiveErrorBeep(std::function<void()> beep);
