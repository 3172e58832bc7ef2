#pragma once
// The computations of the electronic invoice window, apart from its widgets:
// numbers as the window shows them (decimal comma, no grouping), the line
// amount, the VAT summary built from the lines, the totals and the checks
// of the line and summary entries.
#include "einvoice/EInvoiceData.h"

#include <QString>

// A number as the window keeps it in a text: trimmed, "," read as ".", the
// leading number of the text; empty or not numeric reads 0.
double WindowNumber(const QString& text);
// `value` with `decimals` decimals and a decimal comma ("1234,50").
QString WindowNumberText(double value, int decimals);

// The line amount from quantity, unit price and the percentage of discount
// (or surcharge): the adjustment to four decimals (half to even) and the
// amount, not rounded.
struct LineAmount {
    double adjustment = 0;
    double amount = 0;
};
LineAmount ComputeEInvoiceLineAmount(double quantity, double unitPrice, double percent, bool surcharge);

// VAT on an amount, rounded half up to the cent.
double EInvoiceVatHalfUp(double rate, double amount);

// The VAT summary of the lines: one row per rate, nature and accessory
// kind, in the order of the first line of each; the nature is compared by
// its whole code ("N2.1" and "N2.2" are two rows).
QList<EInvoiceSummary> BuildSummaryFromLines(const QList<EInvoiceLine>& lines);

// "Totale fattura:" = taxable + VAT + fund + fund VAT - withholding.
double InvoiceTotal(double taxable, double vat, double fund, double fundVat, double withholding);

// The checks of "Inserisci" and "Varia riga" of an invoice line: the message
// of the first that fails, "" when the line may be taken (the period dates
// are checked by the window).
QString CheckInvoiceLineEntry(const EInvoiceLine& line);
// The same for a VAT summary row.
QString CheckSummaryEntry(const EInvoiceSummary& row);
