// The sheet of labels: paper heights, where each label of a run falls, how
// many sheets a run takes, the checks before a print, the label texts, and
// the pages composed (positions of the labels on the sheet).
#include <gtest/gtest.h>

#include "labels/LabelCellLayout.h"
#include "labels/LabelPrint.h"
#include "qt_printers.h"

#include <QRectF>
#include <cmath>

namespace {

LabelSheet Sheet(int columns, int rows)
{
    LabelSheet s;
    s.columns = columns;
    s.rows = rows;
    s.labelWidthTwips = LabelTwips(70);
    s.labelHeightTwips = LabelTwips(36);
    s.leftTwips = 5 * kLabelTwipsPerMm;
    s.topTwips = 10 * kLabelTwipsPerMm;
    return s;
}

// The text items of a page: (text, x, y) in millimetres.
struct Placed {
    QString text;
    double x, y;
};
std::vector<Placed> TextsOf(const Page& page)
{
    std::vector<Placed> out;
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<PageTextItem>(&item)) out.push_back({t->text, t->x, t->y});
    return out;
}

constexpr double kMm = 25.4 / 1440.0 * 56.7;  // a typed millimetre on the page

}  // namespace

TEST(LabelLayout, PaperHeightsAndLengthsInTwips)
{
    EXPECT_DOUBLE_EQ(LabelPaperHeightTwips(LabelPaper::A4, 0), 16839.9);
    EXPECT_DOUBLE_EQ(LabelPaperHeightTwips(LabelPaper::Inches11, 0), 15840);
    EXPECT_DOUBLE_EQ(LabelPaperHeightTwips(LabelPaper::Inches12, 0), 17280);
    EXPECT_DOUBLE_EQ(LabelPaperHeightTwips(LabelPaper::Custom, 150), 8505);
    EXPECT_DOUBLE_EQ(LabelTwips(70.5), 3997.35);
    EXPECT_DOUBLE_EQ(LabelTwips(33.3333), 1889.9981);  // kept to four decimals
    EXPECT_DOUBLE_EQ(LabelTwipsToPageMm(15840), 279.4);  // 11 inches
}

TEST(LabelLayout, AlignmentCodes)
{
    using V = CellAlignment::Vertical;
    struct Case {
        int code;
        PrintAlign h;
        V v;
    } cases[] = {{0, PrintAlign::Left, V::Top},     {1, PrintAlign::Center, V::Top},    {2, PrintAlign::Right, V::Top},
                 {3, PrintAlign::Left, V::Bottom},  {4, PrintAlign::Center, V::Bottom}, {5, PrintAlign::Right, V::Bottom},
                 {6, PrintAlign::Left, V::Middle},  {7, PrintAlign::Center, V::Middle}, {8, PrintAlign::Right, V::Middle}};
    for (const Case& c : cases) {
        EXPECT_EQ(CellAlignmentOf(c.code).horizontal, c.h) << c.code;
        EXPECT_EQ(CellAlignmentOf(c.code).vertical, c.v) << c.code;
    }
    EXPECT_EQ(CellAlignmentItems().size(), 9);
    EXPECT_EQ(CellAlignmentItems().at(6), "centrato a sinistra");
}

TEST(LabelLayout, PlacesAndSheetsOfARun)
{
    const LabelSheet s38 = Sheet(3, 8);
    struct Case {
        int index;
        LabelPlace place;
    } places[] = {{0, {0, 0, 0}}, {2, {0, 0, 2}}, {3, {0, 1, 0}}, {23, {0, 7, 2}}, {24, {1, 0, 0}}, {29, {1, 1, 2}}};
    for (const Case& c : places) EXPECT_EQ(LabelPlaceOf(c.index, s38), c.place) << c.index;

    struct Count {
        int total, columns, rows, sheets;
    } counts[] = {{48, 3, 8, 2}, {30, 3, 8, 2}, {24, 3, 8, 1}, {111, 10, 11, 2}, {110, 10, 11, 1}, {0, 3, 8, 0}, {5, 0, 8, 0}};
    for (const Count& c : counts)
        EXPECT_EQ(LabelSheetCount(c.total, Sheet(c.columns, c.rows)), c.sheets) << c.total << " on " << c.columns << "x" << c.rows;
}

