/*
 * Adds up one article's stock movements by month and turns the sums into the texts of a
 * twelve-month table with totals. Both year functions hand an open movement archive to the same
 * walk, which passes each of the article's movements through the sign rule into MonthlyFigures.
 * Those figures then become StatisticsColumns, and the sheet writer lays two such columns side by
 * side. Archive calls report through the shared ArchiveStatus, so each result must be tested
 * before the next call replaces it.
 */
#include "warehouse/ArticleStatistics.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "platform/SheetControl.h"

#include <cmath>

int StatisticsMovementSign(StatisticsChoice choice, const std::string& type)
{
    // The choice picks one pair of type codes, so a movement of the other pair falls through to 0:
    // "ca" counts +1 for Bought and 0 for Sold.
    const char* added = choice == StatisticsChoice::Sold ? "sc" : "ca";
    const char* subtracted = choice == StatisticsChoice::Sold ? "rc" : "rf";
    if (type == added) return 1;
    if (type == subtracted) return -1;
    return 0;
}

void CountStatisticsMovement(MonthlyFigures& figures, const StockMovementRecord& movement,
                             StatisticsChoice choice)
{
    const int sign = StatisticsMovementSign(choice, movement.MovementType);
    if (sign == 0) return;
    // The month is read from the fifth and sixth characters, so "20240315" gives "03" and counts
    // in element 3. A shorter date is passed over, which also keeps substr from throwing. The year
    // is not looked at: it is settled by which archive is being walked.
    if (movement.MovementDate.size() < 6) return;
    const int month = int(Val(QString::fromStdString(movement.MovementDate.substr(4, 2))));
    if (month < 1 || month > 12) return;
    // The sign applies to quantity and value alike: a customer return of 3 pieces worth 30 lowers
    // its month by 3 and by 30.
    figures.quantities[size_t(month)] += sign * movement.Quantity;
    figures.values[size_t(month)] += sign * movement.Value;
}

void GatherArticleMovements(VmxHandle handle, const std::string& articleCode, StatisticsChoice choice,
                            MonthlyFigures& figures)
{
    std::string key = articleCode, key2, primaryKey;
    StockMovementRecord m;
    ArchiveStatus = VmxGet(handle, 4, VmxOp::Find, key, key2, primaryKey, m);
    // The first movement is counted here because the loop below begins with Next and would
    // otherwise miss it.
    if (ArchiveStatus == 0 && m.ArticleCode == articleCode) CountStatisticsMovement(figures, m, choice);
    // A failed find still leaves the position for the next read (the first
    // movement with a greater code); any other failure ends the walk, so a
    // damaged or unopened archive never keeps it going.
    if (ArchiveStatus != 0 && ArchiveStatus != VmxStat::NotFound) return;
    for (;;) {
        ArchiveStatus = VmxGet(handle, 4, VmxOp::Next, key, key2, primaryKey, m);
        if (ArchiveStatus != 0) return;
        // The index keeps an article's movements together, so the first other code means that
        // there are no more.
        if (m.ArticleCode != articleCode) return;
        CountStatisticsMovement(figures, m, choice);
    }
}

MonthlyFigures WorkingYearStatistics(const QString& articleCode, StatisticsChoice choice)
{
    MonthlyFigures figures;
    OpenMm();
    if (ArchiveStatus != 0) return figures;  // reported by the open
    GatherArticleMovements(HandleMm, articleCode.toStdString(), choice, figures);
    CloseMm();
    return figures;
}

QString PreviousYearText()
{
    // "2024" gives "2023"; going through a number also drops blanks around the stored year.
    return QString::number(int(Val(WorkingYear)) - 1);
}

MonthlyFigures PreviousYearStatistics(const QString& articleCode, StatisticsChoice choice)
{
    MonthlyFigures figures;
    const QString name = ArchiveFileNameFor(QStringLiteral("mm"), PreviousYearText(), CompanyCode);
    // A handle of its own leaves the shared HandleMm alone.
    VmxHandle handle = 0;
    ArchiveStatus = VmxOpen(EngineName(name), 0, 3, handle, ArchivePassword);
    if (ArchiveStatus != 0) return figures;
    GatherArticleMovements(handle, articleCode.toStdString(), choice, figures);
    ArchiveStatus = VmxClose(handle);
    return figures;
}

