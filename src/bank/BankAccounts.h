#pragma once
// The bank accounts' own data: registration under the next code of counter
// "conto", change and deletion. None of them moves a balance: a new account
// starts at 0, a change keeps the balance the account has when it is
// rewritten, and the cash account "99999" is never offered here.
//
// A change or a deletion holds the account's record lock while it reads the
// account again and writes, the same lock the movement registrations hold
// while they move its balance, so that neither undoes the other. `pr` must be
// open on HandlePr.
#include "archive/LoadedRecordRewrite.h"
#include "archive/Records.h"

#include <QString>
#include <optional>
#include <string>

// What the account windows type; the balance is not among it.
struct BankAccountData {
    QString description;
    QString address;
    QString city;
    QString accountNumber;
    QString abi;
    QString cab;
    QString phone;
    QString fax;
    QString phone2;
    std::string notes;  // the notes box as stored
};

struct FoundBankAccount {
    QString code;
    BankAccountRecord record;
};

// The account whose description is exactly `description` (key 1), or
// nothing. Opens and closes `cc`; reports nothing.
std::optional<FoundBankAccount> FindBankAccount(const QString& description);

// The text with which a list's entry is looked up: its first 30 characters.
QString BankListLookupText(const QString& listText);

// True when the description typed for an account, without blanks around
// it, is held by another account, the cash account included. `ownCode` is
// the account being changed (empty for a new one): its own description, as
// stored, is never taken, whatever other account shares it. The check of
// the description field and of both registrations. Opens and closes `cc`.
bool BankDescriptionTaken(const QString& typed, const QString& ownCode);

struct BankAccountWrite {
    bool written = false;
    QString code;
    int status = 0;                  // the failed engine status (reported) otherwise
    bool descriptionTaken = false;   // refused, not shown: another account holds the description
    bool gone = false;               // deleted by another workstation since it was loaded (told)
    std::optional<BankAccountRecord> kept;  // changed meanwhile where the window changed it and the
                                            // operator kept it: nothing written, the account as stored
};

// Registers a new account under the next code of "conto" (a code found taken
// is followed by the next one), balance 0. The description is stored without
// blanks around it; an empty description, or one another account holds
// (BankDescriptionTaken), writes nothing. The description is checked and the
// account inserted under the lock of counter "conto", in one group with the
// counter, which every registration and rename of an account takes: two
// workstations never store one description twice.
BankAccountWrite RegisterBankAccount(const BankAccountData& data);

// Changes the account the window loaded as `loaded`: the fields the window
// changed are written over the account as stored now (LoadedRecordSave),
// so its code, its balance and what another workstation changed meanwhile
// stay; a field changed both here and there is asked about through `ask`
// before anything is written (`kept` when the operator keeps the stored
// account). Nothing is written, and the status is 1, for the cash account or
// an account deleted meanwhile (`gone`: the operator was told); nothing
// either when another account holds the description to be stored.
BankAccountWrite ChangeBankAccount(const FoundBankAccount& loaded, const BankAccountData& data,
                                   const ChangedElsewhereQuestion& ask);

// The refusal of a registration or a rename whose description another
// account holds as stored (found under the registrations' lock), naming it.
QString BankDescriptionTakenMessage(const QString& description);

enum class BankAccountDeletion { Deleted, HasMovements, NotFound, Failed };

// Deletes the account found by `listText` when no movement names it.
BankAccountDeletion DeleteBankAccount(const QString& listText);

// The balance shown for an account: Balance + SecondBalance, "###,##0.00".
QString BankBalanceText(const BankAccountRecord& record);
