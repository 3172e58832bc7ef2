/*
 * Adds up the VAT of one month or quarter from the working year's archives. ReadVatSituation takes
 * the carried-in balance first, then walks the purchase, sales and takings registers, handing each
 * row to a VatSituationSums that keeps only rows whose month text falls in the period. Purchases
 * also pass through a lookup in the VAT code table. The walks go through the global read buffers
 * and ArchiveStatus, so they run one after the other, and a read failure in one of them discards
 * the whole result.
 */
#include "vat/VatSituation.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "vat/VatCodeTable.h"

namespace {

constexpr int kVatSituationPosition = 447;

// Answers 0 unless the text is exactly two ASCII digits, so "7" is refused while "07" gives 7.
// Values such as "13" get through here and are turned away by the 1 to 12 test in Holds.
int SituationMonthOfText(const std::string& text)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return 0;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// Walks a register whole in primary-key order, handing each row to `add`.
// False when a read failed before the end (reported as a read of the
// register).
template <class Record, class Add>
bool WalkSituationRegister(void (*open)(), void (*close)(), const VmxHandle& handle, Record& buffer, Add add)
{
    open();
    if (ArchiveStatus != VmxStat::Ok) {
        // Reported by the open: the register adds nothing.
        close();
        // True lets the caller go on to the next register, unlike a read that breaks off halfway.
        return true;
    }
    VmxBOF(handle, 0);
    ArchiveStatus = 0;
    std::string key, key2, primary;
    VmxStatus status;
    while ((status = VmxGet(handle, 0, VmxOp::Next, key, key2, primary, buffer)) == VmxStat::Ok) add(buffer);
    // NotFound is how the walk learns that the rows have run out; any other status that ends the
    // loop is a failure.
    const bool ended = status == VmxStat::NotFound;
    if (!ended) {
        // The loop keeps its status in a local, and ReportArchiveError takes no status argument,
        // so the global is set before the call.
        ArchiveStatus = status;
        ReportArchiveError(ArchiveOp::Read, Record::kArchiveNumber, kVatSituationPosition);
    }
    close();
    return ended;
}

}  // namespace

bool VatSituationPeriod::Holds(const std::string& monthText) const
{
    const int m = SituationMonthOfText(monthText);
    if (m < 1 || m > 12) return false;
    return quarterly ? QuarterOfMonth(m) == quarter : m == month;
}

int VatSituationPeriod::PreviousBalanceSlot() const
{
    // July monthly gives slot 6, the third quarter gives slot 2, and a 1 of either kind gives 13.
    const int n = quarterly ? quarter : month;
    return n <= 1 ? 13 : n - 1;
}

// Integer division groups the months by three: March is 2 / 3 + 1 = 1, April is 3 / 3 + 1 = 2.
int QuarterOfMonth(int month) { return (month - 1) / 3 + 1; }

double VatBalanceSlot(const VatBalanceRecord& r, int slot)
{
    // PeriodBalance is indexed with the slot itself, from 1, with no shift. A slot outside 1 to 13
    // reads as 0.
    if (slot >= 1 && slot <= 12) return r.PeriodBalance[slot];
    return slot == 13 ? r.PreviousYearCredit : 0;
}

VatSituationSums::VatSituationSums(const VatSituationPeriod& period, VatMarkLookup lookup)
    : m_period(period), m_lookup(std::move(lookup))
{
}

void VatSituationSums::SetBalances(const std::optional<VatBalanceRecord>& record)
{
    m_result.PreviousBalance =
        record ? Currency::FromDouble(VatBalanceSlot(*record, m_period.PreviousBalanceSlot())) : Currency();
}

bool VatSituationSums::Deductible(const std::string& code)
{
    // A code missing from the table is remembered as not deductible too, so it is not searched for
    // again on every row.
    auto it = m_deductible.find(code);
    if (it != m_deductible.end()) return it->second;
    const std::optional<int> mark = m_lookup ? m_lookup(code) : std::nullopt;
    const bool deductible = mark && *mark == 0;
    m_deductible.emplace(code, deductible);
    return deductible;
}

void VatSituationSums::AddPurchase(const PurchaseVatRecord& row)
{
    if (!m_period.Holds(row.Month)) return;
    if (Deductible(row.VatCode)) m_result.purchaseVat += Currency::FromDouble(row.VatAmount);
}

void VatSituationSums::AddSales(const SalesVatRecord& row)
{
    if (m_period.Holds(row.Month)) m_result.salesVat += Currency::FromDouble(row.VatAmount);
}

void VatSituationSums::AddTakings(const TakingsVatRecord& row)
{
    if (m_period.Holds(row.Month)) m_result.takingsVat += Currency::FromDouble(row.VatAmount);
}

std::optional<VatSituation> ReadVatSituation(const VatSituationPeriod& period)
{
    VatSituationSums sums(period, [](const std::string& code) -> std::optional<int> {
        const ArchiveRead<VatCodeRecord> found = VatCodeByCode(HandleCiva, QString::fromStdString(code));
        if (!found.found()) return std::nullopt;
        return found.record->NonDeductible;
    });

    OpenSi();
    std::string key = "1", key2, primary;
    ArchiveStatus = VmxGet(HandleSi, 0, VmxOp::Find, key, key2, primary, ReadBufferSi);
    ReportArchiveError(ArchiveOp::Read, VatBalanceRecord::kArchiveNumber, kVatSituationPosition);
    std::optional<VatBalanceRecord> balances;
    // Stays empty on any other status, which SetBalances turns into a zero balance.
    if (ArchiveStatus == VmxStat::Ok) balances = ReadBufferSi;
    CloseSi();
    sums.SetBalances(balances);

    bool ok = WalkSituationRegister(&OpenIa, &CloseIa, HandleIa, ReadBufferIa,
                                    [&](const PurchaseVatRecord& r) { sums.AddPurchase(r); });
    // After a failed walk the short circuit leaves the remaining registers unopened.
    ok = ok && WalkSituationRegister(&OpenIv, &CloseIv, HandleIv, ReadBufferIv,
                                     [&](const SalesVatRecord& r) { sums.AddSales(r); });
    ok = ok && WalkSituationRegister(&OpenIc, &CloseIc, HandleIc, ReadBufferIc,
                                     [&](const TakingsVatRecord& r) { sums.AddTakings(r); });
    if (!ok) return std::nullopt;
    return sums.Result();
}
