/*
 * Builds the VAT settlement of a month, a quarter or a whole year as printable text lines plus the
 * amounts behind them. Register rows are filtered by period and summed into 25 slots that run
 * parallel to the code table; the section printers turn those sums into lines, and some of their
 * totals feed the final balance. Takings VAT comes either from the takings register or from a
 * ventilation, which spreads a given takings amount over the rates of the purchases. The balance
 * starts from a stored earlier balance, and a definitive run hands back the slot and amount to
 * store, since nothing here writes to an archive.
 */
#include "vat/SettlementComputation.h"

#include "common/Currency.h"
#include "common/VbFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kSettlementMonthNames[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                               "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

// The headings end where the amounts end: "Imponibile" at column 31 (17 + 14) and "Imposta" at
// column 45 (17 + 14 + 14), as SettlementCodeLine pads them. Changing a width there means changing
// the spaces here.
const QString kSettlementRateHeading = QStringLiteral("Aliquota             Imponibile       Imposta");
// Ends "Imponibile" at column 29, matching the exempt rows' 15 for the description plus 14 for the
// amount.
const QString kSettlementExemptHeading = QStringLiteral("Articolo           Imponibile  ");

// U+00AF is a line at the top of the character cell, so a rule reads as an underline of the row
// printed above it.
QString SettlementRule(int length) { return QString(length, QChar(0x00AF)); }

// An amount of a section row or total: empty when 0.
QString SettlementSectionAmount(Currency v) { return v.IsZero() ? QString() : FormatAmount(v); }

// The callers pass labels of 19 characters, so with the 15 of the amount the summary rows all end
// at column 34.
QString SettlementSummaryLine(const QString& label, Currency amount)
{
    return label + SettlementRight(FormatAmount(amount), 15);
}
QString SettlementSummaryLine(const QString& label, double amount)
{
    return label + SettlementRight(FormatAmount(amount), 15);
}

// Used where the label already says credit or debit, so that the amount is printed without its
// sign.
Currency SettlementAbs(Currency v) { return v < Currency() ? -v : v; }

// Index k here is slot k of the SettlementCodeTable the sums were made with; sums are meaningless
// beside another table. The braces start each amount at zero.
struct SettlementSums {
    std::array<Currency, 25> taxable{};
    std::array<Currency, 25> vat{};
};

// Adds a row to every slot whose code equals the row's, upper case on both sides.
void AddToSettlementSlots(const SettlementCodeTable& table, SettlementSums& sums, const QString& code,
                        Currency taxable, Currency vat)
{
    for (int k = 0; k < 25; ++k) {
        // Free slots have an empty code and must not take part in the match.
        if (table[k].code.isEmpty()) continue;
        if (table[k].code.compare(code, Qt::CaseInsensitive) == 0) {
            sums.taxable[k] += taxable;
            sums.vat[k] += vat;
        }
    }
}

// Rows without a code or outside the period are left out. A row whose code is in no slot adds to
// nothing, which is why ComputeSettlement names such codes separately.
SettlementSums SettlementSumRegister(const SettlementCodeTable& table, const std::vector<SettlementRow>& rows,
                           const SettlementOptions& options)
{
    SettlementSums sums;
    for (const SettlementRow& r : rows) {
        if (r.vatCode.isEmpty()) continue;
        if (!InSettlementPeriod(options, r.month)) continue;
        // Each row is converted before it is added, so the summing is done in Currency and not in
        // double.
        AddToSettlementSlots(table, sums, r.vatCode, Currency::FromDouble(r.taxable), Currency::FromDouble(r.vat));
    }
    return sums;
}

// Lays out 4 + 13 + 14 + 14 = 45 columns, the description after them. A zero amount leaves its
// column blank but keeps its width.
QString SettlementCodeLine(const SettlementCode& c, Currency taxable, Currency vat, bool description)
{
    QString line = SettlementLeft(SettlementRateText(c.rate), 4) + QString(13, ' ') +
                   SettlementRight(SettlementSectionAmount(taxable), 14) + SettlementRight(SettlementSectionAmount(vat), 14);
    if (description) line += QStringLiteral("  ") + c.description;
    return line;
}

