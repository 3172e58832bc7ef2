// The field-code catalogue, the field codes of both layout types with their
// widths and forms, template lines, totals and the VAT summary.
#include "print/CharacterFieldCodes.h"
#include "print/CharacterLayoutPrint.h"
#include "print/DocumentPrint.h"
#include "print/GraphicFieldCodes.h"
#include "print/LayoutCatalogue.h"

#include "archive/LayoutChoiceRecord.h"

#include <gtest/gtest.h>
#include <QSet>
#include <memory>

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A fully filled document: an invoice "fa" numbered 00012, customer with a
// destination, two article lines, a "**" text line, withholding switched off.
struct Sources {
    CompanyRecord company;
    std::unique_ptr<DocumentRecord> doc = std::make_unique<DocumentRecord>();
    AccountRecord account;
    ArticleRecord article;
    DocumentPrintMembers printed;

    Sources()
    {
        company.Name = "Ferramenta Bianchi S.n.c.";
        company.Address = "Via Roma 1";
        company.City = "Bologna";
        company.VatNumber = "01234567890";
        DocumentRecord& d = *doc;
        d.NumberSlot6 = "00012";
        d.DateSlot6 = "20240315";
        d.AccountCode = "00051";
        d.CashDiscountPercent = 3;
        d.DestinationNumber = 2;
        d.NoteLine = "Consegna al magazzino";
        d.LineCodes[1] = "ART-0001-LUNGO";
        d.LineDescriptions[1] = "Viti a testa piana 4x40 zincate, confezione";
        d.LineQuantities[1] = 1234.5;
        d.LinePrices[1] = 1.5;
        d.LineAmounts[1] = 1234.5;
        d.LineDiscounts1[1] = 10;
        d.LineDiscounts2[1] = 0;
        d.LineDiscounts3[1] = -5;
        d.LineVatCodes[1] = "22";
        d.LineCodes[2] = "**";
        d.LineDescriptions[2] = "Riga di solo testo";
        d.LineVatCodes[2] = "22";
        d.GoodsAmountTotal = 19.99;
        d.VatSummaryCodes[3] = "22";
        d.VatSummaryRates[3] = 22;
        d.VatSummaryTaxable[3] = 19.99;
        d.VatSummaryVat[3] = 4.4;
        account.AccountName = "Rossi Mario";
        account.Address = "Via Verdi 7";
        account.City = "Modena";
        account.Province = "MO";
        account.PostCode = "41100";
        account.DestinationName[2] = "Magazzino Nord";
        account.Email = "rossi@example.it";
        article.Barcode = "8001234567890";
        article.Unit = "PZ";
        article.AlternativeDescription = "Descrizione aggiuntiva dell'articolo";
        printed.PrintedDocumentKind = "fa";
        printed.PrintedDocumentNumber = PrintedNumberFor(d, "fa");
        printed.PrintedDocumentDate = PrintedDateFor(d, "fa");
        printed.Totals = ComputeDocumentTotals(d);
        printed.VatRows = BuildVatSummary(d, [](const QString& code) { return "Iva " + code + "%"; });
    }

    DocumentFieldSources At(int line, int page = 1, double quantityTotal = 0) const
    {
        DocumentFieldSources s;
        s.company = &company;
        s.document = doc.get();
        s.account = &account;
        s.article = &article;
        s.printed = &printed;
        s.transport.TransportStartDate = "__/__/____";
        s.transport.TransportStartTime = "__.__";
        s.transport.CarriageTerms = "Porto franco";
        s.workingYear = "2024";
        s.line = line;
        s.page = page;
        s.quantityTotal = quantityTotal;
        return s;
    }
};

QString Char(int code, const DocumentFieldSources& s)
{
    QString text = "<unknown>";
    EvaluateCharacterField(code, s, text);
    return text;
}

}  // namespace

