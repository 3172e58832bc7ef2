// Printing documents through character and graphic layouts: the whole road
// from the archives to the PDF text, the output decision, the failures, and
// the composition of pages.
#include "print/CharacterLayoutPrint.h"
#include "print/DocumentPrint.h"
#include "print/GraphicLayoutPrint.h"
#include "print_fixture.h"
#include "pdf_text.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/VbFunctions.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace {

// A field marker followed by blanks up to its width.
QString Field(const char* code, int width)
{
    // The width counts the marker itself: Field("006", 5) gives "[006" and one blank.
    // leftJustified does not cut, so a width below four would keep the whole marker and push every
    // later column to the right. Character layouts use this form without a closing bracket; the
    // graphic layouts write "[006]".
    return (QStringLiteral("[") + QLatin1String(code)).leftJustified(width, QLatin1Char(' '));
}

const double kWhite = 16777215;

// Opens the archive, stores one record and closes it again, so no handle stays open between calls.
// A failed open returns its own status at once, with nothing to close; otherwise the caller gets
// the status of the write.
template <class R>
VmxStatus Put(const char* suffix, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    VmxStatus s = VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword);
    if (s != VmxStat::Ok)
        return s;
    // Store is also used on a key that is already there: the failures test puts a second choice
    // under key "1" of ssmod and expects the new one to count.
    s = VmxPut(h, key, record, VmxMode::Store);
    VmxClose(h);
    return s;
}

// Line numbers start at 1 in the header and tail arrays, and the counts say how many of them are
// in use. The body line takes 13 + 30 + 9 + 3 + 12 = 67 characters, which must stay within the
// line length of 72.
CharacterLayoutRecord CharacterInvoiceLayout()
{
    CharacterLayoutRecord l;
    l.LineLength = 72;
    l.HeaderLineCount = 4;
    l.BodyLinesPerPage = 10;
    l.TailLineCount = 5;
    // Fills slots 1 to 50 of both arrays with a single blank, then the lines in use are written
    // over. Slot 0 is left alone.
    for (int i = 1; i <= 50; ++i)
        l.HeaderLines[size_t(i)] = l.TailLines[size_t(i)] = std::string(1, ' ');
    // Field returns a QString while the record holds std::string, so each line is converted here,
    // to UTF-8.
    auto set = [](std::string& s, const QString& q) { s = q.toStdString(); };
    set(l.HeaderLines[1], Field("001", 40));
    set(l.HeaderLines[2], "FATTURA N. " + Field("006", 5) + " DEL " + Field("007", 10) + " PAG." + Field("010", 5));
    set(l.HeaderLines[3], "Cliente: " + Field("011", 30));
    set(l.HeaderLines[4], "CODICE       DESCRIZIONE                      QUANTITA'      IMPORTO");
    set(l.BodyLine, Field("045", 13) + Field("048", 30) + Field("059", 9) + "   " + Field("075", 12));
    set(l.TailLines[1], "IVA " + Field("106", 5) + Field("111", 5) + " " + Field("116", 15) + Field("123", 14) +
                            Field("138", 14));
    set(l.TailLines[2], "IVA " + Field("107", 5) + Field("112", 5) + " " + Field("117", 15) + Field("126", 14) +
                            Field("141", 14));
    set(l.TailLines[3], "IMPONIBILE " + Field("096", 14) + " IVA " + Field("098", 14));
    set(l.TailLines[4], "TOTALE FATTURA " + Field("100", 14));
    set(l.TailLines[5], "NETTO MERCE " + Field("105", 14));
    return l;
}

// Positions and sizes are in centimetres: the height 0.6 comes out as a row of 6 mm in the
// composition test. Placement 1 is drawn on every page, placement 2 on the last page, after the
// body.
GraphicLayoutFieldRecord Box(int placement, double x, double y, double w, const char* code, const char* text = "")
{
    GraphicLayoutFieldRecord e;
    e.FieldElementType = 1;
    e.FieldPlacement = std::int16_t(placement);
    e.FieldX = x;
    e.FieldY = y;
    e.FieldWidth = w;
    e.FieldHeight = 0.6;
    e.FieldFontName = "Arial";
    e.FieldFontSize = "10";
    e.FieldBorders = "Nessuno";
    e.FieldAlignment = "Sinistra";
    e.FieldBackColor = kWhite;
    // A box with a code takes its text from the document (kind 1); an empty code makes it a fixed
    // text (kind 2). The first character is read without a check, so pass "" and not a null
    // pointer.
    e.FieldKind = *code ? 1 : 2;
    e.FieldCode = code;
    e.FieldText = text;
    return e;
}

// Builds a column that shows a field. For a column with fixed text the caller changes the kind to
// 2 and sets ColumnText afterwards, as the composition test does.
GraphicLayoutColumnRecord Column(double width, const char* code, const char* alignment = "Sinistra")
{
    GraphicLayoutColumnRecord c;
    c.ColumnWidth = width;
    c.ColumnFontName = "Arial";
    c.ColumnFontSize = "9";
    c.ColumnAlignment = alignment;
    c.ColumnBackColor = kWhite;
    c.ColumnKind = 1;
    c.ColumnCode = code;
    return c;
}

// Mirrors the three archives of a graphic layout: the header goes to modulo2, the fields to
// modulo2c and the columns to modulo2r. The vectors count from 0, the stored keys from 1.
struct GraphicLayout {
    GraphicLayoutRecord header;
    std::vector<GraphicLayoutFieldRecord> fields;
    std::vector<GraphicLayoutColumnRecord> columns;
};

