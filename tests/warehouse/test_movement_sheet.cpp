// The stock movements of a date range into a sheet: the filters, the rows
// and the finished sheet.
#include "card_fixture.h"
#include "platform/SheetControl.h"
#include "warehouse/MovementSheet.h"

namespace {

// Every test here starts from the same seven movements and three articles. The records are picked
// so that one movement each shows a case: an empty document number, no account, an article code in
// small letters, an article that was never stored. A change to any of them shifts the expected
// lists of several tests.
class MovementSheetTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ArticleRecord a = Article("A1", "VITE", "FERRAMENTA");
        a.FreeField1 = "rosso";
        PutArticle(a);
        PutArticle(Article("B2", "DADO", "FERRAMENTA"));
        // Movement 5 on this article lies inside the year and has a valid account, yet no expected
        // list contains it: articles filed under these ten asterisks stay off the sheet. An
        // article missing altogether, as in movement 6, does not keep its movement off.
        PutArticle(Article("X9", "NASCOSTO", "**********"));
        PutAccount("00101", "ROSSI MARIO", "c");
        PutAccount("00102", "BIANCHI SPA", "f");
        PutMovement(1, "ca", "20240105", "A1", 10, 15, "00102", "7");
        PutMovement(2, "sc", "20240110", "A1", 2, 8, "00101", "");
        PutMovement(3, "sc", "20240110", "B2", 1, 1.5, "00101", "0");
        // The code in small letters equals no stored key, so this row gets no article data. It
        // passes a filter on the article code, which ignores case, but fails one on the category.
        PutMovement(4, "sg", "20240201", "a1", 1, 0);
        PutMovement(5, "sc", "20240201", "X9", 3, 3, "00101");
        PutMovement(6, "rc", "20240301", "GONE", 1, 4, "00101", "12");
        PutMovement(7, "sc", "20241231", "B2", 5, 7.5, "00101", "44");
    }

    // Only the two date keys are set and the other filters keep their defaults, which let
    // everything through. The keys are year, month, day, so their text order is the order of the
    // dates.
    static MovementSheetFilter Range(const char* first, const char* last)
    {
        MovementSheetFilter f;
        f.firstKey = first;
        f.lastKey = last;
        return f;
    }

    // Keeps the order of the rows, so comparing with the result checks the sorting as well as the
    // selection. The code is shown as the movement wrote it, hence "sg/a1".
    static QStringList Types(const std::vector<MovementSheetRow>& rows)
    {
        QStringList out;
        for (const auto& r : rows) out << r.type + "/" + r.articleCode;
        return out;
    }
};

}  // namespace

TEST_F(MovementSheetTest, EveryMovementOfTheRangeInDateOrder)
{
    // Both ends belong to the range: movement 7 is dated on the last day and still comes out.
    const auto rows = CollectSheetMovements(Range("20240101", "20241231"));
    EXPECT_EQ(Types(rows), QStringList({"ca/A1", "sc/A1", "sc/B2", "sg/a1", "rc/GONE", "sc/B2"}));
    // Stops the test here if rows are lacking, since the lines below index into the vector.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].date, "05/01/2024");
    EXPECT_EQ(rows[0].documentNumber, 7);
    EXPECT_EQ(rows[0].accountName, "BIANCHI SPA");
    EXPECT_EQ(rows[0].description, "VITE");
    EXPECT_EQ(rows[0].category, "FERRAMENTA");
    EXPECT_EQ(rows[0].freeField1, "rosso");
    EXPECT_EQ(rows[0].quantity, 10);
    EXPECT_EQ(rows[0].value, 15);
    EXPECT_EQ(rows[1].documentNumber, 0);  // empty number
    EXPECT_EQ(rows[3].accountName, "");    // no account
    // The article of the movement is gone: its own code, empty article cells.
    EXPECT_EQ(rows[4].articleCode, "GONE");
    EXPECT_EQ(rows[4].description, "");
    EXPECT_EQ(rows[4].category, "");
    EXPECT_EQ(rows[4].documentNumber, 12);
}

TEST_F(MovementSheetTest, FiltersNarrowTheRows)
{
    struct Case {
        const char* what;
        std::function<void(MovementSheetFilter&)> set;
        QStringList expected;
    };
    // The account case has to set byAccount beside the code. "sc" does not bring in the generic
    // unloads "sg", and the free field filters read the article, so neither "a1" nor "GONE" can
    // match "ROSSO".
    const std::vector<Case> cases = {
        {"one day", [](MovementSheetFilter& f) { f.firstKey = f.lastKey = "20240110"; }, {"sc/A1", "sc/B2"}},
        {"first after last", [](MovementSheetFilter& f) { f.firstKey = "20240301"; f.lastKey = "20240101"; }, {}},
        {"type", [](MovementSheetFilter& f) { f.type = "sc"; }, {"sc/A1", "sc/B2", "sc/B2"}},
        {"generic unloads", [](MovementSheetFilter& f) { f.type = "sg"; }, {"sg/a1"}},
        {"article in any case", [](MovementSheetFilter& f) { f.articleCode = "a1"; }, {"ca/A1", "sc/A1", "sg/a1"}},
        {"account", [](MovementSheetFilter& f) { f.byAccount = true; f.accountCode = "00102"; }, {"ca/A1"}},
        {"category", [](MovementSheetFilter& f) { f.category = "ferramenta"; },
         {"ca/A1", "sc/A1", "sc/B2", "sc/B2"}},  // "a1" is no stored article
        {"free field 1", [](MovementSheetFilter& f) { f.freeField1 = "ROSSO"; }, {"ca/A1", "sc/A1"}},
        {"free field 2", [](MovementSheetFilter& f) { f.freeField2 = "X"; }, {}},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that nothing set by an earlier one narrows the next.
        MovementSheetFilter f = Range("20240101", "20241231");
        c.set(f);
        EXPECT_EQ(Types(CollectSheetMovements(f)), c.expected) << c.what;
    }
}