TEST(FieldCodeCatalogue, VariantsCodesAndWidths)
{
    const auto& all = FieldCodeCatalogueTable();
    ASSERT_EQ(all.size(), 140u);
    EXPECT_EQ(FieldCodeCatalogue(1).size(), 138u);
    EXPECT_EQ(FieldCodeCatalogue(2).size(), 140u);
    EXPECT_TRUE(FieldCodeCatalogue(3).empty());

    // The codes of the graphic catalogue, by ranges.
    const int ranges[][2] = {{1, 4},     {6, 7},     {10, 17},   {19, 22},   {26, 26},   {34, 35}, {45, 49},
                             {51, 76},   {93, 165},  {171, 172}, {185, 187}, {189, 194}, {219, 222}};
    QList<int> expected;
    for (const auto& r : ranges)
        for (int c = r[0]; c <= r[1]; ++c)
            expected << c;
    QList<int> codes;
    for (const FieldCodeEntry& e : all) {
        codes << e.code;
        EXPECT_GE(e.graphicWidth, 2);
        EXPECT_LE(e.graphicWidth, 50);
        EXPECT_LE(QString::fromUtf8(e.caption).size(), 45) << e.code;
    }
    EXPECT_EQ(codes, expected);

    // The widths in which the two variants differ.
    QList<int> differing;
    for (const FieldCodeEntry& e : all)
        if (e.characterWidth != e.graphicWidth && e.characterWidth > 0)
            differing << e.code;
    EXPECT_EQ(differing, (QList<int>{10, 16, 34, 35, 56, 76, 106, 107, 108, 109, 110, 220}));
    EXPECT_EQ(FindFieldCode(164)->characterWidth, 0);
    EXPECT_EQ(FindFieldCode(165)->graphicWidth, 9);
    EXPECT_EQ(FindFieldCode(194)->characterWidth, 40);
    EXPECT_EQ(S(FindFieldCode(126)->caption), S("Imponibile iva 2° formato nnn.nnn.nnn,00"));
    EXPECT_EQ(FindFieldCode(5), nullptr);

    EXPECT_EQ(FieldCodeText(6), "[006]");
    EXPECT_EQ(FieldCodeOf("[045]Codice articolo"), 45);
    EXPECT_EQ(FieldCodeOf("[45]"), -1);
    EXPECT_EQ(FieldCodeOf(""), -1);
}

TEST(LayoutChoice, FieldPerKindAndReference)
{
    const char* kinds[] = {"of", "co", "bp", "bv", "bb", "br", "fp", "fv", "fa", "nc", "or", "bc", "rr"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(LayoutChoiceField(kinds[i]), i + 1) << kinds[i];
    EXPECT_EQ(LayoutChoiceField("xx"), 0);

    LayoutChoiceRecord r;
    r.SalesInvoiceLayout = "tipo 2 - Fattura grafica";
    r.CreditNoteLayout = "tipo 1 -   Nota  ";
    EXPECT_EQ(LayoutChoiceOf(r, "fv"), "tipo 2 - Fattura grafica");
    EXPECT_EQ(LayoutChoiceOf(r, "fa"), "");
    EXPECT_EQ(LayoutChoiceOf(r, "zz"), "");

    const LayoutReference a = ParseLayoutReference("tipo 1 -   Nota  ");
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.name, "Nota");
    EXPECT_EQ(ParseLayoutReference("tipo 2 - X").type, 2);
    EXPECT_EQ(ParseLayoutReference("tipo 3 - X").type, 0);
}

