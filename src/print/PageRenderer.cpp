/*
 * Paints the items of the page model with QPainter and makes page images and PDF bytes from them.
 * Each item goes by its type to a draw overload, which turns millimetres into device pixels by the
 * logical resolution of the painter's device. The renderer remembers which font and text pen the
 * painter holds, so a step that changes either must also clear that memory. Images and PDFs both
 * declare the 1200 dpi of the layout, which keeps line breaks as the page model measured them.
 * Saving to disk composes the PDF in memory first, then writes it.
 */
#include "print/PageRenderer.h"

#include "common/StayAlive.h"
#include "platform/WholeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace {

struct FontCacheEntry {
    QFont font;
    double ascent = 0;  // device pixels
};

// One renderer can serve a whole document, so a font is built on its first use and kept across
// pages. It holds references to the painter and the document, which must outlive it, and the
// document's font table must not grow meanwhile: the slots are counted at construction.
class Renderer {
public:
    Renderer(QPainter& painter, const PageDocument& doc)
        : p_(painter), doc_(doc), fonts_(doc.fonts.size())
    {
        // The painter's own scale is not counted here and applies on top, which is how
        // RenderPageImage shrinks a page.
        const QPaintDevice* dev = painter.device();
        sx_ = (dev ? dev->logicalDpiX() : 96) / 25.4;
        sy_ = (dev ? dev->logicalDpiY() : 96) / 25.4;
    }

    void page(const Page& page)
    {
        resetState();
        for (const PageItem& item : page.items)
            std::visit([this](const auto& it) { draw(it); }, item);
    }

private:
    QPainter& p_;
    const PageDocument& doc_;
    std::vector<std::optional<FontCacheEntry>> fonts_;
    double sx_ = 1, sy_ = 1;
    // -1 after a reset: the painter's font is not taken as known, and the next text sets it.
    int currentFont_ = -1;
    QColor currentColor_;
    // The colour alone cannot tell whether the text pen is in force, because a line pen of the
    // same colour may have another width; drawing lines therefore clears this flag.
    bool penSet_ = false;

    QPointF pt(double x, double y) const { return QPointF(x * sx_, y * sy_); }
    QRectF rect(double x, double y, double w, double h) const
    {
        return QRectF(x * sx_, y * sy_, w * sx_, h * sy_);
    }

    const FontCacheEntry& fontEntry(int index)
    {
        // An index outside the table falls back to the first font. With an empty table slot 0 does
        // not exist either, hence the check that follows.
        if (index < 0 || size_t(index) >= fonts_.size())
            index = 0;
        if (fonts_.empty()) {
            static FontCacheEntry none;
            return none;
        }
        auto& slot = fonts_[size_t(index)];
        if (!slot) {
            FontCacheEntry e;
            e.font = MakeQFont(doc_.font(index));
            // Measured on the painter's device, because the ascent is added to device coordinates
            // to find the baseline.
            e.ascent = QFontMetricsF(e.font, p_.device()).ascent();
            slot = e;
        }
        return *slot;
    }

    void useFont(int index)
    {
        if (index != currentFont_) {
            p_.setFont(fontEntry(index).font);
            currentFont_ = index;
        }
    }

    void useTextPen(const QColor& c)
    {
        if (!penSet_ || c != currentColor_) {
            p_.setPen(QPen(c));
            currentColor_ = c;
            penSet_ = true;
        }
    }

    void resetState()
    {
        currentFont_ = -1;
        penSet_ = false;
    }

