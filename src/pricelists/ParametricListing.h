#pragma once
// The parametric listing of the articles ("Stampa parametrica di
// magazzino"): the columns the operator ticks among 29, in a fixed order,
// for the articles that pass the category, free-field and stock filters;
// printed as fixed-width lines with a totals line, or put into the
// spreadsheet with the numbers as numbers.
#include "archive/ArticleRecord.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

class QWidget;
class SheetControl;

// One column of the catalogue.
struct StockListingColumn {
    int box;              // the index of its box (1 to 31, without 6 and 12)
    const char* caption;  // the box's caption
    const char* heading;  // the printed heading (its blanks included); the list columns add the list's text
    const char* sheetHeading;  // the heading in the spreadsheet
    int width;
    enum Kind { Text, Quantity, Price, ListPrice } kind;
    bool totalled;        // the totals line sums it
};
// The 29 columns in print order (box 31 stands between 25 and 26).
const std::vector<StockListingColumn>& StockListingColumns();
// The boxes in the order they stand on screen: first column, second, third.
const std::vector<int>& StockListingBoxesOnScreen();
const StockListingColumn* StockListingColumnOfBox(int box);

// What the window holds when "OK" is pressed.
struct StockListingRequest {
    std::vector<int> boxes;            // the ticked boxes, any order
    QString list1Text = QStringLiteral(" 1"), list2Text = QStringLiteral(" 1");  // the two list boxes
    QString category, freeField1, freeField2;
    bool onlyInStock = false;
};

// The sum of the widths of the ticked boxes (all 29: 400).
int StockListingWidth(const std::vector<int>& boxes);
// The list number of a list box's text: its number (blanks ignored, a text
// that does not begin with a number is 0) rounded half to even.
int StockListingListNumber(const QString& text);
bool StockListingSelects(const ArticleRecord& article, const StockListingRequest& request);

// The heading line, an article's line and the totals line (14 totals
// indexed by box: 13 to 25 and 28) of the printed listing; `decimals` is
// the unit-price decimals of the list prices.
QString StockListingHeadingLine(const StockListingRequest& request);
QString StockListingArticleLine(const ArticleRecord& article, const StockListingRequest& request, int decimals);

struct StockListingPrintBody {
    QStringList lines;
    QString totals;
};
// The article lines and the totals line of the articles of `ma` (open on
// HandleMa) in code order.
StockListingPrintBody StockListingLines(const StockListingRequest& request, int decimals);

// Prints the listing through the print window, dated Today; the separator
// has as many macrons as the width of the ticked columns, at least 70.
void PrintStockListing(const StockListingRequest& request, bool preview);

// The rows the copy into the sheet would write: the selected articles (none
// when no column is ticked). Opens and closes `ma`; the windows kept alive
// between the articles (StayAlive).
std::size_t StockListingRowCount(const StockListingRequest& request);
// Writes the headings (row 2) and one row per selected article (row 3 on,
// the first `count` of them, as many as the sheet holds at most) of the
// ticked columns into `sheet`, numbers as numbers, and formats it, every
// row written included; the windows kept alive between the articles.
void WriteStockListingSheet(SheetControl& sheet, const StockListingRequest& request,
                            std::size_t count = std::size_t(-1));
// The whole copy into the spreadsheet window (or the outside program) from
// `window`, told first when the sheet cannot hold every article
// (CopyListIntoSheet).
void ExportStockListing(const StockListingRequest& request, QWidget* window);
