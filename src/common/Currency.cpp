/*
 * Computes each fixed-point result in a wider type first, 128-bit integers or extended floating
 * point, and narrows it to 64 bits afterwards. The operators narrow through Saturate, which holds
 * the limit and counts the overflow, while the Checked forms answer nothing and leave the count
 * alone. The count belongs to the thread, so a CurrencyOverflowWatch must be taken and asked on
 * the thread that does the arithmetic.
 */
#include "common/Currency.h"

#include <cfloat>
#include <cmath>
#include <limits>

// With a long double no wider than a double, the product by 10000 would be rounded to 53 bits, and
// a value close to a half could land exactly on it and round the other way.
static_assert(LDBL_MANT_DIG >= 64,
              "Currency::FromDouble needs an extended long double (x87 or wider)");

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Overflows of this thread's Currency arithmetic, for CurrencyOverflowWatch.
thread_local std::uint64_t tOverflows = 0;

bool Fits(__int128 v)
{
    return v >= kMin && v <= kMax;
}

// A result held at the limit it passed, and counted as an overflow.
int64_t Saturate(__int128 v)
{
    if (v > kMax) {
        ++tOverflows;
        return kMax;
    }
    if (v < kMin) {
        ++tOverflows;
        return kMin;
    }
    return static_cast<int64_t>(v);
}

// Quotient of a by a positive divisor, rounded to the nearest, halves to even.
__int128 DivideHalfEven(__int128 a, __int128 divisor)
{
    __int128 q = a / divisor;
    __int128 r = a % divisor; // same sign as a
    if (r < 0) {              // bring to floor division
        q -= 1;
        r += divisor;
    }
    // From here r lies between 0 and divisor - 1, so one test serves both signs. For -25000 /
    // 10000 the division gives q = -2 and r = -5000, moved to q = -3 and r = 5000: an exact half
    // with q odd, so the result is -2.
    const __int128 twice = 2 * r;
    if (twice > divisor || (twice == divisor && (q & 1) != 0))
        q += 1;
    return q;
}

// Largest multiple of step not above v (v in ten-thousandths).
int64_t FloorToMultiple(int64_t v, int64_t step)
{
    // Integer division cuts toward zero, so a negative value with a remainder needs one step down:
    // -150 by 100 gives q = -1, then -2, and the answer is -200.
    int64_t q = v / step;
    if (v % step != 0 && v < 0)
        q -= 1;
    return q * step;
}

} // namespace

Currency Currency::FromDouble(double value)
{
    if (const auto exact = CheckedFromDouble(value))
        return *exact;
    // The count is raised here because CheckedFromDouble does not raise it. NaN is tested before
    // the sign, since `value > 0` is false for it and it would come out as the lower limit.
    ++tOverflows;
    if (std::isnan(value))
        return Currency();
    return Currency(value > 0 ? kMax : kMin);
}

std::optional<Currency> Currency::CheckedFromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The product of a 53-bit double by 10000 rounded to 64 bits, as the
    // original runtime does it, then rounded to a whole number half to even.
    const long double p = static_cast<long double>(value) * 10000.0L;
    constexpr long double two63 = 9223372036854775808.0L;
    // The upper bound is excluded and the lower one allowed: -2^63 fits in 64 bits and 2^63 does
    // not.
    if (p >= two63 || p < -two63)
        return std::nullopt;
    long double f = std::floor(p);
    const long double diff = p - f; // exact
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0.0L))
        f += 1.0L;
    // Rounding up may have reached 2^63 from just below it, and casting that to int64_t would be
    // undefined.
    if (f >= two63)
        return std::nullopt;
    return Currency(static_cast<int64_t>(f));
}

Currency Currency::FromCents(int64_t cents)
{
    return Currency(Saturate(static_cast<__int128>(cents) * 100));
}

std::optional<Currency> Currency::CheckedFromCents(int64_t cents)
{
    const __int128 v = static_cast<__int128>(cents) * 100;
    if (!Fits(v))
        return std::nullopt;
    return Currency(static_cast<int64_t>(v));
}

