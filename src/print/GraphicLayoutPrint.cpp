/*
 * Draws a document by a graphic layout: boxes and lines at their stored places, and a body table
 * filled from the document's lines. One composer serves both the real print and a picture of the
 * layout that shows the codes themselves. The current line, page number and running quantity live
 * in the members handed in, and each evaluation takes a copy of them, so the order of drawing
 * decides what a field shows. Stampamodulo2x sets this between the opening and the finishing of
 * the output.
 */
#include "print/GraphicLayoutPrint.h"
#include "common/DataFolderDoor.h"

#include "print/ANTEP.h"
#include "print/GraphicFieldCodes.h"
#include "print/PrintJobTitles.h"
#include "print/PrintSettings.h"

#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QImage>
#include <algorithm>
#include <cmath>

QColor StoredColour(double value)
{
    // Red is the lowest byte, then green, then blue: 255 is pure red, 65280 pure green and
    // 16711680 pure blue.
    const long long v = std::llround(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

double RoundToOneDecimal(double value)
{
    return std::round(value * 10.0) / 10.0;
}

namespace {

// Centimetres to millimetres, rounded to the millimetre.
double Mm(double cm)
{
    // The rounding comes before the conversion: 2.34 cm becomes 2.3 cm, then 23 mm.
    return RoundToOneDecimal(cm) * 10.0;
}

// The stored words are compared exactly, so another spelling or letter case falls to the left.
PrintAlign AlignmentOf(const std::string& text)
{
    if (text == "Destra")
        return PrintAlign::Right;
    if (text == "Centro")
        return PrintAlign::Center;
    return PrintAlign::Left;  // "Sinistra", "Giustif." and anything else
}

// Composes one document or one layout picture. The surface, tables, members and article reader are
// held by reference and must outlive the composer; the sources and the kind are its own copies.
class GraphicComposer {
public:
    GraphicComposer(PrintSurface& surface, const GraphicLayoutTables& tables, DocumentFieldSources sources,
                    const QString& kind, DocumentPrintMembers& members,
                    const std::function<void(const QString&)>& readArticle, bool showCodes = false)
        : surface_(surface), t_(tables), src_(std::move(sources)), kind_(kind), m_(members),
          readArticle_(readArticle), showCodes_(showCodes)
    {
    }

    // One page with the boxes of both placements, the body table with each
    // column's code or text in its first row, and the lines; codes are
    // shown as they are, not evaluated.
    void composeLayoutPicture()
    {
        m_.PageNumber = 1;
        m_.CurrentLine = 0;
        elements(1, 1);
        elements(1, 2);
        bodyTable();
        elements(2, 1);
        elements(2, 2);
    }

    // Placement 1 is drawn on each page, placement 2 once after the loop, on the last page. By
    // then the body tables have been filled, so the closing boxes see the whole quantity total.
    void compose()
    {
        const DocumentRecord& doc = src_.Document();
        m_.DocumentLineCount = CountDocumentLines(doc);
        m_.PageNumber = 1;
        m_.CurrentLine = 0;
        // The members belong to the caller and may hold an earlier composition's total, which
        // would otherwise be added to.
        m_.QuantityTotal = 0;
        const int rows = t_.Header.BodyRowsPerPage;
        int pages = 1;
        // Rounded up: 25 lines at 10 rows a page give (25 + 9) / 10 = 3 pages. A document without
        // lines still gets one page, and so does a layout without body rows, which would otherwise
        // divide by zero.
        if (rows > 0)
            pages = std::max(1, (m_.DocumentLineCount + rows - 1) / rows);
        for (int p = 1; p <= pages; ++p) {
            // The boxes go before the body, while the current line is still the last one of the
            // page before: 0 on page 1, 10 on page 2 with 10 rows a page.
            elements(1, 1);
            bodyTable();
            elements(2, 1);
            if (p < pages) {
                surface_.DocumentAction(PrintSurface::NewPageAction);
                // Raised before the next round, so that the new page's boxes show their own
                // number.
                ++m_.PageNumber;
            }
        }
        elements(1, 2);
        elements(2, 2);
    }

private:
    PrintSurface& surface_;
    const GraphicLayoutTables& t_;
    DocumentFieldSources src_;
    QString kind_;
    DocumentPrintMembers& m_;
    // The function itself is not copied: a composer made with a temporary one must finish within
    // the same statement, as the layout picture does.
    const std::function<void(const QString&)>& readArticle_;
    bool showCodes_ = false;
    // Kept between items because a border name not listed in the comparisons leaves the style of
    // the box or table before it.
    TableBorders borders_ = TableBorders::None;  // the surface's current border style

    DocumentFieldSources sources()
    {
        // A fresh copy with the position of this moment; `src_` itself keeps the values it was
        // given, so evaluating fields straight from it would miss the line, page and total.
        DocumentFieldSources s = src_;
        s.line = m_.CurrentLine;
        s.page = m_.PageNumber;
        s.quantityTotal = m_.QuantityTotal;
        return s;
    }

    int font(const std::string& name, const std::string& size, int bold, int italic, int underline)
    {
        PrintFont f;
        f.family = name.empty() ? EffectivePrintFontName() : RecordText(name);
        // The size is stored as text; one that does not come to more than zero takes the effective
        // print size, as an empty name takes the effective font.
        const double points = Val(RecordText(size));
        f.pointSize = points > 0 ? points : EffectivePrintFontSize();
        f.bold = bold == 1;
        f.italic = italic == 1;
        f.underline = underline == 1;
        return surface_.FontIndex(f);
    }

    void elements(int kind, int placement)
    {
        // The stored count is checked against the vector as well, so that a count too large does
        // not read past its end.
        for (int i = 0; i < t_.FieldCount && i < int(t_.Fields.size()); ++i) {
            const GraphicLayoutFieldRecord& e = t_.Fields[size_t(i)];
            if (e.FieldElementType != kind || e.FieldPlacement != placement)
                continue;
            if (kind == 1)
                box(e);
            else
                line(e);
        }
    }

    void box(const GraphicLayoutFieldRecord& e)
    {
        PageTableItem table;
        table.x = Mm(e.FieldX);
        table.y = Mm(e.FieldY);
        table.resize(1, 1);
        table.columnWidths[0] = Mm(e.FieldWidth);
        table.rowHeights[0] = e.FieldHeight > 0 ? Mm(e.FieldHeight) : 0.0;
        table.paddingMm = 0.2;
        if (e.FieldBorders == "Nessuno")
            borders_ = TableBorders::None;
        else if (e.FieldBorders == "Tutti")
            borders_ = TableBorders::All;
        else if (e.FieldBorders == "In basso")
            borders_ = TableBorders::Bottom;
        else if (e.FieldBorders == "In alto")
            borders_ = TableBorders::Top;
        else if (e.FieldBorders == "In alto/basso")
            borders_ = TableBorders::TopBottom;
        table.borders = borders_;
        table.lineColor = StoredColour(e.FieldBorderColor);
        table.lineWidthMm = 0;

        PageTableCell& cell = table.cell(0, 0);
        cell.font = font(e.FieldFontName, e.FieldFontSize, e.FieldBold, e.FieldItalic, e.FieldUnderline);
        cell.color = StoredColour(e.FieldFontColor);
        cell.background = StoredColour(e.FieldBackColor);
        cell.align = AlignmentOf(e.FieldAlignment);
        if (e.FieldHasImage == 1 && !e.FieldImageFile.empty()) {
            // Named by the layout: a plain name of the folder, a plain file.
            const QImage picture = ReadNamedPicture(QStringLiteral("ImmaginiModuli"), RecordText(e.FieldImageFile));
            // Without a picture the box is still drawn, with its colours, borders and text.
            if (!picture.isNull()) {
                cell.picture = picture;
                cell.pictureAlign = cell.align;
            }
        }
        // Kind 2 is fixed text and kind 1 a field code; any other kind leaves the cell without
        // text. The body columns follow the same rule.
        if (e.FieldKind == 2)
            cell.text = RecordText(e.FieldText);
        else if (e.FieldKind == 1)
            cell.text = showCodes_ ? RecordText(e.FieldCode) : EvaluateGraphicField(RecordText(e.FieldCode), sources());
        surface_.AddItem(std::move(table));
    }

    void line(const GraphicLayoutFieldRecord& e)
    {
        PageLineItem item;
        item.x1 = Mm(e.LineX1);
        item.x2 = Mm(e.LineX2);
        item.y1 = Mm(e.LineY1);
        item.y2 = Mm(e.LineY2);
        // Unlike the positions, the width is not multiplied by ten: it is stored in millimetres
        // and only rounded to a tenth.
        item.widthMm = RoundToOneDecimal(e.LineWidth);
        item.color = StoredColour(e.LineColor);
        surface_.AddItem(item);
    }

    void bodyTable()
    {
        const GraphicLayoutRecord& h = t_.Header;
        const int rows = std::max<int>(h.BodyRowsPerPage, 0);
        // The column records are read from index 1, so 30 columns reach index 30. The clamp keeps
        // a wrong stored count from going further, and a negative one from sizing the table.
        const int columns = std::clamp<int>(h.BodyColumnCount, 0, 30);
        if (h.BodyGridLines == "Nessuno")
            borders_ = TableBorders::None;
        else if (h.BodyGridLines == "Tutti")
            borders_ = TableBorders::All;
        else if (h.BodyGridLines == "Righe")
            borders_ = TableBorders::BoxRows;
        else if (h.BodyGridLines == "Colonne")
            borders_ = TableBorders::BoxColumns;

        PageTableItem table;
        table.x = Mm(h.BodyX);
        table.y = Mm(h.BodyY);
        table.resize(rows, columns);
        table.borders = borders_;
        table.lineColor = StoredColour(h.BodyBorderColor);
        table.lineWidthMm = 0;
        table.paddingMm = 0.5;
        for (int c = 0; c < columns; ++c) {
            const GraphicLayoutColumnRecord& col = t_.Columns[size_t(c + 1)];
            table.columnWidths[size_t(c)] = Mm(col.ColumnWidth);
            // Asked for once per column, as its cells share one font.
            const int f = font(col.ColumnFontName, col.ColumnFontSize, col.ColumnBold, col.ColumnItalic,
                               col.ColumnUnderline);
            for (int r = 0; r < rows; ++r) {
                PageTableCell& cell = table.cell(r, c);
                cell.font = f;
                cell.color = StoredColour(col.ColumnFontColor);
                cell.background = StoredColour(col.ColumnBackColor);
                cell.align = AlignmentOf(col.ColumnAlignment);
            }
        }

        // The layout picture fills the first row alone and returns before any document line is
        // read, so the line and the total stay as they were.
        if (showCodes_) {
            for (int c = 0; c < columns && rows > 0; ++c) {
                const GraphicLayoutColumnRecord& col = t_.Columns[size_t(c + 1)];
                if (col.ColumnKind == 2)
                    table.cell(0, c).text = RecordText(col.ColumnText);
                else if (col.ColumnKind == 1)
                    table.cell(0, c).text = RecordText(col.ColumnCode);
            }
            if (rows > 0 && columns > 0)
                surface_.AddItem(std::move(table));
            return;
        }
        const DocumentRecord& doc = src_.Document();
        for (int r = 0; r < rows; ++r) {
            ++m_.CurrentLine;
            // Lines are read up to 400; rows beyond that stay blank, though the count still
            // advances.
            if (m_.CurrentLine > 400)
                continue;
            const QString code = RecordText(doc.LineCodes[size_t(m_.CurrentLine)]);
            // A line without a code or left out for this kind keeps its row, blank, and adds
            // nothing to the quantity total.
            if (code.isEmpty() || LineLeftOut(code, kind_))
                continue;
            // Text lines have no article to read and no quantity to add. For the others the
            // article is read before the cells, whose fields may need it.
            if (!IsTextLineCode(code)) {
                if (readArticle_)
                    readArticle_(code);
                m_.QuantityTotal += doc.LineQuantities[size_t(m_.CurrentLine)];
            }
            // Taken after the quantity is added, so a running total includes its own row:
            // quantities 2 and 3 show 2, then 5.
            const DocumentFieldSources s = sources();
            for (int c = 0; c < columns; ++c) {
                const GraphicLayoutColumnRecord& col = t_.Columns[size_t(c + 1)];
                if (col.ColumnKind == 2)
                    table.cell(r, c).text = RecordText(col.ColumnText);
                else if (col.ColumnKind == 1)
                    table.cell(r, c).text = EvaluateGraphicField(RecordText(col.ColumnCode), s);
            }
        }
        // A table without columns is not added, but the loop above has still counted its lines and
        // quantities, on which the closing boxes depend.
        if (rows > 0 && columns > 0)
            surface_.AddItem(std::move(table));
    }
};

}  // namespace

void ComposeGraphicDocument(PrintSurface& surface, const GraphicLayoutTables& tables, DocumentFieldSources sources,
                            const QString& kind, DocumentPrintMembers& members,
                            const std::function<void(const QString& code)>& readArticle)
{
    GraphicComposer(surface, tables, std::move(sources), kind, members, readArticle).compose();
}

// Needs no document: the sources and kind are empty and there is no article reader, since codes
// are shown and not evaluated.
void ComposeGraphicLayoutPicture(PrintSurface& surface, const GraphicLayoutTables& tables)
{
    DocumentPrintMembers members;
    GraphicComposer(surface, tables, DocumentFieldSources{}, QString(), members, {}, true).composeLayoutPicture();
}

// Prints the current document by its graphic layout. The decision taken at the start is kept for
// FinishDocumentOutput, which must come after the surface's document is ended; the title is set
// before anything is composed.
void Stampamodulo2x()
{
    DocumentPrintMembers& m = PrintedDocument();
    const DocumentOutputDecision decision = BeginDocumentOutput();
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, false);
    surface.SetDocumentTitle(DocumentJobTitle(m.PrintedDocumentKind, m.PrintedDocumentNumber, m.PrintedDocumentDate));

    ComposeGraphicDocument(surface, m.Graphic, CurrentFieldSources(), m.PrintedDocumentKind, m,
                           [](const QString& code) { ReadLineArticle(code); });

    SetDocumentBusyPointer(false);
    surface.DocumentAction(PrintSurface::EndDocument);
    FinishDocumentOutput(decision);
}
