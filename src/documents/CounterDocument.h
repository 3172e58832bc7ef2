#pragma once
// The counter document (kind "rr": a fiscal receipt or an internal unload)
// as the counter windows DOCDOC and REVDOCDOC build it: its lines, the text
// of a line in the window's list, the totals with VAT-inclusive prices, the
// record stored in `xx`, and its registration, new or replacing the
// document loaded for revision. No window: the windows call these and show
// what they answer.
//
// The registration is one atomic group of `xx`, `mm`, `ma` and `pr`, taken
// under the lock on counter "xx" (then "mm" and the article codes, in code
// order, all before the group begins): the document record, one "sc" stock
// movement per article line with its article's totals, and counter "co1".
// A revision does, in the same group, what replacing the document takes:
// its stored movements taken off their articles' totals and deleted, its
// record deleted, the window's document registered under a new id. A crash
// leaves the old document or the new one, never a mixture.
#include "archive/ArticleRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/SalesOfferRecord.h"
#include "documents/DocumentDraft.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// At most this many lines in a counter document.
inline constexpr int kCounterMaxLines = 100;

// One line of a counter document.
struct CounterLine {
    std::string code;          // article code; "*" or "**": a text line of a document issued elsewhere
    std::string description;
    double quantity = 0;       // may have decimals (1,5)
    double price = 0;          // unit price, VAT included, to the cent as the list shows it
    std::int16_t discount1 = 0;  // the discounts as stored: negated percents (a 10 % discount is -10);
    std::int16_t discount2 = 0;  // the second and third (and a markup, positive) only on lines of a
    std::int16_t discount3 = 0;  // document issued elsewhere and loaded for revision
    double amount = 0;         // line amount, VAT included, to the cent
    std::string vatCode;       // the article's VAT code, set when the document is registered or previewed
    bool operator==(const CounterLine&) const = default;
};

// True when the line moves goods (its code is neither empty, "*" nor "**").
bool CounterLineMovesGoods(const CounterLine& line);

// The discount of a line after the running sales offer: rule 1 gives the
// offer discount to a line without discount, rule 2 raises a smaller
// discount to it, rule 3 adds it to a discount (at most 99; a line without
// discount keeps none). Any other rule changes nothing.
double CounterOfferDiscount(double typed, int rule, double offerPercent);

// The discount a line of `article` gets on the document date ("dd/mm/yyyy"):
// the typed one, changed by the offer when the offer runs on that date and
// the article has an offer discount.
double CounterLineDiscount(double typed, const SalesOfferRecord& offer, const QString& dateText,
                           const ArticleRecord& article);

// The line of `article` with `quantity` at the unit price `price` less
// `discount` percent: the price to the cent, the amount (price x quantity
// less the discount) to the cent, the discount stored as its whole percent
// negated (12,5 is stored as -13, while the amount uses 12,5). A discount
// that is not a number from 0 to 99 makes no line: `refusal` says why.
struct CounterLineResult {
    std::optional<CounterLine> line;
    QString refusal;  // not yet shown; empty with a line
};
CounterLineResult MakeCounterLine(const ArticleRecord& article, double quantity, double price, double discount);

// The text of a line in the window's list: code (14), description (30),
// quantity (9, right; decimals shown only when it has them), unit price (9,
// "#####0.00"), two blanks, discount (2, "##", blank for none), amount
// (10 in the counter window, 9 in the revision window, "#####0.00"). The
// list shows the text as it is ("&" included); a value wider than its
// column widens the line rather than losing digits.
enum class CounterListLayout { Counter, Revision };
QString CounterListText(const CounterLine& line, CounterListLayout layout);
// The captions over the list's columns, each ending where its column's
// figures end in CounterListText: "Prezzo", "Sc.", "Importo".
QString CounterListCaptions(CounterListLayout layout);

// A quantity as the windows show it: "2", "1,5", "0,25".
QString CounterQuantityText(double quantity);

// The total of the lines: the sum of their amounts, to the cent.
double CounterLinesTotal(const std::vector<CounterLine>& lines);

