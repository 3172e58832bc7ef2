// The monthly sales and purchase figures of an article, their table texts
// and their copy into a sheet.
#include "card_fixture.h"
#include "platform/SheetControl.h"
#include "warehouse/ArticleStatistics.h"

namespace {

// Builds a movement of article "A"; the fields not set here keep the record's defaults. The date
// is text of the form YYYYMMDD, from which the count takes the month.
StockMovementRecord StatMovement(const char* type, const char* date, double quantity, double value)
{
    StockMovementRecord m;
    m.MovementType = type;
    m.MovementDate = date;
    m.ArticleCode = "A";
    m.Quantity = quantity;
    m.Value = value;
    return m;
}

}  // namespace

TEST(ArticleStatisticsCount, EachChoiceCountsItsTypesInTheMovementsMonth)
{
    struct Case {
        const char* type;
        StatisticsChoice choice;
        // Signed: positive where the type adds, negative where it takes away, 0 where the choice
        // passes it over. The value expected is ten times this, as each movement has quantity 5
        // and value 50.
        double expectedQuantity;
    };
    // Sold adds "sc" and subtracts "rc", Bought adds "ca" and subtracts "rf"; "sg" counts in
    // neither. Each type is tried with both choices, so one counted on the wrong side shows up as
    // a figure other than 0.
    const Case cases[] = {
        {"sc", StatisticsChoice::Sold, 5},   {"rc", StatisticsChoice::Sold, -5},
        {"sg", StatisticsChoice::Sold, 0},   {"ca", StatisticsChoice::Sold, 0},
        {"rf", StatisticsChoice::Sold, 0},   {"ca", StatisticsChoice::Bought, 5},
        {"rf", StatisticsChoice::Bought, -5}, {"sc", StatisticsChoice::Bought, 0},
        {"rc", StatisticsChoice::Bought, 0}, {"sg", StatisticsChoice::Bought, 0},
    };
    for (const Case& c : cases) {
        // New figures for each case: the count adds to what is there, so shared ones would mix the
        // cases.
        MonthlyFigures f;
        CountStatisticsMovement(f, StatMovement(c.type, "20240315", 5, 50), c.choice);
        EXPECT_EQ(f.quantities[3], c.expectedQuantity) << c.type;
        EXPECT_EQ(f.values[3], c.expectedQuantity * 10) << c.type;
        // With March set back to 0 the copy must equal untouched figures, which shows that neither
        // another month nor any further item was written.
        MonthlyFigures others = f;
        others.quantities[3] = others.values[3] = 0;
        EXPECT_EQ(others, MonthlyFigures{}) << c.type;
    }
    // A date without a month 1 to 12 is passed over.
    MonthlyFigures f;
    // Month 13 in the first date, no month digits at all in the second. Neither may write into the
    // figures, where item 13 would otherwise be the next one after December.
    CountStatisticsMovement(f, StatMovement("sc", "20241315", 5, 50), StatisticsChoice::Sold);
    CountStatisticsMovement(f, StatMovement("sc", "2024", 5, 50), StatisticsChoice::Sold);
    EXPECT_EQ(f, MonthlyFigures{});
}

TEST(ArticleStatisticsTexts, QuantitiesAreWholeAndZeroIsEmpty)
{
    struct Case {
        double quantity;
        const char* text;
    };
    // The quantity is rounded before the test for zero: 0.4 becomes 0 and so is empty, while 2.5
    // goes up to 3. Points separate the thousands.
    const Case cases[] = {{0, ""}, {0.4, ""}, {2.4, "2"}, {2.5, "3"}, {-3, "-3"}, {1234567, "1.234.567"}};
    for (const Case& c : cases) EXPECT_EQ(StatisticsQuantityText(c.quantity), c.text) << c.quantity;
    EXPECT_EQ(StatisticsValueText(0), "");
    EXPECT_EQ(StatisticsValueText(1234.5), "1.234,50");
    EXPECT_EQ(StatisticsValueText(-12), "-12,00");
    // Unlike a quantity, a value is empty when it is exactly 0: 0.001 is not 0 and so shows as
    // "0,00".
    EXPECT_EQ(StatisticsValueText(0.001), "0,00");
}

