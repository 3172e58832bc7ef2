// The amounts of the revenue and cost ledgers, on screen and printed, and
// the ledger card of an account.
#include "enquiry_fixture.h"

#include "entries/EnquiryLedgers.h"

namespace {

// A total line of the printed summary: the label in 30, the amount in 14.
QString TotalLine(const char* label, const char* amount)
{
    return QString(label).leftJustified(30) + QString(amount).rightJustified(14);
}

const LedgerTotal* LedgerNamed(const std::vector<LedgerTotal>& ledgers, const char* name)
{
    for (const LedgerTotal& l : ledgers)
        if (l.name == QLatin1String(name)) return &l;
    return nullptr;
}

class EnquiryLedgers : public EnquiryTest {
protected:
    // The registrations most tests share: 00111 and 00112 are accounts of
    // the cost ledger 00110, 00121 of the revenue ledger 00120.
    void AddTypicalYear()
    {

        AddSale(1, "10/01/2024", 1, "00060", 1000, "22", 220, "00121");
        AddSale(2, "11/01/2024", 2, "00060", -1000, "22", -220, "00121");                // its credit note
        AddSale(3, "15/02/2024", 3, "00062", 250.1, "22", 55.02, "00121");
        AddTakings(4, "15/02/2024", "Corrispettivo", 81.97, "22", 18.03, "00121");
        AddPurchase(5, "20/02/2024", 1, "00070", 300.05, "22", 66.01, "00111", 0, 0, "01/01/2024");
        AddPurchase(6, "21/02/2024", 0, "", 0, "", 0, "00112", 50);                       // outside VAT
        AddPurchase(7, "22/02/2024", 2, "00070", 999, "22", 219.78, "", 0, 1);             // no counter-account
        AddTakings(8, "01/03/2024", "Spese", 0, "", 0, "00111", 12.5);                     // outside VAT in takings
        AddPurchase(9, "02/03/2024", 3, "00070", 77, "22", 16.94, "00999");                // account gone
    }
};

}  // namespace

TEST_F(EnquiryLedgers, EveryRowAddsToTheLedgerOfItsCounterAccount)
{
    AddTypicalYear();
    std::vector<LedgerTotal> ledgers = CollectLedgers();
    ASSERT_EQ(ledgers.size(), 5u);
    EXPECT_EQ(ledgers[0].code, "00001");
    EXPECT_EQ(ledgers[4].code, "00130");
    AccumulateLedgerTotals(ledgers, std::nullopt);

    // 1000 - 1000 + 250,10 + 81,97: the VAT never counts.
    EXPECT_EQ(LedgerNamed(ledgers, "RICAVI")->total, Currency::FromCents(33207));
    // 300,05 + 50 + 12,50: rows without a counter-account or with one the
    // chart no longer holds count nowhere.
    EXPECT_EQ(LedgerNamed(ledgers, "COSTI DIVERSI")->total, Currency::FromCents(36255));
    EXPECT_EQ(LedgerNamed(ledgers, "MASTRO VUOTO")->total, Currency());
    EXPECT_EQ(LedgerNamed(ledgers, "FORNITORI")->total, Currency());
    EXPECT_EQ(messages->Count(), 0);

    const CostRevenueSummary s = SummariseLedgers(ledgers);
    EXPECT_EQ(s.revenueLines, QStringList({QString("RICAVI").leftJustified(30) + "        332,07"}));
    EXPECT_EQ(s.costLines, QStringList({QString("COSTI DIVERSI").leftJustified(30) + "        362,55",
                                        QString("MASTRO VUOTO").leftJustified(30) + "          0,00"}));
    EXPECT_EQ(SummaryTotalText(s.revenues - s.costs), "-30,48");
}

