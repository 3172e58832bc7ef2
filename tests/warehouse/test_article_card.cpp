// What the article card shows of an article: formats, averages, dates, list
// prices by the unit-price decimals, and the steps in code order.
#include "card_fixture.h"
#include "warehouse/ArticleCard.h"
#include "warehouse/Articles.h"

namespace {

// An article whose figures give round averages and whose odd values each try one format: a
// quantity above a million, a negative one, an empty date. The tests below rely on these numbers,
// so a change here moves their expected texts.
ArticleRecord CardSample()
{
    ArticleRecord a;
    a.Code = "A1";
    a.Description = "VITE 4X20";
    a.InitialQuantity = 10;
    a.LoadQuantity = 3;
    a.LoadValue = 4.5;
    a.UnloadQuantity = 8;
    a.UnloadValue = 20;
    a.CustomerReturnQuantity = 1;
    a.CustomerReturnValue = 2.5;
    a.SupplierReturnQuantity = 1;
    a.SupplierReturnValue = 1.5;
    a.StockQuantity = 5;
    a.CommittedQuantity = 1234567.891;
    a.AvailableQuantity = -1;
    a.MinimumStock = 2;
    a.LastPurchasePrice = 1.5;
    a.LastPurchaseDate = "20240305";
    a.LastSaleDate = "";
    a.ListPrices[1] = 12.5;
    a.ListPrices[50] = 1000;
    return a;
}

}  // namespace

TEST(ArticleCardView, FormatsQuantitiesValuesPricesAndDates)
{
    const ArticleCardTexts t = ArticleCardView(CardSample(), 2);
    EXPECT_EQ(t.code, "A1");
    EXPECT_EQ(t.description, "VITE 4X20");
    EXPECT_EQ(t.quantities[0], "10,00");
    // 1234567.891 is rounded to two decimals, with points between the thousands and a comma before
    // the decimals.
    EXPECT_EQ(t.quantities[6], "1.234.567,89");
    EXPECT_EQ(t.quantities[8], "-1,00");
    EXPECT_EQ(t.values[0], "4,50");   // load
    EXPECT_EQ(t.values[1], "2,50");   // customer returns
    EXPECT_EQ(t.values[2], "20,00");  // unload
    EXPECT_EQ(t.values[3], "1,50");   // supplier returns
    EXPECT_EQ(t.lastPurchasePrice, "1,50");
    // Load value over load quantity: 4.5 / 3 = 1.5. The sale average below is unload value over
    // unload quantity, 20 / 8 = 2.5; the returns do not enter either of them.
    EXPECT_EQ(t.averagePurchasePrice, "1,50");
    EXPECT_EQ(t.averageSalePrice, "2,50");
    EXPECT_EQ(t.lastPurchaseDate, "05/03/2024");
    EXPECT_EQ(t.lastSaleDate, "");
    EXPECT_EQ(t.listPrices[1], "12,50");
    EXPECT_EQ(t.listPrices[50], "1.000,00");
    EXPECT_EQ(t.listPrices[2], "0,00");
}

TEST(ArticleCardView, PricesFollowTheUnitPriceDecimals)
{
    struct Case {
        int decimals;
        const char* average;
        const char* list;
    };
    const Case cases[] = {{2, "1,50", "12,50"}, {3, "1,500", "12,500"}, {4, "1,5000", "12,5000"},
                          {5, "1,50000", "12,50000"}};
    for (const Case& c : cases) {
        const ArticleCardTexts t = ArticleCardView(CardSample(), c.decimals);
        EXPECT_EQ(t.averagePurchasePrice, c.average) << c.decimals;
        EXPECT_EQ(t.listPrices[1], c.list) << c.decimals;
    }
}

// The load and unload values stay at 4.5 and 20 while their quantities become zero, so the
// averages must come out as zero without a division. The zeros still follow the four decimals
// asked for.
TEST(ArticleCardView, NoLoadsNoSalesAndANegativeLastPriceShowZero)
{
    ArticleRecord a = CardSample();
    a.LoadQuantity = 0;
    a.UnloadQuantity = 0;
    a.LastPurchasePrice = -3;
    a.LastPurchaseDate = "00000000";
    const ArticleCardTexts t = ArticleCardView(a, 4);
    EXPECT_EQ(t.averagePurchasePrice, "0,0000");
    EXPECT_EQ(t.averageSalePrice, "0,0000");
    EXPECT_EQ(t.lastPurchasePrice, "0,0000");
    EXPECT_EQ(t.lastPurchaseDate, "");
}

// CardPriceDecimals reads the global parameter record, which is why the test puts a default record
// back at the end: later tests would otherwise inherit the 4.
TEST(ArticleCardView, DecimalsBelowTwoCountAsTwo)
{
    ReadBufferParam.UnitPriceDecimals = 0;
    EXPECT_EQ(CardPriceDecimals(), 2);
    ReadBufferParam.UnitPriceDecimals = 4;
    EXPECT_EQ(CardPriceDecimals(), 4);
    ReadBufferParam = ParameterRecord{};
}

TEST_F(CardTest, ReadsAnArticleByExactCodeAndStepsInCodeOrder)
{
    // Stored out of order, so that the steps below show code order and not the order of writing.
    PutArticle(Article("B", "SECONDO"));
    PutArticle(Article("A", "PRIMO"));
    PutArticle(Article("C", "TERZO"));
    ASSERT_TRUE(FindArticle(ArticleKey::Code, QStringLiteral("B")).has_value());
    EXPECT_EQ(FindArticle(ArticleKey::Code, QStringLiteral("B"))->Description, "SECONDO");
    // Capitals and small letters are different codes here: "b" does not find "B".
    EXPECT_FALSE(FindArticle(ArticleKey::Code, QStringLiteral("b")).has_value());
    EXPECT_FALSE(FindArticle(ArticleKey::Code, QStringLiteral("Z")).has_value());
    // Tells of the failed search for "Z" just above, so no archive call may come between the two.
    EXPECT_NE(ArchiveStatus, 0);

    EXPECT_EQ(NeighbourArticleCode(QStringLiteral("B"), true).value_or(QString()), "C");
    EXPECT_EQ(NeighbourArticleCode(QStringLiteral("B"), false).value_or(QString()), "A");
    // Past either end there is no neighbour: the steps do not wrap around, and as the message
    // count below shows, the user is told nothing.
    EXPECT_FALSE(NeighbourArticleCode(QStringLiteral("C"), true).has_value());
    EXPECT_FALSE(NeighbourArticleCode(QStringLiteral("A"), false).has_value());
    // Before any article is shown: the first one.
    EXPECT_EQ(NeighbourArticleCode(QString(), true).value_or(QString()), "A");
    EXPECT_EQ(messages->Count(), 0);
}

// One picture path for the card and the article windows (both headers seen
// here: the call must not be ambiguous).
TEST_F(CardTest, PicturePathIsInTheArticlePictureFolder)
{
    EXPECT_EQ(ArticlePicturePath(""), QString());
    EXPECT_EQ(ArticlePicturePath(QString()), QString());
    EXPECT_EQ(ArticlePicturePath("vite.png"), DataFolder + "ImmaginiArticoli/vite.png");
    EXPECT_EQ(ArticlePicturePath(QStringLiteral("dado.jpg")), DataFolder + "ImmaginiArticoli/dado.jpg");
}
