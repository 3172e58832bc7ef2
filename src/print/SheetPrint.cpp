/*
 * Turns a spreadsheet into a page document and sends it to print. SheetPageDocument asks the sheet
 * for its pages within the space the margins leave, then adds each cell's fill, grid, text and
 * borders as items in millimetres, with the header and footer bands last. InstallSheetPrinting
 * registers the handler that composes this document first and only then, when a dialog is wanted,
 * lets the user choose a printer.
 */
#include "print/SheetPrint.h"

#include "print/PrintHooks.h"
#include "print/PrintJobTitles.h"

#include "platform/PrintSystem.h"
#include "platform/SheetControl.h"

#include <QPrinter>
#include <algorithm>

namespace {

constexpr double kSheetMarginMm = 10.0;
// One pixel at 96 per inch is about 0.265 mm, so the text padding of two pixels below is about
// 0.53 mm and the grid line of half a pixel about 0.13 mm.
constexpr double kMmPerScreenPixel = 25.4 / 96.0;

PrintFont SheetPrintFont(const SheetFont& f)
{
    PrintFont font;
    font.family = f.name;
    font.pointSize = std::max(1.0, f.size);
    font.bold = f.bold;
    font.italic = f.italic;
    font.underline = f.underline;
    font.strikeout = f.strikeout;
    return font;
}

// A text set in a box, its lines where the cell's vertical alignment puts
// them (the page model sets text at the top of its box).
PageTextItem CellText(PageDocument& doc, const QRectF& box, const QString& text, const SheetFont& f,
                      Qt::Alignment align, bool wrap)
{
    const PrintFont font = SheetPrintFont(f);
    PageTextItem item;
    item.x = box.x();
    // The padding can leave a very narrow cell with a negative width, so a small positive one is
    // kept for measuring and setting the text.
    item.width = std::max(box.width(), 0.1);
    item.text = text;
    item.font = doc.fontIndex(font);
    item.color = f.color.isValid() ? f.color : QColor(Qt::black);
    item.align = align.testFlag(Qt::AlignRight)     ? PrintAlign::Right
                 : align.testFlag(Qt::AlignHCenter) ? PrintAlign::Center
                                                    : PrintAlign::Left;
    item.wrap = wrap;
    item.clip = true;
    // Capped at the box height, so that text too tall for its cell starts at the top edge and is
    // clipped below, not pushed up over the cell above. In a box at y 20 and 10 high, text 4 high
    // starts at 26 when set to the bottom and at 23 when centred.
    const double textHeight = std::min(TextHeightMm(text, font, item.width, wrap), box.height());
    double y = box.y();
    if (align.testFlag(Qt::AlignBottom)) y = box.bottom() - textHeight;
    else if (align.testFlag(Qt::AlignVCenter)) y = box.y() + (box.height() - textHeight) / 2;
    item.y = y;
    // The item reaches from the shifted top to the bottom of the box, so the clipping edge stays
    // the cell's own.
    item.height = box.bottom() - y;
    return item;
}

}  // namespace

