// The page model, the surface and the renderer.
#include "print/PageRenderer.h"
#include "print/PrintSurface.h"
#include "print_fixture.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Builds printed pages through PrintSurface or directly as a PageDocument, then checks them in up
// to three forms: the items and positions in the page model, the words read back from a written
// PDF, and the dark pixels of a page drawn by RenderPageImage. Positions in the model are
// millimetres from the sheet's top left corner, and items name their font by an index into the
// document's own font list. Surface tests begin a document, append to it and end it before reading
// Document(). InkPixels serves the image checks: it counts pixels with a grey value under 160.
int InkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // QRect::bottom() is top + height - 1, so the inclusive comparison covers exactly the
    // rectangle's height. The second bound lets a caller pass an area reaching past the image;
    // nothing clips the top or left, so those must not be negative.
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++n;
    return n;
}

}  // namespace

TEST(PrintFonts, WindowsNamesFallBackToLiberation)
{
    struct Case {
        const char* name;
        const char* fallback;
    } cases[] = {
        {"Courier New", "Liberation Mono"},
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The expected name depends on the machine: with Arial installed it must resolve to
        // itself, otherwise to Liberation Sans. The test therefore holds with or without the
        // Windows fonts.
        const QString expected = IsFontInstalled(name) ? name : QString::fromLatin1(c.fallback);
        EXPECT_EQ(ResolveFontFamily(name), expected) << c.name;
    }
    // These checks need the Liberation fonts on the machine that runs the tests; the lower-case
    // name below shows that the lookup ignores case.
    EXPECT_TRUE(IsFontInstalled("Liberation Mono"));
    EXPECT_TRUE(IsFontInstalled("liberation sans"));
    EXPECT_EQ(ResolveFontFamily("Liberation Mono"), "Liberation Mono");
    // The fixed-pitch fallback really is fixed-pitch.
    PrintFont mono;
    mono.family = "Courier New";
    // QFontInfo describes the font the system really matched, where QFont would only repeat the
    // request, so a proportional substitute is caught here.
    EXPECT_TRUE(QFontInfo(MakeQFont(mono)).fixedPitch());
}

// The names offered where a print font is chosen: every installed family and
// the Windows names, each once, in alphabetical order.
TEST(PrintFonts, ChoosableNamesHoldTheWindowsNames)
{
    const QStringList names = PrintFontNames();
    // The pattern is anchored and ignores case: "arial" listed beside "Arial" would count as two
    // and fail, while "Arial Black" is not counted.
    for (const char* windowsName : {"Arial", "Courier New", "MS Sans Serif"})
        EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(windowsName)),
                                                  QRegularExpression::CaseInsensitiveOption))
                      .size(),
                  1)
            << windowsName;
    for (const QString& family : QFontDatabase::families()) EXPECT_TRUE(names.contains(family)) << family.toStdString();
    // A set drops equal strings, so the sizes differ as soon as one name is listed twice in the
    // same spelling.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
}

TEST(PrintSurfaceTest, LinesMarginsPagesAndFonts)
{
    PrintSurface s;
    s.SetLeftMargin("15mm");
    // The blank before the number is deliberate: the first line must still start at y = 20.
    s.SetTopMargin(" 20mm");
    s.SetOrientation(1);
    // As the checks below show, action 3 begins a document with one empty page and action 4 moves
    // on to the next page.
    s.DocumentAction(3);
    s.SetFontName("Courier New");
    s.SetFontSize(10);
    s.AppendLine("prima");
    s.SetBold(true);
    s.AppendLine("grassetto");
    s.SetBold(false);
    // A line end inside the text makes two lines, each an item of its own, so the first page holds
    // four and index 2 is "a".
    s.AppendLine("a\nb");
    s.DocumentAction(4);
    s.AppendLine("seconda pagina");
    s.SetPreview(true);
    s.DocumentAction(6);

    const PageDocument& doc = s.Document();
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].widthMm, 297);  // landscape
    EXPECT_EQ(doc.pages[0].heightMm, 210);
    EXPECT_EQ(PageTextLines(doc.pages[0]), (QStringList{"prima", "grassetto", "a", "b"}));
    EXPECT_EQ(PageTextLines(doc.pages[1]), QStringList{"seconda pagina"});
    const auto& first = std::get<PageTextItem>(doc.pages[0].items[0]);
    const auto& bold = std::get<PageTextItem>(doc.pages[0].items[1]);
    const auto& next = std::get<PageTextItem>(doc.pages[0].items[2]);
    EXPECT_DOUBLE_EQ(first.x, 15);
    EXPECT_DOUBLE_EQ(first.y, 20);
    EXPECT_TRUE(doc.font(bold.font).bold);
    EXPECT_FALSE(doc.font(first.font).bold);
    // Turning bold off again must find the first font's entry instead of adding another: five
    // printed lines share two fonts.
    EXPECT_EQ(first.font, next.font);
    EXPECT_EQ(doc.fonts.size(), 2u);
    const double lh = LineHeightMm(doc.font(first.font));
    EXPECT_GT(lh, 3.0);  // 10 pt Courier: about 4 mm
    EXPECT_LT(lh, 5.0);
    // The distance to the next line is the height of the line just printed, here the regular
    // font's.
    EXPECT_NEAR(bold.y - first.y, lh, 1e-9);
    EXPECT_EQ(std::get<PageTextItem>(doc.pages[1].items[0]).y, 20);

    // A new document discards the old one; settings stay.
    s.DocumentAction(3);
    EXPECT_EQ(s.PageCount(), 1);
    EXPECT_TRUE(s.Preview());
    EXPECT_TRUE(PageTextLines(s.Document().pages[0]).isEmpty());
}

