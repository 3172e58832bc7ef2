// The summaries of the counter documents: the takings split by VAT rate
// (RIEPCORR) and the list of the documents with their totals and the
// quantities sold per article (RIEPDOC), over stored counter documents; then
// both windows driven from their menu keys with the keyboard, and the print
// of the article list read back from its PDF.
#include "counter_summary_fixture.h"

#include "documents/CounterSummary.h"
#include "documents/DocumentViewWindows.h"
#include "documents/RIEPCORR.h"
#include "documents/RIEPDOC.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Both ends belong to the period: document 1 is dated 20240301, document 4 20240331, and the March
// tests count both. Dates are written year first, without separators.
CounterPeriod March() { return {"20240301", "20240331"}; }

// Gives the lines in the order shown. A list that is not found gives the same empty result as a
// list without lines, so a check for emptiness says something just where the same name has already
// given lines, as List1 does in the RIEPDOC test.
QStringList ListLines(QWidget* w, const char* name)
{
    QStringList out;
    auto* list = w->findChild<QListWidget*>(QLatin1String(name));
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A text with every run of blanks made one blank (the PDF's text comes back
// spaced by the glyphs' positions).
QString OneBlank(QString text) { return text.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" ")); }

// A label that is not found gives a text of its own instead of an empty one, so an expectation of
// "" fails when the name is wrong and passes just for a label that exists and has been emptied.
QString LabelText(QWidget* w, const QString& name)
{
    auto* label = w->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

}  // namespace

// ---------------------------------------------------------------- takings by VAT rate

TEST(TakingsSummary, EachRateGrossSplitsIntoTaxableAndVatThatAddUpToIt)
{
    // The expected pairs fit one reckoning: the taxable amount is rounded to the cent, the VAT is
    // taken on that rounded amount, and a cent too many comes off the taxable amount. For 15,00 at
    // 22 %: 15,00 / 1,22 = 12,295, so 12,30; 22 % of it is 2,706, so 2,71; together 15,01, hence
    // 12,29 and 2,71. For 1,00 at 10 %, 0,91 and 0,09 already add up and stay as they are.
    const struct {
        double rate;
        double gross;
        const char* taxable;
        const char* vat;
    } cases[] = {
        {22, 122.00, "100,00", "22,00"},
        {22, 10.06, "8,24", "1,82"},  // not 8,25 and 1,81
        {22, 0.08, "0,06", "0,02"},
        {22, 0.80, "0,65", "0,15"},   // 0,66 + 0,15 would exceed 0,80
        {22, 15.00, "12,29", "2,71"}, // the same correction on a larger amount
        {10, 1.00, "0,91", "0,09"},
        {4, 0.13, "0,12", "0,01"},
        {7.5, 10.75, "10,00", "0,75"},
        {0, 15.00, "15,00", "0,00"},
        {22, -10.00, "-8,20", "-1,80"},
    };
    // Each case starts from a fresh table with one rate, in slot 1. The split comes before the
    // rows are filled, because the rows carry the split amounts as text.
    for (const auto& c : cases) {
        std::array<std::optional<double>, DocumentRecord::kVatSlotCount> rates;
        rates[1] = c.rate;
        TakingsSummary s;
        s.table = TakingsRates(rates);
        // The gross is written straight into the slot, so the split is tested without any document
        // being summed.
        s.table[1].gross = Currency::FromDouble(c.gross);
        SplitTakings(s.table);
        FillTakingsRows(s);
        // One row for the whole table: the slots that hold no takings get none.
        ASSERT_EQ(s.rows.size(), 1u) << c.gross;
        EXPECT_EQ(s.rows[0].taxable, QLatin1String(c.taxable)) << c.rate << " " << c.gross;
        EXPECT_EQ(s.rows[0].vat, QLatin1String(c.vat)) << c.rate << " " << c.gross;
        // The sum is compared as Currency and not through the texts, so the two parts must give
        // back the gross exactly, also for the negative amount.
        EXPECT_EQ(s.table[1].taxable + s.table[1].vat, Currency::FromDouble(c.gross));
    }
}