TEST(ArticleStatisticsTexts, ColumnsCarryTheTotalInItemThirteen)
{
    MonthlyFigures f;
    // Both months show "2", but the total is made from the unrounded figures: 2.4 + 2.4 = 4.8,
    // shown as "5". Adding the rounded months would give 4.
    f.quantities[1] = 2.4;
    f.values[1] = 10;
    f.quantities[2] = 2.4;
    f.values[2] = -10;
    const StatisticsColumns c = StatisticsColumnTexts(f);
    EXPECT_EQ(c.quantities[1], "2");
    EXPECT_EQ(c.values[1], "10,00");
    EXPECT_EQ(c.quantities[3], "");
    EXPECT_EQ(c.quantities[13], "5");  // 4,8 taken to the whole number
    EXPECT_EQ(c.values[13], "");       // sales and returns cancel out
}

TEST_F(CardTest, GathersTheArticlesMovementsOfBothYears)
{
    PutArticle(Article("A", "ARTICOLO A"));
    // January comes to 2 + 3 - 1 = 4 pieces and 20 + 30 - 10 = 40 in value. The "sg" of February
    // belongs to neither choice.
    PutMovement(1, "sc", "20240110", "A", 2, 20);
    PutMovement(2, "sc", "20240120", "A", 3, 30);
    PutMovement(3, "rc", "20240125", "A", 1, 10);
    PutMovement(4, "sg", "20240201", "A", 7, 70);
    PutMovement(5, "ca", "20240301", "A", 9, 45);
    // The quantities of 100 are far above those of "A", so a walk that starts too early or runs
    // past the article's last movement is plain in the result.
    PutMovement(6, "sc", "20240301", "A0", 100, 1000);  // another article, next in code order
    PutMovement(7, "sc", "20240301", "0A", 100, 1000);  // another, before it
    // The last day of the year goes to item 12, the last month before the total.
    PutMovement(8, "sc", "20241231", "A", 4, 40);

    MonthlyFigures sold = WorkingYearStatistics(QStringLiteral("A"), StatisticsChoice::Sold);
    MonthlyFigures expected;
    expected.quantities[1] = 4;
    expected.values[1] = 40;
    expected.quantities[12] = 4;
    expected.values[12] = 40;
    EXPECT_EQ(sold, expected);
    // The same archive read with the other choice: of all the movements of "A" the one "ca" is
    // left, 9 pieces for 45.
    MonthlyFigures bought = WorkingYearStatistics(QStringLiteral("A"), StatisticsChoice::Bought);
    MonthlyFigures expectedBought;
    expectedBought.quantities[3] = 9;
    expectedBought.values[3] = 45;
    EXPECT_EQ(bought, expectedBought);

    // First year of the company: no archive of the year before, no message.
    EXPECT_EQ(PreviousYearStatistics(QStringLiteral("A"), StatisticsChoice::Sold), MonthlyFigures{});
    EXPECT_EQ(messages->Count(), 0);

    // The archive of the year before has to exist before the two movements marked "2023" can be
    // put into it.
    CreatePreviousYearMovements();
    // More returned than sold: 6 - 8 = -2 pieces and 66 - 88 = -22 in value. The figures and their
    // texts keep the minus sign.
    PutMovement(1, "sc", "20230505", "A", 6, 66, "", "", "2023");
    PutMovement(2, "rc", "20230505", "A", 8, 88, "", "", "2023");
    MonthlyFigures before = PreviousYearStatistics(QStringLiteral("A"), StatisticsChoice::Sold);
    EXPECT_EQ(before.quantities[5], -2);
    EXPECT_EQ(before.values[5], -22);
    EXPECT_EQ(StatisticsColumnTexts(before).quantities[5], "-2");
    EXPECT_EQ(StatisticsColumnTexts(before).values[5], "-22,00");
    EXPECT_EQ(PreviousYearText(), "2023");
    // An article without movements.
    EXPECT_EQ(WorkingYearStatistics(QStringLiteral("Z"), StatisticsChoice::Sold), MonthlyFigures{});
}

