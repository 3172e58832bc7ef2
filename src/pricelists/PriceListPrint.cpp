/*
 * Turns a print request into fixed-width text and sends it to a report. PrintPriceList builds the
 * title and heading, opens the article archive, has PriceListLines walk it and hands the finished
 * lines to a ReportPrint. The functions for titles, cells and lines work on their arguments alone;
 * the date, company name, decimals and archive status are shared state read in PrintPriceList.
 * PriceListLines needs the archive open before it is called.
 */
#include "pricelists/PriceListPrint.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "pricelists/ArticleWalk.h"
#include "print/ReportPrint.h"

#include <cfenv>
#include <cmath>

namespace price_list_print {
namespace {

constexpr int kRuleWidth = 65;
constexpr int kPriceWidth = 14;

}  // namespace
}  // namespace price_list_print

QString PriceListRule()
{
    return QString(price_list_print::kRuleWidth, QChar(0x00AF));
}

QString PriceListColumnHeading()
{
    // The captions stand over the columns PriceListLine fills, the description starting after 14
    // characters, so a change of width there needs one here.
    return QStringLiteral("Codice        Descrizione                            Prezzo");
}

QString PriceListTitle(const QString& today, const QString& listText, const PriceListFilters& f)
{
    return QStringLiteral("Data: ") + today + QString(8, QLatin1Char(' ')) + QStringLiteral("LISTINO PREZZI:") +
           listText + QStringLiteral("  ") + f.category + QLatin1Char(' ') + f.freeField1 + QLatin1Char(' ') +
           f.freeField2;
}

QString ComputedPriceListTitle(const QString& today, const QString& heading)
{
    // Half to even, as the blanks of a centred heading always were counted.
    const double blanks = std::nearbyint(15.0 - double(heading.size()) / 2.0);
    // A heading of 5 characters gives 12.5 and so 12 blanks, one of 7 gives 11.5 and also 12. Past
    // 30 characters the count is no longer positive and no blanks are added.
    return QStringLiteral("Data: ") + today + QString(7, QLatin1Char(' ')) +
           QString(blanks > 0 ? int(blanks) : 0, QLatin1Char(' ')) + heading;
}

QStringList PriceListHeading(const QString& title, const QString& company)
{
    return {PriceListRule(), title, company, PriceListRule(), PriceListColumnHeading()};
}

QString PriceListPriceCell(double price, int decimals)
{
    if (decimals > 5) return QString(price_list_print::kPriceWidth, QLatin1Char(' '));
    if (decimals < 2) decimals = 2;
    const QString text = Format(price, QStringLiteral("###,###,##0.") + QString(decimals, QLatin1Char('0')));
    // With 2 decimals the mask is 14 characters, so 999,999,999.99 just fills the cell.
    return text.rightJustified(price_list_print::kPriceWidth, QLatin1Char(' '), true);
}

QString PriceListLine(const QString& code, const QString& description, const QString& priceCell)
{
    return code.leftJustified(14, QLatin1Char(' '), true) + description.leftJustified(31, QLatin1Char(' '), true) +
           priceCell;
}

QStringList PriceListLines(const PriceListPrintRequest& r, int decimals)
{
    QStringList lines;
    // The number indexes ListPrices directly, so one out of range must stop here, giving no lines.
    if (r.list < 0 || r.list > kLastPriceList) return lines;
    const std::size_t n = std::size_t(r.list);
    const bool byDescription = r.descriptionOrder && !r.alternativeDescription;
    ForEachArticleInOrder(byDescription ? kArticleDescriptionOrder : kArticleCodeOrder,
                          [&](const ArticleRecord& a, const std::string&) {
        // An empty filter takes every article, a typed one must equal the whole field, ignoring
        // case. The hidden category stays out even when it is the filter typed.
        if (!MatchesPriceListFilters(a, r.filters) || IsHiddenCategory(a.Category)) return;
        double price = a.ListPrices[n];
        // Under Cents, 29.25 with +10 % is 32.175 and prints as 32.18. The positive-price test is
        // not reached for a computed list.
        if (r.computed)
            price = ComputeListPrice(price, r.percents, r.rounding);
        else if (r.onlyPositivePrices && !(price > 0))
            return;
        lines << PriceListLine(QString::fromStdString(a.Code),
                               QString::fromStdString(r.alternativeDescription ? a.AlternativeDescription
                                                                               : a.Description),
                               PriceListPriceCell(price, decimals));
    });
    return lines;
}

void PrintPriceList(const PriceListPrintRequest& r, bool preview)
{
    const QString title = r.computed ? ComputedPriceListTitle(Today, r.heading)
                                     : PriceListTitle(Today, r.listText, r.filters);
    const QStringList heading = PriceListHeading(title, QString::fromStdString(ReadBufferDataz.Name));
    OpenMa();
    // Kept in a local because it also decides the close below. If the opening failed, the report
    // still holds the heading and the closing rule.
    const bool open = ArchiveStatus == VmxStat::Ok;
    const QStringList lines = open ? PriceListLines(r, ReadBufferParam.UnitPriceDecimals) : QStringList();
    ReportPrint report(preview, [heading](int) { return heading; }, {PriceListRule()});
    for (const QString& line : lines) report.AddRow(line);
    // The closing rule goes through the page check of the last line: a
    // page filled by it is followed by one holding the heading and the rule.
    report.AddRow(PriceListRule());
    // The rows are all in memory by now, so the archive need not stay open while the report
    // finishes.
    if (open) CloseMa();
    report.Finish();
}