// Two codes may carry the same rate. The first slot with a rate stands for it, and the takings of
// the later ones are gathered there, so no rate appears twice among the rows.
TEST(TakingsSummary, EachRateIsSummedOnceUnderItsFirstCode)
{
    // Slot 0 exempt, 1 at 22 %, 2 at 10 %, 3 at 0 % again, 4 at 22 % again,
    // 5 at 7,5 %; the other slots without a code (rate 0).
    std::array<std::optional<double>, DocumentRecord::kVatSlotCount> rates;
    rates[0] = 0;
    rates[1] = 22;
    rates[2] = 10;
    rates[3] = 0;
    rates[4] = 22;
    rates[5] = 7.5;
    const TakingsRateTable table = TakingsRates(rates);
    // Slots 3 and 4 repeat the rates of slots 0 and 1. Slots 6 and 7 have no code and count as
    // rate 0, which slot 0 already stands for, so they are not summed either.
    const bool summed[] = {true, true, true, false, false, true, false, false};
    for (int p = 0; p < 8; ++p) EXPECT_EQ(table[std::size_t(p)].summed, summed[p]) << p;

    // A document whose slots 1 and 4 (both 22 %) and 5 hold takings: one
    // row for 22 % with both amounts, rows in the order of the codes.
    DocumentRecord d;
    // The amounts of one document: 122,00 in slot 1 and 12,20 in slot 4, both at 22 %, 10,75 at
    // 7,5 % and 3,00 exempt. Slot 2 has a rate but no takings, so 10 % must not appear among the
    // rows.
    d.VatSummaryRates = {0, 22, 10, 0, 22, 7.5};
    d.VatSummaryTaxable[1] = 100;
    d.VatSummaryVat[1] = 22;
    d.VatSummaryTaxable[4] = 10;
    d.VatSummaryVat[4] = 2.2;
    d.VatSummaryTaxable[5] = 10;
    d.VatSummaryVat[5] = 0.75;
    d.VatSummaryTaxable[0] = 3;
    TakingsSummary s;
    s.table = table;
    // AddTakings adds to what the table already holds, so it may be called once for each document;
    // the split has to wait until the last one is in, since it works on the summed gross.
    AddTakings(s.table, d);
    AddTakings(s.table, d);  // a second document alike
    SplitTakings(s.table);
    FillTakingsRows(s);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0].rate, "0");
    EXPECT_EQ(s.rows[0].total, "6,00");
    EXPECT_EQ(s.rows[1].rate, "22");
    // Twice 122,00 + 12,20 makes 268,40, which splits into 220,00 and 48,40 without a cent to
    // correct. With 6,00 exempt and 21,50 at 7,5 % the grand total is 295,90.
    EXPECT_EQ(s.rows[1].total, "268,40");
    EXPECT_EQ(s.rows[1].taxable, "220,00");
    EXPECT_EQ(s.rows[1].vat, "48,40");
    // The rate is written with a point, while the amounts beside it have a decimal comma.
    EXPECT_EQ(s.rows[2].rate, "7.5");
    EXPECT_EQ(s.rows[2].total, "21,50");
    EXPECT_EQ(s.grandTotalText, "295,90");
}

// The same sums, but with the rates read from the stored VAT codes and the documents picked by
// date from the archive. The fixture's documents hold the cases that matter: two codes at 22 %,
// both limits of the period, and documents that must stay out.
TEST_F(CounterSummaryTest, TakingsOfThePeriodFromTheStoredDocuments)
{
    AddMarchDocuments();
    const TakingsSummary s = ComputeTakingsSummary(TakingsRatesFromVatTable(), March());
    // No message may have appeared: a VAT code that cannot be read would be reported here, and its
    // rate would count as zero.
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    struct Row {
        const char* rate;
        const char* taxable;
        const char* vat;
        const char* total;
    };
    // 22 %: 15,00 + 9,00 + 0,08 (documents 1 and 2, the first on the start
    // date) and 2,44 under the second 22 % code (document 4, on the end
    // date); the invoice, and the documents of February and April, never.
    const Row expected[] = {{"0", "15,00", "0,00", "15,00"},
                            {"22", "21,74", "4,78", "26,52"},
                            {"10", "4,27", "0,43", "4,70"},
                            {"4", "12,62", "0,51", "13,13"},
                            {"7.5", "10,00", "0,75", "10,75"}};
    // The sizes must agree before the loop, which uses the same index on both sides.
    ASSERT_EQ(s.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        EXPECT_EQ(s.rows[i].rate, QLatin1String(expected[i].rate)) << i;
        EXPECT_EQ(s.rows[i].taxable, QLatin1String(expected[i].taxable)) << i;
        EXPECT_EQ(s.rows[i].vat, QLatin1String(expected[i].vat)) << i;
        EXPECT_EQ(s.rows[i].total, QLatin1String(expected[i].total)) << i;
    }
    EXPECT_EQ(s.grandTotalText, "70,10");

    // One day: the document of the 15th alone; a day without takings: no
    // row and a total of 0,00.
    const TakingsSummary day = ComputeTakingsSummary(TakingsRatesFromVatTable(), {"20240315", "20240315"});
    // Document 3 alone gives the two rows: 15,00 exempt and 13,13 at 4 %, together 28,13.
    ASSERT_EQ(day.rows.size(), 2u);
    EXPECT_EQ(day.grandTotalText, "28,13");
    // The 16th to the 30th lies between document 3, on the 15th, and document 4, on the 31st, so
    // the limits must not let either of them in.
    const TakingsSummary none = ComputeTakingsSummary(TakingsRatesFromVatTable(), {"20240316", "20240330"});
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.grandTotalText, "0,00");
}

