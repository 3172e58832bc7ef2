/*
 * Checks, plans, writes, reloads and deletes takings registrations in the VAT register, and splits
 * VAT-inclusive amounts. RegisterTakings checks amounts, lines and date, has PlanTakings turn the
 * entry into records, and then writes them as one group under counter "iv". The lookups made while
 * planning are repeated inside the group, because another workstation may have changed the
 * archives in between. Register rows hold the figures, while typed rows hold the texts, from which
 * LoadTakings refills the lines. The archive calls made directly here put their failure in the
 * shared ArchiveStatus before reporting it.
 */
#include "entries/TakingsRegistration.h"

#include "archive/VatRegisters.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "common/Dates.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "entries/EntryWrite.h"

#include <cmath>

namespace {

namespace takingsat {
// Positions handed to the error reports and the posting helpers. RowInsert also serves for failed
// reads and deletions of register rows, not just insertions.
constexpr int CounterRead = 295;
constexpr int CounterWrite = 296;
constexpr int RowInsert = 297;
constexpr int TypedRead = 298;
constexpr int TypedWrite = 299;
constexpr int TypedInsert = 300;
}  // namespace takingsat

TakingsRefusal TakingsLineRefusal(const char* message, int line, TakingsField field)
{
    return TakingsRefusal{QString::fromUtf8(message), QStringLiteral("Errore"), line, field};
}

// Text that does not parse counts as zero, so to the line checks it is the same as no amount.
Currency TakingsAmountOfText(const QString& text)
{
    Currency value;
    if (!ParseItalianAmount(text, value)) value = Currency();
    return value;
}

// Inside the group: the registration a revision or deletion names still
// in the register. Revised (stored anew under another id) or deleted on
// another workstation since it was read: refused, nothing written.
bool RevisedStillThere(VmxHandle ic, const std::string& registrationId, EntryWriteResult& result)
{
    const auto read = VatRowsOfRegistration<TakingsVatRecord>(ic, registrationId);
    // A failed read is reported and leaves its status in the result, while a read that finds no
    // rows becomes a refusal. Both return false, which ends the group.
    if (read.status != VmxStat::Ok) {
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
        result.status = read.status;
        return false;
    }
    if (read.rows.empty()) {
        result.refusal = RevisedElsewhereRefusal(QString());
        return false;
    }
    return true;
}

}  // namespace

// Answers false only after a successful read that finds no rows. An archive that does not open or
// a failed read answers true, so that an error is not taken for a deletion.
bool TakingsRegistrationStored(const std::string& registrationId)
{
    EntryArchive ic("ic", TakingsVatRecord::kArchiveNumber, 24);
    if (!ic.ok()) return true;
    const auto read = VatRowsOfRegistration<TakingsVatRecord>(ic.handle, registrationId);
    return read.status != VmxStat::Ok || !read.rows.empty();
}

Currency TakingsVatOf(Currency taxable, double rate) { return VatHalfUp(taxable, rate); }

// Taxable amount and VAT add up to the gross amount in both branches. At 22%, 10.00 gives 8.20 and
// 1.80: the VAT on 8.20 rounds to 1.80, so nothing is moved. With 9.84 the taxable amount is first
// 8.07, whose VAT of 1.7754 rounds to 1.78; the sum of 9.85 is one cent too much, and the result
// is 8.06 and 1.78.
VatSplit SplitVatInclusive(Currency gross, double rate)
{
    // T: the taxable amount half up to the cent; VAT: what is left of the
    // amount. When the VAT computed on T would make the sum one cent more
    // than the amount, the cent comes off the taxable amount instead.
    const double t = Int((gross.ToDouble() / (1.0 + rate / 100.0) + 0.005) * 100.0) / 100.0;
    VatSplit split;
    split.taxable = Currency::FromDouble(t);
    split.vat = gross - split.taxable;
    const Currency v = RoundHalfUpCents(Currency::FromDouble(t * rate / 100.0));
    // Only a sum exactly one cent too high is corrected. In the other cases the VAT stays the
    // remainder computed above, even where it differs from the rounded VAT.
    if (split.taxable + v - gross == Currency::FromCents(1)) {
        split.vat = v;
        split.taxable = gross - v;
    }
    return split;
}

