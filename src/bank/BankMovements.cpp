#include "bank/BankMovements.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/CounterRecord.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

const QString kMovementCounter = QStringLiteral("mcc");

// Report positions of the movement windows.
constexpr int kCounterReadAt = 1401;
constexpr int kCounterWriteAt = 1402;
constexpr int kInsertAt = 1403;
constexpr int kAccountReadAt = 1404;
constexpr int kAccountWriteAt = 1405;
constexpr int kGroupAt = 1406;

// The answer of a step refused for its amounts: nothing is left written.
constexpr int kRefused = -1;

// What one side of a registration moves.
struct BankSide {
    QString code;
    Currency debit;
    Currency credit;
    bool giving = false;  // the giving side of a transfer, numbered its own way
    QString name;         // as the operator chose it ("" the code stands for it)
};

// `cc` and `cx` on the shared handles, with the counter and the accounts
// locked; released and closed when left.
class BankSession {
public:
    explicit BankSession(std::vector<QString> codes)
    {
        OpenCc();
        if (ArchiveStatus != VmxStat::Ok) {
            m_status = ArchiveStatus;
            return;
        }
        m_ccOpen = true;
        OpenCx();
        if (ArchiveStatus != VmxStat::Ok) {
            m_status = ArchiveStatus;
            return;
        }
        m_cxOpen = true;
        // Always the counter first and the accounts in code order, the same
        // order in every writer, so that two workstations never wait on each
        // other crosswise; one set, so that a back-off lets go of all.
        m_locks.add(HandlePr, LockRank::Counter, kMovementCounter.toStdString());
        for (const QString& code : codes) m_locks.add(HandleCc, LockRank::BankAccount, code.toStdString());
        if (const VmxStatus s = m_locks.take(); s != VmxStat::Ok) {
            m_status = ArchiveStatus = s;
            if (m_locks.metRank() == LockRank::Counter)
                ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kCounterReadAt);
            else
                ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, kAccountReadAt);
            return;
        }
    }

    ~BankSession()
    {
        const int status = ArchiveStatus;
        m_locks.release();
        if (m_cxOpen) CloseCx();
        if (m_ccOpen) CloseCc();
        ArchiveStatus = status;
    }

    BankSession(const BankSession&) = delete;
    BankSession& operator=(const BankSession&) = delete;

    int status() const { return m_status; }

private:
    int m_status = VmxStat::Ok;
    bool m_ccOpen = false;
    bool m_cxOpen = false;
    LockSet m_locks;
};

// Inserts the movement of one side under the next number of "mcc". Answers
// the status of the failed step (reported) or 0 with the key in `key`.
int InsertCashMovement(const BankSide& side, const QString& dateKey, const QString& description, QString& key)
{
    CashMovementRecord movement;
    movement.AccountCode = side.code.toStdString();
    movement.MovementDate = dateKey.toStdString();
    movement.AccountDateKey = movement.AccountCode + movement.MovementDate;
    movement.Description = description.toStdString();
    movement.Debit = side.debit.ToDouble();
    movement.Credit = side.credit.ToDouble();
    movement.FromPayment = 0;

    for (;;) {
        std::int32_t value = 0;
        if (!AdvanceCounter(kMovementCounter, kCounterReadAt, kCounterWriteAt, true, value)) return ArchiveStatus;
        key = EightDigitKey(value);
        VmxStatus status = VmxPut(HandleCx, key.toStdString(), movement, VmxMode::Insert);
        if (status == VmxStat::DuplicateKey && side.giving) {
            // The giving side of a transfer leaps 1000 numbers and tries once
            // more. The counter's record is the one AdvanceCounter just wrote
            // back: its text stays, its value leaps.
            value += 1000;
            CounterRecord counter = WriteBufferPr;
            counter.Value = value;
            status = VmxPut(HandlePr, kMovementCounter.toStdString(), counter, VmxMode::Store);
            if (status != VmxStat::Ok) {
                ArchiveStatus = status;
                ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kCounterWriteAt);
                return status;
            }
            key = EightDigitKey(value);
            status = VmxPut(HandleCx, key.toStdString(), movement, VmxMode::Insert);
        } else if (status == VmxStat::DuplicateKey) {
            continue;  // a taken number: the next one
        }
        if (status != VmxStat::Ok) {
            ArchiveStatus = status;
            ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, kInsertAt);
            return status;
        }
        return VmxStat::Ok;
    }
}

// Moves the balance of the side's account, read inside the group. A balance
// that the money type or the balance's column cannot hold refuses the
// registration (kRefused, with the message in `refusal`).
int ApplyToBalance(const BankSide& side, QString& refusal)
{
    const ArchiveRead<BankAccountRecord> read = BankAccountByCode(HandleCc, side.code);
    if (!read.found()) {
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, kAccountReadAt);
        return read.status;
    }
    BankAccountRecord account = *read.record;
    const QString what = QStringLiteral("il saldo risultante del conto \"%1\"")
                             .arg(QString::fromStdString(account.Description).trimmed());
    CurrencyOverflowWatch watch;
    const double moved = MovedBalance(account.Balance, side.debit, side.credit);
    if (watch.Overflowed()) {
        refusal = OverflowRefusal(what);
        return kRefused;
    }
    if (auto r = AmountRefusal(moved, {what})) {
        refusal = *r;
        return kRefused;
    }
    account.Balance = moved;
    const VmxStatus status = VmxPut(HandleCc, read.key, account, VmxMode::Replace);
    if (status != VmxStat::Ok) {
        ArchiveStatus = status;
        ReportArchiveError(ArchiveOp::Write, BankAccountRecord::kArchiveNumber, kAccountWriteAt);
        return status;
    }
    return VmxStat::Ok;
}