// Code "02" belongs to slot 2. Without its record the table is still returned, with rate 0 in that
// slot, and the fault is told by one beep and one message instead of stopping the summary.
TEST_F(CounterSummaryTest, AMissingVatCodeIsReportedAndKeepsTheRateZero)
{
    ASSERT_EQ(VmxDelete(HandleCiva, "02"), VmxStat::Ok);
    const TakingsRateTable table = TakingsRatesFromVatTable();
    EXPECT_EQ(table[2].rate, 0);
    EXPECT_FALSE(table[2].summed);  // the exempt rate is summed at "0"
    EXPECT_EQ(archiveBeeps, 1);
    EXPECT_TRUE(messages->Last().text.contains("808")) << messages->Last().text.toStdString();
}

// ---------------------------------------------------------------- counter document summary

TEST(CounterSummaryLines, DocumentAndArticleLinesKeepTheirColumns)
{
    // The columns of a document line: the number without its leading zeros in 6, the date in 10, 4
    // blanks, the total set to the right in 12, 7 blanks and the id in 8, which makes 47.
    DocumentRecord d;
    d.NumberSlot12 = "00012";
    d.DateSlot12 = "20240305";
    d.CounterDocumentTotal = 1234.5;
    const QString line = CounterDocumentLine("00000042", d);
    EXPECT_EQ(line, "12    05/03/2024        1.234,50       00000042");
    EXPECT_EQ(line.size(), 47);
    EXPECT_EQ(CounterDocumentIdOfLine(line), "00000042");
    // An id of all zeros is read back as an empty text, so a caller can tell that the line leads
    // to no document.
    EXPECT_EQ(CounterDocumentIdOfLine("12    05/03/2024            0,00       00000000"), "");

    // A total too long for its 12 columns is not cut: it takes the blanks,
    // and the id stays at the end.
    d.CounterDocumentTotal = 12345678.9;
    // 12.345.678,90 has 13 characters: it begins after the same 4 blanks and takes one of the 7
    // that follow, so the line stays 47 long and the id can still be read from its end.
    const QString longLine = CounterDocumentLine("00000043", d);
    EXPECT_EQ(longLine, "12    05/03/2024    12.345.678,90      00000043");
    EXPECT_EQ(CounterDocumentIdOfLine(longLine), "00000043");

    // The code is cut at 14 columns, so "UNGA" is lost and the description follows without a
    // blank. The quantity ends at column 55 and the value at column 66; the caption has the same
    // width, so that its headings stand over the columns.
    CounterArticleTotal a{"VITE-INOX-M6-LUNGA", "VITI & BULLONI", Currency::FromDouble(3.75), Currency::FromDouble(1234.5)};
    const QString article = CounterArticleLine(a);
    EXPECT_EQ(article, "VITE-INOX-M6-LVITI & BULLONI                       3,75   1.234,50");
    EXPECT_EQ(article.size(), 66);
    EXPECT_EQ(CounterArticleCaption().size(), 66);
}

