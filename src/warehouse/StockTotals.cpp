#include "warehouse/StockTotals.h"

#include "common/Currency.h"

namespace {

// The pair of totals a type moves and in which direction; null when none.
struct TotalsOfType {
    double ArticleRecord::*quantity = nullptr;
    double ArticleRecord::*value = nullptr;
    int direction = 0;
};

TotalsOfType TotalsFor(const std::string& type)
{
    if (type == "ca" || type == "cp" || type == "tc")
        return {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, 1};
    if (type == "ts") return {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, -1};
    if (type == "sc" || type == "sg")
        return {&ArticleRecord::UnloadQuantity, &ArticleRecord::UnloadValue, 1};
    if (type == "rc")
        return {&ArticleRecord::CustomerReturnQuantity, &ArticleRecord::CustomerReturnValue, 1};
    if (type == "rf")
        return {&ArticleRecord::SupplierReturnQuantity, &ArticleRecord::SupplierReturnValue, 1};
    return {};
}

}  // namespace

double AddToTotal(double total, double amount)
{
    return (Currency::FromDouble(total) + Currency::FromDouble(amount)).ToDouble();
}

bool MovesStockTotals(const std::string& type) { return TotalsFor(type).direction != 0; }

bool ApplyMovementTotals(ArticleRecord& article, const std::string& type, double quantity, double value, int sign)
{
    const TotalsOfType t = TotalsFor(type);
    if (t.direction == 0) return false;
    const int d = t.direction * (sign < 0 ? -1 : 1);
    article.*t.quantity = AddToTotal(article.*t.quantity, d * quantity);
    article.*t.value = AddToTotal(article.*t.value, d * value);
    RecomputeStockTotals(article);
    return true;
}

void ApplyRegistrationPriceAndDates(ArticleRecord& article, const std::string& type, double quantity,
                                    double value, const std::string& dateKey)
{
    if (type == "ca") {
        // A load of no quantity has no unit price: the last one stands.
        if (quantity != 0) article.LastPurchasePrice = value / quantity;
        if (IsLaterDate(dateKey, article.LastPurchaseDate)) article.LastPurchaseDate = dateKey;
    } else if (type == "sc") {
        if (IsLaterDate(dateKey, article.LastSaleDate)) article.LastSaleDate = dateKey;
    }
}

void RecomputeStockTotals(ArticleRecord& article)
{
    const Currency stock = Currency::FromDouble(article.InitialQuantity) + Currency::FromDouble(article.LoadQuantity) +
                           Currency::FromDouble(article.CustomerReturnQuantity) -
                           Currency::FromDouble(article.UnloadQuantity) -
                           Currency::FromDouble(article.SupplierReturnQuantity);
    article.StockQuantity = stock.ToDouble();
    article.AvailableQuantity = (stock - Currency::FromDouble(article.CommittedQuantity) +
                                 Currency::FromDouble(article.OrderedQuantity))
                                    .ToDouble();
}

bool IsLaterDate(const std::string& date, const std::string& stored)
{
    if (date.empty()) return false;
    return stored.empty() || date > stored;
}
