#pragma once
// Final prints sent and not yet recorded. A caller that records a print (a
// register's final print) keeps each job it handed over in a small file of
// the data folder (one for each company and year, saved whole) before it
// follows the job, and lets it go once the outcome is recorded or refused.
// A program killed meanwhile leaves the entry: when the caller's window
// opens again, the print system is asked for the job and the print is
// recorded (printed), told (failed), or asked about naming the printer, the
// job and what it would record (still in the queue: NO cancels it; no longer
// known to the print system).
// One workstation settles a job: the process that keeps a file (following
// its job) or settles it holds a lock on it; another finds it held and
// leaves it without a word. The lock ends with the process, so a file a
// program killed meanwhile left is free for the next to settle.
#include "print/PrintHooks.h"

#include <QString>

#include <functional>
#include <vector>

struct PendingFinalPrint {
    QString kind;    // whose print ("regiv1": the sales register)
    HandedJob job;
    QString what;    // what recording it records: "la stampa definitiva di dicembre"
    QString data;    // what the caller needs to record it, in its own words
};

// The file of one job: DataFolder + WorkingYear + CompanyCode + "SD-" +
// the printer's name (each character but a letter, a digit, '-' and '_'
// written as '_') + "-" + the job's id + ".DAT".
QString PendingFinalPrintPath(const HandedJob& job);
// Empty on success, else the reason (the file could not be saved).
QString KeepPendingFinalPrint(const PendingFinalPrint& print);
QString DropPendingFinalPrint(const HandedJob& job);
std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind);

// Settles the pending prints of `kind` (see above): `record` records one
// (true when it did, or found it recorded already); the entry goes once
// recorded, refused, cancelled or dropped by the operator, and stays when
// the print system does not answer.
// While one settlement runs (its questions open), another asked meanwhile
// (a window opened under the question) does nothing; a file held by another
// process (see above) is left alone.
void SettlePendingFinalPrints(const QString& kind, const std::function<bool(const PendingFinalPrint&)>& record);

// The settlement of the kinds whose owner does it outside its window: the
// owner's folder installs it once (its window registrations), and the entry
// into a company and year runs each one that has a print pending
// (SettleCompanyPendingFinalPrints), with no lock held.
void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle);
void SettleCompanyPendingFinalPrints();
