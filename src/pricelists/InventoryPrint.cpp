/*
 * Builds the inventory as text in memory and then sends it to the print. PrintInventory opens the
 * article archive, has InventoryLines walk it, and closes it before the first row is printed. For
 * each article the walk applies the filters, computes the value, formats a line and adds to the
 * totals. The valuation chosen also decides the column layout, so the heading, article line and
 * total line must be changed together.
 */
#include "pricelists/InventoryPrint.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "pricelists/ArticleWalk.h"
#include "pricelists/PriceListUpdate.h"
#include "print/PrintFormat.h"
#include "print/ReportPrint.h"

namespace inventory_print {
namespace {

const QString kNumberMask = QStringLiteral("###,###,##0.00");

// An empty filter lets every article through. Otherwise the whole field must match, capitals or
// not: "viti" matches "VITI" but not "VITI INOX".
bool SameWholeText(const QString& filter, const std::string& field)
{
    return filter.isEmpty() || filter.toUpper() == QString::fromStdString(field).toUpper();
}

// A number right-aligned in `width` columns; one too long for them fills
// them with "*" rather than showing a cut figure.
QString NumberCell(double value, int width)
{
    return AmountTextField(Format(value, kNumberMask), width, true);
}

}  // namespace
}  // namespace inventory_print

// All the conditions must hold together. With onlyInStock off, articles with zero or negative
// stock are listed too.
bool InventorySelects(const ArticleRecord& a, const InventoryFilters& f)
{
    return inventory_print::SameWholeText(f.category, a.Category) &&
           inventory_print::SameWholeText(f.freeField1, a.FreeField1) &&
           inventory_print::SameWholeText(f.freeField2, a.FreeField2) && !IsHiddenCategory(a.Category) &&
           (!f.onlyInStock || a.StockQuantity > 0);
}

// The value starts at 0 and stays so when the chosen average has no quantity to divide by; the
// stock is still reported. Only the weighted average cost sets unitCost.
InventoryValue InventoryValueOf(const ArticleRecord& a, InventoryValuation valuation)
{
    InventoryValue v;
    v.stock = a.StockQuantity;
    switch (valuation) {
    case InventoryValuation::LastPurchasePrice:
        // A negative last purchase price counts as 0, so it cannot turn the value of a positive
        // stock negative.
        v.value = v.stock * (a.LastPurchasePrice > 0 ? a.LastPurchasePrice : 0);
        break;
    case InventoryValuation::AveragePurchasePrice:
        // The average is the loaded value over the loaded quantity: 30 pieces loaded for 360 give
        // 12 each, so a stock of 20 is worth 240. The initial quantity and value play no part
        // here.
        if (a.LoadQuantity != 0) v.value = a.LoadValue / a.LoadQuantity * v.stock;
        break;
    case InventoryValuation::AverageSalePrice:
        if (a.UnloadQuantity != 0) v.value = a.UnloadValue / a.UnloadQuantity * v.stock;
        break;
    case InventoryValuation::WeightedAverageCost: {
        // The initial stock joins the loads in the average. With 10 pieces for 100 at the start
        // and 30 loaded for 360, the unit cost is 460 / 40 = 11.5, and a stock of 20 is worth 230.
        const double q = a.InitialQuantity + a.LoadQuantity;
        if (q != 0) {
            v.unitCost = (a.InitialValue + a.LoadValue) / q;
            v.value = v.stock * v.unitCost;
        }
        break;
    }
    }
    return v;
}

QString InventoryRule()
{
    return QString(95, QChar(0x00AF));
}

