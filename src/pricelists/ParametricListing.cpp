/*
 * Lists the articles with the columns the user ticked, either as a printed report or as rows of a
 * spreadsheet. One column table drives headings, widths, cells and totals for both outputs, and
 * StockListingSelects decides for both which articles take part. The print gathers its lines and
 * totals while `ma` is open and lays them out after closing it. The export walks the archive
 * twice, first to count the rows and then to fill the sheet.
 */
#include "pricelists/ParametricListing.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "pricelists/ArticleWalk.h"
#include "pricelists/PriceListUpdate.h"
#include "platform/SheetControl.h"
#include "print/PrintFormat.h"
#include "print/ReportPrint.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace parametric_listing {
namespace {

// An article with no loads gives 0 instead of a division by zero. A load value of 50 over a
// quantity of 20 gives 2.5.
double AveragePurchasePrice(const ArticleRecord& a)
{
    return a.LoadQuantity != 0 ? a.LoadValue / a.LoadQuantity : 0;
}

// Uses the unloads as recorded; customer returns have their own fields and do not lower the
// average.
double AverageSalePrice(const ArticleRecord& a)
{
    return a.UnloadQuantity != 0 ? a.UnloadValue / a.UnloadQuantity : 0;
}

// Serves the columns of kind Text. A new text column in the table also needs a case here, or its
// cells come out empty.
QString ColumnText(const ArticleRecord& a, int box)
{
    switch (box) {
    case 1: return QString::fromStdString(a.Code);
    case 2: return QString::fromStdString(a.Barcode);
    case 3: return QString::fromStdString(a.SupplierCode);
    case 4: return QString::fromStdString(a.Description);
    case 5: return QString::fromStdString(a.AlternativeDescription);
    case 7: return QString::fromStdString(a.Category);
    case 8: return QString::fromStdString(a.FreeField1);
    case 9: return QString::fromStdString(a.FreeField2);
    case 10: return QString::fromStdString(a.Unit);
    case 11: return QString::fromStdString(a.VatCode);
    default: return QString();
    }
}

// Serves the Quantity and Price columns, in print, totals and sheet alike. A box without a case
// gives 0, so a new numeric column must be added here as well as in the table. Boxes 26 and 27 are
// worked out, the others are read from the record.
double ColumnNumber(const ArticleRecord& a, int box)
{
    switch (box) {
    case 13: return a.InitialQuantity;
    case 14: return a.LoadQuantity;
    case 15: return a.LoadValue;
    case 16: return a.CustomerReturnQuantity;
    case 17: return a.CustomerReturnValue;
    case 18: return a.UnloadQuantity;
    case 19: return a.UnloadValue;
    case 20: return a.SupplierReturnQuantity;
    case 21: return a.SupplierReturnValue;
    case 22: return a.StockQuantity;
    case 23: return a.CommittedQuantity;
    case 24: return a.OrderedQuantity;
    case 25: return a.AvailableQuantity;
    case 31: return a.LastPurchasePrice;
    case 26: return AveragePurchasePrice(a);
    case 27: return AverageSalePrice(a);
    case 28: return a.MinimumStock;
    default: return 0;
    }
}

// The masks stay within the 14 characters of the list price column, so more decimals leave room
// for fewer whole digits: nine with two decimals, seven with four, six with five. Fewer than two
// decimals are shown as two, more than five as five.
QString ListPriceMask(int decimals)
{
    if (decimals <= 2) return QStringLiteral("###,###,##0.00");
    if (decimals == 3) return QStringLiteral("##,###,##0.000");
    if (decimals == 4) return QStringLiteral("#,###,##0.0000");
    return QStringLiteral("###,##0.00000");
}

// The ticked columns in print order.
std::vector<const StockListingColumn*> Ticked(const StockListingRequest& r)
{
    // Walking the table rather than the request fixes the order and drops duplicates: boxes {22,
    // 1, 22} give column 1, then column 22. The pointers lead into the static table and stay
    // valid.
    std::vector<const StockListingColumn*> out;
    for (const StockListingColumn& c : StockListingColumns())
        if (std::find(r.boxes.begin(), r.boxes.end(), c.box) != r.boxes.end()) out.push_back(&c);
    return out;
}

const QString& ListText(const StockListingRequest& r, int box)
{
    // Meant for the two list price boxes: 29 takes the first list, any other box the second. The
    // result refers to the request, which must outlive it.
    return box == 29 ? r.list1Text : r.list2Text;
}

// A number too long for its column fills it with "*" rather than showing a
// cut figure.
QString NumberCell(double value, const QString& mask, int width)
{
    return AmountTextField(Format(value, mask), width, true);
}

bool SameWholeText(const QString& filter, const std::string& field)
{
    // An empty filter lets everything through. Otherwise the whole field must match, ignoring
    // case: "abc" takes "ABC" but not "ABCD".
    return filter.isEmpty() || filter.toUpper() == QString::fromStdString(field).toUpper();
}

}  // namespace
}  // namespace parametric_listing

