/*
 * Reads the invoice window's texts as exact decimal amounts, derives line amounts, the VAT summary
 * and the sums to pay from them, and compares the outcome with the registered figures. Texts come
 * in through ExactOf or WindowAmount, are multiplied as 128-bit integers, rounded by RoundedTo and
 * written back by WindowAmountText. The doubles of WindowNumber serve the entry checks here, not
 * the sums. TakeRegisteredVat edits rows of the kind BuildSummaryFromLines makes, so it has to run
 * after that and before RegisteredFiguresProblem compares the VAT.
 */
#include "einvoice/FATTELETTRRules.h"

#include "einvoice/FatturaPaCodes.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace fattelettr_rules {
namespace {

// A decimal number held exactly: units / 10^scale.
struct Exact {
    // "9,975" is held as units 9975 and scale 3; the default is an exact zero.
    __int128 units = 0;
    int scale = 0;
};

// Gives 1 for n of 0 or less; 10^38 is the highest power the type can hold.
__int128 PowerOfTen(int n)
{
    __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The leading number of a window text, read as WindowNumber reads it but
// without going through binary floating point. At most 15 integer digits and
// 8 decimals are taken (the window's fields hold far fewer).
Exact ExactOf(const QString& text)
{
    // Each part of the pattern may be empty, so ",5" reads as 0.5 and a text with no number still
    // matches and yields zero.
    static const QRegularExpression re(QStringLiteral("^([-+]?)([0-9]*)(?:\\.([0-9]*))?"));
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QRegularExpressionMatch m = re.match(t);
    Exact e;
    if (!m.hasMatch()) return e;
    QString whole = m.captured(2);
    // Digits past the eighth are cut, not rounded.
    QString fraction = m.captured(3).left(8);
    while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    // Leading zeros are gone by now and do not count; a number still longer than 15 digits reads
    // as zero.
    if (whole.size() > 15) return e;
    for (QChar c : whole + fraction) e.units = e.units * 10 + (c.unicode() - u'0');
    e.scale = int(fraction.size());
    if (m.captured(1) == QLatin1String("-")) e.units = -e.units;
    return e;
}

// units / 10^(scale - target) rounded half up, away from zero: the value
// with `target` decimals.
__int128 RoundedTo(__int128 units, int scale, int target)
{
    // With no more decimals than asked there is nothing to round: 25 at scale 1 becomes 250 at
    // target 2.
    if (scale <= target) return units * PowerOfTen(target - scale);
    const __int128 divisor = PowerOfTen(scale - target);
    const bool negative = units < 0;
    // The division runs on the absolute value, so -9,975 rounds to -9,98 just as 9,975 rounds to
    // 9,98: 9975 / 10 leaves 5, and 5 x 2 reaches the divisor.
    const __int128 a = negative ? -units : units;
    __int128 q = a / divisor;
    if ((a % divisor) * 2 >= divisor) ++q;
    return negative ? -q : q;
}

// A count of hundredths or ten-thousandths as Currency; 0 beyond its range
// (no field of the window comes near it).
Currency FromUnits(__int128 units, int decimals)
{
    // Currency's raw value counts ten-thousandths, so 998 hundredths become 99800; decimals must
    // not exceed 4, as nothing is scaled down here.
    const __int128 raw = units * PowerOfTen(4 - decimals);
    // INT64_MIN is refused as well, which keeps the range symmetric around zero.
    if (raw > INT64_MAX || raw < -INT64_MAX) return Currency();
    return Currency::FromRaw(int64_t(raw));
}

Currency CentsOf(__int128 units, int scale)
{
    return FromUnits(RoundedTo(units, scale, 2), 2);
}

}  // namespace
}  // namespace fattelettr_rules