TEST_F(EnquiryLedgers, SummaryLinesLineUpWhateverTheName)
{
    const struct {
        const char* name;
        Currency total;
        const char* line;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", Currency::FromCents(123456789), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234  1.234.567,89"},
        {"A & B", Currency::FromCents(-5), "A & B                                  -0,05"},
        {"", Currency(), "                                        0,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(LedgerSummaryLine(QString::fromUtf8(c.name), c.total), c.line);
    EXPECT_EQ(SummaryTotalText(Currency::FromCents(100000000)), "1.000.000,00");
}

TEST_F(EnquiryLedgers, ThePrintedSummaryCountsTheRangeOnly)
{
    AddTypicalYear();
    std::vector<LedgerTotal> ledgers = CollectLedgers();
    // From the day of the second sale to the day of the last purchase with
    // an account: both ends count, and a purchase counts by its
    // registration date, not by its invoice date.
    AccumulateLedgerTotals(ledgers, DateKeyRange{"20240111", "20240220"});
    EXPECT_EQ(LedgerNamed(ledgers, "RICAVI")->total, Currency::FromCents(-100000 + 25010 + 8197));
    EXPECT_EQ(LedgerNamed(ledgers, "COSTI DIVERSI")->total, Currency::FromCents(30005));

    const std::vector<QStringList> pages = GeneralSummaryPages(ledgers, "12/12/2026", "DITTA PROVA SRL", 60);
    ASSERT_EQ(pages.size(), 1u);
    const QString rule(95, QChar(0x00AF));
    EXPECT_EQ(pages[0], QStringList({
                            rule,
                            "Data: 12/12/2026" + Blanks(26) + "RIEPILOGO RICAVI E COSTI",
                            "DITTA PROVA SRL",
                            rule,
                            "Descrizione                         Totale importi registrati",
                            QString("RICAVI").leftJustified(30) + "       -667,93",
                            QString(45, '-'),
                            TotalLine("Totale ricavi:", "-667,93"),
                            "",
                            "",
                            QString("COSTI DIVERSI").leftJustified(30) + "        300,05",
                            QString("MASTRO VUOTO").leftJustified(30) + "          0,00",
                            QString(45, '-'),
                            TotalLine("Totale costi:", "300,05"),
                            "",
                            "",
                            TotalLine("Ricavi - Costi:", "-967,98"),
                        }));

    // A range outside the year's rows: every ledger at zero.
    std::vector<LedgerTotal> none = CollectLedgers();
    AccumulateLedgerTotals(none, DateKeyRange{"20230101", "20231231"});
    for (const LedgerTotal& l : none) EXPECT_EQ(l.total, Currency()) << l.name.toStdString();
}

TEST_F(EnquiryLedgers, ThePrintedSummaryBreaksPagesWhereTheCounterPassesTheRows)
{
    // Ten revenue ledgers, then ledgers of no nature, then two cost ledgers.
    std::vector<LedgerTotal> ledgers;
    for (int i = 1; i <= 10; ++i) ledgers.push_back({QString::number(i), QString("R%1").arg(i), "r", Currency()});
    ledgers.push_back({"20", "N1", "", Currency()});
    ledgers.push_back({"21", "C1", "c", Currency()});
    ledgers.push_back({"22", "C2", "c", Currency()});

    // 8 rows a page: the heading takes 5, so R3 takes the counter to 8 and
    // R4 to 9, which closes the page after R4.
    const std::vector<QStringList> pages = GeneralSummaryPages(ledgers, "12/12/2026", "DITTA", 8);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].mid(5), QStringList({LedgerSummaryLine("R1", {}), LedgerSummaryLine("R2", {}),
                                            LedgerSummaryLine("R3", {}), LedgerSummaryLine("R4", {}),
                                            EnquiryReportRule()}));
    EXPECT_EQ(pages[1].mid(5), QStringList({LedgerSummaryLine("R5", {}), LedgerSummaryLine("R6", {}),
                                            LedgerSummaryLine("R7", {}), LedgerSummaryLine("R8", {}),
                                            EnquiryReportRule()}));
    // R9 and R10, then the revenue totals take the counter to 11 without a
    // test; the first ledger the cost section examines (R1, no cost ledger)
    // closes the page before any cost line.
    EXPECT_EQ(pages[2].mid(5), QStringList({LedgerSummaryLine("R9", {}), LedgerSummaryLine("R10", {}),
                                            QString(45, '-'), TotalLine("Totale ricavi:", "0,00"), "", "",
                                            EnquiryReportRule()}));
    EXPECT_EQ(pages[3][1], QString("Data: 12/12/2026") + Blanks(26) + "RIEPILOGO RICAVI E COSTI");
    EXPECT_EQ(pages[3][4], "Descrizione                         Totale importi registrati");
    EXPECT_EQ(pages[3].mid(5), QStringList({LedgerSummaryLine("C1", {}), LedgerSummaryLine("C2", {}),
                                            QString(45, '-'), TotalLine("Totale costi:", "0,00"), "", "",
                                            TotalLine("Ricavi - Costi:", "0,00")}));
}

