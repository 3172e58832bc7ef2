/*
 * Builds the factory print layouts for ten kinds of document, each in a character form made of
 * text lines and a graphic form made of placed elements, and records which form each kind uses.
 * One table gives each kind its titles and content switches. CharacterLayout and GraphicLayoutOf
 * turn a row of that table into records, and the public functions loop over the rows and pair
 * those records with archive keys. Layouts are rebuilt on each call and not cached. Only
 * WriteInstalledLayoutChoice touches archives: it looks up which layouts are stored, then inserts
 * a choice record if none exists yet.
 */
#include "shell/InstalledLayouts.h"

#include "archive/Archives.h"
#include "print/CharacterFieldCodes.h"
#include "print/DocumentFieldValues.h"
#include "print/LayoutCatalogue.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// What the layouts of a kind show besides what every layout shows.
struct KindContent {
    const char* partyLabel;
    bool destination;  // the destination of the goods
    bool transport;    // the transport data of the window's page "Dati spedizione"
    bool signatures;   // the goods travel with the document
    bool dueDates;     // an invoice: its due dates
    bool withholding;  // the withholding tax line
    bool deliveryNote; // the delivery note a deferred invoice comes from
    bool paymentKind;  // the payment kind of a counter document instead of the condition
};

// Ties a kind to its content switches, so that a new kind is one new row and the builders need no
// branch on the kind code.
struct KindRow {
    InstalledLayoutKind kind;
    KindContent content;
};

// The switches are positional, in the order of KindContent. The row "fa", for example, reads true,
// true, true, true, true, false, false: destination, transport, signatures, due dates and
// withholding, but no delivery note and no payment kind. Inserting a member in the middle of
// KindContent shifts the meaning of every row. The table is built at the first call and lives
// until the program ends, so references to its rows stay valid.
const std::vector<KindRow>& KindRows()
{
    static const std::vector<KindRow> rows = {
        {{"of", "Offerta", "OFFERTA"}, {"Spett.le cliente", true, true, false, false, false, false, false}},
        {{"co", "Conferma ordine", "CONFERMA D'ORDINE"},
         {"Spett.le cliente", true, true, false, false, false, false, false}},
        {{"bv", "DDT (bolla di vendita)", "DOCUMENTO DI TRASPORTO"},
         {"Destinatario", true, true, true, false, false, false, false}},
        {{"br", "Bolla di reso", "BOLLA DI RESO"},
         {"Spett.le fornitore", false, true, true, false, false, false, false}},
        {{"fv", "Fattura", "FATTURA"}, {"Spett.le cliente", true, true, false, true, false, true, false}},
        {{"fa", "Fattura accompagnatoria", "FATTURA ACCOMPAGNATORIA"},
         {"Spett.le cliente", true, true, true, true, true, false, false}},
        {{"nc", "Nota di credito", "NOTA DI CREDITO"},
         {"Spett.le cliente", false, false, false, false, false, false, false}},
        {{"or", "Ordine fornitore", "ORDINE A FORNITORE"},
         {"Spett.le fornitore", false, true, false, false, false, false, false}},
        {{"bc", "Bolla di carico", "BOLLA DI CARICO"},
         {"Fornitore", false, false, false, false, false, false, false}},
        {{"rr", "Scarico interno", "SCARICO INTERNO"}, {"Intestatario", false, false, false, false, false, false, true}},
    };
    return rows;
}

// ------------------------------------------------------------ character layouts

constexpr int kLineLength = 96;
// A printed page adds the head and the tail to these lines. The head is 15 lines for each kind,
// because the switches change only what its lines hold. The tail runs from 9 lines ("nc") to 19
// ("fa"), so a page takes from 15 + 28 + 9 = 52 to 15 + 28 + 19 = 62 lines. Count again when
// adding a line to either part.
constexpr int kBodyLinesPerPage = 28;