const std::vector<StockListingColumn>& StockListingColumns()
{
    using C = StockListingColumn;
    // The order here is the print order, which is why box 31 stands before 26. The fields are box,
    // label, print heading, sheet heading, width, kind and whether the column is totalled. Print
    // headings are padded to the column width, except for the two list prices: theirs are 11
    // characters in a column of 14, leaving three for the list text added by
    // StockListingHeadingLine.
    static const std::vector<StockListingColumn> columns = {
        {1, "Codice", "Codice        ", "Codice", 14, C::Text, false},
        {2, "Codice barre", "Codice barre  ", "Codice barre", 14, C::Text, false},
        {3, "Codice forn.", "Codice forn.  ", "Codice forn.", 14, C::Text, false},
        {4, "Descrizione", "Descrizione                    ", "Descrizione", 31, C::Text, false},
        {5, "Descr. altern.", "Descrizione alternativa 1      ", "Descrizione alternativa 1", 31, C::Text, false},
        {7, "Categoria", "Categoria  ", "Categoria", 11, C::Text, false},
        {8, "Campo libero 1", "Libero 1   ", "Libero 1", 11, C::Text, false},
        {9, "Campo libero 2", "Libero 2   ", "Libero 2", 11, C::Text, false},
        {10, "Unità misura", "UM ", "UM", 3, C::Text, false},
        {11, "Codice iva", "CI ", "CI", 3, C::Text, false},
        {13, "Esist.iniziale", "   Esist.iniz.", "Esist .iniz.", 14, C::Quantity, true},
        {14, "Carico", "        Carico", "Carico", 14, C::Quantity, true},
        {15, "Valore carico", "   Val. carico", "Val. carico", 14, C::Quantity, true},
        {16, "Reso clienti", "  Reso clienti", "Reso clienti", 14, C::Quantity, true},
        {17, "Val. reso clienti", " Val.reso cli.", "Val.reso cli.", 14, C::Quantity, true},
        {18, "Scarico", "       Scarico", "Scarico", 14, C::Quantity, true},
        {19, "Valore scarico", "  Val. scarico", "Val. scarico", 14, C::Quantity, true},
        {20, "Reso fornitore", "    Reso forn.", "Reso forn.", 14, C::Quantity, true},
        {21, "Val. reso forn.", " Val.reso for.", "Val.reso for.", 14, C::Quantity, true},
        {22, "Esistenza", "     Esistenza", "Esistenza", 14, C::Quantity, true},
        {23, "Impegnato", "     Impegnato", "Impegnato", 14, C::Quantity, true},
        {24, "Ordinato", "      Ordinato", "Ordinato", 14, C::Quantity, true},
        {25, "Disponibilità", " Disponibilità", "Disponibilità", 14, C::Quantity, true},
        {31, "Ultimo prezzo acq.", "   Ult.p.a.", "Ult.p.a.", 11, C::Price, false},
        {26, "Presso medio acq.", "  Prez.m.a.", "Prez.m.a.", 11, C::Price, false},
        {27, "Prezzo medio vend.", "  Prez.m.v.", "Prez.m.v.", 11, C::Price, false},
        {28, "Scorta", "        Scorta", "Scorta", 14, C::Quantity, true},
        {29, "Listino", "    Listino", "Listino", 14, C::ListPrice, false},
        {30, "Listino", "    Listino", "Listino", 14, C::ListPrice, false},
    };
    return columns;
}

