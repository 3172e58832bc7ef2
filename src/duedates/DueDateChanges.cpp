#include "duedates/DueDateChanges.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "duedates/ManualDueDates.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"

namespace {

constexpr int kMaxChangeLines = 1001;

QString AccountNameOfCode(const std::string& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(code));
    return read.found() ? QString::fromStdString(read.record->AccountName) : QString();
}

template <class R>
DueDateEntry EntryOf(const std::string& key, const R& r)
{
    return DueDateEntry{QString::fromStdString(key), QString::fromStdString(r.DocumentNumber),
                        QString::fromStdString(r.DocumentDate), AccountNameOfCode(r.AccountCode),
                        Currency::FromDouble(r.Amount), QString::fromStdString(r.DueDate),
                        QString::fromStdString(r.PaymentDate)};
}

template <class R>
void WalkFrom(VmxHandle h, const std::string& start, std::vector<DueDateEntry>& out)
{
    std::string k = start, k2, pk;
    R r;
    if (VmxGet(h, 5, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) out.push_back(EntryOf(pk, r));
    for (int n = 0; n < kMaxChangeLines - 1; ++n) {
        if (VmxGet(h, 5, VmxOp::Next, k, k2, pk, r) != VmxStat::Ok) break;
        out.push_back(EntryOf(pk, r));
    }
}

template <class R>
bool RewriteDueDate(VmxHandle h, int archive, int readPosition, int writePosition, const QString& key,
                    const Currency& amount, const QString& dueDate)
{
    std::string k = key.toStdString(), k2, pk;
    R r;
    ArchiveStatus = VmxGet(h, 0, VmxOp::Find, k, k2, pk, r);
    ReportArchiveError(ArchiveOp::Read, archive, readPosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    r.Amount = amount.ToDouble();
    r.DueDate = ConvertDateToKey(dueDate).toStdString();
    r.AccountDueDateKey = r.AccountCode + r.DueDate;
    ArchiveStatus = VmxPut(h, key.toStdString(), r, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, archive, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

}  // namespace

std::vector<DueDateEntry> ReadDueDatesFrom(bool supplier, const QString& from)
{
    std::vector<DueDateEntry> out;
    const std::string start = ExpandTwoDigitYear(from).toStdString();
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        WalkFrom<SupplierDueDateRecord>(HandleSf, start, out);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        WalkFrom<CustomerDueDateRecord>(HandleSd, start, out);
        CloseSd();
    }
    ArchiveStatus = 0;
    return out;
}

QString DueDateChangeLine(const DueDateEntry& e, bool supplier)
{
    const QString number = supplier ? e.documentNumber : Format(e.documentNumber, QStringLiteral("######"));
    const QString paid = e.paymentDate.isEmpty() ? QString(10, QLatin1Char(' ')) : ConvertKeyToDate(e.paymentDate);
    return number.leftJustified(16, QLatin1Char(' ')) + QLatin1Char(' ') +
           ConvertKeyToDate(e.documentDate).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
           e.accountName.leftJustified(30, QLatin1Char(' ')) + FormatAmount(e.amount).rightJustified(14, QLatin1Char(' ')) +
           QLatin1Char(' ') + ConvertKeyToDate(e.dueDate).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
           paid + QString(supplier ? 7 : 9, QLatin1Char(' ')) + e.key;
}

// The columns are counted from the key at the end, so that a number wider
// than its column does not shift them: key 8, blanks 9 (customers) or 7,
// payment date 10, blank, due date 10, blank, amount 14.
QString AmountOfChangeLine(const QString& line, bool supplier)
{
    const int end = int(line.size()) - 8 - (supplier ? 7 : 9) - 10 - 1 - 10 - 1;
    if (end <= 0) return QString();
    int start = qMax(0, end - 14);
    // An amount wider than its column runs into the name: take it whole.
    while (start > 0 && line.at(start - 1) != QLatin1Char(' ')) --start;
    return line.mid(start, end - start).trimmed();
}

QString DueDateOfChangeLine(const QString& line, bool supplier)
{
    const int end = int(line.size()) - 8 - (supplier ? 7 : 9) - 10 - 1;
    if (end < 10) return QString();
    return line.mid(end - 10, 10);
}

bool ChangeDueDate(bool supplier, const QString& key, const Currency& amount, const QString& dueDate)
{
    if (!IsStorableDate(dueDate)) return false;
    if (DueDateAmountRefusal(amount)) return false;
    bool ok = false;
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return false;
        ok = RewriteDueDate<SupplierDueDateRecord>(HandleSf, 19, 1805, 1806, key, amount, dueDate);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return false;
        ok = RewriteDueDate<CustomerDueDateRecord>(HandleSd, 17, 1801, 1802, key, amount, dueDate);
        CloseSd();
    }
    return ok;
}

bool DeleteDueDate(bool supplier, const QString& key)
{
    int status = 0;
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return false;
        status = VmxDelete(HandleSf, key.toStdString());
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return false;
        status = VmxDelete(HandleSd, key.toStdString());
        CloseSd();
    }
    ArchiveStatus = status;
    return status == VmxStat::Ok;
}