TEST(LabelLayout, PagesCarryTheLabelsRowByRow)
{
    LabelSheet sheet = Sheet(3, 8);
    sheet.paperHeightTwips = LabelPaperHeightTwips(LabelPaper::Inches12, 0);
    LabelStyle style;
    style.textAlignment = 0;  // top left: the first line at the label's corner plus the padding
    std::vector<LabelCell> cells;
    for (int i = 1; i <= 30; ++i) cells.push_back({QString("E%1").arg(i), {}});
    const PageDocument doc = ComposeLabelPages(sheet, style, cells);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(doc.pages[0].heightMm, 17280 * 25.4 / 1440);
    EXPECT_DOUBLE_EQ(doc.pages[0].widthMm, 210);

    const auto first = TextsOf(doc.pages[0]);
    ASSERT_EQ(first.size(), 24u);
    const auto second = TextsOf(doc.pages[1]);
    ASSERT_EQ(second.size(), 6u);  // rows 1 and 2 of the second sheet
    // Label n of a sheet at column (n-1) % 3, row (n-1) / 3.
    for (int n = 0; n < 24; ++n) {
        EXPECT_EQ(first[size_t(n)].text, QString("E%1").arg(n + 1));
        EXPECT_NEAR(first[size_t(n)].x, (5 + 70 * (n % 3)) * kMm + 1.0, 1e-9) << n;
        EXPECT_NEAR(first[size_t(n)].y, (10 + 36 * (n / 3)) * kMm + 1.0, 1e-9) << n;
    }
    EXPECT_EQ(second[5].text, "E30");
    EXPECT_NEAR(second[5].x, (5 + 140) * kMm + 1.0, 1e-9);
    EXPECT_NEAR(second[5].y, (10 + 36) * kMm + 1.0, 1e-9);

    // A run that fills whole sheets leaves no empty sheet behind.
    cells.resize(48, LabelCell{"X", {}});
    EXPECT_EQ(ComposeLabelPages(sheet, style, cells).pages.size(), 2u);
    // 111 labels of 10 x 11: a full sheet and one label top left of the next.
    const PageDocument big = ComposeLabelPages(Sheet(10, 11), style, std::vector<LabelCell>(111, LabelCell{"Y", {}}));
    ASSERT_EQ(big.pages.size(), 2u);
    ASSERT_EQ(TextsOf(big.pages[1]).size(), 1u);
    EXPECT_NEAR(TextsOf(big.pages[1])[0].x, 5 * kMm + 1.0, 1e-9);
}

TEST(LabelLayout, TextBlockAndPictureFollowTheirAlignment)
{
    LabelSheet sheet = Sheet(1, 1);
    LabelStyle style;
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.setDotsPerMeterX(10000);  // 10 x 5 mm
    picture.setDotsPerMeterY(10000);
    const double left = 5 * kMm, top = 10 * kMm, w = 70 * kMm, h = 36 * kMm;
    for (int code : {0, 4, 8}) {
        style.textAlignment = code;
        const PageDocument doc = ComposeLabelPages(sheet, style, {LabelCell{"uno\rdue\r\r\rcinque", {picture, code}}});
        const auto texts = TextsOf(doc.pages[0]);
        ASSERT_EQ(texts.size(), 3u) << code;  // empty lines keep their place but draw nothing
        const double line = LineHeightMm(doc.font(0));
        const double blockTop = code == 0 ? top + 1 : code == 4 ? top + h - 1 - 5 * line : top + (h - 5 * line) / 2;
        EXPECT_NEAR(texts[0].y, blockTop, 1e-9) << code;
        EXPECT_NEAR(texts[2].y, blockTop + 4 * line, 1e-9) << code;
        const PagePictureItem* pic = nullptr;
        for (const PageItem& item : doc.pages[0].items)
            if (const auto* p = std::get_if<PagePictureItem>(&item)) pic = p;
        ASSERT_NE(pic, nullptr);
        EXPECT_NEAR(pic->width, 10, 1e-9);
        const double picX = code == 0 ? left + 1 : code == 4 ? left + (w - 10) / 2 : left + w - 1 - 10;
        const double picY = code == 0 ? top + 1 : code == 4 ? top + h - 1 - 5 : top + (h - 5) / 2;
        EXPECT_NEAR(pic->x, picX, 1e-9) << code;
        EXPECT_NEAR(pic->y, picY, 1e-9) << code;
    }
}

