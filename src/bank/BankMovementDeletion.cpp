/*
 * Lists cash movements from a given date as fixed-width text lines and deletes one movement,
 * undoing its effects in the other archives. A deletion finds the movement, locks its account,
 * then in one group deletes it, moves the account's balance and reopens the due dates it had paid.
 * The steps share the open archives and the global ArchiveStatus, which is set before each error
 * report. Leaving before the commit rolls the whole group back.
 */
#include "bank/BankMovementDeletion.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "bank/BankMovements.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <string>

namespace {

// Positions handed to ReportArchiveError. One may serve two steps: 1603 stands for both the lock
// and the read of the account, and 1605 for both due date archives, told apart by the archive
// number.
constexpr int kDeletionReadAt = 1601;
constexpr int kDeletionDeleteAt = 1602;
constexpr int kDeletionAccountReadAt = 1603;
constexpr int kDeletionAccountWriteAt = 1604;
constexpr int kDeletionDueDateAt = 1605;
constexpr int kDeletionGroupAt = 1606;
constexpr int kDeletionAmountWidth = 15;  // "-999.999.999,99"

// A zero amount gives 15 blanks, so the side of a movement that is not used stays empty and the
// columns still line up. Text longer than 15 characters is not cut and pushes the rest of the line
// to the right.
QString DeletionAmountColumn(double amount)
{
    if (amount == 0) return QString(kDeletionAmountWidth, QLatin1Char(' '));
    return Format(amount, QStringLiteral("###,##0.00")).rightJustified(kDeletionAmountWidth, QLatin1Char(' '));
}

// Reopens, on the open archive, every due date paid by movement `key`.
template <class R>
int ReopenDueDates(VmxHandle handle, const std::string& key)
{
    // Matches are gathered first and rewritten after the walk, so that no record is replaced while
    // key 5 is still being read.
    std::vector<std::pair<std::string, R>> paid;
    VmxBOF(handle, 5);
    R r;
    std::string k, k2, primaryKey;
    VmxStatus s;
    while ((s = VmxGet(handle, 5, VmxOp::Next, k, k2, primaryKey, r)) == VmxStat::Ok)
        if (r.PaymentMovementKey == key) paid.emplace_back(primaryKey, r);
    // NotFound is the normal end of the walk; another status is a failed read, returned before
    // anything is rewritten.
    if (s != VmxStat::NotFound) return s;
    for (auto& [pk, due] : paid) {
        due.PaymentDate.clear();
        due.PaymentMovementKey.clear();
        if (VmxStatus w = VmxPut(handle, pk, due, VmxMode::Replace); w != VmxStat::Ok) return w;
    }
    return VmxStat::Ok;
}

// The movement of primary key `key` on the open `cx`, into `movement`.
VmxStatus FindMovement(const std::string& key, CashMovementRecord& movement)
{
    // VmxGet takes its keys by modifiable reference, so it works on a copy of `key`.
    std::string k = key, k2, primaryKey;
    return VmxGet(HandleCx, 0, VmxOp::Find, k, k2, primaryKey, movement);
}

// Holds the four archives of a deletion open for its lifetime. A failed open does not stop the
// others, so ask ok() and not ArchiveStatus, which the next open sets again.
class DeletionArchives {
public:
    DeletionArchives()
    {
        OpenCx();
        m_open[0] = ArchiveStatus == VmxStat::Ok;
        OpenCc();
        m_open[1] = ArchiveStatus == VmxStat::Ok;
        OpenSd();
        m_open[2] = ArchiveStatus == VmxStat::Ok;
        OpenSf();
        m_open[3] = ArchiveStatus == VmxStat::Ok;
    }
    ~DeletionArchives()
    {
        // The closes may change ArchiveStatus; putting it back lets the caller still read the
        // outcome of the deletion.
        const int status = ArchiveStatus;
        if (m_open[3]) CloseSf();
        if (m_open[2]) CloseSd();
        if (m_open[1]) CloseCc();
        if (m_open[0]) CloseCx();
        ArchiveStatus = status;
    }
    DeletionArchives(const DeletionArchives&) = delete;
    DeletionArchives& operator=(const DeletionArchives&) = delete;
    bool ok() const { return m_open[0] && m_open[1] && m_open[2] && m_open[3]; }

private:
    bool m_open[4] = {false, false, false, false};
};

}  // namespace

// Walks the whole of key 2 and keeps its order. Dates are compared as text, so `startKey` must
// have the form MovementDate is stored in; an empty one lists every movement. When `cx` does not
// open, the list is empty and ArchiveStatus keeps the failure.
std::vector<ListedMovement> MovementsFrom(const QString& startKey)
{
    std::vector<ListedMovement> out;
    OpenCx();
    if (ArchiveStatus != VmxStat::Ok) return out;
    const std::string start = startKey.toStdString();
    VmxBOF(HandleCx, 2);
    CashMovementRecord r;
    std::string k, k2, primaryKey;
    while (VmxGet(HandleCx, 2, VmxOp::Next, k, k2, primaryKey, r) == VmxStat::Ok)
        if (r.MovementDate >= start) out.push_back({QString::fromStdString(primaryKey), r});
    CloseCx();
    ArchiveStatus = 0;
    return out;
}