QString StatisticsQuantityText(double quantity)
{
    // Rounding comes before the test for 0, so 0.4 gives an empty text while 0.5 gives 1.
    const double whole = std::round(quantity);
    if (whole == 0) return QString();
    return Format(whole, QStringLiteral("##,###,###,###"));
}

QString StatisticsValueText(double value)
{
    if (value == 0) return QString();
    return Format(value, QStringLiteral("##,###,##0.00"));
}

StatisticsColumns StatisticsColumnTexts(const MonthlyFigures& figures)
{
    StatisticsColumns c;
    // The totals add the unrounded figures, not the texts shown: two months of 1.4 each show 1,
    // but their total of 2.8 shows 3.
    double quantityTotal = 0, valueTotal = 0;
    for (size_t m = 1; m <= 12; ++m) {
        c.quantities[m] = StatisticsQuantityText(figures.quantities[m]);
        c.values[m] = StatisticsValueText(figures.values[m]);
        quantityTotal += figures.quantities[m];
        valueTotal += figures.values[m];
    }
    c.quantities[13] = StatisticsQuantityText(quantityTotal);
    c.values[13] = StatisticsValueText(valueTotal);
    return c;
}

QString StatisticsSheetTitle(StatisticsChoice choice, const QString& code, const QString& description)
{
    return (choice == StatisticsChoice::Sold ? QStringLiteral("Venduto: ") : QStringLiteral("Acquistato: ")) + code
           + QLatin1Char(' ') + description;
}

void WriteStatisticsSheet(SheetControl& sheet, const StatisticsSheetContent& content)
{
    sheet.SetCellText(1, 1, content.title);
    sheet.SetCellText(3, 2, content.yearLabel);
    sheet.SetCellText(3, 4, content.previousYearLabel);
    sheet.SetCellText(4, 2, QStringLiteral("Quantità"));
    sheet.SetCellText(4, 3, QStringLiteral("Valore"));
    sheet.SetCellText(4, 4, QStringLiteral("Quantità"));
    sheet.SetCellText(4, 5, QStringLiteral("Valore"));
    for (int r = 5; r <= 16; ++r) sheet.SetCellText(r, 1, MonthName(r - 4));
    sheet.SetCellText(17, 1, QString());
    // Row 5 takes item 1 (the first month) and row 17 takes item 13, the total.
    for (int r = 5; r <= 17; ++r) {
        const size_t item = size_t(r - 4);
        sheet.SetCellText(r, 2, content.current.quantities[item]);
        sheet.SetCellText(r, 3, content.current.values[item]);
        sheet.SetCellText(r, 4, content.previous.quantities[item]);
        sheet.SetCellText(r, 5, content.previous.values[item]);
    }
    // A line above the totals.
    sheet.SetSelection(17, 2, 17, 5);
    sheet.SetSelectionBorders(BorderUnchanged, BorderUnchanged, BorderMedium, BorderUnchanged);
    // Formatting calls act on the current selection, so each SetSelection must stay directly
    // before the calls meant for it.
    sheet.SetSelection(5, 2, 20, 5);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0,00"));
    sheet.SetSelectionAlignment(HAlignRight, false, VAlignCenter);
    sheet.SetSelection(4, 2, 4, 5);
    sheet.SetSelectionAlignment(HAlignCenter, false, VAlignBottom);
    // Each year label sits in the first of two cells and is centred across both, above its
    // quantity and value columns.
    sheet.SetSelection(3, 2, 3, 3);
    sheet.SetSelectionAlignment(HAlignCenterAcross, false, VAlignBottom);
    sheet.SetSelection(3, 4, 3, 5);
    sheet.SetSelectionAlignment(HAlignCenterAcross, false, VAlignBottom);
    // Fitting comes after the texts are in place, and starts at row 3 so that a long title in row
    // 1 does not widen the first column.
    sheet.AutoFitColumns(3, 1, 20, 5);
    sheet.SetActiveCell(2, 1);
    sheet.SetSelection(2, 1, 2, 1);
}