const std::vector<int>& StockListingBoxesOnScreen()
{
    // Holds the same boxes in the same order as the column table, written out separately, so a new
    // column has to be entered in both.
    static const std::vector<int> boxes = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17,
                                           18, 19, 20, 21, 22, 23, 24, 25, 31, 26, 27, 28, 29, 30};
    return boxes;
}

const StockListingColumn* StockListingColumnOfBox(int box)
{
    for (const StockListingColumn& c : StockListingColumns())
        if (c.box == box) return &c;
    // Numbers without a column, such as 6 and 12, end here; the caller has to check for null.
    return nullptr;
}

int StockListingWidth(const std::vector<int>& boxes)
{
    // Each column counts once even if its box is repeated. Boxes 1 and 22 give 14 + 14 = 28.
    int width = 0;
    for (const StockListingColumn& c : StockListingColumns())
        if (std::find(boxes.begin(), boxes.end(), c.box) != boxes.end()) width += c.width;
    return width;
}

int StockListingListNumber(const QString& text)
{
    // Text without a leading number reads as 0 and so means list 0. Halves go to the even number
    // under the default rounding mode: "2.5" gives 2 and "3.5" gives 4. The result may lie outside
    // the price array, so callers check its range.
    return int(std::nearbyint(Val(text)));
}

bool StockListingSelects(const ArticleRecord& a, const StockListingRequest& r)
{
    using parametric_listing::SameWholeText;
    // All conditions must hold. An article of a hidden category stays out even when the filter
    // names that category, and "only in stock" drops zero and negative stock.
    return SameWholeText(r.category, a.Category) && SameWholeText(r.freeField1, a.FreeField1) &&
           SameWholeText(r.freeField2, a.FreeField2) && !IsHiddenCategory(a.Category) &&
           (!r.onlyInStock || a.StockQuantity > 0);
}

QString StockListingHeadingLine(const StockListingRequest& r)
{
    QString line;
    for (const StockListingColumn* c : parametric_listing::Ticked(r)) {
        line += QString::fromUtf8(c->heading);
        // The list text typed by the user is added to tell the two "Listino" columns apart.
        if (c->kind == StockListingColumn::ListPrice) line += parametric_listing::ListText(r, c->box);
    }
    return line;
}

QString StockListingArticleLine(const ArticleRecord& a, const StockListingRequest& r, int decimals)
{
    using namespace parametric_listing;
    // `decimals` affects the list prices alone; quantities and the other prices keep two decimals.
    // The price mask is 11 characters long, like its columns.
    static const QString quantityMask = QStringLiteral("###,###,##0.00");
    static const QString priceMask = QStringLiteral("####,##0.00");
    QString line;
    for (const StockListingColumn* c : Ticked(r)) {
        switch (c->kind) {
        case StockListingColumn::Text:
            line += TextField(ColumnText(a, c->box), c->width);
            break;
        case StockListingColumn::Quantity:
            line += NumberCell(ColumnNumber(a, c->box), quantityMask, c->width);
            break;
        case StockListingColumn::Price:
            line += NumberCell(ColumnNumber(a, c->box), priceMask, c->width);
            break;
        case StockListingColumn::ListPrice: {
            // A list number the price array does not hold leaves the cell blank.
            const int n = StockListingListNumber(ListText(r, c->box));
            line += n >= 0 && n <= kLastPriceList
                        ? NumberCell(a.ListPrices[std::size_t(n)], ListPriceMask(decimals), c->width)
                        : QString(c->width, QLatin1Char(' '));
            break;
        }
        }
    }
    return line;
}

