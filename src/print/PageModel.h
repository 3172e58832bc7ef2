#pragma once
// The page model: a printed document as pages of positioned items, kept apart
// from any device. The renderer (PageRenderer.h) paints a page onto the
// preview, a printer or a PDF file alike.
//
// Every position and size is in millimetres from the top-left corner of the
// sheet. Fonts are held once in the document's font table and named by their
// index there, so that long reports carry no font per line.
#include "print/PrintFonts.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

class QPaintDevice;
class QTextDocument;

enum class PrintAlign { Left, Center, Right };

// A text. With width 0 it is one line that starts at (x, y) and runs as long
// as it is, its letters narrowed to `stretch` times their width (their height
// kept) when that is below 1; with a width it is laid out in the box (x, y,
// width, height), aligned, wrapped at word boundaries when `wrap` is set, and
// cut at the box when `clip` is set (height 0: as high as the text needs).
struct PageTextItem {
    double x = 0, y = 0, width = 0, height = 0;
    QString text;
    int font = 0;  // index in PageDocument::fonts
    QColor color = Qt::black;
    PrintAlign align = PrintAlign::Left;
    bool wrap = false;
    bool clip = false;
    double stretch = 1.0;
};

// A straight line; width 0 is the thinnest line the device draws.
struct PageLineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double widthMm = 0;
    QColor color = Qt::black;
};

enum PrintSide { SideNone = 0, SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8, SideAll = 15 };

// A rectangle with an optional background and the chosen border sides.
struct PageBoxItem {
    double x = 0, y = 0, width = 0, height = 0;
    QColor fill;  // invalid: no background
    int sides = SideAll;
    QColor lineColor = Qt::black;
    double lineWidthMm = 0;
};

// A picture scaled to fit its box, keeping its proportions, aligned
// horizontally in the box and set at its top.
struct PagePictureItem {
    double x = 0, y = 0, width = 0, height = 0;
    QImage image;
    PrintAlign align = PrintAlign::Left;
};

// Lines of a table: none, every line, the outer bottom, the outer top, both,
// the outline with the lines between rows, the outline with the lines between
// columns.
enum class TableBorders { None, All, Bottom, Top, TopBottom, BoxRows, BoxColumns };

struct PageTableCell {
    QString text;
    int font = 0;
    QColor color = Qt::black;
    QColor background;  // invalid: none
    PrintAlign align = PrintAlign::Left;
    QImage picture;     // null: none; fitted in the cell like a PagePictureItem
    PrintAlign pictureAlign = PrintAlign::Left;
};

// A grid of rows and columns placed with its top-left corner at (x, y). A row
// height of 0 is automatic: the row takes the height of its highest cell text
// (wrapped at the column width), at least one line of its fonts.
struct PageTableItem {
    double x = 0, y = 0;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
    std::vector<PageTableCell> cells;  // row by row; rows() * columns() cells
    TableBorders borders = TableBorders::None;
    QColor lineColor = Qt::black;
    double lineWidthMm = 0;
    double paddingMm = 0.5;  // between a cell's edge and its text

    int rows() const { return int(rowHeights.size()); }
    int columns() const { return int(columnWidths.size()); }
    // Sets the size; every cell becomes empty.
    void resize(int rows, int columns);
    PageTableCell& cell(int row, int column) { return cells[size_t(row * columns() + column)]; }
    const PageTableCell& cell(int row, int column) const { return cells[size_t(row * columns() + column)]; }
};

// One page's share of a rich-text document: the band [sliceTop, sliceTop +
// sliceHeight) of the document (in the document's own layout units) is drawn
// with its top-left corner at (x, y).
struct PageRichTextItem {
    double x = 0, y = 0, width = 0, height = 0;  // where the band goes, mm
    std::shared_ptr<QTextDocument> document;
    double sliceTop = 0, sliceHeight = 0;
};

using PageItem = std::variant<PageTextItem, PageLineItem, PageBoxItem, PagePictureItem,
                              PageTableItem, PageRichTextItem>;

struct Page {
    double widthMm = 210, heightMm = 297;
    std::vector<PageItem> items;
};

struct PageDocument {
    std::vector<PrintFont> fonts;
    std::vector<Page> pages;
    // The name the print system lists the job under ("Fattura n. 12 del
    // 14/12/2026"); empty: the program's name.
    QString title;

    // Index of the font in the table, adding it when new.
    int fontIndex(const PrintFont& font);
    const PrintFont& font(int index) const;
};

// A4 sheet in millimetres, portrait or landscape (orientation 1).
QSizeF SheetSizeMm(int orientation);

// Layout units: text is measured on a reference device of this resolution,
// so that the model is the same whatever device it is painted on.
constexpr double kLayoutDpi = 1200.0;
const QPaintDevice* LayoutReferenceDevice();
double LineHeightMm(const PrintFont& font);
double AscentMm(const PrintFont& font);
// Width (mm) of a text set on one line, as the font draws it.
double TextWidthMm(const QString& text, const PrintFont& font);
// Height (mm) of a text set in a box of the given width, wrapped when asked.
double TextHeightMm(const QString& text, const PrintFont& font, double widthMm, bool wrap);

// The row heights of a table with automatic rows resolved.
std::vector<double> ResolvedRowHeights(const PageTableItem& table, const PageDocument& doc);

// The texts of a page's text items, in the order they were placed (rich text
// and table cells are not included).
QStringList PageTextLines(const Page& page);