    QPen linePen(const QColor& c, double widthMm) const
    {
        QPen pen(c);
        // Width 0 gives Qt's cosmetic pen, one device pixel wide whatever the painter's scale. A
        // positive width is converted by the horizontal resolution for lines in both directions.
        pen.setWidthF(widthMm > 0 ? widthMm * sx_ : 0.0);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    static int alignFlag(PrintAlign a)
    {
        switch (a) {
        case PrintAlign::Center: return Qt::AlignHCenter;
        case PrintAlign::Right: return Qt::AlignRight;
        default: return Qt::AlignLeft;
        }
    }

    void draw(const PageTextItem& t)
    {
        if (t.text.isEmpty())
            return;
        useFont(t.font);
        useTextPen(t.color);
        if (t.width <= 0) {
            const FontCacheEntry& f = fontEntry(t.font);
            const double stretch = t.stretch > 0 ? t.stretch : 1.0;
            double x = t.x * sx_;
            // Without a box, x is the text's right edge or its centre: a text 40 pixels wide at x
            // 100 starts at 60 when right-aligned and at 80 when centred. The width is taken after
            // narrowing, since x is still in unsqueezed pixels here.
            if (t.align != PrintAlign::Left) {
                const double w = QFontMetricsF(f.font, p_.device()).horizontalAdvance(t.text) * stretch;
                x -= t.align == PrintAlign::Right ? w : w / 2;
            }
            // Narrowed letters: the line is drawn from its start in a space
            // squeezed across, so that glyphs and gaps shrink alike.
            double y = t.y * sy_;
            const bool narrowed = stretch != 1.0;
            if (narrowed) {
                p_.save();
                p_.translate(x, y);
                p_.scale(stretch, 1.0);
                x = y = 0;
            }
            // Drawing at a point sets a single line, so a text with line breaks goes through a
            // rectangle too large to limit it. The rectangle starts at the top of the text, while
            // a point names the baseline, hence the added ascent.
            if (t.text.contains(QLatin1Char('\n'))) {
                p_.drawText(QRectF(x, y, 1e7, 1e7), Qt::AlignLeft | Qt::AlignTop, t.text);
            } else {
                p_.drawText(QPointF(x, y + f.ascent), t.text);
            }
            // The font and pen were set before save(), so restore() leaves them in force and the
            // remembered state stays true.
            if (narrowed)
                p_.restore();
            return;
        }
        // Without a height the box is made 100 metres high, so that it never limits the text.
        const double h = t.height > 0 ? t.height : 1e5;
        const QRectF box = rect(t.x, t.y, t.width, h);
        int flags = alignFlag(t.align) | Qt::AlignTop;
        if (t.wrap)
            flags |= Qt::TextWordWrap;
        if (t.clip) {
            p_.save();
            p_.setClipRect(box, Qt::IntersectClip);
            p_.drawText(box, flags, t.text);
            p_.restore();
            resetState();
        } else {
            p_.drawText(box, flags | Qt::TextDontClip, t.text);
        }
    }

    void draw(const PageLineItem& l)
    {
        p_.setPen(linePen(l.color, l.widthMm));
        penSet_ = false;
        p_.drawLine(pt(l.x1, l.y1), pt(l.x2, l.y2));
    }

    void drawSides(const QRectF& r, int sides, const QColor& c, double widthMm)
    {
        if (sides == SideNone)
            return;
        p_.setPen(linePen(c, widthMm));
        penSet_ = false;
        // The sides are a sum of PrintSide bits: 10 draws the top (2) and the bottom (8).
        if (sides & SideTop) p_.drawLine(r.topLeft(), r.topRight());
        if (sides & SideBottom) p_.drawLine(r.bottomLeft(), r.bottomRight());
        if (sides & SideLeft) p_.drawLine(r.topLeft(), r.bottomLeft());
        if (sides & SideRight) p_.drawLine(r.topRight(), r.bottomRight());
    }

    void draw(const PageBoxItem& b)
    {
        const QRectF r = rect(b.x, b.y, b.width, b.height);
        // The background goes first, or it would cover the inner half of the border lines.
        if (b.fill.isValid())
            p_.fillRect(r, b.fill);
        drawSides(r, b.sides, b.lineColor, b.lineWidthMm);
    }

    void drawFitted(const QImage& image, const QRectF& box, PrintAlign align)
    {
        if (image.isNull() || box.width() <= 0 || box.height() <= 0)
            return;
        // Small pictures are enlarged too, and the image's own resolution plays no part: 200 by
        // 100 pixels in a box of 50 by 50 become 50 by 25, leaving the lower half of the box
        // empty.
        QSizeF s = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        double x = box.left();
        if (align == PrintAlign::Right)
            x = box.right() - s.width();
        else if (align == PrintAlign::Center)
            x = box.left() + (box.width() - s.width()) / 2;
        p_.drawImage(QRectF(QPointF(x, box.top()), s), image);
    }

    void draw(const PagePictureItem& pic)
    {
        drawFitted(pic.image, rect(pic.x, pic.y, pic.width, pic.height), pic.align);
    }

    void draw(const PageTableItem& t)
    {
        const std::vector<double> heights = ResolvedRowHeights(t, doc_);
        const int rows = t.rows(), cols = t.columns();
        // Cell edges, one more than there are columns or rows: x 10 with widths 30 and 20 gives
        // 10, 40 and 60. The borders below reuse them, so lines and cells meet exactly.
        std::vector<double> xs(size_t(cols) + 1), ys(size_t(rows) + 1);
        xs[0] = t.x;
        for (int c = 0; c < cols; ++c)
            xs[size_t(c) + 1] = xs[size_t(c)] + t.columnWidths[size_t(c)];
        ys[0] = t.y;
        for (int r = 0; r < rows; ++r)
            ys[size_t(r) + 1] = ys[size_t(r)] + heights[size_t(r)];
        const double pad = t.paddingMm;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const PageTableCell& cell = t.cell(r, c);
                const QRectF box = rect(xs[size_t(c)], ys[size_t(r)], t.columnWidths[size_t(c)], heights[size_t(r)]);
                if (cell.background.isValid())
                    p_.fillRect(box, cell.background);
                // Picture and text share this padded area, both from its top; the text is drawn
                // second and so lies over the picture.
                const QRectF inner = box.adjusted(pad * sx_, pad * sy_, -pad * sx_, -pad * sy_);
                if (!cell.picture.isNull())
                    drawFitted(cell.picture, inner, cell.pictureAlign);
                if (!cell.text.isEmpty()) {
                    useFont(cell.font);
                    useTextPen(cell.color);
                    p_.save();
                    // The text is laid out inside the padding but cut at the full cell, so that in
                    // a row of fixed height it cannot run into the next row.
                    p_.setClipRect(box, Qt::IntersectClip);
                    p_.drawText(inner, alignFlag(cell.align) | Qt::AlignTop | Qt::TextWordWrap, cell.text);
                    p_.restore();
                    resetState();
                }
            }
        }
        // Lines are drawn after all the cells, or the backgrounds of later cells would cover them.
        if (t.borders == TableBorders::None || rows == 0 || cols == 0)
            return;
        p_.setPen(linePen(t.lineColor, t.lineWidthMm));
        penSet_ = false;
        const double left = xs.front(), right = xs.back(), top = ys.front(), bottom = ys.back();
        auto hline = [&](double y) { p_.drawLine(pt(left, y), pt(right, y)); };
        auto vline = [&](double x) { p_.drawLine(pt(x, top), pt(x, bottom)); };
        const bool outline = t.borders == TableBorders::All || t.borders == TableBorders::BoxRows ||
                             t.borders == TableBorders::BoxColumns;
        if (outline || t.borders == TableBorders::Top || t.borders == TableBorders::TopBottom)
            hline(top);
        if (outline || t.borders == TableBorders::Bottom || t.borders == TableBorders::TopBottom)
            hline(bottom);
        if (outline) {
            vline(left);
            vline(right);
        }
        // Inner lines skip the first and last edges, which belong to the outline: three rows give
        // two lines.
        if (t.borders == TableBorders::All || t.borders == TableBorders::BoxRows)
            for (int r = 1; r < rows; ++r)
                hline(ys[size_t(r)]);
        if (t.borders == TableBorders::All || t.borders == TableBorders::BoxColumns)
            for (int c = 1; c < cols; ++c)
                vline(xs[size_t(c)]);
    }

    void draw(const PageRichTextItem& r)
    {
        if (!r.document)
            return;
        p_.save();
        p_.translate(r.x * sx_, r.y * sy_);
        // One unit of the document is 1/1200 inch, so the scale is 1 on a 1200 dpi device and 0.5
        // on a 600 dpi one.
        p_.scale(sx_ * 25.4 / kLayoutDpi, sy_ * 25.4 / kLayoutDpi);
        // Applied in document units because it follows the scale: it brings the top of the band to
        // (x, y), and lets the clip be given in the document's own coordinates.
        p_.translate(0, -r.sliceTop);
        const QRectF clip(0, r.sliceTop, r.document->size().width(), r.sliceHeight);
        p_.setClipRect(clip, Qt::IntersectClip);
        // Lines that only touch the band's edges belong to the neighbouring
        // band: leave them out, or their text would be in the file twice.
        r.document->drawContents(&p_, clip.adjusted(0, 0.5, 0, -0.5));
        p_.restore();
        resetState();
    }
};

}  // namespace

