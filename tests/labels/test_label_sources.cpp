// Where the label texts come from: the customer and supplier lists, the
// article grid with its filters, and the labels collected for a print
// (counts, missing records, each article's own barcode, the 20,000 limit).
#include "label_fixture.h"

#include "labels/LabelPrint.h"
#include "labels/LabelSources.h"

TEST_F(LabelTest, AccountListsInNameOrder)
{
    const std::vector<AccountListEntry> customers = LoadAccountList("c");
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_EQ(customers[0].code, "00053");  // AZZURRA
    EXPECT_EQ(customers[1].code, "00052");  // BIANCHI
    EXPECT_EQ(customers[2].code, "00051");  // ROSSI & FIGLI
    // Name and address padded to 31, the city, 50 blanks, the code; "&" once.
    EXPECT_EQ(customers[0].line, QString("AZZURRA SNC").leftJustified(31) + QString("VIA MARE 3").leftJustified(31) +
                                     "GENOVA" + QString(50, ' ') + "00053");
    EXPECT_TRUE(customers[2].line.startsWith("ROSSI & FIGLI SRL "));
    EXPECT_EQ(AccountCodeOfListLine(customers[2].line), "00051");
    for (const AccountListEntry& e : customers) EXPECT_EQ(AccountCodeOfListLine(e.line), e.code);

    const std::vector<AccountListEntry> suppliers = LoadAccountList("f");
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].code, "00062");
}

TEST_F(LabelTest, ArticleGridFiltersAndOrder)
{
    PutArticle("A3", "CHIODI", "", "Ferramenta");
    PutArticle("A1", "VITI", "", "FERRAMENTA");
    PutArticle("A2", "BULLONI", "", "ferramenta ");  // a blank counts: not the same word
    PutArticle("A4", "MARTELLO", "", "UTENSILI");

    std::vector<ArticleGridEntry> rows = LoadArticleGrid(false, {"ferramenta", "", ""}, " 2 ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ArticleGridEntry{"2", "A3", "CHIODI"}));
    EXPECT_EQ(rows[1], (ArticleGridEntry{"2", "A1", "VITI"}));

    rows = LoadArticleGrid(true, {}, "1");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].code, "A1");
    EXPECT_EQ(rows[3].code, "A4");
}

TEST_F(LabelTest, AccountLabelsCollected)
{
    CollectedLabels c = CollectAccountLabels({"00053", "00099", "00052"}, 3);
    ASSERT_EQ(c.labels.size(), 6u);  // the missing account gives none
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.labels[size_t(i)].text, "AZZURRA SNC\rVIA MARE 3\r16100 GENOVA GE");
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(c.labels[size_t(i)].text, "BIANCHI SPA\rUFFICIO ACQUISTI\rCORSO ITALIA 5\r10100 TORINO TO");
    EXPECT_TRUE(CollectAccountLabels({}, 3).labels.empty());

    // More than 20,000 labels: refused, nothing collected.
    QStringList many;
    for (int i = 0; i < 21; ++i) many << "00051";
    c = CollectAccountLabels(many, 999);
    EXPECT_TRUE(c.tooMany);
    EXPECT_TRUE(c.labels.empty());
    many.removeLast();
    c = CollectAccountLabels(many, 1000);  // exactly 20,000
    EXPECT_FALSE(c.tooMany);
    EXPECT_EQ(c.labels.size(), 20000u);
}

TEST_F(LabelTest, ArticleLabelsEachWithItsOwnBarcode)
{
    PutArticle("A1", "VITI 4X40", "8001234567897", "", 12.5, "ZINCATE");
    PutArticle("A2", "CHIODI", "", "", 3);          // no barcode of its own
    PutArticle("A3", "BULLONI", "12345678901", "");  // 11 characters: none
    PutArticle("A4", "DADI", "4006381333931", "");
    PutArticle("A5", "RONDELLE", "8001234567890", "");  // wrong check digit: 7
    PutArticle("A6", "TASSELLI", "400638133393", "");   // 12 digits, no check digit
    PutArticle("A7", "GANCI", "8001234567890", "");     // wrong, in no label (count 0)

    ArticleLabelLines lines;
    lines.barcode = true;
    lines.priceList = true;
    lines.list = 1;
    const CollectedLabels c = CollectArticleLabels({{"2", "A1"}, {"1", "A2"}, {"1", "A3"}, {"0", "A4"}, {"", "A4"},
                                                    {"3x", "NOPE"}, {"1", "A4"}, {"2", "A5"}, {"1", "A6"},
                                                    {"1", "A5"}, {"0", "A7"}},
                                                   lines);
    ASSERT_EQ(c.labels.size(), 9u);
    EXPECT_EQ(c.labels[0], (LabelEntry{"A1\rVITI 4X40\r12,50", "8001234567897"}));
    EXPECT_EQ(c.labels[1], c.labels[0]);
    EXPECT_EQ(c.labels[2], (LabelEntry{"A2\rCHIODI\r3,00", ""}));  // not the previous article's barcode
    EXPECT_EQ(c.labels[3], (LabelEntry{"A3\rBULLONI\r0,00", ""}));
    EXPECT_EQ(c.labels[4], (LabelEntry{"A4\rDADI\r0,00", "4006381333931"}));
    // A barcode a label cannot carry as stored gives no barcode, never a
    // corrected or completed one, and names its article once.
    EXPECT_EQ(c.labels[5], (LabelEntry{"A5\rRONDELLE\r0,00", ""}));
    EXPECT_EQ(c.labels[7], (LabelEntry{"A6\rTASSELLI\r0,00", ""}));
    EXPECT_EQ(c.labels[8], c.labels[5]);
    EXPECT_EQ(c.withoutBarcode, (std::vector<ArticleWithoutBarcode>{{"A3", "12345678901"},
                                                                     {"A5", "8001234567890"},
                                                                     {"A6", "400638133393"}}));
    EXPECT_EQ(ArticlesWithoutBarcodeMessage(c.withoutBarcode),
              "Le etichette di questi articoli saranno stampate senza codice a barre, perché il codice registrato "
              "non è un codice EAN-13 di 13 cifre con la cifra di controllo giusta:\n"
              "A3: 12345678901\n"
              "A5: 8001234567890 (la cifra di controllo deve essere 7)\n"
              "A6: 400638133393");

    lines.barcode = false;
    EXPECT_TRUE(CollectArticleLabels({{"1", "A1"}}, lines).labels[0].barcode.isEmpty());
    EXPECT_TRUE(CollectArticleLabels({{"1", "A5"}}, lines).withoutBarcode.empty());  // no barcodes asked for

    const CollectedLabels many = CollectArticleLabels({{"999", "A1"}, {"19002", "A2"}}, lines);
    EXPECT_TRUE(many.tooMany);
    EXPECT_TRUE(many.labels.empty());
}
