// Fixed-point money: conversion from double, exact arithmetic, rounding to the
// cent, and the VAT and total computations built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/Currency.h"
#include "common/VbFunctions.h"

namespace {

int64_t Raw(double v)
{
    return Currency::FromDouble(v).raw();
}

Currency Cur(double v)
{
    return Currency::FromDouble(v);
}

} // namespace

TEST(Currency, FromDoubleRoundsTheBinaryValueHalfToEven)
{
    struct Case { double value; int64_t raw; };
    const Case cases[] = {
        {0.0, 0},
        {12.34, 123400},
        {2.255, 22550},        // stored as 2.25499999999999989...: nearest is 2.2550
        {-2.255, -22550},
        {1.23454999, 12345},
        {1.23455001, 12346},
        // Exact halves of a ten-thousandth go to the even neighbour.
        {0.03125, 312},
        {0.09375, 938},
        {0.15625, 1562},
        {-0.03125, -312},
        {-0.09375, -938},
        // Doubles just off a half follow their binary value, not a decimal
        // reading of 15 digits.
        {0.00005, 1},          // 5.0000000000000002e-05
        {0.00015, 1},          // 1.4999999999999999e-04
        {1.00005, 10001},      // 1.0000500000000001
        {999999999.99, 9999999999900},
        {-999999999.99, -9999999999900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raw(c.value), c.raw) << "value " << c.value;
}

TEST(Currency, FromDoubleOutOfRangeSaturatesAndNanIsZero)
{
    EXPECT_EQ(Raw(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Raw(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Raw(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Raw(std::nan("")), 0);
}

TEST(Currency, ConstructorsAndBackToDouble)
{
    EXPECT_EQ(Currency::FromCents(-123).raw(), -12300);
    EXPECT_EQ(Currency::FromInt(5).raw(), 50000);
    EXPECT_EQ(Currency::FromRaw(22550).ToDouble(), 2.255);
    EXPECT_EQ(Currency::FromCents(99999999999).ToDouble(), 999999999.99);
    EXPECT_TRUE(Currency().IsZero());
    EXPECT_FALSE(Currency::FromRaw(1).IsZero());
}

TEST(Currency, AdditionIsExactWhereDoublesDrift)
{
    // 0.1 + 0.2 in doubles is 0.30000000000000004; in Currency it is 0.3.
    EXPECT_EQ(Cur(0.1) + Cur(0.2), Cur(0.3));
    Currency sum;
    for (int i = 0; i < 1000; ++i)
        sum += Currency::FromCents(1);
    EXPECT_EQ(sum, Currency::FromInt(10));
    EXPECT_EQ(Cur(5) - Cur(7.5), Cur(-2.5));
    EXPECT_EQ(-Cur(1.25), Cur(-1.25));
    Currency c = Cur(3);
    c -= Cur(0.5);
    EXPECT_EQ(c, Cur(2.5));
}

TEST(Currency, ProductsAndQuotients)
{
    // Currency × Currency: exact, then half to even at the fourth decimal.
    EXPECT_EQ((Cur(1.2345) * Cur(22)).raw(), 271590);
    EXPECT_EQ((Cur(0.0001) * Cur(0.5)).raw(), 0);    // 0.00005 → 0.0000
    EXPECT_EQ((Cur(0.0003) * Cur(0.5)).raw(), 2);    // 0.00015 → 0.0002
    EXPECT_EQ((Cur(-0.0003) * Cur(0.5)).raw(), -2);
    EXPECT_EQ((Cur(0.0001) * Cur(0.6)).raw(), 1);
    EXPECT_EQ((Cur(-1.5) * Cur(-2)), Cur(3));
    // Currency × whole number: exact, any integer type.
    EXPECT_EQ(Cur(97.0097) * 100, Cur(9700.97));
    EXPECT_EQ(3LL * Cur(-1.1111), Cur(-3.3333));
    EXPECT_EQ(Cur(2.5) * int64_t{4}, Cur(10));
    // Mixed with doubles, and divisions, give doubles.
    const double half = Cur(3) * 0.5;
    EXPECT_EQ(half, 1.5);
    EXPECT_EQ(Cur(1) / Cur(4), 0.25);
    EXPECT_EQ(Cur(221.1) / 100.0, 2.211);
}

TEST(Currency, ComparisonsAndSaturation)
{
    EXPECT_LT(Cur(-0.01), Cur(0));
    EXPECT_GT(Cur(10.0001), Cur(10));
    EXPECT_LE(Cur(2), Cur(2));
    EXPECT_NE(Cur(2), Cur(2.0001));
    const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(max + Cur(1), max);
    EXPECT_EQ(min - Cur(1), min);
    EXPECT_EQ(-min, max);
    EXPECT_EQ(max * 2, max);
    EXPECT_EQ(max * Cur(-2), min);
}

TEST(Currency, RoundHalfUpCentsFollowsTheFloorRule)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {12.345, 12.35}, {12.3449, 12.34}, {12.34, 12.34}, {0.005, 0.01}, {0.0049, 0.0},
        {-0.005, 0.0},    // Int(-0.5 + 0.5) = 0
        {-0.015, -0.01},  // Int(-1.5 + 0.5) = -1
        {-0.0151, -0.02}, // Int(-1.51 + 0.5) = -2
        {-12.345, -12.34},
        {999999999.995, 1000000000.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfUpCents(Cur(c.in)), Cur(c.out)) << "value " << c.in;
}

TEST(Currency, TruncCentsCutsTowardMinusInfinity)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {97.0097, 97.0}, {12.349, 12.34}, {5.0, 5.0}, {0.0099, 0.0},
        {-0.011, -0.02}, {-5.0, -5.0}, {-0.0001, -0.01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncCents(Cur(c.in)), Cur(c.out)) << "value " << c.in;
}

TEST(Currency, VatHalfUpToTheCent)
{
    struct Case { double taxable; double rate; double vat; };
    const Case cases[] = {
        {10.25, 22, 2.26},   // 2.255 in double arithmetic would give 2.25
        {10.05, 22, 2.21},
        {12.25, 10, 1.23},
        {0.25, 22, 0.06},    // 0.055 up
        {0.20, 22, 0.04},
        {40.00, 22, 8.80},
        {40.00, 10, 4.00},
        {100.00, 4, 4.00},
        {97.00, 22, 21.34},
        {999999999.99, 22, 220000000.00}, // 219999999.9978 up
        {1000.00, 0, 0.0},
        {-10.25, 22, -2.25}, // the floor rule on a negative taxable amount
    };
    for (const auto& c : cases)
        EXPECT_EQ(VatHalfUp(Cur(c.taxable), c.rate), Cur(c.vat))
            << "taxable " << c.taxable << " rate " << c.rate;
    // The same steps in plain double arithmetic lose the cent that Currency keeps.
    EXPECT_EQ(RoundHalfUpCentsDouble(10.25 * 22 / 100), 2.25);
}

TEST(Currency, RoundHalfUpCentsDoubleWorksOnTheBinaryValue)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {1.005, 1.00}, // stored below the half
        {1.015, 1.01},
        {9.975, 9.98},
        {90.0, 90.0},
        {0.055, 0.06},
        {-0.015, -0.01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfUpCentsDouble(c.in), c.out) << "value " << c.in;
}

// The totals of a document, built from the primitives as a document window
// computes them: they must come out to the cent.
TEST(Currency, DocumentTotalsOfTheWorkedExamples)
{
    // Taxable 100.01 with a cash discount of 3 at 22 %: 97.00, VAT 21.34, total 118.34.
    Currency t = Cur(100.01);
    t = t - Cur(3 * t.ToDouble() / 100);
    EXPECT_EQ(t, Cur(97.0097));
    t = TruncCents(t);
    const Currency vat = VatHalfUp(t, 22);
    EXPECT_EQ(t, Cur(97.00));
    EXPECT_EQ(vat, Cur(21.34));
    EXPECT_EQ(t + vat, Cur(118.34));

    // Withholding 20 % on 0.03: 0.01; on 1000.00: 200.00.
    EXPECT_EQ(RoundHalfUpCents(Cur(20 * 0.03 / 100)), Cur(0.01));
    EXPECT_EQ(RoundHalfUpCents(Cur(20 * 1000.0 / 100)), Cur(200));

    // Gross amounts at 22 %, the VAT taken out: net half up to the cent, and
    // the VAT recomputed on the net when the two overshoot the gross by a cent.
    struct Gross { double gross; double net; double vat; };
    const Gross cases[] = {{122.00, 100.00, 22.00}, {10.00, 8.20, 1.80}, {0.08, 0.06, 0.02}};
    for (const auto& c : cases) {
        const Currency g = Cur(c.gross);
        const Currency r = Cur(22);
        Currency net = Cur(g.ToDouble() / (r.ToDouble() / 100 + 1) + 0.005);
        net = Cur(Int(net * 100).ToDouble() / 100);
        Currency v = g - net;
        Currency u = Cur((net * r).ToDouble() / 100);
        u = RoundHalfUpCents(u);
        if ((net + u) - g == Cur(0.01)) {
            v = u;
            net = g - u;
        }
        EXPECT_EQ(net, Cur(c.net)) << "gross " << c.gross;
        EXPECT_EQ(v, Cur(c.vat)) << "gross " << c.gross;
    }
}
