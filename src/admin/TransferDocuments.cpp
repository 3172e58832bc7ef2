#include "admin/TransferDocuments.h"

#include "admin/ArchiveSet.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int kDocTransferStatusReadPosition = 1901;
constexpr int kDocTransferStatusWritePosition = 1902;
constexpr int kDocTransferPreviousOpenPosition = 1903;
constexpr int kDocTransferPreviousReadPosition = 1904;
constexpr int kDocTransferCounterReadPosition = 1905;
constexpr int kDocTransferCounterWritePosition = 1906;
constexpr int kDocTransferInsertPosition = 84;  // the document insert's own position
constexpr int kDocTransferGroupPosition = 1908;

constexpr int kDocumentArchive = 12;

int KeyFieldOf(PendingKind kind)
{
    switch (kind) {
    case PendingKind::Offers: return 1;
    case PendingKind::OrderConfirmations: return 2;
    case PendingKind::SupplierOrders: return 10;
    }
    return 1;
}

// One kind: walks the previous year's documents (on a handle of their own)
// in the order of the kind's number and keeps each pending one, the window
// kept alive between the records (common/StayAlive.h), before any group is
// open. False on a failed read (reported).
bool CollectPendingOfKind(VmxHandle previous, PendingKind kind, std::vector<DocumentRecord>& pending)
{
    const int keyField = KeyFieldOf(kind);
    ArchiveStatus = VmxBOF(previous, keyField);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kDocTransferPreviousReadPosition);
        return false;
    }
    // Only a document with the kind's number may be pending: the walk starts
    // at the first number that is not empty (a text key orders by its folded
    // form, in which every character is at least 1: the one-character text
    // "\0" comes before every text that is not empty), so that the year's
    // other documents are never read. A find that misses leaves the walk
    // where the key would stand.
    DocumentRecord read;
    std::string key(1, '\0'), key2, primaryKey;
    VmxStatus first = VmxGet(previous, keyField, VmxOp::Find, key, key2, primaryKey, read);
    if (first == VmxStat::NotFound) first = VmxGet(previous, keyField, VmxOp::Next, key, key2, primaryKey, read);
    for (bool taken = false;; taken = true) {
        StayAlive();
        const VmxStatus status =
            taken ? VmxGet(previous, keyField, VmxOp::Next, key, key2, primaryKey, read) : first;
        if (status == VmxStat::NotFound) return true;
        if (status != VmxStat::Ok) {
            ArchiveStatus = status;
            ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kDocTransferPreviousReadPosition);
            return false;
        }
        if (IsPendingDocument(read, kind)) pending.push_back(read);
    }
}

// The pending documents of the kinds chosen, kind after kind, read from the
// previous year's `xx`. False on a failure (reported).
bool CollectPendingDocuments(const PendingTransferChoice& choice, std::vector<DocumentRecord>& pending)
{
    VmxHandle previous = 0;
    if (!OpenPreviousYearArchive(QStringLiteral("xx"), kDocumentArchive, kDocTransferPreviousOpenPosition, previous))
        return false;
    bool ok = true;
    if (ok && choice.offers) ok = CollectPendingOfKind(previous, PendingKind::Offers, pending);
    if (ok && choice.orderConfirmations) ok = CollectPendingOfKind(previous, PendingKind::OrderConfirmations, pending);
    if (ok && choice.supplierOrders) ok = CollectPendingOfKind(previous, PendingKind::SupplierOrders, pending);
    const int status = ArchiveStatus;
    VmxClose(previous);
    ArchiveStatus = status;
    return ok;
}

// Inside the transfer's group: inserts the documents into the working
// year's `xx` under the next numbers of its counter.
bool InsertPendingDocuments(const std::vector<DocumentRecord>& pending, int& count)
{
    for (const DocumentRecord& document : pending) {
        ReadBufferXx = document;
        CopyReadToWriteXx();
        if (!InsertUnderNextNumber(QStringLiteral("xx"), kDocTransferCounterReadPosition, kDocTransferCounterWritePosition,
                                   kDocumentArchive, kDocTransferInsertPosition, [](std::int32_t number) {
                                       return VmxPut(HandleXx, EightDigitKey(number).toStdString(), WriteBufferXx,
                                                     VmxMode::Insert);
                                   }))
            return false;
        ++count;
    }
    return true;
}

}  // namespace

bool IsPendingDocument(const DocumentRecord& d, PendingKind kind)
{
    if (d.HiddenFromPending != 0) return false;
    switch (kind) {
    case PendingKind::Offers:
        return !d.NumberSlot1.empty() && d.NumberSlot2.empty() && d.NumberSlot4.empty() && d.NumberSlot6.empty();
    case PendingKind::OrderConfirmations:
        return !d.NumberSlot2.empty() && d.NumberSlot4.empty() && d.NumberSlot6.empty();
    case PendingKind::SupplierOrders:
        return !d.NumberSlot10.empty() && d.NumberSlot11.empty();
    }
    return false;
}

YearTransferResult TransferPendingDocuments(const PendingTransferChoice& choice, int* transferred)
{
    if (transferred) *transferred = 0;
    YearStatusRecord status;
    YearTransferResult refusal = YearTransferResult::Failed;
    if (!MayRunYearTransfer(&YearStatusRecord::PendingDocumentsCarriedOver, kDocTransferStatusReadPosition, status, refusal))
        return refusal;

    // The previous year is read whole first, outside any group: nothing of
    // the event loop runs while the group is open.
    std::vector<DocumentRecord> pending;
    if (!CollectPendingDocuments(choice, pending)) return YearTransferResult::Failed;

    OpenXx();
    bool ok = ArchiveStatus == VmxStat::Ok;
    // The counter stays locked for the whole run, taken before the group.
    LockSet locks;
    if (ok) ok = LockCounter(locks, QStringLiteral("xx"), kDocTransferCounterReadPosition) == VmxStat::Ok;

    int count = 0;
    if (ok) {
        VmxGroup group({HandleXx, HandlePr, HandleCt});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kDocTransferGroupPosition);
        ok = ArchiveStatus == VmxStat::Ok;
        if (ok) ok = InsertPendingDocuments(pending, count);
        if (ok)
            ok = FinishYearTransfer(group, status, &YearStatusRecord::PendingDocumentsCarriedOver,
                                    kDocTransferStatusWritePosition);
    }
    const int finalStatus = ArchiveStatus;
    locks.release();
    if (IsArchiveOpen(HandleXx)) CloseXx();
    ArchiveStatus = finalStatus;
    if (!ok) return YearTransferResult::Failed;
    if (transferred) *transferred = count;
    return YearTransferResult::Done;
}
