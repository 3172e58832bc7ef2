#pragma once
// The computations of the electronic invoice window, apart from its widgets:
// numbers as the window shows them (decimal comma, no grouping), the line
// amount, the VAT summary built from the lines, the totals and the checks
// of the line and summary entries.
#include "common/Currency.h"
#include "einvoice/EInvoiceData.h"

#include <QString>

// A number as the window keeps it in a text: trimmed, "," read as ".", the
// leading number of the text; empty or not numeric reads 0.
double WindowNumber(const QString& text);
// `value` with `decimals` decimals and a decimal comma ("1234,50").
QString WindowNumberText(double value, int decimals);

// A window text as an amount, exactly as typed: the leading number of the
// text ("," read as "."), decimals past the fourth rounded half up; empty or
// not numeric reads 0.
Currency WindowAmount(const QString& text);
// `value` with `decimals` decimals (0 to 4) and a decimal comma, no grouping;
// a value with more decimals is rounded half up.
QString WindowAmountText(Currency value, int decimals);

// The line amount from quantity, unit price and the percentage of discount
// (or surcharge), computed on the exact decimal values and rounded half up
// (away from zero) to the cent, as the exchange system checks it:
// 2,5 x 3,99 = 9,975 gives 9,98; 1000 x 0,017 less 2,5 % = 16,575 gives 16,58.
// The adjustment is rounded the same way on its own; the amount is rounded
// once, from the exact gross less (or plus) the exact adjustment.
struct LineAmount {
    Currency adjustment;
    Currency amount;
};
LineAmount ComputeEInvoiceLineAmount(const QString& quantity, const QString& unitPrice, const QString& percent,
                                     bool surcharge);

// VAT at `rate` % of `taxable`, exact and rounded half up (away from zero) to
// the cent: 10,01 at 22 gives 2,20.
Currency EInvoiceVatHalfUp(Currency rate, Currency taxable);

// The VAT summary of the lines: one row per rate, nature and accessory
// kind, in the order of the first line of each; the nature is compared by
// its whole code ("N2.1" and "N2.2" are two rows). A ticked pension fund adds
// its contribution to the row of its rate (at rate 0, of its nature), or to a
// row of its own when no line has that rate; the row's VAT is computed on the
// whole, as the exchange system sums lines and fund per rate.
QList<EInvoiceSummary> BuildSummaryFromLines(const QList<EInvoiceLine>& lines, const EInvoicePensionFund& fund);

// "Totale fattura:" = taxable + VAT - withholding. The summary rows hold the
// pension fund's contribution and its VAT, so the fund is not added again.
Currency InvoiceTotal(Currency taxable, Currency vat, Currency withholding);

// What the customer pays in all: the invoice total, less the VAT when it is
// split ("S": the administration pays it to the treasury). The total already
// holds the withholding back.
Currency PaymentAmountDue(const EInvoiceData& data);
// The amount a new payment row asks of the customer: the amount due less the
// rows already entered; 0 when nothing is left.
Currency ProposedPaymentAmount(const EInvoiceData& data);
// The question to ask before writing when the payment rows do not add up to
// the amount due (instalments that add up ask nothing): "" when they do.
QString PaymentRowsQuestion(const EInvoiceData& data);

// The checks of "Inserisci" and "Varia riga" of an invoice line: the message
// of the first that fails, "" when the line may be taken (the period dates
// are checked by the window).
QString CheckInvoiceLineEntry(const EInvoiceLine& line);
// The same for a VAT summary row.
QString CheckSummaryEntry(const EInvoiceSummary& row);

// What the registration of an invoice or credit note stored of its amounts,
// in the window's notation: one row per VAT code with a taxable amount (its
// rate, taxable and VAT, no nature), the withholding ("" for none) with its
// rate, and the document's total (taxable + VAT - withholding).
struct RegisteredFigures {
    bool creditNote = false;
    int number = 0;
    QList<EInvoiceSummary> vatRows;
    QString withholding;
    QString withholdingRate;
    QString total;
};

// The figures of the invoice that differ from what its registration stored:
// per VAT rate the taxable amount and the VAT of the summary rows, the
// withholding, the document total and the payment rows against the amount
// due. "" when the file would say what was registered.
QString RegisteredFiguresProblem(const EInvoiceData& data, const RegisteredFigures& r);

// Summary rows built from the lines take the VAT the registration stored for
// their rate, where their taxable amount is the registered one: the
// registration rounded it, and the file carries it as it stands.
void TakeRegisteredVat(QList<EInvoiceSummary>& rows, const RegisteredFigures& r);