// Seventeen boxes and one rule, so the loaded layout must report 18 fields. Adding or removing an
// element here means changing that number in the graphic read-back test.
GraphicLayout GraphicInvoiceLayout()
{
    GraphicLayout g;
    g.header.BodyRowsPerPage = 12;
    g.header.BodyColumnCount = 4;
    g.header.BodyX = 0;
    g.header.BodyY = 7;
    g.header.BodyGridLines = "Tutti";
    // The first code has a description after its bracket. It must give the same company name as
    // the bare marker "[001" of the character layout, since both layouts go through the same text
    // checks.
    g.fields = {
        Box(1, 0, 1, 10, "[001]Ragione sociale (propria azienda)"),
        Box(1, 0, 2, 3, "", "FATTURA N."),
        Box(1, 3, 2, 2, "[006]"),
        Box(1, 6, 2, 3, "[007]"),
        Box(1, 15, 2, 1.5, "", "PAG."),
        Box(1, 16.5, 2, 1.5, "[010]"),
        Box(1, 0, 3, 9, "[011]"),
        Box(2, 0, 20, 3, "[116]"),
        Box(2, 4, 20, 3, "[123]"),
        Box(2, 8, 20, 3, "[138]"),
        Box(2, 0, 21, 3, "[117]"),
        Box(2, 4, 21, 3, "[126]"),
        Box(2, 8, 21, 3, "[141]"),
        Box(2, 0, 23, 4, "", "TOTALE FATTURA"),
        Box(2, 4, 23, 3, "[100]"),
        Box(2, 0, 24, 4, "", "NETTO MERCE"),
        Box(2, 4, 24, 3, "[105]"),
    };
    // Element type 2 is a line: it uses the two end points instead of a box. Equal Y values make
    // it horizontal, half a centimetre above the body, which starts at 7.
    GraphicLayoutFieldRecord rule;
    rule.FieldElementType = 2;
    rule.FieldPlacement = 1;
    rule.LineX1 = 0;
    rule.LineX2 = 18;
    rule.LineY1 = rule.LineY2 = 6.5;
    rule.LineWidth = 0.5;
    g.fields.push_back(rule);
    // The columns lie side by side from BodyX, 3 + 8 + 2.5 + 3 = 16.5 cm in all. The article code
    // comes first, at the left edge, where the margins test looks for it.
    g.columns = {Column(3, "[045]"), Column(8, "[048]"), Column(2.5, "[059]", "Destra"), Column(3, "[075]", "Destra")};
    return g;
}

// The invoice: two article lines, a "**" text line and a "*" line that
// invoices leave out; goods 19,99 over two VAT codes.
std::unique_ptr<DocumentRecord> Invoice()
{
    auto d = std::make_unique<DocumentRecord>();
    // Stored with leading zeros and as year, month, day; the page must show "12" and "15/03/2024".
    d->NumberSlot6 = "00012";
    d->DateSlot6 = "20240315";
    d->AccountCode = "00051";
    // Fills the same index in all the line arrays, which run in parallel and are used from 1. The
    // amount is passed in and not worked out, so it has to agree with quantity and price: 10 x
    // 0.82 = 8.20 and 3 x 3.93 = 11.79.
    auto line = [&](int i, const char* code, const char* description, double qty, double price, double amount,
                    const char* vat) {
        d->LineCodes[size_t(i)] = std::string(code);
        d->LineDescriptions[size_t(i)] = description;
        d->LineQuantities[size_t(i)] = qty;
        d->LinePrices[size_t(i)] = price;
        d->LineAmounts[size_t(i)] = amount;
        d->LineVatCodes[size_t(i)] = vat;
    };
    line(1, "ART1", "Viti inox", 10, 0.82, 8.2, "22");
    line(2, "**", "Consegna urgente", 0, 0, 0, "");
    line(3, "ART2", "Bulloni", 3, 3.93, 11.79, "10");
    line(4, "*", "Nota interna", 0, 0, 0, "");
    // The figures must agree with each other: 8.20 + 11.79 = 19.99 of goods; 22% of 8.20 is 1.804,
    // so 1.80; 10% of 11.79 is 1.179, so 1.18. The VAT is then 2.98 and the document total 22.97,
    // the values the tests look for.
    d->GoodsAmountTotal = 19.99;
    d->VatSummaryCodes[1] = "22";
    d->VatSummaryRates[1] = 22;
    d->VatSummaryTaxable[1] = 8.2;
    d->VatSummaryVat[1] = 1.8;
    d->VatSummaryCodes[2] = "10";
    d->VatSummaryRates[2] = 10;
    d->VatSummaryTaxable[2] = 11.79;
    d->VatSummaryVat[2] = 1.18;
    return d;
}

}  // namespace

// Gives each test a folder of its own with one registered invoice, its customer, articles, VAT
// codes and layouts, and global settings that send kind "fa" straight to the printer. A test then
// changes the key, the kind or a flag and calls stampamodulo. The archives and the globals are
// shared with the code under test, so whatever a test changes there must be put back in SetUp or
// TearDown.
class DocumentPrintTest : public PrintTest {
protected:
    int beeps = 0;
    // Counts how often the printer choice was offered; the hook in SetUp raises it.
    int printerChoices = 0;
    QString printKey;  // the id of the document printed