TEST_F(MovementSheetTest, AccountNamesAreFoundOnlyForTheKindsOfTheOption)
{
    const auto& options = MovementSheetOptions();
    ASSERT_EQ(options.size(), 6u);
    // Option 0 finds the customer, option 1 finds only the supplier. The name must be whole:
    // "ROSSI" alone gives an empty code even where "ROSSI MARIO" is accepted.
    EXPECT_EQ(AccountCodeOfName(QStringLiteral("ROSSI MARIO"), options[0].acceptedKinds), "00101");
    EXPECT_EQ(AccountCodeOfName(QStringLiteral("ROSSI MARIO"), options[1].acceptedKinds), "");  // "Carico"
    EXPECT_EQ(AccountCodeOfName(QStringLiteral("BIANCHI SPA"), options[1].acceptedKinds), "00102");
    EXPECT_EQ(AccountCodeOfName(QStringLiteral("ROSSI"), options[0].acceptedKinds), "");
    EXPECT_EQ(QString::fromUtf8(options[2].accountLabel), "Cliente:");
    EXPECT_EQ(std::string(options[4].type), "rf");
}

TEST_F(MovementSheetTest, TheSheetHasHeadingsInRowTwoAndOneRowPerMovement)
{
    // This range yields movements 1, 2 and 3, which land in sheet rows 3, 4 and 5; row 6 must
    // therefore be empty.
    const auto rows = CollectSheetMovements(Range("20240101", "20240110"));
    SheetControl sheet;
    WriteMovementSheet(sheet, rows);
    EXPECT_EQ(sheet.CellText(1, 1), "");
    const QStringList headings = {"Tipo mov.", "Data",   "N. doc.",   "Cliente/Fornitore", "Codice", "Descrizione",
                                  "Quantità",  "Valore", "Categoria", "Campo 1",           "Campo 2"};
    for (int c = 0; c < headings.size(); ++c) EXPECT_EQ(sheet.CellText(2, c + 1), headings[c]);
    EXPECT_EQ(sheet.CellText(3, 1), "ca");
    EXPECT_EQ(sheet.CellText(3, 2), "05/01/2024");
    double number = 0;
    // NumberAt succeeding shows that the cell holds a number and not text that looks like one.
    EXPECT_TRUE(sheet.Data().NumberAt(3, 3, number));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(sheet.CellText(3, 4), "BIANCHI SPA");
    EXPECT_TRUE(sheet.Data().NumberAt(3, 7, number));
    EXPECT_EQ(number, 10);
    EXPECT_TRUE(sheet.Data().NumberAt(5, 8, number));
    EXPECT_EQ(number, 1.5);
    EXPECT_EQ(sheet.CellText(6, 1), "");
    EXPECT_TRUE(sheet.Data().EffectiveFont(2, 1).bold);
    // Column 12 is one past the eleven headings, so the bold reaches further than the texts.
    EXPECT_TRUE(sheet.Data().EffectiveFont(2, 12).bold);
    EXPECT_FALSE(sheet.Data().EffectiveFont(3, 1).bold);
    EXPECT_EQ(sheet.Data().NumberFormat(3, 7), "#.##0,00");
    EXPECT_EQ(sheet.Data().NumberFormat(6, 8), "#.##0,00");  // one row past the last
    EXPECT_EQ(sheet.Data().NumberFormat(3, 3), "general");
    EXPECT_EQ(sheet.ActiveRow(), 1);
    EXPECT_EQ(sheet.ActiveCol(), 1);
}

// More movements than the sheet holds, or fewer asked for: the rows written
// stop at the sheet's last row (or at the count), and the number formats
// reach every row written.
TEST(MovementSheetRows, TheRowsWrittenStopAtTheSheetOrTheCountAndAreAllFormatted)
{
    std::vector<MovementSheetRow> rows(SheetData::MaxRows + 20);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        rows[n].type = QStringLiteral("sc");
        // Movement n, counted from 0, goes to sheet row n + 3 and carries the number n + 1. A
        // row's number is thus always the row less 2, which is what the check on the last row
        // relies on.
        rows[n].documentNumber = double(n + 1);
        rows[n].quantity = 1;
        rows[n].value = 2.5;
    }
    // The first case has more movements than fit, the second fills the sheet exactly because two
    // rows come before the data, and the third writes 5 movements into rows 3 to 7.
    const struct {
        std::size_t count;
        int lastRow;  // the last row of the sheet holding a movement
    } cases[] = {
        {rows.size(), SheetData::MaxRows},
        {std::size_t(SheetData::MaxRows - 2), SheetData::MaxRows},
        {5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SheetControl sheet;
        WriteMovementSheet(sheet, rows, c.count);
        double number = 0;
        ASSERT_TRUE(sheet.Data().NumberAt(c.lastRow, 3, number));
        EXPECT_EQ(number, c.lastRow - 2);
        EXPECT_EQ(sheet.CellText(c.lastRow + 1, 1), "");
        for (int row : {3, c.lastRow}) {
            EXPECT_EQ(sheet.Data().NumberFormat(row, 7), "#.##0,00") << row;
            EXPECT_EQ(sheet.Data().NumberFormat(row, 8), "#.##0,00") << row;
        }
    }
}
