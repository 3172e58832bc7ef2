#include "entries/NonVatRegistration.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "entries/VatRowNumbering.h"

namespace {

struct NonVatPositions {
    int archive;
    int counterRead;
    int counterWrite;
    int insert;
};

NonVatPositions NonVatPositionsOf(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: return {SalesVatRecord::kArchiveNumber, 244, 245, 246};
    case NonVatRegister::Takings: return {TakingsVatRecord::kArchiveNumber, 295, 296, 297};
    case NonVatRegister::Purchases: break;
    }
    return {PurchaseVatRecord::kArchiveNumber, 244, 245, 268};
}

constexpr int kNonVatAccountRead = 236;

VmxHandle& NonVatHandle(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: return HandleIv;
    case NonVatRegister::Takings: return HandleIc;
    case NonVatRegister::Purchases: break;
    }
    return HandleIa;
}

void OpenNonVatRegister(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: OpenIv(); return;
    case NonVatRegister::Takings: OpenIc(); return;
    case NonVatRegister::Purchases: OpenIa(); return;
    }
}

void CloseNonVatRegister(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: CloseIv(); return;
    case NonVatRegister::Takings: CloseIc(); return;
    case NonVatRegister::Purchases: CloseIa(); return;
    }
}

// Inserts the row of `entry` under the next free number of counter "iv";
// the number gives both the key and the registration id.
template <class R>
bool InsertNonVatRow(VmxHandle handle, R row, const NonVatPositions& at, std::string& id, std::string& key)
{
    for (;;) {
        std::int32_t n = 0;
        if (!AdvanceCounterForRow(QStringLiteral("iv"), at.counterRead, at.counterWrite, n)) return false;
        id = EightDigitKey(n).toStdString();
        key = NumberTextKey(n).toStdString();
        row.RegistrationId = id;
        ArchiveStatus = VmxPut(handle, key, row, VmxMode::Insert);
        if (ArchiveStatus == VmxStat::DuplicateKey) continue;
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Write, at.archive, at.insert);
            return false;
        }
        return true;
    }
}

bool InsertNonVatEntry(const NonVatEntry& entry, const std::string& accountCode, const NonVatPositions& at,
                       std::string& id, std::string& key)
{
    // Every row starts from an empty record: nothing of an earlier
    // registration of the run is carried into it.
    const std::string month = entry.date.mid(3, 2).toStdString();
    const std::string dateKey = ConvertDateToKey(entry.date).toStdString();
    switch (entry.reg) {
    case NonVatRegister::Sales: {
        SalesVatRecord r;
        r.Month = month;
        r.RegistrationDate = entry.date.toStdString();
        r.NonVatAmount = entry.amount.ToDouble();
        r.CounterAccount = accountCode;
        r.Description = entry.causale.toStdString();
        r.DateNumberKey = dateKey;
        r.OriginMark = 0;
        return InsertNonVatRow(HandleIv, r, at, id, key);
    }
    case NonVatRegister::Takings: {
        TakingsVatRecord r;
        r.Month = month;
        r.RegistrationDateKey = dateKey;
        r.Description = entry.causale.toStdString();
        r.NonVatAmount = entry.amount.ToDouble();
        r.CounterAccount = accountCode;
        return InsertNonVatRow(HandleIc, r, at, id, key);
    }
    case NonVatRegister::Purchases: break;
    }
    PurchaseVatRecord r;
    r.Month = month;
    r.RegistrationDate = entry.date.toStdString();
    r.NonVatAmount = entry.amount.ToDouble();
    r.CounterAccount = accountCode;
    r.Description = entry.causale.toStdString();
    r.DateProtocolKey = dateKey;
    r.WithoutAccountFlag = 0;
    return InsertNonVatRow(HandleIa, r, at, id, key);
}

// The old row still is the row of its registration: deleted.
bool DeleteNonVatOrigin(const NonVatOrigin& origin)
{
    const VmxHandle handle = NonVatHandle(origin.reg);
    std::string k = origin.primaryKey, k2, pk;
    auto stillThere = [&](auto record) {
        return VmxGet(handle, 0, VmxOp::Find, k, k2, pk, record) == VmxStat::Ok &&
               RegistrationIdOf(record) == origin.registrationId;
    };
    bool present = false;
    switch (origin.reg) {
    case NonVatRegister::Sales: present = stillThere(SalesVatRecord{}); break;
    case NonVatRegister::Takings: present = stillThere(TakingsVatRecord{}); break;
    case NonVatRegister::Purchases: present = stillThere(PurchaseVatRecord{}); break;
    }
    if (!present) return true;  // already gone (another workstation): nothing to undo
    ArchiveStatus = VmxDelete(handle, origin.primaryKey);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Delete, NonVatPositionsOf(origin.reg).archive, NonVatPositionsOf(origin.reg).insert);
        return false;
    }
    return true;
}

}  // namespace

NonVatRegister NonVatRegisterOfKey(const QString& key)
{
    if (key == QLatin1String("2")) return NonVatRegister::Sales;
    if (key == QLatin1String("3")) return NonVatRegister::Takings;
    return NonVatRegister::Purchases;
}

