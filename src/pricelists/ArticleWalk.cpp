#include "pricelists/ArticleWalk.h"

#include "archive/Archives.h"
#include "isam/vmx_record.h"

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