// Every code of the character printer takes the columns of the type-1
// catalogue where the catalogue has the code, but for the few codes that
// print in a width of their own, and prints exactly its width whatever the
// line.
TEST(CharacterFieldCodes, EveryCodePrintsExactlyItsWidth)
{
    Sources src;
    const QSet<int> ownWidth{7, 158, 159, 189, 194, 220, 222};
    int known = 0;
    for (int code = 0; code <= 999; ++code) {
        const int columns = CharacterFieldColumns(code);
        const int width = CharacterFieldWidth(code);
        if (const FieldCodeEntry* e = FindFieldCode(code); e && e->characterWidth > 0 && !ownWidth.contains(code))
            EXPECT_EQ(columns, e->characterWidth) << code;
        if (columns == 0) {
            EXPECT_EQ(width, 0) << code;
            QString text = "untouched";
            EXPECT_FALSE(EvaluateCharacterField(code, src.At(1), text)) << code;
            EXPECT_EQ(text, "untouched");
            continue;
        }
        ++known;
        EXPECT_EQ(width != columns, ownWidth.contains(code)) << code;
        if (width < 0)
            continue;
        for (int line : {0, 1, 2}) {
            QString text;
            ASSERT_TRUE(EvaluateCharacterField(code, src.At(line), text)) << code;
            EXPECT_EQ(text.size(), width) << "code " << code << " line " << line << ": [" << text.toStdString() << "]";
        }
    }
    // 138 catalogue codes, [024], [025], [050], [077]-[092], [164], [165],
    // and the due dates [195]-[202].
    EXPECT_EQ(known, 167);
}

