// The computations of the stock movement entry: the value with its three
// discounts, the discount boxes, the account kinds of each type, the article
// lookup by code, barcode or supplier code.
#include "movement_fixture.h"
#include "warehouse/Articles.h"
#include "warehouse/StockEntry.h"

namespace {

// Each percentage works on the result of the one before: 3 x 10 = 30, less 10% is 27, plus 5% is
// 28.35. A number without a sign raises the value, so "12,5" on 200 gives 225.
TEST(StockEntryValue, DiscountsApplyOneAfterTheOther)
{
    struct Case {
        double quantity, price;
        const char *d1, *d2, *d3;
        double value;
    } cases[] = {
        {3, 10, "-10", "+5", "", 28.35},
        {4, 2.5, "", "", "", 10},
        {2, 100, "12,5", "", "", 225},      // the Italian decimal comma
        {2, 100, "12.5", "", "", 225},
        {1, 100, "  -50", "-50", "-50", 12.5},
        {1, 100, "abc", "+", "-", 100},      // not numbers: 0
        {0, 100, "-10", "", "", 0},
        {1, 80, "+25x", "", "", 100},        // the number at the start
    };
    // Compared within a tolerance, because percentages of decimal amounts are not exact in binary.
    for (const Case& c : cases)
        EXPECT_NEAR(StockEntryValue(c.quantity, c.price, DiscountBoxNumber(c.d1), DiscountBoxNumber(c.d2),
                                    DiscountBoxNumber(c.d3)),
                    c.value, 1e-9)
            << c.d1 << " " << c.d2 << " " << c.d3;
    // The box text carries an explicit plus for a raise, while zero has no sign.
    EXPECT_EQ(DiscountBoxText(-10), "-10");
    EXPECT_EQ(DiscountBoxText(0), "0");
    EXPECT_EQ(DiscountBoxText(5), "+5");
}

TEST(StockEntryValue, AccountKindsOfEachType)
{
    // type index: 0 ca, 1 sc, 2 sg, 3 rc, 4 rf
    const char* codes[] = {"ca", "sc", "sg", "rc", "rf"};
    // The codes above must follow the order of the type table and have an entry for each type, as
    // the same index reads both.
    for (int i = 0; i < kStockEntryTypeCount; ++i) {
        const StockEntryType& t = StockEntryTypeAt(i);
        EXPECT_STREQ(t.code, codes[i]);
        // Loads and supplier returns deal with suppliers; the other three types take customers.
        // All the acceptance checks below follow from this one flag, apart from agents and kind
        // "m".
        const bool supplier = i == 0 || i == 4;
        EXPECT_EQ(t.supplier, supplier) << t.code;
        EXPECT_EQ(AccountKindAcceptedOnLeaving(t, "f"), supplier) << t.code;
        EXPECT_EQ(AccountKindAcceptedOnLeaving(t, "ag"), supplier) << t.code;
        EXPECT_EQ(AccountKindAcceptedOnLeaving(t, "c"), !supplier) << t.code;
        EXPECT_EQ(AccountKindAcceptedForRegistration(t, "f"), supplier) << t.code;
        EXPECT_FALSE(AccountKindAcceptedForRegistration(t, "ag")) << t.code;  // an agent passes the field only
        EXPECT_EQ(AccountKindAcceptedForRegistration(t, "c"), !supplier) << t.code;
        EXPECT_FALSE(AccountKindAcceptedOnLeaving(t, "m")) << t.code;
    }
}

class StockEntryTest : public MovementTest {};

TEST_F(StockEntryTest, ArticleByCodeBarcodeOrSupplierCode)
{
    PutArticle("A1");
    // Read back and stored again under the same code, so that the lookups find the barcode and
    // supplier code in the archive and not just in this copy.
    ArticleRecord a = Article("A1");
    a.Barcode = "8001234567890";
    a.SupplierCode = "FOR-77";
    a.ListPrices[3] = 12.5;
    Put("ma", "A1", a);
    EXPECT_EQ(FindArticle(ArticleKey::Code, "A1")->Description, "ARTICOLO A1");
    EXPECT_EQ(FindArticle(ArticleKey::Barcode, "8001234567890")->Code, "A1");
    EXPECT_EQ(FindArticle(ArticleKey::SupplierCode, "FOR-77")->Code, "A1");
    // Each lookup searches its own key only: a barcode given as an article code finds nothing,
    // even though the article exists.
    EXPECT_FALSE(FindArticle(ArticleKey::Code, "8001234567890"));
    EXPECT_FALSE(FindArticle(ArticleKey::Code, "A2"));
    EXPECT_EQ(ListPriceOf(a, 3), 12.5);
    // List 0 is accepted and gives the price 0, whereas 51 and -1 are no lists and give no price.
    EXPECT_EQ(ListPriceOf(a, 0), 0);
    EXPECT_FALSE(ListPriceOf(a, 51));
    EXPECT_FALSE(ListPriceOf(a, -1));
}

}  // namespace

// The fixture must already hold accounts 00101 and 00201, or the deletions fail. The window's
// earlier lookup is played by NamedAccount, whose name and kind build the refusal: "f" says
// "fornitore", "c" says "cliente".
TEST_F(StockEntryTest, AnAccountDeletedSinceItWasTypedIsRefusedByNameAndWritesNothing)
{
    PutArticle("A1", 5);
    const ArticleRecord before = Article("A1");
    const struct {
        const char* type;
        const char* code;
        const char* name;
        const char* kind;
        const char* refusal;
    } cases[] = {
        {"ca", "00101", "ROSSI & FIGLI", "f", "Il fornitore «ROSSI & FIGLI» è stato cancellato su un'altra postazione"},
        {"sc", "00201", "BIANCHI SRL", "c", "Il cliente «BIANCHI SRL» è stato cancellato su un'altra postazione"},
    };
    for (const auto& c : cases) {
        // Deleted on another workstation after the window looked it up.
        ASSERT_EQ(VmxDelete(HandlePc, c.code), VmxStat::Ok) << c.code;
        StockMovementRecord m = Movement(c.type, "20240310", "A1", 2, 10);
        m.AccountCode = c.code;
        const StockMovementResult r = RegisterStockMovement(m, {}, NamedAccount{c.code, c.name, c.kind});
        EXPECT_FALSE(r.written) << c.code;
        // The two flags tell which field was refused; here it must be the account alone, though
        // the article is valid and in the archive.
        EXPECT_TRUE(r.accountRefused) << c.code;
        EXPECT_FALSE(r.articleRefused) << c.code;
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_TRUE(Movements().empty()) << c.code;
        EXPECT_EQ(Article("A1"), before) << c.code;
        // The movement counter stays at 0 too, so a refused registration uses up no number.
        EXPECT_EQ(Counter("mm"), 0) << c.code;
    }
    // A refusal is an ordinary answer and must not sound as an archive error.
    EXPECT_EQ(archiveBeeps, 0);

    // An account still there, or none named, registers.
    PutAccount("00101", "ROSSI & FIGLI", "f", "MI");
    // With the account stored again, the same kind of registration passes. The "sg" movement names
    // no account and skips the check, which makes two movements in the end.
    StockMovementRecord m = Movement("ca", "20240310", "A1", 2, 10);
    m.AccountCode = "00101";
    EXPECT_TRUE(RegisterStockMovement(m, {}, NamedAccount{"00101", "ROSSI & FIGLI", "f"}).written);
    EXPECT_TRUE(RegisterStockMovement(Movement("sg", "20240310", "A1", 1, 5)).written);
    EXPECT_EQ(Movements().size(), 2u);
}