TEST(LabelLayout, SingleLabelAndPreviewBorders)
{
    const LabelSheet sheet = Sheet(3, 8);
    LabelStyle style;
    style.textAlignment = 0;
    const PageDocument one = ComposeSingleLabelPage(sheet, style, {"SOLA", {}}, 2, 3);
    ASSERT_EQ(one.pages.size(), 1u);
    const auto texts = TextsOf(one.pages[0]);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0].x, (5 + 140) * kMm + 1, 1e-9);
    EXPECT_NEAR(texts[0].y, (10 + 36) * kMm + 1, 1e-9);

    style.borders = true;
    const PageDocument preview = ComposeLabelPages(sheet, style, std::vector<LabelCell>(24, LabelCell{"a\rb\rc\rd\re", {}}));
    int boxes = 0;
    for (const PageItem& item : preview.pages[0].items) boxes += std::holds_alternative<PageBoxItem>(item);
    EXPECT_EQ(boxes, 24);
}

TEST(LabelLayout, ChecksBeforeAPrint)
{
    using S = LabelSource;
    struct Case {
        const char* what;
        LabelPrintRequest r;
        bool proceed;
        const char* message;
    } cases[] = {
        {"typed, count 0, even without rows", {S::Typed, LabelPaper::A4, 0, 0, 0, 0, 0, 0}, false, ""},
        {"customers, count 0", {S::Customers, LabelPaper::A4, 0, 3, 8, 0, 0, 0}, false, ""},
        {"custom paper without height", {S::Typed, LabelPaper::Custom, 0, 3, 8, 5, 0, 0}, false,
         "Non è stato inserita l'altezza del foglio personalizzato"},
        {"height 0 on A4 is fine", {S::Typed, LabelPaper::A4, 0, 3, 8, 5, 0, 0}, true, ""},
        {"single, row and column 0", {S::Single, LabelPaper::A4, 0, 3, 8, 0, 0, 0}, false,
         "Non è stata inserita la posizione della riga"},
        {"single, column 0", {S::Single, LabelPaper::A4, 0, 3, 8, 0, 1, 0}, false,
         "Non è stata inserita la posizione della colonna"},
        {"no columns", {S::Articles, LabelPaper::A4, 0, 0, 8, 0, 0, 0}, false, "Non è stato inserito il numero di colonne"},
        {"no rows", {S::Articles, LabelPaper::A4, 0, 3, 0, 0, 0, 0}, false, "Non è stato inserito il numero di righe"},
        {"single beyond the rows", {S::Single, LabelPaper::A4, 0, 3, 8, 0, 9, 1}, false,
         "La riga dell'etichetta supera le righe del foglio"},
        {"single beyond the columns", {S::Single, LabelPaper::A4, 0, 3, 8, 0, 8, 4}, false,
         "La colonna dell'etichetta supera le colonne del foglio"},
        {"single in place", {S::Single, LabelPaper::A4, 0, 3, 8, 0, 2, 3}, true, ""},
    };
    for (const Case& c : cases) {
        const LabelPrintCheck check = CheckLabelPrint(c.r);
        EXPECT_EQ(check.proceed, c.proceed) << c.what;
        EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.what;
    }
}