QString SettlementTotalsLine(Currency taxable, Currency vat)
{
    return QString(17, ' ') + SettlementRight(SettlementSectionAmount(taxable), 14) + SettlementRight(SettlementSectionAmount(vat), 14);
}

// Rate rows of one kind; answers the VAT total.
Currency AppendSettlementRateRows(QStringList& out, const SettlementCodeTable& table, const SettlementSums& s,
                        bool (*wanted)(const SettlementCode&), const QString& shortRule, bool descriptions)
{
    Currency totalTaxable, totalVat;
    for (int k = 0; k < 25; ++k) {
        const SettlementCode& c = table[k];
        if (c.code.isEmpty()) continue;
        // A slot is dropped when both amounts are zero; a taxable amount with zero VAT still gets
        // its row.
        if (s.taxable[k].IsZero() && s.vat[k].IsZero()) continue;
        if (!wanted(c)) continue;
        out << SettlementCodeLine(c, s.taxable[k], s.vat[k], descriptions);
        totalTaxable += s.taxable[k];
        totalVat += s.vat[k];
    }
    // The totals cover just the rows printed above them, because they are added up in the same
    // loop after the same tests.
    out << shortRule << SettlementTotalsLine(totalTaxable, totalVat) << shortRule;
    return totalVat;
}

// Takes the slots with rate 0 and shows their taxable amount alone. It answers no total, since
// these rows do not enter the balance.
void AppendSettlementExemptRows(QStringList& out, const SettlementCodeTable& table, const SettlementSums& s,
                      const QString& shortRule)
{
    out << QStringLiteral("ESENTE - NON SOGGETTO") << kSettlementExemptHeading;
    Currency total;
    for (int k = 0; k < 25; ++k) {
        const SettlementCode& c = table[k];
        if (c.code.isEmpty() || c.rate != 0 || s.taxable[k].IsZero()) continue;
        out << SettlementLeft(c.description, 15) + SettlementRight(SettlementSectionAmount(s.taxable[k]), 14);
        total += s.taxable[k];
    }
    out << shortRule << QString(15, ' ') + SettlementRight(SettlementSectionAmount(total), 14) << shortRule << QStringLiteral(" ")
        << QStringLiteral(" ");
}

// This test and the next split the codes with a rate between the two purchase sections, so a
// purchase slot is not printed in both. Only this section's VAT total goes on to the balance.
bool SettlementDeductibleRate(const SettlementCode& c) { return c.rate != 0 && c.nonDeductible <= 0; }
bool SettlementNonDeductibleRate(const SettlementCode& c) { return c.rate != 0 && c.nonDeductible > 0; }
// The non-deductible mark concerns purchases only: every sale with a rate is
// sales VAT.
bool SettlementSalesRate(const SettlementCode& c) { return c.rate != 0; }

}  // namespace

// Words the warning for one code or for several. With `final` it also says that the definitive
// settlement was not carried out, so the caller must pass true just when it has really stopped
// that run.
QString CodesNotInTableMessage(const QStringList& codes, bool final)
{
    QString text = (codes.size() == 1 ? QStringLiteral("Il codice IVA ") : QStringLiteral("I codici IVA ")) +
                   codes.join(QStringLiteral(", ")) +
                   (codes.size() == 1 ? QStringLiteral(" delle registrazioni del periodo non è nella tabella dei codici IVA: "
                                                       "i loro importi non sono compresi nella liquidazione.")
                                      : QStringLiteral(" delle registrazioni del periodo non sono nella tabella dei codici "
                                                       "IVA: i loro importi non sono compresi nella liquidazione."));
    if (final)
        text += QStringLiteral("\nLa liquidazione definitiva non è stata eseguita: inserire i codici nella tabella e "
                               "ripeterla.");
    return text;
}

