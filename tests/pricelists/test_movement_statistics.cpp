// The movement statistics of one article or one account over a period: which
// movements, their lines and totals, the heading, and the page breaks of the
// report frame.
#include "pricelists_fixture.h"

#include "pricelists/MovementStatistics.h"

#include <QDate>

namespace {

// Tests the reports of what was sold or bought, seen from one article or from one account.
// GatherMovementStatistics yields the lines and totals and is called with `mm` and `ma` open from
// the set-up. PrintMovementStatistics adds the heading, rules and page breaks; the tests call it
// after closing the handles and opening only `pc` again. MovementStatisticsShapeOf tells which of
// the two column layouts a report has and how wide its rule is. Printed pages are read from
// `printed`, and a golden file covers the gathered text of a larger set of movements.
QString Rule(int width) { return QString(width, QChar(0x00AF)); }

// The amounts are the printed text, decimal comma and sign included, so the formatting is checked
// together with the figures. Empty texts stand for an account or article that could not be named.
struct Expected {
    const char* date;
    const char* who;    // account name, or article code
    const char* where;  // city, or description
    const char* quantity;
    const char* value;
};

}  // namespace

class MovementStatisticsTest : public PriceListSalesTest {
protected:
    void SetUp() override
    {
        PriceListSalesTest::SetUp();
        PutArticle(MakeArticle("A1", "TRAPANO"));
        PutArticle(MakeArticle("A2", "PINZA"));
        PutMovement("sc", "20240301", "A1", 2, 20, "00201");   // on the first day
        PutMovement("rc", "20240310", "A1", 1, 10, "00201");   // a return: negated
        PutMovement("sc", "20240331", "A1", 3, 30);            // on the last day, no account
        PutMovement("sc", "20240401", "A1", 5, 50, "00201");   // a day after
        PutMovement("sc", "20240229", "A1", 7, 70, "00201");   // a day before
        PutMovement("ca", "20240305", "A1", 10, 60, "00101");
        PutMovement("rf", "20240306", "A1", 1, 6, "00101");
        PutMovement("sg", "20240307", "A1", 1, 1, "00201");    // never counted
        PutMovement("sc", "20240315", "A2", 4, 8.5, "00201");
        PutMovement("sc", "20240316", "A2", 1, 2, "00202");    // another customer
        PutMovement("sc", "20240320", "ZZ", 1, 1, "00201");    // an article no longer there
        // Opened after the records are stored, for the tests that gather directly; tests that
        // print close the handles again.
        Open(HandleMm, "mm");
        Open(HandleMa, "ma");
    }

