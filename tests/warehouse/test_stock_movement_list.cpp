// The stock movement lists: the walks from a date and of one date, with the
// type filter and the cap, and the fixed-width lines they show.
#include "movement_fixture.h"
#include "warehouse/StockMovementList.h"

namespace {

// The accounts 00101 and 00201, whose names the tests below expect, come with MovementTest:
// nothing in this suite stores them.
class StockListTest : public MovementTest {};

// Keeps the keys in the order of the list, so a comparison with the expected keys checks the order
// of the walk as well as which movements it returned.
QStringList ListedKeys(const std::vector<ListedStockMovement>& list)
{
    QStringList keys;
    for (const ListedStockMovement& l : list) keys << l.key;
    return keys;
}

// Builds the listed movements by hand, account name included, so only the formatting is tested and
// no look-up takes part. The three cases cover a document number that loses its leading zeros
// (000123 shows as 123), numbers that show as blanks (empty and "0"), an account without a name,
// whose code is not shown in its place, and a negative quantity.
TEST_F(StockListTest, LinesLineUpUnderTheHeading)
{
    struct Case {
        const char* doc;
        const char* account;
        const char* name;
        double quantity;
        double value;
        const char* listLine;
    } cases[] = {
        {"000123", "00101", "ROSSI & FIGLI", 4, 10,
         "ca 05/02/2024   123 ROSSI & FIGLI                  A1                        4,00         10,00"},
        {"", "00999", "", 1234567.5, 98765432.25,
         "ca 05/02/2024                                      A1                1.234.567,50 98.765.432,25"},
        {"0", "", "", -2, 0,
         "ca 05/02/2024                                      A1                       -2,00          0,00"},
    };
    for (const Case& c : cases) {
        ListedStockMovement l;
        l.key = "00000007";
        l.record = Movement("ca", "20240205", "A1", c.quantity, c.value);
        l.record.DocumentNumber = c.doc;
        l.record.AccountCode = c.account;
        l.accountName = c.name;
        const QString line = StockMovementListLine(l);
        // The widths in order are type 2, a space, date 10, document 6, a space, account name 31,
        // article 14, a gap of 2, quantity 14 and value 14, which makes 95. A changed width has to
        // be changed in each of these sums, in the expected lines and in the heading.
        EXPECT_EQ(line, QString::fromUtf8(c.listLine)) << c.doc;
        // The columns fall under the heading's words.
        EXPECT_EQ(line.size(), 2 + 1 + 10 + 6 + 1 + 31 + 14 + 2 + 14 + 14);
        // The deletion line repeats the first 81 characters of the list line, up to the end of the
        // quantity, and is 95 + 6 + 8 = 109 long. Its last eight characters are the movement's
        // key.
        const QString deletion = StockMovementDeletionLine(l);
        EXPECT_EQ(deletion.right(8), "00000007");
        EXPECT_EQ(deletion.left(line.size() - 14), line.left(line.size() - 14));
        EXPECT_EQ(deletion.size(), line.size() + 6 + 8);
    }
    // A number wider than its column keeps its leftmost characters.
    EXPECT_EQ(FitRight("123456789", 6), "123456");
    // The number headings end where their columns end.
    EXPECT_EQ(StockMovementListHeading().indexOf("Quantità") + 8, 2 + 1 + 10 + 6 + 1 + 31 + 14 + 2 + 14);
    EXPECT_EQ(StockMovementListHeading().size(), 2 + 1 + 10 + 6 + 1 + 31 + 14 + 2 + 14 + 14);
}

// The movements of 1, 2 and 10 March lie inside the walk and the one of 28 February before it. An
// empty type means no filter, so even the code "xx" is listed then.
TEST_F(StockListTest, FromADateWithTheTypeFilterAndTheAccountNames)
{
    StockMovementRecord m = Movement("ca", "20240301", "A1", 1, 1);
    m.AccountCode = "00101";
    PutMovement("00000001", m);
    m = Movement("sc", "20240302", "A1", 1, 1);
    m.AccountCode = "00201";
    PutMovement("00000002", m);
    m = Movement("xx", "20240302", "A1", 1, 1);  // a code no window writes
    m.AccountCode = "00777";                      // an account that no longer exists
    PutMovement("00000003", m);
    PutMovement("00000004", Movement("ca", "20240228", "A1", 1, 1));
    PutMovement("00000005", Movement("ca", "20240310", "A2", 1, 1));

    EXPECT_EQ(ListedKeys(StockMovementsFrom("20240301", "")),
              QStringList({"00000001", "00000002", "00000003", "00000005"}));
    // A date with no movement starts at the next one.
    EXPECT_EQ(ListedKeys(StockMovementsFrom("20240229", "ca")), QStringList({"00000001", "00000005"}));
    EXPECT_EQ(ListedKeys(StockMovementsFrom("20240301", "sc")), QStringList({"00000002"}));
    EXPECT_TRUE(StockMovementsFrom("20240311", "").empty());

    const auto all = StockMovementsFrom("20240301", "");
    EXPECT_EQ(all[0].accountName, "ROSSI & FIGLI");
    EXPECT_EQ(all[1].accountName, "BIANCHI SRL");
    EXPECT_EQ(all[2].accountName, "");
    // The name column starts at 2 + 1 + 10 + 6 + 1 = 20. An account that is not found leaves its
    // 31 places blank, so the article still falls in its own column.
    EXPECT_EQ(StockMovementListLine(all[2]).mid(20, 31), QString(31, ' '));

    // One date only, filtered or not.
    EXPECT_EQ(ListedKeys(StockMovementsOfDate("20240302", "")), QStringList({"00000002", "00000003"}));
    EXPECT_EQ(ListedKeys(StockMovementsOfDate("20240302", "sc")), QStringList({"00000002"}));
    EXPECT_TRUE(StockMovementsOfDate("20240303", "").empty());
    EXPECT_TRUE(StockMovementsOfDate("20240302", "rf").empty());
    // Option 0 gives the empty code, which the walks above take as no filter.
    for (int option = 0; option < 6; ++option)
        EXPECT_EQ(StockListTypeCode(option), QStringList({"", "ca", "sc", "rc", "rf", "sg"})[option]);
}

TEST_F(StockListTest, TheListStopsAtTwoThousandAndOneLines)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("mm"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    {
        // The group is committed and leaves its scope before the handle it was built on is closed.
        VmxGroup group({h});
        for (int i = 1; i <= 2100; ++i) {
            // Movements 1 to 50 get the January date and the other 2050 the February one, so both
            // walks below have more than 2001 movements to go through, the filtered one too.
            const std::string date = i <= 50 ? "20240101" : "20240201";
            ASSERT_EQ(VmxPut(h, EightDigitKey(i).toStdString(), Movement("ca", date.c_str(), "A1", 1, 1),
                             VmxMode::Insert),
                      VmxStat::Ok);
        }
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
    }
    VmxClose(h);
    const auto list = StockMovementsFrom("20240101", "");
    ASSERT_EQ(list.size(), 2001u);
    // The walk starts from the earliest date, so what the cap leaves out are the latest movements.
    EXPECT_EQ(list.front().key, "00000001");
    EXPECT_EQ(StockMovementsFrom("20240201", "ca").size(), 2001u);
    EXPECT_EQ(StockMovementsOfDate("20240101", "").size(), 50u);  // no cap for one date
}

}  // namespace