// Expects at least one register name: an empty list takes the plural wording and would leave a gap
// where the names belong.
QString RegistersNotReadMessage(const QStringList& registers)
{
    return (registers.size() == 1 ? QStringLiteral("Il ") + registers.first() +
                                        QStringLiteral(" non si è potuto leggere per intero")
                                  : QStringLiteral("I ") + registers.join(QStringLiteral(", ")) +
                                        QStringLiteral(" non si sono potuti leggere per intero")) +
           QStringLiteral(": la liquidazione non è stata eseguita né stampata. Ripeterla; se il messaggio torna, "
                          "verificare gli archivi.");
}

QString VentilationBaseMessage()
{
    return QStringLiteral(
        "Ventilazione non eseguita: gli acquisti da ripartire hanno un totale pari a zero o negativo. "
        "L'iva dei corrispettivi è stata posta a zero.");
}

// Pads on the left and never cuts: a text longer than the width is kept whole and pushes the rest
// of its line to the right. "12" in width 5 becomes three spaces and "12".
QString SettlementRight(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), ' ') + text;
}

QString SettlementLeft(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), ' ');
}

// The 'g' format drops trailing zeros, so 22.0 prints as "22" and 5.5 as "5.5", which fits the 4
// columns given to the rate.
QString SettlementRateText(double rate) { return QString::number(rate, 'g', 15); }

bool SettlementNeedsTakingsAmount(const SettlementOptions& options)
{
    // Written as a negated comparison, so zero, negative and not-a-number amounts all count as
    // missing.
    return options.ventilation && !(options.takingsAmount > 0);
}

// Slots count from 1. Month 5 starts from slot 4 and quarter 3 from slot 2; the first period of
// the year, and the yearly settlement, start from slot 13.
int PreviousBalanceSlot(const SettlementOptions& options)
{
    switch (options.kind) {
    case SettlementPeriodKind::Monthly: return options.month <= 1 ? 13 : options.month - 1;
    case SettlementPeriodKind::Quarterly: return options.quarter <= 1 ? 13 : options.quarter - 1;
    case SettlementPeriodKind::Year: break;
    }
    return 13;
}

// Months and quarters share the low slots: quarter 2 and February both use slot 2. For the yearly
// kind the answer is simply the month, and ComputeSettlement returns before asking for it.
int PeriodSlot(const SettlementOptions& options)
{
    return options.kind == SettlementPeriodKind::Quarterly ? options.quarter : options.month;
}

