/*
 * Computes line amounts, the VAT summary and the totals of a draft. Both ways of computing first
 * gather the taxable amounts by VAT slot, take off the cash discount and cut to the cent; then one
 * adds VAT to each slot and the other splits it out of the gross, and the slots are summed. Values
 * pass between double and Currency at set points, and each passage can round, so the order of the
 * steps is part of the result.
 */
#include "documents/DocumentComputations.h"

#include "common/VbFunctions.h"

#include <cmath>
#include <span>

namespace {

Currency TotalsFixed(double x) { return Currency::FromDouble(x); }
double TotalsDouble(Currency a) { return a.ToDouble(); }

// Int(a × 100): the whole number of cents not above a, as fixed-point.
Currency TotalsWholeCents(Currency a) { return Int(a * 100); }

// The two steps shared by both computations: taxable per slot, cash
// discount, cut to the cent.
void TotalsSlotAmounts(std::span<const DocumentLine> lines, const DocumentVatTable& vat, int cashDiscountPercent,
                 DocumentTotals& totals)
{
    // Both arrays start from zero because the same totals are computed again after each change.
    // The later loops skip slots with no taxable amount, whose VAT would otherwise remain from the
    // previous run.
    totals.SlotTaxable.fill(Currency());
    totals.SlotVat.fill(Currency());
    for (const DocumentLine& line : lines) {
        if (line.VatCode.empty())
            continue;
        for (int n = 0; n < kVatSlots; ++n)
            if (vat.CodeOfSlot[n] == line.VatCode)
                totals.SlotTaxable[n] += TotalsFixed(line.Amount);
    }
    // 33.33 with a 2 percent discount loses 0.6666 and gives 32.6634, which the next loop cuts to
    // 32.66. The cut goes downwards, so -32.6634 becomes -32.67.
    const double c = cashDiscountPercent;
    for (Currency& taxable : totals.SlotTaxable)
        if (!taxable.IsZero())
            taxable -= TotalsFixed(TotalsDouble(taxable) * c / 100);
    for (Currency& taxable : totals.SlotTaxable)
        taxable = TotalsFixed(TotalsDouble(TotalsWholeCents(taxable)) / 100);
}

void TotalsSumSlots(DocumentTotals& totals)
{
    // DocumentTotal is only reset here; each caller sets it afterwards, as only one of them
    // subtracts a withholding. The sums are made in Currency so that double errors do not build
    // up.
    totals.TaxableTotal = 0;
    totals.VatTotal = 0;
    totals.DocumentTotal = 0;
    for (int n = 0; n < kVatSlots; ++n) {
        totals.TaxableTotal = TotalsDouble(TotalsFixed(totals.TaxableTotal) + totals.SlotTaxable[n]);
        totals.VatTotal = TotalsDouble(TotalsFixed(totals.VatTotal) + totals.SlotVat[n]);
    }
}

// Int(x × 100 + 0.5) / 100 of a fixed-point x, the sum taken in doubles.
Currency TotalsHalfUpCents(Currency x) { return TotalsFixed(std::floor(TotalsDouble(x * 100) + 0.5) / 100); }

// Lines 1..100 of a draft, without the unused element 0.
std::span<const DocumentLine> DraftLinesInUse(const DocumentLines& lines)
{
    return std::span<const DocumentLine>(lines).subspan(1);
}

}  // namespace

double LineAmountOf(const DocumentLine& line)
{
    // The percentages are signed and apply one after the other, each to the result of the one
    // before: 100 with -10 and -5 gives 90, then 85.50.
    Currency a = TotalsFixed(line.Quantity * line.Price);
    for (std::int16_t s : {line.Discount1, line.Discount2, line.Discount3})
        a = a + TotalsFixed(TotalsDouble(a * s) / 100);
    // A typed amount kept as it stands is read to four decimals first, so that
    // both round on exact decimals: an exact half cent goes up (1,5 × 0,19 =
    // 0,285 gives 0,29), never down through a double just under it.
    if (a.IsZero() && line.Quantity == 0 && line.Price == 0 && line.Discount1 == 0 && line.Discount2 == 0
        && line.Discount3 == 0)
        a = TotalsFixed(line.Amount);
    return TotalsDouble(RoundHalfUpCents(a));
}

void ComputeLineAmount(DocumentLine& line) { line.Amount = LineAmountOf(line); }

double GoodsTotalOf(const DocumentLines& lines)
{
    double total = 0;
    for (int i = 1; i <= kDraftLineCount; ++i)
        total = total + lines[i].Amount;
    return total;
}

