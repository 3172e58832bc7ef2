#pragma once
// The invoices and credit notes that the window INVIOFATT mails as PDF
// files: the list of one month or of a range of numbers of the open company
// and year, and the name of each document's PDF file. No window here.
#include <QString>
#include <optional>
#include <vector>

struct InvoiceMailRow {
    QString number;       // the number without leading zeros ("12")
    QString date;         // "dd/mm/yyyy"
    QString name;         // the customer's name ("" when not in the chart of accounts)
    QString email;        // the customer's e-mail address
    bool creditNote = false;
    QString kind;         // "fv", "fa" or "nc": the layout it is printed with
    QString documentKey;  // the document's id in `xx`
    bool ticked = false;  // true when the customer has an e-mail address
};

// What "Carica dati" lists: the documents of `month` (1..12; 0 lists
// nothing), or those numbered from `from` to `to` (both included).
struct InvoiceMailFilter {
    std::optional<int> month;
    int from = 0;
    int to = 0;
};

// Invoices ("fv" and "fa") in the order of their number, then credit notes
// in the order of theirs. Delivery notes taken up by a summary invoice
// ("riep.") are left out. Reads `xx` (opened and closed here) and `pc` (on
// HandlePc) through their own records; no shared buffer is touched.
std::vector<InvoiceMailRow> ListInvoicesForMail(const InvoiceMailFilter& filter);

// The PDF file of a row in the data folder's "Temp": "Fattura  12.pdf" for
// an invoice, "Nota di credito  12.pdf" for a credit note, so that an
// invoice and a credit note with the same number never share a file.
QString InvoicePdfFileName(const InvoiceMailRow& row);
