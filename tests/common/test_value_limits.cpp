// The money type's overflow reporting, and the limits every registration
// puts on the amounts and quantities it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/Currency.h"
#include "common/ValueLimits.h"

namespace {

// Raw values count ten-thousandths of a unit, so this top of the range stands for
// 922.337.203.685.477,5807.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each row runs one operation that must raise a report. FromCents multiplies by 100 to reach raw
// units, so 10^17 cents would need 10^19, above the 9.22 * 10^18 that int64_t holds; 10^15 whole
// units need the same 10^19.
TEST(CurrencyOverflow, EveryOperationBeyondTheRangeIsReported)
{
    const Currency max = Currency::FromRaw(kMax);
    const Currency min = Currency::FromRaw(kMin);
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas that capture nothing, so the rows cannot
        // capture the locals `max` and `min`.
        Currency (*compute)();
    };
    // Static locals can be named inside a lambda without a capture, which is how the rows reach
    // the two ends of the range.
    static Currency sMax, sMin;
    sMax = max;
    sMin = min;
    // The row "-min" is here because the negative side of the range is one step longer:
    // 9223372036854775808 has no positive int64_t. The last two rows start from values the type
    // holds and expect the cent rounding itself to report.
    const Case cases[] = {
        {"10^17 cents", [] { return Currency::FromCents(100000000000000000LL); }},
        {"-10^17 cents", [] { return Currency::FromCents(-100000000000000000LL); }},
        {"10^15 units", [] { return Currency::FromInt(1000000000000000LL); }},
        {"1e300", [] { return Currency::FromDouble(1e300); }},
        {"-1e308", [] { return Currency::FromDouble(-1e308); }},
        {"infinity", [] { return Currency::FromDouble(std::numeric_limits<double>::infinity()); }},
        {"NaN", [] { return Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()); }},
        {"max + 0,0001", [] { return sMax + Currency::FromRaw(1); }},
        {"min - 0,0001", [] { return sMin - Currency::FromRaw(1); }},
        {"-min", [] { return -sMin; }},
        {"max * 2", [] { return sMax * 2; }},
        {"max * -2,00", [] { return sMax * Currency::FromInt(-2); }},
        {"max += 1", [] { Currency c = sMax; c += Currency::FromInt(1); return c; }},
        {"min -= 1", [] { Currency c = sMin; c -= Currency::FromInt(1); return c; }},
        {"round up at the top", [] { return RoundHalfUpCents(sMax); }},
        {"cut at the bottom", [] { return TruncCents(sMin); }},
    };
    for (const Case& c : cases) {
        // A new watch for each row; one shared by the loop would let the first overflow satisfy
        // every later row.
        CurrencyOverflowWatch watch;
        c.compute();
        EXPECT_TRUE(watch.Overflowed()) << c.name;
    }
}

// The counterpart of the test above: one watch spans all the calls, so a false report from any of
// them fails the last expectation.
TEST(CurrencyOverflow, NormalArithmeticReportsNothingAndKeepsItsResults)
{
    CurrencyOverflowWatch watch;
    const Currency a = Currency::FromDouble(999999999.99);
    const Currency b = Currency::FromCents(-5000);
    // In raw units a is 9999999999900 and b is -500000, hence 9999999499900 for the sum and
    // 10000000499900 for the difference.
    EXPECT_EQ((a + b).raw(), 9999999499900LL);
    EXPECT_EQ((a - b).raw(), 10000000499900LL);
    // The raw factors multiply to 9999999999900 * 1000000, about 10^19, which is beyond int64_t
    // although the amount itself fits once divided by 10000. The product must therefore be held in
    // something wider, or a normal amount would be reported as an overflow.
    EXPECT_EQ((a * Currency::FromInt(100)).raw(), 999999999990000LL);
    EXPECT_EQ((a * 100).raw(), 999999999990000LL);
    EXPECT_EQ(RoundHalfUpCents(Currency::FromDouble(12.345)), Currency::FromDouble(12.35));
    EXPECT_EQ(Currency::FromDouble(0.0).raw(), 0);
    // The largest value of the type converts exactly back and forth.
    EXPECT_EQ(Currency::FromRaw(kMax) + Currency(), Currency::FromRaw(kMax));
    EXPECT_FALSE(watch.Overflowed());
}

TEST(CurrencyOverflow, AWatchSeesOnlyWhatHappenedSinceItWasTaken)
{
    // The result is dropped on purpose: only the trace this call leaves for a watch matters, and
    // the next watch must not see it.
    Currency::FromCents(100000000000000000LL);  // an overflow before the watch
    CurrencyOverflowWatch watch;
    EXPECT_FALSE(watch.Overflowed());
    Currency::FromDouble(kNan);
    EXPECT_TRUE(watch.Overflowed());
    // Taken after the NaN was reported, this watch must start clean even though the earlier one is
    // still alive and has seen it.
    CurrencyOverflowWatch later;
    EXPECT_FALSE(later.Overflowed());
}

