// The deletion of stock movements: the movement and its effect on the
// article's totals leave together.
#include "movement_fixture.h"
#include "warehouse/StockMovementDeletion.h"
#include "warehouse/StockRebuild.h"

namespace {

class StockDeletionTest : public MovementTest {};

TEST_F(StockDeletionTest, EachTypeIsTakenBackAndPricesAndDatesStay)
{
    struct Case {
        const char* type;
        double ArticleRecord::*quantity;
        double ArticleRecord::*value;
        double stockChange;  // of the deleted movement on the stock
    } cases[] = {
        {"ca", &ArticleRecord::LoadQuantity, &ArticleRecord::LoadValue, 10},
        {"sc", &ArticleRecord::UnloadQuantity, &ArticleRecord::UnloadValue, -10},
        {"sg", &ArticleRecord::UnloadQuantity, &ArticleRecord::UnloadValue, -10},
        {"rc", &ArticleRecord::CustomerReturnQuantity, &ArticleRecord::CustomerReturnValue, 10},
        {"rf", &ArticleRecord::SupplierReturnQuantity, &ArticleRecord::SupplierReturnValue, -10},
    };
    PutArticle("A1", 100);
    for (const Case& c : cases) {
        ASSERT_FALSE(Register(Movement(c.type, "20240301", "A1", 3, 7)).isEmpty());
        const QString key = Register(Movement(c.type, "20240302", "A1", 10, 50));
        ASSERT_FALSE(key.isEmpty());
        const ArticleRecord before = Article("A1");
        EXPECT_EQ(DeleteStockMovement(key), StockMovementDeletion::Deleted) << c.type;
        const ArticleRecord after = Article("A1");
        EXPECT_DOUBLE_EQ(after.*c.quantity, before.*c.quantity - 10) << c.type;
        EXPECT_DOUBLE_EQ(after.*c.value, before.*c.value - 50) << c.type;
        EXPECT_DOUBLE_EQ(after.StockQuantity, before.StockQuantity - c.stockChange) << c.type;
        EXPECT_DOUBLE_EQ(after.AvailableQuantity, before.AvailableQuantity - c.stockChange) << c.type;
        EXPECT_EQ(after.LastPurchasePrice, before.LastPurchasePrice) << c.type;
        EXPECT_EQ(after.LastPurchaseDate, before.LastPurchaseDate) << c.type;
        EXPECT_EQ(after.LastSaleDate, before.LastSaleDate) << c.type;
        EXPECT_EQ(Movements().count(key.toStdString()), 0u) << c.type;
    }
    EXPECT_EQ(archiveBeeps, 0);
    // What is left equals a rebuild from the movements that are left.
    const ArticleRecord left = Article("A1");
    ASSERT_TRUE(RebuildArticleTotals().written);
    EXPECT_EQ(Article("A1").StockQuantity, left.StockQuantity);
    EXPECT_EQ(Article("A1").LoadValue, left.LoadValue);
}

TEST_F(StockDeletionTest, MissingMovementMissingArticleAndOtherCodes)
{
    PutArticle("A1", 5);
    // No longer there: passed over without a word.
    EXPECT_EQ(DeleteStockMovement("00000042"), StockMovementDeletion::NotFound);
    EXPECT_EQ(messages->Count(), 0);

    // A movement whose article was deleted still goes, and no article moves.
    PutMovement("00000001", Movement("ca", "20240301", "GONE", 1, 1));
    EXPECT_EQ(DeleteStockMovement("00000001"), StockMovementDeletion::Deleted);
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(archiveBeeps, 0);

    // A movement without an article code goes as well.
    PutMovement("00000003", Movement("ca", "20240301", "", 1, 1));
    EXPECT_EQ(DeleteStockMovement("00000003"), StockMovementDeletion::Deleted);
    EXPECT_EQ(archiveBeeps, 0);

    // A code that moves no total: the movement goes, the totals stay.
    PutMovement("00000002", Movement("zz", "20240301", "A1", 4, 4));
    const ArticleRecord before = Article("A1");
    EXPECT_EQ(DeleteStockMovement("00000002"), StockMovementDeletion::Deleted);
    EXPECT_EQ(Article("A1"), before);

    // A movement the rebuild counts ("ts" takes off the loads) is taken back
    // the same way, so the totals keep matching the movements.
    ASSERT_FALSE(Register(Movement("ca", "20240301", "A1", 10, 40)).isEmpty());
    PutMovement("00000009", Movement("ts", "20240301", "A1", 4, 16));
    ASSERT_TRUE(RebuildArticleTotals().written);
    EXPECT_DOUBLE_EQ(Article("A1").LoadQuantity, 6);
    EXPECT_EQ(DeleteStockMovement("00000009"), StockMovementDeletion::Deleted);
    EXPECT_DOUBLE_EQ(Article("A1").LoadQuantity, 10);
    EXPECT_DOUBLE_EQ(Article("A1").LoadValue, 40);
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 15);
}

}  // namespace
