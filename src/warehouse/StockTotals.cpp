/*
 * Maps a movement's type to the pair of article totals it moves and the direction, then applies
 * quantity and value to that pair. One table drives the numbering of the types, the test whether a
 * type moves anything and the update itself. ApplyMovementTotals ends in RecomputeStockTotals, so
 * stock and availability follow each change of the totals.
 */
#include "warehouse/StockTotals.h"

#include "common/Currency.h"

namespace {

// The pair of totals a type moves and in which direction; null when none.
struct TotalsOfType {
    // Pointers to members let one update routine serve each pair of totals. The defaults stand for
    // a type outside the table: direction 0 is what the callers test before they follow the
    // pointers.
    double ArticleRecord::*quantity = nullptr;
    double ArticleRecord::*value = nullptr;
    int direction = 0;
};

struct MovingType {
    std::string_view type;
    TotalsOfType totals;
};

// A row's position is the number MovingTypeIndex gives its type, so reordering rows renumbers the
// types.
constexpr MovingType kMovingTypes[kMovingTypeCount] = {
    {"ca", {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, 1}},
    {"cp", {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, 1}},
    {"tc", {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, 1}},
    {"ts", {&ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, -1}},
    {"sc", {&ArticleRecord::UnloadQuantity, &ArticleRecord::UnloadValue, 1}},
    {"sg", {&ArticleRecord::UnloadQuantity, &ArticleRecord::UnloadValue, 1}},
    {"rc", {&ArticleRecord::CustomerReturnQuantity, &ArticleRecord::CustomerReturnValue, 1}},
    {"rf", {&ArticleRecord::SupplierReturnQuantity, &ArticleRecord::SupplierReturnValue, 1}},
};

TotalsOfType TotalsFor(std::string_view type)
{
    const int index = MovingTypeIndex(type);
    return index < 0 ? TotalsOfType{} : kMovingTypes[index].totals;
}

}  // namespace

int MovingTypeIndex(std::string_view type)
{
    for (int i = 0; i < kMovingTypeCount; ++i)
        if (kMovingTypes[i].type == type) return i;
    return -1;
}

// `index` must be 0 to kMovingTypeCount - 1; the -1 of MovingTypeIndex must not be passed on.
std::string_view MovingTypeAt(int index) { return kMovingTypes[index].type; }

double AddToTotal(double total, double amount)
{
    return (Currency::FromDouble(total) + Currency::FromDouble(amount)).ToDouble();
}

bool MovesStockTotals(std::string_view type) { return TotalsFor(type).direction != 0; }

bool ApplyMovementTotals(ArticleRecord& article, std::string_view type, double quantity, double value, int sign)
{
    const TotalsOfType t = TotalsFor(type);
    if (t.direction == 0) return false;
    // Taking back a "ts" gives -1 * -1 = 1: its quantity returns to the loads.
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
    // With initial 10, loads 5 and unloads 3 the stock is 12; committed 4 and ordered 2 make 10
    // available.
    article.AvailableQuantity = (stock - Currency::FromDouble(article.CommittedQuantity) +
                                 Currency::FromDouble(article.OrderedQuantity))
                                    .ToDouble();
}

bool IsLaterDate(const std::string& date, const std::string& stored)
{
    if (date.empty()) return false;
    // Keys written yyyymmdd sort as text in date order: "20240201" is after "20240131". An equal
    // date is not later.
    return stored.empty() || date > stored;
}