// A template line built by printed columns: text and fields are placed at
// the column where they print, and the template takes the columns each
// field takes (a field that prints wider than it takes moves what follows).
class TemplateLine {
public:
    // The size is counted in QString characters, not in UTF-8 bytes, so an accented letter such as
    // the one in "Quantità" takes one column here although it takes two bytes in the string Build
    // returns.
    TemplateLine& Text(int column, const QString& text)
    {
        PadTo(column);
        templ_ += text;
        printed_ += int(text.size());
        return *this;
    }
    // Two lengths are tracked. The template grows by `columns`, the characters the code occupies
    // in the template, while printed_ grows by `width`, what the value occupies on paper. A field
    // of 4 template columns that prints 10 wide at column 0 leaves the template 4 long and
    // printed_ at 10; text then placed at column 12 gets 2 blanks and starts at template position
    // 6, yet prints at 12.
    TemplateLine& Field(int column, int code)
    {
        const int columns = CharacterFieldColumns(code);
        const int width = CharacterFieldWidth(code);
        // The opening bracket and the three digits of a code need 4 characters; leftJustified does
        // not cut, so a shorter slot would make the template longer than counted.
        if (columns < 4)
            throw std::logic_error("field code without columns");
        PadTo(column);
        templ_ += (QLatin1Char('[') + QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')))
                      .leftJustified(columns, QLatin1Char(' '));
        // A negative width means the code has no print width of its own, and the field then counts
        // as wide as its slot in the template.
        printed_ += width < 0 ? columns : width;
        return *this;
    }
    // A field printed at the right of a slot ending before `end`.
    TemplateLine& FieldEndingAt(int end, int code) { return Field(end - CharacterFieldWidth(code), code); }
    // "Prezzo" ending at 65 starts at column 59. The column `end` itself stays free, so the next
    // item may start there.
    TemplateLine& TextEndingAt(int end, const QString& text) { return Text(end - int(text.size()), text); }
    // The limit applies to the printed width, not to the length of the template, which can differ
    // from it. A line of exactly 96 columns still passes. The exception stops a badly planned line
    // when the layout is built, before it can be stored.
    std::string Build() const
    {
        if (printed_ > kLineLength)
            throw std::logic_error("template line longer than the layout");
        return templ_.toStdString();
    }

private:
    // Items must be added from left to right, because the line can only grow. An item may start
    // exactly where the previous one ended, in which case no blank is added; one column earlier
    // throws.
    void PadTo(int column)
    {
        if (column < printed_)
            throw std::logic_error("template items overlap");
        templ_ += QString(column - printed_, QLatin1Char(' '));
        printed_ = column;
    }
    // The template text so far, whose length may differ from printed_.
    QString templ_;
    // The first free column on paper, which is what callers' column numbers refer to.
    int printed_ = 0;
};

std::string LayoutRule()
{
    return std::string(kLineLength, '-');
}

// The columns of the document lines.
constexpr int kColCode = 0, kColDescription = 14, kColQuantityEnd = 54, kColPriceEnd = 65, kColDiscounts = 66,
              kColAmountEnd = 88, kColVat = 90;

// Collects head and tail in vectors first, since the number of tail lines depends on the switches,
// and copies them into the record with their counts at the end. A layout whose items overlap or
// run past the line throws std::logic_error from here.
CharacterLayoutRecord CharacterLayout(const InstalledLayoutKind& kind, const KindContent& c)
{
    std::vector<std::string> head;
    // Each line goes through Build, so the width check applies to every line but the blank ones
    // and the rules, which are pushed directly.
    auto add = [](std::vector<std::string>& lines, const TemplateLine& line) { lines.push_back(line.Build()); };

    add(head, TemplateLine().Field(0, 1).Text(50, QString::fromUtf8(kind.title)));
    add(head, TemplateLine().Field(0, 2).Text(50, QStringLiteral("Numero")).Field(58, 6).Text(66, QStringLiteral("del"))
                  .Field(70, 7));
    add(head, TemplateLine().Field(0, 3).Text(50, QStringLiteral("Pagina")).Field(57, 10));
    add(head, TemplateLine().Text(0, QStringLiteral("Partita IVA")).Field(12, 4));
    // The blank line is part of the head and counts in HeaderLineCount.
    head.emplace_back();
    {
        TemplateLine l;
        l.Text(0, QString::fromUtf8(c.partyLabel));
        if (c.destination)
            l.Text(50, QStringLiteral("Destinazione merce"));
        add(head, l);
    }
    // The three lines pair codes 11, 12 and 13 on the left with 20, 21 and 22 on the right.
    // Without a destination the right half stays empty but the lines remain, so the head keeps its
    // height.
    for (int n = 0; n < 3; ++n) {
        TemplateLine l;
        l.Field(0, 11 + n);
        if (c.destination)
            l.Field(50, 20 + n);
        add(head, l);
    }
    add(head, TemplateLine().Field(0, 14).Field(6, 15).Field(32, 16));
    add(head, TemplateLine().Text(0, QStringLiteral("Partita IVA")).Field(15, 17).Text(30, QStringLiteral("Codice fiscale"))
                  .Field(45, 19));
    {
        TemplateLine l;
        l.Text(0, QStringLiteral("Pagamento"));
        // Both codes share the slot at column 15. Whichever is used must end by column 50 when the
        // delivery note reference follows, or PadTo throws.
        l.Field(15, c.paymentKind ? 189 : 26);
        if (c.deliveryNote)
            l.Text(50, QStringLiteral("Rif. DDT n.")).Field(62, 162).Text(68, QStringLiteral("del")).Field(72, 163);
        add(head, l);
    }
    head.push_back(LayoutRule());
    // The headings use the same column constants as the body line below, with numeric headings
    // aligned on the right end like their values. Moving a constant moves both together.
    add(head, TemplateLine()
                  .Text(kColCode, QStringLiteral("Codice"))
                  .Text(kColDescription, QStringLiteral("Descrizione"))
                  .TextEndingAt(kColQuantityEnd, QString::fromUtf8("Quantità"))
                  .TextEndingAt(kColPriceEnd, QStringLiteral("Prezzo"))
                  .Text(kColDiscounts + 1, QStringLiteral("Sconti %"))
                  .TextEndingAt(kColAmountEnd, QStringLiteral("Importo"))
                  .Text(kColVat, QStringLiteral("IVA")));
    head.push_back(LayoutRule());

    // One template serves every document line on the page. Adjacent slots are tight: the price
    // ends before column 65 and the discounts start at 66, so one blank separates them.
    const TemplateLine body = TemplateLine()
                                  .Field(kColCode, 45)
                                  .Field(kColDescription, 48)
                                  .FieldEndingAt(kColQuantityEnd, 59)
                                  .FieldEndingAt(kColPriceEnd, 67)
                                  .Field(kColDiscounts, 69)
                                  .FieldEndingAt(kColAmountEnd, 75)
                                  .Field(kColVat, 76);

    // Tail: the VAT summary on the left, the totals on the right.
    std::vector<std::string> tail;
    tail.push_back(LayoutRule());
    struct Total {
        const char* label;
        int code;
    };
    // The order here is the order of printing from top to bottom. The withholding line comes
    // before the document total, which stays last.
    std::vector<Total> totals = {{"Totale merce", 94},     {"Sconto cassa", 103}, {"Totale imponibile", 96},
                                 {"Totale IVA", 98}};
    if (c.withholding)
        totals.push_back({"Ritenuta d'acconto", 219});
    totals.push_back({"TOTALE DOCUMENTO", 100});
    constexpr int kTotalLabel = 63, kTotalEnd = 96;
    // Row 0 holds the VAT headings and rows 1 to 5 the VAT rates, so 6 rows are needed even when
    // there are only 5 totals. With withholding there are 6 totals and both sides end on the same
    // row.
    const int rows = std::max<int>(6, int(totals.size()));
    for (int r = 0; r < rows; ++r) {
        TemplateLine l;
        if (r == 0) {
            l.Text(0, QStringLiteral("Cod.IVA")).TextEndingAt(14, QStringLiteral("Aliq.%"))
                .Text(16, QStringLiteral("Descrizione IVA")).TextEndingAt(45, QStringLiteral("Imponibile"))
                .TextEndingAt(60, QStringLiteral("Imposta"));
        } else if (r <= 5) {
            // The first three codes advance by 1 per row, the two amounts by 3. Row 1 uses 106,
            // 111, 116, 123 and 138; row 5 uses 110, 115, 120, 135 and 150.
            l.Field(0, 105 + r).Field(9, 110 + r).Field(16, 115 + r).FieldEndingAt(45, 120 + 3 * r)
                .FieldEndingAt(60, 135 + 3 * r);
        }
        // The first total stands beside the VAT headings, not below them. Rows past the last total
        // keep only their VAT half.
        if (r < int(totals.size()))
            l.Text(kTotalLabel, QString::fromUtf8(totals[size_t(r)].label))
                .FieldEndingAt(kTotalEnd, totals[size_t(r)].code);
        add(tail, l);
    }
    if (c.dueDates) {
        tail.emplace_back();
        // Four due dates go on two lines, two on each: n is 0 and 1 on the first, 2 and 3 on the
        // second. Dates start at columns 11 and 41, and their amounts end before columns 36 and
        // 66. The second line starts with blanks so that its dates stand under those of the first.
        for (int half = 0; half < 2; ++half) {
            TemplateLine l;
            if (half == 0)
                l.Text(0, QStringLiteral("Scadenze:"));
            for (int i = 0; i < 2; ++i) {
                const int n = half * 2 + i;
                l.Field(11 + 30 * i, kDueDateFirstCode + n).FieldEndingAt(11 + 30 * i + 25, kDueAmountFirstCode + n);
            }
            add(tail, l);
        }
    }
    if (c.transport) {
        tail.push_back(LayoutRule());
        add(tail, TemplateLine().Text(0, QStringLiteral("Porto:")).Field(7, 151)
                      .Text(25, QStringLiteral("Trasporto a mezzo:")).Field(44, 152)
                      .Text(58, QStringLiteral("Causale:")).Field(67, 157));
        add(tail, TemplateLine().Text(0, QStringLiteral("Aspetto dei beni:")).Field(18, 153)
                      .Text(40, QStringLiteral("Colli:")).Field(47, 154)
                      .Text(54, QStringLiteral("Peso netto:")).Field(66, 155)
                      .Text(75, QStringLiteral("Peso lordo:")).Field(87, 156));
        add(tail, TemplateLine().Text(0, QStringLiteral("Vettore:")).Field(9, 160).Field(41, 161));
        add(tail, TemplateLine().Text(0, QStringLiteral("Inizio trasporto:")).Field(18, 158)
                      .Text(30, QStringLiteral("ore")).Field(34, 159));
    }
    tail.push_back(LayoutRule());
    add(tail, TemplateLine().Text(0, QStringLiteral("Note:")).Field(6, 171));
    if (c.signatures) {
        tail.emplace_back();
        // Each caption and its underscores end before the next start column: the first takes
        // columns 0 to 27, the second 31 to 55 and the third 59 to 88.
        add(tail, TemplateLine().Text(0, QStringLiteral("Firma conducente ___________"))
                      .Text(31, QStringLiteral("Firma vettore ___________"))
                      .Text(59, QStringLiteral("Firma destinatario ___________")));
    }

    CharacterLayoutRecord l;
    l.LineLength = kLineLength;
    l.HeaderLineCount = std::int16_t(head.size());
    l.BodyLinesPerPage = kBodyLinesPerPage;
    l.TailLineCount = std::int16_t(tail.size());
    l.BodyLine = body.Build();
    // The record numbers its lines from 1, so slot 0 is not written here and the counts equal the
    // highest slot filled.
    for (size_t i = 0; i < head.size(); ++i)
        l.HeaderLines[i + 1] = head[i];
    for (size_t i = 0; i < tail.size(); ++i)
        l.TailLines[i + 1] = tail[i];
    return l;
}

// -------------------------------------------------------------- graphic layouts

// Colours as the layout records keep them (red in the low byte).
constexpr double kLayoutBlack = 0;
constexpr double kLayoutWhite = 0xFFFFFF;
constexpr double kLayoutGrey = 0xE6E6E6;
constexpr double kLayoutLineGrey = 0x808080;

// Values of FieldPlacement: whether an element belongs to the part above the body table or to the
// part below it.
constexpr int kHeadElement = 1, kTailElement = 2;

// The look of a box, filled by position: size, bold, italic, alignment, borders, background.
// Members left out keep their defaults, so BoxStyle{9, true} is bold, left aligned and without
// borders. The alignment and border words go into the record as they are, and the pointers must
// outlive the style, as string literals do.
struct BoxStyle {
    int size = 9;
    bool bold = false;
    bool italic = false;
    const char* align = "Sinistra";
    const char* borders = "Nessuno";
    double back = kLayoutWhite;
};

const BoxStyle kPlainBox{};
const BoxStyle kSmallLabel{7, false, true};
const BoxStyle kHeadingBox{8, true, false, "Centro", "Tutti", kLayoutGrey};
const BoxStyle kValueCell{9, false, false, "Centro", "Tutti"};
const BoxStyle kRightBox{9, false, false, "Destra"};

// The catalogue entry of a code: "[045]" and the caption.
std::string FieldEntry(int code)
{
    QString caption;
    // The catalogue is asked first. Due dates and amounts missing from it get a numbered caption,
    // so kDueDateFirstCode + 2 becomes "Data scadenza 3°". A code found in neither way yields its
    // bracketed number alone.
    if (const FieldCodeEntry* e = FindFieldCode(code))
        caption = QString::fromUtf8(e->caption);
    else if (code >= kDueDateFirstCode && code < kDueDateFirstCode + 4)
        caption = QStringLiteral("Data scadenza %1°").arg(code - kDueDateFirstCode + 1);
    else if (code >= kDueAmountFirstCode && code < kDueAmountFirstCode + 4)
        caption = QStringLiteral("Importo scadenza %1°").arg(code - kDueAmountFirstCode + 1);
    return (FieldCodeText(code) + caption).toStdString();
}

// Gathers elements in the order of the calls. That order matters, because GraphicLayoutOf numbers
// the elements by their position and the numbers end up in the archive keys. Positions are in
// centimetres from the left of the drawing and the top of the sheet.
class GraphicLayout {
public:
    void Text(int placement, double x, double y, double width, const QString& text, const BoxStyle& style = kPlainBox,
              double height = 0)
    {
        GraphicLayoutFieldRecord& e = Box(placement, x, y, width, style, height);
        e.FieldKind = 2;
        e.FieldText = text.toStdString();
    }
    void Field(int placement, double x, double y, double width, int code, const BoxStyle& style = kPlainBox,
               double height = 0)
    {
        GraphicLayoutFieldRecord& e = Box(placement, x, y, width, style, height);
        e.FieldKind = 1;
        e.FieldCode = FieldEntry(code);
    }
    // A caption in small italics over its value.
    void Labelled(int placement, double x, double y, double width, const QString& label, int code)
    {
        Text(placement, x, y, width, label, kSmallLabel);
        // The value sits 0.32 cm under its caption, so a row of labelled fields needs more height
        // than a plain one; the callers advance by 0.9 cm.
        Field(placement, x, y + 0.32, width, code);
    }
    // Lines use their own coordinate members and element type 2, and leave the box members at
    // their defaults. The width is in millimetres, unlike the coordinates.
    void Line(int placement, double x1, double y1, double x2, double y2, double widthMm)
    {
        GraphicLayoutFieldRecord e;
        e.FieldElementType = 2;
        e.FieldPlacement = std::int16_t(placement);
        e.LineX1 = x1;
        e.LineX2 = x2;
        e.LineY1 = y1;
        e.LineY2 = y2;
        e.LineWidth = widthMm;
        e.LineColor = kLayoutBlack;
        elements.push_back(e);
    }

