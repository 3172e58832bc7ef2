/*
 * Turns scanned articles into fixed-column text lines and later registers those lines as stock
 * movements. The lines are the only data carried between the two steps: QuickUnloadLine writes
 * price and code at set columns, and QuickUnloadLineItem reads them back for both the total and
 * the registration. RegisterQuickUnload first checks the date and the prices, then opens the
 * archives, locks the articles, reads them and checks the totals they would reach, and only then
 * writes, in a single group. A caller should pass a price through QuickUnloadPriceRefusal before
 * building its line.
 */
#include "documents/QuickUnload.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "documents/DocumentPosting.h"
#include "warehouse/Articles.h"
#include "warehouse/StockMovementWrite.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace quick_unload {
namespace {

// 30 characters of description and at least one blank before the price.
constexpr int kQuDescriptionWidth = 31;
constexpr int kQuPriceWidth = 11;
// Follows from the other widths: 31 for the description, 11 for the price and 5 blanks make 47.
// Changing one of them means changing this and QuickUnloadLine together.
constexpr int kQuCodeColumn = 47;  // 0-based start of the code (column 48)
constexpr int kQuCodeWidth = 13;
constexpr int kQuArticleReadAt = 1170;
constexpr int kQuArticleWriteAt = 1171;

const QString kQuCounter = QStringLiteral("mm");

}  // namespace
}  // namespace quick_unload

QString QuickUnloadCaption()
{
    return QStringLiteral("Articolo                            Prezzo");
}

QString QuickUnloadPriceText(double price) { return Format(price, QStringLiteral("#####0.00")); }

// The length is measured on the formatted text, so rounding is taken into account. "99999999,99"
// fills the 11 columns exactly; a minus sign takes one of them, which is why the limit quoted for
// negative prices has one digit less.
std::optional<QString> QuickUnloadPriceRefusal(double price)
{
    if (!std::isfinite(price))
        return AmountRefusal(price, {QStringLiteral("il prezzo dell'articolo")});
    if (QuickUnloadPriceText(price).size() > quick_unload::kQuPriceWidth)
        return AmountRefusal(price, {QStringLiteral("il prezzo dell'articolo"), ValueSign::Any,
                                     price < 0 ? 9999999.99 : 99999999.99});
    return std::nullopt;
}

// rightJustified does not cut a longer text, so a price over 11 characters would move the code
// away from column 48 and the line would be read back wrongly.
QString QuickUnloadLine(const QString& code, const QString& description, const QString& priceText)
{
    return description.left(30).leftJustified(quick_unload::kQuDescriptionWidth, QLatin1Char(' ')) +
           priceText.rightJustified(quick_unload::kQuPriceWidth, QLatin1Char(' ')) + QString(5, QLatin1Char(' ')) +
           code;
}

QuickUnloadItem QuickUnloadLineItem(const QString& line)
{
    QuickUnloadItem item;
    item.code = line.mid(quick_unload::kQuCodeColumn, quick_unload::kQuCodeWidth);
    QString price = line.mid(quick_unload::kQuDescriptionWidth, quick_unload::kQuPriceWidth);
    // With two decimals right-aligned in 11 columns the comma is always at index 8: "12,50" is
    // preceded by six blanks. Val accepts only a point as decimal separator and would stop at the
    // comma, giving 12 instead of 12.5. The size test keeps a line too short to hold a price from
    // being indexed past its end.
    if (price.size() >= 9) price[8] = QLatin1Char('.');
    item.price = RoundHalfUpCents(Currency::FromDouble(Val(price)));
    return item;
}

// Sums the prices as read back from the lines, the same values the registration writes, so the
// total shown and the movements agree. No lines give zero.
Currency QuickUnloadTotal(const QStringList& lines)
{
    Currency total;
    for (const QString& line : lines) total += QuickUnloadLineItem(line).price;
    return total;
}

QString QuickUnloadTotalText(const Currency& total) { return Format(total, QStringLiteral("#,###,##0.00")); }

std::optional<ArticleRecord> QuickUnloadArticleByBarcode(const QString& barcode)
{
    return FindArticle(ArticleKey::Barcode, barcode);
}

