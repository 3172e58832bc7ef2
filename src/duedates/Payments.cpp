/*
 * Lists open due dates and bank accounts, formats a due date as a list line, and registers a
 * payment as one group of writes. The readers open an archive, walk or search it, close it and
 * return copies of what they found. Registration runs in a fixed order: checks that need no
 * archive, opens, locks, group, movement, due dates, balance, then commit or rollback. The steps
 * share ArchiveStatus, which carries the last result to the error reports, so clean-up code saves
 * and restores it. The new movement's key ties the records together, as each due date settled
 * stores it.
 */
#include "duedates/Payments.h"

#include "archive/Archives.h"
#include "archive/BankAccountRecord.h"
#include "archive/CashMovementRecord.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"

// Walks the whole archive along index 5 and filters by account, so the time taken grows with the
// archive and not with the account. The generic lambda lets one loop serve both record types. When
// the archive does not open, the empty list comes back with ArchiveStatus still set, which tells
// it from an account with nothing open.
std::vector<OpenDueDate> ReadOpenDueDates(bool supplier, const QString& accountCode)
{
    std::vector<OpenDueDate> out;
    const std::string code = accountCode.toStdString();
    auto walk = [&](VmxHandle h, auto record) {
        VmxBOF(h, 5);
        std::string k, k2, pk;
        while (VmxGet(h, 5, VmxOp::Next, k, k2, pk, record) == VmxStat::Ok) {
            // The code is compared exactly, so the caller must pass it just as the records hold
            // it, any padding included.
            if (!record.PaymentDate.empty() || record.AccountCode != code) continue;
            out.push_back(OpenDueDate{QString::fromStdString(pk), QString::fromStdString(record.DocumentNumber),
                                      QString::fromStdString(record.DocumentDate),
                                      Currency::FromDouble(record.Amount), QString::fromStdString(record.DueDate)});
        }
    };
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        walk(HandleSf, SupplierDueDateRecord{});
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        walk(HandleSd, CustomerDueDateRecord{});
        CloseSd();
    }
    // The walk stops on the first status other than Ok, the normal end included. Clearing the
    // status keeps a later test from taking that end for a failure.
    ArchiveStatus = 0;
    return out;
}

// Searches index 0, the key itself. A missing record and a failed read both give an empty result
// with ArchiveStatus cleared; only a failed open leaves it set.
std::optional<OpenDueDate> ReadDueDate(bool supplier, const QString& key)
{
    std::optional<OpenDueDate> out;
    auto read = [&](VmxHandle h, auto record) {
        std::string k = key.toStdString(), k2, pk;
        // This return leaves the lambda only, so the archive is still closed below.
        if (VmxGet(h, 0, VmxOp::Find, k, k2, pk, record) != VmxStat::Ok) return;
        out = OpenDueDate{key, QString::fromStdString(record.DocumentNumber),
                          QString::fromStdString(record.DocumentDate), Currency::FromDouble(record.Amount),
                          QString::fromStdString(record.DueDate)};
    };
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        read(HandleSf, SupplierDueDateRecord{});
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        read(HandleSd, CustomerDueDateRecord{});
        CloseSd();
    }
    ArchiveStatus = 0;
    return out;
}

// With every field within its width, the columns take 16+1+10+1+14+1+10 = 53 characters. The key
// then starts at position 60 for a supplier (53+7) or 62 for a customer (53+9), counting from 0.
// Padding never cuts, so a longer number pushes the rest to the right; only the end of the line is
// a fixed place to find the key.
QString OpenDueDateLine(const OpenDueDate& d, bool supplier)
{
    const QString number = supplier ? d.documentNumber : Format(d.documentNumber, QStringLiteral("######"));
    QString amount = FormatAmount(d.amount);
    return number.leftJustified(16, QLatin1Char(' ')) + QLatin1Char(' ') +
           ConvertKeyToDate(d.documentDate).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
           amount.rightJustified(14, QLatin1Char(' ')) + QLatin1Char(' ') +
           ConvertKeyToDate(d.dueDate).leftJustified(10, QLatin1Char(' ')) +
           QString(supplier ? 7 : 9, QLatin1Char(' ')) + d.key;
}

