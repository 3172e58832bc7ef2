#pragma once
// Bank and cash movements: the account choices of the movement windows, the
// registration of one deposit or withdrawal and of a transfer between two
// accounts.
//
// Every registration is one atomic group of `cx`, `cc` and `pr`: the
// movement, its number from counter "mcc" and the balance of its account are
// written together or not at all. The counter "mcc" and then the accounts
// (in code order) are locked before the group begins and the balances are
// read again inside it, so that two workstations moving one account never
// lose an update. `pr` must be open on HandlePr.
#include "archive/BankAccountChoice.h"
#include "common/Currency.h"

#include <QString>
#include <vector>

// Every account of `cc` in description order; the cash account "99999" only
// when `withCash`. Opens and closes `cc` (created with `cx` when missing).
std::vector<BankAccountChoice> LoadAccountChoices(bool withCash);

// The code of the entry whose description is exactly `text`; empty when no
// entry has that text (a typed name that is not in the list).
QString AccountCodeOfChoice(const std::vector<BankAccountChoice>& choices, const QString& text);

struct CashMovementInput {
    QString accountCode;
    QString date;         // "dd/mm/yyyy", already checked
    QString description;
    Currency debit;       // "Dare": money into the account
    Currency credit;      // "Avere": money out of the account
    QString accountName;  // as the window shows it, for a refusal naming it ("" the code is named)
};

struct CashMovementResult {
    bool written = false;
    QString movementKey;  // eight digits, when written
    int status = 0;       // the failed engine status otherwise (already reported)
    QString refusal;      // a refused date or amount, not yet shown (status 0, nothing written)
    bool dateRefused = false;  // the refusal is of the date
    bool accountRefused = false;  // the refusal is of the account, deleted meanwhile
};

// Registers one movement and moves its account's balance by debit - credit.
// A number found taken is followed by the next one. A date IsStorableDate
// refuses is refused first (InvalidDateMessage()). An amount, or a new
// balance, that is not a number or lies beyond 999.999.999,99 is refused
// before anything is written; a negative amount is registered as typed. An
// account deleted on another workstation since it was chosen is refused
// naming it: "Il conto corrente «Banca Rossi» è stato cancellato su
// un'altra postazione".
CashMovementResult RegisterCashMovement(const CashMovementInput& input);

struct TransferInput {
    QString receivingCode;  // "Dare": the account that receives the amount
    QString givingCode;     // "Avere": the account that gives it
    QString date;           // "dd/mm/yyyy", already checked
    QString description;
    Currency amount;
    QString receivingName;  // as the window shows them, for a refusal naming one
    QString givingName;
};

struct TransferResult {
    bool written = false;
    QString receivingKey;
    QString givingKey;
    int status = 0;
    QString refusal;  // a refused date or amount, not yet shown (status 0, nothing written)
    bool dateRefused = false;  // the refusal is of the date
    bool receivingRefused = false;  // the refusal is of that account, deleted meanwhile
    bool givingRefused = false;
};

// Registers a transfer: the receiving movement (debit) and then the giving
// one (credit), both balances, in one group. The receiving movement takes the
// next free numbers; when the giving side's number is taken the counter is
// raised to that number plus 1000 and the movement is inserted once more
// under it. A date IsStorableDate refuses (InvalidDateMessage()), an amount
// that is not above 0 or lies beyond 999.999.999,99, and a new balance
// beyond that limit, are refused before anything is written; an account
// deleted on another workstation meanwhile as RegisterCashMovement.
TransferResult RegisterTransfer(const TransferInput& input);

// The balance after a movement: balance + debit - credit, to the cent as
// stored.
double MovedBalance(double balance, Currency debit, Currency credit);
