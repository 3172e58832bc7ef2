// The EAN-13 check digit of an article's barcode: which barcodes the article
// windows ask about before storing them, and the right digit they name.
#include <gtest/gtest.h>

#include "qt_printers.h"
#include "warehouse/ArticleBarcode.h"

TEST(ArticleBarcode, CheckDigitOfThirteenDigitBarcodes)
{
    struct Case {
        const char* barcode;
        bool valid;
        int wrongRight;  // the right digit named for a wrong one; -1: nothing to ask
    } cases[] = {
        {"8001234567897", true, -1},  {"8001234567890", false, 7}, {"8001234567895", false, 7},
        {"4006381333931", true, -1},  {"4006381333930", false, 1}, {"9780306406157", true, -1},
        {"0000000000000", true, -1},  {"0000000000001", false, 0}, {"1234567890128", true, -1},
        {"1234567890120", false, 8},
        // Not a barcode of 13 digits: nothing to check, and no label carries it.
        {"800123456789", false, -1},  {"80012345678970", false, -1}, {"800123456789A", false, -1},
        {" 800123456789", false, -1}, {"8001234567 97", false, -1},  {"", false, -1},
        {"8012", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidEan13(c.barcode), c.valid) << c.barcode;
        const std::optional<int> right = WrongEan13CheckDigit(c.barcode);
        EXPECT_EQ(right.value_or(-1), c.wrongRight) << c.barcode;
    }
    EXPECT_EQ(Ean13CheckDigit("800123456789"), 7);
    EXPECT_EQ(Ean13CheckDigit("80012345678"), -2);
    EXPECT_EQ(Ean13CheckDigit("８00123456789"), -2);  // a digit of another script
}
