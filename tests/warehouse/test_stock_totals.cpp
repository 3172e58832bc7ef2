/*
 * Checks what one stock movement does to its article, first on records in memory and then through
 * the archives. RecomputeStockTotals works out stock and availability from the quantities set,
 * ApplyMovementTotals adds a movement or takes it back, and ApplyRegistrationPriceAndDates sets
 * the last price and dates as a separate step. RegisterStockMovement shows the effects of both in
 * the stored article and writes the movement under the next free number. The archive tests must
 * put the article first, because a registration for a missing one is refused.
 */
#include "stock_fixture.h"

#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

namespace {

// One row of the table: the type code, then the totals expected after a single movement. The rows
// are filled by position, so the order of the fields matters.
struct EffectCase {
    const char* type;
    double load, loadValue, unload, unloadValue, customerReturn, supplierReturn, stock;
};

}  // namespace

// The signs are the point of the table: "ts" lowers the loads to -4 and leaves the unloads at 0,
// while returns have totals of their own and still move the stock, up for "rc" and down for "rf".
TEST(StockTotalsTable, EachTypeMovesItsTotalsAndStock)
{
    // Initial stock 10, committed 2, ordered 1; one movement of 4 pieces worth 10.
    const EffectCase cases[] = {
        {"ca", 4, 10, 0, 0, 0, 0, 14}, {"sc", 0, 0, 4, 10, 0, 0, 6},  {"sg", 0, 0, 4, 10, 0, 0, 6},
        {"rc", 0, 0, 0, 0, 4, 0, 14},  {"rf", 0, 0, 0, 0, 0, 4, 6},   {"cp", 4, 10, 0, 0, 0, 0, 14},
        {"tc", 4, 10, 0, 0, 0, 0, 14}, {"ts", -4, -10, 0, 0, 0, 0, 6}, {"xx", 0, 0, 0, 0, 0, 0, 10},
    };
    for (const EffectCase& c : cases) {
        ArticleRecord a;
        a.InitialQuantity = 10;
        a.CommittedQuantity = 2;
        a.OrderedQuantity = 1;
        // Gives the starting point from the three fields set by hand: stock 10, available 10 - 2 +
        // 1 = 9.
        RecomputeStockTotals(a);
        // The result has to agree with MovesStockTotals for each code, the unknown "xx" included.
        EXPECT_EQ(ApplyMovementTotals(a, c.type, 4, 10), MovesStockTotals(c.type)) << c.type;
        EXPECT_DOUBLE_EQ(a.LoadQuantity, c.load) << c.type;
        EXPECT_DOUBLE_EQ(a.LoadValue, c.loadValue) << c.type;
        EXPECT_DOUBLE_EQ(a.UnloadQuantity, c.unload) << c.type;
        EXPECT_DOUBLE_EQ(a.UnloadValue, c.unloadValue) << c.type;
        EXPECT_DOUBLE_EQ(a.CustomerReturnQuantity, c.customerReturn) << c.type;
        EXPECT_DOUBLE_EQ(a.SupplierReturnQuantity, c.supplierReturn) << c.type;
        EXPECT_DOUBLE_EQ(a.StockQuantity, c.stock) << c.type;
        EXPECT_DOUBLE_EQ(a.AvailableQuantity, c.stock - 2 + 1) << c.type;
        // Taking the movement back restores every total.
        ApplyMovementTotals(a, c.type, 4, 10, -1);
        // The -1 passed above turns the movement round: a "ts" that took 4 from the stock gives
        // them back, 6 + 4 = 10.
        EXPECT_DOUBLE_EQ(a.StockQuantity, 10) << c.type;
        EXPECT_DOUBLE_EQ(a.LoadValue + a.UnloadValue, 0) << c.type;
    }
}

