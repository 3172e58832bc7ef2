#pragma once
// The enquiries over the three VAT registers by account:
//  - the amount registered on every revenue and cost ledger (the rows whose
//    counter-account belongs to the ledger), on screen and printed for a
//    range of registration dates;
//  - the ledger card of one ordinary account for a range of dates.
// A row's amount is its taxable amount plus its amount outside VAT, with the
// sign as stored (credit notes are stored negative); VAT is never counted.
// Every sum is exact in Currency. Nothing here writes.
//
// Printed reports are composed here as pages of text lines, so that what is
// printed is known without a printer; the windows hand the pages to the print
// window.
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A ledger of the chart ("m") and what the registers hold on it.
struct LedgerTotal {
    QString code;
    QString name;
    QString nature;  // "r" revenue, "c" cost, anything else: neither
    Currency total;
};

// Registration dates from `from` to `to` included, both yyyymmdd.
struct DateKeyRange {
    QString from;
    QString to;
};

// The ledgers of the chart of accounts (HandlePc) in the order of the kind
// index, every total 0.
std::vector<LedgerTotal> CollectLedgers();

// Adds every row of the purchase, sales and takings registers of the current
// company and year to the ledger of its counter-account; with `range` only
// the rows registered within it. A row without a counter-account, or whose
// counter-account the chart does not hold, counts for no ledger. A register
// that does not open (reported by the open) adds nothing.
void AccumulateLedgerTotals(std::vector<LedgerTotal>& ledgers, const std::optional<DateKeyRange>& range);

// A ledger's line: the name padded to 30, then the total "##,###,##0.00"
// right-aligned in 14 (44 characters; a longer amount is kept whole).
QString LedgerSummaryLine(const QString& name, const Currency& total);

// What the summary window shows.
struct CostRevenueSummary {
    QStringList revenueLines;  // one per revenue ledger, in table order
    QStringList costLines;     // one per cost ledger
    Currency revenues;
    Currency costs;
};
CostRevenueSummary SummariseLedgers(const std::vector<LedgerTotal>& ledgers);

// A total as the summary shows it: "###,###,##0.00".
QString SummaryTotalText(const Currency& amount);

// The pages of the printed summary of revenues and costs.
std::vector<QStringList> GeneralSummaryPages(const std::vector<LedgerTotal>& ledgers, const QString& printDate,
                                             const QString& companyName, int rowsPerPage);

// ---------------------------------------------------------------- ledger card

struct LedgerCardEntry {
    QString dateKey;         // yyyymmdd
    QString protocol;        // purchases only
    QString documentDate;
    QString documentNumber;
    QString description;
    Currency amount;
};

// The rows of the three registers (purchases, sales, takings, each in its
// date order) whose counter-account is `accountCode` and whose registration
// date lies in `range`, sorted by date (stable: purchases before sales
// before takings on one day). A supplier or customer code the chart does not
// hold is reported ("lettura dati", archive 1, position 802) and gives an
// empty description.
std::vector<LedgerCardEntry> CollectLedgerCard(const QString& accountCode, const DateKeyRange& range);

// One printed line of the card (90 characters; a description is cut to 31,
// an amount is never cut).
QString LedgerCardLineText(const LedgerCardEntry& entry);

// The pages of the printed ledger card.
std::vector<QStringList> LedgerCardPages(const std::vector<LedgerCardEntry>& entries, const QString& accountName,
                                         const QString& printDate, const QString& companyName, int rowsPerPage);

// The rule that opens and closes the heading block of the printed reports.
QString EnquiryReportRule();
