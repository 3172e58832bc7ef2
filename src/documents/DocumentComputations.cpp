#include "documents/DocumentComputations.h"

#include "common/VbFunctions.h"

#include <cmath>

namespace {

Currency F(double x) { return Currency::FromDouble(x); }
double D(Currency a) { return a.ToDouble(); }

// Int(a × 100): the whole number of cents not above a, as fixed-point.
Currency WholeCents(Currency a) { return Int(a * 100); }

// The two steps shared by both computations: taxable per slot, cash
// discount, cut to the cent.
void SlotAmounts(const DocumentLines& lines, const DocumentVatTable& vat, int cashDiscountPercent,
                 DocumentTotals& totals)
{
    totals.SlotTaxable.fill(Currency());
    totals.SlotVat.fill(Currency());
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& line = lines[i];
        if (line.VatCode.empty())
            continue;
        for (int n = 0; n < kVatSlots; ++n)
            if (vat.CodeOfSlot[n] == line.VatCode)
                totals.SlotTaxable[n] += F(line.Amount);
    }
    const double c = cashDiscountPercent;
    for (Currency& taxable : totals.SlotTaxable)
        if (!taxable.IsZero())
            taxable -= F(D(taxable) * c / 100);
    for (Currency& taxable : totals.SlotTaxable)
        taxable = F(D(WholeCents(taxable)) / 100);
}

void SumSlots(DocumentTotals& totals)
{
    totals.TaxableTotal = 0;
    totals.VatTotal = 0;
    totals.DocumentTotal = 0;
    for (int n = 0; n < kVatSlots; ++n) {
        totals.TaxableTotal = D(F(totals.TaxableTotal) + totals.SlotTaxable[n]);
        totals.VatTotal = D(F(totals.VatTotal) + totals.SlotVat[n]);
    }
}

// Int(x × 100 + 0.5) / 100 of a fixed-point x, the sum taken in doubles.
Currency HalfUpCentsOf(Currency x) { return F(std::floor(D(x * 100) + 0.5) / 100); }

}  // namespace

double LineAmountOf(const DocumentLine& line)
{
    Currency a = F(line.Quantity * line.Price);
    for (std::int16_t s : {line.Discount1, line.Discount2, line.Discount3})
        a = a + F(D(a * s) / 100);
    double amount = line.Amount;
    if (!a.IsZero() || line.Quantity != 0 || line.Price != 0 || line.Discount1 != 0 || line.Discount2 != 0
        || line.Discount3 != 0)
        amount = D(a);
    return RoundHalfUpCentsDouble(amount);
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
    SlotAmounts(lines, vat, cashDiscountPercent, totals);
    for (int n = 0; n < kVatSlots; ++n) {
        const Currency taxable = totals.SlotTaxable[n];
        if (taxable.IsZero())
            continue;
        const Currency v = F(D(taxable * vat.RateOfSlot[n]) / 100 + 0.005);
        totals.SlotVat[n] = F(D(WholeCents(v)) / 100);
    }
    SumSlots(totals);
    if (withholding) {
        const Currency w = F(withholdingRate * totals.TaxableTotal / 100);
        totals.WithholdingAmount = HalfUpCentsOf(w);
    } else {
        totals.WithholdingAmount = Currency();
    }
    totals.DocumentTotal = D(F(totals.VatTotal + totals.TaxableTotal) - totals.WithholdingAmount);
}

void ComputeTotalsVatIncluded(const DocumentLines& lines, const DocumentVatTable& vat,
                              int cashDiscountPercent, DocumentTotals& totals)
{
    SlotAmounts(lines, vat, cashDiscountPercent, totals);
    for (int n = 0; n < kVatSlots; ++n) {
        const Currency gross = totals.SlotTaxable[n];
        if (gross.IsZero())
            continue;
        const Currency rate = vat.RateOfSlot[n];
        Currency net = F(D(gross) / (D(rate) / 100 + 1) + 0.005);
        net = F(D(WholeCents(net)) / 100);
        totals.SlotTaxable[n] = net;
        totals.SlotVat[n] = gross - net;
        Currency check = F(D(net * rate) / 100);
        check = HalfUpCentsOf(check);
        if (net + check - gross == Currency::FromCents(1)) {
            totals.SlotVat[n] = check;
            totals.SlotTaxable[n] = gross - check;
        }
    }
    SumSlots(totals);
    totals.DocumentTotal = totals.VatTotal + totals.TaxableTotal;
}

void RecomputeLine(DocumentDraft& draft, int line)
{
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
