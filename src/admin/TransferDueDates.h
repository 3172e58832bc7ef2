#pragma once
// TRAPA "Trasferimento scadenzari": carries the open customer and supplier
// due dates (no payment date) of the previous year into the working year of
// the current company, once per year.
//
// The whole transfer is one atomic group on the working year's `sd`, `sf`,
// `pr` and `ct`: either every open due date arrives, numbered by the
// counters "scaclird" and "scafornrd", and the year is marked as done
// (field 4 of its status record), or nothing at all is written and the
// transfer can be run again. A number already taken in the working year is
// passed over: the due date takes the next free one.
#include "isam/vmx.h"

#include <QString>

#include <functional>
#include <string>

struct YearStatusRecord;

// The year before `workingYear`: its whole number minus one, as decimal text
// cut to the last four characters ("2017" gives "2016").
QString PreviousYearOf(const QString& workingYear);

// The outcome of a one-time transfer from the previous year.
enum class YearTransferResult {
    Done,                // transferred and marked
    NoPreviousYear,      // "Archivi anno precedente non presenti"
    AlreadyDone,         // "Operazione già effettuata"
    Failed,              // reported; nothing written, no mark
};

// The counts of a completed transfer.
struct DueDateTransferCounts {
    int customers = 0;
    int suppliers = 0;
};

// Transfers the open due dates of the previous year into the working year of
// CompanyCode (its `ct` and `pr` open on HandleCt and HandlePr; `sd` and
// `sf` are opened and closed here). Failures are reported through
// ReportArchiveError.
YearTransferResult TransferOpenDueDates(DueDateTransferCounts* counts = nullptr);

// The texts of the two refusals and of a failed run.
inline constexpr const char* kNoPreviousYearMessage = "Archivi anno precedente non presenti";
inline constexpr const char* kAlreadyDoneMessage = "Operazione già effettuata";
inline constexpr const char* kTransferFailedMessage =
    "Trasferimento non effettuato: nessun dato è stato modificato";

// Shows the message of a refusal or a failure (nothing for Done).
void ShowYearTransferOutcome(YearTransferResult result);

// --- steps every transfer from the previous year takes ------------------------

// The mark of a transfer: a text field of the working year's status record,
// "n" once the transfer was made.
using YearTransferMark = std::string YearStatusRecord::*;

// Whether the transfer may run: the previous year's archives must exist and
// the status record "1" of `ct` (read into `status`; a failure reported at
// `readPosition`) must not carry the mark. False with `refusal` set when it
// may not.
bool MayRunYearTransfer(YearTransferMark mark, int readPosition, YearStatusRecord& status,
                        YearTransferResult& refusal);

// Inside the transfer's group: `status` rewritten with the mark set, the group
// committed (either failure reported at `writePosition`: false) and `ct`
// flushed.
bool FinishYearTransfer(VmxGroup& group, const YearStatusRecord& status, YearTransferMark mark, int writePosition);

// Opens the archive `suffix` of the previous year of the current company; a
// failure reported ("apertura file", `archiveNumber`, `position`).
bool OpenPreviousYearArchive(const QString& suffix, int archiveNumber, int position, VmxHandle& handle);