TEST(CounterSummaryLines, ArticleTableMatchesCodesTrimmedAndCaselessAndSkipsTextLines)
{
    DocumentRecord d;
    d.NumberSlot12 = "00001";
    d.DateSlot12 = "20240301";
    const struct {
        int line;
        const char* code;
        double quantity;
        double amount;
    } lines[] = {{1, "ab1", 1.5, 3}, {2, "*", 9, 9}, {3, "**", 9, 9}, {4, " AB1 ", 0.25, 0.5},
                 {5, "", 9, 9}, {6, "XY", 2, 4.4}, {100, "LAST", 1, 1}, {101, "BEYOND", 9, 9}};
    // The line number is itself the index into the arrays. The lines to be skipped carry 9 as
    // quantity and amount, so any of them counted by mistake would show in the totals.
    for (const auto& l : lines) {
        d.LineCodes[std::size_t(l.line)] = l.code;
        d.LineDescriptions[std::size_t(l.line)] = std::string("D ") + l.code;
        d.LineQuantities[std::size_t(l.line)] = l.quantity;
        d.LineAmounts[std::size_t(l.line)] = l.amount;
    }
    // The document is added first, then its articles are summed: 1,5 + 0,25 = 1,75 for AB1, and
    // with 2 and 1 for the others a total quantity of 4,75.
    CounterSummary s;
    AddCounterDocument(s, "00000001", d);
    SumCounterArticles(s);
    ASSERT_EQ(s.articles.size(), 3u);
    EXPECT_EQ(s.articles[0].code, "ab1");  // the form met first
    EXPECT_EQ(s.articles[0].description, "D ab1");
    EXPECT_EQ(s.articles[0].quantity, Currency::FromDouble(1.75));
    EXPECT_EQ(s.articles[0].value, Currency::FromDouble(3.5));
    EXPECT_EQ(s.articles[1].code, "XY");
    EXPECT_EQ(s.articles[2].code, "LAST");
    EXPECT_EQ(CounterAmountText(s.totalQuantity), "4,75");
    EXPECT_EQ(CounterAmountText(s.totalValue), "8,90");
}

// The articles come in the order in which the documents first name them, not sorted by code. Their
// total value, summed from the lines, must equal the 70,10 summed from the document totals.
TEST_F(CounterSummaryTest, DocumentListCountTotalAverageAndArticles)
{
    AddMarchDocuments();
    CounterSummaryFilter all;
    all.period = March();
    const CounterSummary s = ComputeCounterSummary(all);
    EXPECT_EQ(s.documentLines, QStringList({"1     01/03/2024           19,70       00000001",
                                            "2     10/03/2024            9,08       00000002",
                                            "3     15/03/2024           28,13       00000003",
                                            "4     31/03/2024           13,19       00000004"}));
    EXPECT_EQ(CounterAmountText(s.total), "70,10");
    EXPECT_EQ(CounterCountText(s.count()), " 4");
    EXPECT_EQ(CounterAverageText(s), "17,53");  // 17,525
    QStringList articles;
    for (const CounterArticleTotal& a : s.articles) articles << CounterArticleLine(a);
    // "a1 " of document 2 is A1: 1,5 + 2,25 = 3,75 for 15,00 + 9,00.
    EXPECT_EQ(articles, QStringList({
                            "A1            VITI INOX                            3,75      24,00",
                            "B&C           BULLONI & DADI                       2,00       4,70",
                            "Z0            GADGET                               1,00       0,08",
                            "C9            LIBRO                                1,00      13,13",
                            "D7            ESENTE                               3,00      15,00",
                            "E5            ALIQ. 7,5                            1,00      10,75",
                            "F1            INDETRAIBILE                         1,00       2,44",
                        }));
    EXPECT_EQ(CounterAmountText(s.totalQuantity), "12,75");
    EXPECT_EQ(CounterAmountText(s.totalValue), "70,10");
}