// Stops at the first refusal, going from the top line down. A line that passes has either both an
// account and an amount or neither, and has VAT only together with an amount; PlanTakings relies
// on this. A VAT code standing alone is accepted.
std::optional<TakingsRefusal> CheckTakingsLines(const TakingsEntry& entry)
{
    for (int i = 0; i < kTakingsLines; ++i) {
        const TakingsLine& l = entry.lines[i];
        const bool amount = !l.amount.IsZero();
        const bool vat = !l.vat.IsZero();
        if (!amount && !l.account.isEmpty())
            return TakingsLineRefusal("E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", i, TakingsField::Amount);
        if (amount && l.account.isEmpty())
            return TakingsLineRefusal("E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", i, TakingsField::Account);
        if (amount && l.vatCode.isEmpty())
            return TakingsLineRefusal("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", i,
                                      TakingsField::VatCode);
        // Reached only with a zero amount, since an amount without an account was refused above.
        // This keeps VAT from standing on a line that the plan would skip.
        if (vat && l.account.isEmpty())
            return TakingsLineRefusal("E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", i, TakingsField::Account);
        if (vat && l.vatCode.isEmpty())
            return TakingsLineRefusal("E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", i,
                                      TakingsField::VatCode);
    }
    return std::nullopt;
}

std::optional<TakingsRefusal> PlanTakings(const TakingsEntry& entry, TakingsPlan& plan)
{
    // Starts from an empty plan, so nothing remains of an earlier call. After a refusal the plan
    // may be partly filled and must not be written.
    plan = TakingsPlan{};
    // Takes the two characters after the first three, so the date must already be in
    // day/month/year form with two-digit day and month: "05/03/2024" gives "03". RegisterTakings
    // checks the date before planning.
    const std::string month = entry.date.mid(3, 2).toStdString();
    const std::string dateKey = ConvertDateToKey(entry.date).toStdString();
    // The VAT codes as the table spells them, which the rows store.
    std::array<QString, kTakingsLines> codes;
    for (int i = 0; i < kTakingsLines; ++i) codes[i] = entry.lines[i].vatCode;
    for (int i = 0; i < kTakingsLines; ++i) {
        const TakingsLine& l = entry.lines[i];
        // No VAT is lost by this skip, because CheckTakingsLines has refused lines with VAT but no
        // amount.
        if (l.amount.IsZero()) continue;
        const std::optional<EntryAccount> account = ReadEntryAccountByName(l.account);
        // The checks of the account and "codiva" fields, made again here (an
        // account not found was deleted meanwhile on another workstation).
        if (!EntryAccountOfKind(account, QStringLiteral("cc")))
            return TakingsRefusal{EntryAccountLookupText(account, l.account, QStringLiteral("cc"), i),
                                  QStringLiteral("Errore"), i,
                                  TakingsField::Account};
        // Kept so that the group can check the account again under the lock; the line index lets a
        // refusal point to its line.
        plan.accounts.push_back({account->code, account->name, account->kind, EntryFocus::RowAccount, i});
        const std::optional<VatCodeRecord> vat = ReadEntryVatCode(l.vatCode);
        if (!EntryVatCodeUsable(vat, kTakingsRefusesNonDeductible))
            return TakingsRefusal{EntryVatCodeLookupText(vat, l.vatCode, i), QStringLiteral("Errore"), i,
                                  TakingsField::VatCode};
        TakingsVatRecord row;  // a fresh record: nothing left from earlier rows
        row.Month = month;
        row.RegistrationDateKey = dateKey;
        row.Description = entry.description.toStdString();
        row.Taxable = l.amount.ToDouble();
        codes[i] = QString::fromStdString(vat->Code);
        // The rate the line's VAT was worked out with, compared with the
        // table under the locks.
        const EntryNamedVatCode named = EntryNamedVatCodeOf(*vat, i, l.computedWith);
        plan.named.vatCodes.push_back(named);
        row.VatCode = vat->Code;
        // The rate comes from the same `named` that the group receives for its check, so the row
        // stores the rate that was compared.
        row.VatRate = EntryRateText(*named.rate).toStdString();
        row.VatAmount = l.vat.ToDouble();
        row.NonVatAmount = 0;
        row.CounterAccount = account->code.toStdString();
        plan.registerRows.push_back(row);
    }
    // Keeps the lines as texts, apart from the VAT code, which takes the table's spelling. Lines
    // without an account are dropped and leave no gap: entries on the first and third lines make
    // two consecutive typed rows, and LoadTakings puts them on the first two lines.
    for (int i = 0; i < kTakingsLines; ++i) {
        const TakingsLine& l = entry.lines[i];
        if (l.account.isEmpty()) continue;
        EntryRowRecord typed;
        typed.AccountName = l.account.toStdString();
        typed.TaxableText = l.amountText.toStdString();
        typed.VatCodeText = codes[i].toStdString();
        typed.VatAmountText = l.vatText.toStdString();
        plan.typedRows.push_back(typed);
    }
    return std::nullopt;
}

