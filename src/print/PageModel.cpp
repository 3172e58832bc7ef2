/*
 * Measures texts and table rows on a 1200 dpi reference device and keeps a document's font table.
 * Sizes come from Qt's font metrics in reference pixels and are turned into millimetres by one
 * factor, so they do not depend on the device painted on. Line heights and single-line widths
 * share a metrics cache filled as fonts are first met; automatic row heights build on the text
 * height and the document's fonts.
 */
#include "print/PageModel.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>

// Row heights and cells start afresh, but columns that remain keep their widths and only added
// ones get 0.
void PageTableItem::resize(int rowCount, int columnCount)
{
    rowCount = std::max(rowCount, 0);
    columnCount = std::max(columnCount, 0);
    rowHeights.assign(size_t(rowCount), 0.0);
    columnWidths.resize(size_t(columnCount), 0.0);
    cells.assign(size_t(rowCount) * size_t(columnCount), PageTableCell());
}

// The table is only appended to here, so an index handed out keeps its meaning; a reference
// obtained from font() may not survive, since push_back can move the entries.
int PageDocument::fontIndex(const PrintFont& f)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f)
            return int(i);
    fonts.push_back(f);
    return int(fonts.size()) - 1;
}

const PrintFont& PageDocument::font(int index) const
{
    static const PrintFont fallback;
    if (index < 0 || size_t(index) >= fonts.size())
        return fallback;
    return fonts[size_t(index)];
}

QSizeF SheetSizeMm(int orientation)
{
    return orientation == 1 ? QSizeF(297, 210) : QSizeF(210, 297);
}

const QPaintDevice* LayoutReferenceDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 1200 / 0.0254 rounds to 47244 dots per metre, which Qt reports back as 1200 dpi.
        const int dpm = int(kLayoutDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

namespace {

constexpr double kPxToMm = 25.4 / kLayoutDpi;

struct FontMetricsEntry {
    PrintFont font;
    QFontMetricsF metrics;
    double lineHeight;
    double ascent;
};

// The reference returned holds only until the next new font, whose push_back can move the entries;
// the callers here read their value from it at once.
const FontMetricsEntry& Metrics(const PrintFont& font)
{
    static std::vector<FontMetricsEntry> cache;
    for (const auto& e : cache)
        if (e.font == font)
            return e;
    QFontMetricsF fm(MakeQFont(font), LayoutReferenceDevice());
    cache.push_back({font, fm, fm.lineSpacing() * kPxToMm, fm.ascent() * kPxToMm});
    return cache.back();
}

}  // namespace

double LineHeightMm(const PrintFont& font)
{
    return Metrics(font).lineHeight;
}

double AscentMm(const PrintFont& font)
{
    return Metrics(font).ascent;
}

double TextWidthMm(const QString& text, const PrintFont& font)
{
    return Metrics(font).metrics.horizontalAdvance(text) * kPxToMm;
}

double TextHeightMm(const QString& text, const PrintFont& font, double widthMm, bool wrap)
{
    if (text.isEmpty())
        return LineHeightMm(font);
    QFontMetricsF fm(MakeQFont(font), LayoutReferenceDevice());
    const double widthPx = widthMm > 0 ? widthMm / kPxToMm : 1e9;
    const int flags = wrap ? int(Qt::TextWordWrap) : 0;
    const QRectF r = fm.boundingRect(QRectF(0, 0, widthPx, 1e9), flags, text);
    return std::max(r.height() * kPxToMm, LineHeightMm(font));
}

std::vector<double> ResolvedRowHeights(const PageTableItem& table, const PageDocument& doc)
{
    std::vector<double> heights = table.rowHeights;
    for (int r = 0; r < table.rows(); ++r) {
        if (heights[size_t(r)] > 0)
            continue;
        double h = 0;
        for (int c = 0; c < table.columns(); ++c) {
            const PageTableCell& cell = table.cell(r, c);
            const double w = table.columnWidths[size_t(c)] - 2 * table.paddingMm;
            double cellH = TextHeightMm(cell.text, doc.font(cell.font), std::max(w, 0.1), true);
            if (!cell.picture.isNull() && cell.picture.width() > 0) {
                // A picture alone gives the row its natural height, at most
                // what the column width allows for its proportions.
                const double dpm = cell.picture.dotsPerMeterX() > 0 ? cell.picture.dotsPerMeterX() : 3780;
                double pw = cell.picture.width() * 1000.0 / dpm;
                double ph = cell.picture.height() * 1000.0 / dpm;
                // A picture 100 mm wide and 60 mm high, in a column with 50 mm between its
                // paddings, counts as 30 mm high.
                if (pw > w && pw > 0) {
                    ph = ph * w / pw;
                }
                // An empty text still measures one line, so a picture alone replaces that height
                // and may make the row lower than a line.
                if (cell.text.isEmpty())
                    cellH = ph;
                else
                    cellH = std::max(cellH, ph);
            }
            h = std::max(h, cellH);
        }
        heights[size_t(r)] = h + 2 * table.paddingMm;
    }
    return heights;
}

QStringList PageTextLines(const Page& page)
{
    QStringList lines;
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<PageTextItem>(&item))
            lines << t->text;
    return lines;
}