void ComputeTotals(const DocumentLines& lines, const DocumentVatTable& vat, int cashDiscountPercent,
                   bool withholding, double withholdingRate, DocumentTotals& totals)
{
    ComputeTotalsOfLines(DraftLinesInUse(lines), vat, cashDiscountPercent, withholding, withholdingRate, totals);
}

void ComputeTotalsOfLines(std::span<const DocumentLine> lines, const DocumentVatTable& vat, int cashDiscountPercent,
                          bool withholding, double withholdingRate, DocumentTotals& totals)
{
    TotalsSlotAmounts(lines, vat, cashDiscountPercent, totals);
    for (int n = 0; n < kVatSlots; ++n) {
        const Currency taxable = totals.SlotTaxable[n];
        if (taxable.IsZero())
            continue;
        // Adding 0.005 before the cut rounds half up: 32.66 at 22 percent is 7.1852, becomes
        // 7.1902 and is cut to 7.19.
        const Currency v = TotalsFixed(TotalsDouble(taxable * vat.RateOfSlot[n]) / 100 + 0.005);
        totals.SlotVat[n] = TotalsFixed(TotalsDouble(TotalsWholeCents(v)) / 100);
    }
    TotalsSumSlots(totals);
    // Taken on the taxable total without VAT: 20 percent of 32.66 is 6.532, so 6.53. With 7.19 of
    // VAT the document total is 39.85 - 6.53 = 33.32.
    if (withholding) {
        const Currency w = TotalsFixed(withholdingRate * totals.TaxableTotal / 100);
        totals.WithholdingAmount = TotalsHalfUpCents(w);
    } else {
        totals.WithholdingAmount = Currency();
    }
    totals.DocumentTotal = TotalsDouble(TotalsFixed(totals.VatTotal + totals.TaxableTotal) - totals.WithholdingAmount);
}

VatIncludedSplit SplitVatIncluded(Currency gross, Currency rate)
{
    Currency net = TotalsFixed(TotalsDouble(gross) / (TotalsDouble(rate) / 100 + 1) + 0.005);
    net = TotalsFixed(TotalsDouble(TotalsWholeCents(net)) / 100);
    VatIncludedSplit split{net, gross - net};
    Currency check = TotalsFixed(TotalsDouble(net * rate) / 100);
    check = TotalsHalfUpCents(check);
    // At 22 percent a gross of 1.30 gives a net of 1.07, whose VAT rounds to 0.24: together 1.31,
    // one cent too many. The VAT stays 0.24 and the taxable becomes 1.06. In other cases the VAT
    // is simply gross less net.
    if (net + check - gross == Currency::FromCents(1)) {
        split.vat = check;
        split.taxable = gross - check;
    }
    return split;
}

void ComputeTotalsVatIncluded(const DocumentLines& lines, const DocumentVatTable& vat,
                              int cashDiscountPercent, DocumentTotals& totals)
{
    TotalsSlotAmounts(DraftLinesInUse(lines), vat, cashDiscountPercent, totals);
    for (int n = 0; n < kVatSlots; ++n) {
        // Up to this point the slot holds the gross amount, VAT included; it is replaced by the
        // taxable part below.
        const Currency gross = totals.SlotTaxable[n];
        if (gross.IsZero())
            continue;
        const VatIncludedSplit split = SplitVatIncluded(gross, vat.RateOfSlot[n]);
        totals.SlotTaxable[n] = split.taxable;
        totals.SlotVat[n] = split.vat;
    }
    TotalsSumSlots(totals);
    totals.DocumentTotal = totals.VatTotal + totals.TaxableTotal;
}

void RecomputeLine(DocumentDraft& draft, int line)
{
    // A line outside 1 to 100 changes no line amount, but the totals are still computed. The line
    // must come first, since the totals read its new amount.
    if (line >= 1 && line <= kDraftLineCount)
        ComputeLineAmount(draft.Lines[line]);
    draft.Totals.GoodsTotal = GoodsTotalOf(draft.Lines);
    if (KindInfo(draft.Kind).VatIncluded)
        ComputeTotalsVatIncluded(draft.Lines, draft.VatTable, draft.CashDiscountPercent, draft.Totals);
    else
        ComputeTotals(draft.Lines, draft.VatTable, draft.CashDiscountPercent, draft.Withholding,
                      draft.WithholdingRate, draft.Totals);
}

void RecomputeVatSummary(DocumentDraft& draft)
{
    ComputeTotals(draft.Lines, draft.VatTable, draft.CashDiscountPercent, draft.Withholding,
                  draft.WithholdingRate, draft.Totals);
}
