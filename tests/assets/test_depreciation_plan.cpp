// The depreciation plan: the first computation from a rate (with and
// without the first-year halving, the last row taking the rounding
// difference), the re-balancing after an edit of the plan grid, the rows of
// a manual plan, the key filter of the grid and the move to and from the
// record.
#include <gtest/gtest.h>

#include "assets/DepreciationPlan.h"

#include <cmath>
#include <vector>

namespace {

std::vector<double> Rates(const DepreciationPlan& plan)
{
    std::vector<double> r;
    for (const PlanRow& row : plan) r.push_back(row.totalRate);
    return r;
}
std::vector<long long> TotalCents(const DepreciationPlan& plan)
{
    std::vector<long long> c;
    for (const PlanRow& row : plan) c.push_back(Currency::FromDouble(row.totalQuota).raw() / 100);
    return c;
}

struct PlanCase {
    double amount;
    double rate;
    bool halved;
    std::vector<double> rates;
    std::vector<long long> totalCents;  // empty: not checked row by row
};

TEST(DepreciationPlan, WorkedPlansComeOutToTheCent)
{
    const std::vector<PlanCase> cases = {
        {1000, 20, false, {20, 20, 20, 20, 20}, {20000, 20000, 20000, 20000, 20000}},
        {1000, 30, false, {30, 30, 30}, {30000, 30000, 40000}},
        {1000, 15, false, {15, 15, 15, 15, 15, 15, 15}, {15000, 15000, 15000, 15000, 15000, 15000, 10000}},
        {1000, 40, false, {40, 40}, {40000, 60000}},
        {1000, 20, true, {10, 20, 20, 20, 20, 10}, {10000, 20000, 20000, 20000, 20000, 10000}},
        {1000, 15, true, {7.5, 15, 15, 15, 15, 15, 15, 2.5}, {7500, 15000, 15000, 15000, 15000, 15000, 15000, 2500}},
        {1000, 100, true, {50, 50}, {50000, 50000}},
        {1000, 100, false, {100}, {100000}},
        {100.01, 33.33, false, {33.33, 33.33, 33.33}, {3333, 3333, 3335}},
        {1000, 8, false, std::vector<double>(12, 8), {}},      // 12,5 years: a half to the even
        {1000, 6.67, false, std::vector<double>(15, 6.67), {}},  // 14,99 years
        {1234.57, 12.5, true, {}, {}},
    };
    for (const PlanCase& c : cases) {
        const DepreciationPlan plan = ComputeDepreciationPlan(c.amount, c.rate, 2017, c.halved);
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.rate << (c.halved ? " halved" : ""));
        ASSERT_FALSE(plan.empty());
        if (!c.rates.empty()) EXPECT_EQ(Rates(plan), c.rates);
        if (!c.totalCents.empty()) EXPECT_EQ(TotalCents(plan), c.totalCents);
        // Whatever the rates, the totals add up to the amount to the cent.
        EXPECT_EQ(PlanTotal(plan), Currency::FromDouble(c.amount));
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].number, int(i) + 1);
            EXPECT_EQ(plan[i].year, 2017 + int(i));
            EXPECT_EQ(plan[i].cost, c.amount);
            EXPECT_EQ(plan[i].rateAdjustment, 0);
            EXPECT_EQ(plan[i].acceleratedRate, 0);
        }
    }
    // The last row's total takes the difference; its ordinary quota keeps
    // the proportional amount.
    const DepreciationPlan p30 = ComputeDepreciationPlan(1000, 30, 2024, false);
    EXPECT_DOUBLE_EQ(p30.back().ordinaryQuota, 300);
}

TEST(DepreciationPlan, TwoPercentGivesFiftyRowsOrFiftyOneHalved)
{
    EXPECT_EQ(ComputeDepreciationPlan(1000, 2, 2024, false).size(), 50u);
    const DepreciationPlan halved = ComputeDepreciationPlan(1000, 2, 2024, true);
    ASSERT_EQ(halved.size(), 51u);
    EXPECT_EQ(halved.front().totalRate, 1);
    EXPECT_EQ(halved.back().totalRate, 1);
    EXPECT_TRUE(ComputeDepreciationPlan(1000, 0, 2024, false).empty());
    EXPECT_TRUE(ComputeDepreciationPlan(1000, std::nan(""), 2024, false).empty());
}

