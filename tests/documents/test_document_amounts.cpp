// Line amounts, VAT summary and totals of a document, to the cent.
#include <gtest/gtest.h>

#include "document_fixture.h"
#include "documents/DocumentComputations.h"

namespace {

// Compares line amounts, VAT slots and document totals with figures worked out by hand, on drafts
// held in memory. Most tests go through RecomputeLine, which computes the amount of one line and
// then the totals of the whole draft. ComputeLineAmount is also called alone for the rounding of a
// line, and RecomputeVatSummary alone to redo the totals from the amounts already stored. VAT
// slots are compared as Currency in whole cents, the grand totals as doubles.
Currency AmountsCents(int64_t cents) { return Currency::FromCents(cents); }

// A draft of the given kind whose lines are put in and recomputed one by one,
// as the window does while the operator types.
DocumentDraft AmountsDraftWith(DocumentKind kind, std::initializer_list<DocumentLine> lines, int cashDiscount = 0)
{
    DocumentDraft draft;
    draft.Kind = kind;
    draft.VatTable = SampleVatTable();
    // Set before the lines go in, because each RecomputeLine below already works out the totals
    // with it.
    draft.CashDiscountPercent = static_cast<std::int16_t>(cashDiscount);
    int n = 0;
    for (const DocumentLine& line : lines) {
        // Lines count from 1, so n is raised before use and the element at index 0 stays empty.
        draft.Lines[++n] = line;
        RecomputeLine(draft, n);
    }
    return draft;
}

}  // namespace

TEST(DocumentAmounts, LineAmountWithDiscountsAndMarkups)
{
    // The three percentages are signed, negative for a discount and positive for a markup, and
    // apply one after the other. Rounding comes once, at the end: 3 x 19.99 with -10, -5 and -2
    // ends at 50.248863 and gives 50.25, while rounding after each step would pass through 53.97
    // and 51.27 and give 50.24.
    struct Case { double quantity; double price; std::int16_t d1, d2, d3; double amount; };
    const Case cases[] = {
        {1, 1.005, 0, 0, 0, 1.01},     // exact halves go up, whatever the binary value of the product
        {1, 1.015, 0, 0, 0, 1.02},
        {1.5, 0.19, 0, 0, 0, 0.29},    // 0,285
        {3, 0.095, 0, 0, 0, 0.29},     // 0,285
        {1, 32.5, -1, 0, 0, 32.18},    // 32,175
        {1, 0.565, 0, 0, 0, 0.57},
        {1, 100.00, -10, 0, 0, 90.00},
        {1, 10.00, 5, -5, 0, 9.98},    // 10.50, then 9.975
        {1, 10.00, 5, 0, 0, 10.50},
        {3, 19.99, -10, -5, -2, 50.25},  // 59.97 -> 53.973 -> 51.27435 -> 50.248863
        {2.5, 4.4, 0, 0, 0, 11.00},
        {-2, 12.5, 0, 0, 0, -25.00},   // a returned quantity
        {1, 0.333, 0, 0, 0, 0.33},
        {1, 50, -100, 0, 0, 0.00},
        {1, 100, 99, 0, 0, 199.00},
    };
    for (const Case& c : cases) {
        DocumentLine line = ArticleLine("A", c.quantity, c.price, "22", c.d1, c.d2, c.d3);
        // No case expects 777, so a line left uncomputed would fail. That includes the -100% case,
        // where the computed 0 has to replace the old amount.
        line.Amount = 777;  // whatever the line held before
        ComputeLineAmount(line);
        EXPECT_DOUBLE_EQ(line.Amount, c.amount)
            << c.quantity << " x " << c.price << " " << c.d1 << "/" << c.d2 << "/" << c.d3;
    }
}

