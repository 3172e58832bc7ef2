/*
 * Turns label settings and archive data into printable pages. Collecting reads accounts or
 * articles into label texts and barcodes, refusing a run above the limit; the checks then say
 * whether a print may start and whether the labels have room. Composing places each cell by sheet,
 * row and column and adds its picture, text and frame to the page. The fit check and the drawing
 * share LayOutCell, so a label is judged by the same wrapping and placing it is drawn with. Sheet
 * lengths stay in twips until they are turned into page millimetres; article reads need the Ma
 * archive open, account reads use HandlePc, which is neither opened nor closed here.
 */
#include "labels/LabelPrint.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/VbFunctions.h"
#include "labels/LabelCellLayout.h"
#include "warehouse/ArticleBarcode.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace label_print {
namespace {

// Drops the binary noise of a product, so that 10.1 mm times 56.7 is kept as 572.67 twips.
double Round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Space between a label's edge and its text or picture.
constexpr double kLabelPaddingMm = 1.0;

double PictureWidthMm(const QImage& image)
{
    // An image without a resolution would divide by zero; it counts as 3780 dots a metre, so 378
    // pixels give 100 mm.
    const int dpm = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780;
    return image.width() * 1000.0 / dpm;
}

double PictureHeightMm(const QImage& image)
{
    // The vertical resolution is read on its own, as an image may have different ones across and
    // down.
    const int dpm = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 3780;
    return image.height() * 1000.0 / dpm;
}


// The font of the labels' text as the layout measures it.
struct LabelTextMetrics {
    // The metrics are tied to the layout's reference device, not to a screen or printer, so line
    // breaks do not depend on where the pages end up.
    explicit LabelTextMetrics(const PrintFont& font)
        : metrics(MakeQFont(font), LayoutReferenceDevice()), lineHeight(LineHeightMm(font))
    {
    }
    // Measures in pixels of the reference device; multiply by kLayoutPxToMm before comparing with
    // label lengths.
    QFontMetricsF metrics;
    // Already in millimetres, unlike the widths from metrics.
    double lineHeight;
};

constexpr double kLayoutPxToMm = 25.4 / kLayoutDpi;

// The barcode and text lines of one label whose top left corner is at
// (x, y), millimetres; `lines` receives the text's lines as they print,
// wrapped to the room the layout gave them. Without `withBarcode` the
// barcode is left out of the layout.
LabelCellLayout LayOutCell(const LabelSheet& sheet, const LabelStyle& style, const LabelTextMetrics& text,
                           const LabelCell& cell, double x, double y, bool withBarcode, QStringList& lines)
{
    const double w = LabelTwipsToPageMm(sheet.labelWidthTwips);
    const double h = LabelTwipsToPageMm(sheet.labelHeightTwips);
    LabelCellContent content;
    // A 50 x 30 mm label leaves a room of 48 x 28 mm starting 1 mm inside its corner. A label
    // smaller than its padding gives a room of size 0, not a negative one.
    content.room = QRectF(x + kLabelPaddingMm, y + kLabelPaddingMm, std::max(0.0, w - 2 * kLabelPaddingMm),
                          std::max(0.0, h - 2 * kLabelPaddingMm));
    // Only a barcode takes room away from the text. Any other picture is left out here and drawn
    // by DrawLabel on its own.
    if (withBarcode && cell.picture.barcode && !cell.picture.image.isNull()) {
        content.barcode = QSizeF(PictureWidthMm(cell.picture.image), PictureHeightMm(cell.picture.image));
        content.barcodeAlignment = cell.picture.alignment;
    }
    // Splitting an empty string would give one empty line, hence the separate case. Empty parts
    // are kept: "A\r" becomes "A" and an empty line.
    const QStringList typed = cell.text.isEmpty() ? QStringList() : cell.text.split(QLatin1Char('\r'));
    // A text made only of empty lines counts as no text: wrap stays unset and lineWidths stays
    // empty, so the layout sees no lines.
    const bool printed = std::any_of(typed.begin(), typed.end(), [](const QString& l) { return !l.isEmpty(); });
    const auto measure = [&text](const QString& line) { return text.metrics.horizontalAdvance(line) * kLayoutPxToMm; };
    // The function captures typed and measure by reference, so it is valid only during this call;
    // content must not outlive it.
    if (printed)
        content.wrap = [&](double width) {
            std::vector<double> widths;
            for (const QString& line : WrapLabelLines(typed, width, measure))
                widths.push_back(line.isEmpty() ? 0.0 : measure(line));
            return widths;
        };
    content.lineHeight = text.lineHeight;
    content.textAlignment = style.textAlignment;
    const LabelCellLayout layout = LayOutLabelCell(content);
    // Wrapped again at the width the layout settled on, so that lines[i] belongs to
    // layout.lines[i]. Another width or another measure here would put texts into the wrong boxes.
    lines = printed ? WrapLabelLines(typed, layout.textWidth, measure) : QStringList();
    return layout;
}

// Draws one label with its top left corner at (x, y), millimetres.
void DrawLabel(Page& page, const LabelSheet& sheet, const LabelStyle& style, const LabelTextMetrics& text,
               int fontIndex, const LabelCell& cell, double x, double y)
{
    const double w = LabelTwipsToPageMm(sheet.labelWidthTwips);
    const double h = LabelTwipsToPageMm(sheet.labelHeightTwips);
    const double innerX = x + kLabelPaddingMm, innerY = y + kLabelPaddingMm;
    const double innerW = std::max(0.0, w - 2 * kLabelPaddingMm), innerH = std::max(0.0, h - 2 * kLabelPaddingMm);
    // The picture is added before the text so that the text can lie over it. It needs an inner
    // area in both directions, since it is scaled into it.
    if (!cell.picture.barcode && !cell.picture.image.isNull() && innerW > 0 && innerH > 0) {
        const CellAlignment a = CellAlignmentOf(cell.picture.alignment);
        QSizeF size(PictureWidthMm(cell.picture.image), PictureHeightMm(cell.picture.image));
        // Only shrinks, never enlarges. A picture of 60 x 30 mm in a room of 48 x 28 mm is scaled
        // by 0.8, the smaller of the two ratios, to 48 x 24 mm.
        if (size.width() > innerW || size.height() > innerH) size.scale(innerW, innerH, Qt::KeepAspectRatio);
        PagePictureItem pic;
        pic.width = size.width();
        pic.height = size.height();
        pic.x = AlignedStart(innerX, innerW, pic.width, a.horizontal);
        pic.y = AlignedTop(innerY, innerH, pic.height, a.vertical);
        pic.image = cell.picture.image;
        page.items.push_back(std::move(pic));
    }
    // With no inner width nothing could be wrapped, as WrapLabelLines leaves lines as they are at
    // width 0, so the text and barcode are skipped.
    if (innerW > 0) {
        QStringList lines;
        LabelCellLayout layout = LayOutCell(sheet, style, text, cell, x, y, true, lines);
        // A label too small for both keeps its text, and of a text taller
        // than the label the lines that lie inside it; the print refuses
        // such labels beforehand (CheckLabelCellsFit).
        if (!layout.fits && cell.picture.barcode) layout = LayOutCell(sheet, style, text, cell, x, y, false, lines);
        // After the second layout the barcode box is null, so a label too small for both gets no
        // barcode picture.
        if (!layout.barcode.isNull()) {
            PagePictureItem pic;
            pic.x = layout.barcode.x();
            pic.y = layout.barcode.y();
            pic.width = layout.barcode.width();
            pic.height = layout.barcode.height();
            pic.image = cell.picture.image;
            page.items.push_back(std::move(pic));
        }
        const QRectF inner(innerX, innerY, innerW, innerH);
        const PrintAlign align = CellAlignmentOf(style.textAlignment).horizontal;
        // Both lengths bound the loop, so a layout and a text of different line counts cannot be
        // read past their ends.
        for (size_t i = 0; i < layout.lines.size() && i < size_t(lines.size()); ++i) {
            const QRectF& box = layout.lines[i];
            if (lines[qsizetype(i)].isEmpty() || box.isNull()) continue;
            // A line partly outside the padded area is dropped whole. The tiny tolerance keeps a
            // block that fills the height exactly from losing its first or last line to
            // floating-point error.
            if (box.top() < inner.top() - 1e-9 || box.bottom() > inner.bottom() + 1e-9) continue;
            PageTextItem t;
            t.x = box.x();
            t.y = box.y();
            t.width = box.width();
            t.height = box.height();
            t.text = lines[qsizetype(i)];
            t.font = fontIndex;
            // Only the horizontal alignment goes to the page item; the vertical one is already
            // contained in the box positions.
            t.align = align;
            t.clip = true;
            page.items.push_back(std::move(t));
        }
    }
    // The frame follows the full label, not the padded area, so frames of neighbouring labels
    // share their edges.
    if (style.borders) {
        PageBoxItem box;
        box.x = x;
        box.y = y;
        box.width = w;
        box.height = h;
        page.items.push_back(box);
    }
}

QString MillimetresText(double mm)
{
    // Always written with two decimals first, so the zeros removed below are decimals only: 100
    // goes "100.00", "100.", "100", and 48.5 ends as "48,5". Without the fixed decimals 100 would
    // shrink to "1".
    QString text = QString::number(std::round(mm * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The refusal of labels too small for `what`: the label size, and what the
// operator may enlarge or reduce (`reduce`, before the lines of the text).
QString TooSmallMessage(double widthMm, double heightMm, const QString& what, const QString& reduce)
{
    // All four texts go in with one arg call, which replaces the places in a single pass, so a
    // percent sign in an inserted text is not taken for a place.
    return QStringLiteral("Le etichette di %1 x %2 mm sono troppo piccole per contenere %3.\nAumentare la larghezza "
                          "o l'altezza delle etichette, oppure ridurre %4 o le righe del testo.")
        .arg(MillimetresText(widthMm), MillimetresText(heightMm), what, reduce);
}

Page NewSheetPage(const LabelSheet& sheet)
{
    Page page;
    page.widthMm = sheet.paperWidthMm;
    // The width comes in millimetres already, while the height is counted in twips and has to be
    // converted.
    page.heightMm = LabelTwipsToPageMm(sheet.paperHeightTwips);
    return page;
}

double LabelX(const LabelSheet& sheet, int column)
{
    // The column counts from 0 and labels adjoin without a gap: with no left margin and labels of
    // 2880 twips, column 2 starts at 5760 twips, which is 101.6 mm.
    return LabelTwipsToPageMm(sheet.leftTwips + column * sheet.labelWidthTwips);
}

double LabelY(const LabelSheet& sheet, int row)
{
    return LabelTwipsToPageMm(sheet.topTwips + row * sheet.labelHeightTwips);
}

}  // namespace
}  // namespace label_print

// ---------------------------------------------------------------- geometry

double LabelPaperHeightTwips(LabelPaper paper, double customHeightMm)
{
    // The inch papers are exact at 1440 twips an inch; the others use 56.7 twips a millimetre. A4
    // and any value outside the enum take the default.
    switch (paper) {
    case LabelPaper::Inches11: return 15840;
    case LabelPaper::Inches12: return 17280;
    case LabelPaper::Custom: return customHeightMm * kLabelTwipsPerMm;
    default: return 297 * kLabelTwipsPerMm;
    }
}

double LabelTwips(double mm)
{
    return label_print::Round4(mm * kLabelTwipsPerMm);
}

double LabelTwipsToPageMm(double twips)
{
    // Not the exact inverse of LabelTwips: 1 mm typed is 56.7 twips, which come back as 1.000125
    // mm. To show a typed length again, divide by kLabelTwipsPerMm instead.
    return twips * 25.4 / 1440.0;
}

CellAlignment CellAlignmentOf(int code)
{
    CellAlignment a;
    // An unknown code falls back to 0, top left, which also keeps the index into h inside its
    // three entries.
    if (code < 0 || code > 8) code = 0;
    static const PrintAlign h[3] = {PrintAlign::Left, PrintAlign::Center, PrintAlign::Right};
    // The remainder gives the horizontal place and the group of three the vertical one, in the
    // order top, bottom, middle: 5 is bottom right, 7 is centred both ways.
    a.horizontal = h[code % 3];
    a.vertical = code < 3 ? CellAlignment::Vertical::Top
                 : code < 6 ? CellAlignment::Vertical::Bottom
                            : CellAlignment::Vertical::Middle;
    return a;
}

QStringList CellAlignmentItems()
{
    // The position of an item is its code, so this order must stay in step with CellAlignmentOf,
    // including bottom before middle.
    return {QStringLiteral("in alto a sinistra"),  QStringLiteral("in alto e centrato"),
            QStringLiteral("in alto a destra"),    QStringLiteral("in basso a sinistra"),
            QStringLiteral("in basso e centrato"), QStringLiteral("in basso a destra"),
            QStringLiteral("centrato a sinistra"), QStringLiteral("centrato"),
            QStringLiteral("centrato a destra")};
}

LabelPlace LabelPlaceOf(int index, const LabelSheet& sheet)
{
    LabelPlace p;
    const int per = sheet.perSheet();
    // A sheet without cells would divide by zero; the caller then gets sheet, row and column 0,
    // the same as for the first label.
    if (per <= 0 || index < 0) return p;
    p.sheet = index / per;
    // With 3 columns and 8 rows, index 28 falls on sheet 1 with 4 left over, so row 1 and column
    // 1, all from 0.
    const int within = index % per;
    p.row = within / sheet.columns;
    p.column = within % sheet.columns;
    return p;
}

int LabelSheetCount(int total, const LabelSheet& sheet)
{
    const int per = sheet.perSheet();
    if (per <= 0 || total <= 0) return 0;
    // Rounds up: 25 labels at 24 a sheet give (25 + 23) / 24 = 2 sheets.
    return (total + per - 1) / per;
}

// ---------------------------------------------------------------- checks

LabelPrintCheck CheckLabelPrint(const LabelPrintRequest& r)
{
    LabelPrintCheck check;
    // Article prints take their counts from the grid and a single label needs none, so a count of
    // 0 stops only the other sources, silently: proceed is false and message empty.
    if (r.source != LabelSource::Articles && r.source != LabelSource::Single && r.count == 0) return check;
    // The first test that fails gives the message, so the order decides what the operator reads.
    // Missing values are asked for before the single label's position is compared with the sheet.
    if (r.paper == LabelPaper::Custom && r.customHeightMm == 0)
        check.message = QStringLiteral("Non è stato inserita l'altezza del foglio personalizzato");
    else if (r.source == LabelSource::Single && r.singleRow == 0)
        check.message = QStringLiteral("Non è stata inserita la posizione della riga");
    else if (r.source == LabelSource::Single && r.singleColumn == 0)
        check.message = QStringLiteral("Non è stata inserita la posizione della colonna");
    else if (r.columns == 0)
        check.message = QStringLiteral("Non è stato inserito il numero di colonne");
    else if (r.rows == 0)
        check.message = QStringLiteral("Non è stato inserito il numero di righe");
    else if (r.source == LabelSource::Single && r.singleRow > r.rows)
        check.message = QStringLiteral("La riga dell'etichetta supera le righe del foglio");
    else if (r.source == LabelSource::Single && r.singleColumn > r.columns)
        check.message = QStringLiteral("La colonna dell'etichetta supera le colonne del foglio");
    else
        check.proceed = true;
    return check;
}

QString TooManyLabelsMessage()
{
    return QStringLiteral("Non è possibile stampare più di 20.000 etichette alla volta: "
                          "ridurre il numero delle etichette");
}

// ---------------------------------------------------------------- collecting

QString AccountLabelText(const QString& name, const QString& nameLine2, const QString& address,
                         const QString& postCode, const QString& city, const QString& province)
{
    QString text = name + QLatin1Char('\r');
    if (!nameLine2.isEmpty()) text += nameLine2 + QLatin1Char('\r');
    text += address + QLatin1Char('\r');
    // The last line has no "\r" after it, which would add an empty line to the block. Both blanks
    // stay even when a part is empty.
    text += postCode + QLatin1Char(' ') + city + QLatin1Char(' ') + province;
    return text;
}

CollectedLabels CollectAccountLabels(const QStringList& accountCodes, int perAccount)
{
    CollectedLabels out;
    if (perAccount <= 0) return out;
    for (const QString& code : accountCodes) {
        // Codes not found are skipped before the limit is tested, so they do not count towards it.
        const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, code);
        if (!read.found()) continue;
        const AccountRecord& a = *read.record;
        // Tested before the copies are added. At 3000 per account, six accounts give 18000; the
        // seventh would make 21000, so everything collected is dropped and tooMany is set.
        if (out.labels.size() + size_t(perAccount) > size_t(kMaxLabelsPerPrint)) {
            out.labels.clear();
            out.tooMany = true;
            return out;
        }
        const QString text = AccountLabelText(
            QString::fromStdString(a.AccountName), QString::fromStdString(a.NameLine2),
            QString::fromStdString(a.Address), QString::fromStdString(a.PostCode), QString::fromStdString(a.City),
            QString::fromStdString(a.Province));
        for (int i = 0; i < perAccount; ++i) out.labels.push_back({text, QString()});
    }
    return out;
}

int LeadingCount(const QString& text)
{
    // Blanks may come before the digits, a sign may not: "-5" does not match and gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const qlonglong n = m.captured(1).toLongLong(&ok);
    // Too many digits for a 64-bit number, or a value above a billion, becomes a billion. That
    // fits an int and is still far above the limit, so CollectArticleLabels refuses the run.
    if (!ok || n > 1000000000LL) return 1000000000;
    return int(n);
}

QString ArticleLabelBarcode(const QString& barcodeField)
{
    return IsValidEan13(barcodeField) ? barcodeField : QString();
}

QString ArticlesWithoutBarcodeMessage(const std::vector<ArticleWithoutBarcode>& articles)
{
    if (articles.empty()) return QString();
    constexpr size_t kNamed = 20;
    QString text = QStringLiteral("Le etichette di questi articoli saranno stampate senza codice a barre, perché il "
                                  "codice registrato non è un codice EAN-13 di 13 cifre con la cifra di "
                                  "controllo giusta:");
    for (size_t i = 0; i < articles.size() && i < kNamed; ++i) {
        const ArticleWithoutBarcode& a = articles[i];
        // Code and barcode go in together, so a percent sign in a stored code cannot be mistaken
        // for the second place.
        text += QStringLiteral("\n%1: %2").arg(a.code, a.barcode);
        // The expected digit is added only where WrongEan13CheckDigit returns one.
        if (const std::optional<int> right = WrongEan13CheckDigit(a.barcode))
            text += QStringLiteral(" (la cifra di controllo deve essere %1)").arg(*right);
    }
    // With 25 articles, 20 are named and the last line counts the other 5.
    if (articles.size() > kNamed)
        text += QStringLiteral("\n... e altri %1 articoli").arg(articles.size() - kNamed);
    return text;
}

QString ArticleLabelText(const QString& code, const QString& description, const QString& alternative,
                         double listPrice, const ArticleLabelLines& lines)
{
    QString text;
    // Each chosen line but the price ends with "\r", and a chosen line stays even when its field
    // is empty. Without the price the text therefore ends in an empty line, which the layout may
    // leave out when room is short.
    if (lines.code) text += code + QLatin1Char('\r');
    if (lines.description) text += description + QLatin1Char('\r');
    if (lines.alternativeDescription) text += alternative + QLatin1Char('\r');
    if (lines.priceList) text += Format(listPrice, QStringLiteral("###,###,##0.00"));
    return text;
}

CollectedLabels CollectArticleLabels(const std::vector<ArticleGridRow>& rows, const ArticleLabelLines& lines)
{
    CollectedLabels out;
    // The total first, so that an oversized request reads nothing.
    long long total = 0;
    // Summed in 64 bits: three rows at the cap of a billion would already overflow an int. Rows
    // whose article turns out to be missing count here too.
    for (const ArticleGridRow& row : rows) total += LeadingCount(row.count);
    if (total > kMaxLabelsPerPrint) {
        out.tooMany = true;
        return out;
    }
    // Keeps the index into the article's price lists within 0 to 50.
    const int list = std::clamp(lines.list, 0, 50);
    // Paired with CloseMa after the loop; a return added inside the loop would have to close the
    // archive first.
    OpenMa();
    for (const ArticleGridRow& row : rows) {
        // Read with the same function as the total, so the labels added cannot exceed the limit
        // tested above.
        const int copies = LeadingCount(row.count);
        if (copies <= 0) continue;
        const ArchiveRead<ArticleRecord> read = ArticleByKey(HandleMa, ArticleKey::Code, row.code);
        if (!read.found()) continue;
        const ArticleRecord& a = *read.record;
        LabelEntry entry;
        entry.text = ArticleLabelText(QString::fromStdString(a.Code), QString::fromStdString(a.Description),
                                      QString::fromStdString(a.AlternativeDescription),
                                      a.ListPrices[size_t(list)], lines);
        if (lines.barcode) {
            const QString stored = QString::fromStdString(a.Barcode);
            entry.barcode = ArticleLabelBarcode(stored);
            // An article with a blank barcode field is not reported; only a stored value that
            // cannot be printed is.
            if (entry.barcode.isEmpty() && !stored.trimmed().isEmpty()) {
                const QString code = QString::fromStdString(a.Code);
                // The same article may stand in several grid rows; searching by code lists it
                // once, at its first place.
                const bool named = std::any_of(out.withoutBarcode.begin(), out.withoutBarcode.end(),
                                               [&](const ArticleWithoutBarcode& w) { return w.code == code; });
                if (!named) out.withoutBarcode.push_back({code, stored});
            }
        }
        for (int i = 0; i < copies; ++i) out.labels.push_back(entry);
    }
    CloseMa();
    return out;
}

// ---------------------------------------------------------------- pages

LabelPrintCheck CheckLabelCellsFit(const LabelSheet& sheet, const LabelStyle& style,
                                   const std::vector<LabelCell>& cells)
{
    using namespace label_print;
    LabelPrintCheck check;
    check.proceed = true;
    const LabelTextMetrics text(style.font);
    // Points at the last cell found to fit, inside cells, which is not changed during the loop.
    const LabelCell* last = nullptr;
    const auto withBarcode = [](const LabelCell& cell) { return cell.picture.barcode && !cell.picture.image.isNull(); };
    for (const LabelCell& cell : cells) {
        // Another kind of picture does not affect the fit and counts as no barcode. Barcodes are
        // compared by alignment and pixel size, not content, so different codes of equal size need
        // no new layout.
        const bool barcode = withBarcode(cell);
        // A run repeats its labels: one that was just found to fit fits again.
        if (last && last->text == cell.text && withBarcode(*last) == barcode &&
            (!barcode || (last->picture.alignment == cell.picture.alignment &&
                          last->picture.image.size() == cell.picture.image.size())))
            continue;
        QStringList lines;
        // Laid out at (0, 0), as only the fit matters here; the lines are discarded. The first
        // label that does not fit ends the check.
        if (!LayOutCell(sheet, style, text, cell, 0, 0, true, lines).fits) {
            check.proceed = false;
            // Divided by 56.7 to show the size as typed: 70 mm is 3969 twips and reads "70", where
            // LabelTwipsToPageMm would give 70.00875 and read "70,01".
            const double widthMm = sheet.labelWidthTwips / kLabelTwipsPerMm;
            const double heightMm = sheet.labelHeightTwips / kLabelTwipsPerMm;
            check.message = barcode ? LabelsTooSmallMessage(widthMm, heightMm)
                                    : LabelsTooSmallForTextMessage(widthMm, heightMm);
            return check;
        }
        last = &cell;
    }
    return check;
}

QString LabelsTooSmallMessage(double widthMm, double heightMm)
{
    return label_print::TooSmallMessage(widthMm, heightMm, QStringLiteral("il codice a barre e il testo senza sovrapporli"),
                                        QStringLiteral("il codice a barre (scheda \"Cod. barre\"), il carattere"));
}

QString LabelsTooSmallForTextMessage(double widthMm, double heightMm)
{
    return label_print::TooSmallMessage(widthMm, heightMm, QStringLiteral("tutte le righe del testo"),
                                        QStringLiteral("il carattere"));
}

PageDocument ComposeLabelPages(const LabelSheet& sheet, const LabelStyle& style, const std::vector<LabelCell>& cells)
{
    using namespace label_print;
    PageDocument doc;
    // The font is entered in the document once and each text item refers to it by this index.
    const int fontIndex = doc.fontIndex(style.font);
    const LabelTextMetrics text(style.font);
    const int sheets = LabelSheetCount(int(cells.size()), sheet);
    // All pages are made before drawing, as DrawLabel takes a page by index. The page count and
    // LabelPlaceOf both rest on perSheet(), which must be above 0 when there are cells;
    // CheckLabelPrint refuses 0 columns or rows.
    for (int s = 0; s < sheets; ++s) doc.pages.push_back(NewSheetPage(sheet));
    for (size_t i = 0; i < cells.size(); ++i) {
        const LabelPlace p = LabelPlaceOf(int(i), sheet);
        DrawLabel(doc.pages[size_t(p.sheet)], sheet, style, text, fontIndex, cells[i], LabelX(sheet, p.column),
                  LabelY(sheet, p.row));
    }
    return doc;
}

PageDocument ComposeSingleLabelPage(const LabelSheet& sheet, const LabelStyle& style, const LabelCell& cell, int row,
                                    int column)
{
    using namespace label_print;
    PageDocument doc;
    const int fontIndex = doc.fontIndex(style.font);
    const LabelTextMetrics text(style.font);
    doc.pages.push_back(NewSheetPage(sheet));
    // A position outside the sheet leaves the page blank. Row and column count from 1 here and
    // from 0 in LabelX and LabelY, hence the subtraction.
    if (row >= 1 && column >= 1 && row <= sheet.rows && column <= sheet.columns)
        DrawLabel(doc.pages.front(), sheet, style, text, fontIndex, cell, LabelX(sheet, column - 1),
                  LabelY(sheet, row - 1));
    return doc;
}