    // Cuts each line at fixed columns, so a field that slides by one character fails even when its
    // text is right. A failed ASSERT leaves only this helper; the checks after the call in the
    // test still run.
    static void ExpectLines(const StatisticsReport& report, bool byArticle, const std::vector<Expected>& expected)
    {
        // Guards the loop below, which reads a report line for every expected one.
        ASSERT_EQ(report.lines.size(), qsizetype(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QString& line = report.lines[qsizetype(i)];
            const Expected& e = expected[i];
            // Adds the text of the line to each failure message, as the checks below show only a
            // slice of it.
            SCOPED_TRACE(line.toStdString());
            EXPECT_EQ(line.left(10), e.date);
            EXPECT_EQ(line.mid(10, 1), " ");
            if (byArticle) {
                // 10 for the date, 1 blank, 31 for the account, 1 blank, 25 for the city and twice
                // 13 for the numbers make 94.
                ASSERT_EQ(line.size(), 94);
                EXPECT_EQ(line.mid(11, 31).trimmed(), e.who);
                EXPECT_EQ(line.mid(42, 1), " ");
                EXPECT_EQ(line.mid(43, 25).trimmed(), e.where);
                // Not trimmed, unlike the names: the right alignment within the column is part of
                // what is checked.
                EXPECT_EQ(line.mid(68, 13), QString(e.quantity).rightJustified(13));
                EXPECT_EQ(line.mid(81, 13), QString(e.value).rightJustified(13));
            } else {
                // 10 for the date, 1 blank, 14 for the code, 30 for the description and twice 14
                // for the numbers make 83. No separate blank follows the code; it is inside the
                // 14.
                ASSERT_EQ(line.size(), 83);
                EXPECT_EQ(line.mid(11, 14).trimmed(), e.who);
                EXPECT_EQ(line.mid(25, 30).trimmed(), e.where);
                EXPECT_EQ(line.mid(55, 14), QString(e.quantity).rightJustified(14));
                EXPECT_EQ(line.mid(69, 14), QString(e.value).rightJustified(14));
            }
        }
    }
};

TEST_F(MovementStatisticsTest, TheMovementsOfEachReport)
{
    struct Case {
        MovementStatisticsKind kind;
        MovementStatisticsSubject subject;
        std::vector<Expected> lines;
        double quantity, value;
    };
    // Returns, `rc` for sales and `rf` for purchases, enter with a minus sign: A1 sold 2 - 1 + 3 =
    // 4 and bought 10 - 1 = 9. Customer 00201 comes to 2 - 1 + 4 + 1 = 6 pieces and 20 - 10 + 8.5
    // + 1 = 19.5. The sale of ZZ keeps its line and amounts with an empty description, and the
    // sale without an account still appears under its article.
    const Case cases[] = {
        {MovementStatisticsKind::SoldByArticle,
         {"A1", "TRAPANO"},
         {{"01/03/2024", "BIANCHI SRL", "ROMA", "2,00", "20,00"},
          {"10/03/2024", "BIANCHI SRL", "ROMA", "-1,00", "-10,00"},
          {"31/03/2024", "", "", "3,00", "30,00"}},
         4, 40},
        {MovementStatisticsKind::BoughtByArticle,
         {"A1", "TRAPANO"},
         {{"05/03/2024", "ROSSI & FIGLI", "TORINO", "10,00", "60,00"},
          {"06/03/2024", "ROSSI & FIGLI", "TORINO", "-1,00", "-6,00"}},
         9, 54},
        {MovementStatisticsKind::SoldToCustomer,
         {"00201", "BIANCHI SRL"},
         {{"01/03/2024", "A1", "TRAPANO", "2,00", "20,00"},
          {"10/03/2024", "A1", "TRAPANO", "-1,00", "-10,00"},
          {"15/03/2024", "A2", "PINZA", "4,00", "8,50"},
          {"20/03/2024", "ZZ", "", "1,00", "1,00"}},
         6, 19.5},
        {MovementStatisticsKind::BoughtFromSupplier,
         {"00101", "ROSSI & FIGLI"},
         {{"05/03/2024", "A1", "TRAPANO", "10,00", "60,00"},
          {"06/03/2024", "A1", "TRAPANO", "-1,00", "-6,00"}},
         9, 54},
    };
    for (const Case& c : cases) {
        // Names the report in failure messages, since the four cases run through the same checks.
        SCOPED_TRACE(MovementStatisticsShapeOf(c.kind).windowName);
        const StatisticsReport r = GatherMovementStatistics(c.kind, c.subject, "20240301", "20240331");
        ExpectLines(r, MovementStatisticsShapeOf(c.kind).byArticle, c.lines);
        EXPECT_EQ(r.quantity, Currency::FromDouble(c.quantity));
        EXPECT_EQ(r.value, Currency::FromDouble(c.value));
    }
}

TEST_F(MovementStatisticsTest, PeriodEdges)
{
    const MovementStatisticsSubject a1{"A1", "TRAPANO"};
    // One day, by a first day carried by no movement, and a first day after
    // the last.
    EXPECT_EQ(GatherMovementStatistics(MovementStatisticsKind::SoldByArticle, a1, "20240229", "20240229").lines.size(), 1);
    // The movements of 10 March, 31 March and 1 April: the period may start on a day without
    // movements, and its last day is included.
    EXPECT_EQ(GatherMovementStatistics(MovementStatisticsKind::SoldByArticle, a1, "20240302", "20240401").lines.size(), 3);
    const StatisticsReport none =
        GatherMovementStatistics(MovementStatisticsKind::SoldByArticle, a1, "20240331", "20240301");
    // A reversed period is no error; it gives no lines and totals equal to a default Currency.
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(none.quantity, Currency());
    EXPECT_EQ(StatisticsTotalLines(none.quantity, none.value),
              (QStringList{"Totale quantità:" + QString("0,00").rightJustified(15), "Totale valore:  " + QString("0,00").rightJustified(15)}));
}

TEST_F(MovementStatisticsTest, TheWholeReportAndItsHeading)
{
    // Closes what the set-up opened, so that the print starts with `pc` alone open.
    CloseHandles();
    Open(HandlePc, "pc");
    PrintMovementStatistics(MovementStatisticsKind::SoldByArticle, {"A1", "TRAPANO"}, "20240301", "20240331", false);
    ASSERT_EQ(printed.size(), 1u);
    // The printed heading shows the day of the run, so the expected text is built from the current
    // date.
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    const QStringList page = Page();
    // Five heading lines, three movements and the closing block of four.
    ASSERT_EQ(page.size(), 5 + 3 + 4);
    EXPECT_EQ(page.mid(0, 5),
              (QStringList{Rule(95), "Data: " + today + QString(18, ' ') + "VENDUTO: A1 TRAPANO", "FERRAMENTA ROSSI",
                           Rule(95),
                           "Data       Cliente                         Città                         Quantità       Valore"}));
    EXPECT_EQ(page[4].size(), 94);
    EXPECT_EQ(page.mid(8),
              (QStringList{Rule(95), "Totale quantità:" + QString("4,00").rightJustified(15), "Totale valore:  " + QString("40,00").rightJustified(15), Rule(95)}));
    // A label of 16 characters and an amount right-aligned in 15. The value label is padded with
    // blanks to the same 16, which keeps the two amounts in line.
    EXPECT_EQ(page[9].size(), 31);

    // The supplier report: its title, its rule and its columns.
    printed.clear();
    PrintMovementStatistics(MovementStatisticsKind::BoughtFromSupplier, {"00101", "ROSSI & FIGLI"}, "20240301",
                            "20240331", false);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(Page()[1], "Data: " + today + QString(10, ' ') + "ACQUISTATO FORNITORE: ROSSI & FIGLI");
    // The account reports have the narrower layout, so the rule shrinks from 95 to 83 along with
    // the columns.
    EXPECT_EQ(Page()[0], Rule(83));
    EXPECT_EQ(Page()[4].size(), 83);
    EXPECT_TRUE(Page()[5].startsWith("05/03/2024 A1            TRAPANO"));
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(MovementStatisticsTest, PageBreaks)
{
    // 60 rows a page: five heading lines and 56 lines, closed by the rule.
    // When the 56th line is the last, the closing block goes on a new page
    // after the heading.
    for (int i = 0; i < 56 - 3; ++i) PutMovement("sc", "20240312", "A1", 1, 1, "00202");
    CloseHandles();
    Open(HandlePc, "pc");
    PrintMovementStatistics(MovementStatisticsKind::SoldByArticle, {"A1", "TRAPANO"}, "20240301", "20240331", false);
    // The 53 sales added join the fixture's three sales of A1 in March, which makes exactly 56
    // lines.
    ASSERT_EQ(PageCount(), 2);
    const QStringList first = Page(0);
    // 62 lines in all, since the heading and the closing rule are not both covered by the 60 rows.
    ASSERT_EQ(first.size(), 5 + 56 + 1);
    EXPECT_EQ(first.last(), Rule(95));
    const QStringList second = Page(1);
    EXPECT_EQ(second.mid(0, 5), first.mid(0, 5));
    // The totals cover the whole report, although no movement stands on this page: 4 + 53 = 57
    // pieces and 40 + 53 = 93 in value.
    EXPECT_EQ(second.mid(5), (QStringList{Rule(95), "Totale quantità:" + QString("57,00").rightJustified(15), "Totale valore:  " + QString("93,00").rightJustified(15),
                                          Rule(95)}));

    // One line fewer: everything on one page.
    printed.clear();
    // Starting on 2 March leaves out the sale of 1 March, so 55 lines remain and the closing block
    // fits below them.
    PrintMovementStatistics(MovementStatisticsKind::SoldByArticle, {"A1", "TRAPANO"}, "20240302", "20240331", false);
    EXPECT_EQ(PageCount(), 1);
}

TEST_F(MovementStatisticsTest, NumbersTooWideForTheirColumnAreNotPrintedCut)
{
    // 999.999.999,99 needs 14 characters in a column of 13. The column is filled with asterisks,
    // because a number with a digit cut off would read as a different amount.
    EXPECT_EQ(StatisticsNumber(Currency::FromDouble(999999999.99), "##,###,##0.00", 13), QString(13, '*'));
    // The largest amount of this form that fits: 99.999.999,99 takes exactly 13 characters.
    EXPECT_EQ(StatisticsNumber(Currency::FromDouble(99999999.99), "##,###,##0.00", 13), "99.999.999,99");
}

// The four reports over movements stored out of date order, several on one
// date, codes that differ only in case or by a suffix, and movements with no
// account: the whole text of each, against the golden file.
TEST_F(MovementStatisticsTest, TheReportsAgainstTheirGoldenText)
{
    // The codes a1 and A10 sit close to A1 on purpose. Taking the a1 sale of 12 March for one of
    // A1, for instance, would raise the A1 totals by 6 pieces and 18 in value.
    PutArticle(MakeArticle("a1", "trapano piccolo"));
    PutArticle(MakeArticle("A10", "TRAPANO GRANDE"));
    // Stored out of date order, with several movements on 12 March, so the golden text also fixes
    // the order of the lines, both between dates and within one.
    PutMovement("sc", "20240312", "A1", 1.5, 12.25, "00202");
    PutMovement("sc", "20240302", "A10", 2, 40, "00201");
    PutMovement("sc", "20240312", "a1", 6, 18, "00201");
    PutMovement("rc", "20240312", "A1", 0.5, 4.1, "00201");
    PutMovement("sc", "20240305", "A1", 2, 21, "00202");
    PutMovement("ca", "20240312", "A10", 20, 300, "00101");
    PutMovement("sc", "20240301", "A2", 1, 2.5);
    PutMovement("sc", "20240312", "A1", 1, 11);
    PutMovement("rf", "20240302", "A2", 3, 4.5, "00101");
    PutMovement("sc", "20240228", "A2", 9, 9, "00202");
    PutMovement("sc", "20240312", "A2", 2, 5, "00201");
    PutMovement("ca", "20240401", "A1", 4, 24, "00101");
    struct Report {
        MovementStatisticsKind kind;
        MovementStatisticsSubject subject;
        const char* from;
        const char* to;
    };
    // Among the edge cases are an empty customer code, under which three sales are stored, and a
    // supplier period from 13 to 31 March in which 00101 has no movement, leaving heading and zero
    // totals.
    const Report reports[] = {
        {MovementStatisticsKind::SoldByArticle, {"A1", "TRAPANO"}, "20240301", "20240331"},
        {MovementStatisticsKind::SoldByArticle, {"A1", "TRAPANO"}, "20240101", "20241231"},
        {MovementStatisticsKind::SoldByArticle, {"a1", "trapano piccolo"}, "20240301", "20240331"},
        {MovementStatisticsKind::SoldByArticle, {"A2", "PINZA"}, "20240228", "20240312"},
        {MovementStatisticsKind::BoughtByArticle, {"A10", "TRAPANO GRANDE"}, "20240101", "20241231"},
        {MovementStatisticsKind::BoughtByArticle, {"A1", "TRAPANO"}, "20240101", "20241231"},
        {MovementStatisticsKind::SoldToCustomer, {"00201", "BIANCHI SRL"}, "20240301", "20240331"},
        {MovementStatisticsKind::SoldToCustomer, {"00202", "VERDI SNC"}, "20240101", "20241231"},
        {MovementStatisticsKind::SoldToCustomer, {"", ""}, "20240101", "20241231"},
        {MovementStatisticsKind::BoughtFromSupplier, {"00101", "ROSSI & FIGLI"}, "20240301", "20240430"},
        {MovementStatisticsKind::BoughtFromSupplier, {"00101", "ROSSI & FIGLI"}, "20240313", "20240331"},
    };
    QStringList text;
    for (const Report& r : reports) {
        const StatisticsReport report = GatherMovementStatistics(r.kind, r.subject, r.from, r.to);
        const int width = MovementStatisticsShapeOf(r.kind).ruleWidth;
        // The company name and date are passed as fixed texts, so the golden file does not depend
        // on the day of the run. The blocks are put together here without the print, so no page
        // breaks appear in it.
        text << MovementStatisticsHeading(r.kind, r.subject, "FERRAMENTA ROSSI", "20/06/2024") << report.lines
             << Rule(width) << StatisticsTotalLines(report.quantity, report.value) << Rule(width) << QString();
    }
    ExpectGoldenText(text.join(QLatin1Char('\n')), "pricelists", "movement_statistics.txt");
}
