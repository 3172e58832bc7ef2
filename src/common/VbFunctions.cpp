/*
 * Turns numbers into text and text into numbers, with a decimal point in Str and Val and a decimal
 * comma in Format and the Italian parsing. Format and the exact forms of Str bring their value to
 * a Decimal, a sign and two digit strings, so that rounding works on decimal digits and not on
 * binary fractions. Without a mask GeneralDouble or GeneralExact writes the digits; with one,
 * ParseMask splits the mask into tokens and ApplyMask lays the digits on them. ParseItalian makes
 * the reverse journey for Format on text and for ParseItalianAmount, while Val, Int and Fix work
 * without a Decimal. Nothing is kept between calls.
 */
#include "common/VbFunctions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A number as exact decimal digits: intDigits without leading zeros (empty for
// a zero whole part), fracDigits as many as known.
struct Decimal
{
    // The sign stands apart from the digits, which are those of the absolute value. The general
    // writers ignore it, so their callers write the minus themselves.
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
};

// 15 significant digits of a finite non-zero double: the digits without
// trailing zeros and the decimal exponent of the first one.
void SignificantDigits(double v, std::string& digits, int& exponent)
{
    char buf[64];
    // Fourteen decimals after the first digit make 15 significant ones, which hides binary noise:
    // 0.1 + 0.2 becomes 3.00000000000000e-01, so digits "3" and exponent -1.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    exponent = std::stoi(text.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

// Places the decimal point among the significant digits according to their exponent. What lies
// beyond the fifteenth digit is already rounded away here.
Decimal FromDouble15(double v)
{
    Decimal d;
    // An infinity or a NaN becomes zero, as its text has no exponent for SignificantDigits to
    // find.
    if (!std::isfinite(v) || v == 0.0)
        return d;
    d.negative = v < 0;
    std::string digits;
    int exponent = 0;
    SignificantDigits(v, digits, exponent);
    const int intCount = exponent + 1;
    const int n = static_cast<int>(digits.size());
    // Three places for the point: 0.05 has digits "5" and exponent -2, so one zero goes before the
    // 5 in the fraction; 1200 has "12" and exponent 3, so two zeros follow; 12.5 has "125" and
    // exponent 1, so the digits are cut after the second.
    if (intCount <= 0) {
        d.fracDigits = std::string(-intCount, '0') + digits;
    } else if (intCount >= n) {
        d.intDigits = digits + std::string(intCount - n, '0');
    } else {
        d.intDigits = digits.substr(0, intCount);
        d.fracDigits = digits.substr(intCount);
    }
    return d;
}

std::string UnsignedDigits(uint64_t v)
{
    // Zero gives no digits, as Decimal wants for an empty whole part; IsZero counts on it.
    return v == 0 ? std::string() : std::to_string(v);
}

uint64_t Magnitude(long long v)
{
    // The negation is done unsigned, because the lowest long long has no positive counterpart and
    // negating it signed would overflow.
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// The raw value counts ten-thousandths, so the conversion is exact: raw -12345 gives a minus, "1"
// and "2345".
Decimal FromCurrency(const Currency& c)
{
    Decimal d;
    d.negative = c.raw() < 0;
    const uint64_t m = Magnitude(c.raw());
    d.intDigits = UnsignedDigits(m / 10000);
    std::string frac = std::to_string(m % 10000);
    // The zeros in front keep the place of small fractions: raw 500 must give "0500", that is
    // 0.05, and not "500".
    d.fracDigits = std::string(4 - frac.size(), '0') + frac;
    return d;
}

Decimal FromInteger(long long v)
{
    Decimal d;
    d.negative = v < 0;
    d.intDigits = UnsignedDigits(Magnitude(v));
    return d;
}

void TrimFraction(Decimal& d)
{
    while (!d.fracDigits.empty() && d.fracDigits.back() == '0')
        d.fracDigits.pop_back();
}

bool IsZero(const Decimal& d)
{
    return d.intDigits.empty() && d.fracDigits.find_first_not_of('0') == std::string::npos;
}

// Rounds to exactly `places` decimals, halves away from zero.
void RoundAwayFromZero(Decimal& d, int places)
{
    const size_t p = static_cast<size_t>(places);
    if (d.fracDigits.size() <= p) {
        d.fracDigits.append(p - d.fracDigits.size(), '0');
    } else {
        // The first dropped digit alone decides. The digits hold the absolute value, so rounding
        // up moves away from zero for either sign.
        const bool up = d.fracDigits[p] >= '5';
        d.fracDigits.resize(p);
        if (up) {
            // Whole and decimal digits are joined so that a carry can cross the point: 9.996 to
            // two places is "999" with a 6 dropped, becomes "000", gets a 1 in front and is split
            // again into "10" and "00".
            std::string all = d.intDigits + d.fracDigits;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == '9') {
                    all[i] = '0';
                } else {
                    ++all[i];
                    break;
                }
            }
            // The carry left the first digit, or there was no digit at all, as when 0.7 is rounded
            // to no decimals and becomes 1.
            if (i < 0)
                all.insert(all.begin(), '1');
            const size_t intLen = all.size() - p;
            d.intDigits = all.substr(0, intLen);
            d.fracDigits = all.substr(intLen);
            const auto first = d.intDigits.find_first_not_of('0');
            d.intDigits = first == std::string::npos ? std::string() : d.intDigits.substr(first);
        }
    }
    // What rounds to zero loses its minus: -0.004 to two places must not print as -0,00.
    if (IsZero(d))
        d.negative = false;
}

