/*
 * Reads the stored VAT balances and changes one of them at a time. Both ways of saving go through
 * StoreSlotOnce, which opens the archive, takes the record's lock, reads the record again inside a
 * group, replaces it and commits. The plain store makes one attempt, while the save for a window
 * repeats it after asking the operator about a clash. The archive handle, ArchiveStatus and the
 * buffers are globals, so each path that opens the archive also closes it and clears the handle.
 */
#include "vat/VatBalanceStore.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/RunState.h"
#include "common/Currency.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"

#include <functional>

namespace {

std::function<void()>& VatBalanceWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

SettlementBalances VatBalancesOf(const VatBalanceRecord& r)
{
    // The record counts its periods from 1 and the array from 0: period 12 lands at index 11 and
    // the previous-year credit at index 12.
    SettlementBalances balances{};
    for (int n = 1; n <= 12; ++n) balances[n - 1] = r.PeriodBalance[n];
    balances[12] = r.PreviousYearCredit;
    return balances;
}

double* VatBalanceSlotOf(VatBalanceRecord& r, int slot)
{
    // Slot numbers count from 1, so slot n is index n - 1 of the array VatBalancesOf gives. A
    // number outside 1 to 13 yields null, which has to be ruled out before dereferencing.
    if (slot >= 1 && slot <= 12) return &r.PeriodBalance[slot];
    return slot == 13 ? &r.PreviousYearCredit : nullptr;
}

constexpr const char* kVatBalanceKey = "1";
constexpr int kVatBalanceLockWaitMs = 15000;

}  // namespace

void SetVatBalanceWriteHook(std::function<void()> hook) { VatBalanceWriteHook() = std::move(hook); }

std::optional<SettlementBalances> ReadVatBalances(int position)
{
    OpenSi();
    if (ArchiveStatus != 0 || HandleSi == 0) {
        HandleSi = 0;
        return std::nullopt;
    }
    std::string key = kVatBalanceKey, key2, pk;
    VatBalanceRecord record;
    ArchiveStatus = VmxGet(HandleSi, 0, VmxOp::Find, key, key2, pk, record);
    // Kept in a local so that the answer rests on the read itself, whatever the report and the
    // close do to ArchiveStatus.
    const int status = ArchiveStatus;
    ReportArchiveError(ArchiveOp::Read, VatBalanceRecord::kArchiveNumber, position);
    CloseSi();
    HandleSi = 0;
    if (status != 0) return std::nullopt;
    // Reached after a good read; a failed one leaves the shared buffer as it was.
    ReadBufferSi = record;
    return VatBalancesOf(record);
}

std::optional<QString> VatBalanceRefusal(double amount)
{
    return AmountRefusal(amount, {QStringLiteral("il saldo IVA")});
}

