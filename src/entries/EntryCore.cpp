/*
 * Computes and checks the values of an entry form: row VAT, sums, stored number, and the refusals
 * that stop a registration. CheckEntry is the main path; it tests amounts, dates, header, total,
 * balance and then the rows, and returns the first refusal, so later tests can build on earlier
 * ones. A refusal is a plain value that names the message and the field, and showing it is up to
 * the caller. No state is kept between calls.
 */
#include "entries/EntryCore.h"

#include "common/Dates.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"

Currency EntryRowVat(Currency taxable, double rate)
{
    return VatHalfUp(taxable, rate);
}

// No rows give 0. Overflow is not tested here; CheckEntryAmounts sets a watch around its call for
// that.
Currency SumEntryRows(const std::vector<EntryRowInput>& rows)
{
    Currency sum;
    for (const EntryRowInput& row : rows) sum += row.taxable + row.vat;
    return sum;
}

QString EntryNumberKey(const QString& number)
{
    const QString digits = number.trimmed();
    // Longer numbers go back uncut, so 123456 stays 123456, and the padding count below stays
    // positive. An empty number becomes 00000.
    if (digits.size() >= 5) return digits;
    return QString(5 - digits.size(), QLatin1Char('0')) + digits;
}

QString EntryRateText(double rate)
{
    return Str(rate);
}

QString EntryDefaultDocumentDate(const QString& documentDate, const QString& registrationDate,
                                 const QString& dateMask)
{
    if (documentDate.isEmpty() || documentDate == dateMask || documentDate == QLatin1String("__/__/____"))
        return registrationDate;
    return documentDate;
}

namespace {

// `row` counts from 0; -1 marks a refusal that concerns no single row.
EntryRefusal EntryError(const char* text, EntryFocus focus, int row = -1)
{
    EntryRefusal r;
    r.text = QString::fromUtf8(text);
    r.title = QStringLiteral("Errore");
    r.focus = focus;
    r.row = row;
    return r;
}

bool EntryCodeEmpty(const EntryRowInput& row) { return row.vatCode.trimmed().isEmpty(); }

}  // namespace

std::optional<EntryRefusal> CheckEntryAmounts(const EntryInput& input)
{
    auto refusal = [](const QString& text, EntryFocus focus, int row) {
        EntryRefusal r;
        r.text = text;
        r.title = ValueRefusalTitle();
        r.focus = focus;
        r.row = row;
        return std::optional<EntryRefusal>(r);
    };
    if (auto r = AmountRefusal(input.total, {QStringLiteral("l'importo del documento")}))
        return refusal(*r, EntryFocus::Total, -1);
    for (int i = 0; i < int(input.rows.size()); ++i) {
        const EntryRowInput& row = input.rows[i];
        // The message counts rows from 1 and the refusal from 0: the third row is "riga 3" with
        // row 2.
        if (auto r = AmountRefusal(row.taxable, {QStringLiteral("l'imponibile della riga %1").arg(i + 1)}))
            return refusal(*r, EntryFocus::RowTaxable, i);
        // EntryFocus has no value for the VAT field, so the focus goes to the taxable amount of
        // the same row.
        if (auto r = AmountRefusal(row.vat, {QStringLiteral("l'IVA della riga %1").arg(i + 1)}))
            return refusal(*r, EntryFocus::RowTaxable, i);
    }
    const QString sum = QStringLiteral("la somma delle righe");
    // Must exist before the sum is made in order to notice its overflow. That test comes before
    // the limit test, since an overflowed sum could fall back within the limit.
    CurrencyOverflowWatch watch;
    const Currency rows = SumEntryRows(input.rows);
    if (watch.Overflowed()) return refusal(OverflowRefusal(sum), EntryFocus::Unchanged, -1);
    if (auto r = AmountRefusal(rows, {sum})) return refusal(*r, EntryFocus::Unchanged, -1);
    return std::nullopt;
}

// Focus and row keep their defaults, because an amount about to be written need not match a field
// on the form.
std::optional<EntryRefusal> EntryWrittenAmountRefusal(double value, const QString& what)
{
    if (auto r = AmountRefusal(value, {what})) {
        EntryRefusal refusal;
        refusal.text = *r;
        refusal.title = ValueRefusalTitle();
        return refusal;
    }
    return std::nullopt;
}

EntryRefusal InvalidEntryDateRefusal(EntryFocus date)
{
    EntryRefusal r;
    r.text = InvalidDateMessage();
    r.title = QStringLiteral("Errore");
    r.focus = date;
    return r;
}

std::optional<EntryRefusal> CheckEntryDates(const EntryInput& input, bool documentDate)
{
    if (!IsStorableDate(input.registrationDate, true)) return InvalidEntryDateRefusal(EntryFocus::RegistrationDate);
    if (documentDate && !IsStorableDate(input.documentDate)) return InvalidEntryDateRefusal(EntryFocus::DocumentDate);
    return std::nullopt;
}