// Builds its fonts anew on each call; RenderPages keeps one Renderer for all its pages instead.
void RenderPage(QPainter& painter, const PageDocument& doc, const Page& page)
{
    Renderer(painter, doc).page(page);
}

QImage RenderPageImage(const PageDocument& doc, int pageIndex, double dpi)
{
    if (pageIndex < 0 || size_t(pageIndex) >= doc.pages.size() || dpi <= 0)
        return QImage();
    const Page& page = doc.pages[size_t(pageIndex)];
    // Rounded to the nearest pixel: A4 at 96 dpi gives 794 by 1123. At least one pixel each way,
    // since a QImage of size zero is null.
    const QSize size(std::max(1, int(page.widthMm * dpi / 25.4 + 0.5)),
                     std::max(1, int(page.heightMm * dpi / 25.4 + 0.5)));
    QImage image(size, QImage::Format_RGB32);
    // The image claims the layout resolution and the painter scales down to
    // the real one: text is then measured exactly as in the layout and on
    // paper, and a small preview breaks and fits it the same way.
    const int dpm = int(kLayoutDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At 96 dpi the factor is 0.08: the renderer works in 1200 dpi coordinates and the painter
    // brings them down to the image's pixels.
    painter.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    RenderPage(painter, doc, page);
    painter.end();
    return image;
}

QPageLayout PageLayoutFor(const Page& page)
{
    // QPageSize takes the upright sheet and the orientation turns it: a page of 297 by 210 becomes
    // 210 by 297 with Landscape. A square page counts as portrait. The fuzzy match lets a size
    // within Qt's tolerance be taken as the standard format.
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

// Draws every page of the document with the painter open on the device,
// starting a new sheet between pages and changing the sheet's layout where a
// page's size differs from the one before.
void RenderPages(QPainter& painter, QPagedPaintDevice& device, const PageDocument& doc)
{
    Renderer renderer(painter, doc);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) {
            const Page& pg = doc.pages[i];
            const Page& prev = doc.pages[i - 1];
            // The layout must be set before newPage(), because Qt applies it to the sheet started
            // next. The first page's layout is set by the caller before the painter begins.
            if (pg.widthMm != prev.widthMm || pg.heightMm != prev.heightMm)
                device.setPageLayout(PageLayoutFor(pg));
            device.newPage();
        }
        renderer.page(doc.pages[i]);
        // Hundreds of pages take seconds: a long operation's windows are
        // drawn between two of them.
        StayAlive();
    }
}

}  // namespace

