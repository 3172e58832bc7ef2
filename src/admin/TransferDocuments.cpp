#include "admin/TransferDocuments.h"

#include "admin/ArchiveSet.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

constexpr int kStatusReadPosition = 1901;
constexpr int kStatusWritePosition = 1902;
constexpr int kPreviousOpenPosition = 1903;
constexpr int kPreviousReadPosition = 1904;
constexpr int kCounterReadPosition = 1905;
constexpr int kCounterWritePosition = 1906;
constexpr int kInsertPosition = 84;  // the document insert's own position
constexpr int kGroupPosition = 1908;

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

bool IsOpen(VmxHandle handle) { return VmxLayoutOf(handle) != nullptr; }

// One kind: walks the previous year's documents in the order of the kind's
// number and inserts each pending one into the working year's `xx`.
bool TransferKind(PendingKind kind, int& count)
{
    const QString name = ArchiveFileNameFor(QStringLiteral("xx"), PreviousYearOf(WorkingYear), CompanyCode);
    VmxHandle previous = 0;
    ArchiveStatus = VmxOpen(EngineName(name), 0, 3, previous, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, kDocumentArchive, kPreviousOpenPosition);
    if (ArchiveStatus != VmxStat::Ok) return false;

    const int keyField = KeyFieldOf(kind);
    bool ok = true;
    ArchiveStatus = VmxBOF(previous, keyField);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kPreviousReadPosition);
        ok = false;
    }
    while (ok) {
        std::string key, key2, primaryKey;
        const VmxStatus read = VmxGet(previous, keyField, VmxOp::Next, key, key2, primaryKey, ReadBufferXx);
        if (read == VmxStat::NotFound) break;
        if (read != VmxStat::Ok) {
            ArchiveStatus = read;
            ReportArchiveError(ArchiveOp::Read, kDocumentArchive, kPreviousReadPosition);
            ok = false;
            break;
        }
        if (!IsPendingDocument(ReadBufferXx, kind)) continue;
        CopyReadToWriteXx();
        for (;;) {
            std::int32_t value = 0;
            if (!AdvanceCounter(QStringLiteral("xx"), kCounterReadPosition, kCounterWritePosition, true, value)) {
                ok = false;
                break;
            }
            NewDocumentKey = EightDigitKey(value);
            ArchiveStatus = VmxPut(HandleXx, NewDocumentKey.toStdString(), WriteBufferXx, VmxMode::Insert);
            if (ArchiveStatus == VmxStat::Ok) {
                ++count;
                break;
            }
            if (ArchiveStatus != VmxStat::DuplicateKey) {
                ReportArchiveError(ArchiveOp::Write, kDocumentArchive, kInsertPosition);
                ok = false;
                break;
            }
        }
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
    if (!YearArchivesExist(PreviousYearOf(WorkingYear), CompanyCode)) return YearTransferResult::NoPreviousYear;

    YearStatusRecord status;
    {
        std::string key = "1", key2, primaryKey;
        ArchiveStatus = VmxGet(HandleCt, 0, VmxOp::Find, key, key2, primaryKey, status);
        ReportArchiveError(ArchiveOp::Read, YearStatusRecord::kArchiveNumber, kStatusReadPosition);
        if (ArchiveStatus != VmxStat::Ok) return YearTransferResult::Failed;
    }
    if (status.PendingDocumentsCarriedOver == "n") return YearTransferResult::AlreadyDone;

    OpenXx();
    bool ok = ArchiveStatus == VmxStat::Ok;
    // The counter stays locked for the whole run, taken before the group.
    bool locked = false;
    if (ok) ok = locked = LockCounter(QStringLiteral("xx"), kCounterReadPosition) == VmxStat::Ok;

    int count = 0;
    if (ok) {
        VmxGroup group({HandleXx, HandlePr, HandleCt});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kGroupPosition);
        ok = ArchiveStatus == VmxStat::Ok;
        if (ok && choice.offers) ok = TransferKind(PendingKind::Offers, count);
        if (ok && choice.orderConfirmations) ok = TransferKind(PendingKind::OrderConfirmations, count);
        if (ok && choice.supplierOrders) ok = TransferKind(PendingKind::SupplierOrders, count);
        if (ok) {
            WriteBufferCt = status;
            WriteBufferCt.PendingDocumentsCarriedOver = "n";
            ArchiveStatus = VmxPut(HandleCt, "1", WriteBufferCt, VmxMode::Replace);
            ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kStatusWritePosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        if (ok) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kStatusWritePosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        if (ok) ArchiveStatus = VmxFlush(HandleCt);
    }
    const int finalStatus = ArchiveStatus;
    if (locked) UnlockCounter(QStringLiteral("xx"));
    if (IsOpen(HandleXx)) CloseXx();
    ArchiveStatus = finalStatus;
    if (!ok) return YearTransferResult::Failed;
    if (transferred) *transferred = count;
    return YearTransferResult::Done;
}

// ---------------------------------------------------------------- TRADOCS

TRADOCS::TRADOCS(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("TRADOCS"));
    setWindowTitle(QStringLiteral("Trasferimento documenti sospesi"));

    auto* layout = new QVBoxLayout(this);
    auto* label1 = new QLabel(QStringLiteral("ATTENZIONE"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    auto* label2 = new QLabel(QStringLiteral("L'operazione può essere effettuata una sola volta"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(label1);
    layout->addWidget(label2);

    auto* years = new QHBoxLayout;
    auto* label3 = new QLabel(QStringLiteral("Trasferimento documenti sospesi dall'anno"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label4 = new QLabel(PreviousYearOf(WorkingYear), this);
    label4->setObjectName(QStringLiteral("Label4"));
    auto* label5 = new QLabel(QStringLiteral("all'anno"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    auto* label6 = new QLabel(WorkingYear, this);
    label6->setObjectName(QStringLiteral("Label6"));
    years->addWidget(label3);
    years->addWidget(label4);
    years->addWidget(label5);
    years->addWidget(label6);
    layout->addLayout(years);

    m_check2 = new QCheckBox(QStringLiteral("Offerte (preventivi)"), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check1 = new QCheckBox(QStringLiteral("Conferme ordine"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check4 = new QCheckBox(QStringLiteral("Ordini a fornitori"), this);
    m_check4->setObjectName(QStringLiteral("Check4"));
    for (QCheckBox* box : {m_check2, m_check1, m_check4}) {
        box->setChecked(true);
        layout->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TRADOCS::trasferisci);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TRADOCS::trasferisci()
{
    PendingTransferChoice choice;
    choice.offers = m_check2->isChecked();
    choice.orderConfirmations = m_check1->isChecked();
    choice.supplierOrders = m_check4->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const YearTransferResult result = TransferPendingDocuments(choice);
    QApplication::restoreOverrideCursor();
    ShowYearTransferOutcome(result);
    close();
}