// The payment type counts just when the filter is switched on: "Assegno" finds nothing with it and
// all four documents without it. With no document there is no average to divide for, so its text
// is empty, while the total still reads 0,00.
TEST_F(CounterSummaryTest, PaymentFilterAndEmptyPeriod)
{
    AddMarchDocuments();
    const struct {
        bool only;
        const char* payment;
        QStringList ids;
        const char* total;
        const char* average;
    } cases[] = {
        // Letters compared without regard to case: "Contanti" and "contanti".
        {true, "CONTANTI", {"00000001", "00000003"}, "47,83", "23,92"},
        {true, "Bancomat", {"00000002"}, "9,08", "9,08"},
        // No payment type: only the documents stored without one.
        {true, "", {"00000004"}, "13,19", "13,19"},
        {true, "Assegno", {}, "0,00", ""},
        {false, "Assegno", {"00000001", "00000002", "00000003", "00000004"}, "70,10", "17,53"},
    };
    for (const auto& c : cases) {
        CounterSummaryFilter f;
        f.period = March();
        f.onlyPayment = c.only;
        f.payment = QString::fromLatin1(c.payment);
        const CounterSummary s = ComputeCounterSummary(f);
        // The documents are recognised by the id at the end of their lines, so this test does not
        // depend on the other columns. For "CONTANTI": 19,70 + 28,13 = 47,83, and half of it,
        // 23,915, is shown as 23,92.
        QStringList ids;
        for (const QString& line : s.documentLines) ids << CounterDocumentIdOfLine(line);
        EXPECT_EQ(ids, c.ids) << c.payment;
        EXPECT_EQ(CounterAmountText(s.total), QLatin1String(c.total)) << c.payment;
        EXPECT_EQ(CounterAverageText(s), QLatin1String(c.average)) << c.payment;
    }

    CounterSummaryFilter empty;
    empty.period = {"20240316", "20240330"};
    const CounterSummary none = ComputeCounterSummary(empty);
    EXPECT_TRUE(none.documentLines.isEmpty());
    EXPECT_TRUE(none.articles.empty());
    EXPECT_EQ(CounterAmountText(none.total), "0,00");
    EXPECT_EQ(CounterCountText(none.count()), " 0");
    EXPECT_EQ(CounterAverageText(none), "");
    EXPECT_EQ(CounterAmountText(none.totalQuantity), "0,00");
}

// ---------------------------------------------------------------- the windows

TEST_F(CounterSummaryTest, RiepcorrFromItsMenuKeyWithTheKeyboard)
{
    AddMarchDocuments();
    QWidget* w = OpenFromMenu("e9", "RIEPCORR");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Riepilogo iva corrispettivi");
    auto* from = Field<DateField>(w, "text1");
    auto* to = Field<DateField>(w, "text2");
    ASSERT_TRUE(from && to);
    // The pending events are let run before the focus is looked at, because the window has only
    // just been opened.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), from);
    EXPECT_EQ(from->value(), "__/__/2024");  // entered: the working year's mask

    // Four digits are enough: they fill day and month, and the year already stands in the mask.
    QTest::keyClicks(from, "0103");
    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), to);
    EXPECT_EQ(to->value(), "__/__/2024");
    QTest::keyClicks(to, "3103");
    QTest::keyClick(to, Qt::Key_Return);  // "OK"
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const char* rates[] = {"0", "22", "10", "4", "7.5"};
    const char* totals[] = {"15,00", "26,52", "4,70", "13,13", "10,75"};
    // The label elements count from 1 and the arrays from 0, hence r - 1.
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(LabelText(w, QStringLiteral("Aliquota_%1").arg(r)), QLatin1String(rates[r - 1])) << r;
        EXPECT_EQ(LabelText(w, QStringLiteral("Totale_%1").arg(r)), QLatin1String(totals[r - 1])) << r;
    }
    EXPECT_EQ(LabelText(w, "Imponibile_2"), "21,74");
    EXPECT_EQ(LabelText(w, "Iva_2"), "4,78");
    EXPECT_EQ(LabelText(w, "Aliquota_6"), "");
    EXPECT_EQ(LabelText(w, "Aliquota_8"), "Aliquota");
    EXPECT_EQ(LabelText(w, "Label3"), "70,10");

    // Entering a date empties the results; a date left at its mask takes
    // today (the start date for the end date): today's takings only.
    Focus(from);
    EXPECT_EQ(LabelText(w, "Label3"), "");
    EXPECT_EQ(LabelText(w, "Aliquota_1"), "");
    QTest::keyClick(from, Qt::Key_Tab);
    // The fixture's today is 15/03/2024; the takings of that day are those of document 3, 28,13.
    EXPECT_EQ(from->value(), "15/03/2024");
    QTest::keyClick(to, Qt::Key_Tab);
    EXPECT_EQ(to->value(), "15/03/2024");
    w->findChild<QPushButton*>(QStringLiteral("command1"))->click();
    EXPECT_EQ(LabelText(w, "Label3"), "28,13");

    // A date of another year is refused and keeps the focus.
    Focus(from);
    // All eight digits are typed here, so that the year of the mask is overwritten as well.
    QTest::keyClicks(from, "01032023");
    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("La data inserita non è valida"));
    EXPECT_EQ(QApplication::focusWidget(), from);
}

