#pragma once
// Fixed-point money: a signed 64-bit count of ten-thousandths (four decimals),
// with the arithmetic of the original language's Currency type.
//
// Conversions and rounding rules:
// - FromDouble rounds the binary value of the double to the nearest
//   ten-thousandth, halves to even. The double is multiplied by 10000 in
//   extended precision and the product rounded to a whole number (the way the
//   original runtime converts), so 2.255 (stored as 2.25499999999999989...)
//   becomes 2.2550 and 0.03125 (an exact half) becomes 0.0312. No decimal
//   "15 digits" step is taken: 1.00005 (stored a hair above the half) becomes
//   1.0001.
// - Currency * Currency is the exact product rounded half to even to four
//   decimals; Currency * integer is exact.
// - Mixed with doubles (and any division) the result is a double, as in the
//   original language: turn it back with FromDouble where a formula says so.
// - Results beyond the range of the type (about +-922 thousand billion) are
//   an overflow. The operators hold such a result at the limit (they never
//   wrap) and report it: every overflow, and every FromDouble of NaN or
//   infinity (which gives 0 or the limit), is counted for the thread, and a
//   CurrencyOverflowWatch taken before a computation tells whether one
//   happened during it. The Checked forms answer nothing instead of a value
//   held at the limit. A registration refuses a computation that overflowed.
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>

class Currency
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;

    static constexpr Currency FromRaw(int64_t raw) { return Currency(raw); }
    static Currency FromDouble(double value);
    static Currency FromCents(int64_t cents);
    static Currency FromInt(long long units);

    // The same conversions, answering nothing for a value the type cannot
    // hold (NaN and infinities included) instead of a value held at a limit.
    static std::optional<Currency> CheckedFromDouble(double value);
    static std::optional<Currency> CheckedFromCents(int64_t cents);

    // Checked arithmetic: nothing when the exact result does not fit.
    static std::optional<Currency> CheckedAdd(Currency a, Currency b);
    static std::optional<Currency> CheckedSubtract(Currency a, Currency b);
    static std::optional<Currency> CheckedMultiply(Currency a, Currency b);
    static std::optional<Currency> CheckedMultiply(Currency a, long long n);

    constexpr int64_t raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }
    constexpr bool IsZero() const { return raw_ == 0; }

    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);

    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator-(Currency a);

    // Exact product, rounded half to even to four decimals.
    friend Currency operator*(Currency a, Currency b);
    // Exact product by a whole number.
    friend Currency operator*(Currency a, long long n) { return MultiplyInt(a, n); }
    friend Currency operator*(long long n, Currency a) { return MultiplyInt(a, n); }
    template <std::integral I>
    friend Currency operator*(Currency a, I n) { return MultiplyInt(a, static_cast<long long>(n)); }
    template <std::integral I>
    friend Currency operator*(I n, Currency a) { return MultiplyInt(a, static_cast<long long>(n)); }

    // Mixed with doubles, and every division: a double result.
    friend double operator*(Currency a, double d) { return a.ToDouble() * d; }
    friend double operator*(double d, Currency a) { return d * a.ToDouble(); }
    friend double operator/(Currency a, Currency b);
    friend double operator/(Currency a, double d) { return a.ToDouble() / d; }
    friend double operator/(double d, Currency a) { return d / a.ToDouble(); }

    friend constexpr bool operator==(const Currency&, const Currency&) = default;
    friend constexpr auto operator<=>(const Currency&, const Currency&) = default;

private:
    constexpr explicit Currency(int64_t raw) : raw_(raw) {}
    static Currency MultiplyInt(Currency a, long long n);

    int64_t raw_ = 0;
};

// Sees whether the Currency arithmetic of this thread overflowed (or
// converted a NaN or an infinity) since the watch was taken:
//
//   CurrencyOverflowWatch watch;
//   Currency total = ...;
//   if (watch.Overflowed()) ... refuse ...
class CurrencyOverflowWatch {
public:
    CurrencyOverflowWatch();
    bool Overflowed() const;

private:
    std::uint64_t start_;
};

// Int(v × 100 + 0.5) / 100: half up to the cent, Int taking the largest whole
// number not above its argument (so -0.015 gives -0.01 and -0.0151 -0.02).
Currency RoundHalfUpCents(Currency value);

// Int(v × 100) / 100: cut to the cent toward minus infinity (-0.011 gives -0.02).
Currency TruncCents(Currency value);

// VAT of a taxable amount, half up to the cent: C = taxable × rate / 100 in
// double precision, turned into Currency; V = Int((C + 0.005) × 100);
// VAT = V / 100. 10.25 at 22 % gives 2.26.
Currency VatHalfUp(Currency taxable, double rate);

// The same half-up step done entirely in double arithmetic, as some amounts
// are: floor((v + 0.005) × 100) / 100. It works on the binary value of the
// double, so 1.005 gives 1.00 while 1.015 gives 1.01.
double RoundHalfUpCentsDouble(double value);