TEST(PrintSurfaceTest, LinesPastTheFootOfTheSheetContinueOnANewPage)
{
    PrintSurface s;
    s.SetTopMargin("10mm");
    s.SetPreview(true);
    s.StartDoc();
    s.SetFontSize(10);
    // At roughly 4 mm a line, 200 lines need about 800 mm, so even sheets 297 mm high give at
    // least three pages.
    for (int i = 0; i < 200; ++i)
        s.AppendLine(QString("riga %1").arg(i));
    s.EndDoc();
    ASSERT_GT(s.PageCount(), 2);
    int total = 0;
    for (const Page& p : s.Document().pages) {
        total += int(PageTextLines(p).size());
        for (const PageItem& item : p.items) {
            // std::get throws on any other kind of item, so this also requires that the pages hold
            // text lines only.
            const auto& t = std::get<PageTextItem>(item);
            EXPECT_LE(t.y + LineHeightMm(s.Font()), p.heightMm - s.BottomMarginMm() + 1e-6);
        }
    }
    EXPECT_EQ(total, 200);  // nothing lost
    // Lines are numbered from 0, so if the first page holds n of them, the second must begin with
    // "riga n": 70 lines there would make it "riga 70".
    EXPECT_EQ(PageTextLines(s.Document().pages[1]).first(),
              QString("riga %1").arg(PageTextLines(s.Document().pages[0]).size()));
}

