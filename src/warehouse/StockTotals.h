#pragma once
// What one stock movement does to the totals of its article. Every writer of
// an article's totals (the movement entry, the document windows, the rebuild,
// the movement deletion, the initial stock change) goes through these, so the
// totals mean the same thing whoever wrote them.
//
//   type  quantity total                value total
//   "ca"  LoadQuantity += q             LoadValue += v          (load)
//   "sc"  UnloadQuantity += q           UnloadValue += v        (sale)
//   "sg"  UnloadQuantity += q           UnloadValue += v        (other unload)
//   "rc"  CustomerReturnQuantity += q   CustomerReturnValue += v
//   "rf"  SupplierReturnQuantity += q   SupplierReturnValue += v
//   "cp", "tc"  LoadQuantity += q       LoadValue += v          (rebuild only)
//   "ts"  LoadQuantity -= q             LoadValue -= v          (rebuild only)
// Any other type moves nothing.
//
// Totals are kept to four decimals: every addition is made in the fixed-point
// type, so the same movements give the same totals in any order (the rebuild
// and the movements written one by one agree to the last digit).
#include "archive/ArticleRecord.h"

#include <string>
#include <string_view>

// The types of the table above that move totals are numbered 0 to
// kMovingTypeCount - 1, for sums gathered by type before they are applied:
// the number of `type`, or -1 when it moves nothing; the type of a number.
constexpr int kMovingTypeCount = 8;
int MovingTypeIndex(std::string_view type);
std::string_view MovingTypeAt(int index);

// True when a movement of `type` moves a quantity and a value total.
bool MovesStockTotals(std::string_view type);

// Adds (sign +1) or takes back (sign -1) a movement's quantity and value in
// the totals its type names, then recomputes stock and availability.
// Answers whether any total moved.
bool ApplyMovementTotals(ArticleRecord& article, std::string_view type, double quantity, double value,
                         int sign = 1);

// What registering a movement sets besides its totals: for a load ("ca") the
// last purchase price value / quantity (kept as it is when the quantity is 0)
// and the last purchase date when `dateKey` (yyyymmdd) is later than the one
// stored; for a sale ("sc") the last sale date when later. Other types set
// nothing. The rebuild and the deletion never call this.
void ApplyRegistrationPriceAndDates(ArticleRecord& article, const std::string& type, double quantity,
                                    double value, const std::string& dateKey);

// Stock = initial + loads + customer returns - unloads - supplier returns;
// availability = stock - committed + ordered.
void RecomputeStockTotals(ArticleRecord& article);

// True when the eight-digit date `date` sorts after `stored` (an empty stored
// date is earlier than any date).
bool IsLaterDate(const std::string& date, const std::string& stored);

// a + b (or a - b) to four decimals.
double AddToTotal(double total, double amount);
