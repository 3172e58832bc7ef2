// EAN-13 barcodes: the check digit, the drawing by zint, and the bars read
// back from the picture (a small decoder of the EAN-13 bar patterns), so
// that a label's barcode is known to carry the right thirteen digits.
#include <gtest/gtest.h>

#include "ean13_reader.h"
#include "labels/LabelBarcode.h"
#include "qt_printers.h"


TEST(LabelBarcode, CheckDigit)
{
    struct Case {
        const char* code;
        int check;
    } cases[] = {{"123456789012", 8}, {"400638133393", 1}, {"978030640615", 7}, {"800123456789", 7},
                 {"000000000000", 0}, {"12345678901", -2}, {"1234567890123", -2}, {"12345678901A", -2},
                 {"", -2},            {" 23456789012", -2}};
    for (const Case& c : cases) EXPECT_EQ(Ean13CheckDigit(c.code), c.check) << c.code;
}

TEST(LabelBarcode, ZintDrawsTheDigitsWithItsCheckDigit)
{
    BarcodeSettings settings;
    settings.heightTwips = 975;
    settings.widthTwips = 1995;
    for (const char* code : {"123456789012", "400638133393", "800123456789"}) {
        const DrawnBarcode drawn = DrawEan13(code, settings);
        ASSERT_TRUE(drawn.valid()) << code;
        const QString expected = QString(code) + QString::number(Ean13CheckDigit(code));
        EXPECT_EQ(drawn.digits, expected);  // zint's own check digit agrees
        EXPECT_EQ(drawn.checkDigit, Ean13CheckDigit(code));
        EXPECT_EQ(drawn.image.width(), qRound(1995 / 1440.0 * 600));
        EXPECT_EQ(drawn.image.height(), qRound(975 / 1440.0 * 600));
        EXPECT_EQ(ReadEan13(drawn.image), expected) << "the bars carry the digits";
    }
    // Without the number under the bars the bars are the same digits.
    settings.showNumber = false;
    const DrawnBarcode bare = DrawEan13("123456789012", settings);
    ASSERT_TRUE(bare.valid());
    EXPECT_EQ(ReadEan13(bare.image, 0.5), "1234567890128");

    for (const char* bad : {"12345678901", "abcdefghijkl", ""}) {
        const DrawnBarcode none = DrawEan13(bad, settings);
        EXPECT_FALSE(none.valid()) << bad;
        EXPECT_EQ(none.checkDigit, -2) << bad;
    }
}

TEST(LabelBarcode, BorderLimitsFollowTheSize)
{
    EXPECT_EQ(MaxBarcodeBorderHeight(735), 3);
    EXPECT_EQ(MaxBarcodeBorderHeight(3855), 19);
    EXPECT_EQ(MaxBarcodeBorderWidth(1665), 8);
    EXPECT_EQ(MaxBarcodeBorderWidth(8115), 40);
    // Every border and notch within the limits draws.
    BarcodeSettings s;
    s.heightTwips = 735;
    s.widthTwips = 1665;
    s.borderHeight = MaxBarcodeBorderHeight(735);
    s.borderWidth = MaxBarcodeBorderWidth(1665);
    s.notch = 100;
    const DrawnBarcode drawn = DrawEan13("400638133393", s);
    ASSERT_TRUE(drawn.valid());
    EXPECT_EQ(ReadEan13(drawn.image, 0.3), "4006381333931");
}

TEST(LabelBarcode, AnArticleBarcodeIsDrawnOnlyAsStored)
{
    BarcodeSettings settings;
    settings.heightTwips = 975;
    settings.widthTwips = 1995;
    for (const char* stored : {"8001234567897", "4006381333931", "1234567890128"}) {
        const DrawnBarcode drawn = DrawArticleEan13(stored, settings);
        ASSERT_TRUE(drawn.valid()) << stored;
        EXPECT_EQ(drawn.data, stored) << "the whole stored code goes to zint";
        EXPECT_EQ(drawn.digits, stored) << "the number under the bars";
        EXPECT_EQ(ReadEan13(drawn.image), stored) << "the bars";
    }
    // A wrong check digit is never corrected, 12 digits never completed.
    for (const char* stored :
         {"8001234567890", "8001234567895", "800123456789", "80012345678970", "800123456789A", ""}) {
        const DrawnBarcode none = DrawArticleEan13(stored, settings);
        EXPECT_FALSE(none.valid()) << stored;
        EXPECT_TRUE(none.digits.isEmpty()) << stored;
    }
}
