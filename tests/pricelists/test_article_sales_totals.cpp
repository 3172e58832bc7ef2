// The quantity and value sold of every article in a period, of one customer
// or of all: which movements count, which articles are listed, the layout,
// and that the articles are left as they were.
#include "pricelists_fixture.h"

#include "pricelists/ArticleSalesTotals.h"

#include <QDate>

namespace {

// Checks how sales and returns are added up per article over a period, and how the result is
// printed. One fixture stores the articles and movements, built so that a movement wrongly counted
// or a row wrongly listed changes a figure or a line. GatherArticleSoldTotals is tested directly,
// because it still holds articles that the listing drops. PrintArticleSoldTotals is read back
// through the pages that the print hook collects in `printed`. ListsArticleSoldTotals, the rule
// for dropping a row, has a table of cases of its own.
QString SoldRule() { return QString(90, QChar(0x00AF)); }

// Converts through Currency::FromDouble, so that expected and gathered totals compare by plain
// equality, without a tolerance.
ArticleSoldTotals Sold(double quantity, double value)
{
    return {Currency::FromDouble(quantity), Currency::FromDouble(value)};
}

}  // namespace

class ArticleSalesTotalsTest : public PriceListSalesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it starts the company and stores the accounts that the
        // movements below name by code.
        PriceListSalesTest::SetUp();
        ArticleRecord a1 = MakeArticle("A1", "TRAPANO");
        a1.SoldQuantityWork = 123;  // whatever an earlier program left there
        a1.SoldValueWork = 456;
        // With the two work fields above, this gives A1 values unlike those of a fresh record, so
        // a print that reset or rewrote them would show when the articles are compared before and
        // after.
        a1.StockQuantity = 9;
        PutArticle(a1);
        PutArticle(MakeArticle("A2", "PINZA"));
        PutArticle(MakeArticle("A3", "NASCOSTO", "**********"));
        PutArticle(MakeArticle("A4", "ANNULLATO"));
        PutArticle(MakeArticle("A5", "SOLO VALORE"));
        PutArticle(MakeArticle("A6", "MAI VENDUTO"));
        PutMovement("sc", "20240301", "A1", 2, 20, "00201");
        PutMovement("rc", "20240302", "A1", 0.5, 5, "00201");
        PutMovement("sc", "20240331", "A1", 1, 10.25, "00202");  // another customer, on the last day
        PutMovement("sc", "20240401", "A1", 9, 90, "00201");     // after the period
        PutMovement("sc", "20240305", "A2", 3, 7.5);             // no customer
        PutMovement("ca", "20240305", "A2", 30, 70, "00101");    // never counted
        PutMovement("sg", "20240305", "A2", 1, 1, "00201");
        PutMovement("rf", "20240305", "A2", 1, 1, "00101");
        PutMovement("sc", "20240310", "A3", 1, 100, "00201");    // a hidden category
        PutMovement("sc", "20240311", "A4", 1, 10, "00201");     // taken back whole
        PutMovement("rc", "20240312", "A4", 1, 10, "00201");
        PutMovement("sc", "20240311", "A5", 2, 10, "00201");     // the quantity taken back
        PutMovement("rc", "20240312", "A5", 2, 4, "00201");
        PutMovement("sc", "20240312", "ZZ", 1, 1, "00201");      // an article no longer there
    }
};

TEST_F(ArticleSalesTotalsTest, WhichMovementsCount)
{
    Open(HandleMm, "mm");
    const auto all = GatherArticleSoldTotals("20240301", "20240331", "");
    // An `rc` is subtracted: 2 - 0.5 + 1 = 2.5 pieces and 20 - 5 + 10.25 = 25.25. The sale of 31
    // March counts because the last day belongs to the period.
    EXPECT_EQ(all.at("A1"), Sold(2.5, 25.25));
    // The `ca`, `sg` and `rf` movements of A2 lie in the period too, so counting one of them would
    // move these figures.
    EXPECT_EQ(all.at("A2"), Sold(3, 7.5));
    // A4 keeps an entry with 1 - 1 = 0 in both fields, so leaving it off the paper is up to the
    // listing. A6 has no movement and therefore no entry at all.
    EXPECT_EQ(all.at("A4"), Sold(0, 0));
    EXPECT_EQ(all.at("A5"), Sold(0, 6));
    EXPECT_EQ(all.count("A6"), 0u);
    const auto bianchi = GatherArticleSoldTotals("20240301", "20240331", "00201");
    EXPECT_EQ(bianchi.at("A1"), Sold(1.5, 15));
    // The sale of A2 carries no customer, and its `sg` for 00201 is not a counted type.
    EXPECT_EQ(bianchi.count("A2"), 0u);
    EXPECT_TRUE(GatherArticleSoldTotals("20240331", "20240301", "").empty());
}