std::optional<EntryRefusal> CheckEntry(const EntryFormConfig& config, const EntryInput& input,
                                       const std::function<bool(const QString&)>& numberTaken)
{
    // The amounts go first because the balance further down adds them up again, without a watch,
    // and relies on their being within the limits.
    if (auto r = CheckEntryAmounts(input)) return r;
    if (auto r = CheckEntryDates(input, config.documentHeader)) return r;
    // Registering on the day of the document passes; an earlier day is refused.
    if (ConvertDateToKey(input.registrationDate) < ConvertDateToKey(input.documentDate)) {
        EntryRefusal r;
        r.text = QStringLiteral("La data di registrazione è precedente alla data del documento");
        return r;
    }
    if (!config.partyKind.isEmpty() && input.party.isEmpty()) {
        EntryRefusal r = EntryError("", EntryFocus::Party);
        r.text = config.partyMissing;
        return r;
    }
    // An empty number or one of zeros counts as missing. Caught here, it is not looked up below as
    // 00000.
    if (config.documentHeader && Val(input.number) == 0)
        return EntryError("NON E' STATO INSERITO IL NUMERO DEL DOCUMENTO", EntryFocus::Number);
    // An empty function skips the lookup. Otherwise the padded key is asked for, so a typed 7 is
    // compared as 00007.
    if (config.documentHeader && numberTaken && numberTaken(EntryNumberKey(input.number))) {
        EntryRefusal r = EntryError("", EntryFocus::Number);
        r.text = config.numberTaken;
        return r;
    }

    switch (config.totalCheck) {
    case EntryTotalCheck::AnyTaxable: {
        bool any = false;
        // Rows are looked at singly, not summed: 100 and -100 cancel out but still count as
        // entered.
        for (const EntryRowInput& row : input.rows) any = any || !row.taxable.IsZero();
        if (!any) {
            EntryRefusal r = EntryError("Non è stato inserito nessun imponibile", EntryFocus::Unchanged);
            r.beep = false;
            return r;
        }
        break;
    }
    case EntryTotalCheck::TotalRequired:
        if (input.total.IsZero() || input.totalText.trimmed().isEmpty())
            return EntryError("NON E' STATO INSERITO L'IMPORTO DELLA FATTURA", EntryFocus::Total);
        break;
    case EntryTotalCheck::None:
        break;
    }

    // The gap between total and rows: 122,00 against 100,00 + 22,00 gives 0 and passes, while
    // 120,00 is refused with 2.00 as the message. The sign is dropped before rounding, so a gap
    // rounds alike in both directions.
    Currency difference = input.total - SumEntryRows(input.rows);
    if (difference < Currency()) difference = -difference;
    difference = RoundHalfUpCents(difference);
    if (!difference.IsZero()) {
        EntryRefusal r;
        r.text = Format(difference, QStringLiteral("#0.00"));
        r.title = QStringLiteral("SBILANCIO");
        return r;
    }

    for (int i = 0; i < int(input.rows.size()); ++i) {
        const EntryRowInput& row = input.rows[i];
        // Amounts are tested for "not zero": a negative amount needs its
        // account and its code as much as a positive one.
        const bool taxable = !row.taxable.IsZero();
        const bool vat = !row.vat.IsZero();
        // The first two tests leave rows with both account and taxable amount, or with neither. A
        // row holding just a VAT amount gets past them and is stopped at the missing account. A
        // blank row passes.
        if (config.rowChecks == EntryRowChecks::WithAccount) {
            const bool account = !row.account.isEmpty();
            if (account && !taxable)
                return EntryError("E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", EntryFocus::RowTaxable, i);
            if (!account && taxable)
                return EntryError("E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", EntryFocus::RowAccount, i);
            if (taxable && EntryCodeEmpty(row))
                return EntryError("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", EntryFocus::RowVatCode, i);
            if (vat && !account)
                return EntryError("E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", EntryFocus::RowAccount, i);
            if (vat && EntryCodeEmpty(row))
                return EntryError("E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", EntryFocus::RowVatCode, i);
        } else if (config.rowChecks == EntryRowChecks::WithoutAccount) {
            if (taxable && EntryCodeEmpty(row))
                return EntryError("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", EntryFocus::RowVatCode, i);
            // A code alone is refused too, so a row with code 22 and no taxable amount does not
            // get through.
            if (!EntryCodeEmpty(row) && !taxable)
                return EntryError("NON E' STATO INSERITO L'IMPONIBILE", EntryFocus::Unchanged, i);
            if (vat && EntryCodeEmpty(row))
                return EntryError("E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", EntryFocus::RowVatCode, i);
        }
    }
    return std::nullopt;
}

std::optional<Currency> EntryAmountToSplit(Currency shown, const std::optional<EntryRowSplit>& last,
                                           const std::optional<EntryComputedRate>& computed, const QString& code,
                                           double rate)
{
    // With no earlier split, or once the field has been edited, the amount shown is a fresh one
    // that includes VAT and is split as it stands.
    if (!last || last->taxable != shown) return shown;
    // Code and rate must both match, so a code whose rate has changed since is split again.
    const bool stands = last->code == code && computed && computed->code == code && computed->rate == rate;
    if (stands) return std::nullopt;
    // With 122 typed and split at 22 % the field shows 100. A change to a 10 % code has to split
    // 122 again; splitting 100 would take VAT out twice.
    return last->typed;
}