std::optional<NonVatRefusal> CheckNonVat(const NonVatEntry& entry, bool withoutAccountAccepted)
{
    if (entry.account.isEmpty() && !withoutAccountAccepted)
        return NonVatRefusal{QStringLiteral("Non è stato inserito il conto. Registrare lo stesso?"), 292,
                             QStringLiteral("Attenzione"), NonVatField::Account, true};
    if (entry.causale.isEmpty())
        return NonVatRefusal{QStringLiteral("NON E' STATA INSERITA LA CAUSALE"), 48, QStringLiteral("Errore"),
                             NonVatField::Causale, false};
    if (entry.amount.IsZero() || entry.amountText.isEmpty())
        return NonVatRefusal{QStringLiteral("NON E' STATO INSERITO L'IMPORTO"), 48, QStringLiteral("Errore"),
                             NonVatField::Amount, false};
    return std::nullopt;
}

NonVatOutcome RegisterNonVat(const NonVatEntry& entry, bool withoutAccountAccepted, const NonVatOrigin* revised)
{
    NonVatOutcome out;
    if (auto r = CheckNonVat(entry, withoutAccountAccepted)) {
        out.refusal = r;
        return out;
    }
    std::string accountCode;
    if (!entry.account.isEmpty()) {
        AccountRecord account;
        if (!LookUpAccountByName(entry.account, accountCode, account)) {
            ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kNonVatAccountRead);
            NonVatRefusal r;  // already shown by the report
            r.field = NonVatField::Account;
            out.refusal = r;
            return out;
        }
    }

    const NonVatPositions at = NonVatPositionsOf(entry.reg);
    RegistrationLocks locks;
    if (!locks.Take(QStringLiteral("iv"), at.counterRead)) return out;
    const bool otherRegister = revised && revised->reg != entry.reg;
    OpenNonVatRegister(entry.reg);
    if (ArchiveStatus != VmxStat::Ok) return out;
    if (otherRegister) {
        OpenNonVatRegister(revised->reg);
        if (ArchiveStatus != VmxStat::Ok) {
            CloseNonVatRegister(entry.reg);
            return out;
        }
    }
    {
        std::vector<VmxHandle> handles{NonVatHandle(entry.reg), HandlePr};
        if (otherRegister) handles.push_back(NonVatHandle(revised->reg));
        VmxGroup group(handles);
        bool ok = group.Status() == VmxStat::Ok;
        if (!ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, at.archive, at.insert);
        }
        if (ok && revised) ok = DeleteNonVatOrigin(*revised);
        std::string id, key;
        if (ok) ok = InsertNonVatEntry(entry, accountCode, at, id, key);
        if (ok) {
            ArchiveStatus = group.Commit();
            ok = ArchiveStatus == VmxStat::Ok;
            if (!ok) ReportArchiveError(ArchiveOp::Write, at.archive, at.insert);
        }
        if (ok) {
            out.written = true;
            out.registrationId = id;
            out.primaryKey = key;
        }
    }
    const int status = ArchiveStatus;
    if (otherRegister) CloseNonVatRegister(revised->reg);
    CloseNonVatRegister(entry.reg);
    if (!out.written) ArchiveStatus = status;
    return out;
}

NonVatLoaded LoadNonVat(NonVatRegister reg, const std::string& registrationId)
{
    NonVatLoaded loaded;
    loaded.entry.reg = reg;
    loaded.origin.reg = reg;
    loaded.origin.registrationId = registrationId;
    std::string accountCode;
    OpenNonVatRegister(reg);
    const VmxHandle handle = NonVatHandle(reg);
    std::string k = registrationId, k2, pk;
    auto fill = [&](const QString& date, const std::string& causale, double amount, const std::string& account) {
        loaded.found = true;
        loaded.origin.primaryKey = pk;
        loaded.entry.date = date;
        loaded.entry.causale = QString::fromStdString(causale);
        loaded.entry.amount = Currency::FromDouble(amount);
        loaded.entry.amountText = FormatAmount(loaded.entry.amount);
        accountCode = account;
    };
    switch (reg) {
    case NonVatRegister::Purchases: {
        PurchaseVatRecord r;
        if (VmxGet(handle, 15, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok)
            fill(QString::fromStdString(r.RegistrationDate), r.Description, r.NonVatAmount, r.CounterAccount);
        break;
    }
    case NonVatRegister::Sales: {
        SalesVatRecord r;
        if (VmxGet(handle, 14, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok)
            fill(QString::fromStdString(r.RegistrationDate), r.Description, r.NonVatAmount, r.CounterAccount);
        break;
    }
    case NonVatRegister::Takings: {
        TakingsVatRecord r;
        if (VmxGet(handle, 10, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok)
            fill(ConvertKeyToDate(QString::fromStdString(r.RegistrationDateKey)), r.Description, r.NonVatAmount,
                 r.CounterAccount);
        break;
    }
    }
    CloseNonVatRegister(reg);
    if (!accountCode.empty()) {
        std::string key = accountCode, key2, code;
        AccountRecord account;
        if (VmxGet(HandlePc, 0, VmxOp::Find, key, key2, code, account) == VmxStat::Ok)
            loaded.entry.account = QString::fromStdString(account.AccountName);
    }
    return loaded;
}

bool DeleteNonVat(const NonVatOrigin& origin)
{
    OpenNonVatRegister(origin.reg);
    if (ArchiveStatus != VmxStat::Ok) return false;
    bool ok;
    {
        VmxGroup group({NonVatHandle(origin.reg)});
        ok = group.Status() == VmxStat::Ok;
        if (ok) ok = DeleteNonVatOrigin(origin);
        if (ok) ok = (ArchiveStatus = group.Commit()) == VmxStat::Ok;
    }
    const int status = ArchiveStatus;
    CloseNonVatRegister(origin.reg);
    if (!ok) ArchiveStatus = status;
    return ok;
}