TEST(DocumentAmounts, TypedAmountSurvivesOnALineWithoutFactors)
{
    // With quantity and price both 0 there is nothing to multiply, so the amount typed by hand is
    // kept instead of being overwritten with 0.
    DocumentLine line = ArticleLine("A", 0, 0, "22");
    line.Amount = -50.00;
    ComputeLineAmount(line);
    EXPECT_DOUBLE_EQ(line.Amount, -50.00);
    line.Amount = 12.345;  // still rounded to the cent
    ComputeLineAmount(line);
    EXPECT_DOUBLE_EQ(line.Amount, 12.35);
    // Any factor makes the computed amount count, even when it is 0.
    line.Quantity = 2;
    // The price is still 0, so 2 x 0 replaces the 12.35 typed before.
    ComputeLineAmount(line);
    EXPECT_DOUBLE_EQ(line.Amount, 0.0);
}

TEST(DocumentAmounts, VatSummaryWithSeveralRatesAndAnExemptCode)
{
    // The assertions below show where SampleVatTable puts the codes: "22" in slot 1, "10" in slot
    // 2, "04" in slot 4 and the exempt "E" in slot 8. Changing that table moves the expected
    // figures.
    const DocumentDraft draft = AmountsDraftWith(DocumentKind::AccompanyingInvoice, {
        ArticleLine("A", 1, 10.25, "22"),
        ArticleLine("B", 1, 10.05, "22"),
        TextLine("*", "solo descrizione"),
        ArticleLine("C", 3, 7.33, "10"),
        ArticleLine("D", 2, 15.00, "E"),
        ArticleLine("F", 1, 5.00, ""),      // no VAT code: goods total only
        ArticleLine("G", 1, 3.00, "99"),    // a code no slot carries: goods total only
        ArticleLine("H", 4, 2.49, "04"),
    });
    const DocumentTotals& t = draft.Totals;
    // Lines with the same code add up in one slot: 10.25 + 10.05 = 20.30.
    EXPECT_EQ(t.SlotTaxable[1], AmountsCents(2030));
    EXPECT_EQ(t.SlotVat[1], AmountsCents(447));     // 4.466 half up
    EXPECT_EQ(t.SlotTaxable[2], AmountsCents(2199));
    EXPECT_EQ(t.SlotVat[2], AmountsCents(220));     // 2.199
    EXPECT_EQ(t.SlotTaxable[4], AmountsCents(996));
    EXPECT_EQ(t.SlotVat[4], AmountsCents(40));      // 0.3984
    EXPECT_EQ(t.SlotTaxable[8], AmountsCents(3000));
    EXPECT_TRUE(t.SlotVat[8].IsZero());
    // A line with an empty or unknown code must not end up in some other slot, index 0 included.
    for (int n : {0, 3, 5, 6, 7, 9, 24}) {
        EXPECT_TRUE(t.SlotTaxable[n].IsZero()) << n;
        EXPECT_TRUE(t.SlotVat[n].IsZero()) << n;
    }
    EXPECT_DOUBLE_EQ(t.GoodsTotal, 20.30 + 21.99 + 30.00 + 5.00 + 3.00 + 9.96);
    // The goods total is 90.25. The 5.00 without a code and the 3.00 with code "99" drop out here,
    // leaving 82.25, and the VAT of 4.47 + 2.20 + 0.40 brings the document to 89.32.
    EXPECT_DOUBLE_EQ(t.TaxableTotal, 82.25);
    EXPECT_DOUBLE_EQ(t.VatTotal, 7.07);
    EXPECT_DOUBLE_EQ(t.DocumentTotal, 89.32);
    EXPECT_TRUE(t.WithholdingAmount.IsZero());
}

