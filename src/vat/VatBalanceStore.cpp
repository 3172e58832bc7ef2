#include "vat/VatBalanceStore.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"

#include <functional>

namespace {

std::function<void()>& VatBalanceWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

SettlementBalances VatBalancesOf(const VatBalanceRecord& r)
{
    SettlementBalances balances{};
    for (int n = 1; n <= 12; ++n) balances[n - 1] = r.PeriodBalance[n];
    balances[12] = r.PreviousYearCredit;
    return balances;
}

double* VatBalanceSlotOf(VatBalanceRecord& r, int slot)
{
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
    const int status = ArchiveStatus;
    ReportArchiveError(ArchiveOp::Read, VatBalanceRecord::kArchiveNumber, position);
    CloseSi();
    HandleSi = 0;
    if (status != 0) return std::nullopt;
    ReadBufferSi = record;
    return VatBalancesOf(record);
}

std::optional<QString> VatBalanceRefusal(double amount)
{
    return AmountRefusal(amount, {QStringLiteral("il saldo IVA")});
}

bool StoreVatBalanceSlot(int slot, double amount, int readPosition, int writePosition)
{
    if (VatBalanceRefusal(amount)) return false;
    if (!VatBalanceSlotOf(WriteBufferSi, slot)) return false;
    OpenSi();
    if (ArchiveStatus != 0 || HandleSi == 0) {
        HandleSi = 0;
        return false;
    }
    const VmxHandle h = HandleSi;
    auto finish = [&](bool stored) {
        const int keep = ArchiveStatus;
        VmxUnlock(h, kVatBalanceKey);
        CloseSi();
        HandleSi = 0;
        ArchiveStatus = keep;
        return stored;
    };
    ArchiveStatus = VmxLockWait(h, kVatBalanceKey, kVatBalanceLockWaitMs);
    if (ArchiveStatus != 0) {
        ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
        return finish(false);
    }
    auto attempt = [&]() -> bool {
        VmxGroup group({h});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return false;
        }
        std::string key = kVatBalanceKey, key2, pk;
        VatBalanceRecord record;
        ArchiveStatus = VmxGet(h, 0, VmxOp::Find, key, key2, pk, record);
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Read, VatBalanceRecord::kArchiveNumber, readPosition);
            return false;  // the group rolls back
        }
        *VatBalanceSlotOf(record, slot) = amount;
        WriteBufferSi = record;
        ArchiveStatus = VmxPut(h, kVatBalanceKey, record, VmxMode::Replace);
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return false;
        }
        if (VatBalanceWriteHook()) VatBalanceWriteHook()();
        ArchiveStatus = group.Commit();
        if (ArchiveStatus != 0) {
            ReportArchiveError(ArchiveOp::Write, VatBalanceRecord::kArchiveNumber, writePosition);
            return false;
        }
        return true;
    };
    return finish(attempt());
}
