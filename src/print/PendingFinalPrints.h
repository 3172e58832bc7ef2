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

// The file: DataFolder + WorkingYear + CompanyCode + "SD.DAT".
QString PendingFinalPrintsPath();
// Empty on success, else the reason (the file could not be saved).
QString KeepPendingFinalPrint(const PendingFinalPrint& print);
QString DropPendingFinalPrint(const HandedJob& job);
std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind);

// Settles the pending prints of `kind` (see above): `record` records one
// (true when it did, or found it recorded already); the entry goes once
// recorded, refused, cancelled or dropped by the operator, and stays when
// the print system does not answer.
void SettlePendingFinalPrints(const QString& kind, const std::function<bool(const PendingFinalPrint&)>& record);
