// Int, Fix, Str, Val, Format and the Italian amount reader.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <limits>
#include <string>

#include "common/Currency.h"
#include "common/VbFunctions.h"

namespace {

// Picks the Currency overload of the function under test; a bare literal would go to the one for
// double.
Currency VbCur(double v)
{
    return Currency::FromDouble(v);
}

} // namespace

// Int goes down to the next whole number and Fix cuts towards zero, so they differ only on
// negatives with a fraction: -1.5 gives -2 with Int and -1 with Fix.
TEST(VbFunctions, IntAndFix)
{
    EXPECT_EQ(Int(2.7), 2.0);
    EXPECT_EQ(Int(-1.5), -2.0);
    // A negative that is already whole must stay; subtracting one from every negative after the
    // cut would give -3.
    EXPECT_EQ(Int(-2.0), -2.0);
    EXPECT_EQ(Fix(-1.5), -1.0);
    EXPECT_EQ(Fix(2.7), 2.0);
    // One ten-thousandth below -1 is enough to reach -2, so the Currency form has to look at the
    // full raw remainder and not at the cents.
    EXPECT_EQ(Int(VbCur(-1.0001)), VbCur(-2));
    EXPECT_EQ(Int(VbCur(1225.9999)), VbCur(1225));
    EXPECT_EQ(Int(VbCur(-3)), VbCur(-3));
    EXPECT_EQ(Fix(VbCur(-1.9999)), VbCur(-1));
}