    void SetUp() override
    {
        PrintTest::SetUp();
        // Answers the printer choice with a refusal, so no dialog opens and nothing is printed.
        // stampamodulo must still return true in that case.
        PrintOutputHooks().choosePrinter = [this](QPrinter&, QWidget*) {
            ++printerChoices;
            return false;
        };
        SetArchiveErrorBeep([this] { ++beeps; });
        // The folder takes the name of the running test, which keeps the archives of one test away
        // from those of another.
        DataFolder = QString::fromStdString(
            testsupport::FreshFolder(std::string("docprint_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        CompanyCode = QStringLiteral("AB");
        WorkingYear = QStringLiteral("2024");
        // Every archive is created empty before anything is stored. The assertion ends SetUp at
        // the first one that fails, and names it by its suffix.
        for (const char* suffix : {"xx", "pc", "ma", "ssmod", "modulo", "modulo2", "modulo2c", "modulo2r", "civa"})
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(suffix)), ArchiveFileName(QLatin1String(suffix))),
                      VmxStat::Ok)
                << suffix;

        // These read buffers are globals that outlive a test, so they start from empty records
        // before the company name is set.
        ReadBufferDataz = CompanyRecord();
        ReadBufferDataz.Name = "Ferramenta Bianchi S.n.c.";
        ReadBufferParam = ParameterRecord();

        // The archive keys "01" and "02" differ from the codes "22" and "10" inside the records.
        // The document holds the codes, so the descriptions "Iva 22%" and "Iva 10%" appear only if
        // the lookup goes by code.
        VatCodeRecord v22{"22", 22, 0, "Iva 22%"}, v10{"10", 10, 0, "Iva 10%"};
        ASSERT_EQ(Put("civa", "01", v22), 0);
        ASSERT_EQ(Put("civa", "02", v10), 0);

        // Stored under "00051", the account code of the invoice. The failures test uses "00099",
        // which has no record here.
        AccountRecord customer;
        customer.AccountName = "Rossi Mario S.r.l.";
        customer.Address = "Via Verdi 7";
        customer.AccountKind = "c";
        customer.LedgerCode = "00001";
        ASSERT_EQ(Put("pc", "00051", customer), 0);

        // Articles exist for the two goods lines only. The "*" and "**" lines have none, and the
        // tests expect no message about them.
        ArticleRecord a1, a2;
        a1.Code = "ART1";
        a1.Unit = "PZ";
        a2.Code = "ART2";
        ASSERT_EQ(Put("ma", "ART1", a1), 0);
        ASSERT_EQ(Put("ma", "ART2", a2), 0);

        ASSERT_EQ(Put("xx", "00000001", *Invoice()), 0);

        ASSERT_EQ(Put("modulo", "FATTURA CARATTERI", CharacterInvoiceLayout()), 0);
        const GraphicLayout g = GraphicInvoiceLayout();
        ASSERT_EQ(Put("modulo2", "FATTURA GRAFICA", g.header), 0);
        // The key is the layout name followed by a three-digit number from 001. The numbers must
        // run without a gap, because loading stops at the first missing element.
        for (size_t i = 0; i < g.fields.size(); ++i) {
            GraphicLayoutFieldRecord f = g.fields[i];
            f.ElementNumber = std::int16_t(i + 1);
            ASSERT_EQ(Put("modulo2c", "FATTURA GRAFICA" + Format(int(i + 1), "000").toStdString(), f), 0);
        }
        // Column keys have two digits where the element keys have three: "FATTURA GRAFICA01" to
        // "FATTURA GRAFICA04".
        for (size_t c = 0; c < g.columns.size(); ++c)
            ASSERT_EQ(Put("modulo2r", "FATTURA GRAFICA" + Format(int(c + 1), "00").toStdString(), g.columns[c]), 0);

        // A choice is a text with the type, a dash and the layout name. The extra blanks around
        // FATTURA CARATTERI are deliberate input: the name must be found without them. Kind "fa"
        // reads the first choice, "fv" the second, "nc" the third and "of" the fourth; the last
        // two name layouts that are not stored, and "co" has no choice at all.
        LayoutChoiceRecord choice;
        choice.AccompanyingInvoiceLayout = "tipo 1 -   FATTURA CARATTERI  ";
        choice.SalesInvoiceLayout = "tipo 2 - FATTURA GRAFICA";
        choice.CreditNoteLayout = "tipo 1 - NON ESISTE";
        choice.OfferLayout = "tipo 2 - NON ESISTE";
        ASSERT_EQ(Put("ssmod", "1", choice), 0);

        // These two handles stay open for the whole test and are closed in TearDown, unlike the
        // ones Put uses.
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandleCiva, "civa", 1);
        // The tests count messages from zero, so one raised while the archives are prepared must
        // stop here and not show up later as a wrong count.
        ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();

        printKey = QStringLiteral("00000001");
        PrintDocumentKind = QStringLiteral("fa");
        DocumentPrintFlags[0] = 0;
        DocumentPrintFlags[1] = 0;
        DocumentInBuffer = 0;
        PdfMode = 0;
    }

    void TearDown() override
    {
        VmxClose(HandlePc);
        VmxClose(HandleCiva);
        // Zeroed after closing, so that the globals do not keep the number of a closed handle into
        // the next test.
        HandlePc = HandleCiva = 0;
        PdfMode = 0;
        DocumentInBuffer = 0;
        DocumentPrintFlags[1] = 0;
        // The function set in SetUp holds a pointer to this fixture, which is destroyed after the
        // test; it must be taken out before that.
        SetArchiveErrorBeep({});
        PrintTest::TearDown();
        DataFolder.clear();
    }

    // Composes the document for PDF and reads the PDF's text back.
    QString PrintToPdfText(const char* kind)
    {
        // PdfMode is on for the one call only. In that mode the document is composed on the shared
        // surface and is neither shown nor printed; the conversion to a file is a separate step
        // below. The two checks on cap compare with zero, so a test that has already printed or
        // previewed must reset cap before calling this.
        PrintDocumentKind = QLatin1String(kind);
        PdfMode = 1;
        EXPECT_TRUE(stampamodulo(printKey));
        PdfMode = 0;
        EXPECT_EQ(cap.prints, 0);
        EXPECT_EQ(cap.modalShows, 0);
        const QString file = DataFolder + QStringLiteral("documento.pdf");
        QString error;
        // EXPECT and not ASSERT, since an ASSERT cannot leave a function that returns a value.
        // After a failure the text is still read and returned.
        EXPECT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file, &error))
            << error.toStdString();
        return PdfText(file);
    }

    // The PDF line that holds `label`, blanks squeezed.
    static QString LineWith(const QString& text, const QString& label)
    {
        // The first matching line wins and the search minds upper and lower case: "Iva 22%" finds
        // the VAT description and not the fixed "IVA" label. When nothing matches, the returned
        // text names the label, so the failed comparison shows what was looked for.
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.contains(label))
                return line.simplified();
        return QStringLiteral("<no line with %1>").arg(label);
    }

    // Holds for both layouts, so it checks whole lines only where the two print the same. The VAT
    // and total lines are compared by their ending, because the character layout puts a label, the
    // code and the rate before the description.
    static void ExpectInvoiceText(const QString& text)
    {
        EXPECT_TRUE(text.contains("Ferramenta Bianchi S.n.c.")) << text.toStdString();
        EXPECT_TRUE(text.contains("Rossi Mario S.r.l."));
        EXPECT_TRUE(text.contains("15/03/2024"));
        EXPECT_TRUE(text.contains("Consegna urgente"));
        EXPECT_FALSE(text.contains("Nota interna"));  // a "*" line on an invoice
        EXPECT_EQ(LineWith(text, "Viti inox"), "ART1 Viti inox 10,00 8,20");
        EXPECT_EQ(LineWith(text, "Bulloni"), "ART2 Bulloni 3,00 11,79");
        EXPECT_TRUE(LineWith(text, "Iva 22%").endsWith("Iva 22% 8,20 1,80")) << LineWith(text, "Iva 22%").toStdString();
        EXPECT_TRUE(LineWith(text, "Iva 10%").endsWith("Iva 10% 11,79 1,18")) << LineWith(text, "Iva 10%").toStdString();
        // Goods plus both VAT amounts: 19.99 + 1.80 + 1.18 = 22.97.
        EXPECT_TRUE(LineWith(text, "TOTALE FATTURA").endsWith("22,97"));
        // Net of cash discount: 19,99 stays 19,99.
        EXPECT_TRUE(LineWith(text, "NETTO MERCE").endsWith("19,99")) << LineWith(text, "NETTO MERCE").toStdString();
    }
};