// *pdf is assigned only on success, so a failure leaves the caller's bytes as they were. The pdf
// pointer must be valid; error may be null.
bool ComposeDocumentPdf(const PageDocument& doc, QByteArray* pdf, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer after it, also on an early return,
        // and both are gone before the buffer is read below.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Zundo 8"));
        writer.setTitle(doc.title.isEmpty() ? QStringLiteral("Zundo 8") : doc.title);
        // Makes the writer's logical resolution equal to the layout's, so that the renderer's
        // pixels match the units the texts were measured in.
        writer.setResolution(int(kLayoutDpi));
        static const Page blank;
        // A document without pages still gives a PDF of one blank A4 sheet, because the painter
        // opens the first sheet by itself.
        const Page& first = doc.pages.empty() ? blank : doc.pages.front();
        writer.setPageLayout(PageLayoutFor(first));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("impossibile avviare la scrittura del PDF"));
        RenderPages(painter, writer, doc);
        // end() completes the output, so its failure counts as a failed PDF even when all pages
        // were drawn.
        if (!painter.end())
            return fail(QStringLiteral("errore nella scrittura del PDF"));
    }
    *pdf = file.data();
    return true;
}

bool WriteDocumentPdf(const PageDocument& doc, const QString& fileName, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("nome del file mancante"));
    // Drawn in memory, then saved whole: a file that cannot be written leaves
    // the earlier one and is not reported done.
    QByteArray pdf;
    // The reason is already in *error here, put there by ComposeDocumentPdf.
    if (!ComposeDocumentPdf(doc, &pdf, error))
        return false;
    QString reason;
    // The lambda writes to local variables by reference and the reason is read straight after, so
    // this relies on RunBeside returning only once the save has finished.
    RunBeside([&] { reason = SaveWholeFile(fileName, pdf); });
    if (!reason.isEmpty())
        return fail(reason);
    return true;
}
