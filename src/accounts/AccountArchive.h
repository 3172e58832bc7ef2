#pragma once
// Customers and suppliers in the chart of accounts `pc` of the current
// company and year (HandlePc, open from the company choice on): the lookups
// every window makes, and the registration and rewrite of a customer or
// supplier.
//  - the lookups (by name and by code: AccountByName and AccountByCode of
//    archive/ArchiveReads.h, on HandlePc);
//  - RegisterNewAccount: a new customer or supplier under the next code of
//    counter "conto", counter and record written as one atomic group, then
//    copied into the next year's chart when that year exists;
//  - SaveChangedAccount: the rewrite of a loaded customer or supplier.
//
// Names are unique across the whole chart. Every routine here stores a name
// without leading and trailing blanks and checks that trimmed name against
// the archive right before it writes, so two accounts never share a name.
#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/PaymentConditionRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// ---------------------------------------------------------------- constants

inline constexpr const char* kCustomerKind = "c";
inline constexpr const char* kSupplierKind = "f";
inline constexpr const char* kCustomerLedger = "00001";
inline constexpr const char* kSupplierLedger = "00002";
inline constexpr const char* kAccountCounter = "conto";

// The texts of the customer and supplier windows.
inline constexpr const char* kMsgNoCompanyName = "Non è stata inserita la ragione sociale";
inline constexpr const char* kMsgAlreadyRegistered = "Già registrato";
inline constexpr const char* kMsgNameTaken = "Descrizione già registrata";
inline constexpr const char* kMsgBadDiscount =
    "Sconto/maggiorazione non valido: indicare una percentuale intera da -99 a +99, senza decimali";

// ---------------------------------------------------------------- lookups

// The text without leading and trailing blanks (the name as stored).
QString TrimBlanks(const QString& text);

// The name as the name index folds it: ASCII and Latin-1 letters to their
// upper-case base letter ("Però" gives "PERO"). The index orders names by this
// form first, then by their exact text, and the folded form comes first among
// the names that differ only in letter case or accents; so a find of it
// positions a walk before all of them, where a find of the typed text itself
// would pass over "VERDI" when "verdi" was typed.
QString FoldedName(const QString& text);

// True when an account other than `exceptCode` bears `name` trimmed (an
// empty trimmed name is never taken).
bool AccountNameTaken(const QString& name, const QString& exceptCode = QString());

// The payment condition descriptions of `cpag`, in description order (opens
// and closes `cpag`; a failed open is reported by the open routine).
QStringList ReadPaymentConditions();

// ---------------------------------------------------------------- writing

enum class AccountSaveResult {
    Saved,
    EmptyName,   // the trimmed name is empty
    NameTaken,   // another account bears the name
    NoAccount,   // no account chosen to change
    Gone,        // deleted by another workstation since it was loaded: told, nothing written
    Kept,        // changed meanwhile elsewhere where the window changed it, and the operator kept
                 // what is stored: nothing written, the record holds the stored one
    ConditionDeleted,  // its payment condition was deleted on another workstation: nothing written
                       // (the window tells PaymentConditionDeletedMessage and leaves the operator there)
    Failed,      // an archive failure, already reported; nothing written
};

// Registers a new customer (kind "c", ledger "00001") or supplier (kind "f",
// ledger "00002"). `record` holds the fields the window shows; this routine
// trims the name, sets the ledger, the kind, an empty nature, the ledger and
// code, empties the unused fields and element 0 of the destinations, and
// (for a supplier) zeroes the percentages and the automatic flag.
//
// Under the lock of counter "conto", in one atomic group on `pr` and `pc`:
// the name is checked once more, the counter is raised and the record is
// inserted under the new code, taking the following numbers while a code
// is taken. Failures are reported at positions 1150 (counter read), 1151
// (counter write), 1152 (insert) and 1153 (commit), and leave neither the
// counter raised nor the record written. On success `code` receives the new
// code, WorkKey holds it too, WriteBufferPc the record, and the record is
// copied into the next year's chart (AddAccountToNextYear).
AccountSaveResult RegisterNewAccount(AccountRecord& record, const QString& kind, QString* code = nullptr);

// Copies the record into the chart of the next year of the same company
// under the same code, unless that chart does not exist, already holds the
// name, or holds another record under the code. Silent: nothing reported,
// the next year's counter untouched.
void AddAccountToNextYear(const QString& code, const AccountRecord& record);

// Rewrites the customer or supplier (or account) `code`, loaded as `loaded`,
// with `record` (the loaded record with the shown fields replaced): only the
// fields changed since the load are written over the record stored now
// (LoadedRecordSave with AccountRecordRules), so a change saved meanwhile on
// another workstation survives; a field changed both here and there is
// asked about through `ask` before anything is written (Kept: `record`
// holds the stored record, for the window to show). The name is trimmed;
// when the name to be stored differs from the loaded name and another
// account bears it (checked under the lock), NameTaken. An account deleted
// meanwhile is not written again (Gone, the operator told). The rewrite is
// reported at `rewritePosition`, the flush at `flushPosition`. On Saved
// `record` holds the record written.
AccountSaveResult SaveChangedAccount(const QString& code, const AccountRecord& loaded, AccountRecord& record,
                                     int rewritePosition, int flushPosition, const ChangedElsewhereQuestion& ask);

// How the save of an account names its fields and which hang together (a
// goods destination's name, address and city).
const LoadedRecordRules<AccountRecord>& AccountRecordRules();

// How the account is named to the operator: "il cliente «ROSSI»",
// "il fornitore «…»", "il conto «…»".
QString AccountNamedToOperator(const AccountRecord& record);

// The percentage a discount field holds: a whole number from -99 to +99,
// with or without its sign ("+5", "-10", "7"); an empty field (or a lone
// sign) is 0. Anything else, a decimal ("-7,5", "12.5") included, is not a
// discount the record can hold: nothing, and the window refuses it with
// kMsgBadDiscount rather than store a number the operator did not type.
std::optional<std::int16_t> DiscountFromText(const QString& text);
// The longest text a discount field takes.
inline constexpr int kDiscountMaxLength = 8;
// A stored percentage as shown: "+5", "-3", "" for 0.
QString DiscountToText(std::int16_t value);