TEST_F(DocumentPrintTest, CharacterLayoutReadBackFromPdf)
{
    const QString text = PrintToPdfText("fa");
    ExpectInvoiceText(text);
    // The page shows the number as 12, while the members checked below keep it as stored, "00012".
    EXPECT_EQ(LineWith(text, "FATTURA N."), "FATTURA N. 12 DEL 15/03/2024 PAG. 1");
    EXPECT_EQ(LineWith(text, "IMPONIBILE"), "IMPONIBILE 19,99 IVA 2,98");
    EXPECT_EQ(ANTEP::Surface().PageCount(), 1);

    const DocumentPrintMembers& m = PrintedDocument();
    EXPECT_EQ(m.LayoutType, 1);
    EXPECT_EQ(m.PrintedDocumentNumber, "00012");
    EXPECT_EQ(m.PrintedDocumentDate, "15/03/2024");
    EXPECT_DOUBLE_EQ(m.Totals.DocumentTotal, 22.97);
    // 10 + 3 from the two goods lines.
    EXPECT_DOUBLE_EQ(m.QuantityTotal, 13);
    EXPECT_EQ(m.VatRows[2].Description, "Iva 10%");
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
}

TEST_F(DocumentPrintTest, GraphicLayoutReadBackFromPdf)
{
    const QString text = PrintToPdfText("fv");
    ExpectInvoiceText(text);
    // Only the start is compared: "PAG." and the page number are drawn at the same height further
    // right and end up on the same text line.
    EXPECT_TRUE(LineWith(text, "FATTURA N.").startsWith("FATTURA N. 12 15/03/2024"))
        << LineWith(text, "FATTURA N.").toStdString();
    EXPECT_EQ(ANTEP::Surface().PageCount(), 1);
    EXPECT_EQ(PrintedDocument().LayoutType, 2);
    EXPECT_EQ(PrintedDocument().Graphic.FieldCount, 18);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
}

// The boxes, the lines and the body table of a graphic layout are placed
// from the corner of the sheet, as the layout editor draws them, whatever
// the margins: "PAG." drawn at 15 cm, 2 cm; the first column of the body
// table at the left edge.
TEST_F(DocumentPrintTest, GraphicLayoutPrintsWhereItIsDrawnWhateverTheMargins)
{
    const QString file = DataFolder + QStringLiteral("documento.pdf");
    for (const char* margin : {"10mm", "0mm", "25mm"}) {
        SCOPED_TRACE(margin);
        // Both margins change together, and the expected positions below do not. A layout shifted
        // by the margin would miss them by 10 or 25 mm, far more than the 0.7 mm allowed.
        LeftMarginText = TopMarginText = QLatin1String(margin);
        PrintToPdfText("fv");
        const std::vector<PdfWord> words = PdfWords(file);
        // Returns the first word with exactly this text. If there is none, the failure is recorded
        // and an empty word returned, so the test goes on to the next margin.
        const auto word = [&](const char* text) {
            for (const PdfWord& w : words)
                if (w.text == QLatin1String(text)) return w;
            ADD_FAILURE() << "no word " << text;
            return PdfWord{};
        };
        const PdfWord page = word("PAG.");
        // 15 cm is 150 mm, and the text starts a little inside the box. The range for the top
        // works the same way: the box begins at 2 cm, so the word lies between 20 and 22.5 mm.
        EXPECT_NEAR(page.left, 150.5, 0.7);
        EXPECT_GE(page.top, 20.0);
        EXPECT_LE(page.top, 22.5);
        const PdfWord code = word("ART1");
        // The first column starts at 0 and the body at 7 cm, hence a left edge near 0.8 mm and a
        // top from 70 mm on.
        EXPECT_NEAR(code.left, 0.8, 0.7);
        EXPECT_GE(code.top, 70.0);
        EXPECT_LE(code.top, 80.0);
    }
}