TEST_F(CardTest, AWalkOnAnArchiveThatIsNotOpenEnds)
{
    MonthlyFigures f;
    // No archive was opened under this handle, so the first read fails. The walk has to end on any
    // error status, not just on the end of the archive, or it would go round for ever.
    GatherArticleMovements(VmxHandle(12345), "A", StatisticsChoice::Sold, f);
    EXPECT_NE(ArchiveStatus, 0);
    EXPECT_EQ(f, MonthlyFigures{});
    // The working year's archive missing: reported by the open, figures 0.
    QFile::remove(QString::fromStdString(Name("mm")) + ".ISD");
    QFile::remove(QString::fromStdString(Name("mm")) + ".ISM");
    EXPECT_EQ(WorkingYearStatistics(QStringLiteral("A"), StatisticsChoice::Sold), MonthlyFigures{});
}

TEST(ArticleStatisticsSheet, TheTableGoesIntoTheSheetAsItStands)
{
    StatisticsSheetContent content;
    content.title = StatisticsSheetTitle(StatisticsChoice::Bought, QStringLiteral("A"), QStringLiteral("VITE"));
    content.yearLabel = QStringLiteral("2024");
    content.previousYearLabel = QStringLiteral("2023");
    // The sheet receives finished texts, not numbers. Items left unset stay empty, and so do their
    // cells, as row 6 shows below.
    content.current.quantities[1] = QStringLiteral("2");
    content.current.values[1] = QStringLiteral("10,00");
    content.previous.values[13] = QStringLiteral("-5,00");
    SheetControl sheet;
    WriteStatisticsSheet(sheet, content);
    EXPECT_EQ(sheet.CellText(1, 1), "Acquistato: A VITE");
    EXPECT_EQ(StatisticsSheetTitle(StatisticsChoice::Sold, QStringLiteral("A"), QStringLiteral("VITE")),
              "Venduto: A VITE");
    // Columns 2 and 3 belong to the current year, 4 and 5 to the year before; each year's label
    // stands above its first column.
    EXPECT_EQ(sheet.CellText(3, 2), "2024");
    EXPECT_EQ(sheet.CellText(3, 4), "2023");
    EXPECT_EQ(sheet.CellText(4, 2), "Quantità");
    EXPECT_EQ(sheet.CellText(4, 3), "Valore");
    EXPECT_EQ(sheet.CellText(4, 4), "Quantità");
    EXPECT_EQ(sheet.CellText(4, 5), "Valore");
    // Month m lies on row 4 + m: January on 5, December on 16. The total, item 13, comes on row
    // 17, which has no name in column 1.
    EXPECT_EQ(sheet.CellText(5, 1), "Gennaio");
    EXPECT_EQ(sheet.CellText(16, 1), "Dicembre");
    EXPECT_EQ(sheet.CellText(17, 1), "");
    EXPECT_EQ(sheet.CellText(5, 2), "2");
    EXPECT_EQ(sheet.CellText(5, 3), "10,00");
    // Item 13 of the previous year's values: row 4 + 13 = 17, column 5.
    EXPECT_EQ(sheet.CellText(17, 5), "-5,00");
    EXPECT_EQ(sheet.CellText(6, 2), "");
    EXPECT_EQ(sheet.ActiveRow(), 2);
    EXPECT_EQ(sheet.ActiveCol(), 1);
    // The number format also covers cells below the table: row 20 lies past the totals on row 17.
    EXPECT_EQ(sheet.Data().NumberFormat(5, 2), "#.##0,00");
    EXPECT_EQ(sheet.Data().NumberFormat(20, 5), "#.##0,00");
    EXPECT_EQ(sheet.Data().Format(17, 3).border[2], 2);  // the line above the totals
}
