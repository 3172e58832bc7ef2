#pragma once
// The monthly sales and purchase figures of one article, gathered from the
// stock movements of the working year and of the year before, and the texts
// of the statistics table and of its copy into a sheet.
#include "archive/StockMovementRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string>

class SheetControl;

// "Venduto": unloads by sale less customer returns; "Acquistato": loads
// less returns to suppliers. Every other movement type is passed over.
enum class StatisticsChoice { Sold, Bought };

// Quantities and values by month, elements 1 to 12 (element 0 unused).
struct MonthlyFigures {
    std::array<double, 13> quantities{};
    std::array<double, 13> values{};
    bool operator==(const MonthlyFigures&) const = default;
};

// How a movement of `type` counts: +1 a sale ("sc") or a purchase ("ca"),
// -1 a customer return ("rc") or a return to a supplier ("rf"), 0 a movement
// of the other choice or of any other type.
int StatisticsMovementSign(StatisticsChoice choice, const std::string& type);

// Adds one movement to its month (a movement whose date has no month 1 to
// 12 is passed over).
void CountStatisticsMovement(MonthlyFigures& figures, const StockMovementRecord& movement,
                             StatisticsChoice choice);

// Adds the movements of one article from an open movement archive, read
// through its article-code index. The walk ends at the first movement of
// another article and at any read that does not answer 0.
void GatherArticleMovements(VmxHandle handle, const std::string& articleCode, StatisticsChoice choice,
                            MonthlyFigures& figures);

// The working year's figures (the archive opened and closed by the shared
// routines, failures reported by them).
MonthlyFigures WorkingYearStatistics(const QString& articleCode, StatisticsChoice choice);
// The figures of the year before, from that year's movement archive of the
// same company; all 0 when it cannot be opened (nothing is reported).
MonthlyFigures PreviousYearStatistics(const QString& articleCode, StatisticsChoice choice);

// The working year minus 1, without blanks ("2023").
QString PreviousYearText();

// Texts of the table: a quantity to the nearest whole number with "." between
// thousands, empty when that is 0; a value "##,###,##0.00", empty when 0.
QString StatisticsQuantityText(double quantity);
QString StatisticsValueText(double value);

// One pair of table columns: items 1 to 12 the months, 13 the total.
struct StatisticsColumns {
    std::array<QString, 14> quantities;
    std::array<QString, 14> values;
};
StatisticsColumns StatisticsColumnTexts(const MonthlyFigures& figures);

// The table as it stands, for the copy into a sheet.
struct StatisticsSheetContent {
    QString title;             // "Venduto: " / "Acquistato: " & code & " " & description
    QString yearLabel;         // the working year
    QString previousYearLabel; // the year before
    StatisticsColumns current;
    StatisticsColumns previous;
};
QString StatisticsSheetTitle(StatisticsChoice choice, const QString& code, const QString& description);
// Writes the table into the sheet and formats it (totals line, number
// format and alignment, headings centred, widths fitted, cursor on row 2,
// column 1).
void WriteStatisticsSheet(SheetControl& sheet, const StatisticsSheetContent& content);
