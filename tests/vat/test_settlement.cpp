// The settlement computation over plain rows: layout of the report, the
// summary and its result, interest, minimum payable, credits carried, pro-rata
// and whole euro, ventilation and the yearly summary.
#include "settlement_fixture.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// The rules are rows of the macron character U+00AF, given by code point so the comparison does
// not depend on how this source file is encoded. The long one, 95 wide, frames the heading.
const QString kSettlementLongRule(95, QChar(0x00AF));
// The 50-wide rule separates titles, rows and totals inside the sections. It holds only while
// descriptions are off; with them on the report draws 65 characters instead.
const QString kSettlementShortRule(50, QChar(0x00AF));

// Spells out padding as a count, so that an expected line shows its column widths instead of a run
// of spaces that is hard to count.
QString SettlementBlanks(int n) { return QString(n, ' '); }

// The report of one month with rows of every kind and rows out of the period.
TEST(SettlementReport, MonthlyReportLinesAndFigures)
{
    // Each row gives month, taxable amount, VAT code and VAT. Only the first reaches the purchase
    // VAT of 220: code 99 is listed as non-deductible, code 0 as exempt, and the last three appear
    // nowhere in the expected report.
    const std::vector<SettlementRow> purchases = {
        SettlementTestRow("03", 1000, "22", 220), SettlementTestRow("03", 100, "99", 22), SettlementTestRow("03", 200, "0", 0),
        SettlementTestRow("02", 500, "22", 110),  // another month
        SettlementTestRow("03", 80, "", 0),       // amount outside VAT
        SettlementTestRow("03", 70, "77", 7),     // code not in the table
    };
    const std::vector<SettlementRow> sales = {SettlementTestRow("03", 2000, "22", 440), SettlementTestRow("03", 300, "10", 30)};
    const std::vector<SettlementRow> takings = {SettlementTestRow("03", 100, "10", 10), SettlementTestRow("03", 50, "0", 0)};
    // The thirteen balances are slots numbered from 1 but held in an array indexed from 0, so
    // index 1 is slot 2, February, which is the slot a March run reads.
    SettlementBalances b = ZeroSettlementBalances();
    b[1] = 50;  // February's balance carried into March
    SettlementOptions o = MonthlySettlementOptions(3);
    o.note1 = QStringLiteral("nota uno");

    const SettlementResult r = ComputeSettlement(SettlementVatTable(), purchases, sales, takings, b, o);
    // The whole report is written out because order, padding and blank lines are part of the
    // layout. The sections run purchases, sales, takings, summary. An empty exempt section still
    // prints its title, rules and a blank total, as the sales section shows.
    const QStringList expected = {
        kSettlementLongRule,
        SettlementBlanks(28) + "LIQUIDAZIONE IVA  Mese: Marzo  Anno: 2024",
        "ZUNDO SRL", "VIA ROMA 1", "MILANO", "P.IVA 01234567890",
        kSettlementLongRule, " ",
        "                   IVA ACQUISTI", kSettlementShortRule, "IVA NORMALE",
        "Aliquota             Imponibile       Imposta",
        "22                     1.000,00        220,00",
        kSettlementShortRule, "                       1.000,00        220,00", kSettlementShortRule,
        "IVA INDETRAIBILE", "Aliquota             Imponibile       Imposta",
        "22                       100,00         22,00",
        kSettlementShortRule, "                         100,00         22,00", kSettlementShortRule,
        "ESENTE - NON SOGGETTO", "Articolo           Imponibile  ",
        "Esente art.10          200,00",
        kSettlementShortRule, "                       200,00", kSettlementShortRule, " ", " ",
        "                   IVA VENDITE ", kSettlementShortRule, "IVA NORMALE",
        "Aliquota             Imponibile       Imposta",
        "10                       300,00         30,00",
        "22                     2.000,00        440,00",
        kSettlementShortRule, "                       2.300,00        470,00", kSettlementShortRule,
        "ESENTE - NON SOGGETTO", "Articolo           Imponibile  ",
        kSettlementShortRule, SettlementBlanks(29), kSettlementShortRule, " ", " ",
        "                  CORRISPETTIVI", kSettlementShortRule, "Aliquota             Imponibile       Imposta",
        "Esente art.10             50,00              ",
        "10                       100,00         10,00",
        kSettlementShortRule, "                         150,00         10,00", kSettlementShortRule, "  ",
        "Credito precedente:          50,00",
        "Iva acquisti:               220,00",
        "Iva vendite:                470,00",
        "Iva corrispettivi:           10,00",
        kSettlementShortRule,
        "Iva a debito:               210,00",
        kSettlementShortRule, " ", "nota uno", "",
    };
    // Comparing the complete list catches an added or missing line as well as a wrong figure,
    // which checks on single lines would let through.
    EXPECT_EQ(r.lines, expected);
    EXPECT_DOUBLE_EQ(r.purchaseVat, 220);
    EXPECT_DOUBLE_EQ(r.salesVat, 470);
    EXPECT_DOUBLE_EQ(r.takingsVat, 10);
    // Credit is positive and debt negative: 50 carried in + 220 purchases - 470 sales - 10 takings
    // = -210. The report prints the same figure without its sign, under the label for a debt.
    EXPECT_DOUBLE_EQ(r.balance, -210);
    EXPECT_FALSE(r.storeSlot);  // not final
}