// The checked forms return an answer that tests false when the result does not fit, so a caller
// can decide on the spot without taking a watch.
TEST(CurrencyOverflow, CheckedFormsAnswerNothingBeyondTheRange)
{
    const Currency max = Currency::FromRaw(kMax);
    const Currency min = Currency::FromRaw(kMin);
    const Currency one = Currency::FromInt(1);
    EXPECT_FALSE(Currency::CheckedFromCents(100000000000000000LL));
    EXPECT_FALSE(Currency::CheckedFromDouble(1e300));
    EXPECT_FALSE(Currency::CheckedFromDouble(-kInf));
    EXPECT_FALSE(Currency::CheckedFromDouble(kNan));
    EXPECT_FALSE(Currency::CheckedAdd(max, Currency::FromRaw(1)));
    EXPECT_FALSE(Currency::CheckedSubtract(min, Currency::FromRaw(1)));
    EXPECT_FALSE(Currency::CheckedMultiply(max, Currency::FromInt(2)));
    // Multiplying by -1 looks harmless but fails for this single value, whose opposite is one
    // above the maximum.
    EXPECT_FALSE(Currency::CheckedMultiply(min, -1LL));

    // Within the range they give what the operators give.
    EXPECT_EQ(Currency::CheckedFromCents(12345), Currency::FromCents(12345));
    EXPECT_EQ(Currency::CheckedFromDouble(2.255), Currency::FromDouble(2.255));
    // Adding -1 and subtracting 1 must meet at the same raw value, so a check on the sign of the
    // operand cannot refuse a sum that moves back into the range.
    EXPECT_EQ(Currency::CheckedAdd(max, -one), max - one);
    EXPECT_EQ(Currency::CheckedSubtract(one, max), one - max);
    // Raw 15000 * 22500 / 10000 gives 33750, that is 3,375, with no rounding involved.
    EXPECT_EQ(Currency::CheckedMultiply(Currency::FromDouble(1.5), Currency::FromDouble(2.25)),
              Currency::FromDouble(1.5) * Currency::FromDouble(2.25));
    EXPECT_EQ(Currency::CheckedMultiply(Currency::FromDouble(-1.5), 3LL), Currency::FromDouble(-4.5));
}

TEST(ValueLimits, AmountsAndQuantitiesAreRefusedWithOneWording)
{
    struct Case {
        const char* name;
        std::optional<QString> refusal;
        const char* text;  // nullptr: accepted
    };
    // The name carries its own article because it is placed as it stands inside the refusal
    // sentence.
    const ValueRule price{QStringLiteral("il prezzo della riga 3"), ValueSign::NotNegative};
    const ValueRule transfer{QStringLiteral("l'importo del giroconto"), ValueSign::Positive};
    // With neither sign nor limit given, the rule accepts negative amounts and is bounded at
    // 999.999.999,99 on both sides.
    const ValueRule total{QStringLiteral("il totale del documento")};
    const ValueRule quantity{QStringLiteral("la quantità della riga 2"), ValueSign::NotNegative, kLineQuantityLimit};
    // The refusals are computed while this table is built. NaN and infinity are "non è un numero",
    // while 1e300 is finite and so is out of the interval. The bound is compared in
    // ten-thousandths: raw 9999999999901 is refused against a limit of 9999999999900, although
    // both would print as 999.999.999,99. A Positive rule has a wording of its own, since zero is
    // excluded.
    const Case cases[] = {
        {"price 0", AmountRefusal(0.0, price), nullptr},
        {"price at the limit", AmountRefusal(999999999.99, price), nullptr},
        {"price -12,50", AmountRefusal(-12.5, price),
         "Importo non valido: il prezzo della riga 3 è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"price NaN", AmountRefusal(kNan, price), "Importo non valido: il prezzo della riga 3 non è un numero."},
        {"total -999.999.999,99", AmountRefusal(-999999999.99, total), nullptr},
        {"total 1.000.000.000,00", AmountRefusal(Currency::FromInt(1000000000), total),
         "Importo non valido: il totale del documento è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"total one ten-thousandth beyond", AmountRefusal(Currency::FromRaw(9999999999901LL), total),
         "Importo non valido: il totale del documento è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"total -inf", AmountRefusal(-kInf, total), "Importo non valido: il totale del documento non è un numero."},
        {"transfer 0,01", AmountRefusal(Currency::FromCents(1), transfer), nullptr},
        {"transfer 0", AmountRefusal(Currency(), transfer),
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a "
         "999.999.999,99."},
        {"transfer -100,00", AmountRefusal(Currency::FromCents(-10000), transfer),
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a "
         "999.999.999,99."},
        {"transfer held at the type's limit", AmountRefusal(Currency::FromRaw(kMax), transfer),
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a "
         "999.999.999,99."},
        {"quantity 999.999,99", QuantityRefusal(999999.99, quantity), nullptr},
        {"quantity 1e300", QuantityRefusal(1e300, quantity),
         "Quantità non valida: la quantità della riga 2 è fuori dall'intervallo da 0,00 a 999.999,99."},
        {"quantity -3", QuantityRefusal(-3.0, quantity),
         "Quantità non valida: la quantità della riga 2 è fuori dall'intervallo da 0,00 a 999.999,99."},
        {"quantity NaN", QuantityRefusal(kNan, quantity),
         "Quantità non valida: la quantità della riga 2 non è un numero."},
    };
    for (const Case& c : cases) {
        if (!c.text) {
            EXPECT_FALSE(c.refusal) << c.name << ": " << c.refusal.value_or(QString()).toStdString();
            continue;
        }
        // ASSERT ends the test here, because the next line reads the text of the refusal and needs
        // one to exist.
        ASSERT_TRUE(c.refusal) << c.name;
        EXPECT_EQ(c.refusal->toStdString(), std::string(c.text)) << c.name;
    }
    // This refusal takes only the name of the sum: when the calculation itself has overflowed
    // there is no amount left to hold against a rule.
    EXPECT_EQ(OverflowRefusal(QStringLiteral("la somma delle righe")).toStdString(),
              "Importo non valido: la somma delle righe supera la capacità di calcolo.");
}

}  // namespace