std::optional<TakingsRefusal> CheckTakingsAmounts(const TakingsEntry& entry)
{
    auto refusal = [](const QString& text, int line) {
        return std::optional<TakingsRefusal>(TakingsRefusal{text, ValueRefusalTitle(), line, TakingsField::Amount});
    };
    // Must exist before the additions below, as it is asked afterwards whether one of them
    // overflowed.
    CurrencyOverflowWatch watch;
    Currency total;
    for (int i = 0; i < kTakingsLines; ++i) {
        const TakingsLine& line = entry.lines[i];
        if (auto r = AmountRefusal(line.amount, {QStringLiteral("l'importo della riga %1").arg(i + 1)}))
            return refusal(*r, i);
        if (auto r = AmountRefusal(line.vat, {QStringLiteral("l'IVA della riga %1").arg(i + 1)}))
            return refusal(*r, i);
        total = total + line.amount + line.vat;
    }
    const QString sum = QStringLiteral("la somma delle righe");
    // Asked before the range check, because an overflowed total says nothing about the real sum.
    // Line -1 marks a refusal that belongs to no single line.
    if (watch.Overflowed()) return refusal(OverflowRefusal(sum), -1);
    if (auto r = AmountRefusal(total, {sum})) return refusal(*r, -1);
    return std::nullopt;
}