PageDocument SheetPageDocument(const SheetControl& sheet, const QString& title)
{
    PageDocument doc;
    doc.title = title;
    const QSizeF sheetMm = SheetSizeMm(sheet.Landscape() ? 1 : 0);
    // The margin is taken off both sides: portrait A4, 210 by 297 mm, leaves 190 by 277. Cell
    // rectangles start from the corner of this area and are moved by the margin when drawn.
    const double width = sheetMm.width() - 2 * kSheetMarginMm;
    const double height = sheetMm.height() - 2 * kSheetMarginMm;
    const QPointF corner(kSheetMarginMm, kSheetMarginMm);
    SheetFont bandFont;
    bandFont.name = sheet.Data().defaultFont.family();
    // pointSizeF is -1 for a font sized in pixels, hence the fallback of 10 points.
    bandFont.size = sheet.Data().defaultFont.pointSizeF() > 0 ? sheet.Data().defaultFont.pointSizeF() : 10;
    for (const SheetPrintPage& sheetPage : sheet.PrintPages(width, height)) {
        Page page;
        page.widthMm = sheetMm.width();
        page.heightMm = sheetMm.height();
        auto add = [&page](PageItem item) { page.items.push_back(std::move(item)); };
        for (const SheetPrintCell& cell : sheetPage.cells) {
            const QRectF r = cell.rect.translated(corner);
            if (cell.fill.isValid()) {
                PageBoxItem fill;
                fill.x = r.x();
                fill.y = r.y();
                fill.width = r.width();
                fill.height = r.height();
                fill.fill = cell.fill;
                // Only the colour is wanted here; the lines come from the grid box and the border
                // lines added after it.
                fill.sides = SideNone;
                add(fill);
            }
            if (cell.grid) {
                PageBoxItem grid;
                grid.x = r.x();
                grid.y = r.y();
                grid.width = r.width();
                grid.height = r.height();
                grid.lineColor = QColor(192, 192, 192);
                grid.lineWidthMm = kMmPerScreenPixel / 2;
                add(grid);
            }
            if (!cell.text.isEmpty()) {
                const double pad = 2 * kMmPerScreenPixel;
                add(CellText(doc, r.adjusted(pad, 0, -pad, 0), cell.text, cell.font, cell.align, cell.wrap));
            }
            // Left, right, top, bottom: the loop uses one index for this array, cell.border and
            // cell.borderColor, so the order must stay the same in all three.
            const QLineF sides[4] = {QLineF(r.topLeft(), r.bottomLeft()), QLineF(r.topRight(), r.bottomRight()),
                                     QLineF(r.topLeft(), r.topRight()), QLineF(r.bottomLeft(), r.bottomRight())};
            for (int i = 0; i < 4; ++i) {
                if (cell.border[i] == BorderNone) continue;
                PageLineItem line;
                line.x1 = sides[i].x1();
                line.y1 = sides[i].y1();
                line.x2 = sides[i].x2();
                line.y2 = sides[i].y2();
                line.widthMm = SheetBorderWidthMm(cell.border[i]);
                line.color = cell.borderColor[i].isValid() ? cell.borderColor[i] : QColor(Qt::black);
                add(line);
            }
        }
        const QRectF top(corner.x(), corner.y(), width, sheetPage.bandMm);
        // The footer band ends at the bottom margin: with a 5 mm band on portrait A4 it starts at
        // 10 + 277 - 5 = 282 mm.
        const QRectF bottom(corner.x(), corner.y() + height - sheetPage.bandMm, width, sheetPage.bandMm);
        if (!sheetPage.header.isEmpty())
            add(CellText(doc, top, sheetPage.header, bandFont, Qt::AlignCenter, false));
        if (!sheetPage.footer.isEmpty())
            add(CellText(doc, bottom, sheetPage.footer, bandFont, Qt::AlignCenter, false));
        doc.pages.push_back(std::move(page));
    }
    return doc;
}

void InstallSheetPrinting()
{
    SheetControl::SetPrintHandler([](SheetControl& sheet, bool showDialog) {
        QString title = WorkingWindowTitle();
        if (title.isEmpty()) title = sheet.SheetName().trimmed();
        const PageDocument doc = SheetPageDocument(sheet, title);
        if (doc.pages.empty()) return false;
        if (!showDialog) return SendToPrinter(doc, nullptr);
        // Called before the QPrinter is built, since constructing one can already make Qt look up
        // the system's printers.
        KeepToolkitOffPrintServer();
        QPrinter printer(QPrinter::HighResolution);
        if (!ChoosePrinter(printer, &sheet)) {
            // A closed choice is noted as cancelled, as the false returned here is also what a
            // sheet without pages gives.
            NoteHandOff(PrintHandOff::Cancelled);
            return false;
        }
        return SendToPrinter(doc, &printer);
    });
}
