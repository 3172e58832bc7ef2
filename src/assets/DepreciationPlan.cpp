/*
 * Builds a depreciation plan from a cost and a rate, keeps it consistent while its rows are
 * edited, and moves it to and from the asset record. PlanRates gives the yearly percentages and
 * ComputeDepreciationPlan turns them into rows whose quotas add up to the cost. An edited
 * adjustment or accelerated rate goes through RebalancePlan, which cuts or adds rows at the end to
 * bring the percentages to 100, while the manual row functions work on one row and leave the
 * others alone. No state is kept between calls: the plan passed in carries everything.
 */
#include "assets/DepreciationPlan.h"

#include <cfenv>
#include <cmath>

namespace depreciation_plan {
namespace {

// The number at the start of a typed text, as the cell filter reads it: an
// optional minus, then digits; the comma or any other character ends it.
double LeadingNumber(const QString& text)
{
    double value = 0;
    bool negative = false;
    int i = 0;
    if (i < text.size() && text[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    // isDigit also accepts digits of other scripts, whose codes minus '0' would give wrong values,
    // hence the limit to ASCII.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        value = value * 10 + (text[i].unicode() - '0');
    return negative ? -value : value;
}

// The last row may hold only what an earlier rebalancing left it. With five rows at 20, raising
// row 2 to 30 cuts the last to 10; when row 2 returns to 20, the last must be 20 again, or the sum
// of 90 would add a sixth row. An edit of the last row itself is left as typed.
void SendLastRowBackToRate(DepreciationPlan& plan, int row, double rate)
{
    const int last = static_cast<int>(plan.size()) - 1;
    if (row < last) {
        plan[last].totalRate = rate;
        plan[last].ordinaryRate = rate;
    }
}

}  // namespace
}  // namespace depreciation_plan

using namespace depreciation_plan;

std::vector<double> PlanRates(double rate, bool firstYearHalved)
{
    std::vector<double> rates;
    if (!(rate > 0) || !std::isfinite(rate)) return rates;
    // The percentages need not add up to 100 here: a rate of 30 gives three rows, 90 in all, and
    // 40 gives two, since 2.5 rounds to 2. ComputeDepreciationPlan settles the difference in the
    // last quota.
    if (!firstYearHalved) {
        // round-to-nearest, a half to the even neighbour
        const double years = std::nearbyint(100.0 / rate);
        for (int i = 0; i < static_cast<int>(years); ++i) rates.push_back(rate);
        if (rates.empty()) rates.push_back(rate);
        return rates;
    }
    // A rate of 20 gives 10, then four times 20 (90 / 20 rounded down), then the remaining 10: six
    // rows.
    rates.push_back(rate / 2);
    const Currency rest = Currency::FromDouble(100.0 - rate / 2);
    const int whole = static_cast<int>(std::floor(rest / rate));
    for (int i = 0; i < whole; ++i) rates.push_back(rate);
    double sum = 0;
    for (double r : rates) sum += r;
    const double remainder = 100.0 - sum;
    if (remainder > 0) rates.push_back(remainder);
    return rates;
}

DepreciationPlan ComputeDepreciationPlan(double amountToDepreciate, double rate, int purchaseYear,
                                         bool firstYearHalved)
{
    DepreciationPlan plan;
    const std::vector<double> rates = PlanRates(rate, firstYearHalved);
    for (std::size_t i = 0; i < rates.size(); ++i) {
        PlanRow row;
        row.number = static_cast<int>(i) + 1;
        row.year = purchaseYear + static_cast<int>(i);
        row.cost = amountToDepreciate;
        row.ordinaryRate = rates[i];
        row.totalRate = rates[i];
        row.ordinaryQuota = row.cost * row.totalRate / 100;
        row.totalQuota = RoundHalfUpCents(Currency::FromDouble(row.ordinaryQuota)).ToDouble();
        plan.push_back(row);
    }
    if (plan.empty()) return plan;
    const Currency total = PlanTotal(plan);
    // The last quota takes both the cents lost in rounding and the percentage missing or in
    // excess. A cost of 100.01 at 20 gives five quotas of 20.00, and the last becomes 20.01; 1000
    // at 30 gives 300, 300 and 400. The rates and ordinaryQuota stay as computed.
    if (amountToDepreciate != total.ToDouble()) {
        PlanRow& last = plan.back();
        last.totalQuota =
            (Currency::FromDouble(last.totalQuota) + (Currency::FromDouble(amountToDepreciate) - total)).ToDouble();
    }
    return plan;
}

Currency PlanTotal(const DepreciationPlan& plan)
{
    Currency total;
    for (const PlanRow& row : plan) total += Currency::FromDouble(row.totalQuota);
    return total;
}

void ApplyRateAdjustment(DepreciationPlan& plan, int row, double rate)
{
    if (row < 0 || row >= static_cast<int>(plan.size())) return;
    PlanRow& r = plan[row];
    r.totalRate = r.ordinaryRate + r.rateAdjustment;
    // An adjustment of -25 on an ordinary rate of 20 gives 0, not -5; rateAdjustment itself keeps
    // the -25.
    if (r.totalRate < 0) r.totalRate = 0;
    SendLastRowBackToRate(plan, row, rate);
    RebalancePlan(plan, rate);
}

void ApplyAcceleratedRate(DepreciationPlan& plan, int row, double rate)
{
    if (row < 0 || row >= static_cast<int>(plan.size())) return;
    PlanRow& r = plan[row];
    // Must be set before RebalancePlan, which adds this quota to the total but does not compute
    // it.
    r.acceleratedQuota = r.cost * r.acceleratedRate / 100;
    SendLastRowBackToRate(plan, row, rate);
    RebalancePlan(plan, rate);
}

void RebalancePlan(DepreciationPlan& plan, double rate)
{
    if (plan.empty()) return;
    const Currency hundred = Currency::FromInt(100);
    Currency running;
    std::size_t last = plan.size() - 1;
    // Finds the row where ordinary and accelerated percentages together reach 100; the rows after
    // it are dropped. If none reaches it, all rows stay.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        running += Currency::FromDouble(plan[i].totalRate);
        running += Currency::FromDouble(plan[i].acceleratedRate);
        if (running >= hundred) {
            last = i;
            break;
        }
    }
    plan.resize(last + 1);
    if (running > hundred) {
        // The row that passes 100 keeps only what the rows before it leave: 20, 30, 20, 20, 20
        // ends with 10.
        double before = 0;
        for (std::size_t i = 0; i < last; ++i) before += plan[i].totalRate + plan[i].acceleratedRate;
        plan[last].ordinaryRate = 100 - before;
        plan[last].totalRate = 100 - before;
    } else if (running < hundred) {
        double sum = 0;
        for (const PlanRow& r : plan) sum += r.totalRate + r.acceleratedRate;
        double missing = 100 - sum;
        // Without a positive rate a single row takes all that is missing; the loop below would
        // never end with a rate of 0. Otherwise 50 missing at a rate of 20 adds rows of 20, 20 and
        // 10.
        if (!(rate > 0) || missing <= rate) {
            AppendPlanRow(plan, missing);
        } else {
            AppendPlanRow(plan, rate);
            missing -= rate;
            while (missing > 0) {
                AppendPlanRow(plan, missing > rate ? rate : missing);
                missing -= rate;
            }
        }
    }
    for (PlanRow& r : plan) {
        r.ordinaryQuota = r.cost * r.totalRate / 100;
        r.totalQuota = r.ordinaryQuota + r.acceleratedQuota;
    }
}

void AppendPlanRow(DepreciationPlan& plan, double percent)
{
    PlanRow row;
    if (!plan.empty()) {
        const PlanRow& before = plan.back();
        row.number = before.number + 1;
        row.year = before.year + 1;
        row.cost = before.cost;
    } else {
        row.number = 1;
    }
    row.ordinaryRate = percent;
    row.totalRate = percent;
    row.ordinaryQuota = row.cost * row.totalRate / 100;
    row.totalQuota = row.ordinaryQuota;
    plan.push_back(row);
}

void RecomputeManualRow(PlanRow& row)
{
    row.totalRate = row.ordinaryRate + row.rateAdjustment;
    row.ordinaryQuota = row.cost * row.totalRate / 100;
    row.acceleratedQuota = row.cost * row.acceleratedRate / 100;
    row.totalQuota = row.ordinaryQuota + row.acceleratedQuota;
}

// Carries on number, year and cost only; the rates are left for the operator, whereas
// AppendPlanRow fills them in.
PlanRow NextManualRow(const PlanRow& previous)
{
    PlanRow row;
    row.number = previous.number + 1;
    row.year = previous.year + 1;
    row.cost = previous.cost;
    return row;
}

bool PlanKeyAccepted(int column, const QString& text, QChar ch, const std::vector<int>& limitedColumns)
{
    if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\b')) return true;
    if (column == 10) return true;
    if (column == 4 && ch == QLatin1Char('-') && text.isEmpty()) return true;
    // The key is judged as if added at the end of the text. In a limited column "10" refuses
    // another 0, while "99,5" passes because only the part before the comma is compared.
    const QString candidate = text + ch;
    for (int limited : limitedColumns)
        if (limited == column && LeadingNumber(candidate) >= 100) return false;
    if (ch == QLatin1Char(',')) return !text.contains(QLatin1Char(','));
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

std::optional<double> PlanCellNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Dots are thousands separators and go first, so that the comma can become the decimal point:
    // "1.234,50" reads as 1234.5, and "12.5" as 125.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

DepreciationPlan PlanFromRecord(const FixedAssetRecord& r)
{
    DepreciationPlan plan;
    // LastPlanRow is an index from 0, capped to the record's arrays; a negative one gives an empty
    // plan. Row numbers are not stored but follow from the position.
    const int last = std::min<int>(r.LastPlanRow, FixedAssetRecord::kPlanRows - 1);
    for (int i = 0; i <= last; ++i) {
        PlanRow row;
        row.number = i + 1;
        row.year = r.PlanYear[i];
        row.cost = r.PlanCost[i];
        row.ordinaryRate = r.PlanOrdinaryRate[i];
        row.rateAdjustment = r.PlanRateAdjustment[i];
        row.totalRate = r.PlanTotalRate[i];
        row.ordinaryQuota = r.PlanOrdinaryQuota[i];
        row.acceleratedRate = r.PlanAcceleratedRate[i];
        row.acceleratedQuota = r.PlanAcceleratedQuota[i];
        row.totalQuota = r.PlanTotalQuota[i];
        row.note = QString::fromStdString(r.PlanNote[i]);
        plan.push_back(row);
    }
    return plan;
}

bool PlanToRecord(const DepreciationPlan& plan, FixedAssetRecord& r, bool clearOtherRows)
{
    // Refused before anything is written, so the record stays untouched on false.
    if (plan.empty() || plan.size() > static_cast<std::size_t>(FixedAssetRecord::kPlanRows)) return false;
    for (int i = 0; i < FixedAssetRecord::kPlanRows; ++i) {
        const bool inPlan = i < static_cast<int>(plan.size());
        // Without clearOtherRows the rows past the plan keep their old values, and only
        // LastPlanRow tells where the plan ends.
        if (!inPlan && !clearOtherRows) continue;
        const PlanRow row = inPlan ? plan[i] : PlanRow{};
        r.PlanYear[i] = static_cast<std::int16_t>(row.year);
        r.PlanCost[i] = row.cost;
        r.PlanOrdinaryRate[i] = row.ordinaryRate;
        r.PlanRateAdjustment[i] = row.rateAdjustment;
        r.PlanTotalRate[i] = row.totalRate;
        r.PlanOrdinaryQuota[i] = row.ordinaryQuota;
        r.PlanAcceleratedRate[i] = row.acceleratedRate;
        r.PlanAcceleratedQuota[i] = row.acceleratedQuota;
        r.PlanTotalQuota[i] = row.totalQuota;
        r.PlanNote[i] = row.note.toStdString();
    }
    r.LastPlanRow = static_cast<std::int16_t>(plan.size() - 1);
    return true;
}

// Covers only a plan that is too long; an empty one passes here, though PlanToRecord returns false
// for it.
std::optional<QString> PlanLengthRefusal(const DepreciationPlan& plan)
{
    if (plan.size() <= static_cast<std::size_t>(FixedAssetRecord::kPlanRows)) return std::nullopt;
    return QStringLiteral("Il piano di ammortamento ha %1 righe: se ne possono registrare al massimo %2.")
        .arg(plan.size())
        .arg(FixedAssetRecord::kPlanRows);
}