// Writes a double in the general form of the original: 15 significant digits,
// exponent form from 1E+15 up and below 0.0001.
QString GeneralDouble(double v, QChar point, bool leadingZero)
{
    // The text returned has no sign, even for a negative value.
    if (!std::isfinite(v) || v == 0.0)
        return QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    SignificantDigits(v, digits, exponent);
    QString out;
    // The exponent is the one left after rounding to 15 digits, so 999999999999999.9 already
    // counts as 1E+15.
    if (exponent >= 15 || exponent < -4) {
        out = QString::fromLatin1(digits.substr(0, 1));
        if (digits.size() > 1)
            out += point + QString::fromLatin1(digits.substr(1));
        out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        // The exponent has at least two digits: 0.00001 is written 1E-05.
        out += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
        return out;
    }
    Decimal d = FromDouble15(v);
    TrimFraction(d);
    out = QString::fromLatin1(d.intDigits);
    // Str drops the zero before the point (.5) and Format keeps it (0,5); a value with no digits
    // on either side is "0" in both.
    if (out.isEmpty() && (leadingZero || d.fracDigits.empty()))
        out = QStringLiteral("0");
    if (!d.fracDigits.empty())
        out += point + QString::fromLatin1(d.fracDigits);
    return out;
}

// Writes all the digits known, without an exponent form however long the number. The Decimal is
// taken by value because its trailing zeros are trimmed here.
QString GeneralExact(Decimal d, QChar point, bool leadingZero)
{
    TrimFraction(d);
    QString out = QString::fromLatin1(d.intDigits);
    if (out.isEmpty() && (leadingZero || d.fracDigits.empty()))
        out = QStringLiteral("0");
    if (!d.fracDigits.empty())
        out += point + QString::fromLatin1(d.fracDigits);
    return out;
}

// ---- Format masks --------------------------------------------------------

struct MaskToken
{
    // Zero is a place that is always written, Hash one written only when the number has a digit
    // for it. The text is filled for a Literal alone.
    enum Kind { Zero, Hash, Literal } kind;
    QString text;
};

struct Mask
{
    std::vector<MaskToken> whole;
    std::vector<MaskToken> fraction;
    bool hasPoint = false;
    // Set by a comma anywhere before the point: the separators follow the number's digits in
    // threes, not the comma's position in the mask.
    bool grouping = false;
};

