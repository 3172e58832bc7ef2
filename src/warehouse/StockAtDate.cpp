/*
 * Works out the stock of the articles at a limit date and prints it as a fixed-width list.
 * ComputeStockAtDate first sums the movements up to the limit by article code, then walks the
 * articles and joins those that pass the filters with their sums. PrintStockAtDate turns such rows
 * into lines and closes with the totals. The archives are reached through shared handles and
 * ArchiveStatus, which is read straight after each open.
 */
#include "warehouse/StockAtDate.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "print/ReportPrint.h"
#include "warehouse/StockMovementList.h"

#include <QDate>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The sum of the columns: 13 for the code, then 14 + 14 + 13 + 14 + 13 + 14 = 82 for the six
// numbers. A changed width in StockAtDateNumbers or StockAtDateLine has to be carried over here
// and into the heading text.
constexpr int kStockAtDateWidth = 95;

struct StockAtDateSums {
    double loads = 0;
    double customerReturns = 0;
    double unloads = 0;
    double supplierReturns = 0;
};

QString StockAtDateNumber(double value, int width)
{
    return FitRight(Format(value, QStringLiteral("###,###,##0.00")), width);
}

// Shared by the article lines and the total line, which keeps the totals under their columns.
QString StockAtDateNumbers(const StockAtDateRow& r)
{
    return StockAtDateNumber(r.initial, 14) + StockAtDateNumber(r.loads, 14) +
           StockAtDateNumber(r.customerReturns, 13) + StockAtDateNumber(r.unloads, 14) +
           StockAtDateNumber(r.supplierReturns, 13) + StockAtDateNumber(r.existence(), 14);
}

// The whole field is compared, without regard to case: "ab" passes "AB" but not "ABC".
bool StockFilterPasses(const QString& filter, const std::string& field)
{
    if (filter.isEmpty()) return true;
    return filter.toUpper() == QString::fromStdString(field).toUpper();
}

// Every movement up to the limit, summed by article code in capitals: one
// pass over the movement archive in the order it is stored.
std::unordered_map<std::string, StockAtDateSums> SumMovementsUpTo(const std::string& limit)
{
    std::unordered_map<std::string, StockAtDateSums> sums;
    OpenMm();
    if (ArchiveStatus != VmxStat::Ok) return sums;
    const std::vector<VmxField>* layout = VmxLayoutOf(HandleMm);
    if (layout) {
        StockMovementRecord m;
        std::string encoded;
        // One long engine call over every movement: beside a window kept
        // alive (common/StayAlive.h); it touches only what is its own.
        const VmxHandle movements = HandleMm;
        // The records come in stored order, not by date, so one past the limit is skipped with
        // true and the pass goes on; only false ends it. RunBeside returns after the work is done,
        // as the sums are read right after it.
        RunBeside([&] { VmxScan(movements, [&](std::string_view record) {
            encoded.assign(record);
            if (!VmxDecodeRecord(*layout, encoded, m)) return false;  // a damaged record ends the pass
            if (m.MovementDate > limit) return true;
            // A pointer to member picks the sum to raise: 5 pieces of type "sg" add 5 to unloads,
            // just like "sc". Other types leave it null and are not counted.
            double StockAtDateSums::*column = nullptr;
            if (m.MovementType == "ca") column = &StockAtDateSums::loads;
            else if (m.MovementType == "sc" || m.MovementType == "sg") column = &StockAtDateSums::unloads;
            else if (m.MovementType == "rc") column = &StockAtDateSums::customerReturns;
            else if (m.MovementType == "rf") column = &StockAtDateSums::supplierReturns;
            if (!column) return true;
            // The capitals make "ab1" and "AB1" one article; ComputeStockAtDate must build its
            // lookup key the same way. A code seen for the first time starts from zero sums.
            sums[QString::fromStdString(m.ArticleCode).toUpper().toStdString()].*column += m.Quantity;
            return true;
        }); });
    }
    CloseMm();
    return sums;
}

}  // namespace