TEST_F(CounterSummaryTest, RiepdocFromItsMenuKeyListsOpensAndPrints)
{
    AddMarchDocuments();
    // Two payment types with an empty place between them: the box must offer two entries, without
    // a blank one.
    ReadBufferParam.DocumentPaymentTypes[0] = "CONTANTI";
    ReadBufferParam.DocumentPaymentTypes[2] = "Bancomat";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("riepdoc.pdf"));
    int printed = 0;
    // Takes the place of the printer: the pages are written to a PDF that the test reads back, and
    // the calls are counted. It holds the test's locals by reference, so it must not be called
    // once the test has ended.
    PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
        ++printed;
        return WriteDocumentPdf(doc, pdf);
    };
    PrintOutputHooks().runModal = [](ANTEP&) { ADD_FAILURE() << "the article list prints without a preview"; };

    QWidget* w = OpenFromMenu("q11", "RIEPDOC");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Riepilogo documenti scarico interno/ric. fiscale");
    auto* from = Field<DateField>(w, "text1");
    auto* to = Field<DateField>(w, "text2");
    auto* payment = Field<QComboBox>(w, "combo2");
    ASSERT_TRUE(from && to && payment);
    // Unlike RIEPCORR, this window shows today in both dates from the start, also in the field
    // that has the focus.
    EXPECT_EQ(from->value(), "15/03/2024");
    EXPECT_EQ(to->value(), "15/03/2024");
    EXPECT_FALSE(payment->isEnabled());
    EXPECT_EQ(payment->count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), from);

    QTest::keyClicks(from, "0103");
    QTest::keyClick(from, Qt::Key_Tab);
    QTest::keyClicks(to, "3103");
    QTest::keyClick(to, Qt::Key_Return);  // "OK"
    EXPECT_EQ(ListLines(w, "List1").size(), 4);
    EXPECT_EQ(LabelText(w, "Label10"), "70,10");
    EXPECT_EQ(LabelText(w, "Label11"), " 4");
    EXPECT_EQ(LabelText(w, "Label12"), "17,53");
    EXPECT_EQ(ListLines(w, "List2").size(), 7);
    EXPECT_EQ(LabelText(w, "Label13"), "12,75");
    EXPECT_EQ(LabelText(w, "Label14"), "70,10");

    // "Solo con pagamento:" by its access key, the first payment type.
    QTest::keyClick(to, Qt::Key_P, Qt::AltModifier);
    // The access key clicks the option after its pressed look has shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Field<QRadioButton>(w, "Option2")->isChecked(); }, 10000));
    EXPECT_TRUE(payment->isEnabled());
    EXPECT_EQ(payment->currentText(), "CONTANTI");
    auto* ok = Field<QPushButton>(w, "command1");
    // The payment option is set first, then "OK" is pressed to compute the lists again with it.
    Focus(ok);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(ListLines(w, "List1"), QStringList({"1     01/03/2024           19,70       00000001",
                                                  "3     15/03/2024           28,13       00000003"}));
    EXPECT_EQ(LabelText(w, "Label12"), "23,92");

    // A double click opens the document in the view.
    auto* list = Field<QListWidget>(w, "List1");
    // The signal is emitted by hand in place of two mouse clicks, with the row made current as a
    // real double click would leave it. Row 1 is document 3, whose first article is C9.
    list->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    QCoreApplication::processEvents();
    VISDOC1* view = VISDOC1::Existing();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->display().list->item(0)->text().startsWith("C9 ")) << view->display().list->item(0)->text().toStdString();

    // An end date before the start date beeps and finds nothing.
    Field<QRadioButton>(w, "Option1")->click();
    Focus(to);
    QTest::keyClicks(to, "2802");
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_TRUE(ListLines(w, "List1").isEmpty());
    EXPECT_EQ(LabelText(w, "Label11"), " 0");
    EXPECT_EQ(LabelText(w, "Label12"), "");
    EXPECT_EQ(QApplication::focusWidget(), to);

    // The article list of March, printed from the tab "Magazzino".
    Focus(from);
    // Passing through the start date without typing leaves it at 01/03/2024, as the printed
    // heading confirms, and Tab enters the end date again for its new digits.
    QTest::keyClick(from, Qt::Key_Tab);
    QTest::keyClicks(to, "3103");
    QTest::keyClick(to, Qt::Key_Return);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // The access key acts with a delay, so the print is waited for; the check after it makes sure
    // it ran once and not twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return printed != 0; }, 10000));
    ASSERT_EQ(printed, 1);
    // Both the PDF's text and the expected texts go through OneBlank, so the words and their order
    // are compared but not the width of the columns.
    const QString text = OneBlank(PdfText(pdf));
    for (const char* expected :
         {"Data: 15/03/2024   RIEPILOGO DOCUMENTI", "Dalla data: 01/03/2024", "FERRAMENTA BIANCHI SNC",
          "Alla data:  31/03/2024", "Codice        Descrizione                      Quantità     Valore",
          "A1            VITI INOX                            3,75      24,00",
          "B&C           BULLONI & DADI                       2,00       4,70", "Totale quantità: 12,75",
          "Totale valore:   70,10"})
        EXPECT_TRUE(text.contains(OneBlank(QString::fromUtf8(expected)))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QString(20, QChar(0x00AF)))) << "the rule of high bars";
}