// Rows of the period whose code the table lacks are in no sum: the run
// names them (a final run is not made), never leaves them out silently.
TEST(SettlementReport, CodesTheTableLacksAreNamed)
{
    // Code 78 is also missing from the table, but its row belongs to February, so a March run must
    // not name it.
    const std::vector<SettlementRow> purchases = {SettlementTestRow("03", 70, "77", 7),
                                                  SettlementTestRow("02", 70, "78", 7)};  // another month
    // W1 and w1 differ only in letter case and are both unknown, so each is named as it was typed.
    // Merging them would hide one of the spellings to look for in the registrations.
    const std::vector<SettlementRow> sales = {SettlementTestRow("03", 10, "W1", 0.6), SettlementTestRow("03", 10, "w1", 0.6),
                                              SettlementTestRow("03", 100, "22", 22)};
    const SettlementResult r =
        ComputeSettlement(SettlementVatTable(), purchases, sales, {}, ZeroSettlementBalances(), MonthlySettlementOptions(3));
    // Each entry joins the code to its register, purchases before sales, so the user knows where
    // to look for the row.
    EXPECT_EQ(r.codesNotInTable,
              QStringList({QStringLiteral("«77» (registro IVA acquisti)"), QStringLiteral("«W1» (registro IVA vendite)"),
                           QStringLiteral("«w1» (registro IVA vendite)")}));
    // Only the 22 of the known code is summed; the two amounts of 0.6 under the unknown codes stay
    // out, which is why they have to be reported.
    EXPECT_DOUBLE_EQ(r.salesVat, 22);
    // With true as the second argument the message also says that the final run was not made. One
    // code gives the singular wording at the start.
    EXPECT_EQ(CodesNotInTableMessage({QStringLiteral("«W1» (registro IVA vendite)")}, true),
              "Il codice IVA «W1» (registro IVA vendite) delle registrazioni del periodo non è nella tabella dei "
              "codici IVA: i loro importi non sono compresi nella liquidazione.\nLa liquidazione definitiva non è "
              "stata eseguita: inserire i codici nella tabella e ripeterla.");
    // With the ventilation the purchases' codes are the ventilation's to report.
    SettlementOptions ventilated = MonthlySettlementOptions(3);
    // Here code 77 must be absent from codesNotInTable. The ventilation returns such codes in
    // unknownVentilationCodes, so listing them here too would report them twice.
    ventilated.ventilation = true;
    ventilated.takingsAmount = 1000;
    EXPECT_EQ(ComputeSettlement(SettlementVatTable(), purchases, {}, {}, ZeroSettlementBalances(), ventilated)
                  .codesNotInTable,
              QStringList());
    const SettlementResult clean =
        ComputeSettlement(SettlementVatTable(), {}, {SettlementTestRow("03", 100, "22", 22)}, {}, ZeroSettlementBalances(),
                          MonthlySettlementOptions(3));
    EXPECT_TRUE(clean.codesNotInTable.isEmpty());
}

// Checks the options that change the layout around the figures: skipped lines, a suppressed
// company heading and the description column.
TEST(SettlementReport, HeadingOptionsAndDescriptions)
{
    SettlementOptions o = QuarterlySettlementOptions(2);
    o.companyHeading = false;
    o.skipLines = 2;
    o.descriptions = true;
    const SettlementResult r =
        ComputeSettlement(SettlementVatTable(), {SettlementTestRow("05", 100, "22", 22)}, {}, {}, ZeroSettlementBalances(), o);
    // The checks below index fixed positions, the highest being 14, so a report that is too short
    // has to stop the test here instead of being read past its end.
    ASSERT_GE(r.lines.size(), 20);
    EXPECT_EQ(r.lines[0], "");
    EXPECT_EQ(r.lines[1], "");
    EXPECT_EQ(r.lines[2], kSettlementLongRule);
    EXPECT_EQ(r.lines[3], SettlementBlanks(28) + QStringLiteral("LIQUIDAZIONE IVA  2° Trimestre  Anno: 2024"));
    // Without the company heading its four lines stay as empty strings, so everything below keeps
    // its place: 2 skipped lines + rule + title + 4 empty lines put the next rule at index 8.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(r.lines[i], "");
    EXPECT_EQ(r.lines[8], kSettlementLongRule);
    EXPECT_EQ(r.lines[11], QString(65, QChar(0x00AF)));  // short rules widen
    // The description follows the VAT column after two blanks, which is why the short rules have
    // to grow from 50 to 65.
    EXPECT_EQ(r.lines[14], "22                       100,00         22,00  Iva 22%");
}