TEST_F(DocumentPrintTest, OutputFollowsPreviewParameterAndPdfMode)
{
    // Three inputs, then the three counts expected. PDF mode overrules the rest; without it the
    // preview flag decides; the parameter matters only when neither is set, and then picks between
    // printing at once and offering the printer choice.
    struct Case {
        int parameter, preview, pdf;
        int prints, modal, choices;
    } cases[] = {
        {0, 0, 0, 1, 0, 0},  // straight to the printer
        {0, 1, 0, 0, 1, 0},  // preview
        {1, 0, 0, 0, 0, 1},  // printer choice
        {1, 1, 0, 0, 1, 0},
        {0, 0, 1, 0, 0, 0},  // composed for PDF: never shown nor printed
        {0, 1, 1, 0, 0, 0},
        {1, 0, 1, 0, 0, 0},
        {1, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (const char* kind : {"fa", "fv"}) {
            // Each of the sixteen rounds starts without a window and with zeroed counts, otherwise
            // the checks would add up earlier rounds.
            DiscardWindow();
            cap = PrintCapture();
            printerChoices = 0;
            ReadBufferParam.SetPrinterOnIssue = std::int16_t(c.parameter);
            DocumentPrintFlags[1] = std::int16_t(c.preview);
            PdfMode = std::int16_t(c.pdf);
            PrintDocumentKind = QLatin1String(kind);
            EXPECT_TRUE(stampamodulo(printKey));
            const std::string at = std::string(kind) + " parameter " + std::to_string(c.parameter) + " preview " +
                                   std::to_string(c.preview) + " pdf " + std::to_string(c.pdf);
            EXPECT_EQ(cap.prints, c.prints) << at;
            EXPECT_EQ(cap.modalShows, c.modal) << at;
            EXPECT_EQ(printerChoices, c.choices) << at;
            EXPECT_EQ(ANTEP::Surface().PageCount(), 1) << at;
            if (c.prints && std::string(kind) == "fa")
                EXPECT_TRUE(cap.lastFirstPage.join("\n").contains("NETTO MERCE")) << at;
        }
    }
}

TEST_F(DocumentPrintTest, UnregisteredDocumentCanOnlyBePreviewed)
{
    printKey = QStringLiteral("99999999");  // not in `xx`: the window's buffer is printed
    ReadBufferXx = *Invoice();
    // Differs from the stored invoice, so finding this text on the page proves that the buffer was
    // printed.
    ReadBufferXx.LineDescriptions[1] = "Viti dalla finestra";
    DocumentInBuffer = 1;
    // Direct printing is asked for. The call must switch to the preview by itself, which the check
    // on the flag after it confirms.
    DocumentPrintFlags[1] = 0;
    // Each starts at the opposite of the value expected, so a preview that never opens fails the
    // checks too.
    bool printEnabled = true, pdfEnabled = true, cancelEnabled = false;
    // Replaces the hook that counts previews, so it has to raise cap.modalShows itself. The
    // buttons are read here because this is the moment the window is on show.
    PrintOutputHooks().runModal = [&](ANTEP& w) {
        ++cap.modalShows;
        // True if either print button is enabled, so the check for false requires both to be
        // disabled.
        printEnabled = w.findChild<QPushButton*>("command1")->isEnabled() ||
                       w.findChild<QPushButton*>("Command2")->isEnabled();
        pdfEnabled = w.findChild<QPushButton*>("Commad5")->isEnabled();
        cancelEnabled = w.findChild<QPushButton*>("command3")->isEnabled();
    };
    EXPECT_TRUE(stampamodulo(printKey));
    EXPECT_EQ(cap.modalShows, 1);
    EXPECT_EQ(cap.prints, 0);
    EXPECT_FALSE(printEnabled);
    EXPECT_FALSE(pdfEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(DocumentPrintFlags[1], 1);  // stays set for the next caller
    EXPECT_TRUE(PageTextLines(ANTEP::Surface().Document().pages.front()).join("\n").contains("Viti dalla finestra"));

    // A preview that fails leaves no window with its buttons disabled for
    // the next document.
    DiscardWindow();
    // No layout is chosen for "co", so the call fails with one message while the unregistered
    // document is still in the buffer.
    PrintDocumentKind = QStringLiteral("co");
    EXPECT_FALSE(stampamodulo(printKey));
    ASSERT_EQ(messages.Count(), 1);
    DocumentInBuffer = 0;
    printKey = QStringLiteral("00000001");
    PrintDocumentKind = QStringLiteral("fa");
    EXPECT_TRUE(stampamodulo(printKey));
    // The failed call adds nothing to the count. The third call opens a preview because the first
    // one left the flag at 1.
    EXPECT_EQ(cap.modalShows, 2);
    EXPECT_TRUE(printEnabled);
    EXPECT_TRUE(pdfEnabled);
}

// Whatever fails, nothing is composed and the caller is told: the surface
// still holds the previous document, which must not be mailed in its place.
TEST_F(DocumentPrintTest, FailuresAreReportedAndComposeNothing)
{
    PdfMode = 1;
    // Puts a good document on the surface first. Its lines are the reference: after each failing
    // case the first page must still be the same.
    ASSERT_TRUE(stampamodulo(printKey));
    const QStringList before = PageTextLines(ANTEP::Surface().Document().pages.front());

    const QString notChosen = "Il modulo di stampa non è stato selezionato nella scelta moduli di stampa.";
    const QString notStored = "Il modulo di stampa non è registrato";
    const QString noAccount = "Non è stato trovato nel piano dei conti il nominativo corrispondente";
    // Each case may change the archives before its call, and the changes last for the cases after
    // it. The two that alter ssmod therefore come at the end, when no later case needs the choices
    // made in SetUp. An empty message means that the call fails without telling the user anything.
    struct Case {
        const char* what;
        const char* key;
        const char* kind;
        std::function<void()> prepare;
        QString message;
    } cases[] = {
        {"document not in xx", "00000077", "fa", [] {}, QString()},
        {"no layout for the kind", "00000001", "co", [] {}, notChosen},
        {"a kind without a choice", "00000001", "zz", [] {}, notChosen},
        {"type-1 layout not stored", "00000001", "nc", [] {}, notStored},
        {"type-2 layout not stored", "00000001", "of", [] {}, notStored},
        {"account not in the chart", "00000002", "fv",
         [] {
             auto d = Invoice();
             // The document is valid apart from its account, which is not in the chart. An empty
             // account code is a different matter and does print.
             d->AccountCode = "00099";
             Put("xx", "00000002", *d);
         },
         noAccount},
        {"choice of neither type", "00000001", "fa",
         [] {
             LayoutChoiceRecord r;
             // The name is that of a stored layout, so the failure can only come from the type,
             // which is neither 1 nor 2.
             r.AccompanyingInvoiceLayout = "tipo 3 - FATTURA CARATTERI";
             Put("ssmod", "1", r);
         },
         notStored},
        {"no choice ever saved", "00000001", "fa",
         [] {
             // Creating the archive again leaves it without the record under key "1".
             CreateArchiveFile(*FindArchiveSpec("ssmod"), ArchiveFileName("ssmod"));
         },
         notChosen},
    };
    for (const Case& c : cases) {
        messages.Clear();
        c.prepare();
        printKey = QLatin1String(c.key);
        PrintDocumentKind = QLatin1String(c.kind);
        EXPECT_FALSE(stampamodulo(printKey)) << c.what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages.Count(), 0) << c.what;
        } else {
            // Stops here if there is no message, before the last one is read.
            ASSERT_EQ(messages.Count(), 1) << c.what;
            EXPECT_EQ(messages.Last().text, c.message) << c.what;
            EXPECT_EQ(messages.Last().style, 48) << c.what;
        }
        EXPECT_EQ(PageTextLines(ANTEP::Surface().Document().pages.front()), before) << c.what;
        EXPECT_EQ(cap.prints, 0) << c.what;
        EXPECT_EQ(cap.modalShows, 0) << c.what;
    }
}