TEST(DocumentAmounts, VatIsHalfUpToTheCent)
{
    struct Case { double taxable; int64_t vatCents; };
    // Halves go up towards plus infinity, not away from zero: 10.25 gives 2.255 and so 2.26, but
    // -10.25 gives -2.255 and so -2.25. A credit can therefore differ by a cent from the sale it
    // mirrors.
    const Case cases[] = {{10.25, 226}, {10.05, 221}, {0.02, 0}, {0.03, 1}, {1000.00, 22000}, {-10.25, -225}};
    for (const Case& c : cases) {
        const DocumentDraft draft = AmountsDraftWith(DocumentKind::AccompanyingInvoice, {ArticleLine("A", 1, c.taxable, "22")});
        EXPECT_EQ(draft.Totals.SlotVat[1], AmountsCents(c.vatCents)) << c.taxable;
    }
}

TEST(DocumentAmounts, CashDiscountCutsTheTaxableToTheCent)
{
    DocumentDraft draft = AmountsDraftWith(DocumentKind::AccompanyingInvoice, {ArticleLine("A", 1, 100.01, "22")}, 3);
    // Rounding would give 97.01 here. The VAT is then taken on the cut taxable: 22% of 97.00 is
    // 21.34. The goods total below stays undiscounted.
    EXPECT_EQ(draft.Totals.SlotTaxable[1], AmountsCents(9700));  // 97.0097 cut
    EXPECT_EQ(draft.Totals.SlotVat[1], AmountsCents(2134));
    EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, 118.34);
    EXPECT_DOUBLE_EQ(draft.Totals.GoodsTotal, 100.01);

    // Changing the cash discount recomputes the summary, not the lines.
    draft.CashDiscountPercent = 0;
    draft.Lines[1].Price = 50;  // not recomputed by the summary alone
    // The summary works from the stored Amount of the lines, so the new price of 50 has no effect
    // until RecomputeLine runs: 100.01 plus 22.00 of VAT makes 122.01.
    RecomputeVatSummary(draft);
    EXPECT_EQ(draft.Totals.SlotTaxable[1], AmountsCents(10001));
    EXPECT_DOUBLE_EQ(draft.Lines[1].Amount, 100.01);
    EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, 122.01);

    // A negative slot (a credit line larger than the sales) is cut downward.
    const DocumentDraft negative = AmountsDraftWith(DocumentKind::AccompanyingInvoice, {ArticleLine("A", -1, 10.01, "22")}, 5);
    // Dropping the decimals towards zero would give -9.50 instead.
    EXPECT_EQ(negative.Totals.SlotTaxable[1], AmountsCents(-951));  // -9.5095 cut toward minus infinity
}

TEST(DocumentAmounts, Withholding)
{
    DocumentDraft draft;
    draft.VatTable = SampleVatTable();
    draft.Withholding = true;
    draft.WithholdingRate = 20;
    draft.Lines[1] = ArticleLine("A", 1, 1000, "22");
    RecomputeLine(draft, 1);
    // The withholding is 20% of the taxable 1000.00, without the VAT, and is subtracted from the
    // total: 1000 + 220 - 200 = 1020.
    EXPECT_EQ(draft.Totals.WithholdingAmount, AmountsCents(20000));
    EXPECT_DOUBLE_EQ(draft.Totals.VatTotal, 220.00);
    EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, 1020.00);

    draft.Lines[1] = ArticleLine("A", 1, 0.03, "22");
    RecomputeLine(draft, 1);
    EXPECT_EQ(draft.Totals.WithholdingAmount, AmountsCents(1));  // 0.006 half up

    draft.Withholding = false;
    // With the flag off the summary has to clear the cent left by the previous computation, even
    // though the rate is still 20.
    RecomputeVatSummary(draft);
    EXPECT_TRUE(draft.Totals.WithholdingAmount.IsZero());

    EXPECT_TRUE(WithholdingRateMissing(0));
    EXPECT_FALSE(WithholdingRateMissing(20));
}