TEST(VbFunctions, Str)
{
    struct Case { double value; const char* text; };
    // A value that is not negative keeps a blank in the place of the sign, and the zero before the
    // point is dropped. Fifteen significant digits are written, which turns 0.1 + 0.2 into .3. The
    // same count decides the notation: 123456789012345 has 15 digits and stays plain, 1e15 would
    // need 16 and takes an exponent. Negative zero is written as zero.
    const Case doubles[] = {
        {5, " 5"}, {-5, "-5"}, {0, " 0"}, {-0.0, " 0"},
        {-1.5, "-1.5"}, {0.5, " .5"}, {-0.5, "-.5"},
        {22, " 22"}, {4.5, " 4.5"}, {0.1 + 0.2, " .3"},
        {1.0 / 3, " .333333333333333"}, {2.0 / 3, " .666666666666667"},
        {123456789012345.0, " 123456789012345"},
        {1e15, " 1E+15"}, {-1.5e20, "-1.5E+20"}, {1.5e-5, " 1.5E-05"},
        {0.0001, " .0001"}, {1e-100, " 1E-100"},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(Str(c.value), QString::fromLatin1(c.text)) << "value " << c.value;

    EXPECT_EQ(Str(102), QStringLiteral(" 102")); // a counter key
    EXPECT_EQ(Str(-7), QStringLiteral("-7"));
    EXPECT_EQ(Str(int64_t{0}), QStringLiteral(" 0"));
    // Nineteen digits do not survive a conversion to double, and the value cannot be negated in
    // its own type to print the digits after a minus.
    EXPECT_EQ(Str(std::numeric_limits<long long>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(Str(VbCur(12.34)), QStringLiteral(" 12.34"));
    EXPECT_EQ(Str(VbCur(-0.5)), QStringLiteral("-.5"));
    EXPECT_EQ(Str(VbCur(22)), QStringLiteral(" 22"));
}

TEST(VbFunctions, Val)
{
    struct Case { const char* text; double value; };
    // Reading stops at the first character that cannot continue the number, so "12,5" gives 12,
    // and blanks are skipped even between digits. An exponent without digits is ignored ("1e+" is
    // 1), and one too large gives 0. Hexadecimal of up to 16 bits is signed: &HFFFF is -1, while
    // the trailing & of &HFFFF& makes it 65535. &H10000 needs more bits and is 65536; &HFFFFFFFF
    // fills 32 bits and is -1 again.
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"12", 12}, {"12,5", 12}, {"12abc", 12},
        {"  1 2 3", 123}, {"\t-3.5", -3.5}, {" - 3.5", -3.5}, {"+7", 7},
        {".5", 0.5}, {"-.5", -0.5}, {"1.2.3", 1.2}, {"0022", 22},
        {"1e3", 1000}, {"1E-2", 0.01}, {"1D2", 100}, {"1e", 1}, {"1e+", 1}, {"2.5e1x", 25},
        {"--5", 0}, {"-", 0}, {".", 0}, {"1e400", 0},
        {"&H1F", 31}, {"&hff", 255}, {"&HFFFF", -1}, {"&H8000", -32768},
        {"&HFFFF&", 65535}, {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&O17", 15}, {"&H", 0},
        {"&X1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(QString::fromLatin1(c.text)), c.value) << "text \"" << c.text << "\"";
}

TEST(VbFunctions, FormatDigitMasks)
{
    struct Case { double value; const char* mask; const char* text; };
    // In a mask "0" forces a digit and "#" shows one only if there is one, so zero under "#" is no
    // text at all. The mask is written with a comma for groups and a point for decimals, the
    // output the other way round. Digits beyond the mask are kept and go in at its leftmost place:
    // 123456 under "00-00" is 1234-56. 2.675 is slightly less in binary, but its 15 digits read
    // 2.675 and round to 2,68. In "#.##0,00" the first point already starts the decimals, hence
    // five of them.
    const Case cases[] = {
        // Keys and counters.
        {5, "00000", "00005"}, {123456, "00000", "123456"}, {42, "00000000", "00000042"},
        {7, "0", "7"}, {3, "00", "03"}, {9, "000", "009"}, {12, "0000", "0012"},
        {7, "######", "7"}, {22, "###", "22"}, {0, "#", ""}, {0, "##", ""}, {0, "#####", ""},
        {0, "0", "0"},
        // Amounts.
        {0, "#0.00", "0,00"}, {0, "###,###,##0.00", "0,00"}, {1234.5, "###,###,##0.00", "1.234,50"},
        {-1234.5, "###,###,##0.00", "-1.234,50"}, {999999999.99, "###,###,##0.00", "999.999.999,99"},
        {1234567890123.45, "###,###,##0.00", "1.234.567.890.123,45"},
        {12345.678, "##,###,##0.00", "12.345,68"}, {1234567.891, "######0.00", "1234567,89"},
        {5.5, "##0.00", "5,50"}, {0.07, "###0.00", "0,07"}, {100, "###,##0.00", "100,00"},
        {1234567, "###,###,###", "1.234.567"}, {0, "###,###,###", ""},
        {12, "##,###,###,###", "12"}, {-1234567, "##,###,###,###", "-1.234.567"},
        {1.23456, "###,###,##0.000", "1,235"}, {1.5, "###,###,##0.0000", "1,5000"},
        {1234.5, "###,###,##0.00000", "1.234,50000"}, {5.25, "00.0", "05,3"},
        // Half away from zero on the value written with 15 digits.
        {2.675, "#0.00", "2,68"}, {1.005, "0.00", "1,01"}, {0.285, "##0.00", "0,29"},
        {2.5, "0", "3"}, {-2.5, "0", "-3"}, {0.5, "#", "1"}, {0.4, "#", ""}, {9.995, "0.00", "10,00"},
        // A value that rounds to zero has no minus sign.
        {-0.001, "0.00", "0,00"}, {-0.3, "#", ""},
        // Optional digits around the decimal point.
        {0.5, "#.00", ",50"}, {1, "#.##", "1,"}, {1.5, "#.##", "1,5"}, {1.25, "0.0#", "1,25"}, {1, "0.0#", "1,0"},
        // Literal text and escapes; "." as the decimal point even before ",".
        {1234, "00-00", "12-34"}, {5, "00-00", "00-05"}, {123456, "00-00", "1234-56"},
        {5, "\\(0\\)", "(5)"}, {5, "\"n. \"0", "n. 5"}, {1234.5, "#.##0,00", "1234,50000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.text))
            << "Format(" << c.value << ", \"" << c.mask << "\")";
}

// Currency and integers must be formatted from their own digits. Going through double would lose
// the last ones: the largest long long would come out ending in 808 instead of 807.
TEST(VbFunctions, FormatCurrencyAndWholeNumbersExactly)
{
    EXPECT_EQ(Format(VbCur(12.345), "0.00"), QStringLiteral("12,35"));
    // Half a cent moves away from zero, giving -0,01, while -0.0049 on the next line rounds to
    // zero and loses its sign as well.
    EXPECT_EQ(Format(VbCur(-0.005), "0.00"), QStringLiteral("-0,01"));
    EXPECT_EQ(Format(VbCur(-0.0049), "0.00"), QStringLiteral("0,00"));
    EXPECT_EQ(Format(Currency::FromRaw(std::numeric_limits<int64_t>::max()), "###,###,##0.00"),
              QStringLiteral("922.337.203.685.477,58"));
    EXPECT_EQ(Format(Currency::FromCents(-99999999999), "###,###,##0.00"), QStringLiteral("-999.999.999,99"));
    EXPECT_EQ(Format(std::numeric_limits<long long>::max(), "#,##0"), QStringLiteral("9.223.372.036.854.775.807"));
    EXPECT_EQ(Format(std::numeric_limits<long long>::min(), "0"), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(Format(int64_t{17}, "00000000"), QStringLiteral("00000017"));
    EXPECT_EQ(Format(5, "0.00"), QStringLiteral("5,00"));

    // FormatAmount gives grouped thousands and two decimals for a Currency and for a double alike.
    EXPECT_EQ(FormatAmount(Currency::FromCents(123456)), QStringLiteral("1.234,56"));
    EXPECT_EQ(FormatAmount(Currency()), QStringLiteral("0,00"));
    EXPECT_EQ(FormatAmount(-0.5), QStringLiteral("-0,50"));
    EXPECT_EQ(FormatAmount(1020.0), QStringLiteral("1.020,00"));
}

// The general form shares the 15 digits and the exponent with Str, but writes a decimal comma,
// keeps the zero before it and puts no blank in front. It does not group thousands.
TEST(VbFunctions, FormatGeneralNumber)
{
    EXPECT_EQ(Format(22.0, ""), QStringLiteral("22"));
    EXPECT_EQ(Format(4.5, ""), QStringLiteral("4,5"));
    EXPECT_EQ(Format(0.5, ""), QStringLiteral("0,5"));
    EXPECT_EQ(Format(-0.5, ""), QStringLiteral("-0,5"));
    EXPECT_EQ(Format(1234567.25, ""), QStringLiteral("1234567,25"));
    EXPECT_EQ(Format(0.1 + 0.2, ""), QStringLiteral("0,3"));
    EXPECT_EQ(Format(1.5e20, ""), QStringLiteral("1,5E+20"));
    EXPECT_EQ(Format(VbCur(12.5), ""), QStringLiteral("12,5"));
    EXPECT_EQ(Format(VbCur(-3), ""), QStringLiteral("-3"));
    EXPECT_EQ(Format(-42LL, ""), QStringLiteral("-42"));
}

// Text that reads as an Italian number is formatted as that number; any other text comes back
// unchanged, so "12a" is not cut to 12 as Val would do.
TEST(VbFunctions, FormatOfText)
{
    EXPECT_EQ(Format(QStringLiteral("123"), "00000"), QStringLiteral("00123"));
    EXPECT_EQ(Format(QStringLiteral(" 42 "), "00000"), QStringLiteral("00042"));
    EXPECT_EQ(Format(QStringLiteral("00007"), "00000"), QStringLiteral("00007"));
    EXPECT_EQ(Format(QStringLiteral("1.234,5"), "#0.00"), QStringLiteral("1234,50"));
    EXPECT_EQ(Format(QStringLiteral("-7"), "0"), QStringLiteral("-7"));
    EXPECT_EQ(Format(QStringLiteral(""), "00000"), QString());
    // Blanks alone give no text, not "00000", so a field left blank does not turn into a key of
    // zeros.
    EXPECT_EQ(Format(QStringLiteral("   "), "00000"), QString());
    EXPECT_EQ(Format(QStringLiteral("abc"), "00000"), QStringLiteral("abc"));
    EXPECT_EQ(Format(QStringLiteral("12a"), "00000"), QStringLiteral("12a"));
}

TEST(VbFunctions, ParseItalianAmount)
{
    struct Case { const char* text; bool ok; int64_t raw; };
    // Points are accepted only as separators of full groups of three, so "1.234" is 1234 and
    // "12.5" is refused instead of being guessed. Past four decimals a tie goes to the even digit:
    // 1,23455 becomes 12346 and 1,23445 becomes 12344, while 1,234451 is above the tie and becomes
    // 12345. Both ends of the type are accepted, one ten-thousandth more is not. Blank text is a
    // valid zero.
    const Case cases[] = {
        {"1.234,56", true, 12345600}, {"1234,56", true, 12345600}, {"-3,5", true, -35000},
        {" 12 ", true, 120000}, {"", true, 0}, {"   ", true, 0}, {"+7", true, 70000},
        {",5", true, 5000}, {"5,", true, 50000}, {"0,00", true, 0}, {"-0", true, 0},
        {"1.234", true, 12340000}, {"999.999.999,99", true, 9999999999900},
        {"1,23455", true, 12346}, {"1,23445", true, 12344}, {"1,234451", true, 12345},
        {"922337203685477,5807", true, std::numeric_limits<int64_t>::max()},
        {"-922337203685477,5808", true, std::numeric_limits<int64_t>::min()},
        {"922337203685477,5808", false, 0}, {"99999999999999999", false, 0},
        {"12.5", false, 0}, {"1.23", false, 0}, {"1234.567", false, 0}, {".123", false, 0},
        {"1..234", false, 0}, {"abc", false, 0}, {"12a", false, 0}, {"1,2,3", false, 0},
        {"-", false, 0}, {",", false, 0}, {"12 3", false, 0}, {"1e3", false, 0}, {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so finding it afterwards proves that a refused text leaves the
        // caller's value untouched.
        Currency out = Currency::FromRaw(-99);
        const bool ok = ParseItalianAmount(QString::fromLatin1(c.text), out);
        EXPECT_EQ(ok, c.ok) << "text \"" << c.text << "\"";
        EXPECT_EQ(out.raw(), c.ok ? c.raw : -99) << "text \"" << c.text << "\"";
    }
}

// Output and input do not follow the machine's locale.
TEST(VbFunctions, IndependentOfTheLocale)
{
    const QLocale saved;
    // Copied into a string because the text setlocale points to may be overwritten by the later
    // calls.
    const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
    // The United States locale swaps the two separators with respect to the Italian one, so any
    // use of Qt's default locale would show.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Where the locale is not installed this call changes nothing, and only the Qt half of the
    // test has effect.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where the machine has it

    EXPECT_EQ(Format(1234.5, "###,###,##0.00"), QStringLiteral("1.234,50"));
    EXPECT_EQ(Format(4.5, ""), QStringLiteral("4,5"));
    EXPECT_EQ(FormatAmount(VbCur(999999999.99)), QStringLiteral("999.999.999,99"));
    EXPECT_EQ(Str(4.5), QStringLiteral(" 4.5"));
    // A C conversion that followed a German LC_NUMERIC would stop at the point and give 4.
    EXPECT_EQ(Val(QStringLiteral("4.5")), 4.5);
    Currency out;
    EXPECT_TRUE(ParseItalianAmount(QStringLiteral("1.234,56"), out));
    EXPECT_EQ(out, Currency::FromCents(123456));

    // Both settings belong to the whole process and would reach the tests that follow. The checks
    // above are EXPECT and not ASSERT, so a failed one still gets here.
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
    QLocale::setDefault(saved);
}