std::vector<StockAtDateRow> ComputeStockAtDate(const QString& limitKey, const StockAtDateFilters& filters,
                                               const std::function<void()>& articleRead)
{
    std::vector<StockAtDateRow> rows;
    // The movement archive is read and closed before the articles are opened, so the walk below
    // needs just one lookup in memory per article.
    const std::unordered_map<std::string, StockAtDateSums> sums = SumMovementsUpTo(limitKey.toStdString());
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return rows;
    VmxBOF(HandleMa, 0);
    ArticleRecord a;
    std::string key, key2, primaryKey;
    while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) {
        // Called before the filters, so it counts the articles read and not the rows made; over a
        // full walk that is the number CountArticles gives.
        if (articleRead) articleRead();
        if (!StockFilterPasses(filters.category, a.Category) || !StockFilterPasses(filters.freeField1, a.FreeField1) ||
            !StockFilterPasses(filters.freeField2, a.FreeField2))
            continue;
        StockAtDateRow row;
        row.code = QString::fromStdString(a.Code);
        row.initial = a.InitialQuantity;
        const auto found = sums.find(QString::fromStdString(a.Code).toUpper().toStdString());
        // An article without movements up to the limit keeps its initial quantity and the row's
        // default sums.
        if (found != sums.end()) {
            row.loads = found->second.loads;
            row.customerReturns = found->second.customerReturns;
            row.unloads = found->second.unloads;
            row.supplierReturns = found->second.supplierReturns;
        }
        rows.push_back(row);
    }
    CloseMa();
    // The walk ends on a status other than Ok; callers find 0 after it, while a failed open
    // returns earlier and leaves its own status standing.
    ArchiveStatus = 0;
    return rows;
}

// The code stays empty, and the total's existence comes from the summed columns through the same
// existence() as in each row.
StockAtDateRow StockAtDateTotals(const std::vector<StockAtDateRow>& rows)
{
    StockAtDateRow t;
    for (const StockAtDateRow& r : rows) {
        t.initial += r.initial;
        t.loads += r.loads;
        t.customerReturns += r.customerReturns;
        t.unloads += r.unloads;
        t.supplierReturns += r.supplierReturns;
    }
    return t;
}

QString StockAtDateRule() { return QString(kStockAtDateWidth, QChar(0x00AF)); }

QStringList StockAtDateHeading(const QString& today, const QString& typedDate, const QString& company)
{
    return {StockAtDateRule(),
            QStringLiteral("Data: ") + today + QString(10, QLatin1Char(' ')) + QStringLiteral("MAGAZZINO AL ") + typedDate,
            company, StockAtDateRule(),
            QStringLiteral("Codice              Es.iniz.       Carico   Reso clien.      Scarico   Reso forn.     Esistenza")};
}

QString StockAtDateLine(const StockAtDateRow& row)
{
    // The last argument cuts a code longer than 13 characters, so the numbers never shift to the
    // right.
    return row.code.leftJustified(13, QLatin1Char(' '), true) + StockAtDateNumbers(row);
}

QString StockAtDateTotalLine(const StockAtDateRow& totals)
{
    return QString(13, QLatin1Char(' ')) + StockAtDateNumbers(totals);
}

// Walks the whole archive without filters, so it costs a full read; it gives 0 when the archive
// does not open.
int CountArticles()
{
    int count = 0;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return 0;
    VmxBOF(HandleMa, 0);
    ArticleRecord a;
    std::string key, key2, primaryKey;
    while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) ++count;
    CloseMa();
    ArchiveStatus = 0;
    return count;
}

void PrintStockAtDate(const QString& typedDate, const std::vector<StockAtDateRow>& rows, bool preview)
{
    const QStringList heading =
        StockAtDateHeading(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), typedDate,
                           QString::fromStdString(ReadBufferDataz.Name));
    // The heading function ignores its argument and holds its own copy of the lines, so every call
    // gives the same heading.
    ReportPrint report(preview, [heading](int) { return heading; }, {StockAtDateRule()});
    for (const StockAtDateRow& r : rows) report.AddRow(StockAtDateLine(r));
    report.Finish({StockAtDateRule(), StockAtDateTotalLine(StockAtDateTotals(rows))});
}
