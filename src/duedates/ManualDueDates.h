#pragma once
// A due date registered by hand for a customer (`sd`) or a supplier (`sf`):
// the checks of what was typed and the numbered insert.
#include "common/Currency.h"

#include <QString>
#include <functional>
#include <optional>

struct ManualDueDateInput {
    bool supplier = false;        // "Fornitori"; else "Clienti"
    bool bankReceipt = false;     // "Ricevute bancarie"; else "Rimesse dirette"
    QString accountName;
    long long customerNumber = 0; // the customer's document number
    QString supplierNumber;       // the supplier's document number, as typed
    QString documentDate;         // "dd/mm/yyyy" as the field shows it
    Currency amount;
    QString dueDate;              // "dd/mm/yyyy" as the field shows it
};

// The field a refusal sends the operator back to.
enum class ManualDueDateField { None, Account, Number, DocumentDate, Amount, DueDate };

struct ManualDueDateCheck {
    ManualDueDateField refusedAt = ManualDueDateField::None;  // None: accepted
    QString message;      // empty: a beep only
    QString accountCode;  // when accepted: the account's code
};

// The amount of a due date, typed or changed: a finite number up to
// 999.999.999,99 either side of 0 (a credit note's due date is negative).
// The message, or nothing.
std::optional<QString> DueDateAmountRefusal(const Currency& amount);

// The account of a name: its code and kind ("c", "f", ...); nothing when no
// account bears the name.
struct DueDateAccount {
    QString code;
    QString kind;
};
using DueDateAccountLookup = std::function<std::optional<DueDateAccount>(const QString& name)>;

// The account read from `pc` by name (key 1).
std::optional<DueDateAccount> ReadDueDateAccount(const QString& name);

// The account a due date of a customer (`supplier` false) or of a supplier
// may be registered on: an account bearing `name`, of kind "c" or "f". The
// check of the account fields on leaving and of the registrations.
std::optional<DueDateAccount> DueDateAccountOfKind(const QString& name, bool supplier,
                                                   const DueDateAccountLookup& lookup = ReadDueDateAccount);

// The checks in their order; the first that fails answers. A customer's
// document number above 99999 refuses the due date whichever kind is chosen,
// also while "Fornitori" hides its field: the message names the number. A
// date field without a whole date is "not entered"; a whole date that does
// not exist is refused with InvalidDateMessage().
ManualDueDateCheck CheckManualDueDate(const ManualDueDateInput& input, const DueDateAccountLookup& lookup);

// Stores the due date, open, under the next number of "scaclird" (customers)
// or "scafornrd" (suppliers), taking further numbers while a key is taken.
// False when a failure (already reported) stored nothing, and, with nothing
// written, when a date is one IsStorableDate refuses or the amount one
// DueDateAmountRefusal refuses (CheckManualDueDate gives their message).
// The account is looked up again in one group with the insert: one deleted
// on another workstation since it was typed stores nothing and answers false
// with the message naming it in `refusal` (not shown).
bool RegisterManualDueDate(const ManualDueDateInput& input, const QString& accountCode, QString* refusal = nullptr);

// What the registration of collections and payments hands to the prefilled
// due-date entry: the residual of a payment still to be registered.
struct ResidualDueDate {
    QString AccountKind;                       // "c" or "f"
    QString AccountName;
    double Amount = 0;
    QString DocumentNumber = QStringLiteral("0");  // the one due date's number, else "0"
    QString DocumentDate;                      // "dd/mm/yyyy" or empty
    QString DueDate;                           // "dd/mm/yyyy" or empty
};
