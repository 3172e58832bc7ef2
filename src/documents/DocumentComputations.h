#pragma once
// Line amounts, VAT summary and totals of a document, with the exact
// arithmetic the documents have always used: line amounts and totals are
// doubles rounded to the cent at fixed steps, the VAT slots and the
// withholding amount are fixed-point.
//
// Two ways of computing the VAT summary: the ordinary one (unit prices net
// of VAT, VAT added per code) and the VAT-included one of the internal
// unload (VAT taken out of each code's gross amount, no withholding).

#include "documents/DocumentDraft.h"

#include <QString>
#include <span>

// The amount of one line from quantity, price and the three signed
// percentages, rounded half up to the cent on the currency type's exact
// four decimals (an exact half cent goes up). A line
// whose quantity, price and percentages are all 0 keeps the amount it holds,
// so an amount typed straight into the line survives.
double LineAmountOf(const DocumentLine& line);
void ComputeLineAmount(DocumentLine& line);

// Sum of the line amounts of lines 1..100, before the cash discount.
double GoodsTotalOf(const DocumentLines& lines);

// VAT summary and totals, ordinary computation: taxable per VAT code, cash
// discount, cut to the cent, VAT half up to the cent, withholding half up to
// the cent on the taxable total. `withholdingRate` counts only when
// `withholding` is set. Leaves GoodsTotal alone.
void ComputeTotals(const DocumentLines& lines, const DocumentVatTable& vat, int cashDiscountPercent,
                   bool withholding, double withholdingRate, DocumentTotals& totals);

// The same over any number of lines (a summary invoice carries up to 400):
// `lines` are the lines themselves, without an unused element 0.
void ComputeTotalsOfLines(std::span<const DocumentLine> lines, const DocumentVatTable& vat, int cashDiscountPercent,
                          bool withholding, double withholdingRate, DocumentTotals& totals);

// The same with VAT-inclusive prices: each code's gross amount is split into
// taxable and VAT that add up to it exactly. No withholding; the withholding
// amount is left as it is.
void ComputeTotalsVatIncluded(const DocumentLines& lines, const DocumentVatTable& vat,
                              int cashDiscountPercent, DocumentTotals& totals);

// The split of a VAT-included gross amount at `rate` percent: taxable
// G / (1 + r / 100) half up to the cent, VAT the rest, except that when the
// VAT computed on that taxable (half up to the cent) would make the two
// exceed G by exactly one cent, that VAT is taken and the taxable gives up
// the cent. Taxable + VAT == gross always.
struct VatIncludedSplit {
    Currency taxable;
    Currency vat;
};
VatIncludedSplit SplitVatIncluded(Currency gross, Currency rate);

// After a change of line `line` (1..100): its amount, the goods total and the
// totals, the way the draft's kind computes them.
void RecomputeLine(DocumentDraft& draft, int line);

// VAT summary and totals from the current line amounts, always the ordinary
// way whatever the kind (after a change of the cash discount, of the
// withholding box, or of the VAT codes). Line amounts and goods total stay.
void RecomputeVatSummary(DocumentDraft& draft);

// Shown when withholding is asked for while the parameters hold no rate; the
// box is then unticked and the document stays without withholding.
inline const QString kWithholdingRateMissing = QStringLiteral(
    "Non risulta registrata nei parametri di gestione l'aliquota della ritenuta d'acconto da applicare. "
    "La fattura non può essere emessa.");
// True when withholding cannot be applied for lack of a rate.
inline bool WithholdingRateMissing(double withholdingRate) { return withholdingRate == 0; }
