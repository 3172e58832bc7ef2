#include "entries/TakingsRegistration.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "entries/VatRowNumbering.h"

#include <cmath>

namespace {

namespace takingsat {
constexpr int CounterRead = 295;
constexpr int CounterWrite = 296;
constexpr int AccountRead = 286;
constexpr int RowInsert = 297;
constexpr int TypedRead = 298;
constexpr int TypedWrite = 299;
constexpr int TypedInsert = 300;
}  // namespace takingsat

TakingsRefusal TakingsLineRefusal(const char* message, int line, TakingsField field)
{
    return TakingsRefusal{QString::fromUtf8(message), QStringLiteral("Errore"), line, field};
}

Currency TakingsAmountOfText(const QString& text)
{
    Currency value;
    if (!ParseItalianAmount(text, value)) value = Currency();
    return value;
}

}  // namespace

Currency TakingsVatOf(Currency taxable, double rate) { return VatHalfUp(taxable, rate); }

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
    if (split.taxable + v - gross == Currency::FromCents(1)) {
        split.vat = v;
        split.taxable = gross - v;
    }
    return split;
}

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
    plan = TakingsPlan{};
    const std::string month = entry.date.mid(3, 2).toStdString();
    const std::string dateKey = ConvertDateToKey(entry.date).toStdString();
    for (int i = 0; i < kTakingsLines; ++i) {
        const TakingsLine& l = entry.lines[i];
        if (l.amount.IsZero()) continue;
        std::string accountCode;
        AccountRecord account;
        if (!LookUpAccountByName(l.account, accountCode, account)) {
            ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, takingsat::AccountRead);
            TakingsRefusal r;  // already shown by the report
            r.line = i;
            r.field = TakingsField::Account;
            return r;
        }
        VatCodeRecord vat;
        if (!FindVatCode(l.vatCode, vat))
            return TakingsRefusal{QStringLiteral("Il codice iva %1 non è nella tabella dei codici iva").arg(l.vatCode),
                                  QStringLiteral("Errore"), i, TakingsField::VatCode};
        TakingsVatRecord row;  // a fresh record: nothing left from earlier rows
        row.Month = month;
        row.RegistrationDateKey = dateKey;
        row.Description = entry.description.toStdString();
        row.Taxable = l.amount.ToDouble();
        row.VatCode = l.vatCode.toStdString();
        row.VatRate = VatRateText(vat.Rate).toStdString();
        row.VatAmount = l.vat.ToDouble();
        row.NonVatAmount = 0;
        row.CounterAccount = accountCode;
        plan.registerRows.push_back(row);
    }
    for (const TakingsLine& l : entry.lines) {
        if (l.account.isEmpty()) continue;
        EntryRowRecord typed;
        typed.AccountName = l.account.toStdString();
        typed.TaxableText = l.amountText.toStdString();
        typed.VatCodeText = l.vatCode.toStdString();
        typed.VatAmountText = l.vatText.toStdString();
        plan.typedRows.push_back(typed);
    }
    return std::nullopt;
}

TakingsOutcome RegisterTakings(const TakingsEntry& entry, const std::string& revisedId)
{
    TakingsOutcome out;
    if (auto r = CheckTakingsLines(entry)) {
        out.refusal = r;
        return out;
    }
    TakingsPlan plan;
    if (auto r = PlanTakings(entry, plan)) {
        out.refusal = r;
        return out;
    }

    RegistrationLocks locks;
    if (!locks.Take(QStringLiteral("iv"), takingsat::CounterRead)) return out;
    OpenIc();
    if (ArchiveStatus != VmxStat::Ok) return out;
    OpenTt();
    if (ArchiveStatus != VmxStat::Ok) {
        CloseIc();
        return out;
    }
    {
        VmxGroup group({HandleIc, HandleTt, HandlePr});
        bool ok = group.Status() == VmxStat::Ok;
        if (!ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
        }
        if (ok && !revisedId.empty()) {
            int deleted = 0;
            ok = DeleteRowsOfRegistration<TakingsVatRecord>(HandleIc, 10, revisedId, deleted);
            if (!ok) ReportArchiveError(ArchiveOp::Delete, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
        }
        std::int32_t id = 0;
        if (ok) ok = AdvanceCounterForRow(QStringLiteral("iv"), takingsat::CounterRead, takingsat::CounterWrite, id);
        const std::string idText = EightDigitKey(id).toStdString();
        for (TakingsVatRecord row : plan.registerRows) {
            if (!ok) break;
            row.RegistrationId = idText;
            std::int32_t n = 0;
            ok = InsertUnderNextNumber(HandleIc, QStringLiteral("iv"), takingsat::CounterRead,
                                       takingsat::CounterWrite, takingsat::RowInsert, row, n);
        }
        for (EntryRowRecord typed : plan.typedRows) {
            if (!ok) break;
            typed.RegistrationId = idText;
            std::int32_t n = 0;
            ok = InsertUnderNextNumber(HandleTt, QStringLiteral("dati"), takingsat::TypedRead,
                                       takingsat::TypedWrite, takingsat::TypedInsert, typed, n);
        }
        if (ok) {
            ArchiveStatus = group.Commit();
            ok = ArchiveStatus == VmxStat::Ok;
            if (!ok) ReportArchiveError(ArchiveOp::Write, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
        }
        if (ok) {
            out.written = true;
            out.registrationId = idText;
        }
    }
    const int status = ArchiveStatus;
    CloseTt();
    CloseIc();
    if (!out.written) ArchiveStatus = status;
    return out;
}

TakingsLoaded LoadTakings(const std::string& registrationId)
{
    TakingsLoaded loaded;
    OpenIc();
    const auto rows = RowsOfRegistration<TakingsVatRecord>(HandleIc, 10, registrationId);
    CloseIc();
    if (!rows.empty()) {
        loaded.found = true;
        loaded.registerRows = int(rows.size());
        loaded.entry.date = ConvertKeyToDate(QString::fromStdString(rows.front().second.RegistrationDateKey));
        loaded.entry.description = QString::fromStdString(rows.front().second.Description);
    }
    OpenTt();
    const auto typed = RowsOfRegistration<EntryRowRecord>(HandleTt, 1, registrationId);
    CloseTt();
    for (int i = 0; i < kTakingsLines && i < int(typed.size()); ++i) {
        const EntryRowRecord& t = typed[i].second;
        TakingsLine& l = loaded.entry.lines[i];
        l.account = QString::fromStdString(t.AccountName);
        l.amountText = QString::fromStdString(t.TaxableText);
        l.amount = TakingsAmountOfText(l.amountText);
        l.vatCode = QString::fromStdString(t.VatCodeText);
        l.vatText = QString::fromStdString(t.VatAmountText);
        l.vat = TakingsAmountOfText(l.vatText);
    }
    return loaded;
}

bool DeleteTakings(const std::string& registrationId)
{
    OpenIc();
    if (ArchiveStatus != VmxStat::Ok) return false;
    bool ok;
    {
        VmxGroup group({HandleIc});
        ok = group.Status() == VmxStat::Ok;
        int deleted = 0;
        if (ok) ok = DeleteRowsOfRegistration<TakingsVatRecord>(HandleIc, 10, registrationId, deleted);
        if (ok) ok = (ArchiveStatus = group.Commit()) == VmxStat::Ok;
        if (!ok) ReportArchiveError(ArchiveOp::Delete, TakingsVatRecord::kArchiveNumber, takingsat::RowInsert);
    }
    const int status = ArchiveStatus;
    CloseIc();
    if (!ok) ArchiveStatus = status;
    return ok;
}