QuickUnloadResult RegisterQuickUnload(const QStringList& lines, const QString& dateKey)
{
    using namespace quick_unload;
    QuickUnloadResult result;
    if (!IsStorableDateKey(dateKey)) {
        result.refusal = InvalidDateMessage();
        return result;
    }

    // Every value is checked before anything is opened or written.
    std::vector<QuickUnloadItem> items;
    // The message counts lines from 1, as the operator sees them, while the index starts at 0. The
    // first refused price ends the check.
    for (int i = 0; i < lines.size(); ++i) {
        QuickUnloadItem item = QuickUnloadLineItem(lines[i]);
        if (auto r = AmountRefusal(item.price, {QStringLiteral("il prezzo della riga %1").arg(i + 1)})) {
            result.refusal = *r;
            return result;
        }
        items.push_back(std::move(item));
    }
    // Nothing to register counts as success, with no movements and no archive opened.
    if (items.empty()) {
        result.written = true;
        return result;
    }

    // Both scopes live until the function returns, so the archives stay open for as long as the
    // locks and the group declared further in.
    SharedHandleScope mm(HandleMm, OpenMm, CloseMm);
    if (!mm.ok()) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }
    SharedHandleScope ma(HandleMa, OpenMa, CloseMa);
    if (!ma.ok()) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }
    StockWritePositions at;
    at.articleRead = kQuArticleReadAt;
    at.articleWrite = kQuArticleWriteAt;
    {
        // One code per line, trimmed; an article scanned several times appears here several times.
        std::vector<std::string> codes;
        for (const QuickUnloadItem& item : items) codes.push_back(TrimmedArticleCode(item.code.toStdString()));
        // The locks are taken before the articles are read, so the totals checked below cannot
        // change before they are written. Being declared outside the group, they are also released
        // after it has ended.
        ArticleLocks locks(kQuCounter, at.counterRead, codes);
        if (locks.status() != VmxStat::Ok) {
            result.status = locks.status();
        } else {
            VmxGroup group({HandleMm, HandleMa, HandlePr});
            if (group.Status() != VmxStat::Ok) {
                ArchiveStatus = result.status = group.Status();
                ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, at.movementInsert);
            } else {
                // Kept apart from the result until the commit succeeds, so a failed registration
                // reports no movements and no skipped lines.
                int movements = 0, skipped = 0;
                // Returns false with result.status or result.refusal already set; the commit below
                // is then not reached. The totals are checked for all the articles before the
                // first insert.
                auto body = [&]() -> bool {
                    // First the articles, read inside the group: the totals
                    // they would reach are checked before the first write.
                    std::vector<std::optional<ArticleRecord>> articles;
                    // Keyed by the code stored in the article, so units of the same article are
                    // added up before the check. Three units at 2,50 give quantity 3 and value
                    // 7,50; checked one by one, each could pass while their sum goes past the
                    // limit.
                    std::map<std::string, std::pair<Currency, Currency>> added;  // quantity, value
                    for (const QuickUnloadItem& item : items) {
                        ArchiveRead<ArticleRecord> read = ArticleByKey(HandleMa, ArticleKey::Code, item.code);
                        // NotFound is accepted and leads to a skipped line; any other failure
                        // stops the whole registration, since the article may well exist.
                        if (!read.found() && read.status != VmxStat::NotFound) {
                            ArchiveStatus = result.status = read.status;
                            ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, at.articleRead);
                            return false;
                        }
                        if (read.found()) {
                            auto& sums = added[read.record->Code];
                            sums.first += Currency::FromInt(1);
                            sums.second += item.price;
                        }
                        // Pushed for missing articles too, so that articles[i] keeps belonging to
                        // items[i] in the write loop.
                        articles.push_back(std::move(read.record));
                    }
                    for (const auto& entry : added) {
                        const std::string& code = entry.first;
                        const auto& sums = entry.second;
                        // The search cannot fail, because each key of `added` comes from a record
                        // that was then put in `articles`. The first asterisk dereferences the
                        // iterator, the second the optional.
                        const ArticleRecord& article =
                            **std::find_if(articles.begin(), articles.end(), [&code](const auto& a) {
                                return a && a->Code == code;
                            });
                        const QString what = QString::fromStdString(code);
                        // Checks the total after the unloading, not just the increase: 10 units
                        // already unloaded and 3 scanned are tested as 13. The value is tested
                        // only when the quantity has passed.
                        std::optional<QString> r = QuantityRefusal(
                            Currency::FromDouble(article.UnloadQuantity) + sums.first,
                            {QStringLiteral("la quantità scaricata dell'articolo %1").arg(what), ValueSign::Any,
                             kAmountLimit});
                        if (!r)
                            r = AmountRefusal(Currency::FromDouble(article.UnloadValue) + sums.second,
                                              {QStringLiteral("il valore scaricato dell'articolo %1").arg(what)});
                        if (r) {
                            result.refusal = *r;
                            return false;
                        }
                    }
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        if (!articles[i]) {
                            ++skipped;  // no longer an article: no movement
                            continue;
                        }
                        StockMovementRecord movement;
                        movement.MovementType = "sc";
                        movement.MovementDate = dateKey.toStdString();
                        movement.DocumentNumber = "0";
                        // Only the code and the category come from the copies read earlier. Their
                        // totals are out of date from the second unit of the same article on, so
                        // they must not be used for writing here.
                        movement.ArticleCode = articles[i]->Code;
                        movement.Quantity = 1;
                        movement.Value = items[i].price.ToDouble();
                        movement.ArticleCategory = articles[i]->Category;
                        QString key;
                        // The movement is inserted first and then applied to the article; a
                        // failure of either leaves the loop with its status kept in the result.
                        if ((result.status = InsertStockMovementInGroup(movement, key, at)) != VmxStat::Ok) return false;
                        if ((result.status = ApplyStockMovementInGroup(movement, 1, true, at)) != VmxStat::Ok)
                            return false;
                        ++movements;
                    }
                    return true;
                };
                if (body()) {
                    ArchiveStatus = result.status = group.Commit();
                    if (result.status != VmxStat::Ok)
                        ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, at.movementInsert);
                    // `written` becomes true only after a successful commit, and the two counts
                    // are handed over only then.
                    result.written = result.status == VmxStat::Ok;
                }
                if (result.written) {
                    result.movements = movements;
                    result.skipped = skipped;
                }
            }
        }
    }
    return result;
}
