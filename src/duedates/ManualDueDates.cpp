#include "duedates/ManualDueDates.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "isam/vmx_record.h"

namespace {

// A date field that holds no date: nothing at all, or the mask (untouched,
// or with only the working year offered, "__/__/2024"). A date typed only in
// part counts as none as well, so that no half date is ever stored. A whole
// date that does not exist is a date typed, refused with the date's own
// message.
bool NoDateTyped(const QString& date)
{
    return !IsCompleteDate(date);
}

}  // namespace

std::optional<DueDateAccount> ReadDueDateAccount(const QString& name)
{
    if (name.isEmpty()) return std::nullopt;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    ArchiveStatus = read.status;
    if (!read.found()) return std::nullopt;
    return DueDateAccount{QString::fromStdString(read.key), QString::fromStdString(read.record->AccountKind)};
}

std::optional<QString> DueDateAmountRefusal(const Currency& amount)
{
    return AmountRefusal(amount, {QStringLiteral("l'importo della scadenza")});
}

std::optional<DueDateAccount> DueDateAccountOfKind(const QString& name, bool supplier,
                                                   const DueDateAccountLookup& lookup)
{
    std::optional<DueDateAccount> account = lookup(name);
    if (!account || account->kind != (supplier ? QLatin1String("f") : QLatin1String("c"))) return std::nullopt;
    return account;
}

ManualDueDateCheck CheckManualDueDate(const ManualDueDateInput& in, const DueDateAccountLookup& lookup)
{
    ManualDueDateCheck check;
    auto refuse = [&](ManualDueDateField field, const char* message) {
        check.refusedAt = field;
        check.message = message ? QString::fromUtf8(message) : QString();
        return check;
    };
    auto refuseDate = [&](ManualDueDateField field) {
        check.refusedAt = field;
        check.message = InvalidDateMessage();
        return check;
    };
    if (in.customerNumber > 99999) {
        // The field of a customer's number stays behind "Fornitori" with
        // what was typed in it: the operator is told which number stops the
        // registration and where it is.
        check.refusedAt = ManualDueDateField::Number;
        check.message = in.supplier
                            ? QStringLiteral("Il numero fattura %1, scritto per un cliente e nascosto dalla scelta "
                                             "\"Fornitori\", è maggiore di 99999: scegliere \"Clienti\" e "
                                             "correggerlo o cancellarlo")
                                  .arg(in.customerNumber)
                            : QStringLiteral("Il numero fattura %1 è maggiore di 99999").arg(in.customerNumber);
        return check;
    }
    if (in.accountName.isEmpty()) return refuse(ManualDueDateField::Account, "NON E' STATO INSERITO IL CLIENTE");
    if (!in.supplier && in.customerNumber == 0)
        return refuse(ManualDueDateField::Number, "NON E' STATO INSERITO IL NUMERO DELLA FATTURA");
    if (NoDateTyped(in.documentDate))
        return refuse(ManualDueDateField::DocumentDate, "NON E' STATA INSERITA LA DATA DELLA FATTURA");
    if (!IsStorableDate(in.documentDate)) return refuseDate(ManualDueDateField::DocumentDate);
    if (in.amount == Currency()) return refuse(ManualDueDateField::Amount, "NON E' STATO INSERITO L'IMPORTO");
    if (auto r = DueDateAmountRefusal(in.amount)) {
        check.refusedAt = ManualDueDateField::Amount;
        check.message = *r;
        return check;
    }
    if (NoDateTyped(in.dueDate))
        return refuse(ManualDueDateField::DueDate, "NON E' STATA INSERITA LA DATA DELLA SCADENZA");
    if (!IsStorableDate(in.dueDate)) return refuseDate(ManualDueDateField::DueDate);
    const std::optional<DueDateAccount> account = DueDateAccountOfKind(in.accountName, in.supplier, lookup);
    if (!account) return refuse(ManualDueDateField::Account, nullptr);
    check.accountCode = account->code;
    return check;
}

namespace {

template <class R>
void FillManualDueDate(R& r, const ManualDueDateInput& in, const QString& accountCode)
{
    r = R{};
    r.DocumentDate = ConvertDateToKey(in.documentDate).toStdString();
    r.AccountCode = accountCode.toStdString();
    r.Amount = in.amount.ToDouble();
    r.DueDate = ConvertDateToKey(in.dueDate).toStdString();
    r.AccountDueDateKey = r.AccountCode + r.DueDate;
    r.PaymentType = in.bankReceipt ? "rb" : "rd";
}

}  // namespace

bool RegisterManualDueDate(const ManualDueDateInput& in, const QString& accountCode, QString* refusal)
{
    if (!IsStorableDate(in.documentDate) || !IsStorableDate(in.dueDate)) return false;
    if (DueDateAmountRefusal(in.amount)) return false;
    const QString counter = in.supplier ? QStringLiteral("scafornrd") : QStringLiteral("scaclird");
    std::int32_t number = 0;
    if (!TakeCounterNumber(counter, in.supplier ? 1143 : 1137, in.supplier ? 1144 : 1138, number)) return false;
    const QString key = EightDigitKey(number);
    const int archiveNumber = in.supplier ? 19 : 17;
    const int position = in.supplier ? 1145 : 1139;
    if (in.supplier) OpenSf();
    else OpenSd();
    if (ArchiveStatus != VmxStat::Ok) return false;
    const VmxHandle handle = in.supplier ? HandleSf : HandleSd;
    bool stored = false;
    {
        // The account is looked up again in one group with the insert: an
        // account deleted on another workstation since it was typed refuses
        // the due date (the deletion checks the due dates in a group on
        // them, so it either comes first or sees this one).
        VmxGroup group{handle, HandlePr};
        ArchiveStatus = group.Status();
        if (ArchiveStatus == VmxStat::Ok) {
            const MasterDataCheck gone = FirstAccountDeleted(
                HandlePc, {NamedAccount{accountCode, in.accountName, in.supplier ? "f" : "c"}});
            if (gone.missing) {
                if (refusal) *refusal = gone.missing->message;
                group.Rollback();
            } else if ((ArchiveStatus = gone.status) == VmxStat::Ok) {
                if (in.supplier) {
                    FillManualDueDate(WriteBufferSf, in, accountCode);
                    WriteBufferSf.DocumentNumber = in.supplierNumber.toStdString();
                    ArchiveStatus = VmxPut(HandleSf, key.toStdString(), WriteBufferSf, VmxMode::Insert);
                    if (ArchiveStatus == VmxStat::DuplicateKey) InsertSfWithNextNumber();
                } else {
                    FillManualDueDate(WriteBufferSd, in, accountCode);
                    WriteBufferSd.DocumentNumber =
                        QStringLiteral("%1").arg(in.customerNumber, 5, 10, QLatin1Char('0')).toStdString();
                    ArchiveStatus = VmxPut(HandleSd, key.toStdString(), WriteBufferSd, VmxMode::Insert);
                    if (ArchiveStatus == VmxStat::DuplicateKey) InsertSdWithNextNumber();
                }
                if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = group.Commit();
                stored = ArchiveStatus == VmxStat::Ok;
            }
        }
        if (!stored && ArchiveStatus != VmxStat::Ok) ReportArchiveError(ArchiveOp::Write, archiveNumber, position);
    }
    if (in.supplier) CloseSf();
    else CloseSd();
    return stored;
}
