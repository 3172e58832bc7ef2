/*
 * Rebuilds the customer, lines and amounts of an electronic invoice from a registered document.
 * FindRegisteredInvoice finds the document by kind and number, then fills one RegisteredInvoice in
 * steps: date and customer, document lines, VAT summary with any cash discount lines, and last the
 * withholding and the total. RegisteredFiguresOf repeats that search for an invoice already
 * composed and hands back the stored amounts if the date agrees too. Amounts are summed as
 * Currency and turned into comma text at the end.
 */
#include "einvoice/EInvoiceLoad.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentViewText.h"
#include "einvoice/FatturaPaCodes.h"
#include "common/Currency.h"

#include <cmath>

namespace einvoice_load {
namespace {

// QString::number writes a point and no digit grouping whatever the locale, so replacing the point
// is enough: 1234.5 with two decimals becomes "1234,50".
QString CommaText(double v, int decimals)
{
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// To four decimals, a half going to the even digit.
double FourDecimalsEven(double v)
{
    // For example 0.03125 scales to 312.5, which goes to the even 312 and gives 0.0312. The result
    // depends on the rounding mode of the thread being the default one.
    const double scaled = v * 10000.0;
    return std::nearbyint(scaled) / 10000.0;  // default rounding mode: to nearest, ties to even
}

// A stored double amount as the currency type holds it.
Currency StoredAmount(double v) { return Currency::FromDouble(v); }

QString AmountText(Currency v) { return WindowAmountText(v, 2); }

}  // namespace
}  // namespace einvoice_load

bool SearchesCreditNotes(const QString& documentTypeEntry)
{
    return DocumentTypeCode(documentTypeEntry) == QLatin1String("TD04") || documentTypeEntry.endsWith(QLatin1String("TD04"));
}

std::optional<RegisteredInvoice> FindRegisteredInvoice(bool creditNote, int number, int unitPriceDecimals)
{
    using namespace einvoice_load;
    if (number <= 0) return std::nullopt;
    // The same slot selects the document search and, below, the date read from the record, so the
    // two must stay in step.
    const int slot = creditNote ? 9 : 6;
    const std::optional<StoredDocument> found =
        FindStoredDocument(slot, QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')));
    if (!found) return std::nullopt;
    const DocumentRecord& r = found->record;
    RegisteredInvoice out;
    out.date = ConvertKeyToDate(QString::fromStdString(DateSlot(r, slot)));
    out.accountCode = QString::fromStdString(r.AccountCode);
    const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, out.accountCode);
    // A customer that can't be found doesn't stop the load: customerFound stays false, the
    // customer fields stay empty and the lines are still read.
    if (account.found()) {
        const AccountRecord& a = *account.record;
        out.customerFound = true;
        out.customer.TaxCode = QString::fromStdString(a.TaxCode);
        out.customer.VatNumber = QString::fromStdString(a.VatNumber);
        out.customer.Name = QString::fromStdString(a.AccountName) + QLatin1Char(' ') + QString::fromStdString(a.NameLine2);
        out.customer.Address = QString::fromStdString(a.Address);
        out.customer.Postcode = QString::fromStdString(a.PostCode);
        out.customer.City = QString::fromStdString(a.City);
        out.customer.Province = QString::fromStdString(a.Province);
    }

    // Prices get at least two decimals. A setting above 5 passes through here and leaves the unit
    // price empty further down.
    const int priceDecimals = unitPriceDecimals <= 2 ? 2 : unitPriceDecimals;
    // The scope holds `ma` for the whole loop over the lines. If it can't be opened, the lines are
    // loaded all the same, without their units.
    SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
    const std::vector<std::string> summaryCodes(r.VatSummaryCodes.begin(), r.VatSummaryCodes.end());
    const std::vector<double> summaryRates(r.VatSummaryRates.begin(), r.VatSummaryRates.end());
    for (int i = 1; i < DocumentRecord::kLineCount; ++i) {
        const QString code = QString::fromStdString(r.LineCodes[size_t(i)]);
        // Slots without an article code, or with one of these two marks, don't become invoice
        // lines; neither do slots whose description is blank.
        if (code.isEmpty() || code == QLatin1String("*") || code == QLatin1String("**")) continue;
        const QString description = QString::fromStdString(r.LineDescriptions[size_t(i)]);
        if (description.trimmed().isEmpty()) continue;
        const double quantity = r.LineQuantities[size_t(i)];
        const double price = r.LinePrices[size_t(i)];
        const double amount = r.LineAmounts[size_t(i)];
        const int discount = r.LineDiscounts1[size_t(i)];
        EInvoiceLine l;
        l.Description = description;
        l.Quantity = quantity == 0 ? QString() : CommaText(quantity, 2);
        l.UnitPrice = (price == 0 || priceDecimals > 5) ? QString() : CommaText(price, priceDecimals);
        l.Amount = amount == 0 ? QString() : CommaText(amount, 2);
        // The percentage is shown without its sign, which moves into DiscountKind: a stored -10
        // gives "10,00" with kind "1" (discount), a stored 10 gives "10,00" with kind "2"
        // (surcharge).
        l.DiscountPercent = discount == 0 ? QString() : CommaText(std::abs(discount), 2);
        l.DiscountKind = discount > 0 ? QStringLiteral("2") : discount < 0 ? QStringLiteral("1") : QString();
        // The base is price times quantity: 10 percent on 3 pieces at 20 is 10 * 60 / 100 = 6,
        // shown as "6,00".
        const double adjustment = FourDecimalsEven(std::abs(discount) * (price * quantity) / 100.0);
        l.DiscountAmount = adjustment == 0 ? QString() : CommaText(adjustment, 2);
        // Further discounts are only flagged; the line's own discount fields describe the first
        // one.
        if (r.LineDiscounts2[size_t(i)] != 0 || r.LineDiscounts3[size_t(i)] != 0) out.severalDiscounts = true;
        // The rate the invoice was registered at, from its VAT summary: the
        // table may hold another since. Only a code the summary lacks is
        // looked up in the table.
        const std::string& lineCode = r.LineVatCodes[size_t(i)];
        if (const std::optional<double> rate = RateOfCodeInTable(lineCode, summaryCodes, summaryRates)) {
            l.VatRate = CommaText(*rate, 2);
        } else {
            const ArchiveRead<VatCodeRecord> vat = VatCodeByCode(HandleCiva, QString::fromStdString(lineCode));
            if (vat.found()) l.VatRate = CommaText(vat.record->Rate, 2);
        }
        if (ma.ok()) {
            const ArchiveRead<ArticleRecord> article = ArticleByKey(ma.handle(), ArticleKey::Code, code);
            if (article.found()) l.Unit = QString::fromStdString(article.record->Unit);
        }
        l.SubjectToWithholding = r.WithholdingFlag == 1;
        out.lines << l;
    }

    // The registered amounts: per VAT code with a taxable amount its rate,
    // taxable and VAT; the withholding; the total.
    out.figures.creditNote = creditNote;
    out.figures.number = number;
    Currency taxableTotal, vatTotal;
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) {
        const Currency taxable = StoredAmount(r.VatSummaryTaxable[size_t(s)]);
        const Currency vat = StoredAmount(r.VatSummaryVat[size_t(s)]);
        const QString rate = CommaText(r.VatSummaryRates[size_t(s)], 2);
        // A slot with VAT but no taxable amount still gets its row; one with both at zero gets
        // none.
        if (!taxable.IsZero() || !vat.IsZero()) {
            taxableTotal += taxable;
            vatTotal += vat;
            EInvoiceSummary row;
            row.VatRate = rate;
            row.Taxable = AmountText(taxable);
            row.Tax = AmountText(vat);
            out.figures.vatRows << row;
        }

        // The cash discount of the code: what the registration took off the
        // sum of its lines (the discount, and the cut to the cent after it;
        // the whole of a few cents that it took to 0).
        const std::string& slotCode = r.VatSummaryCodes[size_t(s)];
        // Reached after the summary row is stored, so leaving here skips just the discount line of
        // this slot.
        if (r.CashDiscountPercent == 0 || slotCode.empty()) continue;
        Currency lines;
        for (int i = 1; i < DocumentRecord::kLineCount; ++i)
            if (r.LineVatCodes[size_t(i)] == slotCode) lines += StoredAmount(r.LineAmounts[size_t(i)]);
        // Lines of 100,00 registered with a taxable amount of 98,00 give a discount of 2,00, and
        // the added line carries "-2,00" at the rate of this slot. The lines of the code then add
        // up to 98,00 again.
        const Currency discount = lines - taxable;
        if (discount.IsZero()) continue;
        EInvoiceLine d;
        d.Description = QStringLiteral("Sconto cassa %1%").arg(r.CashDiscountPercent);
        d.UnitPrice = AmountText(-discount);
        d.Amount = AmountText(-discount);
        d.VatRate = rate;
        d.TypeEntry = QStringLiteral("SC sconto");
        d.SubjectToWithholding = r.WithholdingFlag == 1;
        out.lines << d;
    }
    out.withholding = r.WithholdingFlag == 1;
    const Currency withholding = out.withholding ? StoredAmount(r.WithholdingTaxAmount) : Currency();
    if (out.withholding) {
        out.figures.withholding = AmountText(withholding);
        out.figures.withholdingRate = CommaText(r.WithholdingTaxRate, 2);
    }
    // The withholding is taken off the total: 1000,00 taxable plus 220,00 VAT less 200,00 withheld
    // gives 1020,00.
    out.figures.total = AmountText(taxableTotal + vatTotal - withholding);
    return out;
}

std::optional<RegisteredFigures> RegisteredFiguresOf(const EInvoiceData& data)
{
    const std::optional<RegisteredInvoice> found =
        FindRegisteredInvoice(SearchesCreditNotes(data.Document.TypeEntry), data.Document.Number, 2);
    // The dates are compared as text, so the invoice's date must be written the way
    // ConvertKeyToDate writes it. The same number with another date counts as a different
    // document.
    if (!found || found->date != data.Document.Date.trimmed()) return std::nullopt;
    return found->figures;
}
