// The rebuild of the article totals: from the movements and the pending
// documents, equal to the totals the movements wrote one by one.
#include "movement_fixture.h"
#include "warehouse/StockRebuild.h"
#include "warehouse/StockTotals.h"

#include <random>

namespace {

// Adds to MovementTest a comparison of two articles' totals and a short way to store documents
// with chosen numbers and lines.
class StockRebuildTest : public MovementTest {
protected:
    // Uses EXPECT_EQ on the doubles, not EXPECT_DOUBLE_EQ, so the rebuild has to reach exactly the
    // same values as the registrations, last bit included. Committed and ordered quantities are
    // not compared here; EveryTypeCodeAndThePendingDocuments checks them.
    static void ExpectSameTotals(const ArticleRecord& a, const ArticleRecord& b)
    {
        EXPECT_EQ(a.LoadQuantity, b.LoadQuantity) << a.Code;
        EXPECT_EQ(a.LoadValue, b.LoadValue) << a.Code;
        EXPECT_EQ(a.UnloadQuantity, b.UnloadQuantity) << a.Code;
        EXPECT_EQ(a.UnloadValue, b.UnloadValue) << a.Code;
        EXPECT_EQ(a.CustomerReturnQuantity, b.CustomerReturnQuantity) << a.Code;
        EXPECT_EQ(a.CustomerReturnValue, b.CustomerReturnValue) << a.Code;
        EXPECT_EQ(a.SupplierReturnQuantity, b.SupplierReturnQuantity) << a.Code;
        EXPECT_EQ(a.SupplierReturnValue, b.SupplierReturnValue) << a.Code;
        EXPECT_EQ(a.StockQuantity, b.StockQuantity) << a.Code;
        EXPECT_EQ(a.AvailableQuantity, b.AvailableQuantity) << a.Code;
    }