double WindowNumber(const QString& text)
{
    // Unlike ExactOf, this pattern asks for at least one digit, so "-" or "," alone gives 0.0; "12
    // pz" gives 12.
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

Currency WindowAmount(const QString& text)
{
    using namespace fattelettr_rules;
    // "1,00005" is 100005 at scale 5 and rounds to raw 10001, that is 1,0001.
    const Exact e = ExactOf(text);
    return FromUnits(RoundedTo(e.units, e.scale, 4), 4);
}

QString WindowAmountText(Currency value, int decimals)
{
    using namespace fattelettr_rules;
    decimals = std::clamp(decimals, 0, 4);
    const __int128 units = RoundedTo(value.raw(), 4, decimals);
    // The sign is taken after rounding, so -0,004 at 2 decimals prints "0,00"; it is put back by
    // hand because the whole part of -0,50 is 0 and carries none.
    const bool negative = units < 0;
    const __int128 a = negative ? -units : units;
    const __int128 divisor = PowerOfTen(decimals);
    QString text = QString::number(qint64(a / divisor));
    // The remainder is padded with zeros to the full width: 1,05 leaves 5, which has to print as
    // "05".
    if (decimals > 0)
        text += QLatin1Char(',') + QStringLiteral("%1").arg(qint64(a % divisor), decimals, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + text;
}

LineAmount ComputeEInvoiceLineAmount(const QString& quantity, const QString& unitPrice, const QString& percent,
                                     bool surcharge)
{
    using namespace fattelettr_rules;
    const Exact q = ExactOf(quantity), p = ExactOf(unitPrice), pct = ExactOf(percent);
    // gross = q x p; adjustment = gross x pct / 100; amount = gross x (100 -/+ pct) / 100.
    const __int128 gross = q.units * p.units;
    // 1000 x 0,017 gives gross 17000 at scale 3. With 2,5 % pct is 25 at scale 1 and hundred is
    // 1000, so the discounted amount is 17000 x 975 at scale 6 = 16,575, rounded to 16,58. The
    // adjustment, 0,425, becomes 0,43; taking that from 17,00 would give 16,57, so the amount must
    // not be derived from the rounded adjustment.
    const int grossScale = q.scale + p.scale;
    const __int128 hundred = 100 * PowerOfTen(pct.scale);
    LineAmount r;
    r.adjustment = CentsOf(gross * pct.units, grossScale + pct.scale + 2);
    r.amount = CentsOf(gross * (surcharge ? hundred + pct.units : hundred - pct.units), grossScale + pct.scale + 2);
    return r;
}

Currency EInvoiceVatHalfUp(Currency rate, Currency taxable)
{
    using namespace fattelettr_rules;
    // rate and taxable with four decimals each; the percentage adds two.
    return CentsOf(__int128(rate.raw()) * taxable.raw(), 10);
}

QList<EInvoiceSummary> BuildSummaryFromLines(const QList<EInvoiceLine>& lines, const EInvoicePensionFund& fund)
{
    struct Group {
        QString key;
        bool accessoryKind = false;
        // taxable includes the accessory amounts; accessory repeats their share for the row's
        // separate field.
        Currency accessory, taxable, rate;
        QString nature;
    };
    const auto natureCode = [](const QString& natureText) {
        return natureText.isEmpty() ? QStringLiteral("00") : EntryCode(natureText);
    };
    QList<Group> groups;
    for (const EInvoiceLine& l : lines) {
        const Currency amount = WindowAmount(l.Amount);
        const QString rateText = l.VatRate.trimmed();
        const QString natureText = l.NatureEntry.trimmed();
        const bool accessory = l.TypeEntry.trimmed().startsWith(QLatin1String("AC"));
        const QString key = rateText + QStringLiteral("  ") + natureCode(natureText) + QLatin1Char('|') +
                            (accessory ? QStringLiteral("AC") : QStringLiteral("00"));
        // Searching a list keeps the groups in order of first appearance, which a map sorted by
        // key would lose.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
        if (it != groups.end()) {
            if (accessory) it->accessory += amount;
            it->taxable += amount;
        } else {
            groups.push_back({key, accessory, accessory ? amount : Currency(), amount, WindowAmount(rateText),
                              natureText});
        }
    }
    const Currency contribution = WindowAmount(fund.Contribution);
    if (fund.Present && !contribution.IsZero()) {
        const Currency rate = WindowAmount(fund.VatRate);
        const QString natureText = fund.NatureEntry.trimmed();
        // The fund joins the first non-accessory group of its rate, compared as a number, so "4"
        // meets "4,00". The nature decides only at rate 0.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return !g.accessoryKind && g.rate == rate &&
                   (!rate.IsZero() || natureCode(g.nature) == natureCode(natureText));
        });
        // A group opened here has an empty key, which is enough because groups are no longer
        // looked up by key.
        if (it != groups.end())
            it->taxable += contribution;
        else
            groups.push_back({QString(), false, Currency(), contribution, rate, natureText});
    }
    QList<EInvoiceSummary> rows;
    for (const Group& g : groups) {
        EInvoiceSummary s;
        s.VatRate = WindowAmountText(g.rate, 2);
        s.NatureEntry = g.nature;
        s.AccessoryExpenses = g.accessory.IsZero() ? QString() : WindowAmountText(g.accessory, 2);
        s.Taxable = WindowAmountText(g.taxable, 2);
        // VAT is rounded once per group: three lines of 0,03 at 22 give 0,09 and a tax of 0,02,
        // where rounding each line would add up to 0,03.
        s.Tax = WindowAmountText(EInvoiceVatHalfUp(g.rate, g.taxable), 2);
        rows << s;
    }
    return rows;
}