TEST(CharacterFieldCodes, ValuesAndForms)
{
    Sources src;
    const DocumentFieldSources l1 = src.At(1, 2, 1240.5);
    const DocumentFieldSources text = src.At(2);
    const DocumentFieldSources none = src.At(0);
    struct Case {
        int code;
        const DocumentFieldSources* s;
        QString expected;
    } cases[] = {
        {1, &l1, "Ferramenta Bianchi S.n.c." + QString(15, ' ')},
        {6, &l1, "12   "},
        {7, &l1, "15/03/2024"},
        {10, &l1, " 2   "},
        {221, &l1, "12/2024   "},
        {162, &l1, "0    "},
        {163, &l1, QString(10, ' ')},
        {11, &l1, "Rossi Mario" + QString(19, ' ')},
        {20, &l1, "Magazzino Nord" + QString(16, ' ')},
        {194, &l1, "rossi@example.it" + QString(25, ' ')},
        {45, &l1, "ART-0001-LUNG"},
        {46, &l1, "ART-000"},
        {48, &l1, "Viti a testa piana 4x40 zincat"},
        {185, &l1, "Viti a testa piana 4"},
        {52, &l1, "8001234567890"},
        {56, &l1, "PZ   "},
        {76, &l1, "22   "},
        {57, &l1, "  1235"},
        {58, &l1, "  1.235"},
        {59, &l1, "  1234,50"},
        {75, &l1, "    1.234,50"},
        {65, &l1, "        1,50"},
        {68, &l1, "+10   "},
        {69, &l1, "+10    -5"},
        {172, &l1, "  1241"},
        {193, &l1, "  1240,50"},
        // A text line: its description, blanks for the article fields.
        {48, &text, "Riga di solo testo" + QString(12, ' ')},
        {45, &text, QString(13, ' ')},
        {52, &text, QString(13, ' ')},
        {56, &text, QString(5, ' ')},
        {76, &text, QString(5, ' ')},
        {49, &text, QString(30, ' ')},
        // Line fields outside the body print blanks.
        {48, &none, QString(30, ' ')},
        {75, &none, QString(12, ' ')},
        // Totals.
        {94, &l1, "         19,99"},
        {96, &l1, "         19,99"},
        {98, &l1, "          4,40"},
        {100, &l1, "         24,39"},
        {101, &l1, " 3   "},
        {103, &l1, "          0,60"},
        {105, &l1, "         19,39"},
        {219, &l1, QString(14, ' ')},
        {220, &l1, QString(5, ' ')},
        {222, &l1, "24,39"},
        // VAT summary: slot 3 in row 1, rows 2-5 blank.
        {106, &l1, "22   "},
        {111, &l1, "   22"},
        {116, &l1, "Iva 22%" + QString(8, ' ')},
        {123, &l1, "         19,99"},
        {138, &l1, "          4,40"},
        {107, &l1, QString(5, ' ')},
        {126, &l1, QString(14, ' ')},
        {150, &l1, QString(14, ' ')},
        // Transport: an untouched date or time mask is no value.
        {151, &l1, "Porto franco    "},
        {158, &l1, QString(8, ' ')},
        {159, &l1, QString(5, ' ')},
        {24, &l1, QString(30, ' ')},
        {80, &l1, QString(13, ' ')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Char(c.code, *c.s), c.expected) << "code " << c.code;
}

TEST(CharacterFieldCodes, NumbersTooWideFillWithStarsAndDiscounts)
{
    Sources src;
    src.doc->LineAmounts[1] = 123456789012.5;
    src.doc->LineQuantities[1] = 1234567;
    src.doc->WithholdingTaxRate = 20;
    src.doc->WithholdingTaxAmount = 0;
    const DocumentFieldSources s = src.At(1);
    EXPECT_EQ(Char(75, s), "************");
    EXPECT_EQ(Char(57, s), "******");
    EXPECT_EQ(Char(164, s), "******");  // seven letters in six columns
    // A withholding rate without an amount prints 0,00.
    EXPECT_EQ(Char(219, s), "          0,00");

    struct {
        int discount;
        const char* cell;
    } cells[] = {{0, "   "}, {5, " +5"}, {10, "+10"}, {99, "+99"}, {100, "100"}, {-3, " -3"}, {-50, "-50"}, {-100, "***"}};
    for (const auto& c : cells)
        EXPECT_EQ(DiscountCell(c.discount), c.cell) << c.discount;
}

TEST(CharacterTemplate, ColumnsAreKept)
{
    Sources src;
    const DocumentFieldSources s = src.At(1);
    // "[011" and 26 more columns: the name in 30 columns, then the text.
    EXPECT_EQ(ComposeTemplateLine("[011" + QString(26, ' ') + "|X", 80, s), "Rossi Mario" + QString(19, ' ') + "|X");
    // A code no field has: the "[" goes, the rest prints as text.
    EXPECT_EQ(ComposeTemplateLine("A[999]B", 80, s), "A999]B");
    EXPECT_EQ(ComposeTemplateLine("A[0", 80, s), "A0");
    // Cut at the line length, fields included.
    EXPECT_EQ(ComposeTemplateLine("0123456789ABC", 10, s), "0123456789");
    EXPECT_EQ(ComposeTemplateLine("Tot.[100          ", 10, s), "Tot.      ");
    EXPECT_EQ(ComposeTemplateLine("", 10, s), "");
}

// The codes that print wider or narrower than the columns they take, or
// print their value as it is: the rest of the template follows the columns
// the field takes, so the text after it moves.
TEST(CharacterTemplate, FieldsInTheirOwnWidthMoveTheRestOfTheLine)
{
    Sources src;
    src.doc->PaymentMethodText = "Contanti";
    DocumentFieldSources typed = src.At(1);
    typed.transport.TransportStartDate = "15/03/2024";
    typed.transport.TransportStartTime = "08.30";
    DocumentFieldSources shortDate = src.At(1);
    shortDate.transport.TransportStartDate = "1/3/24";
    shortDate.transport.TransportStartTime = "";
    Sources withholding;
    withholding.doc->WithholdingTaxRate = 4.5;
    withholding.doc->WithholdingTaxAmount = 0.9;
    Sources zeroTotal;
    zeroTotal.printed.Totals.DocumentTotal = 0;
    const DocumentFieldSources s = src.At(1);
    const DocumentFieldSources w = withholding.At(1);
    const DocumentFieldSources z = zeroTotal.At(1);

    const QString b = " ";
    struct Case {
        const DocumentFieldSources* s;
        QString templ;
        QString printed;
    } cases[] = {
        // The date: 10 characters over 8 columns, the last two of a 10-column slot follow.
        {&s, "Data: [007]     |fine", "Data: 15/03/2024  |fine"},
        // The transport date as typed over 10 columns; without a date 8 blanks.
        {&typed, "[158]     |fine", "15/03/2024|fine"},
        {&shortDate, "[158]     |fine", "1/3/24|fine"},
        {&s, "[158]     |fine", b.repeated(8) + "|fine"},
        // The transport time as typed over 5 columns; without a time 5 blanks.
        {&typed, "[159]|fine", "08.30|fine"},
        {&shortDate, "[159]|fine", b.repeated(5) + "|fine"},
        {&s, "[159]|fine", b.repeated(5) + "|fine"},
        // The payment kind: 20 characters over a 50-column slot.
        {&s, "[189]" + b.repeated(45) + "|fine", "Contanti" + b.repeated(12) + "|fine"},
        // The e-mail address: 41 characters over 24 columns.
        {&s, "[194]" + b.repeated(19) + "|fine", "rossi@example.it" + b.repeated(25) + "|fine"},
        // The withholding rate as a number over 5 columns; 5 blanks without one.
        {&w, "[220]|fine", "4.5|fine"},
        {&s, "[220]|fine", b.repeated(5) + "|fine"},
        // The total with the withholding amount as it is over 14 columns; nothing for 0.
        {&s, "[222]" + b.repeated(9) + "|fine", "24,39|fine"},
        {&w, "Tot.[222]" + b.repeated(9) + "|fine", "Tot.25,29|fine"},
        {&z, "Tot.[222]" + b.repeated(9) + "|fine", "Tot.|fine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeTemplateLine(c.templ, 80, *c.s), c.printed) << c.templ.toStdString();

    // A field that runs past the line length is cut with the line.
    EXPECT_EQ(ComposeTemplateLine("[194]" + b.repeated(19) + "|", 20, s), "rossi@example.it    ");
}

TEST(GraphicFieldCodes, ValuesAndForms)
{
    Sources src;
    src.doc->LineQuantities[1] = 1234.5;
    src.doc->LineDiscounts2[1] = 0;
    const DocumentFieldSources l1 = src.At(1, 3, 1240.5);
    const DocumentFieldSources text = src.At(2);
    struct Case {
        int code;
        const DocumentFieldSources* s;
        QString expected;
    } cases[] = {
        {1, &l1, "Ferramenta Bianchi S.n.c."},
        {6, &l1, "12"},
        {10, &l1, "3"},
        {221, &l1, "12/2024"},
        {162, &l1, ""},
        {163, &l1, ""},
        {45, &l1, "ART-0001-LUNGO"},
        {48, &l1, "Viti a testa piana 4x40 zincat"},
        {49, &l1, "Descrizione aggiuntiva dell'articolo"},
        {49, &text, "Riga di solo testo"},
        {45, &text, ""},
        {48, &text, "Riga di solo testo"},
        {57, &l1, "1235"},
        {58, &l1, "1.235"},
        {59, &l1, "1234,50"},
        {60, &l1, "1234,50"},
        {68, &l1, "+10   "},
        {69, &l1, "+10    -5"},
        {75, &text, ""},
        {101, &l1, " 3"},
        {100, &l1, "24,39"},
        {105, &l1, "19,39"},
        {172, &l1, "1241"},
        {219, &l1, ""},
        {220, &l1, ""},
        {222, &l1, "24,39"},
        {106, &l1, "22"},
        {111, &l1, " 22"},
        {116, &l1, "Iva 22%"},
        {123, &l1, "19,99"},
        {107, &l1, ""},
        {124, &l1, ""},
        {159, &l1, ""},
        {158, &l1, ""},
        {151, &l1, "Porto franco"},
        {999, &l1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateGraphicCode(c.code, *c.s), c.expected) << "code " << c.code;
    EXPECT_EQ(EvaluateGraphicField("[221]Numero documento/anno", l1), "12/2024");
    EXPECT_EQ(EvaluateGraphicField("Numero", l1), "");

    // Quantity totals: 172 is empty for 0 through its pattern, 193 is not.
    EXPECT_EQ(EvaluateGraphicCode(172, src.At(1)), "");
    EXPECT_EQ(EvaluateGraphicCode(193, src.At(1)), "0,00");
    // The same number of codes as the character printer.
    int known = 0;
    for (int code = 0; code <= 999; ++code)
        known += IsGraphicFieldCode(code);
    EXPECT_EQ(known, 167);
}

TEST(PrintedDocumentTotals, ExactCentsAndVatSummary)
{
    struct Case {
        double goods;
        int discount;
        double net;
        double discountAmount;
    } cases[] = {
        {19.99, 0, 19.99, 0},  {0.29, 0, 0.29, 0},     {4.35, 0, 4.35, 0},       {1.15, 0, 1.15, 0},
        {19.99, 3, 19.39, 0.5997}, {100, 20, 80, 20}, {-19.99, 0, -19.99, 0},   {33.33, 5, 31.66, 1.6665},
    };
    for (const Case& c : cases) {
        DocumentRecord d;
        d.GoodsAmountTotal = c.goods;
        d.CashDiscountPercent = std::int16_t(c.discount);
        const PrintedDocumentTotals t = ComputeDocumentTotals(d);
        EXPECT_DOUBLE_EQ(t.NetOfCashDiscount, c.net) << c.goods << " " << c.discount;
        EXPECT_DOUBLE_EQ(t.CashDiscountAmount, c.discountAmount) << c.goods << " " << c.discount;
    }

    // Slots 3, 7 and 22 fill rows 1, 2, 3; a slot without VAT counts as exempt
    // and still takes a row; the withholding is taken off the total.
    auto d = std::make_unique<DocumentRecord>();
    auto slot = [&](int n, const char* code, double rate, double taxable, double vat) {
        d->VatSummaryCodes[size_t(n)] = std::string(code);
        d->VatSummaryRates[size_t(n)] = rate;
        d->VatSummaryTaxable[size_t(n)] = taxable;
        d->VatSummaryVat[size_t(n)] = vat;
    };
    slot(3, "22", 22, 100.1, 22.02);
    slot(7, "10", 10, 0.2, 0.02);
    slot(22, "E15", 0, 5, 0);
    d->WithholdingTaxAmount = 20.02;
    const PrintedDocumentTotals t = ComputeDocumentTotals(*d);
    EXPECT_DOUBLE_EQ(t.TaxableTotal, 100.3);
    EXPECT_DOUBLE_EQ(t.VatTotal, 22.04);
    EXPECT_DOUBLE_EQ(t.ExemptTotal, 5);
    EXPECT_DOUBLE_EQ(t.DocumentTotal, 107.32);

    QStringList asked;
    const auto rows = BuildVatSummary(*d, [&](const QString& code) {
        asked << code;
        return "d" + code;
    });
    EXPECT_EQ(asked, (QStringList{"22", "10", "E15"}));
    EXPECT_EQ(rows[1].Code, "22");
    EXPECT_EQ(rows[2].Code, "10");
    EXPECT_EQ(rows[3].Code, "E15");
    EXPECT_EQ(rows[3].Description, "dE15");
    EXPECT_EQ(rows[3].Used, 1);
    EXPECT_EQ(rows[4].Used, 0);
    EXPECT_EQ(rows[5].Code, "");

    // Only the first five slots with a taxable amount are shown.
    for (int n = 0; n < 25; ++n)
        slot(n, "x", 1, n + 1, 0);
    const auto full = BuildVatSummary(*d, [](const QString&) { return QString(); });
    EXPECT_DOUBLE_EQ(full[5].Taxable, 5);
}

TEST(DocumentKinds, NumberAndDateByKind)
{
    auto d = std::make_unique<DocumentRecord>();
    d->NumberSlot1 = "00007";
    d->NumberSlot6 = "F00012";
    d->NumberSlot9 = "NC00003";
    d->DateSlot6 = "20240315";
    EXPECT_EQ(PrintedNumberFor(*d, "of"), "00007");
    EXPECT_EQ(PrintedNumberFor(*d, "fv"), "00012");
    EXPECT_EQ(PrintedNumberFor(*d, "nc"), "00003");
    EXPECT_EQ(PrintedNumberFor(*d, "zz"), " 0");
    EXPECT_EQ(PrintedDateFor(*d, "fa"), "15/03/2024");
    EXPECT_EQ(PrintedDateFor(*d, "of"), "//");
    EXPECT_EQ(KindSlots("bb").numberSlot, 8);
    EXPECT_EQ(KindSlots("br").dateSlot, 7);

    EXPECT_EQ(CountDocumentLines(*d), 0);
    d->LineCodes[1] = "A";
    d->LineCodes[2] = "*";
    d->LineCodes[4] = "B";
    EXPECT_EQ(CountDocumentLines(*d), 2);
    d->LineCodes[400] = "Z";
    EXPECT_EQ(CountDocumentLines(*d), 400);
    EXPECT_TRUE(LineLeftOut("*", "fa"));
    EXPECT_FALSE(LineLeftOut("*", "co"));
    EXPECT_FALSE(LineLeftOut("**", "fa"));
}

// The due dates a document prints: the schedule of the payment condition of
// its account on the document total and date, as the registration of an
// invoice writes it (a credit note: one direct remittance of the negative
// total on its date), at most four; codes 195-198 print their dates and
// 199-202 their amounts, in both layout types.
TEST(PrintedDueDates, ScheduleOfTheAccountsConditionAndTheirCodes)
{
    PaymentConditionRecord rb;
    rb.Description = "Ri.Ba. 30/60 gg f.m.";
    rb.PaymentType = "rb";
    rb.Instalments = 2;
    rb.FirstDelayMonths = 1;
    rb.DayRule = 30;
    const auto rows = PrintedDueDatesFor(&rb, 111.45, "20240315", "fa");
    EXPECT_EQ(rows[1], (PrintedDueDate{"30/04/2024", 55.73}));
    EXPECT_EQ(rows[2], (PrintedDueDate{"31/05/2024", 55.72}));
    EXPECT_EQ(rows[3], PrintedDueDate{});
    const auto credit = PrintedDueDatesFor(&rb, 111.45, "20240315", "nc");
    EXPECT_EQ(credit[1], (PrintedDueDate{"15/03/2024", -111.45}));
    EXPECT_EQ(credit[2], PrintedDueDate{});
    PaymentConditionRecord four = rb;
    four.Instalments = 4;
    const auto many = PrintedDueDatesFor(&four, 100, "20240131", "fv");
    EXPECT_EQ(many[4].Date, "31/05/2024");
    EXPECT_DOUBLE_EQ(many[4].Amount, 25);
    // No condition, a condition kept only as a description, no date: none.
    PaymentConditionRecord description = rb;
    description.PaymentType.clear();
    for (const auto& none : {PrintedDueDatesFor(nullptr, 10, "20240315", "fa"),
                             PrintedDueDatesFor(&description, 10, "20240315", "fa"),
                             PrintedDueDatesFor(&rb, 10, "", "fa")})
        for (const PrintedDueDate& row : none)
            EXPECT_EQ(row, PrintedDueDate{});

    Sources src;
    src.printed.DueDates = rows;
    const DocumentFieldSources s = src.At(0);
    struct Case {
        int code;
        const char* character;
        const char* graphic;
    };
    const Case cases[] = {
        {195, "30/04/2024", "30/04/2024"},      {196, "31/05/2024", "31/05/2024"},
        {197, "          ", ""},                {198, "          ", ""},
        {199, "         55,73", "55,73"},       {200, "         55,72", "55,72"},
        {201, "              ", ""},            {202, "              ", ""},
    };
    for (const Case& c : cases) {
        QString text;
        ASSERT_TRUE(EvaluateCharacterField(c.code, s, text)) << c.code;
        EXPECT_EQ(text, c.character) << c.code;
        EXPECT_EQ(CharacterFieldColumns(c.code), int(QString(c.character).size())) << c.code;
        EXPECT_EQ(EvaluateGraphicCode(c.code, s), c.graphic) << c.code;
    }
}