// The sides in order, each movement stored before its balance moves, all in
// one group. Answers 0 with the keys, the status of the failed step, or
// kRefused with the message in `refusal` (nothing written either way).
int RegisterSides(const std::vector<BankSide>& sides, const QString& date, const QString& description,
                  std::vector<QString>& keys, QString& refusal, int& deletedSide)
{
    deletedSide = -1;
    std::vector<QString> codes;
    for (const BankSide& s : sides) codes.push_back(s.code);
    BankSession session(codes);
    if (session.status() != VmxStat::Ok) return session.status();

    const QString dateKey = ConvertDateToKey(date);
    VmxGroup group({HandleCx, HandleCc, HandlePr});
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, kGroupAt);
        return group.Status();
    }
    // Under the accounts' locks, before the first write: an account deleted
    // on another workstation since it was chosen refuses the registration.
    std::vector<NamedBankAccount> named;
    for (const BankSide& side : sides) named.push_back({side.code, side.name});
    if (const MasterDataCheck gone = FirstBankAccountDeleted(HandleCc, named); gone.missing) {
        refusal = gone.missing->message;
        deletedSide = int(gone.missing->index);
        return kRefused;
    }
    keys.clear();
    for (const BankSide& side : sides) {
        QString key;
        if (int s = InsertCashMovement(side, dateKey, description, key); s != VmxStat::Ok) return s;
        if (int s = ApplyToBalance(side, refusal); s != VmxStat::Ok) return s;
        keys.push_back(key);
    }
    const VmxStatus committed = group.Commit();
    if (committed != VmxStat::Ok) {
        ArchiveStatus = committed;
        ReportArchiveError(ArchiveOp::Write, CashMovementRecord::kArchiveNumber, kGroupAt);
        return committed;
    }
    return VmxStat::Ok;
}

}  // namespace

double MovedBalance(double balance, Currency debit, Currency credit)
{
    return (Currency::FromDouble(balance) + debit - credit).ToDouble();
}

std::vector<BankAccountChoice> LoadAccountChoices(bool withCash)
{
    std::vector<BankAccountChoice> out;
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return out;
    VmxBOF(HandleCc, 1);
    BankAccountRecord r;
    std::string key, key2, primaryKey;
    while (VmxGet(HandleCc, 1, VmxOp::Next, key, key2, primaryKey, r) == VmxStat::Ok) {
        if (!withCash && primaryKey == CashAccountKey) continue;
        out.push_back({QString::fromStdString(r.Description), QString::fromStdString(primaryKey)});
    }
    CloseCc();
    return out;
}

QString AccountCodeOfChoice(const std::vector<BankAccountChoice>& choices, const QString& text)
{
    for (const BankAccountChoice& c : choices)
        if (c.description == text) return c.code;
    return {};
}

CashMovementResult RegisterCashMovement(const CashMovementInput& input)
{
    CashMovementResult result;
    if (!IsStorableDate(input.date)) {
        result.refusal = InvalidDateMessage();
        result.dateRefused = true;
        return result;
    }
    // A negative amount is registered as typed; its size is held to the column.
    if (auto r = AmountRefusal(input.debit, {QStringLiteral("l'importo in dare")})) {
        result.refusal = *r;
        return result;
    }
    if (auto r = AmountRefusal(input.credit, {QStringLiteral("l'importo in avere")})) {
        result.refusal = *r;
        return result;
    }
    std::vector<QString> keys;
    int deletedSide = -1;
    const int status = RegisterSides({{input.accountCode, input.debit, input.credit, false, input.accountName}}, input.date,
                                     input.description, keys, result.refusal, deletedSide);
    result.accountRefused = deletedSide == 0;
    result.status = status == kRefused ? VmxStat::Ok : status;
    result.written = status == VmxStat::Ok;
    if (result.written) result.movementKey = keys.front();
    return result;
}

TransferResult RegisterTransfer(const TransferInput& input)
{
    TransferResult result;
    if (!IsStorableDate(input.date)) {
        result.refusal = InvalidDateMessage();
        result.dateRefused = true;
        return result;
    }
    if (auto r = AmountRefusal(input.amount, {QStringLiteral("l'importo del giroconto"), ValueSign::Positive})) {
        result.refusal = *r;
        return result;
    }
    std::vector<QString> keys;
    int deletedSide = -1;
    const int status = RegisterSides({{input.receivingCode, input.amount, Currency(), false, input.receivingName},
                                      {input.givingCode, Currency(), input.amount, true, input.givingName}},
                                     input.date, input.description, keys, result.refusal, deletedSide);
    result.receivingRefused = deletedSide == 0;
    result.givingRefused = deletedSide == 1;
    result.status = status == kRefused ? VmxStat::Ok : status;
    result.written = status == VmxStat::Ok;
    if (result.written) {
        result.receivingKey = keys[0];
        result.givingKey = keys[1];
    }
    return result;
}