TEST_F(ArticleSalesTotalsTest, TheListingAndItsTotalsWithoutWritingTheArticles)
{
    const auto before = Articles();
    PrintArticleSoldTotals(ArticleSoldPeriodTitle(), "01/03/2024", "31/03/2024", "", false);
    ASSERT_EQ(printed.size(), 1u);
    // The heading carries the day of the run, not the company's date of 20/06/2024.
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    const QStringList page = Page();
    // A3 is hidden, A4 nets to zero, A6 was never sold and ZZ has no article record. The totals
    // add up the printed rows only: 2.50 + 3.00 + 0.00 = 5.50 and 25.25 + 7.50 + 6.00 = 38.75,
    // without the 100 of A3.
    const QStringList expected = {
        SoldRule(),
        "Data: " + today + "   VENDUTO ARTICOLI MAGAZZINO " + QString(20, ' ') + "  Dalla data: 01/03/2024",
        "FERRAMENTA ROSSI" + QString(24 + 28, ' ') + " Alla data: 31/03/2024",
        SoldRule(),
        "Codice        Descrizione                         Quantità        Valore",
        "A1            TRAPANO                                 2,50         25,25",
        "A2            PINZA                                   3,00          7,50",
        "A5            SOLO VALORE                             0,00          6,00",
        SoldRule(),
        "Totale quantità:" + QString("5,50").rightJustified(15),
        "Totale valore:  " + QString("38,75").rightJustified(15),
        SoldRule(),
    };
    EXPECT_EQ(page, expected);
    EXPECT_EQ(page[1].size(), 90);
    EXPECT_EQ(page[2].size(), 90);
    EXPECT_EQ(page[4].size(), 72);
    EXPECT_EQ(page[5].size(), 72);
    // Nothing was written to the articles, the work fields included.
    EXPECT_EQ(Articles(), before);
    EXPECT_EQ(archiveBeeps, 0);

    // One customer: only its movements.
    printed.clear();
    PrintArticleSoldTotals(ArticleSoldCustomerTitle("BIANCHI SRL"), "01/03/2024", "31/03/2024", "00201", false);
    ASSERT_EQ(printed.size(), 1u);
    // The customer's name is padded to 30, so this title is 17 + 30 = 47 wide, the same as the 27
    // + 20 of the period title, and the dates stay in their column.
    EXPECT_EQ(Page()[1], "Data: " + today + "   VENDUTO CLIENTE: " + QString("BIANCHI SRL").leftJustified(30) +
                             "  Dalla data: 01/03/2024");
    EXPECT_EQ(Page().mid(5, 2), (QStringList{"A1            TRAPANO                                 1,50         15,00",
                                             "A5            SOLO VALORE                             0,00          6,00"}));
    EXPECT_EQ(Articles(), before);
}

TEST_F(ArticleSalesTotalsTest, AnEmptyPeriodPrintsZeroTotals)
{
    PrintArticleSoldTotals(ArticleSoldPeriodTitle(), "31/03/2024", "01/03/2024", "", false);
    ASSERT_EQ(printed.size(), 1u);
    // mid(5) skips the five heading lines; the closing block follows at once, as there are no
    // rows.
    EXPECT_EQ(Page().mid(5), (QStringList{SoldRule(), "Totale quantità:" + QString("0,00").rightJustified(15),
                                          "Totale valore:  " + QString("0,00").rightJustified(15), SoldRule()}));
}

TEST_F(ArticleSalesTotalsTest, ListsAnArticleUnlessBothTotalsAreZeroOrItsCategoryIsHidden)
{
    struct Case {
        const char* category;
        double quantity, value;
        bool listed;
    };
    // Exactly ten asterisks hide an article; nine are an ordinary category. One total other than
    // zero is enough to be listed, and negative totals count as such.
    const Case cases[] = {
        {"CAT", 1, 0, true}, {"CAT", 0, 1, true}, {"CAT", 0, 0, false}, {"**********", 1, 1, false},
        {"*********", 1, 1, true}, {"CAT", -1, -5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListsArticleSoldTotals(MakeArticle("X", "X", c.category), Sold(c.quantity, c.value)), c.listed)
            << c.category << " " << c.quantity << " " << c.value;
}