// Masks use "." for decimals and "," for thousands, the reverse of the text ApplyMask writes.
Mask ParseMask(const QString& mask)
{
    Mask m;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // Chosen anew for each character, since the first point sends what follows to the
        // fraction. A second point is an ordinary literal.
        auto& part = m.hasPoint ? m.fraction : m.whole;
        if (c == QLatin1Char('0')) {
            part.push_back({MaskToken::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            part.push_back({MaskToken::Hash, {}});
        } else if (c == QLatin1Char('.') && !m.hasPoint) {
            m.hasPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!m.hasPoint)
                m.grouping = true;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < mask.size())
                part.push_back({MaskToken::Literal, QString(mask[++i])});
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(QLatin1Char('"'), i + 1);
            // A quotation left open runs to the end of the mask. Stopping on the closing quote
            // lets the loop's own step pass over it.
            const qsizetype stop = end < 0 ? mask.size() : end;
            part.push_back({MaskToken::Literal, mask.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            part.push_back({MaskToken::Literal, QString(c)});
        }
    }
    return m;
}

// Example: 1234.5 under "###,###,##0.00" is rounded to "1234" and "50", the whole part is written
// as 4, 3, 2, a separator and 1 from the right, and the result is "1.234,50".
QString ApplyMask(Decimal d, const Mask& m)
{
    int places = 0;
    int required = 0;
    for (const auto& t : m.fraction) {
        if (t.kind != MaskToken::Literal) {
            ++places;
            // Ends as the position of the last "0", so a "#" before it is written too.
            if (t.kind == MaskToken::Zero)
                required = places;
        }
    }
    RoundAwayFromZero(d, places);

    // The whole part, built from the right.
    const std::string& digits = d.intDigits;
    const int n = static_cast<int>(digits.size());
    int wholePlaces = 0;
    for (const auto& t : m.whole)
        if (t.kind != MaskToken::Literal)
            ++wholePlaces;
    QString whole;
    int written = 0; // digits written so far, for grouping
    auto putDigit = [&](char ch) {
        // The separator goes in only when another digit follows to its left, so 123 gets none in
        // front.
        if (m.grouping && written > 0 && written % 3 == 0)
            whole.prepend(QLatin1Char('.'));
        whole.prepend(QLatin1Char(ch));
        ++written;
    };
    auto putExtraDigits = [&](int count) { // the leading digits beyond the wholePlaces
        for (int i = count - 1; i >= 0; --i)
            putDigit(digits[i]);
    };
    // With no digit place before the point, as in ".00", the whole digits are still written: 12.5
    // gives "12,50".
    if (wholePlaces == 0)
        putExtraDigits(n);
    int wholePlace = 0;
    for (auto it = m.whole.rbegin(); it != m.whole.rend(); ++it) {
        if (it->kind == MaskToken::Literal) {
            whole.prepend(it->text);
            continue;
        }
        // Past the number's own digits a "0" pads and a "#" writes nothing: 7 under "000" is
        // "007".
        if (wholePlace < n)
            putDigit(digits[n - 1 - wholePlace]);
        else if (it->kind == MaskToken::Zero)
            putDigit('0');
        ++wholePlace;
        // The leftmost place takes all the digits still left, before any literal further left is
        // added: 123 under "x0" gives "x123".
        if (wholePlace == wholePlaces && n > wholePlaces)
            putExtraDigits(n - wholePlaces);
    }

    // The decimals: every "0" place, and "#" places up to the last significant digit.
    int shown = required;
    // Looks back for the last decimal that is not zero: 1.25 under "0.0##" has decimals "250" and
    // one required place, so two are shown.
    for (int i = places - 1; i >= shown; --i) {
        if (d.fracDigits[i] != '0') {
            shown = i + 1;
            break;
        }
    }
    QString fraction;
    int place = 0;
    for (const auto& t : m.fraction) {
        if (t.kind == MaskToken::Literal) {
            fraction += t.text;
            continue;
        }
        if (place < shown)
            fraction += QLatin1Char(d.fracDigits[place]);
        ++place;
    }

    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += whole;
    // The comma follows the mask and not the decimals shown: 5 under "#.##" gives "5,".
    if (m.hasPoint)
        out += QLatin1Char(',');
    out += fraction;
    return out;
}

// ---- Italian number text ---------------------------------------------------

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Reads a number in Italian form into exact decimal digits.
bool ParseItalian(const QString& text, Decimal& out)
{
    // The caller's `out` is written only on success.
    qsizetype i = 0, end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    Decimal d;
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        d.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string whole;
    int group = 0;          // digits in the current group
    bool grouped = false;   // a "." was seen
    while (i < end && (text[i].isDigit() || text[i] == QLatin1Char('.'))) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            // The first group has one to three digits and each later one exactly three, so "1.234"
            // is 1234 while "1234.567" is refused.
            if (group == 0 || (grouped ? group != 3 : group > 3))
                return false;
            grouped = true;
            group = 0;
        } else {
            if (c.unicode() > '9')
                return false; // digits of other scripts
            whole += static_cast<char>(c.unicode());
            ++group;
        }
        ++i;
    }
    // The last group has no point after it to check it, so "12.5" is refused here instead of being
    // read as 125.
    if (grouped && group != 3)
        return false;
    std::string frac;
    if (i < end && text[i] == QLatin1Char(',')) {
        ++i;
        while (i < end && text[i].isDigit() && text[i].unicode() <= '9') {
            frac += static_cast<char>(text[i].unicode());
            ++i;
        }
    }
    // Digits on one side of the comma suffice (",5" or "5,"), but a lone sign or leftover
    // characters refuse the text.
    if (i != end || (whole.empty() && frac.empty()))
        return false;
    const auto first = whole.find_first_not_of('0');
    d.intDigits = first == std::string::npos ? std::string() : whole.substr(first);
    d.fracDigits = frac;
    if (IsZero(d))
        d.negative = false;
    out = d;
    return true;
}

} // namespace