TEST(LabelLayout, LabelTexts)
{
    EXPECT_EQ(AccountLabelText("ROSSI SRL", "", "VIA ROMA 1", "20100", "MILANO", "MI"),
              "ROSSI SRL\rVIA ROMA 1\r20100 MILANO MI");
    EXPECT_EQ(AccountLabelText("ROSSI SRL", "UFFICIO ACQUISTI", "VIA ROMA 1", "20100", "MILANO", "MI"),
              "ROSSI SRL\rUFFICIO ACQUISTI\rVIA ROMA 1\r20100 MILANO MI");

    // The box "Codice" adds the code, the box "Descrizione" the description.
    ArticleLabelLines lines;
    lines.code = true;
    lines.description = false;
    EXPECT_EQ(ArticleLabelText("A1", "VITE", "ZINCATA", 1234.5, lines), "A1\r");
    lines.code = false;
    lines.description = true;
    EXPECT_EQ(ArticleLabelText("A1", "VITE", "ZINCATA", 1234.5, lines), "VITE\r");
    lines.code = true;
    lines.alternativeDescription = true;
    lines.priceList = true;
    EXPECT_EQ(ArticleLabelText("A1", "VITE", "ZINCATA", 1234.5, lines), "A1\rVITE\rZINCATA\r1.234,50");
    EXPECT_EQ(ArticleLabelText("A1", "VITE", "ZINCATA", 0, ArticleLabelLines{false, false, false, false, 1, true}), "");

    struct Count {
        const char* text;
        int n;
    } counts[] = {{"7", 7}, {"12abc", 12}, {"", 0}, {"x3", 0}, {" 4", 4}, {"0", 0}};
    for (const Count& c : counts) EXPECT_EQ(LeadingCount(c.text), c.n) << c.text;

    // A label carries the stored barcode itself, or none: never one
    // completed or corrected.
    struct Barcode {
        const char* field;
        const char* printed;
    } barcodes[] = {{"8001234567897", "8001234567897"}, {"8001234567890", ""}, {"8001234567895", ""},
                    {"800123456789", ""},  {"80012345678", ""},  {" 800123456789", ""},
                    {"8001234567897 ", ""}, {"80012A4567897", ""}, {"", ""}};
    for (const Barcode& b : barcodes) EXPECT_EQ(ArticleLabelBarcode(b.field), b.printed) << b.field;
}

