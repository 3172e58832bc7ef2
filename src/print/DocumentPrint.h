#pragma once
// Printing one document of the document archive `xx` through the layout that
// the layout choice of the company assigns to its kind: a type-1 character
// layout (CharacterLayoutPrint.h) or a type-2 graphic layout
// (GraphicLayoutPrint.h).
//
// A document window sets the inputs (print/DocumentPrintInputs.h) and calls
// stampamodulo() with the document's id once per copy:
//
//   PrintDocumentKind = "fa";
//   DocumentPrintFlags[0] = 0;       // always 0
//   DocumentPrintFlags[1] = preview ? 1 : 0;
//   if (!stampamodulo(key)) ...      // nothing was composed
//
// stampamodulo() reads the document and its account, works out the totals
// and the VAT summary, composes the document on the print surface of ANTEP
// and then previews it, prints it, lets the operator choose a printer, or,
// with PdfMode = 1, leaves it composed for the caller to convert to PDF (a
// document composed for PDF is never shown nor sent to a printer).
//
// It returns false, with nothing composed, when the document is not in `xx`,
// when no layout is chosen for the kind, when the chosen layout is not
// stored, and when the document's account is not in the chart of accounts.
// A caller that converts or mails the surface's document must check it:
// after a failure the surface still holds whatever was composed before.
#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/CompanyRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/GraphicLayoutColumnRecord.h"
#include "archive/GraphicLayoutFieldRecord.h"
#include "archive/GraphicLayoutRecord.h"
#include "archive/PaymentConditionRecord.h"
#include "print/DocumentOutput.h"
#include "print/DocumentPrintInputs.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The text of a record field, for the field printers.
inline QString RecordText(const std::string& s)
{
    return QString::fromStdString(s);
}

// --- what the print sets for the layout printers ----------------------------

// One row of the printed VAT summary (rows 1 to 5).
struct VatSummaryRow {
    QString Code;
    double Rate = 0;
    double Taxable = 0;
    double Vat = 0;
    QString Description;
    int Used = 0;
};

// A graphic layout as loaded for printing.
struct GraphicLayoutTables {
    GraphicLayoutRecord Header;
    // Elements 1..FieldCount are Fields[0..FieldCount-1].
    std::vector<GraphicLayoutFieldRecord> Fields;
    int FieldCount = 0;
    // Columns 1..30 (element 0 unused); a column not stored stays empty.
    std::array<GraphicLayoutColumnRecord, 31> Columns{};
};

// One due date of the document as printed (rows 1 to 4 of the schedule that
// the payment condition of its account gives).
struct PrintedDueDate {
    QString Date;      // "dd/mm/yyyy"
    double Amount = 0;
    bool operator==(const PrintedDueDate&) const = default;
};

struct PrintedDocumentTotals {
    double TaxableTotal = 0;        // taxable of the VAT slots with VAT
    double VatTotal = 0;
    double ExemptTotal = 0;         // taxable of the VAT slots without VAT
    double DocumentTotal = 0;       // the three above less the withholding amount
    double CashDiscountAmount = 0;  // cash discount % x goods total / 100, not rounded
    double NetOfCashDiscount = 0;   // goods total less the cash discount, cut down to the cent
};

// The members of the print window that the layout printers and their field
// evaluators read; they keep their values until the next print.
struct DocumentPrintMembers {
    QString PrintedDocumentKey;
    QString PrintedDocumentKind;
    int LayoutType = 0;  // 1 character, 2 graphic
    QString PrintedDocumentNumber;
    QString PrintedDocumentDate;  // "dd/mm/yyyy", "//" when the kind's date is empty
    PrintedDocumentTotals Totals;
    std::array<VatSummaryRow, 6> VatRows{};  // rows 1..5 (element 0 unused)
    std::array<PrintedDueDate, 5> DueDates{};  // rows 1..4 (element 0 unused)
    GraphicLayoutTables Graphic;
    // Kept by the layout printers while they compose.
    int PageNumber = 1;
    int CurrentLine = 0;
    int DocumentLineCount = 0;
    double QuantityTotal = 0;
};

DocumentPrintMembers& PrintedDocument();

// --- the print ----------------------------------------------------------------

// stampamodulo(): print/DocumentPrintInputs.h.

// Empties the account read buffer: texts 1-16 and 25-27, the integers 17-21,
// the doubles 28 and 29, and elements 1-30 of the destination lists.
void ClearAccountBuffer();

// --- the steps, as plain functions ---------------------------------------------

// Where a kind keeps its number and date: number slot 1..12, date slot 1..12
// (the date of number slot n), and whether only the last five characters of
// the number are printed. Slots 0 for a kind the printers do not know.
struct DocumentKindSlots {
    int numberSlot = 0;
    int dateSlot = 0;
    bool lastFive = false;
};
DocumentKindSlots KindSlots(const QString& kind);

