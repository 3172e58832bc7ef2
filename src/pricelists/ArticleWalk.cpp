/*
 * Steps through the articles on HandleMa with repeated Next reads, starting before the first
 * record of a key order. One walk hands the records to a visitor, one collects the primary keys,
 * and one lets a callback alter the records in memory. That last one works in two passes: altered
 * copies are gathered during the walk and written back after it.
 */
#include "pricelists/ArticleWalk.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

#include <utility>

VmxStatus ForEachArticleInOrder(int keyNumber,
                                const std::function<void(const ArticleRecord&, const std::string& primaryKey)>& visit)
{
    VmxStatus status = VmxBOF(HandleMa, keyNumber);
    if (status != VmxStat::Ok) return status;
    std::string key, key2, primaryKey;
    ArticleRecord article;
    for (;;) {
        status = VmxGet(HandleMa, keyNumber, VmxOp::Next, key, key2, primaryKey, article);
        if (status != VmxStat::Ok) return status;
        visit(article, primaryKey);
    }
}

std::vector<std::string> ArticleCodesInCodeOrder()
{
    std::vector<std::string> codes;
    std::string key, key2, primaryKey;
    ArticleRecord a;
    VmxBOF(HandleMa, 0);
    while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) codes.push_back(primaryKey);
    return codes;
}

int RewriteChangedArticles(int keyNumber, int errorPosition,
                           const std::function<ArticleChange(ArticleRecord&, const std::string& primaryKey)>& change,
                           int& rewritten)
{
    rewritten = 0;
    std::vector<std::pair<std::string, ArticleRecord>> changed;
    std::string key, key2, primaryKey;
    ArticleRecord a;
    VmxStatus s = VmxBOF(HandleMa, keyNumber);
    while (s == VmxStat::Ok) {
        s = VmxGet(HandleMa, keyNumber, VmxOp::Next, key, key2, primaryKey, a);
        if (s != VmxStat::Ok) break;
        const ArticleChange answer = change(a, primaryKey);
        if (answer == ArticleChange::Stop) return VmxStat::Ok;
        // A copy is stored, because the next read fills `a` again. Nothing is written yet, so a
        // later Stop can still leave the archive untouched.
        if (answer == ArticleChange::Changed) changed.emplace_back(primaryKey, a);
    }
    // NotFound is the normal end of the walk. A VmxBOF that failed comes here too, as the loop is
    // then skipped.
    if (s != VmxStat::NotFound) {
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, errorPosition);
        return s;
    }
    // A failed write returns at once with `rewritten` still 0, though articles before it may
    // already have been put; hence the open group asked of the caller.
    for (const auto& [code, article] : changed) {
        ArchiveStatus = VmxPut(HandleMa, code, article, VmxMode::Replace);
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, errorPosition);
            return ArchiveStatus;
        }
    }
    rewritten = int(changed.size());
    return VmxStat::Ok;
}
