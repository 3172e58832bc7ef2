#pragma once
// The inventory of the warehouse: one line per article with its stock and
// its value at one of four valuations, under a five-line heading repeated
// on every page, closed by a rule and the totals of stock and value.
#include "archive/ArticleRecord.h"

#include <QString>
#include <QStringList>

enum class InventoryValuation { LastPurchasePrice, AveragePurchasePrice, AverageSalePrice, WeightedAverageCost };

// The filters: category and free fields as whole texts in capitals (empty:
// any), and "Solo con esistenza > 0". The hidden category never passes.
struct InventoryFilters {
    QString category, freeField1, freeField2;
    bool onlyInStock = true;
};
bool InventorySelects(const ArticleRecord& article, const InventoryFilters& filters);

// An article's stock S, its unit cost U (weighted average cost only, else 0)
// and its value V, from the totals the article holds.
struct InventoryValue {
    double stock = 0, unitCost = 0, value = 0;
};
InventoryValue InventoryValueOf(const ArticleRecord& article, InventoryValuation valuation);

QString InventoryRule();  // 95 macrons
// The five heading lines; `today` is "dd/mm/yyyy".
QStringList InventoryHeading(InventoryValuation valuation, const QString& company, const QString& today);
QString InventoryLine(const ArticleRecord& article, InventoryValuation valuation, const InventoryValue& value);
QString InventoryTotalLine(InventoryValuation valuation, double stockTotal, double valueTotal);

// The article lines and the total line of the selected articles of `ma`
// (open on HandleMa) in code order; the totals add the unrounded values.
struct InventoryBody {
    QStringList lines;
    QString total;
};
InventoryBody InventoryLines(const InventoryFilters& filters, InventoryValuation valuation);

// Prints the inventory through the print window (preview when asked), dated
// Today, with the company name of the run.
void PrintInventory(const InventoryFilters& filters, InventoryValuation valuation, bool preview);
