#pragma once
// Taking an electronic invoice's header and lines from an invoice or credit
// note registered through the document issue. Reads `xx` and `ma` (opened
// and closed here), `pc` and `civa` on their run-wide handles, each into a
// record of its own: a failed look-up leaves its values empty, never filled
// from an earlier read.
#include "einvoice/EInvoiceData.h"

#include <QString>
#include <optional>

struct RegisteredInvoice {
    QString date;           // "dd/mm/yyyy"
    QString accountCode;    // the customer's five-digit code ("" for none)
    bool customerFound = false;
    EInvoiceCustomer customer;  // the seven fields; empty when not found
    QList<EInvoiceLine> lines;
    bool severalDiscounts = false;  // a line has a second or third discount
};

// The registered document numbered `number` (credit note when `creditNote`,
// else invoice), with its customer and its lines as the window loads them
// (unit prices with `unitPriceDecimals` decimals). Nothing when the number
// is 0 or no such document is registered.
std::optional<RegisteredInvoice> FindRegisteredInvoice(bool creditNote, int number, int unitPriceDecimals);

// True for a document type entry that searches credit notes (code TD04).
bool SearchesCreditNotes(const QString& documentTypeEntry);