QString NumberSlotText(const DocumentRecord& doc, int slot);  // "" outside 1..12
QString DateSlotText(const DocumentRecord& doc, int slot);    // "" outside 1..12

// The number printed for a kind (" 0" for an unknown kind) and its date as
// "dd/mm/yyyy" ("//" when the slot is empty).
QString PrintedNumberFor(const DocumentRecord& doc, const QString& kind);
QString PrintedDateFor(const DocumentRecord& doc, const QString& kind);

// The totals over the 25 VAT slots, the cash discount and the net of cash
// discount, worked out in exact decimal amounts.
PrintedDocumentTotals ComputeDocumentTotals(const DocumentRecord& doc);

// The VAT summary: the first five slots (in slot order) with a taxable
// amount, each in the next row. `describe` gives the description of a VAT
// code (called once per row taken).
template <class Describe>
std::array<VatSummaryRow, 6> BuildVatSummary(const DocumentRecord& doc, Describe&& describe)
{
    std::array<VatSummaryRow, 6> rows{};
    int next = 1;
    for (int slot = 0; slot < DocumentRecord::kVatSlotCount && next <= 5; ++slot) {
        if (doc.VatSummaryTaxable[size_t(slot)] == 0)
            continue;
        VatSummaryRow& row = rows[size_t(next++)];
        row.Used = 1;
        row.Code = QString::fromStdString(doc.VatSummaryCodes[size_t(slot)]);
        row.Rate = doc.VatSummaryRates[size_t(slot)];
        row.Taxable = doc.VatSummaryTaxable[size_t(slot)];
        row.Vat = doc.VatSummaryVat[size_t(slot)];
        row.Description = describe(row.Code);
    }
    return rows;
}

// The due dates printed for a document of `kind` dated `dateKey` (yyyymmdd)
// whose account has the payment condition `condition` (nullptr: none, or
// not stored): the schedule of the registration of an invoice or a credit
// note on `documentTotal` (a credit note's total counts as negative), at
// most four rows. A condition without a payment type, and a document
// without a date, give no rows.
std::array<PrintedDueDate, 5> PrintedDueDatesFor(const PaymentConditionRecord* condition, double documentTotal,
                                                 const QString& dateKey, const QString& kind);

// The number of document lines to print: 400 when line 400 has an article
// code, otherwise the lines before the first empty code.
int CountDocumentLines(const DocumentRecord& doc);

// True for a line that the kind leaves out: a "*" text line on invoices,
// credit notes and delivery notes ("fa", "fv", "nc", "bv", "br", "bb").
bool LineLeftOut(const QString& lineCode, const QString& kind);
// "*" and "**" mark text lines.
bool IsTextLineCode(const QString& lineCode);

// Loads a graphic layout from `modulo2`, `modulo2c` and `modulo2r` (open on
// HandleModulo2, HandleModulo2c, HandleModulo2r). False, leaving `tables`
// unchanged, when its header is not stored.
bool LoadGraphicLayout(const QString& name, GraphicLayoutTables& tables);

// --- what the field evaluators read -----------------------------------------------


// Everything a field code may print. Null pointers read as empty records.
struct DocumentFieldSources {
    const CompanyRecord* company = nullptr;
    const DocumentRecord* document = nullptr;
    const AccountRecord* account = nullptr;
    const ArticleRecord* article = nullptr;  // the article of the current line
    const DocumentPrintMembers* printed = nullptr;
    TransportValues transport;
    QString workingYear;
    int line = 0;  // document line being printed (1..400); 0 none
    int page = 1;
    double quantityTotal = 0;

    // The records, an empty one in place of a null pointer.
    const CompanyRecord& Company() const;
    const DocumentRecord& Document() const;
    const AccountRecord& Account() const;
    const ArticleRecord& Article() const;
    const DocumentPrintMembers& Printed() const;
    bool HasLine() const { return line >= 1 && line <= 400; }
    // The article code of the current line ("" without a line).
    QString LineCode() const;
    // The current line is an article line (a line with a code other than
    // "*" and "**").
    bool OnArticleLine() const;
};

// The sources of the print under way: the current company (ReadBufferDataz),
// ReadBufferXx, ReadBufferPc, ReadBufferMa, PrintedDocument(), the transport
// values and WorkingYear; line, page and quantity total from the members.
DocumentFieldSources CurrentFieldSources();

// Reads the article of a document line into ReadBufferMa (opening and
// closing `ma`); a failed read is reported (lettura dati, "magazzino",
// position 1500) and leaves ReadBufferMa empty, so that the line prints no
// other article's data.
void ReadLineArticle(const QString& code);

// The output decision around a layout printer's composition: Begin sets the
// preview switch; Finish, after the document has ended, shows the print
// window or lets the operator choose the printer as decided.
DocumentOutputDecision BeginDocumentOutput();
void FinishDocumentOutput(const DocumentOutputDecision& decision);
// The hourglass shown from the totals to the end of the composition.
void SetDocumentBusyPointer(bool busy);