    std::vector<GraphicLayoutFieldRecord> elements;

private:
    // Fills what text and field boxes have in common; the caller then sets the kind and the
    // content. The returned reference points into the vector and is valid only until the next
    // element is added, so it must be used at once and not kept.
    GraphicLayoutFieldRecord& Box(int placement, double x, double y, double width, const BoxStyle& style,
                                  double height)
    {
        GraphicLayoutFieldRecord e;
        e.FieldElementType = 1;
        e.FieldPlacement = std::int16_t(placement);
        e.FieldX = x;
        e.FieldY = y;
        e.FieldWidth = width;
        e.FieldHeight = height;
        e.FieldFontName = "Arial";
        e.FieldFontSize = std::to_string(style.size);
        e.FieldBold = style.bold ? 1 : 0;
        e.FieldItalic = style.italic ? 1 : 0;
        e.FieldFontColor = kLayoutBlack;
        e.FieldBorders = style.borders;
        e.FieldAlignment = style.align;
        e.FieldBorderColor = kLayoutLineGrey;
        e.FieldBackColor = style.back;
        elements.push_back(e);
        return elements.back();
    }
};

// The body table: its columns (width in cm, heading, code, alignment).
struct BodyColumn {
    double width;
    const char* heading;
    int code;
    const char* align;
};
// The widths add up to 19.0 cm, the full width of the drawing: 2.6 + 7.5 + 1.8 + 2.1 + 1.5 + 2.5 +
// 1.0. The same table drives the headings and the column records, so widening one column means
// narrowing another.
const BodyColumn kBodyColumns[] = {
    {2.6, "Codice", 45, "Sinistra"},   {7.5, "Descrizione", 48, "Sinistra"}, {1.8, "Quantità", 59, "Destra"},
    {2.1, "Prezzo", 67, "Destra"},     {1.5, "Sconti %", 69, "Centro"},      {2.5, "Importo", 75, "Destra"},
    {1.0, "IVA", 76, "Centro"},
};
constexpr int kBodyRows = 22;
// These heights depend on each other. The headings start at 6.7 and are 0.55 high, so the body
// starts at 7.25; the tail at 17.8 leaves 10.55 cm for 22 rows, about 0.48 cm each. Change them
// together with kBodyRows.
constexpr double kBodyY = 7.25;
constexpr double kHeadingY = 6.7;
constexpr double kTailY = 17.8;
constexpr double kLeftEdge = 1.0;  // cm from the left edge of the sheet

// The three sets of records that make up one graphic layout, built together so that the column
// count and the element numbers agree. The callers each take the part they store.
struct InstalledGraphic {
    GraphicLayoutRecord header;
    std::vector<GraphicLayoutFieldRecord> elements;
    std::vector<GraphicLayoutColumnRecord> columns;
};

// Draws head and tail on a sheet 19 cm wide starting at 0, then shifts everything to its place and
// numbers it. The head has fixed positions; in the tail a running `y` moves down past each
// optional block, so blocks left out leave no gap.
InstalledGraphic GraphicLayoutOf(const InstalledLayoutKind& kind, const KindContent& c)
{
    GraphicLayout g;
    BoxStyle companyName{13, true};
    BoxStyle title{13, true, false, "Destra"};
    BoxStyle bold{10, true};

    // Company heading, title, number, date and page.
    g.Field(kHeadElement, 0, 1.0, 10.5, 1, companyName);
    g.Field(kHeadElement, 0, 1.6, 10.5, 2);
    g.Field(kHeadElement, 0, 2.1, 10.5, 3);
    g.Text(kHeadElement, 0, 2.6, 1.9, QStringLiteral("Partita IVA"));
    g.Field(kHeadElement, 1.9, 2.6, 8.6, 4);
    g.Text(kHeadElement, 10.5, 1.0, 8.5, QString::fromUtf8(kind.title), title);
    const double cells[] = {10.5, 13.3, 16.2};
    const char* cellLabels[] = {"Numero", "Data", "Pagina"};
    const int cellCodes[] = {6, 7, 10};
    for (int i = 0; i < 3; ++i) {
        // Each cell reaches to the start of the next and the last to 19.0, giving 2.8, 2.9 and 2.8
        // cm. Together they fill the 8.5 cm of the title above.
        const double width = (i < 2 ? cells[i + 1] : 19.0) - cells[i];
        g.Text(kHeadElement, cells[i], 1.75, width, QLatin1String(cellLabels[i]), kHeadingBox, 0.45);
        g.Field(kHeadElement, cells[i], 2.2, width, cellCodes[i], kValueCell, 0.5);
    }

    // The customer or supplier.
    g.Text(kHeadElement, 10.5, 3.1, 8.5, QString::fromUtf8(c.partyLabel), kSmallLabel);
    g.Field(kHeadElement, 10.5, 3.5, 8.5, 11, bold);
    g.Field(kHeadElement, 10.5, 4.0, 8.5, 12);
    g.Field(kHeadElement, 10.5, 4.5, 8.5, 13);
    // The three boxes on this line join without gaps: 10.5 + 1.2 = 11.7, + 6.3 = 18.0, + 1.0 =
    // 19.0.
    g.Field(kHeadElement, 10.5, 5.0, 1.2, 14);
    g.Field(kHeadElement, 11.7, 5.0, 6.3, 15);
    g.Field(kHeadElement, 18.0, 5.0, 1.0, 16);
    g.Text(kHeadElement, 10.5, 5.5, 2.4, QStringLiteral("Partita IVA"));
    g.Field(kHeadElement, 12.9, 5.5, 6.1, 17);
    g.Text(kHeadElement, 10.5, 6.0, 2.4, QStringLiteral("Codice fiscale"));
    g.Field(kHeadElement, 12.9, 6.0, 6.1, 19);

    // Destination, payment, delivery note.
    if (c.destination) {
        g.Text(kHeadElement, 0, 3.1, 9.5, QStringLiteral("Destinazione merce"), kSmallLabel);
        for (int n = 0; n < 3; ++n)
            g.Field(kHeadElement, 0, 3.5 + 0.5 * n, 9.5, 20 + n);
    }
    g.Text(kHeadElement, 0, 5.5, 2.0, QStringLiteral("Pagamento"));
    g.Field(kHeadElement, 2.0, 5.5, 7.5, c.paymentKind ? 189 : 26);
    if (c.deliveryNote) {
        g.Text(kHeadElement, 0, 6.0, 2.0, QStringLiteral("Rif. DDT n."));
        g.Field(kHeadElement, 2.0, 6.0, 1.3, 162);
        g.Text(kHeadElement, 3.3, 6.0, 0.8, QStringLiteral("del"));
        g.Field(kHeadElement, 4.1, 6.0, 2.5, 163);
    }

    // The headings of the body table.
    double x = 0;
    for (const BodyColumn& col : kBodyColumns) {
        g.Text(kHeadElement, x, kHeadingY, col.width, QString::fromUtf8(col.heading), kHeadingBox, 0.55);
        x += col.width;
    }

    // Tail: the VAT summary on the left, the totals on the right.
    const double vatX[] = {0, 1.6, 3.2, 7.2, 9.7, 12.0};
    const char* vatHeadings[] = {"Cod. IVA", "Aliquota %", "Descrizione IVA", "Imponibile", "Imposta"};
    for (int i = 0; i < 5; ++i)
        g.Text(kTailElement, vatX[i], kTailY, vatX[i + 1] - vatX[i], QLatin1String(vatHeadings[i]), kHeadingBox, 0.5);
    BoxStyle vatRow{9, false, false, "Sinistra"};
    BoxStyle vatAmount{9, false, false, "Destra"};
    BoxStyle vatCentre{9, false, false, "Centro"};
    for (int r = 1; r <= 5; ++r) {
        const double y = kTailY + 0.5 * r;
        g.Field(kTailElement, vatX[0], y, vatX[1] - vatX[0], 105 + r, vatCentre, 0.5);
        g.Field(kTailElement, vatX[1], y, vatX[2] - vatX[1], 110 + r, vatCentre, 0.5);
        g.Field(kTailElement, vatX[2], y, vatX[3] - vatX[2], 115 + r, vatRow, 0.5);
        g.Field(kTailElement, vatX[3], y, vatX[4] - vatX[3], 120 + 3 * r, vatAmount, 0.5);
        g.Field(kTailElement, vatX[4], y, vatX[5] - vatX[4], 135 + 3 * r, vatAmount, 0.5);
    }
    // The fifth rate row starts at 17.8 + 2.5 = 20.3 and is 0.5 high, so the closing line at 20.8
    // runs along its lower edge.
    g.Line(kTailElement, 0, kTailY + 3.0, vatX[5], kTailY + 3.0, 0.2);
    struct Total {
        const char* label;
        int code;
    };
    std::vector<Total> totals = {{"Totale merce", 94}, {"Sconto cassa", 103}, {"Totale imponibile", 96},
                                 {"Totale IVA", 98}};
    if (c.withholding)
        totals.push_back({"Ritenuta d'acconto", 219});
    for (size_t i = 0; i < totals.size(); ++i) {
        const double y = kTailY + 0.5 * double(i);
        g.Text(kTailElement, 12.4, y, 3.8, QString::fromUtf8(totals[i].label));
        g.Field(kTailElement, 16.2, y, 2.8, totals[i].code, kRightBox);
    }
    // The boxed total follows the last plain one with a gap of 0.1 cm. Four totals put it at 17.8
    // + 2.0 + 0.1 = 19.9, and the withholding line moves it to 20.4.
    const double totalY = kTailY + 0.5 * double(totals.size()) + 0.1;
    BoxStyle totalLabel{9, true, false, "Sinistra", "Tutti", kLayoutGrey};
    BoxStyle totalValue{10, true, false, "Destra", "Tutti", kLayoutGrey};
    g.Text(kTailElement, 12.4, totalY, 3.8, QStringLiteral("TOTALE DOCUMENTO"), totalLabel, 0.6);
    g.Field(kTailElement, 16.2, totalY, 2.8, 100, totalValue, 0.6);

    // The total box is 0.6 high, so this leaves 0.2 cm under it. For "fa", with every optional
    // block of the tail, y starts at 21.2, is 22.3 after the due dates and 25.6 after the
    // transport data; the notes stand at 25.7 and the signature lines at 27.4, within the 29.7 cm
    // of an A4 sheet.
    double y = totalY + 0.8;
    if (c.dueDates) {
        g.Text(kTailElement, 0, y, 3.0, QStringLiteral("Scadenze"), BoxStyle{9, true});
        // The four pairs stand side by side every 4.75 cm. A pair takes 2.1 + 2.4 = 4.5 cm, which
        // leaves 0.25 cm between pairs, and the last one ends at 18.75.
        for (int n = 0; n < 4; ++n) {
            g.Field(kTailElement, 4.75 * n, y + 0.5, 2.1, kDueDateFirstCode + n);
            g.Field(kTailElement, 4.75 * n + 2.1, y + 0.5, 2.4, kDueAmountFirstCode + n, kRightBox);
        }
        y += 1.1;
    }
    if (c.transport) {
        g.Text(kTailElement, 0, y, 19.0, QStringLiteral("Dati del trasporto"), BoxStyle{9, true, false, "Sinistra", "In basso"});
        y += 0.6;
        g.Labelled(kTailElement, 0, y, 6.3, QStringLiteral("Porto"), 151);
        g.Labelled(kTailElement, 6.3, y, 6.3, QStringLiteral("Trasporto a mezzo"), 152);
        g.Labelled(kTailElement, 12.6, y, 6.4, QStringLiteral("Causale del trasporto"), 157);
        y += 0.9;
        g.Labelled(kTailElement, 0, y, 7.0, QStringLiteral("Aspetto esteriore dei beni"), 153);
        g.Labelled(kTailElement, 7.0, y, 4.0, QStringLiteral("Numero colli"), 154);
        g.Labelled(kTailElement, 11.0, y, 4.0, QStringLiteral("Peso netto"), 155);
        g.Labelled(kTailElement, 15.0, y, 4.0, QStringLiteral("Peso lordo"), 156);
        y += 0.9;
        g.Labelled(kTailElement, 0, y, 7.0, QStringLiteral("Vettore"), 160);
        g.Labelled(kTailElement, 7.0, y, 7.0, QStringLiteral("Indirizzo del vettore"), 161);
        g.Labelled(kTailElement, 14.0, y, 2.8, QStringLiteral("Inizio trasporto"), 158);
        g.Labelled(kTailElement, 16.8, y, 2.2, QStringLiteral("Ora"), 159);
        y += 0.9;
    }
    // The notes are drawn 0.1 below y without advancing it, so the signatures, 0.8 below y, start
    // 0.7 cm under them.
    g.Text(kTailElement, 0, y + 0.1, 1.2, QStringLiteral("Note:"));
    g.Field(kTailElement, 1.2, y + 0.1, 17.8, 171);
    if (c.signatures) {
        y += 0.8;
        const char* signatures[] = {"Firma del conducente", "Firma del vettore", "Firma del destinatario"};
        for (int i = 0; i < 3; ++i) {
            g.Text(kTailElement, 6.4 * i, y, 6.0, QLatin1String(signatures[i]), kSmallLabel);
            g.Line(kTailElement, 6.4 * i, y + 1.0, 6.4 * i + 6.0, y + 1.0, 0.2);
        }
    }

    // A graphic layout prints from the corner of the sheet, as the editor
    // draws it: the drawing above runs from 0 to 19 cm across, and stands
    // 1 cm in from the left edge of an A4 sheet, as it stands 1 cm down
    // from the top, inside the margin a printer can print.
    for (GraphicLayoutFieldRecord& e : g.elements) {
        // Boxes and lines keep their position in different members, so the element type decides
        // which to shift. This must run once, after the last element is added.
        if (e.FieldElementType == 1) {
            e.FieldX += kLeftEdge;
        } else {
            e.LineX1 += kLeftEdge;
            e.LineX2 += kLeftEdge;
        }
    }

    InstalledGraphic out;
    out.header.BodyRowsPerPage = kBodyRows;
    out.header.BodyColumnCount = std::int16_t(std::size(kBodyColumns));
    // The body table is not among the elements shifted above, so it gets the same edge here;
    // otherwise its columns would not stand under their headings.
    out.header.BodyX = kLeftEdge;
    out.header.BodyY = kBodyY;
    out.header.BodyGridLines = "Colonne";
    out.header.BodyBorderColor = kLayoutLineGrey;
    out.elements = std::move(g.elements);
    // Numbers start at 1 and follow the order of drawing. InstalledGraphicLayoutFields builds its
    // keys from them, so they must be unique within a layout.
    for (size_t i = 0; i < out.elements.size(); ++i)
        out.elements[i].ElementNumber = std::int16_t(i + 1);
    for (const BodyColumn& col : kBodyColumns) {
        GraphicLayoutColumnRecord r;
        r.ColumnWidth = col.width;
        r.ColumnFontName = "Arial";
        r.ColumnFontSize = "9";
        r.ColumnFontColor = kLayoutBlack;
        r.ColumnAlignment = col.align;
        r.ColumnBackColor = kLayoutWhite;
        r.ColumnKind = 1;
        r.ColumnCode = FieldEntry(col.code);
        out.columns.push_back(r);
    }
    return out;
}

// Appends the number padded with zeros: number 7 with 3 digits gives the name followed by "007".
// The padding makes keys of one layout sort by number as text; a number with more digits than
// asked is not cut.
std::string NumberedLayoutKey(const char* name, int n, int digits)
{
    return name + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')).toStdString();
}

}  // namespace

