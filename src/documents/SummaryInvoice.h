#pragma once
// Summary invoicing of delivery notes: the customers whose delivery notes no
// invoice has taken up yet, the gathering of one customer's notes up to the
// invoice date into the lines of one deferred invoice, its VAT summary and
// totals, and its registration. No window: RIEP calls these and shows what
// they answer.
//
// The registration is one atomic group of the engine, under the lock on
// counter "xx": the chosen notes are read again under the lock and those an
// invoice took up meanwhile (here or on another workstation) are left out,
// then the customer's due dates, the sales VAT rows, the invoice record,
// counter "fv1" and the mark of every note invoiced are written together.
// A delivery note is never invoiced twice, and a failure or a crash leaves
// either all of it or none of it.
#include "archive/DocumentRecord.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentRegistration.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// An invoice holds at most 400 lines; after a copied line the invoice stops
// at 399 (so 398 lines end with a copied line), a header line may still take
// line 399 or 400.
inline constexpr int kSummaryInvoiceLineCount = 400;

// The mark in slot 6 of a delivery note that a summary invoice took up.
inline constexpr const char* kSummaryInvoiceMark = "riep.";

extern const char* const kSummaryInvoiceTooManyLines;   // "La fattura riepilogativa supera il  numero ..."
extern const char* const kSummaryInvoiceZeroTotal;      // "Il totale fattura è uguale a zero"
extern const char* const kSummaryInvoiceNotesTaken;     // the notes were invoiced meanwhile

// A delivery note that no invoice has taken up: slot 4 holds a number and
// slot 6 is empty (neither an invoice number nor the summary mark).
bool IsUninvoicedDeliveryNote(const DocumentRecord& record);

// The names of the customers having such notes, each once, in the order of
// their account codes. An account that cannot be read is reported ("lettura
// dati", archive 1, position 1667) and left out.
QStringList UninvoicedCustomerNames();

struct SummaryInvoiceNote {
    QString id;             // eight-digit id of the note's record
    DocumentRecord record;
};

// The customer's notes not yet invoiced dated up to `dateKey` (yyyymmdd, the
// note's own date included), in id order. Reads `xx`; writes nothing.
std::vector<SummaryInvoiceNote> CollectCustomerNotes(const QString& accountCode, const QString& dateKey);

// The invoice lines of `notes`: for each note a text line "**" "Documento
// <number> del <dd/mm/yyyy>", then its lines whose code is neither empty nor
// "*", copied whole (the movement key left out). `tooManyLines` when the
// invoice would pass the line limit; the lines are then incomplete.
struct SummaryInvoiceLines {
    std::vector<DocumentLine> lines;  // line 1 first
    bool tooManyLines = false;
};
SummaryInvoiceLines SummaryInvoiceLinesOf(const std::vector<SummaryInvoiceNote>& notes);

// Goods total, VAT summary and totals of the lines with the cash discount,
// the way every document computes them (no withholding).
DocumentTotals ComputeSummaryTotals(const std::vector<DocumentLine>& lines, const DocumentVatTable& vat,
                                    int cashDiscountPercent);

// The invoice record (before its number, date, account, id and registration
// id are set): invoice kind 2, the cash discount, the lines from element 1,
// the goods total and all 25 slots of the VAT summary; every other field
// empty.
DocumentRecord BuildSummaryInvoiceRecord(const std::vector<DocumentLine>& lines, const DocumentVatTable& vat,
                                         const DocumentTotals& totals, int cashDiscountPercent);

// One customer's invoice, as the window hands it over.
struct SummaryInvoiceRequest {
    QString customerName;
    int number = 0;              // 1..99999
    QString dateText;            // "dd/mm/yyyy"
    int cashDiscountPercent = 0; // 0..20
    DocumentVatTable vat;
    std::vector<QString> noteIds;  // the notes gathered for the customer
};

struct SummaryInvoiceResult {
    bool written = false;                    // the group was committed
    std::optional<DocumentRefusal> refusal;  // refused: nothing was written
    bool declined = false;                   // the next free number was declined
    int status = 0;                          // engine status of a failure (already reported)
    int number = 0;                          // the number the invoice was registered under
    QString documentKey;                     // eight-digit id of the invoice record
    QString VatRegistrationId;
    std::vector<QString> invoicedNotes;      // the notes marked, in id order
    DocumentTotals totals;                   // of the invoice as registered
    QString settledNotice;                   // into a month settled as final: the words to tell (or "")
    DocumentVatTable vat;                    // the window's table with the lines' codes as the VAT table holds them now
};

// Registers the summary invoice of `request`. A date DocumentDateRefusal
// refuses is refused before anything is read or locked. Under the lock on counter
// "xx" (and "iv", and "scaclird" when the customer has a payment condition)
// it reads the chosen notes again, keeps those still uninvoiced, of the
// customer and dated up to the invoice date, rebuilds lines and totals,
// refuses figures the records cannot hold, tests the number in the invoice
// family (with the clash question), then in one group writes the due dates,
// the sales VAT rows, the invoice record, counter "fv1" and the notes' mark
// (slot 6 "riep.", its date, field 63 the invoice number). Prints nothing.
SummaryInvoiceResult RegisterSummaryInvoice(const SummaryInvoiceRequest& request,
                                            const NextFreeNumberQuestion& askNextFree);