// Which rows count: the period, letter case, codes outside the table, and
// the non-deductible mark, which concerns purchases only.
TEST(SettlementReport, RowsCountedByPeriodCodeAndKind)
{
    // The expected sums are for the period selected by options. Names are streamed into the
    // failure text, since all cases share the same two checks.
    struct Case {
        const char* name;
        SettlementOptions options;
        std::vector<SettlementRow> purchases, sales;
        double purchaseVat, salesVat;
    };
    // The quarter case has rows just outside both ends: April and June give 22 + 22 = 44, while
    // March and July must add nothing. A credit note is a row with negative amounts, so 22 - 8.8 =
    // 13.2.
    const std::vector<Case> cases = {
        {"second quarter takes April to June", QuarterlySettlementOptions(2),
         {SettlementTestRow("03", 10, "22", 1), SettlementTestRow("04", 100, "22", 22), SettlementTestRow("06", 100, "22", 22), SettlementTestRow("07", 5, "22", 3)},
         {SettlementTestRow("05", 100, "10", 10), SettlementTestRow("07", 100, "10", 10)}, 44, 10},
        {"code in another letter case", MonthlySettlementOptions(1), {}, {}, 0, 0},
        {"sales under a non-deductible code are sales VAT", MonthlySettlementOptions(1), {SettlementTestRow("01", 100, "99", 22)},
         {SettlementTestRow("01", 100, "99", 22), SettlementTestRow("01", 100, "22", 22)}, 0, 44},
        {"credit notes reduce the sums", MonthlySettlementOptions(1), {SettlementTestRow("01", 100, "22", 22), SettlementTestRow("01", -40, "22", -8.8)},
         {}, 13.2, 0},
    };
    for (const Case& c : cases) {
        const SettlementResult r = ComputeSettlement(SettlementVatTable(), c.purchases, c.sales, {}, ZeroSettlementBalances(), c.options);
        EXPECT_NEAR(r.purchaseVat, c.purchaseVat, 1e-9) << c.name;
        EXPECT_NEAR(r.salesVat, c.salesVat, 1e-9) << c.name;
    }
    // The table is changed in a local copy, so that the row typed as a5 can meet the entry A5. The
    // 5 of VAT being counted shows that this lookup ignores letter case.
    SettlementCodeTable t = SettlementVatTable();
    t[5] = {QStringLiteral("A5"), 5, 0, QStringLiteral("Iva 5%")};
    const SettlementResult r = ComputeSettlement(t, {}, {SettlementTestRow("01", 100, "a5", 5)}, {}, ZeroSettlementBalances(), MonthlySettlementOptions(1));
    EXPECT_DOUBLE_EQ(r.salesVat, 5);
}

// A rate line is dropped only when both its taxable amount and its VAT come to zero; testing the
// taxable amount alone would lose VAT that is still in the totals.
TEST(SettlementReport, CancellingTaxableKeepsTheVatLine)
{
    const SettlementResult r = ComputeSettlement(
        SettlementVatTable(), {SettlementTestRow("01", 100, "22", 22), SettlementTestRow("01", -100, "22", -21)},
        {SettlementTestRow("01", 100, "10", 10), SettlementTestRow("01", -100, "10", -10)}, {}, ZeroSettlementBalances(), MonthlySettlementOptions(1));
    // Code 22 has taxable 100 - 100 = 0 but VAT 22 - 21 = 1, so the line stays, with the zero
    // taxable amount left blank. Code 10 cancels in both columns and gets no line.
    EXPECT_TRUE(r.lines.contains("22                                       1,00"));
    EXPECT_FALSE(r.lines.contains("10                                           "));
    EXPECT_DOUBLE_EQ(r.salesVat, 0);
}

// Amounts wider than their column are printed whole, sign included.
TEST(SettlementReport, WideAmountsKeepDigitsAndSign)
{
    const SettlementResult r =
        ComputeSettlement(SettlementVatTable(), {SettlementTestRow("01", -1234567890.12, "22", -271604935.83)}, {}, {}, ZeroSettlementBalances(),
                          MonthlySettlementOptions(1));
    // The amount columns are 14 wide. The taxable amount has 17 characters and the VAT 15, so both
    // overflow and touch, and the line grows instead of cutting digits or the minus sign.
    EXPECT_TRUE(r.lines.contains("22               -1.234.567.890,12-271.604.935,83")) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("Iva acquisti:      -271.604.935,83"));
}