StockListingPrintBody StockListingLines(const StockListingRequest& r, int decimals)
{
    using namespace parametric_listing;
    StockListingPrintBody body;
    std::map<int, double> totals;
    // `ma` must be open already. Articles come in code order, and one that is not selected adds
    // neither a line nor anything to the totals.
    ForEachArticleInOrder(kArticleCodeOrder, [&](const ArticleRecord& a, const std::string&) {
        if (!StockListingSelects(a, r)) return;
        // Sums are kept for every column marked as totalled, ticked or not, and from the stored
        // numbers rather than from the formatted cells.
        for (const StockListingColumn& c : StockListingColumns())
            if (c.totalled) totals[c.box] += ColumnNumber(a, c.box);
        body.lines << StockListingArticleLine(a, r, decimals);
    });
    // Columns without a total are filled with blanks so that the sums stand under their figures.
    // With no article selected, the map supplies 0 for each sum.
    for (const StockListingColumn* c : Ticked(r))
        body.totals += c->totalled ? NumberCell(totals[c->box], QStringLiteral("###,###,##0.00"), c->width)
                                   : QString(c->width, QLatin1Char(' '));
    return body;
}

void PrintStockListing(const StockListingRequest& r, bool preview)
{
    // The rule is at least 70 characters long, so it covers the title lines of a narrow listing:
    // boxes 1 and 22 need 28 and still get 70.
    const QString separator(std::max(70, StockListingWidth(r.boxes)), QChar(0x00AF));
    const QStringList heading = {separator,
                                 QStringLiteral("Data: ") + Today + QString(8, QLatin1Char(' ')) +
                                     QStringLiteral("STAMPA MAGAZZINO "),
                                 QString::fromStdString(ReadBufferDataz.Name), separator, StockListingHeadingLine(r)};
    OpenMa();
    // Saved in a variable because ArchiveStatus is shared and other archive calls may change it.
    const bool open = ArchiveStatus == VmxStat::Ok;
    StockListingPrintBody body;
    if (open) {
        body = StockListingLines(r, ReadBufferParam.UnitPriceDecimals);
        CloseMa();
    } else {
        // Nothing read: the totals line still shows its zero totals.
        const StockListingRequest none = r;
        for (const StockListingColumn* c : parametric_listing::Ticked(none))
            body.totals += c->totalled ? parametric_listing::NumberCell(0, QStringLiteral("###,###,##0.00"), c->width)
                                       : QString(c->width, QLatin1Char(' '));
    }
    // Printing starts after `ma` is closed, from the lines held in memory. The heading is the same
    // on every page and carries no page number.
    ReportPrint report(preview, [heading](int) { return heading; }, {separator});
    for (const QString& line : body.lines) report.AddRow(line);
    // The closing lines follow the page check of the last line.
    report.AddRows({separator, body.totals});
    report.Finish();
}

std::size_t StockListingRowCount(const StockListingRequest& r)
{
    // Without a ticked column there is nothing to export, so the archive is not even opened.
    if (parametric_listing::Ticked(r).empty()) return 0;
    std::size_t count = 0;
    OpenMa();
    if (ArchiveStatus == VmxStat::Ok) {
        ForEachArticleInOrder(kArticleCodeOrder, [&](const ArticleRecord& a, const std::string&) {
            // Called for every article read, selected or not, so that the program keeps responding
            // during a long walk.
            StayAlive();
            if (StockListingSelects(a, r)) ++count;
        });
        CloseMa();
    }
    return count;
}

