// Number pictures, fixed-width fields, the quantity letter code and the output
// decision of documents.
#include "print/DocumentOutput.h"
#include "print/PrintFormat.h"

#include <gtest/gtest.h>
#include <QSet>

// In a picture the comma groups thousands and the point marks decimals; the output swaps them, as
// Italian amounts are written. The width counts the sign and separators too.
TEST(NumberField, RightAlignedBlankForZeroStarsWhenTooWide)
{
    EXPECT_EQ(NumberField(1234.5, "###,##0.00", 10), "  1.234,50");
    EXPECT_EQ(NumberField(0, "###,##0.00", 10), "          ");
    // Wider than the field: never a cut amount.
    EXPECT_EQ(NumberField(1234567.0, "######", 6), "******");
    // 123.456.789,12 takes 14 characters, two more than the field has.
    EXPECT_EQ(NumberField(123456789.12, "###,##0.00", 12), "************");
    EXPECT_EQ(NumberField(-12345.0, "#####", 5), "*****");
    EXPECT_EQ(NumberField(123456, "######", 6), "123456");
    EXPECT_EQ(NumberField(-1, "###0.00", 7), "  -1,00");
    // The double nearest 2.675 lies slightly below it, so rounding its exact binary value would
    // give 2,67; the half must round up as written in decimal.
    EXPECT_EQ(NumberField(2.675, "#####0.00", 9), "     2,68");
    EXPECT_EQ(NumberField(1234567, "#,###,###", 9), "1.234.567");
    EXPECT_EQ(NumberField(1234567.891, "###,###,##0.00", 14), "  1.234.567,89");
    EXPECT_EQ(NumberField(999999.995, "###,##0.00", 10), "**********");  // rounds up past the field
}

TEST(TextFields, PaddingCuttingAndStarFill)
{
    EXPECT_EQ(TextField("abc", 5), "abc  ");
    EXPECT_EQ(TextField("abcdefg", 5), "abcde");
    EXPECT_EQ(TextField("abc", 5, true), "  abc");
    // Unlike TextField, which cuts, an amount that does not fit turns into stars, since its first
    // letters alone would read as another amount.
    EXPECT_EQ(AmountTextField("ABCDEFG", 6), "******");
    EXPECT_EQ(AmountTextField("ABC,DE", 9), "ABC,DE   ");
    EXPECT_EQ(AmountTextField("", 3), "   ");
}

TEST(QuantityInLetters, TableOfQuantities)
{
    const QString L = QuantityLetterTable();
    // Fatal on failure, because the lambda below indexes the table with digits 0 to 9.
    ASSERT_EQ(L.size(), 10);
    // Two digits sharing a letter would make different quantities read alike.
    EXPECT_EQ(QSet<QChar>(L.begin(), L.end()).size(), 10);
    for (QChar c : L)
        EXPECT_TRUE(c.isUpper() && c.isLetter());

    // Spells the expected code from the table itself, so no letters are fixed here: "12,50"
    // becomes L[1] L[2] , L[5] L[0].
    auto code = [&](const char* digits) {
        QString out;
        for (const char* p = digits; *p; ++p)
            out += *p == ',' ? QChar(',') : L[*p - '0'];
        return out;
    };
    struct Case {
        double quantity;
        const char* digits;  // the expected code written with digits
        // The integer part after rounding to two decimals: 999999.999 becomes 1000000,00 and so
        // 1000000, while 45.678 becomes 45,68 and so 45. The sign is dropped in both codes.
        const char* whole;
    } cases[] = {
        {12.5, "12,50", "12"},
        {0.5, "0,50", "0"},
        {-3, "3,00", "3"},
        {3, "3,00", "3"},
        {1, "1,00", "1"},
        {10, "10,00", "10"},
        {0.01, "0,01", "0"},
        {0.004, "0,00", "0"},       // not exactly 0: the letters of 0,00
        {0.005, "0,01", "0"},
        {2.675, "2,68", "2"},
        {123456.78, "123456,78", "123456"},
        {999999.999, "1000000,00", "1000000"},
        {1234567.89, "1234567,89", "1234567"},
        {9876543210.0, "9876543210,00", "9876543210"},
        {-0.25, "0,25", "0"},
        {45.678, "45,68", "45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuantityInLetters(c.quantity), code(c.digits)) << c.quantity;
        EXPECT_EQ(QuantityInLettersWhole(c.quantity), code(c.whole)) << c.quantity;
    }
    EXPECT_EQ(QuantityInLetters(0), "");
    EXPECT_EQ(QuantityInLettersWhole(0), "");
    // Negative zero compares equal to zero, so it is blank as well.
    EXPECT_EQ(QuantityInLetters(-0.0), "");
    // A code longer than its field never prints cut.
    EXPECT_EQ(AmountTextField(QuantityInLettersWhole(1234567), 6), "******");
    // 1234567,00 makes ten characters for a field of nine.
    EXPECT_EQ(AmountTextField(QuantityInLetters(1234567), 9), "*********");
}

TEST(DocumentOutput, DecisionByParameterPreviewAndPdfMode)
{
    using D = DocumentOutputDecision;
    // The rows are the eight combinations of the three inputs. PDF wins over preview, and preview
    // over the parameter; the preview switch is off only when all three are false.
    struct Case {
        bool param, preview, pdf;
        bool previewSwitch;
        D::After after;
    } cases[] = {
        {false, false, false, false, D::Nothing},
        {false, true, false, true, D::ShowPrintWindow},
        {true, false, false, true, D::ChoosePrinter},
        {true, true, false, true, D::ShowPrintWindow},
        // A document composed for PDF is never shown nor printed.
        {false, false, true, true, D::Nothing},
        {false, true, true, true, D::Nothing},
        {true, false, true, true, D::Nothing},
        {true, true, true, true, D::Nothing},
    };
    for (const Case& c : cases) {
        const D d = DecideDocumentOutput(c.param, c.preview, c.pdf);
        // The three inputs are printed in the struct's order to identify the failing row.
        EXPECT_EQ(d.previewSwitch, c.previewSwitch) << c.param << c.preview << c.pdf;
        EXPECT_EQ(d.after, c.after) << c.param << c.preview << c.pdf;
    }
}