// ---- Int, Fix --------------------------------------------------------------

double Int(double v)
{
    // Rounds down, so -2.5 gives -3, where Fix cuts toward zero and gives -2.
    return std::floor(v);
}

Currency Int(Currency v)
{
    int64_t units = v.raw() / Currency::Scale;
    // Integer division cuts toward zero, so a negative value with a remainder needs one unit less.
    if (v.raw() % Currency::Scale != 0 && v.raw() < 0)
        --units;
    return Currency::FromInt(units);
}

double Fix(double v)
{
    return std::trunc(v);
}

Currency Fix(Currency v)
{
    return Currency::FromInt(v.raw() / Currency::Scale);
}

// ---- Str -------------------------------------------------------------------

QString Str(double v)
{
    const bool negative = std::isfinite(v) && v < 0;
    // A value that is not negative gets a blank in the sign's place: 0.5 gives " .5".
    return (negative ? QStringLiteral("-") : QStringLiteral(" ")) + GeneralDouble(v, QLatin1Char('.'), false);
}

QString Str(long long v)
{
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + GeneralExact(FromInteger(v), QLatin1Char('.'), false);
}

QString Str(const Currency& v)
{
    return (v.raw() < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + GeneralExact(FromCurrency(v), QLatin1Char('.'), false);
}

// ---- Val -------------------------------------------------------------------

double Val(const QString& text)
{
    // The characters that count, blanks removed, up to the first other one.
    std::string s;
    s.reserve(text.size());
    for (QChar c : text) {
        // Blanks are skipped even between digits, so "1 234" reads as 1234.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c.unicode() > 127)
            break;
        s += static_cast<char>(c.unicode());
    }

    if (s.size() >= 2 && s[0] == '&') {
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
        const int base = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
        if (base == 0)
            return 0;
        uint64_t value = 0;
        size_t i = 2;
        for (; i < s.size(); ++i) {
            const int digit = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                              : (base == 16 && std::isxdigit(static_cast<unsigned char>(s[i])))
                                  ? std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 10
                                  : -1;
            if (digit < 0 || digit >= base)
                break;
            value = value * base + digit;
            if (value > 0xFFFFFFFFu)
                return 0; // beyond 32 bits: overflow in the original
        }
        const bool asLong = i < s.size() && s[i] == '&';
        // Without a closing "&" a value that fits 16 bits is read as a signed 16-bit number:
        // "&HFFFF" is -1, "&HFFFF&" is 65535.
        if (!asLong && value <= 0xFFFF)
            return static_cast<int16_t>(static_cast<uint16_t>(value));
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    std::string number;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            number += '-';
        // A plus is passed over and not copied, because from_chars accepts only a minus.
        ++i;
    }
    bool anyDigit = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        number += s[i++];
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        if (!anyDigit)
            number += '0'; // from_chars wants a digit before the point
        number += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number += s[i++];
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0;
    if (i < s.size() && std::strchr("EeDd", s[i])) {
        // A "D" exponent is rewritten with "e", the letter from_chars knows: "1D3" is 1000.
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        bool expDigit = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            exponent += s[j++];
            expDigit = true;
        }
        // An exponent letter without digits is left out, so "12E" is 12.
        if (expDigit)
            number += exponent;
    }
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec != std::errc() || !std::isfinite(value))
        return 0; // out of range: an overflow in the original
    return value;
}