const std::vector<InstalledLayoutKind>& InstalledLayoutKinds()
{
    // The list is copied from the table once, at the first call, and keeps its order; later calls
    // return the same vector.
    static const std::vector<InstalledLayoutKind> kinds = [] {
        std::vector<InstalledLayoutKind> k;
        for (const KindRow& row : KindRows())
            k.push_back(row.kind);
        return k;
    }();
    return kinds;
}

std::vector<std::pair<std::string, CharacterLayoutRecord>> InstalledCharacterLayouts()
{
    std::vector<std::pair<std::string, CharacterLayoutRecord>> out;
    for (const KindRow& row : KindRows())
        out.emplace_back(row.kind.name, CharacterLayout(row.kind, row.content));
    return out;
}

// Builds each whole layout and keeps only its header. The header depends on no switch, so the
// records are equal for all kinds and only the keys differ.
std::vector<std::pair<std::string, GraphicLayoutRecord>> InstalledGraphicLayouts()
{
    std::vector<std::pair<std::string, GraphicLayoutRecord>> out;
    for (const KindRow& row : KindRows())
        out.emplace_back(row.kind.name, GraphicLayoutOf(row.kind, row.content).header);
    return out;
}

// One record per element, keyed by layout name and three-digit element number. The number of
// elements differs between kinds because of the optional blocks.
std::vector<std::pair<std::string, GraphicLayoutFieldRecord>> InstalledGraphicLayoutFields()
{
    std::vector<std::pair<std::string, GraphicLayoutFieldRecord>> out;
    for (const KindRow& row : KindRows()) {
        const InstalledGraphic g = GraphicLayoutOf(row.kind, row.content);
        for (const GraphicLayoutFieldRecord& e : g.elements)
            out.emplace_back(NumberedLayoutKey(row.kind.name, e.ElementNumber, 3), e);
    }
    return out;
}

