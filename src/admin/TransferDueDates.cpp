/*
 * Carries unpaid customer and supplier due dates into the working year and supplies the steps
 * shared by the yearly transfers. TransferOpenDueDates checks the mark, reads both old archives
 * into memory, locks the counters and only then opens the group in which the copies are inserted,
 * the mark is written and everything is committed. The outcome of a step travels through the
 * shared ArchiveStatus, which has to be set before ReportArchiveError is called.
 */
#include "admin/TransferDueDates.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include <cstdint>

namespace {

// Position codes of the call sites.
constexpr int kDueTransferStatusReadPosition = 1801;
constexpr int kDueTransferStatusWritePosition = 1802;
constexpr int kDueTransferPreviousOpenPosition = 1803;
constexpr int kDueTransferPreviousReadPosition = 1804;
constexpr int kDueTransferCounterReadPosition = 1805;
constexpr int kDueTransferCounterWritePosition = 1806;
constexpr int kDueTransferInsertPosition = 1807;
constexpr int kDueTransferGroupPosition = 1808;

// Reads the open due dates of `from` (the previous year's archive, on a
// handle of its own) in the order of their numbers; the window is kept
// alive between the records (common/StayAlive.h), before any group is
// open. False on a failed read (reported).
template <class R>
bool CollectOpenDueDates(VmxHandle from, int archiveNumber, std::vector<R>& open)
{
    // Starts before the first record, so that the first Next returns it. An empty archive ends the
    // loop at once with nothing collected, which counts as success.
    ArchiveStatus = VmxBOF(from, 0);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, archiveNumber, kDueTransferPreviousReadPosition);
        return false;
    }
    for (;;) {
        StayAlive();
        std::string key, key2, primaryKey;
        R old;
        // The result stays in a local: NotFound is the normal end of the walk and must not be left
        // in ArchiveStatus as if it were a failure.
        const VmxStatus read = VmxGet(from, 0, VmxOp::Next, key, key2, primaryKey, old);
        if (read == VmxStat::NotFound) return true;
        if (read != VmxStat::Ok) {
            ArchiveStatus = read;
            ReportArchiveError(ArchiveOp::Read, archiveNumber, kDueTransferPreviousReadPosition);
            return false;
        }
        // No payment date means the due date is still open. The record is moved away, so `old` may
        // not be used after this line.
        if (old.PaymentDate.empty()) open.push_back(std::move(old));
    }
}

// Inside the transfer's group: copies the due dates read into `to` under
// new numbers of `counter`; a number already taken in `to` is passed over.
// False on the first failure (reported).
template <class R>
bool CopyOpenDueDates(const std::vector<R>& open, VmxHandle to, const char* counter, int archiveNumber, int& count)
{
    for (const R& old : open) {
        R carried;
        carried.DocumentNumber = old.DocumentNumber;
        carried.DocumentDate = old.DocumentDate;
        carried.AccountCode = old.AccountCode;
        carried.Amount = old.Amount;
        carried.DueDate = old.DueDate;
        // Empty for what CollectOpenDueDates gathers, since it keeps only records without a
        // payment date.
        carried.PaymentDate = old.PaymentDate;
        carried.AccountDueDateKey = old.AccountDueDateKey;
        carried.PaymentType = old.PaymentType;
        // The paying cash movement (field 9) stays empty.
        const bool inserted =
            InsertUnderNextNumber(QLatin1String(counter), kDueTransferCounterReadPosition, kDueTransferCounterWritePosition, archiveNumber,
                                  kDueTransferInsertPosition, [&](std::int32_t number) {
                                      // Insert, not Replace: a key already taken has to be
                                      // refused, so that the next number is tried and the due date
                                      // stored there is not overwritten.
                                      return VmxPut(to, EightDigitKey(number).toStdString(), carried, VmxMode::Insert);
                                  });
        if (!inserted) return false;
        ++count;
    }
    return true;
}

}  // namespace

QString PreviousYearOf(const QString& workingYear)
{
    // Text that is not a whole number converts to 0 and gives "-1". The cut matters only above
    // four characters: "12018" becomes 12017, then "2017".
    const long long year = workingYear.trimmed().toLongLong() - 1;
    return QString::number(year).right(4);
}

void ShowYearTransferOutcome(YearTransferResult result)
{
    // Stays null only for Done, which returns early. A value added to the enum needs its own case,
    // or the message would appear without text.
    const char* text = nullptr;
    switch (result) {
    case YearTransferResult::Done: return;
    case YearTransferResult::NoPreviousYear: text = kNoPreviousYearMessage; break;
    case YearTransferResult::AlreadyDone: text = kAlreadyDoneMessage; break;
    case YearTransferResult::Failed: text = kTransferFailedMessage; break;
    }
    MaintenanceBeep();
    ShowMessage(QString::fromUtf8(text), MsgWarning, QStringLiteral("Errore"));
}

bool MayRunYearTransfer(YearTransferMark mark, int readPosition, YearStatusRecord& status,
                        YearTransferResult& refusal)
{
    if (!YearArchivesExist(PreviousYearOf(WorkingYear), CompanyCode)) {
        refusal = YearTransferResult::NoPreviousYear;
        return false;
    }
    std::string key = "1", key2, primaryKey;
    ArchiveStatus = VmxGet(HandleCt, 0, VmxOp::Find, key, key2, primaryKey, status);
    ReportArchiveError(ArchiveOp::Read, YearStatusRecord::kArchiveNumber, readPosition);
    if (ArchiveStatus != VmxStat::Ok) {
        refusal = YearTransferResult::Failed;
        return false;
    }
    // The pointer to member selects the field of this one transfer, so each kind is marked
    // separately in the same record. Only the exact text "n" refuses; an empty field lets the
    // transfer run.
    if (status.*mark == "n") {
        refusal = YearTransferResult::AlreadyDone;
        return false;
    }
    return true;
}

