/*
 * Warns that a VAT register or the journal has already been printed, and totals what the VAT
 * registers hold for one account. Both warnings read a counter of "pr" into ReadBufferPr and hand
 * its Text, with the caller's date, to the matching PrintedAt routine. The totals take their
 * account from AccountKey and leave the sum in AccountRegisterTotal, opening and closing each
 * register in turn.
 */
#include "archive/SharedArchiveRoutines.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"

#include <QRegularExpression>

namespace {

constexpr int kReadOperation = 5;
constexpr int kCountersArchive = 4;
constexpr int kWarningPosition = 56;

// Reads a counter of `pr` by name into ReadBufferPr; false when it cannot be
// read (the failure is reported).
bool ReadCounterForWarning(const QString& name)
{
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, name);
    ArchiveStatus = read.status;
    ReportArchiveError(kReadOperation, kCountersArchive, kWarningPosition);
    if (!read.found())
        return false;
    // Reached only when the counter was found; otherwise the buffer keeps its earlier contents, so
    // callers must test the result before using Text.
    ReadBufferPr = *read.record;
    return true;
}

// Adds the rows of one register booked to `account` on the counter-account
// index `key`.
template <class R, class Amounts>
double RegisterTotal(VmxHandle handle, int key, const std::string& account, Amounts amounts)
{
    double total = 0;
    std::string k = account, k2, primary;
    R row;
    VmxStatus s = VmxGet(handle, key, VmxOp::Find, k, k2, primary, row);
    // Next walks on in key order into the following account, so the comparison ends the sum; an
    // account with no rows gives 0.
    while (s == VmxStat::Ok && row.CounterAccount == account) {
        total += amounts(row);
        s = VmxGet(handle, key, VmxOp::Next, k, k2, primary, row);
    }
    return total;
}

}  // namespace

void WarnPurchaseRegisterPrinted(const QString& protocolCounter, const QString& date)
{
    // A window whose protocol field never had the focus names no register.
    static const QRegularExpression kProtocolCounter(QStringLiteral("^prot[1-9]$"));
    // "prot3" passes; an empty name or "prot10" returns without reading or reporting anything.
    if (!kProtocolCounter.match(protocolCounter).hasMatch())
        return;
    if (ReadCounterForWarning(PurchaseRegisterCounterName(protocolCounter)))
        WarnPurchaseRegisterPrintedAt(date, QString::fromStdString(ReadBufferPr.Text));
}

void WarnJournalPrinted(const QString& date)
{
    if (ReadCounterForWarning(QStringLiteral("giornale")))
        WarnJournalPrintedAt(date, QString::fromStdString(ReadBufferPr.Text));
}

void ReadVatTotalsOfAccount()
{
    AccountRegisterTotal = 0;
    const std::string account = AccountKey.toStdString();

    OpenIa();
    AccountRegisterTotal += RegisterTotal<PurchaseVatRecord>(
        HandleIa, 12, account, [](const PurchaseVatRecord& r) { return r.Taxable + r.NonVatAmount; });
    CloseIa();

    OpenIv();
    // Sales credit notes are stored negative, so rows of 100 and -30 add 70.
    AccountRegisterTotal += RegisterTotal<SalesVatRecord>(
        HandleIv, 11, account, [](const SalesVatRecord& r) { return r.Taxable + r.NonVatAmount; });
    CloseIv();

    OpenIc();
    AccountRegisterTotal += RegisterTotal<TakingsVatRecord>(
        HandleIc, 9, account, [](const TakingsVatRecord& r) { return r.Taxable + r.NonVatAmount; });
    CloseIc();
}
