#pragma once
// The stock of every article at the end of a chosen day, recomputed from
// the stock movements: initial stock, loads, customer returns, unloads,
// supplier returns and the existence that follows, with the column totals.
// Quantities only; of the article's stored totals only the initial stock is
// used.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct StockAtDateFilters {
    QString category;    // empty: every category
    QString freeField1;  // empty: no filter
    QString freeField2;
};

struct StockAtDateRow {
    QString code;
    double initial = 0;
    double loads = 0;            // "ca"
    double customerReturns = 0;  // "rc"
    double unloads = 0;          // "sc" and "sg"
    double supplierReturns = 0;  // "rf"
    double existence() const { return initial + loads + customerReturns - unloads - supplierReturns; }
};

// The rows of the articles that pass the filters (whole texts, capitals and
// small letters alike), in code order, counting the movements dated up to
// `limitKey` (yyyymmdd) included. `articleRead` is called once per article
// read, before the filters. Opens and closes `ma` and `mm`; a read that does
// not answer 0 ends its walk. `articleCount` (when given) receives the number
// of articles read.
std::vector<StockAtDateRow> ComputeStockAtDate(const QString& limitKey, const StockAtDateFilters& filters,
                                               const std::function<void()>& articleRead = {});

// The sum of the rows column by column (code empty).
StockAtDateRow StockAtDateTotals(const std::vector<StockAtDateRow>& rows);

// The five heading lines: rule, "Data: " today and "MAGAZZINO AL " the date
// as typed, the company name, rule, column heading.
QStringList StockAtDateHeading(const QString& today, const QString& typedDate, const QString& company);
// One article's line (95 characters) and the total line.
QString StockAtDateLine(const StockAtDateRow& row);
QString StockAtDateTotalLine(const StockAtDateRow& totals);
// The rule: 95 macrons.
QString StockAtDateRule();

// Counts the articles (the progress bar's maximum is this plus 2).
int CountArticles();

// Prints the report of `rows` (ComputeStockAtDate for the date typed)
// through the print window (preview when asked).
void PrintStockAtDate(const QString& typedDate, const std::vector<StockAtDateRow>& rows, bool preview);
