#pragma once
// Correction of single due dates of customers (`sd`) or suppliers (`sf`):
// the list from a starting due date on, the change of amount and due date,
// the deletion.
#include "common/Currency.h"

#include <QString>
#include <vector>

struct DueDateEntry {
    QString key;             // eight digits
    QString documentNumber;
    QString documentDate;    // yyyymmdd
    QString accountName;     // empty when the account is not found
    Currency amount;
    QString dueDate;         // yyyymmdd
    QString paymentDate;     // yyyymmdd, empty while open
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

// Rewrites amount and due date (and the account-and-due-date key) of the
// due date `key`, keeping everything else. False when it cannot be read or
// rewritten (reported); nothing is written from a record that was not read.
// False, with nothing opened or written, for a due date IsStorableDate
// refuses and for an amount DueDateAmountRefusal (ManualDueDates.h) refuses:
// the window shows their message first.
bool ChangeDueDate(bool supplier, const QString& key, const Currency& amount, const QString& dueDate);

// Deletes the due date `key`; false when the engine refuses.
bool DeleteDueDate(bool supplier, const QString& key);