QStringList InventoryHeading(InventoryValuation valuation, const QString& company, const QString& today)
{
    const bool weighted = valuation == InventoryValuation::WeightedAverageCost;
    QString columns;
    switch (valuation) {
    case InventoryValuation::LastPurchasePrice:
        columns = QStringLiteral("Codice        Descrizione                          Esistenza           Valore (ult. prezzo acq.)");
        break;
    case InventoryValuation::AveragePurchasePrice:
        columns = QStringLiteral("Codice        Descrizione                          Esistenza           Valore (prezzo medio acq.)");
        break;
    case InventoryValuation::AverageSalePrice:
        columns = QStringLiteral("Codice        Descrizione                          Esistenza           Valore (prezzo medio vend.)");
        break;
    case InventoryValuation::WeightedAverageCost:
        columns = QStringLiteral("Codice        Descrizione                        Esistenza     Val.unit.        Valore");
        break;
    }
    return {InventoryRule(),
            QStringLiteral("Data: ") + today + QString(8, QLatin1Char(' ')) +
                (weighted ? QStringLiteral("INVENTARIO DI MAGAZZINO (al costo medio ponderato)")
                          : QStringLiteral("INVENTARIO DI MAGAZZINO ")),
            company, InventoryRule(), columns};
}

// The weighted layout gives up one column of description and narrows the figures to make room for
// the unit cost: 14 + 30 + 14 + 14 + 14 = 86 columns, against 14 + 31 + 15 + 17 = 77 for the
// others.
QString InventoryLine(const ArticleRecord& a, InventoryValuation valuation, const InventoryValue& v)
{
    using inventory_print::NumberCell;
    const QString code = QString::fromStdString(a.Code);
    const QString description = QString::fromStdString(a.Description);
    if (valuation == InventoryValuation::WeightedAverageCost)
        return TextField(code, 14) + TextField(description, 30) + NumberCell(v.stock, 14) +
               NumberCell(v.unitCost, 14) + NumberCell(v.value, 14);
    return TextField(code, 14) + TextField(description, 31) + NumberCell(v.stock, 15) + NumberCell(v.value, 17);
}

QString InventoryTotalLine(InventoryValuation valuation, double stockTotal, double valueTotal)
{
    using inventory_print::NumberCell;
    // The blanks cover code and description (14 + 30 = 44, or 14 + 31 = 45 below), so the totals
    // end under their columns. The value cell is 28 wide here because it also spans the unit cost
    // column, which has no total.
    if (valuation == InventoryValuation::WeightedAverageCost)
        return QString(44, QLatin1Char(' ')) + NumberCell(stockTotal, 14) + NumberCell(valueTotal, 28);
    return QString(45, QLatin1Char(' ')) + NumberCell(stockTotal, 15) + NumberCell(valueTotal, 17);
}

InventoryBody InventoryLines(const InventoryFilters& filters, InventoryValuation valuation)
{
    InventoryBody body;
    double stockTotal = 0, valueTotal = 0;
    ForEachArticleInOrder(kArticleCodeOrder, [&](const ArticleRecord& a, const std::string&) {
        if (!InventorySelects(a, filters)) return;
        const InventoryValue v = InventoryValueOf(a, valuation);
        body.lines << InventoryLine(a, valuation, v);
        // The sums take the values before formatting, so two articles worth 0.004 each print as
        // 0.00 while the total shows 0.01.
        stockTotal += v.stock;
        valueTotal += v.value;
    });
    body.total = InventoryTotalLine(valuation, stockTotal, valueTotal);
    return body;
}

void PrintInventory(const InventoryFilters& filters, InventoryValuation valuation, bool preview)
{
    const QStringList heading = InventoryHeading(valuation, QString::fromStdString(ReadBufferDataz.Name), Today);
    OpenMa();
    const bool open = ArchiveStatus == VmxStat::Ok;
    // When the archive does not open, the print still goes ahead with the heading and a total line
    // of zeros, and CloseMa is skipped.
    const InventoryBody body =
        open ? InventoryLines(filters, valuation) : InventoryBody{{}, InventoryTotalLine(valuation, 0, 0)};
    if (open) CloseMa();
    // The heading is captured by value and ignores the page number, so it is the same on every
    // page.
    ReportPrint report(preview, [heading](int) { return heading; }, {InventoryRule()});
    for (const QString& line : body.lines) report.AddRow(line);
    // The last article line, the rule and the total stay on one page.
    report.Finish({InventoryRule(), body.total});
}