// A line wider than the text width narrows the letters of every line of the
// document by one factor, lines before it included: the widest line ends at
// the right margin, columns stay under each other, each line keeps its
// height, and the preview and the PDF show what the page model holds.
TEST(PrintSurfaceTest, LinesWiderThanThePageAreNarrowedToFitWhole)
{
    // Ten-character columns "c000 ", "c001 ", ... and a last word.
    auto columns = [](int count, const QString& last) {
        QString line;
        // Each cell is padded to ten characters, so column i starts at character 10 * i; the check
        // of "c008" further down relies on this.
        for (int i = 0; i < count; ++i) line += QString("c%1").arg(i, 3, 10, QChar('0')).leftJustified(10);
        return line + last;
    };
    const QString wide = columns(27, "FINE-RIGA");  // 279 characters
    // A 10 point Courier letter is about 2.117 mm wide, so 90 characters take some 190.5 mm, just
    // over the 190 mm between two 10 mm margins. The line fits because its six closing blanks do
    // not count: 84 characters take about 178 mm.
    const QString narrow = columns(9, "");          // 90 characters: fits at 10 points
    // The right margin expected here equals the left one: 210 - 10 = 200 upright and 297 - 15 =
    // 282 in landscape. With no left margin, 5 mm still stay free on the right, which gives 205.
    struct Case {
        const char* name;
        int orientation;
        const char* leftMargin;
        QString widest;
        double rightMm;  // where the widest line ends; 0: not narrowed
    } cases[] = {
        {"portrait", 0, "10mm", wide, 200},
        {"landscape", 1, "15mm", wide, 282},
        {"no left margin", 0, "0mm", wide, 205},
        {"every line fits", 0, "10mm", narrow, 0},
        {"blanks past the edge", 0, "10mm", narrow + QString(200, ' '), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSurface s;
        s.SetLeftMargin(c.leftMargin);
        s.SetTopMargin("10mm");
        s.SetOrientation(c.orientation);
        s.SetPreview(true);
        s.StartDoc();
        s.SetFontName("Courier New");
        s.SetFontSize(10);
        // The first line is bold and appended before the wide one, so the shared factor must reach
        // back to a line already placed and across fonts.
        s.SetBold(true);
        s.AppendLine(narrow);
        s.SetBold(false);
        s.AppendLine(c.widest);
        s.AppendLine(narrow);
        s.EndDoc();

        const PageDocument& doc = s.Document();
        ASSERT_EQ(doc.pages.size(), 1u);
        const Page& page = doc.pages[0];
        EXPECT_EQ(PageTextLines(page), (QStringList{narrow, c.widest, narrow}));
        ASSERT_EQ(page.items.size(), 3u);
        const auto& first = std::get<PageTextItem>(page.items[0]);
        const auto& widest = std::get<PageTextItem>(page.items[1]);
        const auto& last = std::get<PageTextItem>(page.items[2]);
        EXPECT_EQ(first.stretch, widest.stretch);
        EXPECT_EQ(last.stretch, widest.stretch);
        EXPECT_NEAR(last.y - widest.y, LineHeightMm(s.Font()), 1e-9);
        // TextWidthMm measures the letters unnarrowed and the stretch scales that width. In
        // landscape, 279 characters take about 590.6 mm and 267 mm are free, so the factor is near
        // 0.452 and the line ends at 15 + 267 = 282.
        const double right = widest.x + TextWidthMm(c.widest.trimmed(), s.Font()) * widest.stretch;
        if (c.rightMm == 0) {
            // A line that fits keeps a stretch of exactly 1, and its case ends here, without the
            // PDF and image checks.
            EXPECT_EQ(widest.stretch, 1.0);
            continue;
        }
        EXPECT_NEAR(right, c.rightMm, 1e-6);

        // The PDF: every word whole, on its line, within the margins; the
        // columns of the lines under each other.
        const QString file = TempPath("print-wide-line", "wide.pdf");
        ASSERT_TRUE(WriteDocumentPdf(doc, file));
        const std::vector<PdfWord> words = PdfWords(file);
        const std::vector<PdfLine> lines = PdfLines(words);
        ASSERT_EQ(lines.size(), 3u);
        // The runs of blanks between columns are collapsed before comparing, since the PDF's text
        // is rebuilt from separate words.
        EXPECT_EQ(lines[0].text, narrow.simplified());
        EXPECT_EQ(lines[1].text, c.widest.simplified());
        EXPECT_EQ(lines[2].text, narrow.simplified());
        EXPECT_NEAR(lines[1].right, right, 0.5);
        for (const PdfWord& w : words) {
            EXPECT_GE(w.left, s.LeftMarginMm() - 0.5) << w.text.toStdString();
            EXPECT_LE(w.right, c.rightMm + 0.5) << w.text.toStdString();
        }
        for (const PdfWord& w : words)
            if (w.text == "c008") {
                // "c008" follows eight columns of ten characters, so its left edge lies 80
                // narrowed blanks from the line's start. It occurs in all three lines, and each
                // must give the same x.
                const double x = widest.x + TextWidthMm(QString(80, ' '), s.Font()) * widest.stretch;
                EXPECT_NEAR(w.left, x, 0.3) << "line at " << w.top;
            }

        // The preview: ink up to where the model ends the line, none past it.
        const double dpi = 150;
        const QImage image = RenderPageImage(doc, 0, dpi);
        auto px = [&](double mm) { return int(mm * dpi / 25.4); };
        const int top = px(widest.y), height = px(LineHeightMm(s.Font()));
        EXPECT_GT(InkPixels(image, QRect(px(right - 2), top, px(2), height)), 10);
        // The strip starts half a millimetre past the line's end, about 3 pixels at 150 dpi, to
        // leave room for smoothed edges. It reaches beyond the image, and InkPixels cuts it there.
        EXPECT_EQ(InkPixels(image, QRect(px(right + 0.5), 0, image.width(), image.height())), 0);
    }
}

TEST(PrintSurfaceTest, RichTextFlowsOverPagesWithoutLosingText)
{
    PrintSurface s;
    s.SetLeftMargin("20mm");
    s.SetTopMargin("15mm");
    s.SetPreview(true);
    s.StartDoc();
    s.SetBold(true);
    s.AppendLine("");
    s.AppendLine("Data: 01/02/2024");
    s.SetBold(false);
    QTextDocument rich;
    QString html;
    for (int i = 1; i <= 150; ++i)
        html += QString("<p>Paragrafo numero %1 <b>grassetto</b> <i>corsivo</i></p>").arg(i);
    rich.setHtml(html);
    s.AppendRichText(rich);
    s.EndDoc();
    ASSERT_GE(s.PageCount(), 2);
    // Bands follow each other without overlaps; only paragraph spacing at a
    // page break may be left out.
    double expectedTop = 0;
    // Fourteen points in the layout's own units, which sliceTop and sliceHeight use; y and height
    // of the same item are millimetres on the sheet.
    const double spacing = 14 * kLayoutDpi / 72;
    for (const Page& p : s.Document().pages)
        for (const PageItem& item : p.items)
            if (const auto* r = std::get_if<PageRichTextItem>(&item)) {
                // A band starting above the previous one's end would print text twice; one
                // starting a whole spacing or more below it could skip a line.
                EXPECT_GE(r->sliceTop, expectedTop - 1e-6);
                EXPECT_LT(r->sliceTop, expectedTop + spacing);
                expectedTop = r->sliceTop + r->sliceHeight;
                EXPECT_LE(r->y + r->height, p.heightMm - s.BottomMarginMm() + 1e-6);
            }
    // Without a single rich text item the loop would check nothing and pass, so this makes sure it
    // met some.
    EXPECT_GT(expectedTop, 0);

    const QString file = TempPath("print-rich", "rich.pdf");
    QString error;
    ASSERT_TRUE(WriteDocumentPdf(s.Document(), file, &error)) << error.toStdString();
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("Data: 01/02/2024"));
    for (int i : {1, 37, 75, 120, 150})
        EXPECT_TRUE(text.contains(QString("Paragrafo numero %1 grassetto corsivo").arg(i))) << i;
    // The samples above show that text from start to end is there; the exact count also catches a
    // paragraph repeated or lost at a page break.
    EXPECT_EQ(text.count(QLatin1String("Paragrafo numero")), 150);  // no line printed twice
}

