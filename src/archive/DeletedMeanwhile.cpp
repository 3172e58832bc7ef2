#include "archive/DeletedMeanwhile.h"

#include "archive/ArchiveReads.h"

namespace {

QString WithoutOuterBlanks(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

}  // namespace

QString ArticleDeletedMessage(const QString& code)
{
    return QStringLiteral("L'articolo %1 è stato cancellato su un'altra postazione").arg(code.trimmed());
}

QString AccountDeletedMessage(const QString& name, const std::string& kind)
{
    const QString who = kind == "c"   ? QStringLiteral("Il cliente")
                        : kind == "f" ? QStringLiteral("Il fornitore")
                                      : QStringLiteral("Il conto");
    return who + QStringLiteral(" «%1» è stato cancellato su un'altra postazione").arg(name.trimmed());
}

MasterDataCheck FirstArticleDeleted(VmxHandle ma, const std::vector<std::string>& codes)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const QString code = WithoutOuterBlanks(codes[i]);
        if (code.isEmpty()) continue;
        const ArchiveRead<ArticleRecord> read = ArticleByKey(ma, ArticleKey::Code, code);
        if (read.found()) continue;
        if (read.status != VmxStat::NotFound) {
            check.status = read.status;
        } else {
            check.missing = MissingMasterRecord{i, ArticleDeletedMessage(code)};
        }
        return check;
    }
    return check;
}

MasterDataCheck FirstAccountDeleted(VmxHandle pc, const std::vector<NamedAccount>& accounts)
{
    MasterDataCheck check;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const NamedAccount& a = accounts[i];
        if (a.code.isEmpty()) continue;
        const ArchiveRead<AccountRecord> read = AccountByCode(pc, a.code);
        if (read.found()) continue;
        if (read.status != VmxStat::NotFound) {
            check.status = read.status;
        } else {
            check.missing = MissingMasterRecord{i, AccountDeletedMessage(a.name, a.kind)};
        }
        return check;
    }
    return check;
}