std::vector<BankAccountChoice> ReadBankAccountChoices()
{
    std::vector<BankAccountChoice> out;
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return out;
    VmxBOF(HandleCc, 1);
    BankAccountRecord r;
    std::string k, k2, pk;
    while (VmxGet(HandleCc, 1, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) {
        // pk is the record's own key even though the walk follows index 1, so it serves both for
        // this test and as the code handed back.
        if (pk == CashAccountKey) continue;
        out.push_back({QString::fromStdString(r.Description), QString::fromStdString(pk)});
    }
    CloseCc();
    ArchiveStatus = 0;
    return out;
}

// One text covers a paid and a deleted due date, because MarkDueDatePaid raises the same flag for
// both.
QString AlreadyPaidMessage()
{
    return QStringLiteral("Una delle scadenze selezionate risulta già pagata o non è più registrata: "
                          "il pagamento non è stato registrato");
}

namespace {

// Marks one due date paid, inside the group. False when it is no longer
// open (nothing reported) or cannot be read or written (reported).
template <class R>
bool MarkDueDatePaid(VmxHandle h, int archive, int readPosition, int writePosition, const QString& key,
                     const std::string& paymentDate, const std::string& movementKey, bool& alreadyPaid)
{
    std::string k = key.toStdString(), k2, pk;
    R record;
    ArchiveStatus = VmxGet(h, 0, VmxOp::Find, k, k2, pk, record);
    // Tested before the report, so that a due date deleted since the list was filled counts as
    // already settled and not as an archive error.
    if (ArchiveStatus == VmxStat::NotFound) {
        alreadyPaid = true;
        return false;
    }
    ReportArchiveError(ArchiveOp::Read, archive, readPosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    // The record was read again inside the group, so a payment registered after the list was shown
    // is noticed here, and its date and movement key are not overwritten.
    if (!record.PaymentDate.empty()) {
        alreadyPaid = true;
        return false;
    }
    record.PaymentDate = paymentDate;
    record.PaymentMovementKey = movementKey;
    // The whole record just read goes back under the same key, so its other fields keep their
    // values.
    ArchiveStatus = VmxPut(h, key.toStdString(), record, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, archive, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

}  // namespace

// The outcome starts as Failed, so a return that sets nothing else means an archive failure. From
// the group on, `ok` passes from step to step and the first failure skips all the later ones.
PaymentResult RegisterPayment(const PaymentInput& in)
{
    PaymentResult result;
    // Must come before ConvertDateToKey below, which needs a real date to build the key written to
    // the movement and the due dates.
    if (!IsStorableDate(in.paymentDate)) {
        result.outcome = PaymentOutcome::Refused;
        result.refusal = InvalidDateMessage();
        result.dateRefused = true;
        return result;
    }
    if (auto r = AmountRefusal(in.paid, {QStringLiteral("l'importo pagato")})) {
        result.outcome = PaymentOutcome::Refused;
        result.refusal = *r;
        return result;
    }
    const std::string account = in.movementAccount.toStdString();
    const std::string paymentDate = ConvertDateToKey(in.paymentDate).toStdString();

    // Locks first, in one set: the counter, then the moved account, each
    // waited for only while another workstation holds it; a back-off lets go
    // of both.
    OpenCc();
    OpenCx();
    if (in.supplier)
        OpenSf();
    else
        OpenSd();
    const VmxHandle dueDates = in.supplier ? HandleSf : HandleSd;
    LockSet locks;
    // Used on each way out once the archives are open. Closing may change ArchiveStatus, so the
    // value is kept for the reports and for the caller.
    auto closeAll = [&] {
        const int keep = ArchiveStatus;
        locks.release();
        if (in.supplier)
            CloseSf();
        else
            CloseSd();
        CloseCx();
        CloseCc();
        ArchiveStatus = keep;
    };
    // The handles are tested together because ArchiveStatus is shared by the opens and could not
    // vouch for all three.
    if (!HandleCc || !HandleCx || !dueDates) {
        closeAll();
        return result;
    }
    locks.add(HandlePr, LockRank::Counter, "mcc");
    locks.add(HandleCc, LockRank::BankAccount, account);
    ArchiveStatus = locks.take();
    if (ArchiveStatus != VmxStat::Ok) {
        // Asked before closeAll, which releases the set. The report comes after it and still sees
        // the status of take(), because closeAll puts it back.
        const bool counter = locks.metRank() == LockRank::Counter;
        closeAll();
        if (counter)
            ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 1137);
        else
            ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, 1147);
        return result;
    }

    bool alreadyPaid = false;
    bool written = false;
    {
        // Lists each archive written below, the counter's included. The inner block ends the group
        // before closeAll releases the locks, so no other workstation can take the account while
        // the outcome is still undecided.
        VmxGroup group({HandlePr, HandleCx, HandleCc, dueDates});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, 1148);
        bool ok = group.Status() == VmxStat::Ok;

        // The account moved, under its lock and before the first write: one
        // deleted on another workstation since it was chosen is refused
        // naming it.
        if (ok) {
            const MasterDataCheck gone =
                FirstBankAccountDeleted(HandleCc, {NamedBankAccount{in.movementAccount, in.movementAccountName}});
            if (gone.missing) {
                result.refusal = gone.missing->message;
                result.accountRefused = true;
                ok = false;
            } else if (gone.status != VmxStat::Ok) {
                // ReportArchiveError works from ArchiveStatus, so the status of the check has to
                // be copied there first.
                ArchiveStatus = gone.status;
                ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, 1147);
                ok = false;
            }
        }

        // The movement, under the next number not yet taken.
        CashMovementRecord movement;
        movement.AccountCode = account;
        movement.MovementDate = paymentDate;
        // The account code followed by the date: with codes of equal length, text order is by
        // account and then by date.
        movement.AccountDateKey = account + paymentDate;
        movement.Description = in.description.toStdString();
        movement.Debit = in.supplier ? 0.0 : in.paid.ToDouble();
        movement.Credit = in.supplier ? in.paid.ToDouble() : 0.0;
        movement.FromPayment = 1;
        QString movementKey;
        // Repeats only on a duplicate key. If the counter gives 41 and a movement already holds
        // 00000041, the next turn takes 42 and inserts 00000042. Any other status, or a counter
        // that cannot be advanced, ends the loop.
        while (ok) {
            std::int32_t value = 0;
            if (!AdvanceCounter(QStringLiteral("mcc"), 1137, 1138, false, value)) {
                ok = false;
                break;
            }
            movementKey = EightDigitKey(value);
            ArchiveStatus = VmxPut(HandleCx, movementKey.toStdString(), movement, VmxMode::Insert);
            if (ArchiveStatus == VmxStat::DuplicateKey) continue;
            ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, 1148);
            ok = ArchiveStatus == VmxStat::Ok;
            break;
        }

        // The due dates it settles, each only while still open.
        for (const QString& key : in.dueDateKeys) {
            // One due date that fails stops the rest, and the rollback undoes those already
            // marked. With no keys the loop does nothing, and the movement and balance are still
            // written.
            if (!ok) break;
            ok = in.supplier ? MarkDueDatePaid<SupplierDueDateRecord>(dueDates, 19, 1805, 1806, key, paymentDate,
                                                                     movementKey.toStdString(), alreadyPaid)
                             : MarkDueDatePaid<CustomerDueDateRecord>(dueDates, 17, 1801, 1802, key, paymentDate,
                                                                      movementKey.toStdString(), alreadyPaid);
        }

        // The balance, read again under the lock inside the group.
        if (ok) {
            std::string k = account, k2, pk;
            BankAccountRecord bank;
            ArchiveStatus = VmxGet(HandleCc, 0, VmxOp::Find, k, k2, pk, bank);
            ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, 1147);
            ok = ArchiveStatus == VmxStat::Ok;
            Currency balance;
            if (ok) {
                // Must exist before the sum, as it reports overflows that happen while it is
                // alive. With a balance of 1000,00 and 150,00 paid, a supplier payment gives 1000
                // + 0 - 150 = 850,00 and a collection 1000 + 150 - 0 = 1150,00.
                CurrencyOverflowWatch watch;
                balance = Currency::FromDouble(bank.Balance) + Currency::FromDouble(movement.Debit) -
                          Currency::FromDouble(movement.Credit);
                const QString what = QStringLiteral("il saldo risultante del conto \"%1\"")
                                         .arg(QString::fromStdString(bank.Description).trimmed());
                // Overflow is asked first, because the range check means nothing on a sum that
                // overflowed. Either refusal leads to the rollback, which also takes back the
                // movement and the marks.
                if (watch.Overflowed())
                    result.refusal = OverflowRefusal(what);
                else if (auto r = AmountRefusal(balance, {what}))
                    result.refusal = *r;
                ok = result.refusal.isEmpty();
            }
            if (ok) {
                bank.Balance = balance.ToDouble();
                ArchiveStatus = VmxPut(HandleCc, account, bank, VmxMode::Replace);
                ReportArchiveError(ArchiveOp::Write, BankAccountRecord::kArchiveNumber, 1152);
                ok = ArchiveStatus == VmxStat::Ok;
            }
        }

        if (ok) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, 1148);
            written = ArchiveStatus == VmxStat::Ok;
            // The key is handed out only after a successful commit; otherwise no movement exists
            // under it.
            if (written) result.movementKey = movementKey;
        } else {
            // The rollback may set its own status, and the caller needs the one that made the
            // payment fail.
            const int keep = ArchiveStatus;
            group.Rollback();
            ArchiveStatus = keep;
        }
    }
    closeAll();  // lets go of the set
    // The first failing step stops the others, so at most one of these conditions holds. With
    // none, the failure came from an archive.
    result.outcome = written                    ? PaymentOutcome::Registered
                     : alreadyPaid              ? PaymentOutcome::AlreadyPaid
                     : !result.refusal.isEmpty() ? PaymentOutcome::Refused
                                                 : PaymentOutcome::Failed;
    return result;
}
