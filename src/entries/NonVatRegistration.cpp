/*
 * Checks, writes, loads and deletes a registration whose amount lies outside VAT, in the sales,
 * takings or purchase register. RegisterNonVat runs the checks that need no lock, then has
 * RunEntryRegistration call a body that looks at the account again, removes a revised row and
 * inserts the new one. LoadNonVat gives back the entry together with its origin, and that origin
 * is what a later revision or DeleteNonVat needs to find the row. Writing and deleting both go
 * through the lock of counter "iv", whichever register is meant.
 */
#include "entries/NonVatRegistration.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "archive/VatRegisters.h"
#include "common/Dates.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "entries/EntryWrite.h"

#include <memory>

namespace {

// The archive number of a register and the position numbers of its steps. insert is also the
// position reported when a delete fails.
struct NonVatPositions {
    int archive;
    int counterRead;
    int counterWrite;
    int insert;
    int open;
};

// Purchases leaves the switch and takes the return below it, so each value gets a result. Sales
// and purchases share the counter positions 244 and 245 and differ in the insert.
NonVatPositions NonVatPositionsOf(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: return {SalesVatRecord::kArchiveNumber, 244, 245, 246, 25};
    case NonVatRegister::Takings: return {TakingsVatRecord::kArchiveNumber, 295, 296, 297, 24};
    case NonVatRegister::Purchases: break;
    }
    return {PurchaseVatRecord::kArchiveNumber, 244, 245, 268, 23};
}

const char* NonVatSuffix(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: return "iv";
    case NonVatRegister::Takings: return "ic";
    case NonVatRegister::Purchases: break;
    }
    return "ia";
}

// The register of an amount outside VAT, on a handle of its own.
struct NonVatArchive {
    explicit NonVatArchive(NonVatRegister r)
        : reg(r), archive(NonVatSuffix(r), NonVatPositionsOf(r).archive, NonVatPositionsOf(r).open)
    {
    }
    NonVatRegister reg;
    EntryArchive archive;
};

// Posts the row as a registration of its own (inside the group): one number
// of counter "iv" gives both the key and the registration id.
template <class R>
bool InsertNonVatRow(VmxHandle handle, R row, const NonVatPositions& at, std::string& id, std::string& key)
{
    // The row is a copy that receives its number during the posting, so the id can be read only
    // afterwards. After a failure id keeps its old value.
    if (!PostVatRegistrationRow(handle, row, {at.counterRead, at.counterWrite, at.insert}, key)) return false;
    id = row.RegistrationId;
    return true;
}

// Fills the record type of the entry's register and posts it. Only the amount outside VAT is set,
// so the row's other amounts stay as an empty record has them.
bool InsertNonVatEntry(VmxHandle handle, const NonVatEntry& entry, const std::string& accountCode,
                       std::string& id, std::string& key)
{
    // Every row starts from an empty record: nothing of an earlier
    // registration of the run is carried into it.
    const NonVatPositions at = NonVatPositionsOf(entry.reg);
    // The two characters from position 3 are the month: "15/04/2024" gives "04". The date must
    // have passed IsStorableDate before it gets here.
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
        return InsertNonVatRow(handle, r, at, id, key);
    }
    case NonVatRegister::Takings: {
        TakingsVatRecord r;
        r.Month = month;
        // The takings row receives the date only in its key form, so LoadNonVat has to convert it
        // back.
        r.RegistrationDateKey = dateKey;
        r.Description = entry.causale.toStdString();
        r.NonVatAmount = entry.amount.ToDouble();
        r.CounterAccount = accountCode;
        return InsertNonVatRow(handle, r, at, id, key);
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
    return InsertNonVatRow(handle, r, at, id, key);
}

// Deletes the revised row when it still is the row of its registration
// (inside the group); a row already gone leaves nothing to undo.
bool DeleteNonVatOrigin(VmxHandle handle, const NonVatOrigin& origin)
{
    // The argument only names the record type to read. Comparing the registration id as well
    // protects a row of another registration that now stands under the same key.
    auto stillThere = [&](auto record) {
        const auto read = VatRowByKey<decltype(record)>(handle, origin.primaryKey);
        return read.row && read.row->RegistrationId == origin.registrationId;
    };
    bool present = false;
    switch (origin.reg) {
    case NonVatRegister::Sales: present = stillThere(SalesVatRecord{}); break;
    case NonVatRegister::Takings: present = stillThere(TakingsVatRecord{}); break;
    case NonVatRegister::Purchases: present = stillThere(PurchaseVatRecord{}); break;
    }
    // Counts as success, so a revision goes on to insert the new row.
    if (!present) return true;
    ArchiveStatus = VmxDelete(handle, origin.primaryKey);
    if (ArchiveStatus == VmxStat::Ok) return true;
    ReportArchiveError(ArchiveOp::Delete, NonVatPositionsOf(origin.reg).archive, NonVatPositionsOf(origin.reg).insert);
    return false;
}

}  // namespace