namespace {

// "01".."12": the month texts of the registers.
QLatin1StringView SettlementMonthText(int month)
{
    // The texts are static, so the returned view stays valid. Months outside 1 to 12 are clamped:
    // 0 gives "01" and 15 gives "12".
    static const char* const texts[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
    return QLatin1StringView(texts[std::clamp(month, 1, 12) - 1]);
}

}  // namespace

// The month must match as two-digit text: "3" is not "03" and falls outside a monthly or quarterly
// period. The yearly kind accepts every row, even one with an empty month.
bool InSettlementPeriod(const SettlementOptions& options, const QString& month)
{
    switch (options.kind) {
    case SettlementPeriodKind::Monthly: return month == SettlementMonthText(options.month);
    case SettlementPeriodKind::Quarterly:
        // Quarter 2 runs from 3 * 2 - 2 = 4 to 6, thus "04", "05" and "06".
        for (int m = 3 * options.quarter - 2; m <= 3 * options.quarter; ++m)
            if (month == SettlementMonthText(m)) return true;
        return false;
    case SettlementPeriodKind::Year: return true;
    }
    return false;
}

// Unlike InSettlementPeriod this is cumulative: the purchases to spread run from the start of the
// year to the end of the period. For quarter 2 the test is month < 7, so January to June count.
bool InVentilationPeriod(const SettlementOptions& options, const QString& month)
{
    switch (options.kind) {
    // Text order equals month order only because the months have two digits: "02" sorts before
    // "10", while "2" would not.
    case SettlementPeriodKind::Monthly: return QStringView(month).compare(SettlementMonthText(options.month)) <= 0;
    case SettlementPeriodKind::Quarterly: return Val(month) < 3 * options.quarter + 1;
    case SettlementPeriodKind::Year: return true;
    }
    return false;
}

// Answers the first matching slot, or -1. It compares as AddToSettlementSlots does, so a code
// found here is also one that gets summed.
int FindSlotIgnoringCase(const SettlementCodeTable& table, const QString& code)
{
    for (int k = 0; k < 25; ++k)
        if (!table[k].code.isEmpty() && table[k].code.compare(code, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

// Case counts here: "a1" does not find "A1". The ventilation uses this stricter lookup before it
// adds a row.
int FindSlotExact(const SettlementCodeTable& table, const QString& code)
{
    for (int k = 0; k < 25; ++k)
        if (!table[k].code.isEmpty() && table[k].code == code) return k;
    return -1;
}

// Spreads the takings over the slots in proportion to their purchases, VAT included, then takes
// the VAT out of each share. With 100 + 22 at 22%, 80 + 8 at 10% and takings of 2100, the base is
// 210: the shares are 1220 and 880, the taxable amounts 1000 and 800, the VAT 220 and 80, in total
// 300.
VentilationOutcome Ventilate(const SettlementCodeTable& table, const std::array<double, 25>& taxable,
                             const std::array<double, 25>& vat, double takingsAmount)
{
    VentilationOutcome out;
    Currency VentilationBase;
    bool anyPositive = false;
    for (int k = 0; k < 25; ++k) {
        VentilationBase += Currency::FromDouble(taxable[k]) + Currency::FromDouble(vat[k]);
        if (taxable[k] > 0) anyPositive = true;
    }
    // No positive taxable amount means nothing to spread: the outcome is empty and the base is not
    // reported as invalid. This test must stay before the next one, which would otherwise flag a
    // period without purchases.
    if (!anyPositive) return out;
    // Reached when returns outweigh the purchases, for example 122 in one slot and -244 in
    // another. The exit also keeps the division below away from a zero base.
    if (VentilationBase <= Currency()) {
        out.baseInvalid = true;
        return out;
    }
    const double baseValue = VentilationBase.ToDouble();
    Currency total;
    for (int k = 0; k < 25; ++k) {
        if (!(taxable[k] > 0)) continue;
        const double rate = table[k].rate;
        const double gross = (vat[k] + taxable[k]) * takingsAmount / baseValue;
        VentilationRow row;
        row.VentilatedRate = rate;
        row.VentilatedTaxable = gross / ((rate + 100) / 100);
        // The VAT is rounded to cents per rate before it is added, so the total equals the sum of
        // the rounded rows.
        const Currency v = RoundHalfUpCents(Currency::FromDouble(row.VentilatedTaxable * rate / 100));
        row.VentilatedVat = v.ToDouble();
        total += v;
        out.rows.push_back(row);
    }
    out.VentilatedVatTotal = total.ToDouble();
    return out;
}

// Prints the sections in order while collecting their VAT totals, then rounds, applies the
// pro-rata and works out the balance. Problems come back as data in the result (codesNotInTable,
// unknownVentilationCodes, ventilationBaseInvalid) and do not stop the computation; the caller
// decides what to do with them.
SettlementResult ComputeSettlement(const SettlementCodeTable& table, const std::vector<SettlementRow>& purchases,
                                   const std::vector<SettlementRow>& sales,
                                   const std::vector<SettlementRow>& takings,
                                   const std::optional<SettlementBalances>& balances,
                                   const SettlementOptions& options)
{
    SettlementResult res;
    QStringList& out = res.lines;
    const bool yearly = options.kind == SettlementPeriodKind::Year;

    // Rows of the period whose code the table lacks: named, never summed
    // away without a word.
    const auto notInTable = [&](const std::vector<SettlementRow>& rows, const QString& registerName) {
        for (const SettlementRow& r : rows) {
            if (r.vatCode.isEmpty() || !InSettlementPeriod(options, r.month)) continue;
            if (FindSlotIgnoringCase(table, r.vatCode) >= 0) continue;
            const QString entry = QStringLiteral("«%1» (%2)").arg(r.vatCode.trimmed(), registerName);
            // The entry includes the register's name, so a code missing in purchases and in sales
            // is listed once for each, however many rows carry it.
            if (!res.codesNotInTable.contains(entry)) res.codesNotInTable << entry;
        }
    };
    // With the ventilation the purchases' codes are looked up, and a missing
    // one reported, by the ventilation itself (unknownVentilationCodes).
    if (!options.ventilation) notInTable(purchases, QStringLiteral("registro IVA acquisti"));
    notInTable(sales, QStringLiteral("registro IVA vendite"));
    // With the ventilation the takings register is not summed at all, the takings coming from
    // options.takingsAmount, so its codes do not matter.
    if (!options.ventilation) notInTable(takings, QStringLiteral("registro IVA corrispettivi"));
    const QString longRule = SettlementRule(95);
    const QString shortRule = SettlementRule(options.descriptions ? 65 : 50);

    // Heading.
    QString title;
    if (yearly) {
        title = QString(35, ' ') + QStringLiteral("LIQUIDAZIONE IVA Anno: ") + options.workingYear;
    } else if (options.kind == SettlementPeriodKind::Monthly) {
        const int m = std::clamp(options.month, 1, 12);
        title = QString(28, ' ') + QStringLiteral("LIQUIDAZIONE IVA  Mese: ") +
                QString::fromUtf8(kSettlementMonthNames[m - 1]) + QStringLiteral("  Anno: ") + options.workingYear;
    } else {
        title = QString(28, ' ') + QStringLiteral("LIQUIDAZIONE IVA  %1° Trimestre").arg(options.quarter) +
                QStringLiteral("  Anno: ") + options.workingYear;
    }
    if (!yearly)
        for (int i = 0; i < options.skipLines; ++i) out << QString();
    out << longRule << title;
    // Four lines go out even without the company heading, left blank, so the body starts at the
    // same height either way. value(i) gives an empty text when a company line is absent.
    for (int i = 0; i < 4; ++i) {
        QString line;
        if (options.companyHeading) {
            line = options.companyLines.value(i);
            if (i == 3) line = QStringLiteral("P.IVA ") + line;
        }
        out << line;
    }
    out << longRule << QStringLiteral(" ");

    const QString twoBlanks = QStringLiteral("  ");

    // Purchases.
    SettlementSums p = SettlementSumRegister(table, purchases, options);
    out << QStringLiteral("                   IVA ACQUISTI") << shortRule << QStringLiteral("IVA NORMALE") << kSettlementRateHeading;
    // The returned VAT is kept for the balance; the total of the non-deductible section further
    // down is printed and then dropped.
    const Currency purchaseVat = AppendSettlementRateRows(out, table, p, &SettlementDeductibleRate, shortRule, options.descriptions);
    if (yearly) out << twoBlanks;
    out << QStringLiteral("IVA INDETRAIBILE") << kSettlementRateHeading;
    AppendSettlementRateRows(out, table, p, &SettlementNonDeductibleRate, shortRule, options.descriptions);
    if (yearly) out << twoBlanks;
    AppendSettlementExemptRows(out, table, p, shortRule);

    // Sales.
    SettlementSums s = SettlementSumRegister(table, sales, options);
    out << QStringLiteral("                   IVA VENDITE ") << shortRule << QStringLiteral("IVA NORMALE") << kSettlementRateHeading;
    const Currency salesVat = AppendSettlementRateRows(out, table, s, &SettlementSalesRate, shortRule, options.descriptions);
    if (yearly) out << twoBlanks;
    AppendSettlementExemptRows(out, table, s, shortRule);

    // Takings, or their ventilation.
    Currency takingsVat;
    if (!options.ventilation) {
        SettlementSums t = SettlementSumRegister(table, takings, options);
        out << QStringLiteral("                  CORRISPETTIVI") << shortRule << kSettlementRateHeading;
        Currency totalTaxable, totalVat;
        for (int k = 0; k < 25; ++k) {
            const SettlementCode& c = table[k];
            if (c.code.isEmpty() || (t.taxable[k].IsZero() && t.vat[k].IsZero())) continue;
            // Rated and exempt codes share one list here. The description is padded to 17, the
            // same as the 4 + 13 of a rate row, so the amounts stay in line.
            if (c.rate != 0)
                out << SettlementCodeLine(c, t.taxable[k], t.vat[k], false);
            else
                out << SettlementLeft(c.description, 17) + SettlementRight(SettlementSectionAmount(t.taxable[k]), 14) +
                           SettlementRight(SettlementSectionAmount(t.vat[k]), 14);
            totalTaxable += t.taxable[k];
            totalVat += t.vat[k];
        }
        out << shortRule << SettlementTotalsLine(totalTaxable, totalVat) << shortRule << twoBlanks;
        takingsVat = totalVat;
    } else {
        std::array<double, 25> vt{}, vv{};
        SettlementSums v;
        for (const SettlementRow& r : purchases) {
            if (r.vatCode.isEmpty() || !InVentilationPeriod(options, r.month)) continue;
            const int found = FindSlotExact(table, r.vatCode);
            if (found < 0) {
                res.unknownVentilationCodes << r.vatCode;
                continue;
            }
            const SettlementCode& c = table[found];
            // Only fully deductible codes with a positive rate take part in the spreading; the
            // operator's excluded codes are then left out by exact text.
            if (c.nonDeductible != 0 || !(c.rate > 0)) continue;
            bool excluded = false;
            for (const QString& x : options.excludedCodes)
                if (!x.isEmpty() && x == r.vatCode) excluded = true;
            if (excluded) continue;
            AddToSettlementSlots(table, v, r.vatCode, Currency::FromDouble(r.taxable), Currency::FromDouble(r.vat));
        }
        // Ventilate works in double, so the exact sums are converted once, after all rows have
        // been added.
        for (int k = 0; k < 25; ++k) {
            vt[k] = v.taxable[k].ToDouble();
            vv[k] = v.vat[k].ToDouble();
        }
        const VentilationOutcome vent = Ventilate(table, vt, vv, options.takingsAmount);
        res.ventilationBaseInvalid = vent.baseInvalid;
        out << QStringLiteral("           VENTILAZIONE IVA CORRISPETTIVI") << shortRule
            << QStringLiteral("Aliquota                Imposta");
        for (const VentilationRow& row : vent.rows) {
            // A rate whose share rounds to 0.00 gets no row; leaving it out does not change the
            // total.
            if (!(row.VentilatedVat > 0)) continue;
            out << SettlementLeft(SettlementRateText(row.VentilatedRate), 4) + QString(13, ' ') +
                       SettlementRight(FormatAmount(row.VentilatedVat), 14);
        }
        // When the base is invalid or there was nothing to spread, this total is zero and the
        // settlement goes on without takings VAT.
        takingsVat = Currency::FromDouble(vent.VentilatedVatTotal);
        out << shortRule
            << QString(17, ' ') +
                   SettlementRight(yearly ? FormatAmount(takingsVat) : SettlementSectionAmount(takingsVat), 14)
            << QStringLiteral(" ") << QStringLiteral(" ");
    }

    // Whole euro, deductible VAT and pro-rata.
    const Currency half = Currency::FromCents(50);
    Currency pv = purchaseVat, sv = salesVat, tv = takingsVat;
    // Adding 0.50 and taking Int rounds to the whole euro: 100.50 becomes 101, while 100.49
    // becomes 100.99 and then 100. Each total is rounded before the balance, so the balance agrees
    // with the printed figures.
    if (options.wholeEuro) {
        pv = Int(pv + half);
        sv = Int(sv + half);
        tv = Int(tv + half);
    }
    Currency deductible = pv;
    // With whole euro the percentage works on the rounded VAT and its result is rounded again: 80%
    // of 1234 is 987.20, then 987. Without pro-rata all of the purchase VAT is deductible.
    if (options.proRata) {
        deductible = Currency::FromDouble(options.proRataPercent * pv.ToDouble() / 100);
        deductible = RoundHalfUpCents(deductible);
        if (options.wholeEuro) deductible = Int(deductible + half);
    }

    // Previous balance.
    Currency previous;
    // Slots count from 1 and the array from 0, hence the - 1. Without stored balances the
    // settlement starts from zero.
    if (balances) previous = Currency::FromDouble((*balances)[PreviousBalanceSlot(options) - 1]);

    out << SettlementSummaryLine(previous >= Currency() ? QStringLiteral("Credito precedente:") : QStringLiteral("Debito precedente :"),
                       SettlementAbs(previous));
    out << SettlementSummaryLine(QStringLiteral("Iva acquisti:      "), pv);
    // 9 + 3 + 1 + 21 characters make 34, the width of the other summary rows.
    if (options.proRata)
        out << QStringLiteral("Pro-rata ") + SettlementRight(Format(options.proRataPercent, QStringLiteral("##0")), 3) +
                   QStringLiteral("%") + SettlementRight(FormatAmount(deductible), 21);
    out << SettlementSummaryLine(QStringLiteral("Iva vendite:       "), sv);
    out << SettlementSummaryLine(QStringLiteral("Iva corrispettivi: "), tv);
    out << shortRule;

    // Positive is a credit, negative a debt. A previous credit of 100 and deductible VAT of 500,
    // less sales VAT of 900 and takings VAT of 50, give -350, printed as a debt of 350.
    const Currency balance = previous + deductible - sv - tv;
    out << SettlementSummaryLine(balance >= Currency() ? QStringLiteral("Iva a credito:     ") : QStringLiteral("Iva a debito:      "),
                       SettlementAbs(balance));

    res.purchaseVat = pv.ToDouble();
    res.salesVat = sv.ToDouble();
    res.takingsVat = tv.ToDouble();
    res.PreviousBalance = previous.ToDouble();
    res.deductibleVat = deductible.ToDouble();
    res.balance = balance.ToDouble();

    // The yearly settlement ends here: it has no interest and no notes, and it never asks for a
    // balance to be stored, even when definitive is set.
    if (yearly) {
        out << shortRule << QStringLiteral(" ");
        return res;
    }

    const double debt = std::fabs(res.balance);
    // Interest needs a quarterly period and a debt strictly above the minimum. It is added to the
    // printed total but not to res.balance: at 1% a debt of 1000 gives 10 and a total of 1010,
    // while the balance stays -1000.
    if (options.interest && options.kind == SettlementPeriodKind::Quarterly && options.interestPercent > 0 &&
        balance < Currency() && debt > options.MinimumVatDebt) {
        res.Interest = options.interestPercent * debt / 100;
        res.interestApplied = true;
        const double TotalDebt = res.Interest + debt;
        out << SettlementSummaryLine(QStringLiteral("Interessi:         "), res.Interest) << shortRule
            << SettlementSummaryLine(QStringLiteral("Totale a debito:   "), TotalDebt);
    }
    out << shortRule << QStringLiteral(" ") << options.note1 << options.note2;

    // Without loaded balances storeSlot and storeAmount keep their initial values, even on a
    // definitive run.
    if (options.definitive && balances) {
        // A credit, or a debt below the minimum, is carried on. With a minimum of 100, a balance
        // of -60 is stored as -60 and enters the next period, while -250, or exactly -100, stores
        // 0.
        res.storeSlot = PeriodSlot(options);
        // A payable debt is paid in the period: nothing is carried, and a
        // credit stored by an earlier final run of the period is cleared.
        res.storeAmount = (res.balance > 0 || debt < options.MinimumVatDebt) ? res.balance : 0.0;
    }
    return res;
}
