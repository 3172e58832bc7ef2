#pragma once
// The rows the operator adds by hand to the communication lists: invoices
// (FE, FR), credit notes (NE, NR), and the operations of the entry panels
// (DF, FN, SE). Each entry is checked first; the check answers the message
// to show (or that the date is refused, whose routine shows its own), and
// the row is built only from an entry that passed.
//
// Amounts are whole euros, without sign, at most nine digits; the lists get
// them in plain digits.
#include "vatlists/CommunicationLists.h"

#include <QString>

#include <cstdint>
#include <functional>

// What the name check of a manual window found for the account named.
struct CommunicationAccountHolders {
    QString accountCode;  // becomes the row's tag
    QString vatNumber;
    QString taxCode;      // customers only
    bool operator==(const CommunicationAccountHolders&) const = default;
};

// The outcome of the checks before a row is added.
enum class ManualEntryCheck {
    Ok,
    NoName,            // "Non è stato inserito il nominativo"
    NoAmounts,         // "Non è stato inserito l'imponibile e l'iva"
    BadDate,           // the date routine refuses the date (and tells)
    ReverseAndSelf,    // "Non è possibile selezionare sia reverse charge sia autofattura"
    VatNotShownWithVat,// "Se selezionato iva non esposta, l'importo iva deve essere zero"
    NoTaxCode,         // "Non è stato inserito il codice fiscale"
    NoAmount,          // "Non è stato inserito l'importo"
    NoTaxable,         // "Non è stato inserito l'imponibile"
    BadBirthDate,      // the date routine refuses the birth date (and tells)
};
// The message of a check (empty for Ok and for the refused dates).
QString ManualEntryMessage(ManualEntryCheck check);

// The date routine of a check, in the place the check asks for it: true
// when the date is accepted (the window's routine tells the operator what
// is wrong). The issued invoices and notes and the birth dates take any
// date from 1900 to 2099, the other dates only the working year's.
using CommunicationDateCheck = std::function<bool(const QString& date)>;

// An issued or received invoice typed into its manual window.
struct ManualInvoiceEntry {
    QString name;            // customer or supplier as typed
    QString date;            // "dd/mm/yyyy" as the masked field shows it
    QString number;          // issued invoices: "Numero fattura:"
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
    bool vatNotShown = false;
    bool selfInvoice = false;
    bool reverseCharge = false;  // received only
    bool summary = false;        // received only: "Riepilogativo"
    QString rental;              // issued only: the vehicle kind chosen
};
ManualEntryCheck CheckManualIssuedInvoice(const ManualInvoiceEntry& entry, const CommunicationDateCheck& anyYear);
ManualEntryCheck CheckManualReceivedInvoice(const ManualInvoiceEntry& entry, const CommunicationDateCheck& inYear);
CommunicationFeRow ManualFeRow(const ManualInvoiceEntry& entry, const CommunicationAccountHolders& holders);
CommunicationFrRow ManualFrRow(const ManualInvoiceEntry& entry, const CommunicationAccountHolders& holders);

// An issued or received credit note typed into its manual window.
struct ManualCreditNoteEntry {
    QString name;
    QString date;
    QString number;       // issued notes: "Numero fattura:"
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
    bool creditNote = true;  // "Nota di credito": both amounts negative
};
ManualEntryCheck CheckManualIssuedNote(const ManualCreditNoteEntry& entry, const CommunicationDateCheck& anyYear);
ManualEntryCheck CheckManualReceivedNote(const ManualCreditNoteEntry& entry, const CommunicationDateCheck& inYear);
CommunicationNeRow ManualNeRow(const ManualCreditNoteEntry& entry, const CommunicationAccountHolders& holders);
CommunicationNrRow ManualNrRow(const ManualCreditNoteEntry& entry, const CommunicationAccountHolders& holders);
// The amount as a credit-note list shows it: plain digits, with "-" in
// front when `negative` and the amount is not 0.
QString ManualNoteAmount(std::int64_t amount, bool negative);

// Tab 7: an operation without invoice with a resident.
struct ManualDfEntry {
    QString name;     // for the operator only
    QString taxCode;
    QString date;
    std::int64_t amount = 0;
    QString rental;
};
ManualEntryCheck CheckManualDf(const ManualDfEntry& entry, const CommunicationDateCheck& inYear);
CommunicationDfRow ManualDfRow(const ManualDfEntry& entry);

// Tabs 8 and 9: an operation with a non-resident (the VAT identification
// code is the purchases' only, the vehicle kind the operations' only).
struct ManualForeignEntry {
    QString companyName, address, city, stateCode;
    QString surname, firstName, birthDate, birthPlace, birthProvince, domicileStateCode;
    QString vatIdCode;
    QString registrationDate;
    QString number;
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
    QString rental;
};
// The birth date is checked only when typed (not the empty mask).
ManualEntryCheck CheckManualForeign(const ManualForeignEntry& entry, const CommunicationDateCheck& inYear,
                                    const CommunicationDateCheck& anyYear);
CommunicationFnRow ManualFnRow(const ManualForeignEntry& entry);
CommunicationSeRow ManualSeRow(const ManualForeignEntry& entry);
