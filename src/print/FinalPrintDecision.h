#pragma once
// What becomes of a final print once its print is done (a register's
// month, a final settlement), and what the operator is told and asked of
// it: the decision a window makes after its print, the messages of an
// entry that stays, and the print system's answers read beside the
// window's thread (print/PendingFinalPrints.h).
#include "print/PendingPrintFile.h"
#include "print/PrintHooks.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct PrintJobState;

// What the caller's record of a final print came to.
enum class FinalRecord {
    Recorded,     // recorded (or recorded already, or nothing to record)
    Unreadable,   // nothing recorded: the entry holds no words of this program (told, dropped)
    Changed,      // refused: the archives no longer give what was printed (told)
    NotRecorded,  // the lock not had (the wait given up too) or the write failed
};
// What becomes of a final print's entry after its print or its settlement.
// The warning for an entry whose words the program cannot read: nothing
// was recorded of it.
QString FinalPrintUnreadableMessage(const QString& what);
enum class FinalPrintFate {
    Settled,  // its outcome is recorded: the entry goes
    Kept,     // the entry stays (the operator told when it will be settled)
};

// The endings of a settlement or of a print told to the operator, where
// the entry stays: "<What> non è stata registrata: sarà registrata al
// prossimo ingresso nell'azienda o alla prossima apertura della sua
// finestra."
QString FinalPrintKeptMessage(const QString& what);
// The print system did not say whether the job printed.
QString FinalPrintUnansweredMessage(const HandedJob& job, const QString& what);
// When an entry left is settled: "al prossimo ingresso nell'azienda o alla
// prossima apertura della sua finestra".
QString FinalPrintSettledWhen();

// Tells the operator that `what` stays pending because the print system
// did not answer about the last job `handed` (or none was handed): the
// entry is Kept.
FinalPrintFate TellFinalPrintKept(const std::vector<HandedJob>& handed, const QString& what);
// Asks about a job of `what` still in the print system (NO cancels it, so
// that no final page comes out unrecorded): nothing when the operator
// chose to record it, else what becomes of the entry.
std::optional<FinalPrintFate> AskAboutQueuedFinalPrint(const HandedJob& job, const QString& what);

// What becomes of a final print once its print is done (a register's month,
// a final settlement): the one decision both make. Printed (or a PDF file
// written), recorded; refused by the print system, nothing; a job the
// print system stopped answering about while an entry is kept, left to the
// entry (told); a job still queued, asked about (NO cancels it); nothing
// handed to a printer, `unprintedQuestion` asked (NO: not printed), unless
// there is `nothingToRecord`. `record` writes the record (it tells a
// Changed itself); one refused cancels a job still queued; one not written
// leaves the entry, told, or, with no entry kept, tells to print again.
class PrintJobWatch;
FinalPrintFate DecideFinalPrint(const PrintJobWatch& handOff, bool kept, const QString& what,
                                const QString& unprintedQuestion, bool nothingToRecord,
                                const std::function<FinalRecord()>& record);

// A job still in the print system whose print was not recorded (the archives
// changed meanwhile, the operator declined the record): cancelled, so that
// no final page comes out unrecorded. Settled when cancelled or ended
// already; Kept (told) when the server refuses the cancel.
FinalPrintFate CancelUnrecordedJob(const HandedJob& job);

// The print folder's own steps (the keeping of a print and the settlement
// of the entries left).

// The print system's answers, read beside the window's thread (bounded),
// on the server at `at` (platform/PrintSystem.h; empty: the one the
// desktop names now).
PrintJobState ReadFinalPrintJobBeside(const HandedJob& job, const QString& at = QString());
bool CancelFinalPrintJobBeside(const HandedJob& job, const QString& at = QString());
// Why a cancel was not had, from the job read after it: the server's
// refusal with where the job stands, or the server that did not answer;
// never the job's own reasons taken for the refusal's.
QString CancelRefusedWhy(const PrintJobState& now);
// The states of a job as the print server tells them.
constexpr int kFinalJobPending = 3, kFinalJobHeld = 4, kFinalJobCanceled = 7, kFinalJobCompleted = 9;
// `what` with its first letter a capital: "La stampa definitiva di marzo".
QString CapitalisedFinalPrintWhat(QString what);
// An entry whose mark could not be noted, its record made: told once the
// settlement or the print is over.
void TellFinalPrintNotDropped(const PendingFinalPrint& p, const QString& why);