// Fills row 2 with headings and the rows from 3 on with articles, then formats what was written.
// `count` is the number of rows found by StockListingRowCount and acts as an upper limit here.
void WriteStockListingSheet(SheetControl& sheet, const StockListingRequest& r, std::size_t count)
{
    using namespace parametric_listing;
    const std::vector<const StockListingColumn*> columns = Ticked(r);
    const int n = int(columns.size());
    if (n == 0) return;  // no column: the sheet stays empty
    for (int i = 0; i < n; ++i) {
        QString heading = QString::fromUtf8(columns[std::size_t(i)]->sheetHeading);
        if (columns[std::size_t(i)]->kind == StockListingColumn::ListPrice) heading += ListText(r, columns[std::size_t(i)]->box);
        sheet.SetCellText(2, i + 1, heading);
    }
    // `row` is the last row in use. It starts on the headings, so the first article goes to row 3
    // and two articles leave it at 4.
    int row = 2;
    std::size_t written = 0;
    OpenMa();
    if (ArchiveStatus == VmxStat::Ok) {
        ForEachArticleInOrder(kArticleCodeOrder, [&](const ArticleRecord& a, const std::string&) {
            StayAlive();
            // The archive may change between the counting walk and this one: if 10 rows were
            // counted and 11 articles match now, the last is left out. The return skips one
            // article; the walk itself goes on to the end.
            if (written >= count || row >= SheetData::MaxRows || !StockListingSelects(a, r)) return;
            ++row;
            ++written;
            for (int i = 0; i < n; ++i) {
                const StockListingColumn* c = columns[std::size_t(i)];
                switch (c->kind) {
                case StockListingColumn::Text:
                    sheet.SetCellText(row, i + 1, ColumnText(a, c->box));
                    break;
                case StockListingColumn::Quantity:
                case StockListingColumn::Price:
                    // Numbers go in as values, not as formatted text, so the sheet can calculate
                    // with them.
                    sheet.SetCellNumber(row, i + 1, ColumnNumber(a, c->box));
                    break;
                case StockListingColumn::ListPrice: {
                    const int list = StockListingListNumber(ListText(r, c->box));
                    // A list number outside the price array leaves the cell unset, as the print
                    // leaves it blank.
                    if (list >= 0 && list <= kLastPriceList) sheet.SetCellNumber(row, i + 1, a.ListPrices[std::size_t(list)]);
                    break;
                }
                }
            }
        });
        CloseMa();
    }
    sheet.SetSelection(2, 1, 2, n);
    SheetFont font;
    font.name = QStringLiteral("ARIAL");
    font.size = 10;
    font.bold = true;
    font.color = Qt::black;
    sheet.SetSelectionFont(font);
    // Takes in one row and one column beyond the data, with the row held to the sheet's limit: two
    // articles in three columns give rows 1 to 5 and columns 1 to 4.
    sheet.SetSelection(1, 1, std::min(row + 1, SheetData::MaxRows), n + 1);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0,00"));
    // Comes after the font and the number format, since both change how wide the cells' text is.
    sheet.AutoFitColumns(1, 1, row, n, true, [] { StayAlive(); });
    // Moves the selection back to the first cell, so the sheet is not left with the formatted
    // block selected.
    sheet.SetActiveCell(1, 1);
    sheet.SetSelection(1, 1, 1, 1);
}

void ExportStockListing(const StockListingRequest& r, QWidget* window)
{
    std::size_t count = 0;
    {
        // The two guards last for the counting walk only; the block ends before the copy begins,
        // and the window's buttons are released with it.
        AliveWhileWorking alive;
        ButtonsDisabledWhileWorking disabled(window);
        count = StockListingRowCount(r);
    }
    // The rows go below the headings of row 2.
    CopyListIntoSheet(window, count, 3, QStringLiteral("articoli"),
                      [&r](SheetControl& sheet, std::size_t rows) { WriteStockListingSheet(sheet, r, rows); });
}
