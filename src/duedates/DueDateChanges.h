#pragma once
// Correction of single due dates of customers (`sd`) or suppliers (`sf`):
// the list from a starting due date on, the change of amount and due date,
// the deletion.
#include "archive/LoadedRecordRewrite.h"
#include "common/Currency.h"

#include <QString>
#include <optional>
#include <vector>

struct DueDateEntry {
    QString key;             // eight digits
    QString documentNumber;
    QString documentDate;    // yyyymmdd
    QString accountName;     // empty when the account is not found
    Currency amount;
    QString dueDate;         // yyyymmdd
    QString paymentDate;     // yyyymmdd, empty while open
    // As read, for the change to tell what it changed from what another
    // workstation changed since.
    double storedAmount = 0;
    QString paymentMovementKey;
};

// Every due date (open or paid, of every account) whose due date is on or
// after `from` ("dd/mm/yy" or "dd/mm/yyyy"; a two-digit year counts by its
// last two digits, a four-digit year as typed), in due-date order, at most
// 1001. Opens and closes the archive.
std::vector<DueDateEntry> ReadDueDatesFrom(bool supplier, const QString& from);

// The list line: number (16), document date, name (30), amount (14), due
// date, payment date, the key last. Customer numbers lose leading zeros.
QString DueDateChangeLine(const DueDateEntry& e, bool supplier);
// The amount and the due date as a line shows them.
QString AmountOfChangeLine(const QString& line, bool supplier);
QString DueDateOfChangeLine(const QString& line, bool supplier);

// The due date `key` as stored now (the archive opened and closed here);
// nothing when it is not stored or cannot be read (reported).
std::optional<DueDateEntry> ReadDueDateEntry(bool supplier, const QString& key);

// How a due date is named to the operator: "la scadenza del 10/03/2024
// (documento n. 7 del 10/01/2024, ROSSI MARIO SRL)".
QString DueDateNamedToOperator(const DueDateEntry& entry, bool supplier);

enum class DueDateChangeOutcome {
    Changed,   // stored
    Kept,      // the operator kept what another workstation stored: nothing written
    Gone,      // deleted meanwhile: nothing written (the window tells, LoadedRecordGoneMessage)
    Refused,   // a date IsStorableDate refuses or an amount DueDateAmountRefusal refuses: nothing opened
    Failed,    // an archive failure, reported: nothing written
    PaidMeanwhile,  // a payment registered elsewhere since the read: the amount not changed, nothing written
};
struct DueDateChange {
    DueDateChangeOutcome outcome = DueDateChangeOutcome::Failed;
    DueDateEntry stored;  // Kept, PaidMeanwhile: the due date as stored now, for the window to show
    QString refusal;      // PaidMeanwhile: what the window tells (DueDatePaidMeanwhileMessage)
};

// What the window tells when a payment registered on another workstation
// since the list was read stops a change of the amount: "La scadenza del …
// è stata pagata il 14/12/2026 su un'altra postazione …: il pagamento di
// 22,57 resta registrato …". `paymentDate` as dd/mm/yyyy.
QString DueDatePaidMeanwhileMessage(const DueDateEntry& entry, bool supplier, const QString& paymentDate,
                                    const Currency& paid);

// Changes the amount and the due date (and the account-and-due-date key) of
// the due date the window listed as `loaded`, keeping everything else as
// stored now. Under the record's lock, in one group, only what the window
// changed is written: when another workstation changed, since the list was
// read, the amount, the due date or the payment (a payment registered or
// cancelled) and the window changed the amount or the due date, nothing is
// written before the operator answers `ask` (asked with nothing held),
// which names the due date and the other's values: "SI" writes the window's
// amount and due date (the payment stays as stored: this window never
// writes it), "NO" writes nothing (Kept). A payment registered meanwhile
// stops a change of the amount (PaidMeanwhile, told by the window, never
// asked); over it a change of the due date alone is asked in words that
// say the payment stays. Failures are reported (archive 17
// or 19, positions 1801/1802 or 1805/1806) once the group and the lock are
// let go.
DueDateChange ChangeDueDate(bool supplier, const DueDateEntry& loaded, const Currency& amount,
                            const QString& dueDate, const ChangedElsewhereQuestion& ask);

// Deletes the due date `key`; false when the engine refuses.
bool DeleteDueDate(bool supplier, const QString& key);
