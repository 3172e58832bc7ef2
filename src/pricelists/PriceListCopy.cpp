/*
 * Copies or swaps two price columns in one pass over the articles, under locks and inside one
 * group on the article archive. CopyPriceList opens the archive, takes the locks, begins the group
 * and leaves the pass to CopyInGroup, which applies CopyListPrice to each article. The commit
 * follows only when the pass ends well and no price was refused.
 */
#include "pricelists/PriceListCopy.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "archive/ErrorReport.h"
#include "common/ValueLimits.h"
#include "pricelists/ArticleWalk.h"
#include "isam/vmx_record.h"
#include "warehouse/StockMovementWrite.h"

#include <string>
#include <utility>
#include <vector>

namespace price_list_copy {
namespace {

constexpr int kArticleWritePosition = 1824;

// Inside the group: every article read again, its prices copied, checked
// and, when changed, rewritten.
int CopyInGroup(int source, int target, bool swap, PriceListCopyResult& result)
{
    const auto copy = [&](ArticleRecord& a, const std::string&) {
        if (!CopyListPrice(a, source, target, swap)) return ArticleChange::Unchanged;
        // A swap changes both lists, so both are checked; in a plain copy the two hold the same
        // price by now. The first refusal stops the pass, and CopyPriceList then skips the commit.
        for (const int list : {target, source}) {
            if (auto r = AmountRefusal(a.ListPrices[std::size_t(list)],
                                       {QStringLiteral("il prezzo del listino %1 dell'articolo %2")
                                            .arg(list)
                                            .arg(QString::fromStdString(a.Code))})) {
                result.refusal = *r;
                return ArticleChange::Stop;
            }
        }
        return ArticleChange::Changed;
    };
    return RewriteChangedArticles(kArticleCodeOrder, kArticleWritePosition, copy, result.changed);
}

}  // namespace
}  // namespace price_list_copy

// With source 10 and target 8, a copy leaves 10 and 10, a swap 8 and 10. Equal prices, or the same
// list given twice, answer false, and so does an invalid number, with the article untouched.
bool CopyListPrice(ArticleRecord& article, int source, int target, bool swap)
{
    if (!IsPriceListNumber(source) || !IsPriceListNumber(target)) return false;
    double& from = article.ListPrices[std::size_t(source)];
    double& to = article.ListPrices[std::size_t(target)];
    const double aside = to;
    const double oldFrom = from;
    to = from;
    if (swap) from = aside;
    return to != aside || from != oldFrom;
}

PriceListCopyResult CopyPriceList(int source, int target, bool swap)
{
    using namespace price_list_copy;
    PriceListCopyResult result;
    if (!IsPriceListNumber(source) || !IsPriceListNumber(target)) return result;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) {
        result.status = ArchiveStatus;
        return result;
    }
    {
        // The inner block makes the group and then the locks end before CloseMa: the group,
        // declared last, is destroyed first, while the locks are still held.
        ArticleLocks locks(ArticleCodesInCodeOrder());
        if (locks.status() != VmxStat::Ok) {
            result.status = locks.status();
        } else {
            VmxGroup group({HandleMa});
            if (group.Status() != VmxStat::Ok) {
                ArchiveStatus = result.status = group.Status();
                ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kArticleWritePosition);
            } else if ((result.status = CopyInGroup(source, target, swap, result)) == VmxStat::Ok &&
                       result.refusal.isEmpty()) {
                ArchiveStatus = result.status = group.Commit();
                if (result.status != VmxStat::Ok)
                    ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kArticleWritePosition);
                result.written = result.status == VmxStat::Ok;
            }
            // The pass counts its rewrites as it goes; without a commit they do not stand, so the
            // count goes back to 0.
            if (!result.written) result.changed = 0;
        }
    }
    // The status is put back after closing, so the caller finds the outcome of the run whatever
    // CloseMa leaves there.
    const int status = ArchiveStatus;
    CloseMa();
    ArchiveStatus = status;
    return result;
}
