#include "pricelists/SalesOffer.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "pricelists/ArticleWalk.h"
#include "isam/vmx_record.h"
#include "warehouse/StockMovementWrite.h"

#include <cmath>
#include <map>
#include <utility>
#include <string>

namespace sales_offer {
namespace {

constexpr int kArticleWritePosition = 1199;
constexpr int kOfferReadPosition = 3398;
constexpr int kOfferWritePosition = 3399;

double DiscountIn(const std::map<std::string, double>& discounts, const std::string& code)
{
    const auto it = discounts.find(code);
    return it == discounts.end() ? 0.0 : it->second;
}

// Inside the group, before anything is written: the discounts the window
// changed since its load that another workstation changed too, to another
// value (`clash`, naming the article and the other's discount), but for
// those the operator already chose to go over at the value stored now
// (`seen`, which receives every discount read). Answers 0 or the failed
// status of the walk.
int OfferDiscountClashes(const std::map<std::string, double>& listed, const std::map<std::string, double>& read,
                         std::map<std::string, double>& seen, QStringList& clash)
{
    std::map<std::string, double> now;
    const VmxStatus walked = ForEachArticleInOrder(0, [&](const ArticleRecord& a, const std::string& primaryKey) {
        now[primaryKey] = a.OfferDiscount;
        const double mine = DiscountIn(listed, primaryKey), loaded = DiscountIn(read, primaryKey);
        if (mine == loaded || a.OfferDiscount == loaded || a.OfferDiscount == mine) return;
        const auto answered = seen.find(primaryKey);
        if (answered != seen.end() && answered->second == a.OfferDiscount) return;
        clash << QStringLiteral("Sconto dell'articolo %1: %2")
                     .arg(QString::fromStdString(primaryKey).trimmed(),
                          a.OfferDiscount == 0 ? QStringLiteral("(nessuno)") : OfferDiscountText(a.OfferDiscount));
    });
    seen = std::move(now);
    return walked == VmxStat::NotFound ? VmxStat::Ok : walked;
}

// Inside the group: the new offer discount of every article whose discount
// changes, then written; with `read` (the discounts as the window loaded
// them) an article's discount the window did not change keeps the one
// stored now. Answers 0 or the failed status (reported).
int RewriteOfferDiscounts(const std::map<std::string, double>& listed,
                          const std::optional<std::map<std::string, double>>& read)
{
    const auto discount = [&](ArticleRecord& a, const std::string& primaryKey) {
        const double value = DiscountIn(listed, primaryKey);
        if (read && DiscountIn(*read, primaryKey) == value) return ArticleChange::Unchanged;
        if (a.OfferDiscount == value) return ArticleChange::Unchanged;
        a.OfferDiscount = value;
        return ArticleChange::Changed;
    };
    int rewritten = 0;
    return RewriteChangedArticles(0, kArticleWritePosition, discount, rewritten);
}

// Inside the group: record "1" of `fx` rewritten with the new offer, its
// spare members kept. Answers 0 or the failed status (reported).
int RewriteOfferRecord(const SalesOfferInput& input)
{
    std::string key = "1", key2, primaryKey;
    SalesOfferRecord stored;
    ArchiveStatus = VmxGet(HandleFx, 0, VmxOp::Find, key, key2, primaryKey, stored);
    if (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound) {
        ReportArchiveError(ArchiveOp::Read, SalesOfferRecord::kArchiveNumber, kOfferReadPosition);
        return ArchiveStatus;
    }
    SalesOfferRecord offer;
    offer.OfferStartDate = ConvertDateToKey(input.startDate).toStdString();
    offer.OfferEndDate = ConvertDateToKey(input.endDate).toStdString();
    offer.OfferRule = input.rule;
    offer.OfferDefaultDiscount = static_cast<std::int16_t>(Val(input.defaultDiscount.trimmed()));
    offer.OfferRegistered = 1.0;
    offer.OfferSpareNumber = stored.OfferSpareNumber;
    offer.OfferSpareText1 = stored.OfferSpareText1;
    offer.OfferSpareText2 = stored.OfferSpareText2;
    ArchiveStatus = VmxPut(HandleFx, "1", offer, VmxMode::Store);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Write, SalesOfferRecord::kArchiveNumber, kOfferWritePosition);
        return ArchiveStatus;
    }
    return VmxStat::Ok;
}

}  // namespace
}  // namespace sales_offer