// ---- Format ----------------------------------------------------------------

QString Format(double v, const QString& mask)
{
    if (mask.isEmpty()) {
        const bool negative = std::isfinite(v) && v < 0;
        return (negative ? QStringLiteral("-") : QString()) + GeneralDouble(v, QLatin1Char(','), true);
    }
    // Going through 15 digits rounds the number as it reads: 1.005, stored slightly below that,
    // gives 1,01 under "0.00".
    return ApplyMask(FromDouble15(v), ParseMask(mask));
}

QString Format(const Currency& v, const QString& mask)
{
    if (mask.isEmpty())
        return (v.raw() < 0 ? QStringLiteral("-") : QString()) + GeneralExact(FromCurrency(v), QLatin1Char(','), true);
    return ApplyMask(FromCurrency(v), ParseMask(mask));
}

QString Format(long long v, const QString& mask)
{
    if (mask.isEmpty())
        return (v < 0 ? QStringLiteral("-") : QString()) + GeneralExact(FromInteger(v), QLatin1Char(','), true);
    return ApplyMask(FromInteger(v), ParseMask(mask));
}

QString Format(const QString& text, const QString& mask)
{
    if (text.trimmed().isEmpty())
        return QString();
    Decimal d;
    // Text that is no Italian number comes back unchanged, whatever the mask.
    if (!ParseItalian(text, d))
        return text;
    if (mask.isEmpty())
        return (d.negative ? QStringLiteral("-") : QString()) + GeneralExact(d, QLatin1Char(','), true);
    return ApplyMask(d, ParseMask(mask));
}

QString FormatAmount(const Currency& v)
{
    return Format(v, QStringLiteral("###,###,##0.00"));
}

QString FormatAmount(double v)
{
    return Format(v, QStringLiteral("###,###,##0.00"));
}

// ---- Italian amounts ---------------------------------------------------------

bool ParseItalianAmount(const QString& text, Currency& out)
{
    // Blank text is accepted and gives a default Currency, unlike text that cannot be read.
    if (text.trimmed().isEmpty()) {
        out = Currency();
        return true;
    }
    Decimal d;
    if (!ParseItalian(text, d))
        return false;
    // Bounds the sum below to 19 digits, so the 128-bit counter cannot wrap before the range
    // check.
    if (d.intDigits.size() > 15)
        return false;
    // Ten-thousandths, the fifth decimal and beyond deciding half to even.
    std::string frac = d.fracDigits;
    frac.resize(std::max<size_t>(frac.size(), 4), '0');
    unsigned __int128 units = 0;
    for (char c : d.intDigits)
        units = units * 10 + static_cast<unsigned>(c - '0');
    for (size_t k = 0; k < 4; ++k)
        units = units * 10 + static_cast<unsigned>(frac[k] - '0');
    if (frac.size() > 4) {
        const char next = frac[4];
        const bool beyondHalf = frac.find_first_not_of('0', 5) != std::string::npos;
        // An exact half goes to the even neighbour: 0,00005 gives 0 units and 0,00015 gives 2,
        // while 0,000051 lies beyond the half and gives 1.
        if (next > '5' || (next == '5' && (beyondHalf || (units & 1) != 0)))
            ++units;
    }
    // The negative range reaches one unit further than the positive one; the unsigned negation
    // below can produce that lowest value without overflow.
    const unsigned __int128 limit = d.negative ? static_cast<unsigned __int128>(INT64_MAX) + 1
                                               : static_cast<unsigned __int128>(INT64_MAX);
    if (units > limit)
        return false;
    const int64_t raw = d.negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(units))
                                   : static_cast<int64_t>(units);
    out = Currency::FromRaw(raw);
    return true;
}
