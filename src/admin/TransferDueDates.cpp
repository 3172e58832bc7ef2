#include "admin/TransferDueDates.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// Position codes of the call sites.
constexpr int kStatusReadPosition = 1801;
constexpr int kStatusWritePosition = 1802;
constexpr int kPreviousOpenPosition = 1803;
constexpr int kPreviousReadPosition = 1804;
constexpr int kCounterReadPosition = 1805;
constexpr int kCounterWritePosition = 1806;
constexpr int kInsertPosition = 1807;
constexpr int kGroupPosition = 1808;

// Copies the open due dates of `from` into `to` under new numbers of
// `counter`; a number already taken in `to` is passed over. False on the
// first failure (reported).
template <class R>
bool CopyOpenDueDates(VmxHandle from, VmxHandle to, const char* counter, int archiveNumber, int& count)
{
    ArchiveStatus = VmxBOF(from, 0);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, archiveNumber, kPreviousReadPosition);
        return false;
    }
    for (;;) {
        std::string key, key2, primaryKey;
        R old;
        const VmxStatus read = VmxGet(from, 0, VmxOp::Next, key, key2, primaryKey, old);
        if (read == VmxStat::NotFound) return true;
        if (read != VmxStat::Ok) {
            ArchiveStatus = read;
            ReportArchiveError(ArchiveOp::Read, archiveNumber, kPreviousReadPosition);
            return false;
        }
        if (!old.PaymentDate.empty()) continue;

        R carried;
        carried.DocumentNumber = old.DocumentNumber;
        carried.DocumentDate = old.DocumentDate;
        carried.AccountCode = old.AccountCode;
        carried.Amount = old.Amount;
        carried.DueDate = old.DueDate;
        carried.PaymentDate = old.PaymentDate;
        carried.AccountDueDateKey = old.AccountDueDateKey;
        carried.PaymentType = old.PaymentType;
        // The paying cash movement (field 9) stays empty.
        for (;;) {
            std::int32_t value = 0;
            if (!AdvanceCounter(QLatin1String(counter), kCounterReadPosition, kCounterWritePosition, true, value))
                return false;
            ArchiveStatus = VmxPut(to, EightDigitKey(value).toStdString(), carried, VmxMode::Insert);
            if (ArchiveStatus == VmxStat::Ok) break;
            if (ArchiveStatus != VmxStat::DuplicateKey) {
                ReportArchiveError(ArchiveOp::Write, archiveNumber, kInsertPosition);
                return false;
            }
        }
        ++count;
    }
}

bool OpenPrevious(const QString& suffix, int archiveNumber, VmxHandle& handle)
{
    const QString name = ArchiveFileNameFor(suffix, PreviousYearOf(WorkingYear), CompanyCode);
    ArchiveStatus = VmxOpen(EngineName(name), 0, 3, handle, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, archiveNumber, kPreviousOpenPosition);
    return ArchiveStatus == VmxStat::Ok;
}

bool IsOpen(VmxHandle handle) { return VmxLayoutOf(handle) != nullptr; }

}  // namespace

QString PreviousYearOf(const QString& workingYear)
{
    const long long year = workingYear.trimmed().toLongLong() - 1;
    return QString::number(year).right(4);
}

void ShowYearTransferOutcome(YearTransferResult result)
{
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

YearTransferResult TransferOpenDueDates(DueDateTransferCounts* counts)
{
    if (counts) *counts = {};
    if (!YearArchivesExist(PreviousYearOf(WorkingYear), CompanyCode)) return YearTransferResult::NoPreviousYear;

    YearStatusRecord status;
    {
        std::string key = "1", key2, primaryKey;
        ArchiveStatus = VmxGet(HandleCt, 0, VmxOp::Find, key, key2, primaryKey, status);
        ReportArchiveError(ArchiveOp::Read, YearStatusRecord::kArchiveNumber, kStatusReadPosition);
        if (ArchiveStatus != VmxStat::Ok) return YearTransferResult::Failed;
    }
    if (status.DueDatesCarriedOver == "n") return YearTransferResult::AlreadyDone;

    VmxHandle previousSd = 0, previousSf = 0;
    bool ok = OpenPrevious(QStringLiteral("sd"), CustomerDueDateRecord::kArchiveNumber, previousSd) &&
              OpenPrevious(QStringLiteral("sf"), SupplierDueDateRecord::kArchiveNumber, previousSf);
    if (ok) {
        OpenSd();
        ok = ArchiveStatus == VmxStat::Ok;
    }
    if (ok) {
        OpenSf();
        ok = ArchiveStatus == VmxStat::Ok;
    }
    // The counters stay locked for the whole run, taken before the group.
    bool lockedCustomers = false, lockedSuppliers = false;
    if (ok) ok = lockedCustomers = LockCounter(QStringLiteral("scaclird"), kCounterReadPosition) == VmxStat::Ok;
    if (ok) ok = lockedSuppliers = LockCounter(QStringLiteral("scafornrd"), kCounterReadPosition) == VmxStat::Ok;

    DueDateTransferCounts done;
    if (ok) {
        VmxGroup group({HandleSd, HandleSf, HandlePr, HandleCt});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, YearStatusRecord::kArchiveNumber, kGroupPosition);
        ok = ArchiveStatus == VmxStat::Ok &&
             CopyOpenDueDates<CustomerDueDateRecord>(previousSd, HandleSd, "scaclird",
                                                     CustomerDueDateRecord::kArchiveNumber, done.customers) &&
             CopyOpenDueDates<SupplierDueDateRecord>(previousSf, HandleSf, "scafornrd",
                                                     SupplierDueDateRecord::kArchiveNumber, done.suppliers);
        if (ok) {
            WriteBufferCt = status;
            WriteBufferCt.DueDatesCarriedOver = "n";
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
    if (lockedSuppliers) UnlockCounter(QStringLiteral("scafornrd"));
    if (lockedCustomers) UnlockCounter(QStringLiteral("scaclird"));
    if (IsOpen(previousSd)) VmxClose(previousSd);
    if (IsOpen(previousSf)) VmxClose(previousSf);
    if (IsOpen(HandleSd)) CloseSd();
    if (IsOpen(HandleSf)) CloseSf();
    ArchiveStatus = finalStatus;
    if (!ok) return YearTransferResult::Failed;
    if (counts) *counts = done;
    return YearTransferResult::Done;
}

// ---------------------------------------------------------------- TRAPA

TRAPA::TRAPA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("TRAPA"));
    setWindowTitle(QStringLiteral("Trasferimento scadenzari"));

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
    auto* label3 = new QLabel(QStringLiteral("Trasferimento scadenzari dall'anno"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_label4 = new QLabel(PreviousYearOf(WorkingYear), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    auto* label5 = new QLabel(QStringLiteral("all'anno"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    m_label6 = new QLabel(WorkingYear, this);
    m_label6->setObjectName(QStringLiteral("Label6"));
    years->addWidget(label3);
    years->addWidget(m_label4);
    years->addWidget(label5);
    years->addWidget(m_label6);
    layout->addLayout(years);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TRAPA::trasferisci);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TRAPA::trasferisci()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const YearTransferResult result = TransferOpenDueDates();
    QApplication::restoreOverrideCursor();
    ShowYearTransferOutcome(result);
    close();
}