Currency InvoiceTotal(Currency taxable, Currency vat, Currency withholding)
{
    return taxable + vat - withholding;
}

Currency PaymentAmountDue(const EInvoiceData& d)
{
    // The total is taken as the data states it, not summed again from the summary rows.
    Currency due = WindowAmount(d.Totals.Invoice);
    if (d.Document.SplitPayment) due -= WindowAmount(d.Totals.Vat);
    return due;
}

Currency ProposedPaymentAmount(const EInvoiceData& d)
{
    Currency due = PaymentAmountDue(d);
    for (const EInvoicePayment& p : d.Payments) due -= WindowAmount(p.Amount);
    return due > Currency() ? due : Currency();
}

QString PaymentRowsQuestion(const EInvoiceData& d)
{
    Currency rows;
    for (const EInvoicePayment& p : d.Payments) rows += WindowAmount(p.Amount);
    const Currency due = PaymentAmountDue(d);
    // With no payment rows the sum is zero, so any other amount due raises the question.
    if (rows == due) return QString();
    return QStringLiteral("Gli importi delle righe di pagamento sommano %1, ma l'importo da pagare è %2%3. "
                          "Generare ugualmente il file?")
        .arg(WindowAmountText(rows, 2), WindowAmountText(due, 2),
             d.Document.SplitPayment ? QStringLiteral(" (totale fattura meno l'IVA in scissione dei pagamenti)")
                                     : QString());
}

// The tests stop at the first failure, so their order decides which message the user sees. An
// empty rate reads as 0 and therefore needs a nature; only a zero price or amount is refused,
// negative ones pass.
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

// A rate above 0 goes with a tax and no nature, a rate of 0 with a nature and no tax; an empty tax
// counts as zero.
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

namespace fattelettr_rules {
namespace {

struct RateFigures {
    Currency taxable;
    Currency vat;
};

// Keys are amounts, not texts, so "22" and "22,00" add up under one rate. Rows of one rate with
// different natures merge too, since the registered rows have no nature to compare.
std::map<Currency, RateFigures> ByRate(const QList<EInvoiceSummary>& rows)
{
    std::map<Currency, RateFigures> out;
    for (const EInvoiceSummary& row : rows) {
        RateFigures& f = out[WindowAmount(row.VatRate)];
        f.taxable += WindowAmount(row.Taxable);
        f.vat += WindowAmount(row.Tax);
    }
    return out;
}

QString Differs(const QString& what, Currency file, Currency registered)
{
    return QStringLiteral("%1 %2 invece di %3").arg(what, WindowAmountText(file, 2), WindowAmountText(registered, 2));
}

}  // namespace
}  // namespace fattelettr_rules