// Any key other than "2" or "3", an empty one included, means purchases.
NonVatRegister NonVatRegisterOfKey(const QString& key)
{
    if (key == QLatin1String("2")) return NonVatRegister::Sales;
    if (key == QLatin1String("3")) return NonVatRegister::Takings;
    return NonVatRegister::Purchases;
}

// The first finding wins. The missing account is a question and not a refusal: after a yes the
// caller comes back with withoutAccountAccepted set, and the checks go on to the causale and the
// amount.
std::optional<NonVatRefusal> CheckNonVat(const NonVatEntry& entry, bool withoutAccountAccepted)
{
    if (entry.account.isEmpty() && !withoutAccountAccepted)
        return NonVatRefusal{QStringLiteral("Non è stato inserito il conto. Registrare lo stesso?"), 292,
                             QStringLiteral("Attenzione"), NonVatField::Account, true};
    if (entry.causale.isEmpty())
        return NonVatRefusal{QStringLiteral("NON E' STATA INSERITA LA CAUSALE"), 48, QStringLiteral("Errore"),
                             NonVatField::Causale, false};
    // Either sign of a missing amount is enough: a text of "0,00" is refused for its value, an
    // empty text whatever the amount says.
    if (entry.amount.IsZero() || entry.amountText.isEmpty())
        return NonVatRefusal{QStringLiteral("NON E' STATO INSERITO L'IMPORTO"), 48, QStringLiteral("Errore"),
                             NonVatField::Amount, false};
    return std::nullopt;
}

// With revised set, the old row is deleted and a new one posted, so a revision ends with a new
// registration id and key. The caller must take both from the outcome. If nothing was written and
// no refusal is set, the failure came from the writing itself.
NonVatOutcome RegisterNonVat(const NonVatEntry& entry, bool withoutAccountAccepted, const NonVatOrigin* revised)
{
    NonVatOutcome out;
    if (auto r = AmountRefusal(entry.amount, {QStringLiteral("l'importo")})) {
        out.refusal = NonVatRefusal{*r, 48, ValueRefusalTitle(), NonVatField::Amount, false};
        return out;
    }
    // The date as the window's field checks it (a date of the working year),
    // before the question about a missing account.
    if (!IsStorableDate(entry.date, true)) {
        out.refusal = NonVatRefusal{InvalidDateMessage(), 48, QStringLiteral("Errore"), NonVatField::Date, false};
        return out;
    }
    if (auto r = CheckNonVat(entry, withoutAccountAccepted)) {
        out.refusal = r;
        return out;
    }
    std::string accountCode;
    std::vector<EntryNamedAccount> named;  // checked again under the lock
    // An empty name gets here only after the user accepted it; the row then carries an empty
    // account code and there is nothing to check again.
    if (!entry.account.isEmpty()) {
        const std::optional<EntryAccount> account = ReadEntryAccountByName(entry.account);
        // The account field's check, made again: a name not found (deleted
        // meanwhile on another workstation) or of another kind.
        if (!EntryAccountOfKind(account, QStringLiteral("cc"))) {
            out.refusal = NonVatRefusal{EntryAccountRefusalText(entry.account, QStringLiteral("cc")), 48,
                                        QStringLiteral("Errore"), NonVatField::Account, false};
            return out;
        }
        accountCode = account->code.toStdString();
        named.push_back({account->code, account->name, account->kind, EntryFocus::Unchanged, -1});
    }

    NonVatArchive target(entry.reg);
    std::unique_ptr<NonVatArchive> old;
    // A second archive is opened only when the revision moves the row to another register, for
    // example from purchases to sales. Otherwise the delete and the insert share the target's
    // handle.
    if (revised && revised->reg != entry.reg) old = std::make_unique<NonVatArchive>(revised->reg);
    // All the archives the body changes belong to the group: the target, the counters and, if
    // there is one, the old register.
    std::vector<VmxHandle> handles{target.archive.handle, HandlePr};
    if (old) handles.push_back(old->archive.handle);
    std::string id, key;
    auto body = [&](EntryWriteResult& result) {
        // The account may have been changed or deleted between the first check and the lock. The
        // refusal is turned into this window's own type and taken out of the result, so it is told
        // only once.
        if (!EntryAccountsStillThere(named, result)) {
            if (result.refusal)
                out.refusal =
                    NonVatRefusal{result.refusal->text, 48, result.refusal->title, NonVatField::Account, false};
            result.refusal.reset();
            return false;
        }
        // The delete and the insert belong to one group, so a failed insert does not leave the
        // registration without its row.
        if (revised && !DeleteNonVatOrigin(old ? old->archive.handle : target.archive.handle, *revised)) return false;
        return InsertNonVatEntry(target.archive.handle, entry, accountCode, id, key);
    };
    // The lock is on "iv" for every register, because the number of each new row comes from that
    // counter.
    const EntryWriteResult written =
        RunEntryRegistration({QStringLiteral("iv")}, handles, body, {}, NonVatPositionsOf(entry.reg).archive);
    // The body may have filled id and key before the group failed, so they are passed on only when
    // it was written.
    if (written.written) {
        out.written = true;
        out.settledNotice = written.settledNotice;
        out.registrationId = id;
        out.primaryKey = key;
    }
    return out;
}