TEST(PrintSurfaceTest, RtfPrintsWithResolvedFonts)
{
    PrintSurface s;
    s.SetPreview(true);
    s.StartDoc();
    // RTF gives sizes in half points, so \fs20 is 10 points. The text switches from font 0 to font
    // 1, so both names in the font table are used.
    s.AppendRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\fmodern Courier New;}}"
                "\\f0\\fs20 Nota di prova \\b grassetto\\b0\\par\\f1 riga due\\par}");
    s.EndDoc();
    ASSERT_EQ(s.PageCount(), 1);
    const auto& items = s.Document().pages[0].items;
    ASSERT_EQ(items.size(), 1u);
    const auto& rich = std::get<PageRichTextItem>(items[0]);
    QStringList families;
    for (QTextBlock b = rich.document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            families << it.fragment().charFormat().fontFamilies().toStringList().value(0);
    EXPECT_TRUE(families.contains(ResolveFontFamily("MS Sans Serif")));
    EXPECT_TRUE(families.contains(ResolveFontFamily("Courier New")));
    // The unresolved name may remain only where that font is really installed, as it then resolves
    // to itself.
    EXPECT_FALSE(families.contains("MS Sans Serif") && !IsFontInstalled("MS Sans Serif"));

    const QString file = TempPath("print-rtf", "nota.pdf");
    ASSERT_TRUE(WriteDocumentPdf(s.Document(), file));
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("Nota di prova grassetto"));
    EXPECT_TRUE(text.contains("riga due"));
}

TEST(PageTable, AutomaticRowsGrowWithWrappedText)
{
    PageDocument doc;
    PrintFont arial;
    arial.family = "Arial";
    arial.pointSize = 10;
    // The index is valid only in this document, so the same one must be handed to
    // ResolvedRowHeights.
    const int f = doc.fontIndex(arial);
    PageTableItem t;
    t.x = 20;
    t.y = 50;
    t.resize(3, 2);
    t.columnWidths = {30, 60};
    // A height of 0 asks for a row as high as its content; the 12 mm row must keep its height
    // whatever its text.
    t.rowHeights = {0, 0, 12};
    t.cell(0, 0).text = "breve";
    t.cell(1, 0).text = "un testo lungo che deve andare a capo più volte nella colonna stretta";
    t.cell(2, 1).text = "fissa";
    for (auto& c : t.cells)
        c.font = f;
    const std::vector<double> h = ResolvedRowHeights(t, doc);
    ASSERT_EQ(h.size(), 3u);
    const double one = LineHeightMm(arial) + 2 * t.paddingMm;
    EXPECT_NEAR(h[0], one, 0.01);
    EXPECT_GT(h[1], 2.5 * LineHeightMm(arial));  // three lines or more
    EXPECT_EQ(h[2], 12);
}