std::vector<OfferArticleRow> LoadOfferArticles(const BelowMinimumFilters& filters, OfferArticleOrder order,
                                               bool storedDiscounts, std::map<std::string, double>* discountsRead)
{
    if (discountsRead) discountsRead->clear();
    std::vector<OfferArticleRow> rows;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return rows;
    const int keyNumber = order == OfferArticleOrder::ByCode ? 1 : 4;
    std::string key, key2, primaryKey;
    ArticleRecord a;
    // A read that does not answer 0 ends the walk: a failing read is never
    // repeated without end.
    while (VmxGet(HandleMa, keyNumber, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) {
        if (discountsRead) (*discountsRead)[primaryKey] = a.OfferDiscount;
        if (!PassesBelowMinimumFilters(a, filters)) continue;
        rows.push_back({storedDiscounts ? OfferDiscountText(a.OfferDiscount) : QString(),
                        QString::fromStdString(a.Code), QString::fromStdString(a.Description)});
    }
    CloseMa();
    return rows;
}

QString OfferDiscountText(double discount)
{
    if (discount == 0 || !std::isfinite(discount)) return QString();
    return QString::number(discount, 'g', 15);
}

double OfferDiscountValue(const QString& cell)
{
    QString number;
    bool point = false;
    for (const QChar c : cell) {
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number += c;
        } else {
            break;
        }
    }
    if (number.isEmpty() || number == QLatin1String(".")) return 0;
    return number.toDouble();
}

std::optional<QString> SalesOfferRefusal(const SalesOfferInput& input)
{
    if (auto r = AmountRefusal(Val(input.defaultDiscount.trimmed()),
                               {QStringLiteral("lo sconto dell'offerta"), ValueSign::NotNegative,
                                kOfferDiscountLimit}))
        return r;
    for (const OfferArticleRow& row : input.rows) {
        if (auto r = AmountRefusal(OfferDiscountValue(row.discount),
                                   {QStringLiteral("lo sconto dell'articolo %1").arg(row.code),
                                    ValueSign::NotNegative, kOfferDiscountLimit}))
            return r;
    }
    return std::nullopt;
}

namespace sales_offer {
namespace {

// One attempt of the registration under the articles' locks, in one group:
// written, or nothing written when `clash` names a discount to ask about.
SalesOfferResult OfferAttempt(const SalesOfferInput& input, const std::map<std::string, double>& listed,
                              std::map<std::string, double>& seen, QStringList& clash)
{
    SalesOfferResult result;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) {
        result.status = ArchiveStatus;
        return result;
    }
    {
        ArticleLocks locks(ArticleCodesInCodeOrder());
        if (locks.status() != VmxStat::Ok) {
            result.status = locks.status();
        } else {
            OpenFx();  // creates the archive with its empty record when missing
            if (ArchiveStatus != VmxStat::Ok) {
                result.status = ArchiveStatus;
            } else {
                {
                    VmxGroup group({HandleMa, HandleFx});
                    if (group.Status() != VmxStat::Ok) {
                        ArchiveStatus = result.status = group.Status();
                        ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kArticleWritePosition);
                    } else if (input.discountsRead &&
                               (result.status = OfferDiscountClashes(listed, *input.discountsRead, seen, clash)) !=
                                   VmxStat::Ok) {
                        ArchiveStatus = result.status;
                        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kArticleWritePosition);
                    } else if (clash.isEmpty() &&
                               (result.status = RewriteOfferDiscounts(listed, input.discountsRead)) == VmxStat::Ok &&
                               (result.status = RewriteOfferRecord(input)) == VmxStat::Ok) {
                        ArchiveStatus = result.status = group.Commit();
                        if (result.status != VmxStat::Ok)
                            ReportArchiveError(ArchiveOp::Write, SalesOfferRecord::kArchiveNumber,
                                               kOfferWritePosition);
                        result.written = result.status == VmxStat::Ok;
                    }
                }
                const int status = ArchiveStatus;
                CloseFx();
                ArchiveStatus = status;
            }
        }
    }
    const int status = ArchiveStatus;
    CloseMa();
    ArchiveStatus = status;
    return result;
}

}  // namespace
}  // namespace sales_offer

SalesOfferResult RegisterSalesOffer(const SalesOfferInput& input, const ChangedElsewhereQuestion& ask)
{
    using namespace sales_offer;
    SalesOfferResult result;
    for (const auto& [date, which] : {std::pair{&input.startDate, SalesOfferResult::RefusedDate::Start},
                                      std::pair{&input.endDate, SalesOfferResult::RefusedDate::End}}) {
        if (IsStorableDate(*date)) continue;
        result.refusal = InvalidDateMessage();
        result.refusedDate = which;
        return result;
    }
    if (auto r = SalesOfferRefusal(input)) {
        result.refusal = *r;
        return result;
    }
    std::map<std::string, double> listed;
    for (const OfferArticleRow& row : input.rows) listed[row.code.toStdString()] = OfferDiscountValue(row.discount);

    // Asked with every lock and the group let go; an overwrite runs the
    // attempt again, which asks again about a discount changed once more.
    std::map<std::string, double> seen;
    for (;;) {
        QStringList clash;
        result = OfferAttempt(input, listed, seen, clash);
        if (clash.isEmpty()) break;
        if (!ask(ChangedElsewhere{QStringLiteral("l'offerta di vendita"), clash})) {
            result.kept = seen;
            ArchiveStatus = VmxStat::Ok;
            return result;
        }
    }
    if (result.written) ReadOffer();
    return result;
}