TEST_F(EnquiryLedgers, TheLedgerCardListsTheAccountsRowsInDateOrder)
{
    AddTakings(1, "15/02/2024", "Corrispettivo", 81.97, "22", 18.03, "00121", 0);
    AddSale(2, "15/02/2024", 3, "00062", 250.1, "22", 55.02, "00121", 0, 0, 0, "14/02/2024");
    AddPurchase(3, "15/02/2024", 42, "00070", 10, "22", 2.2, "00121", 0, 0, "12/02/2024", "", "FT 2024/0001234567");
    AddSale(4, "10/01/2024", 1, "00060", -1000, "22", -220, "00121", 5);  // a credit note with an outside amount
    AddSale(5, "10/01/2024", 2, "", 0, "", 0, "00121", 30, 0, 0, "", "Rimborso spese");
    AddSale(6, "31/12/2024", 9, "00060", 1, "22", 0.22, "00121");
    AddSale(7, "16/02/2024", 4, "00060", 7, "22", 1.54, "00111");          // another account
    AddSale(8, "17/02/2024", 5, "00999", 8, "22", 1.76, "00121");          // customer gone

    const std::vector<LedgerCardEntry> card = CollectLedgerCard("00121", DateKeyRange{"20240110", "20240217"});
    ASSERT_EQ(card.size(), 6u);
    // Same day: purchases, then sales, then takings.
    EXPECT_EQ(card[0].description, "ROSSI MARIO SRL");
    EXPECT_EQ(card[0].amount, Currency::FromCents(-99500));
    EXPECT_EQ(card[1].description, "Rimborso spese");
    EXPECT_EQ(card[2].protocol, "00042");
    EXPECT_EQ(card[3].description, "BIANCHI & FIGLI");
    EXPECT_EQ(card[4].description, "Corrispettivo");
    EXPECT_EQ(card[5].description, "");
    ASSERT_EQ(messages->Count(), 1);  // the missing customer, reported once
    EXPECT_TRUE(messages->Last().text.contains("lettura dati"));

    EXPECT_EQ(LedgerCardLineText(card[2]),
              "15/02/2024     42 12/02/2024 FT 2024/00012345 " + QString("ROSSETTI SPA").leftJustified(31) +
                  "        10,00");
    EXPECT_EQ(LedgerCardLineText(card[4]),
              "15/02/2024" + Blanks(1 + 6 + 1 + 10 + 1 + 16 + 1) + QString("Corrispettivo").leftJustified(31) +
                  "        81,97");
    EXPECT_EQ(LedgerCardLineText(card[0]).size(), 90);
    EXPECT_EQ(LedgerCardLineText(card[0]).right(13), "      -995,00");
    // A description longer than its column is cut; an amount is never cut.
    LedgerCardEntry wide{"20240101", "", "", "", QString(40, 'X'), Currency::FromCents(-123456789012)};
    EXPECT_EQ(LedgerCardLineText(wide).mid(46), QString(31, 'X') + "-1.234.567.890,12");

    const std::vector<QStringList> pages = LedgerCardPages(card, "VENDITE MERCI", "12/12/2026", "DITTA PROVA SRL", 60);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][1], "Data: 12/12/2026" + Blanks(26) + "SCHEDA CONTABILE: VENDITE MERCI");
    EXPECT_EQ(pages[0][4], "Data reg.   Prot. Data doc.  Num.             Descrizione                          Importo");
    EXPECT_EQ(pages[0].size(), 5 + 6 + 2);
    // -1000 + 5 + 30 + 10 + 250,10 + 81,97 + 8
    EXPECT_EQ(pages[0].last(), "Totale: -614,93");
}

TEST_F(EnquiryLedgers, TheLedgerCardBreaksPagesAndTotalsAnEmptyRange)
{
    const std::vector<QStringList> empty = LedgerCardPages({}, "VENDITE MERCI", "12/12/2026", "DITTA", 60);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].mid(5), QStringList({"", "Totale: 0,00"}));

    // With R rows a page the (R - 3)-th line starts the second page.
    std::vector<LedgerCardEntry> lines;
    for (int i = 1; i <= 8; ++i)
        lines.push_back({"20240101", "", "", "", QString("L%1").arg(i), Currency::FromCents(100 * i)});
    const std::vector<QStringList> pages = LedgerCardPages(lines, "VENDITE MERCI", "12/12/2026", "DITTA", 10);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 5 + 6 + 1);
    EXPECT_EQ(pages[0].last(), EnquiryReportRule());
    EXPECT_TRUE(pages[0][10].contains("L6"));
    EXPECT_TRUE(pages[1][5].contains("L7"));
    EXPECT_EQ(pages[1].mid(7), QStringList({"", "Totale: 36,00"}));
}
