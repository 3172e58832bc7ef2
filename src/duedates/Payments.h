#pragma once
// Collections from customers and payments to suppliers against their open
// due dates: the list of an account's open due dates, the bank accounts to
// pay through, and the registration, which writes the cash or bank
// movement, marks the due dates paid and moves the account's balance all
// together or not at all.
#include "archive/BankAccountChoice.h"
#include "archive/BankAccountRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct OpenDueDate {
    QString key;           // eight digits
    QString documentNumber;
    QString documentDate;  // yyyymmdd
    Currency amount;
    QString dueDate;       // yyyymmdd
};

// The open due dates (no payment date) of `accountCode` in `sd` or `sf`, in
// due-date order. Opens and closes the archive; read failures end the list.
std::vector<OpenDueDate> ReadOpenDueDates(bool supplier, const QString& accountCode);

// One due date by its key, paid or open; nothing when it cannot be read.
std::optional<OpenDueDate> ReadDueDate(bool supplier, const QString& key);

// A line of the due-date list: number (16), date, amount (14), due date, the
// key last. Customer numbers are shown without leading zeros.
QString OpenDueDateLine(const OpenDueDate& d, bool supplier);

// The bank accounts by description, the cash account left out. Opens and
// closes `cc` (creating `cc` and `cx` when missing).
std::vector<BankAccountChoice> ReadBankAccountChoices();

struct PaymentInput {
    bool supplier = false;          // a payment to a supplier; else a collection
    QString movementAccount;        // "99999" (cash) or a bank account's code
    QString movementAccountName;    // as the window shows it, for a refusal naming it
    QString paymentDate;            // "dd/mm/yyyy"
    QString description;
    Currency paid;
    QStringList dueDateKeys;        // the due dates settled, in list order
};

enum class PaymentOutcome {
    Registered,
    AlreadyPaid,   // a due date was paid or removed meanwhile; nothing written
    Failed,        // an archive failure, reported; nothing written
    Refused,       // the date, the amount, the balance it makes, or a bank account
                   // deleted meanwhile, refused; nothing written
};

struct PaymentResult {
    PaymentOutcome outcome = PaymentOutcome::Failed;
    QString movementKey;   // when registered
    QString refusal;       // Refused: the message, not yet shown
    bool dateRefused = false;  // Refused for the payment date
    bool accountRefused = false;  // Refused for the bank account, deleted meanwhile
};

// The message shown when a due date was paid meanwhile.
QString AlreadyPaidMessage();

// Registers the payment: takes the next number of counter "mcc" (the next
// free one when a movement holds it), inserts the movement (debit for a
// collection, credit for a payment, marked as written against due dates),
// marks every due date paid on the payment date by that movement, and adds
// the debit and takes the credit from the balance of the moved account, all
// in one atomic group. The account's record stays locked from before its
// balance is read until the group is written, so that two workstations
// never lose an update. A payment date that IsStorableDate refuses is
// refused first (Refused, InvalidDateMessage(), `dateRefused`); an amount,
// or a new balance, that is not a finite number up to 999.999.999,99 either
// side of 0 is refused (Refused, with the message); nothing is written then.
// The moved account is looked up again under its lock inside the group,
// before the first write: deleted on another workstation since it was
// chosen, it is refused naming it (Refused, BankAccountDeletedMessage,
// `accountRefused`).
PaymentResult RegisterPayment(const PaymentInput& input);