TEST_F(DocumentPrintTest, DocumentWithoutAccountAndMissingArticle)
{
    auto d = Invoice();
    // No account is accepted, whereas an unknown one makes the print fail.
    d->AccountCode.clear();
    d->LineCodes[3] = "SPARITO";
    ASSERT_EQ(Put("xx", "00000003", *d), 0);
    // Leaves data of another customer in the shared buffer. Since no account is read for this
    // document, the buffer has to be emptied, or these values would print.
    ReadBufferPc.AccountName = "Cliente letto prima";
    ReadBufferPc.DestinationName[3] = "Destinazione vecchia";
    printKey = QStringLiteral("00000003");
    const QString text = PrintToPdfText("fa");
    // The missing article is reported, and its line still prints.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().title, "Errore durante operazione sugli archivi");
    EXPECT_TRUE(messages.Last().text.contains("1500"));
    EXPECT_EQ(LineWith(text, "Bulloni"), "SPARITO Bulloni 3,00 11,79");
    // Without an account every customer field prints empty.
    EXPECT_FALSE(text.contains("Cliente letto prima"));
    // A field far from the name is checked as well, to show that more than the printed name was
    // cleared.
    EXPECT_TRUE(ReadBufferPc.DestinationName[3].empty());
    EXPECT_TRUE(LineWith(text, "NETTO MERCE").endsWith("19,99"));
}

TEST_F(DocumentPrintTest, GraphicLayoutLoadStopsAtTheFirstMissingElement)
{
    GraphicLayoutRecord h;
    h.BodyRowsPerPage = 5;
    h.BodyColumnCount = 3;
    ASSERT_EQ(Put("modulo2", "BUCHI", h), 0);
    // Element 003 and column 02 are left out on purpose. Each record carries its own number in a
    // text field, so the checks can tell which record landed in which slot.
    for (const char* n : {"001", "002", "004"})
        ASSERT_EQ(Put("modulo2c", std::string("BUCHI") + n, Box(1, 0, 0, 1, "", n)), 0);
    for (const char* n : {"01", "03"})
        ASSERT_EQ(Put("modulo2r", std::string("BUCHI") + n, Column(1, "[045]", n)), 0);
    // The loader works between this call and CloseModulo2, which open and close the layout
    // archives around it.
    OpenModulo2();
    GraphicLayoutTables t;
    ASSERT_TRUE(LoadGraphicLayout("BUCHI", t));
    // An unknown name returns false and must leave the tables as they were: the checks below still
    // find the first layout in them.
    EXPECT_FALSE(LoadGraphicLayout("NESSUNO", t));
    CloseModulo2();
    // Elements are read until one is missing: 001 and 002 are in, 004 is not reached. Fields count
    // from 0, so Fields[1] is element 002.
    EXPECT_EQ(t.FieldCount, 2);
    EXPECT_EQ(t.Fields[1].FieldText, "002");
    EXPECT_EQ(t.Columns[1].ColumnAlignment, "01");
    // Columns behave differently from elements: the header says there are three, so a missing one
    // stays at its defaults and the next is still read. They are indexed from 1.
    EXPECT_EQ(t.Columns[2].ColumnAlignment, "");
    EXPECT_EQ(t.Columns[3].ColumnAlignment, "03");
    EXPECT_EQ(t.Header.BodyColumnCount, 3);
}

// --------------------------------------------------------- composition only

namespace {

// A page is 2 + 10 + 1 = 13 lines, so a tail is at index 12 and the body at 2 to 11. Field 172
// stands in both header and tail: above it shows the quantity carried from earlier pages, below
// the quantity so far.
CharacterLayoutRecord PagingLayout()
{
    CharacterLayoutRecord l;
    l.LineLength = 40;
    l.HeaderLineCount = 2;
    l.BodyLinesPerPage = 10;
    l.TailLineCount = 1;
    l.HeaderLines[1] = ("PAG." + Field("010", 5) + " RIPORTO " + Field("172", 6)).toStdString();
    l.HeaderLines[2] = "----";
    l.BodyLine = (Field("048", 30) + Field("057", 6)).toStdString();
    l.TailLines[1] = ("TOTALE QTA " + Field("172", 6)).toStdString();
    return l;
}

// Each line has quantity 1, so a quantity total is simply the number of lines counted.
std::unique_ptr<DocumentRecord> Lines(int count, const char* code = "A")
{
    auto d = std::make_unique<DocumentRecord>();
    for (int i = 1; i <= count; ++i) {
        d->LineCodes[size_t(i)] = std::string(code);
        d->LineDescriptions[size_t(i)] = QStringLiteral("riga %1").arg(i).toStdString();
        d->LineQuantities[size_t(i)] = 1;
    }
    return d;
}

// Composes from memory, with no archive or surface. The callback stands where an article would be
// read and counts the calls if the caller passed a counter. The sources hold only the address of
// the document, so it must live through the call.
CharacterComposition Compose(const DocumentRecord& d, const QString& kind, int* articleReads = nullptr)
{
    DocumentFieldSources s;
    s.document = &d;
    return ComposeCharacterDocument(PagingLayout(), s, kind, [articleReads](const QString&) {
        if (articleReads)
            ++*articleReads;
    });
}

}  // namespace