std::optional<Currency> Currency::CheckedAdd(Currency a, Currency b)
{
    // Widening one operand makes the whole sum 128-bit; added as int64_t, the two could overflow
    // before Fits saw the result.
    const __int128 v = static_cast<__int128>(a.raw_) + b.raw_;
    if (!Fits(v))
        return std::nullopt;
    return Currency(static_cast<int64_t>(v));
}

std::optional<Currency> Currency::CheckedSubtract(Currency a, Currency b)
{
    const __int128 v = static_cast<__int128>(a.raw_) - b.raw_;
    if (!Fits(v))
        return std::nullopt;
    return Currency(static_cast<int64_t>(v));
}

std::optional<Currency> Currency::CheckedMultiply(Currency a, Currency b)
{
    // The raw product carries the scale twice, and one division takes it back: 1.5 × 2.25 is 15000
    // × 22500 = 337500000, giving raw 33750, or 3.3750.
    const __int128 v = DivideHalfEven(static_cast<__int128>(a.raw_) * b.raw_, Scale);
    if (!Fits(v))
        return std::nullopt;
    return Currency(static_cast<int64_t>(v));
}

std::optional<Currency> Currency::CheckedMultiply(Currency a, long long n)
{
    const __int128 v = static_cast<__int128>(a.raw_) * n;
    if (!Fits(v))
        return std::nullopt;
    return Currency(static_cast<int64_t>(v));
}

// Nothing resets the count; a watch only remembers where it stood, so watches may be nested.
CurrencyOverflowWatch::CurrencyOverflowWatch() : start_(tOverflows) {}

bool CurrencyOverflowWatch::Overflowed() const
{
    return tOverflows != start_;
}

Currency Currency::FromInt(long long units)
{
    return Currency(Saturate(static_cast<__int128>(units) * Scale));
}

Currency& Currency::operator+=(Currency other)
{
    raw_ = Saturate(static_cast<__int128>(raw_) + other.raw_);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    raw_ = Saturate(static_cast<__int128>(raw_) - other.raw_);
    return *this;
}

Currency operator-(Currency a)
{
    // The lower limit has no positive counterpart in 64 bits: its negation is held at the upper
    // limit and counted.
    return Currency(Saturate(-static_cast<__int128>(a.raw_)));
}

Currency operator*(Currency a, Currency b)
{
    const __int128 product = static_cast<__int128>(a.raw_) * b.raw_;
    return Currency(Saturate(DivideHalfEven(product, Currency::Scale)));
}

Currency Currency::MultiplyInt(Currency a, long long n)
{
    return Currency(Saturate(static_cast<__int128>(a.raw_) * n));
}

// The two scales cancel, so the raw values are divided directly. A zero divisor gives an infinity
// or NaN and counts nothing until the result goes through FromDouble.
double operator/(Currency a, Currency b)
{
    return static_cast<double>(a.raw_) / static_cast<double>(b.raw_);
}

Currency RoundHalfUpCents(Currency value)
{
    // v × 100 + 0.5 in ten-thousandths of a hundredth is raw + 50 per cent.
    const __int128 shifted = static_cast<__int128>(value.raw()) + 50;
    if (shifted > kMax) {
        ++tOverflows;
        return Currency::FromRaw(FloorToMultiple(kMax, 100));
    }
    return Currency::FromRaw(FloorToMultiple(static_cast<int64_t>(shifted), 100));
}

Currency TruncCents(Currency value)
{
    // So near the lower limit, the multiple of 100 below the value might not fit in 64 bits.
    if (value.raw() < kMin + 100) {
        ++tOverflows;
        return Currency::FromRaw(FloorToMultiple(kMin + 100, 100));
    }
    return Currency::FromRaw(FloorToMultiple(value.raw(), 100));
}

Currency VatHalfUp(Currency taxable, double rate)
{
    // Passing through four decimals restores the half: 10.25 × 22 / 100 is stored slightly below
    // 2.255, becomes raw 22550 exactly, and with 50 added is cut to 22600, or 2.26.
    const Currency c = Currency::FromDouble(taxable.ToDouble() * rate / 100.0);
    return RoundHalfUpCents(c);
}

double RoundHalfUpCentsDouble(double value)
{
    return std::floor((value + 0.005) * 100.0) / 100.0;
}