TakingsOutcome RegisterTakings(const TakingsEntry& entry, const std::string& revisedId)
{
    TakingsOutcome out;
    if (auto r = CheckTakingsAmounts(entry)) {
        out.refusal = r;
        return out;
    }
    if (auto r = CheckTakingsLines(entry)) {
        out.refusal = r;
        return out;
    }
    // The date as the window's field checks it: a date of the working year.
    if (!IsStorableDate(entry.date, true)) {
        out.refusal = TakingsRefusal{InvalidDateMessage(), QStringLiteral("Errore"), -1, TakingsField::Date};
        return out;
    }
    TakingsPlan plan;
    if (auto r = PlanTakings(entry, plan)) {
        out.refusal = r;
        return out;
    }

    EntryArchive ic("ic", TakingsVatRecord::kArchiveNumber, 24);
    EntryArchive tt("tt", EntryRowRecord::kArchiveNumber, 36);
    const EntryWriteResult written =
        RunEntryRegistration({QStringLiteral("iv")}, {ic.handle, tt.handle, HandlePr}, [&](EntryWriteResult& result) {
            // The checks come before the first deletion or insertion, so a refusal here finds
            // nothing changed yet.
            if (!EntryAccountsStillThere(plan.accounts, result)) return false;
            if (!revisedId.empty() && !RevisedStillThere(ic.handle, revisedId, result)) return false;
            // The old register rows go in the same group that stores the new ones, so a later
            // failure does not leave the revision half done. Only register rows are deleted; the
            // old typed rows are not touched.
            if (!revisedId.empty() &&
                (ArchiveStatus = DeleteVatRowsOfRegistration<TakingsVatRecord>(ic.handle, revisedId)) != VmxStat::Ok) {
                ReportArchiveError(ArchiveOp::Delete, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
                return false;
            }
            const VatPostingPositions at{takingsat::CounterRead, takingsat::CounterWrite, takingsat::RowInsert};
            // The id is taken before the rows because each register row and typed row must carry
            // it. A revision therefore gets a new id as well.
            const std::optional<QString> id = TakeVatRegistrationId(at);
            if (!id) return false;
            result.registrationId = *id;
            // Works on copies, so the plan's own rows stay without an id.
            for (TakingsVatRecord row : plan.registerRows) {
                row.RegistrationId = result.registrationId.toStdString();
                if (!PostVatRow(ic.handle, row, at)) return false;
            }
            for (EntryRowRecord typed : plan.typedRows) {
                typed.RegistrationId = result.registrationId.toStdString();
                if (!InsertUnderCounter(tt.handle, typed, QStringLiteral("dati"), takingsat::TypedRead,
                                        takingsat::TypedWrite, EntryRowRecord::kArchiveNumber,
                                        takingsat::TypedInsert))
                    return false;
            }
            return true;
        }, plan.named, TakingsVatRecord::kArchiveNumber);
    out.written = written.written;
    // A refusal not aimed at a VAT code is shown on the account field, including the one for a
    // revised registration that is gone. Archive errors met in the steps above set no refusal, so
    // the caller must look at `written` to know whether the entry was stored.
    if (written.refusal)  // an account or a VAT code deleted on another workstation meanwhile
        out.refusal = TakingsRefusal{written.refusal->text, written.refusal->title, written.refusal->row,
                                     written.refusal->focus == EntryFocus::RowVatCode ? TakingsField::VatCode
                                                                                      : TakingsField::Account};
    // The group sets its id before the rows are stored, so after a failure that id may belong to
    // nothing and is not passed on.
    if (written.written) out.registrationId = written.registrationId.toStdString();
    out.settledNotice = written.settledNotice;
    return out;
}

// Date and description come from the first register row, the lines from the typed rows. `found`
// depends on the register rows alone, and the lines are filled even when it stays false.
TakingsLoaded LoadTakings(const std::string& registrationId)
{
    TakingsLoaded loaded;
    const auto rows = [&] {
        EntryArchive ic("ic", TakingsVatRecord::kArchiveNumber, 24);
        return VatRowsOfRegistration<TakingsVatRecord>(ic.handle, registrationId).rows;
    }();
    if (!rows.empty()) {
        loaded.found = true;
        loaded.registerRows = int(rows.size());
        loaded.entry.date = ConvertKeyToDate(QString::fromStdString(rows.front().record.RegistrationDateKey));
        loaded.entry.description = QString::fromStdString(rows.front().record.Description);
    }
    const std::vector<EntryRowRecord> typed = ReadEntryRows(QString::fromStdString(registrationId), kTakingsLines);
    for (int i = 0; i < kTakingsLines && i < int(typed.size()); ++i) {
        const EntryRowRecord& t = typed[std::size_t(i)];
        TakingsLine& l = loaded.entry.lines[i];
        l.account = QString::fromStdString(t.AccountName);
        l.amountText = QString::fromStdString(t.TaxableText);
        // The amount is worked out again from the stored text, and the text itself is kept as it
        // was typed.
        l.amount = TakingsAmountOfText(l.amountText);
        l.vatCode = QString::fromStdString(t.VatCodeText);
        l.vatText = QString::fromStdString(t.VatAmountText);
        l.vat = TakingsAmountOfText(l.vatText);
    }
    return loaded;
}

EntryWriteResult DeleteTakings(const std::string& registrationId)
{
    EntryArchive ic("ic", TakingsVatRecord::kArchiveNumber, 24);
    EntryWriteResult result = RunEntryRegistration({QStringLiteral("iv")}, {ic.handle}, [&](EntryWriteResult& out) {
        // Checked inside the group, so a registration already deleted or revised elsewhere gives a
        // refusal instead of a deletion that removes nothing.
        if (!RevisedStillThere(ic.handle, registrationId, out)) return false;
        ArchiveStatus = DeleteVatRowsOfRegistration<TakingsVatRecord>(ic.handle, registrationId);
        if (ArchiveStatus == VmxStat::Ok) return true;
        ReportArchiveError(ArchiveOp::Delete, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
        return false;
    }, {}, TakingsVatRecord::kArchiveNumber);
    // Set only after a successful deletion, and worded for a deletion in place of any notice the
    // group returned.
    if (result.written) result.settledNotice = SettledMonthNotice(PostedVatMonths(), SettledMonthChange::Deletion);
    return result;
}
