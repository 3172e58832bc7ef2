/*
 * Adds up the quantity and value sold for each article over a period, for one customer account or
 * for all, and lays them out as a report to print or preview. The stock movements are walked first
 * and summed in a map by article code; the article archive is then walked to pick the articles to
 * list and supply their descriptions. Both walks use handles of their own, because a callback may
 * run between records. The global ArchiveStatus is read after each opening and set back to Ok at
 * the end.
 */
#include "pricelists/ArticleSalesTotals.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "archive/ArticleRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"
#include "pricelists/MovementStatistics.h"
#include "print/PrintFormat.h"
#include "warehouse/StockMovementList.h"

#include <QDate>

namespace article_sales_totals {
namespace {

// The heading fills this width: a field of 80 and a date of 10 characters.
constexpr int kSoldRuleWidth = 90;
const char* const kSoldMask = "###,###,##0.00";
const char* const kHiddenCategory = "**********";

}  // namespace
}  // namespace article_sales_totals

// Walks the shared handle as it stands, without opening it, and with no callback between records.
std::map<std::string, ArticleSoldTotals> GatherArticleSoldTotals(const QString& fromKey, const QString& toKey,
                                                                  const QString& accountCode)
{
    return GatherArticleSoldTotals(HandleMm, fromKey, toKey, accountCode, {});
}

// The keys are dates already converted by ConvertDateToKey. An empty account code takes the
// movements of all accounts.
std::map<std::string, ArticleSoldTotals> GatherArticleSoldTotals(VmxHandle mm, const QString& fromKey,
                                                                  const QString& toKey, const QString& accountCode,
                                                                  const std::function<void()>& betweenRecords)
{
    std::map<std::string, ArticleSoldTotals> totals;
    const std::string account = accountCode.toStdString();
    WalkStockMovementsByDate(mm, fromKey.toStdString(), toKey.toStdString(), [&](const StockMovementRecord& m) {
        // Called before the filters, so it also runs for movements that are then skipped.
        if (betweenRecords) betweenRecords();
        const int sign = MovementStatisticsSign(MovementStatisticsKind::SoldByArticle, m.MovementType);
        if (sign == 0) return;
        if (!account.empty() && m.AccountCode != account) return;
        // The entry is created only here, after the filters, so an article without a counted
        // movement has none. Quantities of 10 with sign 1 and 3 with sign -1 leave 7.
        ArticleSoldTotals& t = totals[m.ArticleCode];
        t.quantity += Currency::FromDouble(m.Quantity) * sign;
        t.value += Currency::FromDouble(m.Value) * sign;
    });
    return totals;
}

// One nonzero total is enough: 5 pieces out for 100 and 5 back for 90 leave quantity 0 and value
// 10, and the article is listed.
bool ListsArticleSoldTotals(const ArticleRecord& article, const ArticleSoldTotals& totals)
{
    if (article.Category == article_sales_totals::kHiddenCategory) return false;
    return totals.quantity != Currency() || totals.value != Currency();
}

// A shorter name is padded to 30, making 47 characters with the label; a longer one is not cut
// here.
QString ArticleSoldCustomerTitle(const QString& customerName)
{
    return QStringLiteral("VENDUTO CLIENTE: ") + customerName.leftJustified(30);
}

// 27 characters and 20 spaces, the same 47 as the customer title, so the date that follows keeps
// its column.
QString ArticleSoldPeriodTitle() { return QStringLiteral("VENDUTO ARTICOLI MAGAZZINO ") + QString(20, QLatin1Char(' ')); }

QStringList ArticleSoldHeading(const QString& title, const QString& company, const QString& today,
                               const QString& from, const QString& to)
{
    const QString rule = StatisticsRule(article_sales_totals::kSoldRuleWidth);
    const QString titleLine = TextField(StatisticsDateText(today) + QStringLiteral("   ") + title +
                                            QStringLiteral("  Dalla data: "),
                                        80) +
                              from;
    // 40 + 28 + 12 characters make 80, which puts this date under the one of the line above.
    const QString companyLine =
        TextField(company, 40) + QString(28, QLatin1Char(' ')) + QStringLiteral(" Alla data: ") + to;
    return {rule, titleLine, companyLine, rule,
            QStringLiteral("Codice        Descrizione                         Quantità        Valore")};
}