namespace {

QRectF RectOf(const PagePictureItem& p) { return QRectF(p.x, p.y, p.width, p.height); }
QRectF RectOf(const PageTextItem& t) { return QRectF(t.x, t.y, t.width, t.height); }

bool Inside(const QRectF& inner, const QRectF& outer)
{
    constexpr double e = 1e-9;
    return inner.left() >= outer.left() - e && inner.top() >= outer.top() - e && inner.right() <= outer.right() + e &&
           inner.bottom() <= outer.bottom() + e;
}

// Apart: the two rectangles share no area.
bool Apart(const QRectF& a, const QRectF& b)
{
    constexpr double e = 1e-9;
    return a.right() <= b.left() + e || b.right() <= a.left() + e || a.bottom() <= b.top() + e ||
           b.bottom() <= a.top() + e;
}

// A barcode the size the "Cod. barre" tab opens with: 1635 x 855 twips at
// 600 dots an inch.
QImage DefaultBarcodePicture()
{
    QImage image(qRound(1635 / 1440.0 * 600), qRound(855 / 1440.0 * 600), QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDotsPerMeterX(qRound(600 / 0.0254));
    image.setDotsPerMeterY(qRound(600 / 0.0254));
    return image;
}

}  // namespace

TEST(LabelLayout, BarcodeAndTextLinesStayApartInsideTheLabel)
{
    // An article label: code, description and the empty line after it, with
    // the barcode, in every pair of the nine text and nine barcode
    // alignments, on labels where both fit, where they fit only beside the
    // barcode (beside one in the middle of the label, the description
    // wrapped in the room at its side), and where they never fit.
    const QString text = "A1\rVITI ZINCATE 4X40\r";
    struct Size {
        double widthMm, heightMm;
        const char* name;
        bool (*fits)(int barcodeAlignment);
    } sizes[] = {
        {70, 37, "70 x 37", [](int) { return true; }},
        {105, 48, "105 x 48", [](int) { return true; }},
        {70, 25, "70 x 25", [](int) { return true; }},
        {38, 21.2, "38 x 21,2", [](int) { return false; }},
    };
    for (const Size& size : sizes) {
        LabelSheet sheet;
        sheet.columns = sheet.rows = 1;
        sheet.labelWidthTwips = LabelTwips(size.widthMm);
        sheet.labelHeightTwips = LabelTwips(size.heightMm);
        sheet.leftTwips = 5 * kLabelTwipsPerMm;
        sheet.topTwips = 10 * kLabelTwipsPerMm;
        const QRectF label(5 * kMm, 10 * kMm, LabelTwipsToPageMm(sheet.labelWidthTwips),
                           LabelTwipsToPageMm(sheet.labelHeightTwips));
        for (int textAlign = 0; textAlign < 9; ++textAlign)
            for (int barAlign = 0; barAlign < 9; ++barAlign) {
                SCOPED_TRACE(testing::Message() << size.name << ", text " << textAlign << ", barcode " << barAlign);
                LabelStyle style;
                style.textAlignment = textAlign;
                const std::vector<LabelCell> cells{{text, {DefaultBarcodePicture(), barAlign, true}}};
                const LabelPrintCheck check = CheckLabelCellsFit(sheet, style, cells);
                const PageDocument doc = ComposeLabelPages(sheet, style, cells);
                ASSERT_EQ(doc.pages.size(), 1u);
                std::vector<QRectF> pictures, lines;
                QStringList texts;
                for (const PageItem& item : doc.pages[0].items) {
                    if (const auto* p = std::get_if<PagePictureItem>(&item)) pictures.push_back(RectOf(*p));
                    if (const auto* t = std::get_if<PageTextItem>(&item)) {
                        lines.push_back(RectOf(*t));
                        texts << t->text;
                    }
                }
                EXPECT_EQ(texts.join(' '), "A1 VITI ZINCATE 4X40");  // the empty line draws nothing
                for (const QRectF& line : lines) EXPECT_TRUE(Inside(line, label));
                if (!size.fits(barAlign)) {
                    EXPECT_FALSE(check.proceed);
                    EXPECT_EQ(check.message, LabelsTooSmallMessage(size.widthMm, size.heightMm));
                    EXPECT_TRUE(check.message.startsWith(QString("Le etichette di %1 mm ").arg(size.name)))
                        << check.message.toStdString();
                    EXPECT_TRUE(pictures.empty());  // never drawn over the text
                    continue;
                }
                EXPECT_TRUE(check.proceed);
                EXPECT_EQ(check.message, "");
                ASSERT_EQ(pictures.size(), 1u);
                const QRectF& bar = pictures[0];
                EXPECT_TRUE(Inside(bar, label));
                EXPECT_NEAR(bar.width(), 1635 * 25.4 / 1440, 0.05);  // the barcode keeps its size
                EXPECT_NEAR(bar.height(), 855 * 25.4 / 1440, 0.05);
                for (const QRectF& line : lines) EXPECT_TRUE(Apart(line, bar));
            }
    }
}

TEST(LabelLayout, TextTakesTheRoomTheBarcodeLeavesNearestItsAlignment)
{
    // The window's defaults on a 70 x 37 label: text "centrato a sinistra",
    // barcode "in alto a sinistra". The text block goes below the barcode,
    // centred in the room left there, still on the left.
    LabelCellContent c;
    c.room = QRectF(1, 1, 68, 35);
    c.barcode = QSizeF(28.8, 15.1);
    c.barcodeAlignment = 0;
    c.lineWidths = {4.2, 19, 0};
    c.lineHeight = 4;
    c.textAlignment = 6;
    LabelCellLayout layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_EQ(layout.barcode, QRectF(1, 1, 28.8, 15.1));
    ASSERT_EQ(layout.lines.size(), 3u);
    const double below = 1 + 15.1 + kLabelBarcodeGapMm;
    EXPECT_NEAR(layout.lines[0].top(), below + (36 - below - 12) / 2, 1e-9);
    EXPECT_EQ(layout.lines[0].left(), 1);
    EXPECT_EQ(layout.lines[0].width(), 68);
    EXPECT_NEAR(layout.lines[2].bottom(), layout.lines[0].top() + 12, 1e-9);

    // Text at the top right stays there, beside the barcode.
    c.textAlignment = 2;
    layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_NEAR(layout.lines[0].left(), 1 + 28.8 + kLabelBarcodeGapMm, 1e-9);
    EXPECT_EQ(layout.lines[0].top(), 1);
    EXPECT_NEAR(layout.lines[0].right(), 69, 1e-9);

    // Too low a room below and too narrow beside: too small.
    c.room = QRectF(1, 1, 36, 19.2);
    EXPECT_FALSE(LayOutLabelCell(c).fits);
    // A barcode larger than the label: too small, even without text.
    c.lineWidths.clear();
    c.room = QRectF(1, 1, 26, 30);
    EXPECT_FALSE(LayOutLabelCell(c).fits);
    // No barcode: the text block in the whole label, as always.
    c.barcode = QSizeF();
    c.lineWidths = {10, 10};
    c.textAlignment = 7;
    layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_NEAR(layout.lines[0].top(), 1 + (30 - 8) / 2.0, 1e-9);
}

TEST(LabelLayout, LongLinesWrapAsInATableCell)
{
    // One millimetre a character: a room of 10 mm takes 10 characters.
    const auto measure = [](const QString& text) { return double(text.size()); };
    struct Case {
        const char* what;
        QStringList lines;
        double width;
        QStringList wrapped;
    } cases[] = {
        {"lines that fit stay as they are", {"VITI", "", "  A 4X40"}, 10, {"VITI", "", "  A 4X40"}},
        {"at the last blank before the edge", {"VITI ZINCATE TESTA"}, 10, {"VITI", "ZINCATE", "TESTA"}},
        {"a word ending at the edge", {"VITI ZINCA TESTA"}, 10, {"VITI ZINCA", "TESTA"}},
        {"the blanks at a break left out", {"VITI    ZINCATE"}, 10, {"VITI", "ZINCATE"}},
        {"blanks past the edge print nothing", {"VITI ZINCATE  "}, 12, {"VITI ZINCATE"}},
        {"leading blanks of a line kept", {"   VITI ZINCATE"}, 10, {"   VITI", "ZINCATE"}},
        {"a word wider than the room broken where it must", {"A1 BULLONERIA-INOX"}, 10, {"A1", "BULLONERIA", "-INOX"}},
        {"a word alone wider than the room", {"ABCDEFGHIJKLMNOPQRSTUVWXY"}, 10, {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXY"}},
        {"each line wrapped on its own", {"A1", "VITI ZINCATE", "", "1,50"}, 8, {"A1", "VITI", "ZINCATE", "", "1,50"}},
        {"a room narrower than a character", {"AB"}, 0.5, {"A", "B"}},
        {"no room: nothing wrapped", {"VITI ZINCATE"}, 0, {"VITI ZINCATE"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapLabelLines(c.lines, c.width, measure), c.wrapped) << c.what;
}

TEST(LabelLayout, WrappedTextFitsItsRoomOrTheLabelIsTooSmall)
{
    // A description wider than the label wraps inside it; beside the
    // barcode it wraps to the room there.
    const auto measure = [](const QString& text) { return 2.0 * double(text.size()); };
    const QStringList text{"A1", "VITI ZINCATE TESTA SVASATA 4X", ""};
    LabelCellContent c;
    c.wrap = [&](double width) {
        std::vector<double> widths;
        for (const QString& line : WrapLabelLines(text, width, measure)) widths.push_back(measure(line));
        return widths;
    };
    c.room = QRectF(1, 1, 56, 35);
    c.lineHeight = 4;
    c.textAlignment = 6;
    LabelCellLayout layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_EQ(layout.textWidth, 56);
    EXPECT_EQ(WrapLabelLines(text, layout.textWidth, measure),
              (QStringList{"A1", "VITI ZINCATE TESTA SVASATA", "4X", ""}));
    ASSERT_EQ(layout.lines.size(), 4u);
    for (const QRectF& line : layout.lines) EXPECT_TRUE(Inside(line, c.room));

    // A barcode in the middle of the left side leaves too little room above
    // and below it: the text goes beside it, wrapped to the room there.
    c.barcode = QSizeF(28.8, 15.1);
    c.barcodeAlignment = 6;
    c.textAlignment = 2;
    layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_NEAR(layout.textWidth, 56 - 28.8 - kLabelBarcodeGapMm, 1e-9);
    EXPECT_EQ(WrapLabelLines(text, layout.textWidth, measure),
              (QStringList{"A1", "VITI ZINCATE", "TESTA SVASATA", "4X", ""}));
    ASSERT_EQ(layout.lines.size(), 5u);
    for (const QRectF& line : layout.lines) {
        EXPECT_TRUE(Inside(line, c.room));
        EXPECT_TRUE(Apart(line, layout.barcode));
    }

    // Wrapped, the text is taller than the room left: too small, with a
    // barcode and without.
    c.room = QRectF(1, 1, 56, 15.5);
    EXPECT_FALSE(LayOutLabelCell(c).fits);
    c.barcode = QSizeF();
    c.room = QRectF(1, 1, 20, 19);  // A1, VITI, ZINCATE, TESTA, SVASATA 4X and the empty line
    EXPECT_FALSE(LayOutLabelCell(c).fits);
    // Without the empty line at its end the block fits.
    c.room = QRectF(1, 1, 20, 21);
    layout = LayOutLabelCell(c);
    ASSERT_TRUE(layout.fits);
    EXPECT_TRUE(layout.lines.back().isNull());
}
