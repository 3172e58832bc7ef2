/*
 * Builds the account lines and article rows that the label window shows. Accounts come from one
 * pass over an index, articles from a ready list narrowed by three filters. The account code
 * closes its line, so it can be cut out again later.
 */
#include "labels/LabelSources.h"

#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "isam/vmx.h"
#include "warehouse/Articles.h"

namespace label_sources {
namespace {

bool FilterPasses(const QString& filter, const QString& value)
{
    return filter.isEmpty() || filter.compare(value, Qt::CaseInsensitive) == 0;
}

}  // namespace
}  // namespace label_sources

QString AccountListLine(const QString& name, const QString& address, const QString& city, const QString& code)
{
    // Padding never cuts: a longer name shifts what follows, but the code stays last.
    return name.leftJustified(31, QLatin1Char(' ')) + address.leftJustified(31, QLatin1Char(' ')) + city +
           QString(50, QLatin1Char(' ')) + code;
}

QString AccountCodeOfListLine(const QString& line)
{
    // Relies on five-character codes; a shorter one would bring blanks along.
    return line.right(5);
}

std::vector<AccountListEntry> LoadAccountList(const QString& kind)
{
    std::vector<AccountListEntry> entries;
    const std::string wanted = kind.toStdString();
    std::string key, key2, primary;
    AccountRecord r;
    // Rewinds first, so the Next calls start from the beginning.
    VmxBOF(HandlePc, 1);
    while (VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
        if (r.AccountKind != wanted) continue;
        const QString code = QString::fromStdString(primary);
        entries.push_back({AccountListLine(QString::fromStdString(r.AccountName), QString::fromStdString(r.Address),
                                           QString::fromStdString(r.City), code),
                           code});
    }
    return entries;
}

std::vector<ArticleGridEntry> LoadArticleGrid(bool byCode, const ArticleGridFilters& filters, const QString& count)
{
    using namespace label_sources;
    std::vector<ArticleGridEntry> rows;
    const QString number = count.trimmed();
    for (const ArticleListRow& a : ArticleListRows(byCode, 1, 2)) {
        // An article must pass all three filters.
        if (!FilterPasses(filters.category, a.category) || !FilterPasses(filters.freeField1, a.freeField1) ||
            !FilterPasses(filters.freeField2, a.freeField2))
            continue;
        rows.push_back({number, a.code, a.description});
    }
    return rows;
}