// found stays false when no row of the registration has an amount outside VAT. The origin then has
// no primary key and must not be used for a revision.
NonVatLoaded LoadNonVat(NonVatRegister reg, const std::string& registrationId)
{
    NonVatLoaded loaded;
    loaded.entry.reg = reg;
    loaded.origin.reg = reg;
    loaded.origin.registrationId = registrationId;
    std::string accountCode;
    {
        // The row of the amount outside VAT: in a registration that also has
        // VAT rows (an invoice with an amount outside VAT) it need not be
        // the first, and only that row is this window's to revise.
        NonVatArchive archive(reg);
        const VmxHandle handle = archive.archive.handle;
        // Shared by the three registers, whose records differ in type. The text is made from the
        // amount, so the loaded entry passes the check for an empty amount as a typed one would.
        auto fill = [&](const std::string& pk, const QString& date, const std::string& causale, double amount,
                        const std::string& account) {
            loaded.found = true;
            loaded.origin.primaryKey = pk;
            loaded.entry.date = date;
            loaded.entry.causale = QString::fromStdString(causale);
            loaded.entry.amount = Currency::FromDouble(amount);
            loaded.entry.amountText = FormatAmount(loaded.entry.amount);
            accountCode = account;
        };
        switch (reg) {
        case NonVatRegister::Purchases:
            // Takes the first row with an amount other than zero: with amounts 0, 0 and 50 it is
            // the third, and its key becomes the origin.
            for (const auto& [pk, r] : VatRowsOfRegistration<PurchaseVatRecord>(handle, registrationId).rows)
                if (r.NonVatAmount != 0) {
                    fill(pk, QString::fromStdString(r.RegistrationDate), r.Description, r.NonVatAmount,
                         r.CounterAccount);
                    break;
                }
            break;
        case NonVatRegister::Sales:
            for (const auto& [pk, r] : VatRowsOfRegistration<SalesVatRecord>(handle, registrationId).rows)
                if (r.NonVatAmount != 0) {
                    fill(pk, QString::fromStdString(r.RegistrationDate), r.Description, r.NonVatAmount,
                         r.CounterAccount);
                    break;
                }
            break;
        case NonVatRegister::Takings:
            for (const auto& [pk, r] : VatRowsOfRegistration<TakingsVatRecord>(handle, registrationId).rows)
                if (r.NonVatAmount != 0) {
                    fill(pk, ConvertKeyToDate(QString::fromStdString(r.RegistrationDateKey)), r.Description,
                         r.NonVatAmount, r.CounterAccount);
                    break;
                }
            break;
        }
    }
    // The row stores the code, while the window works with the name. A code that is empty or no
    // longer found leaves the name empty, and registering again then asks about the missing
    // account.
    if (const auto account = ReadEntryAccountByCode(QString::fromStdString(accountCode)))
        loaded.entry.account = account->name;
    return loaded;
}

// Gives true also when the row was already gone, provided the group itself succeeds. No counter
// archive is needed, as deleting draws no number.
bool DeleteNonVat(const NonVatOrigin& origin)
{
    NonVatArchive archive(origin.reg);
    return RunEntryRegistration({QStringLiteral("iv")}, {archive.archive.handle}, [&](EntryWriteResult&) {
               return DeleteNonVatOrigin(archive.archive.handle, origin);
           }, {}, NonVatPositionsOf(origin.reg).archive)
        .written;
}
