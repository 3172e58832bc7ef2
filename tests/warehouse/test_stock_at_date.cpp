// The stock of every article at the end of a day, from the movements.
#include "movement_fixture.h"
#include "warehouse/StockAtDate.h"

namespace {

class StockAtDateTest : public MovementTest {
protected:
    // Stores the article twice under the same key: PutArticle makes the record with its initial
    // quantity, then it is read back, given its category and free fields, and written over.
    static void PutFiledArticle(const std::string& code, double initial, const char* category, const char* free1,
                                const char* free2)
    {
        PutArticle(code, initial);
        ArticleRecord a = Article(code);
        a.Category = category;
        a.FreeField1 = free1;
        a.FreeField2 = free2;
        Put("ma", code, a);
    }
};

TEST_F(StockAtDateTest, QuantitiesUpToTheDayIncluded)
{
    // "AB" is the beginning of "ABC" and has no movements of its own. Its zero sums below show
    // that codes are matched whole and not by prefix.
    PutFiledArticle("AB", 2, "VITI", "", "");
    PutFiledArticle("ABC", 10, "VITI", "", "");
    PutFiledArticle("Z9", 0, "DADI", "", "");
    PutMovement("00000001", Movement("ca", "20240310", "ABC", 5, 50));
    PutMovement("00000002", Movement("ca", "20240311", "ABC", 100, 1));  // the day after
    PutMovement("00000003", Movement("sc", "20240301", "ABC", 2, 1));
    PutMovement("00000004", Movement("sg", "20240302", "ABC", 1, 1));
    PutMovement("00000005", Movement("rc", "20240303", "ABC", 0.5, 1));
    PutMovement("00000006", Movement("rf", "20240304", "ABC", 0.25, 1));
    PutMovement("00000007", Movement("ts", "20240304", "ABC", 7, 1));  // counts nowhere here
    PutMovement("00000008", Movement("ca", "20240101", "abc", 1, 1));  // same code in small letters

    int read = 0;
    // The callback runs once per article, not per movement: 3 calls against 8 movements.
    const auto rows = ComputeStockAtDate("20240310", {}, [&] { ++read; });
    EXPECT_EQ(read, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].code, "AB");
    EXPECT_EQ(rows[0].loads + rows[0].unloads + rows[0].customerReturns + rows[0].supplierReturns, 0);
    EXPECT_EQ(rows[0].existence(), 2);
    EXPECT_EQ(rows[1].code, "ABC");
    EXPECT_EQ(rows[1].initial, 10);
    // 5 of the day itself plus 1 written under "abc"; the 100 of the next day stay out.
    EXPECT_EQ(rows[1].loads, 6);
    // Both kinds of unload are added together: 2 of "sc" and 1 of "sg".
    EXPECT_EQ(rows[1].unloads, 3);
    EXPECT_EQ(rows[1].customerReturns, 0.5);
    EXPECT_EQ(rows[1].supplierReturns, 0.25);
    EXPECT_EQ(rows[1].existence(), 10 + 6 + 0.5 - 3 - 0.25);

    // Adds up the columns of the rows: initial 2 + 10 + 0 = 12, existence 2 + 13.25 + 0 = 15.25.
    const StockAtDateRow totals = StockAtDateTotals(rows);
    EXPECT_EQ(totals.initial, 12);
    EXPECT_EQ(totals.existence(), 2 + 13.25 + 0);
    // The printed order differs from the checks above: customer returns come before unloads, so
    // the two additions stand together, then the two subtractions, then the existence.
    EXPECT_EQ(StockAtDateLine(rows[1]),
              "ABC                   10,00          6,00         0,50          3,00         0,25         13,25");
    // The total line has no code, but keeps the blank width so its figures stay under their
    // columns.
    EXPECT_EQ(StockAtDateTotalLine(totals).left(13), QString(13, ' '));
    EXPECT_EQ(StockAtDateLine(rows[1]).size(), 95);

    // The movement of the day after counts from that day on.
    EXPECT_EQ(ComputeStockAtDate("20240311", {})[1].loads, 106);
}

// An empty filter lets every article through, and those filled in must all match. "viti" finds
// "VITI" and "viti" but not "VITIX"; "VITI" with "rosso" leaves A1 alone, as A3 is "BLU".
TEST_F(StockAtDateTest, FiltersCompareWholeTextsInCapitals)
{
    PutFiledArticle("A1", 1, "VITI", "ROSSO", "X");
    PutFiledArticle("A2", 1, "VITIX", "ROSSO", "X");
    PutFiledArticle("A3", 1, "viti", "BLU", "X");
    PutFiledArticle("A4", 1, "DADI", "ROSSO", "Y");
    struct Case {
        StockAtDateFilters filters;
        QStringList codes;
    } cases[] = {
        {{}, {"A1", "A2", "A3", "A4"}},
        {{"viti", "", ""}, {"A1", "A3"}},
        {{"", "rosso", ""}, {"A1", "A2", "A4"}},
        {{"VITI", "rosso", ""}, {"A1"}},
        {{"", "", "y"}, {"A4"}},
        {{"NESSUNA", "", ""}, {}},
    };
    for (const Case& c : cases) {
        int read = 0;
        QStringList codes;
        for (const StockAtDateRow& r : ComputeStockAtDate("20241231", c.filters, [&] { ++read; })) codes << r.code;
        EXPECT_EQ(codes, c.codes) << c.filters.category.toStdString() << c.filters.freeField1.toStdString();
        EXPECT_EQ(read, 4);  // an article left out still counts as read
    }
    // Equals the number of callback calls whatever the filters, so it can serve as the total
    // against which the calls are counted.
    EXPECT_EQ(CountArticles(), 4);
}

TEST_F(StockAtDateTest, HeadingAndRule)
{
    const QStringList h = StockAtDateHeading("20/06/2024", "31/03/2024", "DITTA PROVA");
    ASSERT_EQ(h.size(), 5);
    // The rule is as wide as an article line, 95 characters, and so is the column heading h[4]. A
    // change to the line's width has to reach all three.
    EXPECT_EQ(h[0], QString(95, QChar(0x00AF)));
    EXPECT_EQ(h[1], "Data: 20/06/2024          MAGAZZINO AL 31/03/2024");
    EXPECT_EQ(h[2], "DITTA PROVA");
    EXPECT_EQ(h[3], h[0]);
    EXPECT_EQ(h[4].size(), 95);
    EXPECT_TRUE(h[4].endsWith("Esistenza"));
}

}  // namespace
