/*
 * Lists open due dates from a given date on as fixed-width lines for viewing. The group chooses
 * the archive and, for customers, the one payment type to show; a shared walk then filters and
 * formats the records.
 */
#include "duedates/DueDateView.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"

namespace {

// Limits the lines added by Next. A record found on the starting date is extra, so a view can
// reach 501 lines.
constexpr int kViewLinesAfterStart = 500;

QString ViewAccountName(const std::string& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(code));
    return read.found() ? QString::fromStdString(read.record->AccountName) : QString();
}

template <class R>
QString ViewLine(const R& r, bool supplier)
{
    const QString number = supplier ? QString::fromStdString(r.DocumentNumber)
                                    : Format(QString::fromStdString(r.DocumentNumber), QStringLiteral("######"));
    QString line = number.leftJustified(16, QLatin1Char(' ')) + QLatin1Char(' ') +
                   ConvertKeyToDate(QString::fromStdString(r.DocumentDate)).leftJustified(10, QLatin1Char(' ')) +
                   QLatin1Char(' ') + ViewAccountName(r.AccountCode).leftJustified(30, QLatin1Char(' ')) +
                   FormatAmount(r.Amount).rightJustified(14, QLatin1Char(' ')) + QLatin1Char(' ') +
                   ConvertKeyToDate(QString::fromStdString(r.DueDate)).leftJustified(10, QLatin1Char(' '));
    // Suppliers' types are listed together, so the line names the type; a customer view holds a
    // single one.
    if (supplier) line += QLatin1Char(' ') + QString::fromStdString(r.PaymentType);
    return line;
}

// A null type means suppliers, and the test on it comes first so that null is never compared with
// a string.
template <class R>
void ViewWalk(VmxHandle h, const std::string& start, const char* type, QStringList& out)
{
    const bool supplier = type == nullptr;
    auto listed = [&](const R& r) { return r.PaymentDate.empty() && (supplier || r.PaymentType == type); };
    std::string k = start, k2, pk;
    R r;
    if (VmxGet(h, 5, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok && listed(r)) out << ViewLine(r, supplier);
    int added = 0;
    // Only listed records count towards the limit, so paid ones are passed over without shortening
    // the view.
    while (added < kViewLinesAfterStart && VmxGet(h, 5, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) {
        if (!listed(r)) continue;
        out << ViewLine(r, supplier);
        ++added;
    }
}

}  // namespace

QStringList OpenDueDateViewLines(DueDateGroup group, const QString& from)
{
    QStringList out;
    const std::string start = ExpandTwoDigitYear(from).toStdString();
    if (group == DueDateGroup::Suppliers) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        ViewWalk<SupplierDueDateRecord>(HandleSf, start, nullptr, out);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        ViewWalk<CustomerDueDateRecord>(HandleSd, start, group == DueDateGroup::CustomerReceipts ? "rb" : "rd", out);
        CloseSd();
    }
    // Reached only after a completed walk; a failed open returns earlier and leaves its status in
    // place.
    ArchiveStatus = 0;
    return out;
}