// With a date of ten characters the key starts after 11 + 41 + 15 + 15 + 8 = 90 characters, behind
// eight blanks and beyond the last heading. A change of width here must be made in
// MovementListHeading too.
QString MovementListLine(const ListedMovement& m)
{
    const QString date = ConvertDigitsToDate(ConvertKeyToDigits(QString::fromStdString(m.record.MovementDate)));
    const QString description = QString::fromStdString(m.record.Description).left(41).leftJustified(41, QLatin1Char(' '));
    return date + QLatin1Char(' ') + description + DeletionAmountColumn(m.record.Debit) +
           DeletionAmountColumn(m.record.Credit) + QString(8, QLatin1Char(' ')) + m.key;
}

QString MovementListHeading()
{
    return QStringLiteral("Data").leftJustified(11, QLatin1Char(' ')) +
           QStringLiteral("Descrizione").leftJustified(41, QLatin1Char(' ')) +
           QStringLiteral("Dare").rightJustified(kDeletionAmountWidth, QLatin1Char(' ')) +
           QStringLiteral("Avere").rightJustified(kDeletionAmountWidth, QLatin1Char(' '));
}

MovementDeletion DeleteCashMovement(const QString& movementKey)
{
    // Declared before the lock set and the group, hence destroyed last: the group is left first,
    // then the locks, and the archives close only after both.
    DeletionArchives archives;
    if (!archives.ok()) return MovementDeletion::Failed;
    const std::string key = movementKey.toStdString();

    // The account first, to lock it before anything is read for writing.
    CashMovementRecord first;
    if (const VmxStatus read = FindMovement(key, first); read != VmxStat::Ok) {
        ArchiveStatus = read;
        ReportArchiveError(ArchiveOp::Read, CashMovementRecord::kArchiveNumber, kDeletionReadAt);
        return read == VmxStat::NotFound ? MovementDeletion::NotFound : MovementDeletion::Failed;
    }
    const std::string account = first.AccountCode;
    LockSet locks;
    locks.add(HandleCc, LockRank::BankAccount, account);
    if (const VmxStatus locked = locks.take(); locked != VmxStat::Ok) {
        ArchiveStatus = locked;
        ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, kDeletionAccountReadAt);
        return MovementDeletion::Failed;
    }

    // The lock is already held here, so no wait for it happens inside the group. All four archives
    // belong to the group because the steps below may write to each of them.
    VmxGroup group({HandleCx, HandleCc, HandleSd, HandleSf});
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Delete, CashMovementRecord::kArchiveNumber, kDeletionGroupAt);
        return MovementDeletion::Failed;
    }
    auto fail = [](VmxStatus status, int operation, int archive, int position) {
        ArchiveStatus = status;
        ReportArchiveError(operation, archive, position);
        return MovementDeletion::Failed;  // the group rolls back when left
    };

    // Read again inside the group: the movement as it is now.
    CashMovementRecord movement;
    // NotFound here means the movement went away after the first read. Nothing has been written
    // yet, so there is nothing to undo.
    if (const VmxStatus read = FindMovement(key, movement); read != VmxStat::Ok) {
        ArchiveStatus = read;
        ReportArchiveError(ArchiveOp::Read, CashMovementRecord::kArchiveNumber, kDeletionReadAt);
        return read == VmxStat::NotFound ? MovementDeletion::NotFound : MovementDeletion::Failed;
    }
    VmxStatus status = VmxDelete(HandleCx, key);
    if (status != VmxStat::Ok)
        return fail(status, ArchiveOp::Delete, CashMovementRecord::kArchiveNumber, kDeletionDeleteAt);

    const ArchiveRead<BankAccountRecord> read =
        BankAccountByCode(HandleCc, QString::fromStdString(movement.AccountCode));
    // Without its account the deletion is given up and the movement stays. The outcome is Failed
    // even if the status is NotFound, since the outcome NotFound speaks of the movement only.
    if (!read.found())
        return fail(read.status, ArchiveOp::Read, BankAccountRecord::kArchiveNumber, kDeletionAccountReadAt);
    BankAccountRecord accountRecord = *read.record;
    accountRecord.Balance = MovedBalance(accountRecord.Balance, Currency::FromDouble(movement.Credit),
                                         Currency::FromDouble(movement.Debit));
    status = VmxPut(HandleCc, read.key, accountRecord, VmxMode::Replace);
    if (status != VmxStat::Ok)
        return fail(status, ArchiveOp::Write, BankAccountRecord::kArchiveNumber, kDeletionAccountWriteAt);

    // Only a movement with FromPayment 1 has due dates looked up. Both archives are searched with
    // the same key, and finding no match in one is not an error.
    if (movement.FromPayment == 1) {
        status = ReopenDueDates<CustomerDueDateRecord>(HandleSd, key);
        if (status != VmxStat::Ok)
            return fail(status, ArchiveOp::Write, CustomerDueDateRecord::kArchiveNumber, kDeletionDueDateAt);
        status = ReopenDueDates<SupplierDueDateRecord>(HandleSf, key);
        if (status != VmxStat::Ok)
            return fail(status, ArchiveOp::Write, SupplierDueDateRecord::kArchiveNumber, kDeletionDueDateAt);
    }
    status = group.Commit();
    if (status != VmxStat::Ok)
        return fail(status, ArchiveOp::Delete, CashMovementRecord::kArchiveNumber, kDeletionGroupAt);
    return MovementDeletion::Deleted;
}
