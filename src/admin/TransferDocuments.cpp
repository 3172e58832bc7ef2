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

// One kind: walks the previous year's documents in the order of the kind's
// number and inserts each pending one into the working year's `xx`.
bool TransferKind(PendingKind kind, int& count)
{
    VmxHandle previous = 0;
    if (!OpenPreviousYearArchive(QStringLiteral("xx"), kDocumentArchive, kDocTransferPreviousOpenPosition, previous))
        return false;

    const int keyField = KeyFieldOf(kind);
    bool ok = true;
    ArchiveStatus = VmxBOF(previous, keyField);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kDocTransferPreviousReadPosition);
        ok = false;
    }
    while (ok) {
        std::string key, key2, primaryKey;
        StayAlive();
        const VmxStatus read = VmxGet(previous, keyField, VmxOp::Next, key, key2, primaryKey, ReadBufferXx);
        if (read == VmxStat::NotFound) break;
        if (read != VmxStat::Ok) {
            ArchiveStatus = read;
            ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kDocTransferPreviousReadPosition);
            ok = false;
            break;
        }
        if (!IsPendingDocument(ReadBufferXx, kind)) continue;
        CopyReadToWriteXx();
        ok = InsertUnderNextNumber(QStringLiteral("xx"), kDocTransferCounterReadPosition, kDocTransferCounterWritePosition,
                                   kDocumentArchive, kDocTransferInsertPosition, [](std::int32_t number) {
                                       return VmxPut(HandleXx, EightDigitKey(number).toStdString(),
                                                     WriteBufferXx, VmxMode::Insert);
                                   });
        if (ok) ++count;
    }
    const int status = ArchiveStatus;
    VmxClose(previous);
    ArchiveStatus = status;
    return ok;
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

    OpenXx();
    bool ok = ArchiveStatus == VmxStat::Ok;
    // The counter stays locked for the whole run, taken before the group.
    bool locked = false;
    if (ok) ok = locked = LockCounter(QStringLiteral("xx"), kDocTransferCounterReadPosition) == VmxStat::Ok;

    int count = 0;
    if (ok) {
        VmxGroup group({HandleXx, HandlePr, HandleCt});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kDocTransferGroupPosition);
        ok = ArchiveStatus == VmxStat::Ok;
        if (ok && choice.offers) ok = TransferKind(PendingKind::Offers, count);
        if (ok && choice.orderConfirmations) ok = TransferKind(PendingKind::OrderConfirmations, count);
        if (ok && choice.supplierOrders) ok = TransferKind(PendingKind::SupplierOrders, count);
        if (ok)
            ok = FinishYearTransfer(group, status, &YearStatusRecord::PendingDocumentsCarriedOver,
                                    kDocTransferStatusWritePosition);
    }
    const int finalStatus = ArchiveStatus;
    if (locked) UnlockCounter(QStringLiteral("xx"));
    if (IsArchiveOpen(HandleXx)) CloseXx();
    ArchiveStatus = finalStatus;
    if (!ok) return YearTransferResult::Failed;
    if (transferred) *transferred = count;
    return YearTransferResult::Done;
}
