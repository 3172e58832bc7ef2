/*
 * Composes a document as pages of items under a moving cursor, then prints it or holds it for the
 * preview. StartDoc copies the margins and orientation set so far, so later changes wait for the
 * next document, while the font may change at any point. Lines and rich text start a document when
 * none is being composed, break to a new page at the foot and move the cursor down. EndDoc closes
 * the composing, but the pages stay until the next start, so they can still be shown or printed.
 */
#include "print/PrintSurface.h"

#include "print/PrintHooks.h"
#include "platform/PrintSystem.h"
#include "print/PrintSettings.h"
#include "platform/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

PrintSurface::PrintSurface()
{
    font_.family = QStringLiteral("Courier New");
    font_.pointSize = 10;
}

void PrintSurface::SetLeftMargin(const QString& text)
{
    leftMm_ = MarginTextToMm(text);
}

void PrintSurface::SetTopMargin(const QString& text)
{
    topMm_ = MarginTextToMm(text);
}

void PrintSurface::SetOrientation(int orientation)
{
    orientation_ = orientation == 1 ? 1 : 0;
}

void PrintSurface::SetPreview(bool on)
{
    preview_ = on;
}

namespace {

// Sets one part of the current font; a change drops the font's index, so
// that the next text registers the new font.
template <typename T>
void SetFontPart(T& part, const T& value, int& fontIndex)
{
    if (part != value) {
        part = value;
        fontIndex = -1;
    }
}

}  // namespace

void PrintSurface::SetFontName(const QString& name)
{
    SetFontPart(font_.family, name, fontIdx_);
}

void PrintSurface::SetFontSize(double points)
{
    if (points > 0)
        SetFontPart(font_.pointSize, points, fontIdx_);
}

void PrintSurface::SetBold(bool on)
{
    SetFontPart(font_.bold, on, fontIdx_);
}

void PrintSurface::SetItalic(bool on)
{
    SetFontPart(font_.italic, on, fontIdx_);
}

void PrintSurface::SetUnderline(bool on)
{
    SetFontPart(font_.underline, on, fontIdx_);
}

int PrintSurface::CurrentFontIndex()
{
    // Registers the font once per change. lineHeight_ is refreshed only here, so code that reads
    // it must come through this method first.
    if (fontIdx_ < 0) {
        fontIdx_ = doc_.fontIndex(font_);
        lineHeight_ = LineHeightMm(font_);
    }
    return fontIdx_;
}

QSizeF PrintSurface::SheetSize() const
{
    // A started document answers with its own orientation, even after it has ended; before that,
    // the setting for the next one counts.
    return SheetSizeMm(composing_ || !doc_.pages.empty() ? docOrientation_ : orientation_);
}

double PrintSurface::TextAreaWidthMm() const
{
    const double rightMm = std::max(docLeftMm_, 5.0);
    // On a sheet 210 mm wide a left margin of 15 gives 180, and one of 0 gives 205. The floor of
    // 10 keeps the width positive.
    return std::max(SheetSize().width() - docLeftMm_ - rightMm, 10.0);
}

void PrintSurface::DocumentAction(int code)
{
    switch (code) {
    case StartDocument: StartDoc(); break;
    case NewPageAction: NewPage(); break;
    case EndDocument: EndDoc(); break;
    case PrintAll: PrintDocument(nullptr); break;
    case ChoosePrinterAndPrintAll: ChoosePrinterAndPrint(nullptr); break;
    default: break;
    }
}

void PrintSurface::StartDoc()
{
    doc_ = PageDocument();
    // The old index belonged to the font list of the document just replaced.
    fontIdx_ = -1;
    docLeftMm_ = leftMm_;
    docTopMm_ = topMm_;
    docOrientation_ = orientation_;
    lineStretch_ = 1.0;
    appendedLines_.clear();
    // Set before NewPage, which would otherwise call StartDoc again without end.
    composing_ = true;
    NewPage();
}