bool FinishYearTransfer(VmxGroup& group, const YearStatusRecord& status, YearTransferMark mark, int writePosition)
{
    // The other fields go back as they were read into `status`; only the mark changes.
    WriteBufferCt = status;
    WriteBufferCt.*mark = "n";
    // The mark is written before the commit so that it stands or falls with the copies. Written
    // afterwards, a failure in between would leave the copies unmarked, and another run would
    // insert them twice.
    ArchiveStatus = VmxPut(HandleCt, "1", WriteBufferCt, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, writePosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    ArchiveStatus = group.Commit();
    ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, writePosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    // The commit has already succeeded, so the flush does not decide the result: returning false
    // would tell the operator that nothing was changed.
    ArchiveStatus = VmxFlush(HandleCt);
    return true;
}

bool OpenPreviousYearArchive(const QString& suffix, int archiveNumber, int position, VmxHandle& handle)
{
    const QString name = ArchiveFileNameFor(suffix, PreviousYearOf(WorkingYear), CompanyCode);
    ArchiveStatus = VmxOpen(EngineName(name), 0, 3, handle, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, archiveNumber, position);
    return ArchiveStatus == VmxStat::Ok;
}

YearTransferResult TransferOpenDueDates(DueDateTransferCounts* counts)
{
    if (counts) *counts = {};
    YearStatusRecord status;
    YearTransferResult refusal = YearTransferResult::Failed;
    if (!MayRunYearTransfer(&YearStatusRecord::DueDatesCarriedOver, kDueTransferStatusReadPosition, status, refusal))
        return refusal;

    // Separate handles, because HandleSd and HandleSf hold the working year's archives at the same
    // time.
    VmxHandle previousSd = 0, previousSf = 0;
    bool ok = OpenPreviousYearArchive(QStringLiteral("sd"), CustomerDueDateRecord::kArchiveNumber,
                                      kDueTransferPreviousOpenPosition, previousSd) &&
              OpenPreviousYearArchive(QStringLiteral("sf"), SupplierDueDateRecord::kArchiveNumber,
                                      kDueTransferPreviousOpenPosition, previousSf);
    // The previous year is read whole first, outside any group: nothing of
    // the event loop runs while the group is open.
    std::vector<CustomerDueDateRecord> openCustomers;
    std::vector<SupplierDueDateRecord> openSuppliers;
    // From here each step runs only while `ok` holds: the first failure skips the rest, yet
    // control still reaches the cleanup at the end.
    if (ok) ok = CollectOpenDueDates(previousSd, CustomerDueDateRecord::kArchiveNumber, openCustomers);
    if (ok) ok = CollectOpenDueDates(previousSf, SupplierDueDateRecord::kArchiveNumber, openSuppliers);
    if (ok) {
        OpenSd();
        ok = ArchiveStatus == VmxStat::Ok;
    }
    if (ok) {
        OpenSf();
        ok = ArchiveStatus == VmxStat::Ok;
    }
    // The counters stay locked for the whole run, taken before the group.
    LockSet counters;
    if (ok) {
        // The names must match those passed to CopyOpenDueDates below, or the numbers would be
        // drawn from a counter that is not locked here.
        counters.add(HandlePr, LockRank::Counter, "scaclird");
        counters.add(HandlePr, LockRank::Counter, "scafornrd");
        ArchiveStatus = counters.take();
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kDueTransferCounterReadPosition);
        ok = ArchiveStatus == VmxStat::Ok;
    }

    // Counted locally because a later failure undoes the copies: with 5 customers copied and a
    // supplier failing, the caller's counts stay at 0.
    DueDateTransferCounts done;
    if (ok) {
        // Names every archive written below: both due date archives, the counters and the status
        // record. The block ends the group's life before the locks are released and the archives
        // closed.
        VmxGroup group({HandleSd, HandleSf, HandlePr, HandleCt});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kDueTransferGroupPosition);
        // The chain stops at the first failure, so the mark is written only after both copies have
        // succeeded.
        ok = ArchiveStatus == VmxStat::Ok &&
             CopyOpenDueDates(openCustomers, HandleSd, "scaclird", CustomerDueDateRecord::kArchiveNumber,
                              done.customers) &&
             CopyOpenDueDates(openSuppliers, HandleSf, "scafornrd", SupplierDueDateRecord::kArchiveNumber,
                              done.suppliers);
        if (ok) ok = FinishYearTransfer(group, status, &YearStatusRecord::DueDatesCarriedOver, kDueTransferStatusWritePosition);
    }
    // Releasing and closing may change ArchiveStatus; the status of the transfer itself is kept
    // and put back for the caller.
    const int finalStatus = ArchiveStatus;
    counters.release();
    if (IsArchiveOpen(previousSd)) VmxClose(previousSd);
    if (IsArchiveOpen(previousSf)) VmxClose(previousSf);
    if (IsArchiveOpen(HandleSd)) CloseSd();
    if (IsArchiveOpen(HandleSf)) CloseSf();
    ArchiveStatus = finalStatus;
    if (!ok) return YearTransferResult::Failed;
    if (counts) *counts = done;
    return YearTransferResult::Done;
}