TEST(CharacterComposition, PagesHeadersFillingAndTail)
{
    {
        // No lines: the header, a full page of empty lines, the tail.
        const auto c = Compose(*Lines(0), "fa");
        ASSERT_EQ(c.pages.size(), 1u);
        EXPECT_EQ(c.pages[0].size(), 2 + 10 + 1);
        // A carried quantity of zero prints as blanks and not as 0; the total in the tail does the
        // same.
        EXPECT_EQ(c.pages[0][0], "PAG. 1    RIPORTO       ");
        EXPECT_EQ(c.pages[0][12], "TOTALE QTA       ");
    }
    {
        // Exactly a page: no filling, no second header.
        const auto c = Compose(*Lines(10), "fa");
        ASSERT_EQ(c.pages.size(), 1u);
        EXPECT_EQ(c.pages[0].size(), 13);
        // The description is filled up to 30 characters, 7 + 23, and the quantity stands at the
        // right of its 6.
        EXPECT_EQ(c.pages[0][11], "riga 10" + QString(23, ' ') + "     1");
        EXPECT_EQ(c.pages[0][12], "TOTALE QTA     10");
    }
    {
        // One more line: page 2 repeats the header with the quantity carried.
        int reads = 0;
        const auto c = Compose(*Lines(11), "fa", &reads);
        ASSERT_EQ(c.pages.size(), 2u);
        // One read for each line; the second header and the empty filling lines cause none.
        EXPECT_EQ(reads, 11);
        EXPECT_EQ(c.pages[1][0], "PAG. 2    RIPORTO     10");
        EXPECT_TRUE(c.pages[1][2].startsWith("riga 11"));
        for (int i = 3; i < 12; ++i)
            EXPECT_EQ(c.pages[1][i], "") << i;
        EXPECT_EQ(c.pages[1][12], "TOTALE QTA     11");
        EXPECT_EQ(c.pageNumber, 2);
        EXPECT_DOUBLE_EQ(c.quantityTotal, 11);
    }
    {
        // "*" lines: left out of an invoice without a gap, and no new page
        // for them alone; printed on an order confirmation.
        auto d = Lines(13);
        d->LineCodes[3] = "*";
        d->LineCodes[12] = "*";
        d->LineCodes[13] = "*";
        int reads = 0;
        const auto fa = Compose(*d, "fa", &reads);
        ASSERT_EQ(fa.pages.size(), 1u);
        EXPECT_TRUE(fa.pages[0][3].startsWith("riga 2"));
        EXPECT_TRUE(fa.pages[0][4].startsWith("riga 4"));
        EXPECT_TRUE(fa.pages[0][11].startsWith("riga 11"));
        EXPECT_EQ(reads, 10);
        // The same document as an order confirmation prints all thirteen lines, so it needs a
        // second page.
        const auto co = Compose(*d, "co");
        ASSERT_EQ(co.pages.size(), 2u);
        EXPECT_TRUE(co.pages[0][4].startsWith("riga 3"));
        // Text lines count no quantity.
        EXPECT_EQ(co.pages[1].last(), "TOTALE QTA     10");
    }
}