// The totals and VAT breakdown of the lines (VAT-inclusive prices): the sum
// of each VAT code's line amounts is split into a taxable amount and a VAT
// that add up to it exactly. Lines whose VAT code is in no slot count in the
// goods total only: the window and the registration take every line's code
// into `vat` first, and the registration refuses a code the table lacks.
DocumentTotals calcola3(const std::vector<CounterLine>& lines, const DocumentVatTable& vat);

// Sets the VAT code of every goods line from its article in `ma` (opened
// and closed here). A line whose article cannot be read is reported
// ("lettura dati" of "magazzino" at 1215) and keeps the code it had.
// `missingReported` false: an article that is not there is left to the
// registration, which refuses it by name (deleted meanwhile on another
// workstation); any other read failure is reported.
void FillCounterVatCodes(std::vector<CounterLine>& lines, bool missingReported = true);

// What the window holds of the document when it is registered.
struct CounterDocument {
    int number = 0;       // 1..99999
    QString dateText;     // "dd/mm/yyyy"
    QString note;         // the note line
    QString payment;      // the payment kind
    double total = 0;     // the document total as the total field shows it
    std::vector<CounterLine> lines;
};

// The goods total and the 25 places of the VAT summary of `record` from
// `vat` and `totals`.
void PutCounterVatSummary(DocumentRecord& record, const DocumentVatTable& vat, const DocumentTotals& totals);

// The record of the document (lines packed from element 1, number and date
// in slot 12, VAT summary of `totals`), without id and movement keys.
DocumentRecord BuildCounterDocumentRecord(const CounterDocument& document, const DocumentVatTable& vat,
                                          const DocumentTotals& totals);

// The lines of a stored record, as the revision window loads them (lines 1
// to 100 with a code; the stored discounts and amount kept).
std::vector<CounterLine> CounterLinesOfRecord(const DocumentRecord& record);

// The document being revised: its id and its number as they were loaded.
struct CounterRevision {
    QString documentKey;
    int number = 0;
};

struct CounterRegistrationResult {
    bool written = false;             // the group was committed
    QString refusal;                  // refused before anything was written ("" when not); not yet shown
    QString refusalTitle;
    bool dateRefused = false;         // the refusal is of the date
    int refusedLine = 0;              // the line (1-based, in the order of the lines given) the refusal names; 0: none
    int status = 0;                   // engine status of a failure (already reported)
    int number = 0;                   // the number the document was registered under
    QString documentKey;              // eight-digit id of the new record
    QStringList missingMovements;     // revision: codes of old lines whose movement was not found
    DocumentRecord record;            // the record written
    DocumentVatTable vat;             // the window's VAT summary with the lines' codes as the table holds them now
};

// The refusal of a revision whose document is no longer stored.
extern const char* const kCounterDocumentGone;

// Registers `document` (at least one line, a valid date of the working
// year: the window checks both) as a new counter document, or, with
// `revision`, in place of the document loaded; a revision keeps what the
// counter windows do not show of the stored document (its account, also on
// the new movements, its destination and transport data; the discounts and
// amounts of its lines travel in the lines themselves). The number is kept when it
// is free among the counter documents, else the next free one is taken
// without asking. Counter "co1" is raised by a new document only. One
// group; a date DocumentDateRefusal refuses, and figures out of range or not
// numbers, are refused before anything is locked or written. `pr` must be open on HandlePr.
// `vat` is the window's VAT summary: each line's code is looked up in the VAT
// table as it stands (HandleCiva) and placed by its code, and looked up again
// under the codes' locks, a rate changed meanwhile being the rate the receipt
// is split at (its prices include VAT); a code the table does not hold is
// refused naming its line, one removed meanwhile likewise ("… è stato
// cancellato su un'altra postazione"). The result's `vat` is the summary the
// window keeps.
CounterRegistrationResult RegisterCounterDocument(CounterDocument document, const DocumentVatTable& vat,
                                                  const std::optional<CounterRevision>& revision = std::nullopt);