// The balance carried in and the slot a final run writes.
TEST(SettlementBalance, PreviousAndStoredSlots)
{
    struct Case {
        SettlementOptions options;
        int previous, stored;
    };
    // A period reads the slot before its own, and the first period of a year reads slot 13, the
    // previous year's balance. Quarters number their slots from 1 just as months do, so quarter 2
    // and February both use slot 2.
    const Case cases[] = {
        {MonthlySettlementOptions(1), 13, 1}, {MonthlySettlementOptions(2), 1, 2}, {MonthlySettlementOptions(12), 11, 12},
        {QuarterlySettlementOptions(1), 13, 1}, {QuarterlySettlementOptions(2), 1, 2}, {QuarterlySettlementOptions(3), 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviousBalanceSlot(c.options), c.previous);
        EXPECT_EQ(PeriodSlot(c.options), c.stored);
        SettlementBalances b;
        // Each slot holds ten times its own number, so a wrong slot shows in the figure itself:
        // 130 can only have come from slot 13.
        for (int i = 0; i < 13; ++i) b[i] = 10.0 * (i + 1);
        SettlementOptions o = c.options;
        o.definitive = true;
        const SettlementResult r = ComputeSettlement(SettlementVatTable(), {}, {}, {}, b, o);
        EXPECT_DOUBLE_EQ(r.PreviousBalance, 10.0 * c.previous);
        // storeSlot is optional and is dereferenced next, so an empty one must end the test here.
        ASSERT_TRUE(r.storeSlot);
        EXPECT_EQ(*r.storeSlot, c.stored);
        // With no rows the result is just the balance carried in, and as a credit it is stored
        // whole for the next period.
        EXPECT_DOUBLE_EQ(r.storeAmount, 10.0 * c.previous);  // a credit carried on
    }
}

// Credits carried from month to month: each month's stored result is the
// next month's previous balance.
TEST(SettlementBalance, CreditCarriedThroughThreeMonths)
{
    // The same array serves all three runs. Each run reads what the one before it stored, so the
    // months must be computed in order.
    SettlementBalances b = ZeroSettlementBalances();
    b[12] = 100;  // previous-year credit
    const std::vector<SettlementRow> purchases = {SettlementTestRow("01", 1000, "22", 220), SettlementTestRow("02", 500, "22", 110),
                                                  SettlementTestRow("03", 100, "22", 22)};
    const std::vector<SettlementRow> sales = {SettlementTestRow("01", 1000, "10", 100), SettlementTestRow("02", 1000, "22", 220),
                                              SettlementTestRow("03", 3000, "22", 660)};
    const double expected[] = {220, 110, -528};  // 100+220-100; 220+110-220; 110+22-660
    for (int m = 1; m <= 3; ++m) {
        SettlementOptions o = MonthlySettlementOptions(m);
        // Only a final run returns a slot to store; without this the assertion in the loop would
        // fail and nothing would be carried.
        o.definitive = true;
        // All three months of rows are passed every time. The period in the options selects the
        // ones that count, so no earlier month is summed twice.
        const SettlementResult r = ComputeSettlement(SettlementVatTable(), purchases, sales, {}, b, o);
        EXPECT_NEAR(r.balance, expected[m - 1], 1e-9) << m;
        ASSERT_TRUE(r.storeSlot);
        // The computation does not change the balances itself; the caller writes the amount back.
        // The slot counts from 1 and the array from 0, hence the subtraction.
        b[*r.storeSlot - 1] = r.storeAmount;
    }
    EXPECT_DOUBLE_EQ(b[0], 220);
    EXPECT_DOUBLE_EQ(b[1], 110);
    // March ends in a debt of 528, which is to be paid, so 0 is stored. Storing -528 would charge
    // it again in April.
    EXPECT_DOUBLE_EQ(b[2], 0);  // a payable debt carries nothing
}