namespace {

enum class SlotAttempt { Written, ChangedElsewhere, Failed };

// Same amount to the cent.
bool SameAmount(double a, double b)
{
    // Compared as Currency, not as doubles, so that a binary remainder, as in 0.1 + 0.2 against
    // 0.3, does not pass for a change made elsewhere.
    return Currency::FromDouble(a) == Currency::FromDouble(b);
}

// One change of a slot under the record's lock. With `shown` (the value the
// window showed): a slot stored now at another value than `shown`, than
// `amount` and than `answered` (the other's value the operator already
// answered about) was changed on another workstation: nothing is written,
// `other` receives it and the answer is ChangedElsewhere, every lock let go.
SlotAttempt StoreSlotOnce(int slot, double amount, const std::optional<double>& shown,
                          const std::optional<double>& answered, double& other, int readPosition, int writePosition)
{
    if (VatBalanceRefusal(amount)) return SlotAttempt::Failed;
    // Tests the slot number before anything is opened; the address itself is discarded. The
    // dereference further down relies on this test.
    if (!VatBalanceSlotOf(WriteBufferSi, slot)) return SlotAttempt::Failed;
    OpenSi();
    if (ArchiveStatus != 0 || HandleSi == 0) {
        HandleSi = 0;
        return SlotAttempt::Failed;
    }
    const VmxHandle h = HandleSi;
    LockSet locks;
    auto finish = [&](SlotAttempt outcome) {
        // The cleanup may alter ArchiveStatus, so the status of the operation is put back for the
        // caller. The locks go before the handle they were taken on is closed.
        const int keep = ArchiveStatus;
        locks.release();
        CloseSi();
        HandleSi = 0;
        ArchiveStatus = keep;
        return outcome;
    };
    locks.add(h, LockRank::Alone, kVatBalanceKey);
    ArchiveStatus = locks.take(kVatBalanceLockWaitMs);
    if (ArchiveStatus != 0) {
        ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
        return finish(SlotAttempt::Failed);
    }
    // The group lives inside this lambda so that it has ended, committed or rolled back, before
    // finish releases the lock and closes the archive.
    auto attempt = [&]() -> SlotAttempt {
        VmxGroup group({h});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return SlotAttempt::Failed;
        }
        std::string key = kVatBalanceKey, key2, pk;
        VatBalanceRecord record;
        ArchiveStatus = VmxGet(h, 0, VmxOp::Find, key, key2, pk, record);
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Read, VatBalanceRecord::kArchiveNumber, readPosition);
            return SlotAttempt::Failed;  // the group rolls back
        }
        double& value = *VatBalanceSlotOf(record, slot);
        // With 100 shown and 150 to store, a stored 100 goes ahead, and so does a stored 150, as
        // the result is the same. A stored 120 stops here unless the operator has already answered
        // about 120.
        if (shown && !SameAmount(value, *shown) && !SameAmount(value, amount) &&
            !(answered && SameAmount(value, *answered))) {
            other = value;
            return SlotAttempt::ChangedElsewhere;  // the group rolls back, nothing written
        }
        // value refers into the record just read, so the replace below carries the other balances
        // as they are stored now.
        value = amount;
        WriteBufferSi = record;
        ArchiveStatus = VmxPut(h, kVatBalanceKey, record, VmxMode::Replace);
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return SlotAttempt::Failed;
        }
        if (VatBalanceWriteHook()) VatBalanceWriteHook()();
        ArchiveStatus = group.Commit();
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return SlotAttempt::Failed;
        }
        return SlotAttempt::Written;
    };
    return finish(attempt());
}

}  // namespace

bool StoreVatBalanceSlot(int slot, double amount, int readPosition, int writePosition)
{
    double other = 0;
    // With no shown value the comparison is skipped, so a clash cannot arise and other stays
    // unused.
    return StoreSlotOnce(slot, amount, std::nullopt, std::nullopt, other, readPosition, writePosition) ==
           SlotAttempt::Written;
}

VatBalanceSave SaveShownVatBalanceSlot(int slot, double shown, double amount, const ChangedElsewhere& naming,
                                       const ChangedElsewhereQuestion& ask, double& kept, int readPosition,
                                       int writePosition)
{
    // An answer covers the one value it was given on: after a yes about 120, a stored 120 is
    // overwritten, but if it has become 130 by the next attempt the operator is asked again.
    std::optional<double> answered;
    for (;;) {
        double other = 0;
        switch (StoreSlotOnce(slot, amount, shown, answered, other, readPosition, writePosition)) {
        case SlotAttempt::Written: return VatBalanceSave::Written;
        case SlotAttempt::Failed: return VatBalanceSave::Failed;
        case SlotAttempt::ChangedElsewhere: break;
        }
        // Asked with every lock let go.
        ChangedElsewhere clash = naming;
        // clash is a fresh copy in each round, so amounts from earlier rounds do not pile up
        // behind the field names.
        for (QString& field : clash.fields) field += QStringLiteral(": ") + FormatAmount(other);
        // A missing question counts as a no. kept is set here alone, so the caller's variable is
        // untouched after Written or Failed.
        if (!ask || !ask(clash)) {
            kept = other;
            return VatBalanceSave::Kept;
        }
        answered = other;
    }
}
