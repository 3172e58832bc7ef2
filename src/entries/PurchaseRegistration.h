#pragma once
// Purchase invoices and supplier credit notes in the purchase VAT register:
// the checks of an entry, the records a registration writes, the reading of a
// registration back for its revision, and the writing itself.
//
// The checks and the records are plain functions over the values of the
// window (texts as shown, amounts as values) and the values looked up in the
// archives; RegisterPurchase, DeletePurchaseRegistration and
// RegisterPurchaseNonVatAmount write through the record engine, each as one
// atomic group: register rows, typed rows, counters, the last-used row and
// the due dates are written together or not at all.
#include "archive/EntryRowRecord.h"
#include "archive/LastUsedRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "entries/EntryCore.h"
#include "common/Currency.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The purchase windows that register into the purchase VAT register.
enum class PurchaseWindow {
    Invoice,                        // MCFA
    CreditNote,                     // MCCA
    InvoiceRevision,                // MCFA2
    CreditNoteRevision,             // MCCA2
    InvoiceWithoutAccounts,         // MCFAW
    InvoiceWithoutAccountsRevision, // MCFAW2
};

// What the windows differ in.
struct PurchaseVariant {
    int rows = 14;               // grid rows
    bool accounts = true;        // the rows carry a counter-account
    bool creditNote = false;     // amounts typed positive, stored negated
    bool revision = false;       // re-registers a loaded registration
    bool raisesProtocol = false; // raises counter "prot1" to the protocol registered
    bool protocolCheckedFirst = false; // protocol looked up among the checks ("Errore", focus)
    bool refusesNoTaxable = false;     // "Non è stato inserito nessun imponibile"
    bool refusesEmptyTotal = false;    // "NON E' STATO INSERITO L'IMPORTO DELLA FATTURA"
    bool earlierYearBox = false;       // Check1
    int integerDigits = 6;       // digits before the comma of the amount fields
};
PurchaseVariant PurchaseVariantOf(PurchaseWindow window);

// A grid row and the whole window as typed: the form's own values, with the
// protocol beside the supplier's document number.
using PurchaseRowInput = EntryRowInput;

struct PurchaseInput : EntryInput {
    PurchaseWindow window = PurchaseWindow::Invoice;
    QString protocolText;  // text7
};

using PurchaseRefusal = EntryRefusal;

// The invoice date left empty or untouched takes the registration date.
void DefaultPurchaseDocumentDate(PurchaseInput& input, const QString& dateMask);

// The checks of "Registra" up to the writing, in the window's order: the
// dates first (CheckEntryDates). The document date must have been defaulted
// first. `protocolTaken` answers
// whether a five-digit protocol is already in the register (asked only by the
// windows that look it up among their checks).
std::optional<PurchaseRefusal> CheckPurchaseEntry(const PurchaseInput& input,
                                                  const std::function<bool(const QString&)>& protocolTaken);

// The protocol in five digits ("42" -> "00042").
QString PurchaseProtocolKey(const QString& protocolText);

// What the archives give a registration: the supplier, its payment condition,
// the codes of the accounts named in the rows, the rates of the VAT codes.
struct PurchaseLookups {
    QString supplierCode;
    QString paymentCondition;
    std::map<QString, QString> accountCodes;  // name as typed -> five-digit code
    std::map<QString, double> vatRates;       // code as typed -> rate
    std::map<QString, int> vatNonDeductible;  // code as typed -> 0 or 100
    std::map<QString, QString> vatCodes;      // code as typed -> code as the VAT table spells it
};

// The records of one registration, before the keys are taken.
struct PurchasePlan {
    std::vector<PurchaseVatRecord> vatRows;   // RegistrationId filled in
    std::vector<EntryRowRecord> typedRows;
    bool dueDates = false;                    // GenerateDueDates is called...
    double dueDateAmount = 0;                 // ...with this amount
    std::int32_t protocol = 0;                // the protocol as a number
    bool raiseProtocol = false;               // "prot1" is raised to `protocol` when lower
    bool rememberLastUsed = false;            // row 0 stored in `nx` under lastUsedKey
    QString lastUsedKey;
    LastUsedRecord lastUsed;
    Currency nonDeductibleVat;                // the panel of amounts outside VAT opens when not 0
    QString nonDeductibleAccount;             // the account of the first non-deductible row
};

