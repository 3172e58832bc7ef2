#include "einvoice/FATTELETTRRules.h"

#include "einvoice/FatturaPaCodes.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace fattelettr_rules {
namespace {

double FourDecimals(double v)
{
    return std::nearbyint(v * 10000.0) / 10000.0;
}

}  // namespace
}  // namespace fattelettr_rules

double WindowNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QRegularExpressionMatch m = re.match(t);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

QString WindowNumberText(double value, int decimals)
{
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;  // no "-0,00"
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

LineAmount ComputeEInvoiceLineAmount(double quantity, double unitPrice, double percent, bool surcharge)
{
    using namespace fattelettr_rules;
    LineAmount r;
    const double gross = unitPrice * quantity;
    r.adjustment = FourDecimals(gross * percent / 100.0);
    r.amount = surcharge ? gross + r.adjustment : gross - r.adjustment;
    return r;
}

double EInvoiceVatHalfUp(double rate, double amount)
{
    using namespace fattelettr_rules;
    const double c = FourDecimals(amount * rate / 100.0 + 0.005);
    return std::floor(c * 100.0 + 1e-7) / 100.0;
}

QList<EInvoiceSummary> BuildSummaryFromLines(const QList<EInvoiceLine>& lines)
{
    using namespace fattelettr_rules;
    struct Group {
        QString key;
        double accessory = 0, taxable = 0, rate = 0;
        QString nature;
    };
    QList<Group> groups;
    for (const EInvoiceLine& l : lines) {
        const double amount = FourDecimals(WindowNumber(l.Amount));
        const QString rateText = l.VatRate.trimmed();
        const QString natureText = l.NatureEntry.trimmed();
        const QString natureCode = natureText.isEmpty() ? QStringLiteral("00") : EntryCode(natureText);
        const bool accessory = l.TypeEntry.trimmed().startsWith(QLatin1String("AC"));
        const QString key = rateText + QStringLiteral("  ") + natureCode + QLatin1Char('|') +
                            (accessory ? QStringLiteral("AC") : QStringLiteral("00"));
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
        if (it != groups.end()) {
            if (accessory) it->accessory += amount;
            it->taxable += amount;
        } else {
            groups.push_back({key, accessory ? amount : 0, amount, FourDecimals(WindowNumber(rateText)), natureText});
        }
    }
    QList<EInvoiceSummary> rows;
    for (const Group& g : groups) {
        EInvoiceSummary s;
        s.VatRate = WindowNumberText(g.rate, 2);
        s.NatureEntry = g.nature;
        s.AccessoryExpenses = g.accessory == 0 ? QString() : WindowNumberText(g.accessory, 2);
        s.Taxable = WindowNumberText(g.taxable, 2);
        s.Tax = WindowNumberText(EInvoiceVatHalfUp(g.rate, g.taxable), 2);
        rows << s;
    }
    return rows;
}

double InvoiceTotal(double taxable, double vat, double fund, double fundVat, double withholding)
{
    return taxable + vat + fund + fundVat - withholding;
}

QString CheckInvoiceLineEntry(const EInvoiceLine& l)
{
    if (l.Description.trimmed().isEmpty()) return QStringLiteral("La descrizione è obbligatoria");
    if (WindowNumber(l.UnitPrice) == 0) return QStringLiteral("Il prezzo unitario è obbligatorio");
    if (WindowNumber(l.Amount) == 0) return QStringLiteral("L'importo è obbligatorio");
    const double rate = WindowNumber(l.VatRate);
    if (rate == 0 && l.NatureEntry.trimmed().isEmpty())
        return QStringLiteral("Se aliquota iva=0 si deve selezionare la natura");
    if (rate > 0 && !l.NatureEntry.trimmed().isEmpty())
        return QStringLiteral("Se aliquota iva>0 non si deve selezionare la natura");
    return QString();
}

QString CheckSummaryEntry(const EInvoiceSummary& s)
{
    const double rate = WindowNumber(s.VatRate);
    const double tax = WindowNumber(s.Tax);
    if (WindowNumber(s.Taxable) == 0) return QStringLiteral("L'imponibile è obbligatorio");
    if (rate == 0 && s.NatureEntry.trimmed().isEmpty())
        return QStringLiteral("Se aliquota iva=0 si deve selezionare la natura");
    if (rate > 0 && !s.NatureEntry.trimmed().isEmpty())
        return QStringLiteral("Se aliquota iva>0 non si deve selezionare la natura");
    if (rate > 0 && tax == 0) return QStringLiteral("Se aliquota iva>0 si deve inserire l'imposta");
    if (rate == 0 && tax != 0) return QStringLiteral("Se aliquota iva=0 non si deve inserire l'imposta");
    return QString();
}
