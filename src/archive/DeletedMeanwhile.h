#pragma once
// Master data deleted by another workstation since a registration was typed.
// A registration looks up, under its locks and inside its group, right
// before its first write, every article and account it names: one that is
// no longer there refuses the registration before anything is written, in
// words naming it. Because the deletions of articles and accounts take the
// same locks (an article's record lock, the account's group on the
// registers), a deletion either lands before the registration's check, which
// then refuses, or waits until the registration is stored, and then finds
// the totals, rows or due dates it added.
//
// The calls read on the handle the caller passes (inside its group), open
// and close nothing, report nothing and leave ArchiveStatus as it was.
#include "isam/vmx.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// "L'articolo A099 è stato cancellato su un'altra postazione"
QString ArticleDeletedMessage(const QString& code);

// The message for an account of kind `kind` ("c" customer, "f" supplier,
// "m" ledger, anything else an account of the chart) named `name`, deleted
// meanwhile: "Il cliente «ROSSI SPA» è stato cancellato su un'altra
// postazione", "Il mastro «COSTI» …"; with
// `line` above 0, the row that names it: "Il conto «VENDITE MERCI» della
// riga 2 è stato cancellato su un'altra postazione".
QString AccountDeletedMessage(const QString& name, const std::string& kind, int line = 0);

struct MissingMasterRecord {
    std::size_t index = 0;   // its place in the list looked up
    QString message;         // ArticleDeletedMessage / AccountDeletedMessage
};

struct MasterDataCheck {
    std::optional<MissingMasterRecord> missing;  // the first one no longer there
    VmxStatus status = VmxStat::Ok;              // a failed read other than "not found" (not reported)
    bool ok() const { return !missing && status == VmxStat::Ok; }
};

// The first of `codes` (article codes; blanks at either end ignored, an
// empty code skipped) that names no article of the open `ma`.
MasterDataCheck FirstArticleDeleted(VmxHandle ma, const std::vector<std::string>& codes);

// An account of the chart the registration names, as it read it.
struct NamedAccount {
    QString code;   // primary key in `pc`; empty: nothing to look up
    QString name;   // as shown to the operator
    std::string kind;
};
// The first of `accounts` whose code the open `pc` no longer holds.
MasterDataCheck FirstAccountDeleted(VmxHandle pc, const std::vector<NamedAccount>& accounts);

// ------------------------------------------------------ bank accounts

// "Il conto corrente «Banca Rossi» è stato cancellato su un'altra
// postazione"; without a name, its code stands for it.
QString BankAccountDeletedMessage(const QString& name, const QString& code);

// A bank account (or the cash account) a registration moves, as chosen.
struct NamedBankAccount {
    QString code;   // primary key in `cc`; empty: nothing to look up
    QString name;   // as shown to the operator ("" the code stands for it)
};
// The first of `accounts` whose code the open `cc` no longer holds. The
// deletion of a bank account takes its record lock, which the registrations
// that move it hold: it lands before the check, or after the movement, and
// is then refused (an account with movements is not deleted).
MasterDataCheck FirstBankAccountDeleted(VmxHandle cc, const std::vector<NamedBankAccount>& accounts);

// ------------------------------------------------------ VAT codes

// "Il codice IVA «W1» della riga 1 è stato cancellato su un'altra
// postazione" (`line` 0: without the line).
QString VatCodeDeletedMessage(const QString& code, int line);

// What the window that shows a changed rate's (or deduction's) refusal
// does about it, told at the refusal's end so that the advice is what the
// operator really has to do there.
enum class VatChangeAdvice {
    // The window recomputed the document at the table as it stands: "Il
    // documento è stato ricalcolato con l'aliquota attuale: controllarlo e
    // registrarlo di nuovo."
    Recomputed,
    // The window stands on the row's code and works its VAT out again once
    // the code is left: "Confermare il codice IVA della riga per
    // ricalcolarne l'IVA, poi registrare di nuovo."
    ConfirmRowCode,
    // The summary invoice, computed afresh at every "OK": "La fattura sarà
    // calcolata con l'aliquota attuale: premere di nuovo OK."
    PressOkAgain,
    // A follow-up takes its figures from the stored document it follows:
    // "Registrare di nuovo il documento d'origine da Documenti, Revisione."
    ReviseSource,
};

// "L'aliquota del codice IVA «7» è stata cambiata su un'altra postazione
// (da 7 a 8): riga 1. " then `advice` in words (`line` 0: without the
// line); the deduction's change names "detraibile" and "indetraibile".
QString VatRateChangedMessage(const QString& code, double computedRate, double storedRate, int line,
                              VatChangeAdvice advice);
QString VatDeductionChangedMessage(const QString& code, bool computedNonDeductible, bool storedNonDeductible,
                                   int line, VatChangeAdvice advice);

// A VAT code a registration names, the line it stands on (0: none), and
// what the line's amounts were computed with (unset: not carried).
struct NamedVatCode {
    std::string code;
    int line = 0;
    std::optional<double> rate;
    std::optional<bool> nonDeductible;
};

// The first of `codes` (blanks at either end ignored, an empty code skipped)
// that the VAT table `civa` holds in no slot (letter case ignored, as the
// settlement matches codes), or holds at a rate (or deduction) other than
// the one the line was computed with: a rate changed on another workstation
// while the registration was typed would store amounts taxed at the old
// rate under a code the settlement prints at the new one. The message names
// the code, its line and both values, and ends with `advice`.
MasterDataCheck FirstVatCodeDeleted(VmxHandle civa, const std::vector<NamedVatCode>& codes, VatChangeAdvice advice);

// Whether the VAT table holds `code` (letter case and outer blanks ignored;
// true for an empty code), read on a handle of its own; a failed read sets
// `failed` (not reported). For a card's save, under VatCodeLocks
// (archive/LockSet.h, with the other locks that guard master data).
bool VatCodeStillStored(const std::string& code, VmxStatus& failed);

// ---------------------------------------------- payment conditions

// "La condizione di pagamento «Bonifico 30 gg» del cliente «ROSSI SPA» è
// stata cancellata su un'altra postazione" (no account: without it).
QString PaymentConditionDeletedMessage(const QString& condition, const QString& accountName,
                                       const std::string& kind);

// Whether the condition `description` is stored (true for an empty one),
// read on a handle of its own; a failed read sets `failed` (not reported).
bool PaymentConditionStillStored(const QString& description, VmxStatus& failed);