TEST(DocumentAmounts, InternalUnloadTakesTheVatOutOfTheGrossAmount)
{
    struct Case { double gross; int64_t taxableCents; int64_t vatCents; };
    // The prices already include the VAT. The figures fit a VAT taken on the rounded net and then
    // subtracted from the gross: 0.08 / 1.22 rounds to 0.07, its VAT of 0.0154 rounds to 0.02, and
    // 0.08 - 0.02 leaves a taxable of 0.06.
    const Case cases[] = {
        {122.00, 10000, 2200},
        {10.00, 820, 180},
        {0.08, 6, 2},   // taxable 0.07 and VAT 0.01 would not match the VAT of 0.07
        {1.00, 82, 18},
        {-122.00, -10000, -2200},
    };
    for (const Case& c : cases) {
        const DocumentDraft draft = AmountsDraftWith(DocumentKind::InternalUnload, {ArticleLine("A", 1, c.gross, "22")});
        EXPECT_EQ(draft.Totals.SlotTaxable[1], AmountsCents(c.taxableCents)) << c.gross;
        EXPECT_EQ(draft.Totals.SlotVat[1], AmountsCents(c.vatCents)) << c.gross;
        // Whatever the rounding does, taxable and VAT must add up to the gross amount exactly, or
        // the document total would drift from the price paid.
        EXPECT_EQ(draft.Totals.SlotTaxable[1] + draft.Totals.SlotVat[1], Currency::FromDouble(c.gross)) << c.gross;
        EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, c.gross) << c.gross;
    }
    // Several codes, one exempt, and a line without code.
    const DocumentDraft mixed = AmountsDraftWith(DocumentKind::InternalUnload, {
        ArticleLine("A", 2, 61.00, "22"),
        ArticleLine("B", 1, 11.00, "10"),
        ArticleLine("C", 1, 5.00, "E"),
        ArticleLine("D", 1, 9.00, ""),
    });
    EXPECT_EQ(mixed.Totals.SlotTaxable[2], AmountsCents(1000));
    EXPECT_EQ(mixed.Totals.SlotVat[2], AmountsCents(100));
    EXPECT_EQ(mixed.Totals.SlotTaxable[8], AmountsCents(500));
    EXPECT_TRUE(mixed.Totals.SlotVat[8].IsZero());
    // 122.00 + 11.00 + 5.00 make 138.00. The 9.00 without a code counts in the goods total alone.
    EXPECT_DOUBLE_EQ(mixed.Totals.DocumentTotal, 138.00);
    EXPECT_DOUBLE_EQ(mixed.Totals.GoodsTotal, 147.00);

    // The summary alone is always the ordinary computation.
    DocumentDraft unload = AmountsDraftWith(DocumentKind::InternalUnload, {ArticleLine("A", 1, 122.00, "22")});
    // Called directly, the summary treats the 122.00 as net and adds 26.84 of VAT on top. The VAT
    // is taken out of the gross on the RecomputeLine path, so the two calls are not
    // interchangeable for an internal unload.
    RecomputeVatSummary(unload);
    EXPECT_EQ(unload.Totals.SlotTaxable[1], AmountsCents(12200));
    EXPECT_DOUBLE_EQ(unload.Totals.DocumentTotal, 148.84);
}

TEST(DocumentAmounts, ClearedLineLowersTheGoodsTotalAndKeepsItsPlace)
{
    DocumentDraft draft = AmountsDraftWith(DocumentKind::DeliveryNote, {
        ArticleLine("A", 1, 10, "22"), ArticleLine("B", 1, 20, "22"), ArticleLine("C", 1, 30, "22")});
    EXPECT_DOUBLE_EQ(draft.Totals.GoodsTotal, 60);
    draft.Lines[2] = DocumentLine{};
    // An emptied line still has to be recomputed to take its 20 out of the totals. The lines after
    // it are not moved up, so a document may have gaps.
    RecomputeLine(draft, 2);
    EXPECT_DOUBLE_EQ(draft.Totals.GoodsTotal, 40);
    EXPECT_EQ(draft.Lines[3].Code, "C");
    EXPECT_EQ(draft.Totals.SlotTaxable[1], AmountsCents(4000));
}