// The registration's records. `creditNoteDueDates` is the parameter that puts
// credit notes into the due dates; `nonDeductibleCost` the one that turns the
// non-deductible VAT of an invoice into an amount outside VAT.
PurchasePlan PlanPurchase(const PurchaseInput& input, const PurchaseLookups& lookups, const QString& registrationId,
                          bool creditNoteDueDates, bool nonDeductibleCost);

// The record of an amount outside VAT registered from the purchase invoice
// window: the registration date, the protocol still shown in the window, the
// amount, the account's code and the causal text.
PurchaseVatRecord PlanPurchaseNonVatAmount(const QString& registrationDate, const QString& protocolText,
                                           Currency amount, const QString& accountCode,
                                           const QString& description, const QString& registrationId);

// --- reading a registration back --------------------------------------------

struct LoadedPurchase {
    bool found = false;
    QString registrationDate;
    QString protocolText;     // without leading zeros
    QString number;           // the supplier's document number
    QString documentDate;
    QString supplierCode;
    QString party;            // the supplier's name; empty when the supplier no longer exists
    bool earlierYear = false;
    std::vector<PurchaseRowInput> rows;  // the typed rows in index order, at most `rows`
    Currency total;           // sum of the rows
    bool paidDueDate = false; // one of its due dates is already paid
};

// Reads registration `registrationId` (rows of `ia`, typed rows of `tt`, the
// supplier's due dates of the document) without changing anything. `pc` must
// be open.
LoadedPurchase LoadPurchaseRegistration(const QString& registrationId, int rows);

// Whether the purchase register holds rows of registration
// `registrationId` (opens and closes `ia`; a failed read answers true).
bool PurchaseRegistrationStored(const QString& registrationId);

// --- writing ----------------------------------------------------------------

struct PurchaseOutcome {
    bool registered = false;
    std::optional<PurchaseRefusal> refusal;  // a refusal shown by the caller; nothing written
    bool archiveFailure = false;             // a failure already reported; nothing written
    PurchasePlan plan;                       // what was written
    QString registrationId;
    QString settledNotice;  // written into a month settled as final: the words to tell (or "")
};

// Registers the entry as one group. For a revision, `replacedId` is the
// registration loaded into the window: its register rows and its supplier's
// due dates of the document go in the same group. `pc`, `pr` and `civa` must
// be open. Amounts that CheckEntryAmounts refuses, and dates that
// CheckEntryDates refuses, are answered as a refusal before anything is read
// or written.
PurchaseOutcome RegisterPurchase(const PurchaseInput& input, const QString& replacedId);

// Deletes a registration (register rows and the supplier's due dates of the
// document; the typed rows stay) as one group.
PurchaseOutcome DeletePurchaseRegistration(const QString& registrationId);

// Registers an amount outside VAT from the purchase invoice window. An
// amount that is not a finite number up to 999.999.999,99 either side of 0,
// or a registration date that is not a date of the working year, is answered
// as a refusal, with nothing written.
PurchaseOutcome RegisterPurchaseNonVatAmount(const QString& registrationDate, const QString& protocolText,
                                             Currency amount, const QString& accountName,
                                             const QString& description);

// The message of a revision whose document has a paid due date.
QString PaidDueDateMessage();

// --- what the windows read ----------------------------------------------

// True when a register row of another registration than `exceptId` carries
// the protocol (five digits). Opens and closes `ia`; not reported.
bool PurchaseProtocolTaken(const QString& protocolKey, const QString& exceptId = {});

// The proposal of the protocol field: counter "prot1" (read reported as
// "lettura dati" of "progressivi" at 274). `counter` receives its value, the
// answer is the value plus one. A failed read proposes from 0.
std::int32_t ProposePurchaseProtocol(std::int32_t& counter);

// The causal text of the last amount outside VAT ("des.dat" in the data
// folder): its first field, up to the first comma or the end of the line,
// leading blanks dropped; a field in double quotes is read to the closing
// quote. Empty when the file is missing or empty.
QString ReadLastNonVatDescription();
// Writes the causal text as the file's one line, whole or not at all (the
// earlier text stays). Empty, else the reason.
QString WriteLastNonVatDescription(const QString& description);
// The first field of a line of "des.dat" (the rule above).
QString FirstFieldOfLine(const QString& line);
