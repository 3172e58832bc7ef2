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

TEST(ArticleBarcode, QuestionBeforeStoringABarcodeTheLabelsWillNotPrint)
{
    // Nothing to ask for a code the labels print, or for none; every other
    // code is named with what is wrong with it, and the question comes last.
    const QString tail = ": le etichette saranno stampate senza codice a barre.\n\n"
                         "Registrarlo comunque così come è stato scritto ?";
    struct Case {
        const char* barcode;
        const char* what;  // what the question says is wrong; "" nothing to ask
    } cases[] = {
        {"8001234567897", ""},
        {"", ""},
        {"   ", ""},
        {"8001234567890", "La cifra di controllo del codice a barre 8001234567890 è errata (per un codice EAN-13 "
                          "l'ultima cifra deve essere 7, non 0)"},
        {"800123456789", "Al codice a barre 800123456789 manca una cifra (un codice EAN-13 ne ha 13: con la sua "
                         "cifra di controllo sarebbe 8001234567897)"},
        {"400638133393", "Al codice a barre 400638133393 manca una cifra (un codice EAN-13 ne ha 13: con la sua "
                         "cifra di controllo sarebbe 4006381333931)"},
        {"80012345", "Il codice a barre 80012345 ha 8 cifre, non le 13 di un codice EAN-13"},
        {"7", "Il codice a barre 7 ha una cifra sola, non le 13 di un codice EAN-13"},
        {"80012A4567897", "Il codice a barre \"80012A4567897\" contiene caratteri che non sono cifre e non è un "
                          "codice EAN-13"},
        {" 800123456789", "Il codice a barre \" 800123456789\" contiene caratteri che non sono cifre e non è un "
                          "codice EAN-13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnprintedBarcodeQuestion(c.barcode), *c.what ? QString::fromUtf8(c.what) + tail : QString())
            << c.barcode;
    EXPECT_EQ(UnprintedBarcodeQuestion("8001234567890"), WrongCheckDigitQuestion("8001234567890", 7));
}