// Minimum payable, interest of quarterly payers, and what a final run stores
// (a payable debt clears a credit stored by an earlier final run).
TEST(SettlementBalance, MinimumInterestAndStore)
{
    struct Case {
        const char* name;
        double salesVat;  // of the quarter, no purchases
        double minimum;
        bool interest;
        double interestPercent;
        bool applied;
        double interestAmount;
        double stored;
    };
    // The two limits are strict. Interest needs a debt above the minimum, and a debt is carried on
    // only when below it, so a debt equal to the minimum bears no interest and stores 0. Interest
    // is not rounded here: 25.83 at 1 % gives 0.2583.
    const Case cases[] = {
        {"debt equal to the minimum", 25.82, 25.82, true, 1, false, 0, 0},
        {"one cent above", 25.83, 25.82, true, 1, true, 0.2583, 0},
        {"one cent below", 25.81, 25.82, true, 1, false, 0, -25.81},
        {"payable debt with 1 %", 1000, 25.82, true, 1, true, 10, 0},
        {"interest not ticked", 1000, 25.82, false, 1, false, 0, 0},
        {"rate 0", 1000, 25.82, true, 0, false, 0, 0},
        {"zero result, minimum above 0", 0, 25.82, true, 1, false, 0, 0},
        {"zero result, minimum 0", 0, 0, true, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SettlementOptions o = QuarterlySettlementOptions(2);
        o.MinimumVatDebt = c.minimum;
        o.interest = c.interest;
        o.interestPercent = c.interestPercent;
        o.definitive = true;
        SettlementBalances b = ZeroSettlementBalances();
        // Index 1 is slot 2, the slot this quarter writes, not slot 1, which it reads. The 500
        // must therefore leave the balance alone.
        b[1] = 500;  // an earlier final run of this quarter stored a credit
        const SettlementResult r =
            ComputeSettlement(SettlementVatTable(), {}, {SettlementTestRow("05", c.salesVat * 10, "10", c.salesVat)}, {}, b, o);
        // The balance leaves the interest out, which is returned in its own field.
        EXPECT_NEAR(r.balance, -c.salesVat, 1e-9) << c.name;
        EXPECT_EQ(r.interestApplied, c.applied) << c.name;
        EXPECT_NEAR(r.Interest, c.interestAmount, 1e-9) << c.name;
        // A slot is returned even when the amount to store is 0, because that zero has to
        // overwrite the credit left by the earlier run.
        ASSERT_TRUE(r.storeSlot) << c.name;
        EXPECT_EQ(*r.storeSlot, 2) << c.name;
        EXPECT_NEAR(r.storeAmount, c.stored, 1e-9) << c.name;
    }
    SettlementOptions o = QuarterlySettlementOptions(3);
    o.interest = true;
    o.interestPercent = 1;
    const SettlementResult r = ComputeSettlement(SettlementVatTable(), {}, {SettlementTestRow("08", 10000, "10", 1000)}, {}, ZeroSettlementBalances(), o);
    // The last eight lines run from the debt through the interest and the total, 1000 + 10 = 1010,
    // to a blank line and the two notes, which print as empty lines when not set.
    const QStringList tail = r.lines.mid(r.lines.size() - 8);
    const QStringList expected = {"Iva a debito:             1.000,00", "Interessi:                   10,00", kSettlementShortRule,
                                  "Totale a debito:          1.010,00", kSettlementShortRule, " ", "", "", };
    EXPECT_EQ(tail.mid(0, 8), expected);
    // Monthly: never any interest, whatever the options hold.
    SettlementOptions m = MonthlySettlementOptions(8);
    m.interest = true;
    m.interestPercent = 1;
    EXPECT_FALSE(ComputeSettlement(SettlementVatTable(), {}, {SettlementTestRow("08", 10000, "10", 1000)}, {}, ZeroSettlementBalances(), m).interestApplied);
}

// Covers a debt carried in, and the difference between balances that are zero and balances that
// could not be read.
TEST(SettlementBalance, PreviousDebtAndUnreadableRecord)
{
    SettlementBalances b = ZeroSettlementBalances();
    b[3] = -20;  // April carried a small debt
    SettlementOptions o = MonthlySettlementOptions(5);
    o.definitive = true;
    SettlementResult r = ComputeSettlement(SettlementVatTable(), {SettlementTestRow("05", 1000, "22", 220)}, {}, {}, b, o);
    // The sign of the previous balance selects the label, and the amount is printed without it.
    // The debt label has a blank before its colon, unlike the credit one.
    EXPECT_TRUE(r.lines.contains("Debito precedente :          20,00"));
    // The debt carried in reduces the credit of the month: -20 + 220 = 200.
    EXPECT_DOUBLE_EQ(r.balance, 200);
    // The record could not be read: zeros, and a final run stores nothing.
    r = ComputeSettlement(SettlementVatTable(), {SettlementTestRow("05", 1000, "22", 220)}, {}, {}, std::nullopt, o);
    EXPECT_TRUE(r.lines.contains("Credito precedente:           0,00"));
    EXPECT_DOUBLE_EQ(r.balance, 220);
    // The run is still marked final, so it is the absent record alone that prevents storing. A
    // result computed from assumed zeros must not replace balances that may exist.
    EXPECT_FALSE(r.storeSlot);
}

// Follows the summary from the summed VAT through whole-euro rounding and the pro-rata to the
// balance.
TEST(SettlementSummary, WholeEuroAndProRata)
{
    struct Case {
        const char* name;
        double purchaseVat, salesVat;
        bool wholeEuro, proRata;
        double percent;
        double shownPurchase, deductible, shownSales;
        const char* proRataLine;
    };
    // Whole euro is applied before the percentage: 1000.01 becomes 1000, and 80 % of it is 800,
    // against 800.01 without it. Halves go towards the larger value, so 10.50 gives 11 but -10.50
    // gives -10. The percentage is printed whole yet used exactly: 300 × 33.3 % = 99.90.
    const Case cases[] = {
        {"pro-rata 80 %", 1000.01, 0, false, true, 80, 1000.01, 800.01, 0, "Pro-rata  80%               800,01"},
        {"pro-rata 80 % whole euro", 1000.01, 0, true, true, 80, 1000, 800, 0, "Pro-rata  80%               800,00"},
        {"whole euro halves go up", 10.50, -10.50, true, false, 0, 11, 11, -10, nullptr},
        {"pro-rata 0", 100, 0, false, true, 0, 100, 0, 0, "Pro-rata   0%                 0,00"},
        {"pro-rata 33,3 prints whole", 300, 0, false, true, 33.3, 300, 99.9, 0, "Pro-rata  33%                99,90"},
    };
    for (const Case& c : cases) {
        SettlementOptions o = MonthlySettlementOptions(1);
        o.wholeEuro = c.wholeEuro;
        o.proRata = c.proRata;
        o.proRataPercent = c.percent;
        // The taxable amount of 1 does not fit the VAT on purpose: the sums take the VAT recorded
        // in the row and do not work it out from the rate.
        const SettlementResult r = ComputeSettlement(SettlementVatTable(), {SettlementTestRow("01", 1, "22", c.purchaseVat)},
                                                     {SettlementTestRow("01", 1, "22", c.salesVat)}, {}, ZeroSettlementBalances(), o);
        EXPECT_NEAR(r.purchaseVat, c.shownPurchase, 1e-9) << c.name;
        EXPECT_NEAR(r.deductibleVat, c.deductible, 1e-9) << c.name;
        EXPECT_NEAR(r.salesVat, c.shownSales, 1e-9) << c.name;
        // The deductible part enters the balance, not the full purchase VAT shown above it; with
        // 80 % that is 800.01 instead of 1000.01.
        EXPECT_NEAR(r.balance, c.deductible - c.shownSales, 1e-9) << c.name;
        if (c.proRataLine) EXPECT_TRUE(r.lines.contains(QString::fromUtf8(c.proRataLine))) << c.name;
    }
}

// Ventilation over two rates: shares by the purchases of January to the
// period, each VAT to the cent.
TEST(SettlementVentilation, TwoRates)
{
    const std::vector<SettlementRow> purchases = {
        SettlementTestRow("01", 1000, "22", 220), SettlementTestRow("02", 500, "10", 50),
        SettlementTestRow("04", 9000, "10", 900),  // after the period
        SettlementTestRow("03", 300, "99", 66),    // non-deductible
        SettlementTestRow("03", 400, "0", 0),      // exempt
        SettlementTestRow("03", 800, "04", 32),    // excluded by a box
    };
    SettlementOptions o = MonthlySettlementOptions(3);
    o.ventilation = true;
    o.takingsAmount = 1000;
    // The list has five places, one for each box, and empty strings stand for boxes not filled in.
    o.excludedCodes = {QString(), QString(), QStringLiteral("04"), QString(), QString()};
    const SettlementResult r = ComputeSettlement(SettlementVatTable(), purchases, {}, {}, ZeroSettlementBalances(), o);
    // base 1220 + 550 = 1770; 22 %: 1220 × 1000 / 1770 / 1,22 × 0,22 = 124,2938 -> 124,29;
    // 10 %: 550 × 1000 / 1770 / 1,10 × 0,10 = 28,2486 -> 28,25.
    EXPECT_NEAR(r.takingsVat, 152.54, 1e-9);
    // The nine lines are taken from the section title onwards, so changes elsewhere in the report
    // do not disturb this check.
    const QStringList section = r.lines.mid(r.lines.indexOf("           VENTILAZIONE IVA CORRISPETTIVI"), 9);
    const QStringList expected = {"           VENTILAZIONE IVA CORRISPETTIVI", kSettlementShortRule, "Aliquota                Imposta",
                                  "10                        28,25", "22                       124,29", kSettlementShortRule,
                                  "                         152,54", " ", " "};
    EXPECT_EQ(section, expected);
}

// Checks which purchases enter the base by leaving one rate to take the whole amount, so that a
// purchase wrongly counted would change the VAT.
TEST(SettlementVentilation, WhichPurchasesCount)
{
    SettlementOptions o = MonthlySettlementOptions(3);
    o.ventilation = true;
    o.takingsAmount = 122;
    o.excludedCodes = {QStringLiteral("10"), QString(), QString(), QString(), QString()};
    // Excluded exactly as typed; another letter case does not exclude, an
    // unknown code is reported and never ventilated.
    SettlementCodeTable t = SettlementVatTable();
    t[5] = {QStringLiteral("A5"), 5, 0, QStringLiteral("Iva 5%")};
    // The table lookup ignores letter case but the exclusion does not, so a5 leaves A5 in the
    // base. If it were excluded, no rate would be left to share the 122.
    o.excludedCodes[1] = QStringLiteral("a5");
    const SettlementResult r =
        ComputeSettlement(t, {SettlementTestRow("01", 100, "10", 10), SettlementTestRow("02", 100, "A5", 5), SettlementTestRow("02", 100, "77", 22)}, {}, {},
                          ZeroSettlementBalances(), o);
    EXPECT_EQ(r.unknownVentilationCodes, QStringList{"77"});
    // All of it goes to 5 %: 122 / 1,05 × 0,05 = 5,8095 -> 5,81.
    EXPECT_NEAR(r.takingsVat, 5.81, 1e-9);

    // Quarterly: January to the end of the quarter.
    SettlementOptions q = QuarterlySettlementOptions(2);
    q.ventilation = true;
    q.takingsAmount = 1220;
    // The July row lies after the second quarter. June alone makes the base, so all of 1220 goes
    // to 22 %: 1220 / 1.22 × 0.22 = 220.
    const SettlementResult rq =
        ComputeSettlement(t, {SettlementTestRow("06", 100, "22", 22), SettlementTestRow("07", 100, "10", 10)}, {}, {}, ZeroSettlementBalances(), q);
    EXPECT_NEAR(rq.takingsVat, 220, 1e-9);
}

// Calls the ventilation directly with taxable amounts and VAT by table slot, then checks through a
// full run how an unusable base shows in the result and the report.
TEST(SettlementVentilation, SharesToTheCentAndBaseNotPositive)
{
    // Every share's VAT is rounded half up to the cent: no fraction reaches
    // the stored balance.
    for (double amount : {99.99, 1000.0, 12345.67, 0.05, 77.77}) {
        const VentilationOutcome v = Ventilate(SettlementVatTable(), [] { std::array<double, 25> a{}; a[22] = 300; a[10] = 700; return a; }(),
                                               [] { std::array<double, 25> a{}; a[22] = 66; a[10] = 70; return a; }(), amount);
        // The loop and the sum below index both rows, so a different count must stop the test
        // first.
        ASSERT_EQ(v.rows.size(), 2u);
        for (const VentilationRow& row : v.rows) {
            // An amount in whole cents gives a whole number when multiplied by 100; the tolerance
            // only absorbs binary floating point error.
            EXPECT_NEAR(row.VentilatedVat * 100, std::round(row.VentilatedVat * 100), 1e-6) << amount;
            const double exact = row.VentilatedTaxable * row.VentilatedRate / 100;
            // Rounding to the nearest cent moves a value by half a cent at most, so a larger gap
            // would mean the share itself is wrong.
            EXPECT_LE(std::fabs(row.VentilatedVat - exact), 0.005 + 1e-9) << amount;
        }
        EXPECT_NEAR(v.VentilatedVatTotal, v.rows[0].VentilatedVat + v.rows[1].VentilatedVat, 1e-9);
    }
    std::array<double, 25> tx{}, vt{};
    tx[22] = 100;
    // The VAT array is still all zero, yet VAT results: the arrays only set the shares, and the
    // rate comes from the table. The single code takes the whole amount, 110.0016 / 1.22 × 0.22.
    EXPECT_NEAR(Ventilate(SettlementVatTable(), tx, vt, 110.0016).rows[0].VentilatedVat, 19.84, 1e-9);  // 19,8363...
    // A code with negative purchases gets no row but counts in the base.
    tx[10] = -50;
    vt[10] = -5;
    VentilationOutcome v = Ventilate(SettlementVatTable(), tx, vt, 95);
    ASSERT_EQ(v.rows.size(), 1u);
    // The base is 100 - 50 - 5 = 45, still above zero, so it remains valid.
    EXPECT_FALSE(v.baseInvalid);
    // A base of 0 or below while a code is positive: no rows, VAT 0.
    tx[10] = -100;
    v = Ventilate(SettlementVatTable(), tx, vt, 95);
    EXPECT_TRUE(v.baseInvalid);
    EXPECT_TRUE(v.rows.empty());
    EXPECT_EQ(v.VentilatedVatTotal, 0);

    SettlementOptions o = MonthlySettlementOptions(1);
    o.ventilation = true;
    o.takingsAmount = 500;
    const SettlementResult r = ComputeSettlement(
        SettlementVatTable(), {SettlementTestRow("01", 100, "22", 22), SettlementTestRow("01", -300, "10", -30)}, {}, {}, ZeroSettlementBalances(), o);
    // The base here is 122 - 330 = -208. The run reports this through a flag, so the caller can
    // tell it from takings that really bear no VAT.
    EXPECT_TRUE(r.ventilationBaseInvalid);
    EXPECT_EQ(r.takingsVat, 0);
    const int at = r.lines.indexOf("Aliquota                Imposta");
    EXPECT_EQ(r.lines[at + 1], kSettlementShortRule);
    // The rule follows the column titles directly, as there are no rows, and the total is left
    // blank: 17 for the code column and 14 for the amount.
    EXPECT_EQ(r.lines[at + 2], SettlementBlanks(17) + SettlementBlanks(14));
}

// The yearly kind ignores several options that monthly and quarterly runs obey, so they are
// switched on here to show that they have no effect.
TEST(SettlementYearly, SummaryOfTheYear)
{
    SettlementOptions o;
    o.kind = SettlementPeriodKind::Year;
    o.workingYear = QStringLiteral("2024");
    o.companyHeading = false;
    o.skipLines = 3;       // the yearly summary skips no lines
    o.definitive = true;   // and never stores
    o.interest = true;
    o.interestPercent = 1;
    SettlementBalances b;
    // The period slots hold values above 1000, so reading any of them would show at once; the year
    // must start from slot 13 alone, set to 150 below.
    for (int i = 0; i < 13; ++i) b[i] = 1000 + i;
    b[12] = 150;
    const SettlementResult r = ComputeSettlement(
        SettlementVatTable(), {SettlementTestRow("01", 1000, "22", 220), SettlementTestRow("12", 1000, "22", 220)},
        {SettlementTestRow("06", 5000, "22", 1100)}, {SettlementTestRow("11", 100, "10", 10)}, b, o);
    EXPECT_EQ(r.lines[0], kSettlementLongRule);
    EXPECT_EQ(r.lines[1], SettlementBlanks(35) + "LIQUIDAZIONE IVA Anno: 2024");
    EXPECT_DOUBLE_EQ(r.PreviousBalance, 150);
    EXPECT_DOUBLE_EQ(r.purchaseVat, 440);
    EXPECT_DOUBLE_EQ(r.salesVat, 1100);
    EXPECT_DOUBLE_EQ(r.takingsVat, 10);
    EXPECT_DOUBLE_EQ(r.balance, 150 + 440 - 1100 - 10);
    EXPECT_FALSE(r.storeSlot);
    EXPECT_FALSE(r.interestApplied);
    EXPECT_EQ(r.lines.last(), " ");
    EXPECT_EQ(r.lines[r.lines.size() - 2], kSettlementShortRule);
    // 150 + 440 - 1100 - 10 = -520, printed without its sign. The report ends two lines later,
    // with no notes after the closing blank line.
    EXPECT_EQ(r.lines[r.lines.size() - 3], "Iva a debito:               520,00");
    // A line of two blanks after three sections.
    EXPECT_EQ(r.lines.count("  "), 4);  // three, and the takings section's own
    // The title of the non-deductible section serves to locate one of these separators, the one
    // that closes the section before it.
    const int normal = r.lines.indexOf("IVA INDETRAIBILE");
    EXPECT_EQ(r.lines[normal - 1], "  ");

    // Ventilation over the whole year, its total printed even when 0.
    o.ventilation = true;
    o.takingsAmount = 122;
    // The only purchase is in December, so it counts only if the base covers the whole year. It
    // takes all of 122, which contains 22 of VAT.
    SettlementResult v = ComputeSettlement(SettlementVatTable(), {SettlementTestRow("12", 100, "22", 22)}, {}, {}, b, o);
    EXPECT_NEAR(v.takingsVat, 22, 1e-9);
    v = ComputeSettlement(SettlementVatTable(), {}, {}, {}, b, o);
    const int at = v.lines.indexOf("Aliquota                Imposta");
    // A zero total fills the same 14 columns as 10 blanks and 0,00, whereas the monthly report
    // leaves them empty.
    EXPECT_EQ(v.lines[at + 2], SettlementBlanks(17) + SettlementBlanks(10) + "0,00");
}

// An amount is asked for only when ventilation is on and the amount given is not above zero: unset
// and -1 are refused, and 0.01 is already enough.
TEST(SettlementRefusal, VentilationNeedsAnAmount)
{
    SettlementOptions o = MonthlySettlementOptions(1);
    EXPECT_FALSE(SettlementNeedsTakingsAmount(o));
    o.ventilation = true;
    EXPECT_TRUE(SettlementNeedsTakingsAmount(o));
    o.takingsAmount = -1;
    EXPECT_TRUE(SettlementNeedsTakingsAmount(o));
    o.takingsAmount = 0.01;
    EXPECT_FALSE(SettlementNeedsTakingsAmount(o));
}

}  // namespace