void PrintSurface::NewPage()
{
    if (!composing_) {
        // StartDoc adds the first page itself, so adding another here would leave a blank sheet.
        StartDoc();
        return;
    }
    Page page;
    const QSizeF size = SheetSizeMm(docOrientation_);
    page.widthMm = size.width();
    page.heightMm = size.height();
    doc_.pages.push_back(std::move(page));
    cursorY_ = docTopMm_;
}

void PrintSurface::EndDoc()
{
    if (!composing_)
        return;
    // Cleared before the callback, so Composing() is already false there, and a second EndDoc
    // prints nothing.
    composing_ = false;
    if (onDocumentEnded)
        onDocumentEnded();
    if (!preview_)
        PrintDocument(nullptr);
}

bool PrintSurface::PrintDocument(QPrinter* printer)
{
    if (doc_.pages.empty())
        return false;
    return SendToPrinter(doc_, printer);
}

bool PrintSurface::ChoosePrinterAndPrint(QWidget* parent)
{
    if (doc_.pages.empty())
        return false;
    KeepToolkitOffPrintServer();
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(printer, parent))
        return false;
    return SendToPrinter(doc_, &printer);
}

void PrintSurface::ensureStarted()
{
    if (!composing_)
        StartDoc();
}

void PrintSurface::ensureRoom(double heightMm)
{
    const Page& page = doc_.pages.back();
    // With the foot at 287 mm, a 5 mm line at 282 stays and one at 283 moves on. At the top of a
    // page a line stays even when too tall, since a new page would give no more room; 1e-6 absorbs
    // rounding.
    if (cursorY_ + heightMm > page.heightMm - kBottomMarginMm + 1e-6 && cursorY_ > docTopMm_ + 1e-6)
        NewPage();
}

void PrintSurface::narrowLinesFor(const QString& line)
{
    // Blanks at the end draw nothing, unless underlined or struck out.
    qsizetype drawn = line.size();
    if (!font_.underline && !font_.strikeout)
        while (drawn > 0 && line.at(drawn - 1).isSpace())
            --drawn;
    const double width = TextWidthMm(line.first(drawn), font_);
    const double room = TextAreaWidthMm();
    if (width * lineStretch_ <= room)
        return;
    // Within a document the factor only shrinks. With 180 mm of room a 200 mm line sets 0.9; a
    // later 190 mm line then takes 171 and fits, and a 240 mm line lowers them all to 0.75.
    lineStretch_ = room / width;
    // Lines are found by index, since the vectors move their items when they grow. Each index must
    // lead to a text item, or std::get throws.
    for (const auto& [page, index] : appendedLines_)
        std::get<PageTextItem>(doc_.pages[page].items[index]).stretch = lineStretch_;
}

void PrintSurface::AppendLine(const QString& text)
{
    ensureStarted();
    const int font = CurrentFontIndex();
    auto add = [&](const QString& line) {
        // The page break comes first, since it resets the cursor; the narrowing comes before the
        // item takes its factor.
        ensureRoom(lineHeight_);
        narrowLinesFor(line);
        PageTextItem item;
        item.x = docLeftMm_;
        item.y = cursorY_;
        item.text = line;
        item.font = font;
        item.stretch = lineStretch_;
        std::vector<PageItem>& items = doc_.pages.back().items;
        appendedLines_.emplace_back(doc_.pages.size() - 1, items.size());
        items.emplace_back(std::move(item));
        cursorY_ += lineHeight_;
    };
    if (!text.contains(QLatin1Char('\n'))) {
        add(text);
        return;
    }
    QString t = text;
    t.remove(QLatin1Char('\r'));
    const QStringList parts = t.split(QLatin1Char('\n'));
    for (const QString& part : parts)
        add(part);
}

void PrintSurface::AddItem(PageItem item)
{
    ensureStarted();
    // The item neither moves the cursor nor joins the lines that are narrowed together.
    doc_.pages.back().items.push_back(std::move(item));
}