// The steps share one record, so each expectation depends on the calls before it. Dates are
// written year first, so comparing them as text puts them in date order.
TEST(StockTotalsTable, PricesAndDatesOfARegistration)
{
    ArticleRecord a;
    ApplyRegistrationPriceAndDates(a, "ca", 4, 10, "20240310");
    // The price is value over quantity: 10 / 4 = 2.5, then 7 / 2 = 3.5 for the next load.
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 2.5);
    EXPECT_EQ(a.LastPurchaseDate, "20240310");
    // An earlier load replaces the price and leaves the date.
    ApplyRegistrationPriceAndDates(a, "ca", 2, 7, "20240101");
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 3.5);
    EXPECT_EQ(a.LastPurchaseDate, "20240310");
    // A load of no quantity keeps the last price.
    ApplyRegistrationPriceAndDates(a, "ca", 0, 5, "20240401");
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 3.5);
    EXPECT_EQ(a.LastPurchaseDate, "20240401");
    // Only "sc" moves the sale date; "sg", "rc" and "rf" set nothing.
    ApplyRegistrationPriceAndDates(a, "sg", 1, 1, "20240501");
    ApplyRegistrationPriceAndDates(a, "rc", 1, 1, "20240501");
    EXPECT_EQ(a.LastSaleDate, "");
    ApplyRegistrationPriceAndDates(a, "sc", 1, 1, "20240501");
    ApplyRegistrationPriceAndDates(a, "sc", 1, 1, "20240201");
    // The second sale is dated earlier, so the date of the first one stays.
    EXPECT_EQ(a.LastSaleDate, "20240501");
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 3.5);
}

TEST(StockTotalsTable, SumsDoNotDependOnOrder)
{
    // Values that do not add exactly in binary give the same totals either way.
    ArticleRecord forward, backward;
    const double values[] = {0.1, 0.2, 0.7, 1234.56, 0.03, 99.99};
    for (double v : values) ApplyMovementTotals(forward, "ca", v, v);
    // Starts from 5, the last index of the six values; a value added to the array needs this bound
    // changed too.
    for (int i = 5; i >= 0; --i) ApplyMovementTotals(backward, "ca", values[i], values[i]);
    // This is an exact comparison of whole records, so a difference in the last bit between the
    // two orders of adding would fail it.
    EXPECT_EQ(forward, backward);
    EXPECT_DOUBLE_EQ(forward.LoadValue, 1335.58);
}

// The article code is passed with spaces around it and has to be stored, and its article found, as
// "A1". The load brings the stock from 5 to 9, and the sale that follows brings it to 7.
TEST_F(StockTest, RegistrationWritesTheMovementAndTheTotalsTogether)
{
    PutArticle("A1", 5);
    StockMovementRecord m = Movement("ca", "20240310", " A1 ", 4, 10);
    m.AccountCode = "00010";
    const StockMovementResult r = RegisterStockMovement(m);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.key, "00000001");
    const auto moves = Movements();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.at("00000001").ArticleCode, "A1");
    EXPECT_EQ(moves.at("00000001").AccountCode, "00010");
    const ArticleRecord a = Article("A1");
    EXPECT_DOUBLE_EQ(a.LoadQuantity, 4);
    EXPECT_DOUBLE_EQ(a.StockQuantity, 9);
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 2.5);
    EXPECT_EQ(a.LastPurchaseDate, "20240310");

    // A number already taken is skipped.
    Put("mm", "00000002", Movement("sc", "20240101", "ZZ", 1, 1));
    const StockMovementResult second = RegisterStockMovement(Movement("sc", "20240311", "A1", 2, 8));
    ASSERT_TRUE(second.written);
    EXPECT_EQ(second.key, "00000003");
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 7);
    EXPECT_EQ(Article("A1").LastSaleDate, "20240311");
}

// A refusal is told only through the result: written is false, articleRefused gives the reason,
// refusal holds the message naming the code, and no beep sounds.
TEST_F(StockTest, AMissingArticleWritesNothing)
{
    // (An article deleted on another workstation since it was typed.)
    const StockMovementResult r = RegisterStockMovement(Movement("ca", "20240310", "NOPE", 4, 10));
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.articleRefused);
    EXPECT_EQ(r.refusal, "L'articolo NOPE è stato cancellato su un'altra postazione");
    EXPECT_TRUE(r.key.isEmpty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(archiveBeeps, 0);
    // The counter did not move either: the next movement takes number 1.
    PutArticle("A1");
    // Key 00000001 shows that the refused registration used up no number.
    EXPECT_EQ(RegisterStockMovement(Movement("ca", "20240310", "A1", 1, 1)).key, "00000001");
}
