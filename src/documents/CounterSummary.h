#pragma once
// The summaries of the counter documents (kind "rr", number slot 12) of a
// period: the takings split by VAT rate ("Riepilogo iva corrispettivi",
// RIEPCORR) and the list of the documents with their count, total, average
// and the quantities and values sold per article (RIEPDOC). They read the
// stored documents and the VAT table and write nothing. No window here.
//
// Amounts and quantities are added in the fixed-point Currency type, each
// stored double first turned to four decimals (halves to even); a sum that
// overflows the type (or a stored value that is not a number) marks the
// result as overflowed, and the windows refuse to show it.
#include "archive/DocumentRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A period of slot-12 dates, as eight-digit keys yyyymmdd, both included.
struct CounterPeriod {
    std::string firstKey;
    std::string lastKey;
};

// True for a counter document (a number in slot 12) whose slot-12 date lies
// in the period (text comparison of the keys).
bool IsCounterDocumentIn(const DocumentRecord& document, const CounterPeriod& period);

// Reads the documents of `xx` in the order of key 12 (the counter document
// number) from the first that has one, for as long as the reads answer 0,
// and hands each counter document of the period to `visit` with its
// eight-digit id. The record handed over holds only the fields the
// summaries read: numbers and dates, the lines' codes, descriptions,
// quantities and amounts, the VAT summary, the payment kind and the total;
// the others stay empty. `xx` is
// opened on its own handle and closed again (the shared handle is left as
// the caller had it); no read of the walk is reported. False when `xx` could
// not be opened (reported by the open).
bool ForEachCounterDocument(const CounterPeriod& period,
                            const std::function<void(const std::string& id, const DocumentRecord&)>& visit);

// ---------------------------------------------------------------- takings by VAT rate

// One position of the rate table per VAT code "0", "01".."24", in that order.
// A position whose rate an earlier position already carries sums nothing:
// each rate is summed once, at the first code that has it.
struct TakingsRatePosition {
    double rate = 0;
    bool summed = true;
    Currency taxable;
    Currency vat;
    Currency gross;
};
using TakingsRateTable = std::array<TakingsRatePosition, DocumentRecord::kVatSlotCount>;

// The rate table from the rates of the 25 codes (nothing for a slot without
// a code, which keeps the rate 0). Amounts are zero.
TakingsRateTable TakingsRates(const std::array<std::optional<double>, DocumentRecord::kVatSlotCount>& codeRates);

// The rate table from the VAT table `civa` (HandleCiva open): each slot read
// by its primary key; a slot that cannot be read is reported ("lettura
// dati", "codici iva", position 807 for "0" and 808 for the others).
TakingsRateTable TakingsRatesFromVatTable();

// Adds the VAT slots of a document to the gross amount of the positions of
// the same rate: taxable and VAT of each slot, each turned to fixed point.
void AddTakings(TakingsRateTable& table, const DocumentRecord& document);

// Splits each position's gross amount into taxable and VAT
// (SplitVatIncluded of the documents), taxable + VAT == gross.
void SplitTakings(TakingsRateTable& table);

// One row of the summary: a position whose gross amount is not 0.
struct TakingsRow {
    QString rate;     // "22", "4", "0", "7.5"
    QString taxable;  // "###,###,##0.00"
    QString vat;
    QString total;
};

struct TakingsSummary {
    TakingsRateTable table{};
    std::vector<TakingsRow> rows;  // in the order of the positions
    Currency grandTotal;
    QString grandTotalText;
    bool overflowed = false;
    bool opened = true;  // false when `xx` could not be opened
};

// The rows and the grand total of a table already split.
void FillTakingsRows(TakingsSummary& summary);

// The whole summary of the period over the stored documents, from a rate
// table with its amounts at zero.
TakingsSummary ComputeTakingsSummary(const TakingsRateTable& rates, const CounterPeriod& period);

// The rate of a row: the number without blanks, "." before the decimals.
QString TakingsRateText(double rate);

// ---------------------------------------------------------------- counter document summary

// Which documents: those of the period, all or only those whose payment
// kind (field 76) equals `payment` without regard to case.
struct CounterSummaryFilter {
    CounterPeriod period;
    bool onlyPayment = false;
    QString payment;
};

// True when the document passes the filter (period included).
bool CounterDocumentMatches(const DocumentRecord& document, const CounterSummaryFilter& filter);

// One article of the summary: code and description as found on the first
// line that carried it, quantity and value (VAT included) summed. The table
// holds every article met, however many.
struct CounterArticleTotal {
    std::string code;
    std::string description;
    Currency quantity;
    Currency value;
};

struct CounterSummary {
    QStringList documentLines;  // one CounterDocumentLine per document, walk order
    Currency total;             // of the document totals (field 77)
    std::vector<CounterArticleTotal> articles;
    // The position in `articles` of each code as the table matches it.
    std::unordered_map<std::string, std::size_t> articleIndex;
    Currency totalQuantity;
    Currency totalValue;
    bool overflowed = false;
    bool opened = true;

    int count() const { return int(documentLines.size()); }
};

// Adds one document: its line, its total, its article lines 1..100 (text
// lines "*" and "**" and empty codes left out), matched to the entries by
// code trimmed and without regard to case.
void AddCounterDocument(CounterSummary& summary, const std::string& id, const DocumentRecord& document);

// The totals of the article table, once every document is added.
void SumCounterArticles(CounterSummary& summary);

// The whole summary over the stored documents.
CounterSummary ComputeCounterSummary(const CounterSummaryFilter& filter);

// The list line of a document: number (no leading zeros, 6 columns), date
// "dd/mm/yyyy", four blanks, total "###,##0.00" right-aligned in 12, seven
// blanks, the eight-digit id: 47 characters. A total too long for its 12
// columns is never cut: it takes the blanks after it (one is always left),
// so the id stays the last eight characters.
QString CounterDocumentLine(const std::string& id, const DocumentRecord& document);

// The id of a document list line (its last eight characters), "" when their
// numeric value is 0.
QString CounterDocumentIdOfLine(const QString& line);

// The line of an article: code in 14 (cut), description in 30 (cut),
// quantity and value "###,##0.00" right-aligned in 11 each (never cut):
// 66 characters. Not yet doubled for a list control.
QString CounterArticleLine(const CounterArticleTotal& article);

// The shown texts of the totals.
QString CounterAmountText(const Currency& value);    // "###,##0.00"
QString CounterCountText(int count);                 // one leading blank: " 3"
QString CounterAverageText(const CounterSummary& s); // "" without documents

// The print of the article list: heading (rule of 82 "¯", title with the
// date of printing and the start date, company name and end date, rule,
// caption), the article lines, rule, the two totals, rule.
QStringList CounterArticlePrintLines(const CounterSummary& summary, const QString& printDate,
                                     const QString& companyName, const QString& firstDate,
                                     const QString& lastDate);

// The caption of the article list and of its print.
QString CounterArticleCaption();