namespace {

void ResolveDocumentFonts(QTextDocument& doc)
{
    QFont base = doc.defaultFont();
    base.setFamily(ResolveFontFamily(base.family()));
    doc.setDefaultFont(base);
    struct Run {
        int start, end;
        QString family;
    };
    // Runs are gathered first, as changing formats during the walk would disturb the fragments
    // being walked. The merge sets the family alone, so size and bold stay.
    std::vector<Run> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QStringList families = f.charFormat().fontFamilies().toStringList();
            if (families.isEmpty())
                continue;
            const QString resolved = ResolveFontFamily(families.first());
            if (resolved != families.first())
                runs.push_back({f.position(), f.position() + f.length(), resolved});
        }
    QTextCursor cursor(&doc);
    for (const Run& r : runs) {
        cursor.setPosition(r.start);
        cursor.setPosition(r.end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontFamilies(QStringList{r.family});
        cursor.mergeCharFormat(format);
    }
}

}  // namespace

void PrintSurface::AppendRtf(QByteArrayView rtf)
{
    QTextDocument doc;
    RtfToDocument(rtf, doc);
    AppendRichText(doc);
}

void PrintSurface::AppendRichText(const QTextDocument& source)
{
    ensureStarted();
    // A copy, so the caller's text keeps its own fonts and width; the slices on the pages share it
    // and keep it alive.
    std::shared_ptr<QTextDocument> doc(source.clone());
    ResolveDocumentFonts(*doc);
    doc->documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(LayoutReferenceDevice()));
    doc->setDocumentMargin(0);
    const double pxPerMm = kLayoutDpi / 25.4;
    const double widthMm = TextAreaWidthMm();
    doc->setTextWidth(widthMm * pxPerMm);
    const double docHeight = doc->documentLayout()->documentSize().height();

    // Line bands of the laid-out text, so that pages break between lines.
    std::vector<std::pair<double, double>> lines;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF br = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        if (!tl || tl->lineCount() == 0) {
            lines.emplace_back(br.top(), br.bottom());
            continue;
        }
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine l = tl->lineAt(i);
            const double top = br.top() + l.y();
            lines.emplace_back(top, top + l.height());
        }
    }
    // Table cells side by side come one after the other, so line tops can jump back up; the search
    // for breaks needs them in order.
    std::sort(lines.begin(), lines.end());

    auto available = [&] { return (doc_.pages.back().heightMm - kBottomMarginMm - cursorY_) * pxPerMm; };
    auto place = [&](double top, double height) {
        PageRichTextItem item;
        item.x = docLeftMm_;
        item.y = cursorY_;
        item.width = widthMm;
        item.height = height / pxPerMm;
        item.document = doc;
        item.sliceTop = top;
        item.sliceHeight = height;
        doc_.pages.back().items.emplace_back(std::move(item));
        cursorY_ += height / pxPerMm;
    };

    if (!lines.empty() && lines.front().second > available() && cursorY_ > docTopMm_ + 1e-6)
        NewPage();
    // A band ends where the first line that does not fit begins; blank space
    // (paragraph spacing) that does not fit is left out.
    double sliceTop = 0;
    double avail = available();
    for (const auto& [top, bottom] : lines) {
        // With 100 px free and lines of 30, the fourth (90 to 120) does not fit: the slice is 90
        // high and the next page starts at 90. A line that begins its slice stays even when too
        // tall, and is cut at the foot.
        if (bottom - sliceTop > avail && top > sliceTop) {
            place(sliceTop, std::min(top - sliceTop, avail));
            NewPage();
            avail = available();
            sliceTop = top;
        }
    }
    // Places what is left, without spacing past the foot. The inner max keeps clamp's upper bound
    // from falling below its lower one.
    place(sliceTop, std::clamp(docHeight - sliceTop, 0.0, std::max(avail, 0.0)));
}