TEST_F(PrintTest, GraphicCompositionPagesRowsAndPositions)
{
    // The tables are filled by hand instead of being loaded, so the conventions of the loader must
    // be kept: fields from 0 with FieldCount set, columns from 1.
    GraphicLayoutTables t;
    t.Header.BodyRowsPerPage = 12;
    t.Header.BodyColumnCount = 2;
    t.Header.BodyX = 1;
    t.Header.BodyY = 7;
    t.Header.BodyGridLines = "Righe";
    // The pictures are looked for in ImmaginiModuli under the data folder, so the folder has to
    // exist with the logo in it before composing.
    DataFolder = QString::fromStdString(testsupport::FreshFolder("docprint_pictures"));
    QDir(DataFolder).mkpath("ImmaginiModuli");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(DataFolder + "ImmaginiModuli/logo.png"));
    // The odd decimals test the rounding to whole millimetres: 2.36 cm is 23.6 mm and must give
    // 24, 1.04 cm is 10.4 mm and must give 10.
    t.Fields = {Box(1, 2.36, 1.04, 2, "[010]"), Box(1, 5, 1, 3, "[172]"), Box(2, 0, 25, 4, "[193]"),
                Box(1, 10, 1, 4, "", "Con logo"), Box(1, 15, 1, 4, "", "Senza logo")};
    t.Fields[3].FieldHasImage = 1;
    t.Fields[3].FieldImageFile = "logo.png";
    t.Fields[3].FieldAlignment = "Destra";
    t.Fields[4].FieldHasImage = 1;
    t.Fields[4].FieldImageFile = "manca.png";
    // A height of zero lets the row follow its text; it must reach the table as zero and not as a
    // default height.
    t.Fields[4].FieldHeight = 0;
    t.Fields[4].FieldBorders = "In alto/basso";
    // Placement 2, so the line may appear on the last page only. Its width of 0.54 is expected as
    // 0.5.
    GraphicLayoutFieldRecord rule;
    rule.FieldElementType = 2;
    rule.FieldPlacement = 2;
    rule.LineX1 = 2;
    rule.LineX2 = 19;
    rule.LineY1 = rule.LineY2 = 10;
    rule.LineWidth = 0.54;
    t.Fields.push_back(rule);
    t.FieldCount = int(t.Fields.size());
    t.Columns[1] = Column(8, "[048]");
    t.Columns[2] = Column(2, "", "Destra");
    t.Columns[2].ColumnKind = 2;
    t.Columns[2].ColumnText = "x";

    auto d = Lines(13);
    // A "*" and a "**" line among the first twelve: on an invoice the first is left out, the
    // second prints, and neither counts a quantity or reads an article. That leaves 11 of the 13.
    d->LineCodes[2] = "*";
    d->LineCodes[5] = "**";
    DocumentFieldSources s;
    s.document = d.get();
    DocumentPrintMembers m;
    int reads = 0;

    PrintSurface& surface = ANTEP::Surface();
    // A margin is set on purpose: the positions checked below must come out without these 10 mm
    // added. The settings come before StartDoc, and the pages are read after EndDoc.
    surface.SetLeftMargin("10mm");
    surface.SetPreview(true);
    surface.StartDoc();
    ComposeGraphicDocument(surface, t, s, "fa", m, [&](const QString&) { ++reads; });
    surface.EndDoc();

    const PageDocument& doc = surface.Document();
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(reads, 11);  // neither the "*" nor the "**" line reads an article
    EXPECT_DOUBLE_EQ(m.QuantityTotal, 11);
    EXPECT_EQ(m.PageNumber, 2);
    // Two pages of 12 rows each. The empty rows that fill the second page are counted as well.
    EXPECT_EQ(m.CurrentLine, 24);

    // Boxes and body are both table items, so they are told apart by their order on the page: head
    // boxes, body, then tail box. The pointers lead into the surface's document and hold while it
    // is not composed again.
    auto tables = [&](int page) {
        std::vector<const PageTableItem*> out;
        for (const PageItem& item : doc.pages[size_t(page)].items)
            if (auto* t = std::get_if<PageTableItem>(&item))
                out.push_back(t);
        return out;
    };
    auto lines = [&](int page) {
        int n = 0;
        for (const PageItem& item : doc.pages[size_t(page)].items)
            n += std::holds_alternative<PageLineItem>(item);
        return n;
    };
    // Page 1: four head boxes and the body; page 2 the same and the tail.
    const auto p1 = tables(0), p2 = tables(1);
    ASSERT_EQ(p1.size(), 5u);
    ASSERT_EQ(p2.size(), 6u);
    // A picture with its text, both aligned by the box; a picture that
    // cannot be loaded leaves the text and the borders.
    EXPECT_FALSE(p1[2]->cell(0, 0).picture.isNull());
    // p1[2] is Fields[3]: Fields[2] belongs to the tail and is missing from the first page, which
    // moves the later boxes down by one.
    EXPECT_EQ(p1[2]->cell(0, 0).pictureAlign, PrintAlign::Right);
    EXPECT_EQ(p1[2]->cell(0, 0).text, "Con logo");
    EXPECT_DOUBLE_EQ(p1[2]->rowHeights[0], 6);
    EXPECT_TRUE(p1[3]->cell(0, 0).picture.isNull());
    EXPECT_EQ(p1[3]->cell(0, 0).text, "Senza logo");
    EXPECT_EQ(p1[3]->borders, TableBorders::TopBottom);
    EXPECT_DOUBLE_EQ(p1[3]->rowHeights[0], 0);  // follows its text
    EXPECT_EQ(lines(0), 0);
    EXPECT_EQ(lines(1), 1);
    // Positions to the millimetre from the sheet's corner, the margins apart.
    EXPECT_DOUBLE_EQ(p1[0]->x, 24);
    EXPECT_DOUBLE_EQ(p1[0]->y, 10);
    EXPECT_EQ(p1[0]->cell(0, 0).text, "1");
    EXPECT_EQ(p2[0]->cell(0, 0).text, "2");
    EXPECT_EQ(p1[1]->cell(0, 0).text, "");     // quantity carried: none on page 1
    EXPECT_EQ(p2[1]->cell(0, 0).text, "10");   // lines 1..12 less the "*" and "**" lines
    // The tail box uses another field, which shows the same quantity with two decimals.
    EXPECT_EQ(p2[5]->cell(0, 0).text, "11,00");
    const PageTableItem& body1 = *p1[4];
    EXPECT_DOUBLE_EQ(body1.x, 10);
    EXPECT_DOUBLE_EQ(body1.y, 70);
    EXPECT_EQ(body1.rows(), 12);
    EXPECT_EQ(body1.borders, TableBorders::BoxRows);
    EXPECT_EQ(body1.cell(0, 0).text, "riga 1");
    EXPECT_EQ(body1.cell(1, 0).text, "");  // the "*" line leaves its row empty
    // The fixed text of the second column is left out too, so a "*" row is blank all the way
    // across.
    EXPECT_EQ(body1.cell(1, 1).text, "");
    EXPECT_EQ(body1.cell(4, 0).text, "riga 5");
    EXPECT_EQ(body1.cell(4, 1).text, "x");
    EXPECT_EQ(body1.cell(4, 1).align, PrintAlign::Right);
    const PageTableItem& body2 = *p2[4];
    EXPECT_EQ(body2.cell(0, 0).text, "riga 13");
    EXPECT_EQ(body2.cell(1, 0).text, "");
    EXPECT_EQ(body2.rows(), 12);
    for (const PageItem& item : doc.pages[1].items)
        if (auto* l = std::get_if<PageLineItem>(&item)) {
            EXPECT_DOUBLE_EQ(l->x1, 20);
            EXPECT_DOUBLE_EQ(l->x2, 190);
            EXPECT_DOUBLE_EQ(l->y1, 100);
            EXPECT_DOUBLE_EQ(l->widthMm, 0.5);
        }
    // This test uses the base fixture, so it clears the folder itself; in DocumentPrintTest the
    // TearDown does that.
    DataFolder.clear();
}