TEST_F(CounterSummaryTest, RiepcorrShowsEveryRateBeyondTheSeventhRow)
{
    // Four more rates, each with takings on the 15th: nine rows in all.
    const double extra[] = {5, 6, 8, 9};
    // The lines give 12,20 at 22 % and 10,40 at 4 %; the other rates are written straight into the
    // document's VAT slots below.
    DocumentRecord d = CounterDocument(1, "20240315", "", {{"A1", "VITI INOX", 1, 12.2, "22"}, {"C9", "LIBRO", 1, 10.4, "4"}});
    for (int i = 0; i < 4; ++i) {
        // Each new code, "07" to "10", has the number of the slot its takings go to, and the same
        // rate is stored in the VAT table and in the document. With 100 taxable, the VAT equals
        // the rate: 9 % gives 109,00.
        Put("civa", Format(7 + i, "00").toStdString(), VatCodeRecord{"X" + std::to_string(i), extra[i], 0, "Iva"});
        d.VatSummaryRates[std::size_t(7 + i)] = extra[i];
        d.VatSummaryTaxable[std::size_t(7 + i)] = 100;
        d.VatSummaryVat[std::size_t(7 + i)] = extra[i];
    }
    d.VatSummaryTaxable[0] = 1;  // exempt
    d.VatSummaryTaxable[2] = 1;  // 10 %
    d.VatSummaryVat[2] = 0.1;
    d.VatSummaryTaxable[6] = 1;  // 7,5 %
    d.VatSummaryVat[6] = 0.08;
    Put("xx", "00000001", d);

    QWidget* w = OpenFromMenu("e9", "RIEPCORR");
    ASSERT_NE(w, nullptr);
    // No date is typed: the dates fall back to today, the 15th, which is the day of the document.
    w->findChild<QPushButton*>(QStringLiteral("command1"))->click();
    EXPECT_EQ(static_cast<RIEPCORR*>(w)->shownRows(), 9);
    // Rows 8 and 9 stand under the seventh (elements 9 and 10; 8 is the heading).
    EXPECT_EQ(LabelText(w, "Aliquota_7"), "6");
    EXPECT_EQ(LabelText(w, "Aliquota_9"), "8");
    EXPECT_EQ(LabelText(w, "Aliquota_10"), "9");
    EXPECT_EQ(LabelText(w, "Totale_10"), "109,00");
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("Aliquota_10"))->isVisible());
    EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("Aliquota_11"))->isVisible());
    // The four new rates give 105 + 106 + 108 + 109 = 428,00; the others 1,00 + 12,20 + 1,10 +
    // 10,40 + 1,08 = 25,78.
    EXPECT_EQ(LabelText(w, "Label3"), "453,78");
    // The window grows with the added rows, but its frame must stay within 720 pixels in height.
    EXPECT_LE(w->parentWidget()->frameGeometry().height(), 720) << w->parentWidget()->metaObject()->className();
}