    // Stores a document in the archive "xx", which has nothing to do with the movement type "xx"
    // used in other tests. Each entry of lines is a line index with its article code and quantity;
    // indexes not given keep the record's defaults.
    static void PutDocument(const std::string& key, const char* slot2, const char* slot4, const char* slot6,
                            const char* slot10, const char* slot11,
                            std::vector<std::pair<int, std::pair<const char*, double>>> lines)
    {
        DocumentRecord d;
        d.NumberSlot2 = slot2;
        d.NumberSlot4 = slot4;
        d.NumberSlot6 = slot6;
        d.NumberSlot10 = slot10;
        d.NumberSlot11 = slot11;
        for (const auto& [line, content] : lines) {
            d.LineCodes[line] = content.first;
            d.LineQuantities[line] = content.second;
        }
        Put("xx", key, d);
    }
};

// Registers 120 movements one by one, keeps the totals they produced, spoils the stored ones and
// expects the rebuild to bring the first ones back. The expected values come from the
// registrations themselves, so no figure here depends on what the generator draws.
TEST_F(StockRebuildTest, EqualsTheTotalsWrittenOneByOne)
{
    const std::vector<std::string> codes = {"A1", "A2", "B7", "C9"};
    for (const std::string& code : codes) PutArticle(code, 3.5);
    // The fixed seed gives the same movements at each run of a build, so a failure can be
    // repeated.
    std::mt19937 random(7);
    const char* types[] = {"ca", "sc", "sg", "rc", "rf"};
    for (int i = 0; i < 120; ++i) {
        // Dates alternate between March and January, so the registrations do not arrive in date
        // order. The extra 0.005 puts each value halfway between two cents, where rounding done
        // differently in the two paths would show up in the totals.
        StockMovementRecord m = Movement(types[random() % 5], i % 2 ? "20240310" : "20240105",
                                         codes[random() % codes.size()], (random() % 1000) / 100.0,
                                         (random() % 100000) / 100.0 + 0.005);
        ASSERT_FALSE(Register(m).isEmpty()) << i;
    }
    // Has to be read before the totals are spoiled, as it is the expected result.
    const auto incremental = Rows<ArticleRecord>("ma");

    // Totals knocked out of line (an interrupted writer), then rebuilt.
    for (const std::string& code : codes) {
        // The rebuild must replace the totals and not add to them: a sum started from the stored
        // LoadQuantity would end 99 too high.
        ArticleRecord a = Article(code);
        a.LoadQuantity += 99;
        a.UnloadValue = -1;
        a.StockQuantity = 0;
        Put("ma", code, a);
    }
    const StockRebuildResult result = RebuildArticleTotals();
    ASSERT_TRUE(result.written);
    EXPECT_TRUE(result.missing.empty());
    EXPECT_EQ(result.movementsRead, 120);
    const auto rebuilt = Rows<ArticleRecord>("ma");
    for (const std::string& code : codes) {
        ExpectSameTotals(rebuilt.at(code), incremental.at(code));
        // Prices and dates of the registrations stay as they stood.
        EXPECT_EQ(rebuilt.at(code).LastPurchasePrice, incremental.at(code).LastPurchasePrice);
        EXPECT_EQ(rebuilt.at(code).LastPurchaseDate, incremental.at(code).LastPurchaseDate);
        EXPECT_EQ(rebuilt.at(code).LastSaleDate, incremental.at(code).LastSaleDate);
        EXPECT_EQ(rebuilt.at(code).InitialQuantity, 3.5);
    }
    // Running it again changes nothing.
    ASSERT_TRUE(RebuildArticleTotals().written);
    // Compares whole records, so fields that ExpectSameTotals leaves out must also stay the same
    // on a second run.
    EXPECT_EQ(Rows<ArticleRecord>("ma"), rebuilt);
}

// Works out by hand what each movement type and each state of a document adds. The large
// quantities stand on documents and lines that must not count, so one taken by mistake would show
// plainly in the totals.
TEST_F(StockRebuildTest, EveryTypeCodeAndThePendingDocuments)
{
    PutArticle("A1", 10);
    PutArticle("B2", 0);
    ArticleRecord kept = Article("A1");
    kept.LastPurchasePrice = 2.5;
    kept.LastPurchaseDate = "20240105";
    kept.LastSaleDate = "20240107";
    kept.MinimumStock = 4;
    Put("ma", "A1", kept);

    // These are stored under chosen keys without a registration, which would refuse the last one
    // because its article does not exist.
    PutMovement("00000001", Movement("ca", "20240101", "A1", 10, 50));
    PutMovement("00000002", Movement("cp", "20240101", "A1", 2, 8));
    PutMovement("00000003", Movement("tc", "20240101", "A1", 1, 4));
    PutMovement("00000004", Movement("ts", "20240101", "A1", 5, 20));
    PutMovement("00000005", Movement("sc", "20240101", "A1", 3, 30));
    PutMovement("00000006", Movement("sg", "20240101", "A1", 1, 10));
    PutMovement("00000007", Movement("rc", "20240101", "A1", 2, 20));
    PutMovement("00000008", Movement("rf", "20240101", "A1", 1, 5));
    PutMovement("00000009", Movement("zz", "20240101", "A1", 100, 100));  // moves nothing
    PutMovement("00000010", Movement("ca", "20240101", "GONE", 1, 1));   // article deleted

    // Pending order confirmations commit, pending supplier orders order.
    PutDocument("D1", "co1", "", "", "", "", {{1, {"A1", 2}}, {2, {"*", 9}}, {3, {"**", 9}}, {4, {"A1", 1.5}}});
    PutDocument("D2", "co2", "bv2", "", "", "", {{1, {"A1", 50}}});      // delivered
    PutDocument("D3", "co3", "", "fv3", "", "", {{1, {"A1", 50}}});      // invoiced
    // A supplier order counts while slot 11 is empty: D4 does, D5 does not.
    PutDocument("D4", "", "", "", "or4", "", {{1, {"B2", 7}}, {100, {"A1", 1}}, {101, {"A1", 60}}});
    PutDocument("D5", "", "", "", "or5", "bc5", {{1, {"B2", 70}}});     // received
    // One document can be both kinds at once. D6 commits 1 of B2 and also orders 1, and its
    // unknown article is reported once for each.
    PutDocument("D6", "co6", "", "", "or6", "", {{1, {"NOPE", 1}}, {2, {"B2", 1}}});

    const StockRebuildResult result = RebuildArticleTotals();
    ASSERT_TRUE(result.written);
    // One message for the movement and one for each line of the two kinds.
    EXPECT_EQ(result.missing, std::vector<QString>({"GONE", "NOPE", "NOPE"}));
    // Counts the movements read, including the "zz" one that moves nothing and the one whose
    // article is gone. The documents read likewise include those already delivered, invoiced or
    // received.
    EXPECT_EQ(result.movementsRead, 10);
    EXPECT_EQ(result.documentsRead, 6);

    const ArticleRecord a = Article("A1");
    // "ts" is taken off the loads and not added to the unloads: 10 + 2 + 1 - 5 = 8 pieces, worth
    // 50 + 8 + 4 - 20 = 42.
    EXPECT_DOUBLE_EQ(a.LoadQuantity, 10 + 2 + 1 - 5);
    EXPECT_DOUBLE_EQ(a.LoadValue, 50 + 8 + 4 - 20);
    EXPECT_DOUBLE_EQ(a.UnloadQuantity, 4);
    EXPECT_DOUBLE_EQ(a.UnloadValue, 40);
    EXPECT_DOUBLE_EQ(a.CustomerReturnQuantity, 2);
    EXPECT_DOUBLE_EQ(a.CustomerReturnValue, 20);
    EXPECT_DOUBLE_EQ(a.SupplierReturnQuantity, 1);
    EXPECT_DOUBLE_EQ(a.SupplierReturnValue, 5);
    // Initial stock 10, plus loads 8 and customer returns 2, less unloads 4 and supplier returns
    // 1, gives 15. The available quantity then takes off the 3.5 committed and adds the 1 ordered:
    // 12.5.
    EXPECT_DOUBLE_EQ(a.StockQuantity, 10 + 8 + 2 - 4 - 1);
    EXPECT_DOUBLE_EQ(a.CommittedQuantity, 3.5);
    EXPECT_DOUBLE_EQ(a.OrderedQuantity, 1);  // line 100 counts, line 101 does not
    EXPECT_DOUBLE_EQ(a.AvailableQuantity, 15 - 3.5 + 1);
    // The "ca" movement of 10 pieces worth 50 would give a price of 5 if the rebuild set prices as
    // a registration does.
    EXPECT_EQ(a.LastPurchasePrice, 2.5);
    EXPECT_EQ(a.LastPurchaseDate, "20240105");
    EXPECT_EQ(a.LastSaleDate, "20240107");
    EXPECT_EQ(a.MinimumStock, 4);

    const ArticleRecord b = Article("B2");
    EXPECT_DOUBLE_EQ(b.CommittedQuantity, 1);
    EXPECT_DOUBLE_EQ(b.OrderedQuantity, 8);
    // B2 has no stock, 1 committed and 7 + 1 ordered, so 7 are available.
    EXPECT_DOUBLE_EQ(b.AvailableQuantity, -1 + 8);
}

// An article that no movement or document names must still be visited, or its old totals would
// remain. Load 40 and committed 3 go to zero, and the stock of 46 falls back to the initial 6.
TEST_F(StockRebuildTest, NoMovementsLeaveTheInitialStock)
{
    PutArticle("A1", 6);
    ArticleRecord a = Article("A1");
    a.LoadQuantity = 40;
    a.CommittedQuantity = 3;
    a.StockQuantity = 46;
    Put("ma", "A1", a);
    ASSERT_TRUE(RebuildArticleTotals().written);
    a = Article("A1");
    EXPECT_EQ(a.LoadQuantity, 0);
    EXPECT_EQ(a.CommittedQuantity, 0);
    EXPECT_EQ(a.StockQuantity, 6);
    EXPECT_EQ(a.AvailableQuantity, 6);
}

}  // namespace