// The fields end at columns 14, 44, 58 and 72; the column titles in ArticleSoldHeading are spaced
// to match, so change them together.
QString ArticleSoldLine(const QString& code, const QString& description, const ArticleSoldTotals& totals)
{
    using namespace article_sales_totals;
    return TextField(code, 14) + TextField(description, 30) + StatisticsNumber(totals.quantity, kSoldMask, 14) +
           StatisticsNumber(totals.value, kSoldMask, 14);
}

namespace article_sales_totals {
namespace {

// The run's own handle of an archive, opened and closed by the archive's
// routines (their failures reported at their positions) but not left in
// the shared handle meanwhile: what runs between the records (a window
// kept alive) finds the shared handle as it was and moves no cursor of the
// run's walk.
class SoldTotalsOwnHandle {
public:
    SoldTotalsOwnHandle(VmxHandle& shared, void (*open)(), void (*close)()) : m_shared(shared), m_close(close)
    {
        // open() leaves its handle in the shared variable, so the old value is set aside and put
        // back afterwards, whether the opening succeeded or not.
        const VmxHandle before = shared;
        shared = 0;
        open();
        m_handle = ArchiveStatus == VmxStat::Ok ? shared : 0;
        shared = before;
    }
    // close() works on the shared variable too, so the own handle is lent to it for the call.
    // After a failed opening there is nothing to close.
    ~SoldTotalsOwnHandle()
    {
        if (!m_handle) return;
        const VmxHandle before = m_shared;
        m_shared = m_handle;
        m_close();
        m_shared = before;
    }
    // A copy would close the same handle a second time.
    SoldTotalsOwnHandle(const SoldTotalsOwnHandle&) = delete;
    SoldTotalsOwnHandle& operator=(const SoldTotalsOwnHandle&) = delete;
    bool ok() const { return m_handle != 0; }
    VmxHandle handle() const { return m_handle; }

private:
    VmxHandle& m_shared;
    void (*m_close)();
    VmxHandle m_handle = 0;
};

}  // namespace
}  // namespace article_sales_totals

StatisticsReport ArticleSoldTotalsReport(const QString& title, const QString& fromDate, const QString& toDate,
                                         const QString& accountCode, const std::function<void()>& betweenRecords)
{
    using namespace article_sales_totals;
    StatisticsReport report;
    report.ruleWidth = kSoldRuleWidth;
    report.heading = ArticleSoldHeading(title, QString::fromStdString(ReadBufferDataz.Name),
                                        QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), fromDate, toDate);
    {
        SoldTotalsOwnHandle mm(HandleMm, &OpenMm, &CloseMm);
        SoldTotalsOwnHandle ma(HandleMa, &OpenMa, &CloseMa);
        // If either archive does not open, the report keeps its heading and has no lines.
        if (mm.ok() && ma.ok()) {
            const std::map<std::string, ArticleSoldTotals> totals = GatherArticleSoldTotals(
                mm.handle(), ConvertDateToKey(fromDate), ConvertDateToKey(toDate), accountCode, betweenRecords);
            std::string key, key2, primaryKey;
            ArticleRecord a;
            // Lines follow the order of this walk, not of the map. Any status other than Ok ends
            // it.
            while (VmxGet(ma.handle(), 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) {
                if (betweenRecords) betweenRecords();
                // The article's primary key has to equal the movement's article code exactly.
                // Movements whose code has no article record enter neither the lines nor the
                // report's totals.
                const auto it = totals.find(primaryKey);
                if (it == totals.end() || !ListsArticleSoldTotals(a, it->second)) continue;
                report.lines << ArticleSoldLine(QString::fromStdString(a.Code), QString::fromStdString(a.Description),
                                                it->second);
                // Added after the filter, so the totals match the listed lines and leave out the
                // hidden category.
                report.quantity += it->second.quantity;
                report.value += it->second.value;
            }
        }
    }
    // Set after the block, whose end closes both archives, so that no status from opening or
    // closing them reaches the caller.
    ArchiveStatus = VmxStat::Ok;
    return report;
}

void PrintArticleSoldTotals(const QString& title, const QString& fromDate, const QString& toDate,
                            const QString& accountCode, bool preview)
{
    PrintStatisticsReport(ArticleSoldTotalsReport(title, fromDate, toDate, accountCode), preview);
}