QString RegisteredFiguresProblem(const EInvoiceData& d, const RegisteredFigures& r)
{
    using namespace fattelettr_rules;
    QStringList parts;
    const std::map<Currency, RateFigures> file = ByRate(d.Summaries), registered = ByRate(r.vatRows);
    // The union of both sides' rates, so a rate found only in the data or only in the registration
    // is compared as well; being sorted, it also fixes the order of the messages.
    std::set<Currency> rates;
    for (const auto& [rate, f] : file) rates.insert(rate);
    for (const auto& [rate, f] : registered) rates.insert(rate);
    Currency registeredVat;
    for (const auto& [rate, f] : registered) registeredVat += f.vat;
    for (const Currency& rate : rates) {
        const auto inFile = file.find(rate), inRegistration = registered.find(rate);
        // A rate missing on one side counts as zero there.
        const RateFigures f = inFile == file.end() ? RateFigures{} : inFile->second;
        const RateFigures g = inRegistration == registered.end() ? RateFigures{} : inRegistration->second;
        const QString label = QStringLiteral("aliquota %1: ").arg(WindowAmountText(rate, 2));
        if (f.taxable != g.taxable) parts << label + Differs(QStringLiteral("imponibile"), f.taxable, g.taxable);
        if (f.vat != g.vat) parts << label + Differs(QStringLiteral("IVA"), f.vat, g.vat);
    }
    // An amount left in an unticked withholding is ignored.
    const Currency withholding = d.Withholding.Present ? WindowAmount(d.Withholding.Amount) : Currency();
    if (withholding != WindowAmount(r.withholding))
        parts << Differs(QStringLiteral("ritenuta d'acconto"), withholding, WindowAmount(r.withholding));
    const Currency total = WindowAmount(d.Totals.Invoice), registeredTotal = WindowAmount(r.total);
    if (total != registeredTotal) parts << Differs(QStringLiteral("totale fattura"), total, registeredTotal);
    Currency payments;
    for (const EInvoicePayment& p : d.Payments) payments += WindowAmount(p.Amount);
    // The payments are held against the registered total and VAT, not the data's own: registered
    // 122,00 with VAT 22,00 asks for 100,00 when the payment is split.
    const Currency due = d.Document.SplitPayment ? registeredTotal - registeredVat : registeredTotal;
    if (payments != due) parts << Differs(QStringLiteral("pagamenti"), payments, due);
    if (parts.isEmpty()) return QString();
    return QStringLiteral("Gli importi del file non corrispondono a quelli registrati per %1 n. %2: %3. Il file non "
                          "può essere generato: caricare i dati e il riepilogo del documento registrato e "
                          "verificarli.")
        .arg(r.creditNote ? QStringLiteral("la nota di credito") : QStringLiteral("la fattura"))
        .arg(r.number)
        .arg(parts.join(QStringLiteral("; ")));
}

void TakeRegisteredVat(QList<EInvoiceSummary>& rows, const RegisteredFigures& r)
{
    using namespace fattelettr_rules;
    const std::map<Currency, RateFigures> registered = ByRate(r.vatRows);
    // Only a rate that one summary row carries whole.
    std::map<Currency, int> rowsOfRate;
    // Counted over all rows first, because the next loop has to know whether a later row shares
    // the rate.
    for (const EInvoiceSummary& row : rows) ++rowsOfRate[WindowAmount(row.VatRate)];
    for (EInvoiceSummary& row : rows) {
        const Currency rate = WindowAmount(row.VatRate);
        const auto it = registered.find(rate);
        if (it == registered.end() || rowsOfRate[rate] != 1 || rate.IsZero()) continue;
        // With 100,05 at 22 the computed tax is 22,01; if 22,02 was registered on the same taxable
        // amount, the row takes 22,02. A different taxable amount keeps the computed tax. Totals
        // worked out from the rows earlier are not updated here.
        if (WindowAmount(row.Taxable) == it->second.taxable) row.Tax = WindowAmountText(it->second.vat, 2);
    }
}
