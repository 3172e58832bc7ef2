#pragma once
// The computations and checks of the stock movement entry window, apart
// from the window: the type options and the account kinds they take, the
// discount boxes, the movement value, and the article lookup.
#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"

#include <QString>
#include <optional>

// The five types in the order of the options: " Carico" "ca", " Scarico"
// "sc", " Scarico generico" "sg", " Reso cliente" "rc", " Reso fornitore" "rf".
struct StockEntryType {
    const char* code;
    const char* caption;
    const char* optionName;
    bool supplier;  // the account is a supplier ("Fornitore"); else a customer
};
const StockEntryType& StockEntryTypeAt(int index);  // 0..4
inline constexpr int kStockEntryTypeCount = 5;

// The kind an account must have on leaving the account field: "c" for the
// customer types, "f" or "ag" for the supplier types.
bool AccountKindAcceptedOnLeaving(const StockEntryType& type, const std::string& kind);
// The kind a registration requires: "c" or "f" (an agent is refused here).
bool AccountKindAcceptedForRegistration(const StockEntryType& type, const std::string& kind);

// The number of a discount box: the signed number at the start of the text,
// blanks skipped; a comma or a point separates the decimals ("12,5" is
// 12.5, "+5" is 5, "-10" is -10); anything else reads 0.
double DiscountBoxNumber(const QString& text);
// A customer's discount as the box shows it: "-10", "0", "+5".
QString DiscountBoxText(int discount);

// quantity × price, then each discount applied in turn (value += value × d / 100).
double StockEntryValue(double quantity, double price, double d1, double d2, double d3);

// The price a list gives: element `list` of the article's prices when the
// list is 0 to 50, nothing otherwise.
std::optional<double> ListPriceOf(const ArticleRecord& article, int list);
