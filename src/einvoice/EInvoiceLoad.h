#pragma once
// Taking an electronic invoice's header and lines from an invoice or credit
// note registered through the document issue. Reads `xx` and `ma` (opened
// and closed here), `pc` and `civa` on their run-wide handles, each into a
// record of its own: a failed look-up leaves its values empty, never filled
// from an earlier read.
#include "einvoice/EInvoiceData.h"
#include "einvoice/FATTELETTRRules.h"

#include <QString>
#include <optional>

struct RegisteredInvoice {
    QString date;           // "dd/mm/yyyy"
    QString accountCode;    // the customer's five-digit code ("" for none)
    bool customerFound = false;
    EInvoiceCustomer customer;  // the seven fields; empty when not found
    // The document's lines, then, when it was registered with a cash
    // discount, one discount line per VAT code ("SC sconto", no quantity,
    // the negative amount the discount took off that code's taxable amount):
    // the lines of each rate add up to the registered taxable amount.
    QList<EInvoiceLine> lines;
    bool severalDiscounts = false;  // a line has a second or third discount
    // The withholding tax registered with the document: every line is then
    // marked as subject to it. Type and reason are left to the operator.
    bool withholding = false;
    // The amounts the registration stored, for the file to carry.
    RegisteredFigures figures;
};

// The registered document numbered `number` (credit note when `creditNote`,
// else invoice), with its customer and its lines as the window loads them
// (unit prices with `unitPriceDecimals` decimals). Nothing when the number
// is 0 or no such document is registered.
std::optional<RegisteredInvoice> FindRegisteredInvoice(bool creditNote, int number, int unitPriceDecimals);

// True for a document type entry that searches credit notes (code TD04).
bool SearchesCreditNotes(const QString& documentTypeEntry);

// The amounts registered for the document the invoice is: the registered
// invoice (or credit note, for type TD04) with its number and its date, as
// the archive holds it now. Nothing for an invoice composed by hand.
std::optional<RegisteredFigures> RegisteredFiguresOf(const EInvoiceData& data);