// Column records carry no number of their own here, so the key takes the position, from 01 to 07.
std::vector<std::pair<std::string, GraphicLayoutColumnRecord>> InstalledGraphicLayoutColumns()
{
    std::vector<std::pair<std::string, GraphicLayoutColumnRecord>> out;
    for (const KindRow& row : KindRows()) {
        const InstalledGraphic g = GraphicLayoutOf(row.kind, row.content);
        for (size_t c = 0; c < g.columns.size(); ++c)
            out.emplace_back(NumberedLayoutKey(row.kind.name, int(c + 1), 2), g.columns[c]);
    }
    return out;
}

namespace {

// Returns a pointer into `record`, valid as long as the record is. The array must list the members
// in the order of the numbers LayoutChoiceField gives, with number 1 at index 0; a number outside
// 1 to 13 gives null.
std::string* ChoiceField(LayoutChoiceRecord& record, const QString& kind)
{
    const int field = LayoutChoiceField(kind);
    std::string* fields[] = {&record.OfferLayout,          &record.OrderConfirmationLayout,
                             &record.BpLayout,             &record.DeliveryNoteLayout,
                             &record.BbLayout,             &record.ReturnNoteLayout,
                             &record.InternalUnloadLayout, &record.SalesInvoiceLayout,
                             &record.AccompanyingInvoiceLayout, &record.CreditNoteLayout,
                             &record.SupplierOrderLayout,  &record.GoodsReceiptLayout,
                             &record.CounterReceiptLayout};
    return field >= 1 && field <= 13 ? fields[field - 1] : nullptr;
}

// The choice of a kind whose layout is `name` of `type`, or "" for type 0.
std::string ChoiceText(int type, const char* name)
{
    if (type != 1 && type != 2)
        return std::string();
    return (type == 1 ? "tipo 1 - " : "tipo 2 - ") + std::string(name);
}

// Asks `typeOf` once for each installed kind and stores the resulting text in the member for that
// kind. The pointer from ChoiceField is used directly, so a kind added to the table must have a
// number from 1 to 13. Members no installed kind maps to keep their default.
template <class Choose>
LayoutChoiceRecord ChoiceBy(Choose&& typeOf)
{
    LayoutChoiceRecord record;
    for (const InstalledLayoutKind& k : InstalledLayoutKinds()) {
        const std::string text = ChoiceText(typeOf(k), k.name);
        *ChoiceField(record, QLatin1String(k.kind)) = text;
        // The kind "rr" fills InternalUnloadLayout in addition to the member its code maps to, so
        // both name the same layout.
        if (QLatin1String(k.kind) == QLatin1String("rr"))
            record.InternalUnloadLayout = text;
    }
    return record;
}

// True when the archive `fileName` holds a record under `key`.
template <class R>
bool LayoutArchiveHolds(const QString& fileName, const std::string& key)
{
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword) != VmxStat::Ok)
        return false;
    std::string k = key, k2, primary;
    R record;
    const bool found = VmxGet(handle, 0, VmxOp::Find, k, k2, primary, record) == VmxStat::Ok;
    VmxClose(handle);
    return found;
}

}  // namespace