TEST(DepreciationPlan, EditsOfTheGridRebalanceToOneHundred)
{
    // Lowering row 0 by 5 of a plan of five 20s appends a sixth row of 5.
    DepreciationPlan p = ComputeDepreciationPlan(1000, 20, 2024, false);
    p[0].rateAdjustment = -5;
    ApplyRateAdjustment(p, 0, 20);
    EXPECT_EQ(Rates(p), (std::vector<double>{15, 20, 20, 20, 20, 5}));
    EXPECT_EQ(p.back().year, 2029);
    EXPECT_EQ(p.back().number, 6);
    EXPECT_EQ(p.back().cost, 1000);
    EXPECT_DOUBLE_EQ(p[0].totalQuota, 150);
    EXPECT_EQ(PlanTotal(p), Currency::FromInt(1000));

    // 15 accelerated in row 0: the sum reaches 115 at row 4, which takes 5.
    p = ComputeDepreciationPlan(1000, 20, 2024, false);
    p[0].acceleratedRate = 15;
    ApplyAcceleratedRate(p, 0, 20);
    EXPECT_EQ(Rates(p), (std::vector<double>{20, 20, 20, 20, 5}));
    EXPECT_DOUBLE_EQ(p[0].acceleratedQuota, 150);
    EXPECT_DOUBLE_EQ(p[0].totalQuota, 350);

    // The first edit of a plan that does not add up re-balances it.
    p = ComputeDepreciationPlan(1000, 30, 2024, false);
    ApplyRateAdjustment(p, 1, 30);
    EXPECT_EQ(Rates(p), (std::vector<double>{30, 30, 30, 10}));
    EXPECT_DOUBLE_EQ(p[2].totalQuota, 300);  // the cent rounding does not survive
    p = ComputeDepreciationPlan(1000, 15, 2024, false);
    ApplyAcceleratedRate(p, 0, 15);
    EXPECT_EQ(Rates(p), (std::vector<double>{15, 15, 15, 15, 15, 15, 10}));

    // A large reduction appends rows of the rate and one of the rest.
    p = ComputeDepreciationPlan(1000, 20, 2024, false);
    p[1].rateAdjustment = -20;
    p[2].rateAdjustment = -25;  // below 0: the total rate is 0
    ApplyRateAdjustment(p, 2, 20);
    EXPECT_EQ(p[2].totalRate, 0);
    ApplyRateAdjustment(p, 1, 20);
    EXPECT_EQ(Rates(p), (std::vector<double>{20, 0, 0, 20, 20, 20, 20}));

    // A running sum of exactly 100 before the last row drops the later rows.
    p = ComputeDepreciationPlan(1000, 20, 2024, false);
    p[0].acceleratedRate = 20;
    ApplyAcceleratedRate(p, 0, 20);
    EXPECT_EQ(Rates(p), (std::vector<double>{20, 20, 20, 20}));
}

TEST(DepreciationPlan, ManualRowsRecomputeAloneWithoutRounding)
{
    PlanRow row;
    row.cost = 10000;
    row.ordinaryRate = 12.5;
    row.rateAdjustment = 2;
    RecomputeManualRow(row);
    EXPECT_DOUBLE_EQ(row.totalRate, 14.5);
    EXPECT_DOUBLE_EQ(row.ordinaryQuota, 1450);
    EXPECT_DOUBLE_EQ(row.totalQuota, 1450);
    row.rateAdjustment = -20;  // no lower limit in a manual row
    row.acceleratedRate = 3.33;
    RecomputeManualRow(row);
    EXPECT_DOUBLE_EQ(row.totalRate, -7.5);
    EXPECT_DOUBLE_EQ(row.totalQuota, -750 + 333);

    row.number = 5;
    row.year = 2020;
    const PlanRow next = NextManualRow(row);
    EXPECT_EQ(next.number, 6);
    EXPECT_EQ(next.year, 2021);
    EXPECT_EQ(next.cost, 10000);
    EXPECT_EQ(next.totalRate, 0);
    EXPECT_EQ(next.totalQuota, 0);
    EXPECT_TRUE(next.note.isEmpty());
}

TEST(DepreciationPlan, KeyFilterOfTheGrid)
{
    const std::vector<int> grid{4, 7}, manual{3, 4, 7};
    struct K {
        int column;
        const char* text;
        char ch;
        bool accepted;
    };
    const K keys[] = {
        {7, "10", '0', false}, {7, "99", ',', true}, {7, "99,9", '9', true}, {7, "9,5", ',', false},
        {7, "9", '.', false},  {7, "", '-', false},  {4, "", '-', true},     {4, "1", '-', false},
        {4, "-15", '0', true}, {10, "x", '!', true}, {2, "100", '0', true},  {2, "1", 'a', false},
        {3, "10", '0', true},  {9, "", '5', true},
    };
    for (const K& k : keys)
        EXPECT_EQ(PlanKeyAccepted(k.column, QString::fromLatin1(k.text), QLatin1Char(k.ch), grid), k.accepted)
            << k.column << " '" << k.text << "' + " << k.ch;
    EXPECT_FALSE(PlanKeyAccepted(3, "10", QLatin1Char('0'), manual));
    EXPECT_EQ(PlanCellNumber("12,5"), 12.5);
    EXPECT_EQ(PlanCellNumber("1.234,50"), 1234.5);
    EXPECT_FALSE(PlanCellNumber("").has_value());
    EXPECT_FALSE(PlanCellNumber("abc").has_value());
}

TEST(DepreciationPlan, RecordHoldsAtMost61Rows)
{
    FixedAssetRecord r;
    r.PlanRegistered[3] = 1;
    r.PlanNote[40] = "vecchia";
    DepreciationPlan p = ComputeDepreciationPlan(1000, 2, 2024, true);  // 51 rows
    p[0].note = "primo";
    ASSERT_TRUE(PlanToRecord(p, r, false));
    EXPECT_EQ(r.LastPlanRow, 50);
    EXPECT_EQ(r.PlanNote[40], "");
    EXPECT_EQ(r.PlanRegistered[3], 1);  // left to the caller
    EXPECT_EQ(PlanFromRecord(r), p);

    DepreciationPlan shorter = ComputeDepreciationPlan(1000, 50, 2024, false);
    r.PlanNote[55] = "oltre";
    ASSERT_TRUE(PlanToRecord(shorter, r, false));
    EXPECT_EQ(r.PlanNote[55], "oltre");
    EXPECT_EQ(r.PlanCost[10], 1000);
    ASSERT_TRUE(PlanToRecord(shorter, r, true));
    EXPECT_EQ(r.PlanNote[55], "");
    EXPECT_EQ(r.PlanCost[10], 0);
    EXPECT_EQ(r.LastPlanRow, 1);

    while (p.size() < 62) AppendPlanRow(p, 1);
    EXPECT_TRUE(PlanLengthRefusal(p).has_value());
    EXPECT_FALSE(PlanToRecord(p, r, true));
    EXPECT_EQ(r.LastPlanRow, 1);
    p.pop_back();
    EXPECT_FALSE(PlanLengthRefusal(p).has_value());
}

}  // namespace