TEST(PageRendererTest, EveryItemKindIsPaintedWhereItBelongs)
{
    PageDocument doc;
    PrintFont font;
    font.family = "Arial";
    font.pointSize = 14;
    const int f = doc.fontIndex(font);
    Page page;
    PageTextItem text;
    text.x = 10;
    text.y = 10;
    text.text = "TESTO";
    text.font = f;
    page.items.push_back(text);
    PageLineItem line{10, 100, 200, 100, 1.0, Qt::black};
    page.items.push_back(line);
    PageBoxItem box;
    box.x = 10;
    box.y = 150;
    box.width = 50;
    box.height = 20;
    box.fill = Qt::black;
    page.items.push_back(box);
    PagePictureItem pic;
    pic.x = 100;
    pic.y = 150;
    pic.width = 40;
    pic.height = 40;
    pic.image = QImage(20, 20, QImage::Format_RGB32);
    pic.image.fill(Qt::black);
    page.items.push_back(pic);
    PageTableItem table;
    table.x = 10;
    table.y = 220;
    table.resize(2, 2);
    table.columnWidths = {40, 40};
    table.borders = TableBorders::All;
    table.lineWidthMm = 0.5;
    table.cell(0, 0).text = "A";
    table.cell(0, 0).font = f;
    page.items.push_back(table);
    doc.pages.push_back(page);

    const double dpi = 50;  // 1 mm = ~2 px
    const QImage img = RenderPageImage(doc, 0, dpi);
    ASSERT_FALSE(img.isNull());
    // The sheet's width is rounded to the nearest pixel: 210 * 50 / 25.4 is 413.4, so 413.
    EXPECT_EQ(img.width(), int(210 * dpi / 25.4 + 0.5));
    auto px = [&](double mm) { return int(mm * dpi / 25.4); };
    EXPECT_GT(InkPixels(img, QRect(px(10), px(10), px(40), px(8))), 10);              // text
    // The area is 196 pixels wide and 3 high, and more than 176 must be dark: about one full row,
    // so a broken or much shorter line fails.
    EXPECT_GT(InkPixels(img, QRect(px(20), px(99), px(100), px(2))), px(100) * 9 / 10);         // line
    // The area lies 2 mm inside the box to keep clear of its edges. Of its 78 * 29 = 2262 pixels,
    // more than 2035 must be dark, which an outline alone would not reach.
    EXPECT_GT(InkPixels(img, QRect(px(12), px(152), px(40), px(15))), px(40) * px(15) * 9 / 10);  // filled box
    EXPECT_GT(InkPixels(img, QRect(px(101), px(151), px(38), px(38))), px(38) * px(38) * 9 / 10);  // picture
    EXPECT_GT(InkPixels(img, QRect(px(9), px(219), px(82), px(1) + 2)), px(60));       // table top line
    // This area lies between the text at 10 mm and the line at 100 mm, where no item was placed.
    EXPECT_EQ(InkPixels(img, QRect(px(150), px(20), px(40), px(60))), 0);              // blank elsewhere
    // The document has one page, so index 1 is past the end and must give a null image.
    EXPECT_TRUE(RenderPageImage(doc, 1, dpi).isNull());
}

TEST(PageRendererTest, PdfIsWrittenWholeOrNotAtAll)
{
    PrintSurface s;
    s.SetPreview(true);
    s.StartDoc();
    s.AppendLine("Contenuto del PDF àèìòù");
    s.EndDoc();
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print-pdf-atomic"));
    const QString file = folder + "doc.pdf";
    ASSERT_TRUE(WriteDocumentPdf(s.Document(), file));
    EXPECT_TRUE(PdfText(file).contains(QString::fromUtf8("Contenuto del PDF àèìòù")));

    QString error;
    // The folder "missing" does not exist, so the file cannot be created: the call must return
    // false, give a reason and leave nothing at that path.
    EXPECT_FALSE(WriteDocumentPdf(s.Document(), folder + "missing/doc.pdf", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "missing/doc.pdf"));
}