// Gives every installed kind the same type: 1 for character layouts, 2 for graphic ones. Any other
// value leaves their choices empty. No archive is consulted.
LayoutChoiceRecord InstalledLayoutChoice(int layoutType)
{
    return ChoiceBy([layoutType](const InstalledLayoutKind&) { return layoutType; });
}

// Returns true both when the record was inserted and when one was already there, which is left
// unchanged so that existing choices survive a second run. The file names are appended to
// `dataFolder` as it is, so it must end with a separator.
bool WriteInstalledLayoutChoice(const QString& ssmodFileName, const QString& dataFolder)
{
    // The graphic layout is looked up first and wins when both are stored. A kind with neither
    // gets type 0 and an empty choice, so the record names only layouts that were found.
    const LayoutChoiceRecord record = ChoiceBy([&](const InstalledLayoutKind& k) {
        if (LayoutArchiveHolds<GraphicLayoutRecord>(dataFolder + QStringLiteral("modulo2"), k.name))
            return 2;
        if (LayoutArchiveHolds<CharacterLayoutRecord>(dataFolder + QStringLiteral("modulo"), k.name))
            return 1;
        return 0;
    });
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(ssmodFileName), 0, 3, handle, ArchivePassword) != VmxStat::Ok)
        return false;
    std::string key = "1", key2, primary;
    LayoutChoiceRecord stored;
    VmxStatus status = VmxGet(handle, 0, VmxOp::Find, key, key2, primary, stored);
    // Only NotFound leads to an insertion. Any other failure of the search keeps its status, skips
    // the write and makes the function return false.
    if (status == VmxStat::NotFound)
        status = VmxPut(handle, "1", record, VmxMode::Insert);
    VmxClose(handle);
    return status == VmxStat::Ok;
}
