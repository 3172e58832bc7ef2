// The listing of the VAT registers and the choice of the revision window.
#include "enquiry_fixture.h"

#include "entries/EnquiryListing.h"

namespace {


using EnquiryListing = EnquiryTest;

}  // namespace

// Every line has fixed columns, which Cols counts from 1 with both ends included: registration
// date 1-10, number 11-18, invoice date 20-29, description 33-62, taxable 63-72, VAT code from 77,
// VAT 80-90, amount outside VAT 91-101, registration id 108-115. A value that is absent must be
// replaced by blanks of its full width, or everything after it shifts.
TEST_F(EnquiryListing, LinesKeepTheirColumnsInEveryRegister)
{
    AddPurchase(7, "05/03/2024", 12, "00070", 1000, "22", 220, "00111", 0, 0, "01/03/2024");
    AddSale(8, "06/03/2024", 3, "00062", -50.5, "22", -11.11, "00121", 0, 0, 0, "06/03/2024");
    AddTakings(9, "07/03/2024", "Corrispettivo", 81.97, "22", 18.03, "00121");
    AddPurchase(10, "08/03/2024", 0, "", 0, "", 0, "00112", 44, 0, "", "Spese bancarie");

    // at(0) throws on an empty listing, so a register that lists nothing fails the test instead of
    // reading past the end.
    const QString purchase = ReadRegisterListing(VatRegisterChoice::Purchases, std::nullopt).at(0).line;
    // The number 12 fills its eight columns as six blanks and two digits; 1000,00 fills ten as
    // three blanks and seven characters, without a thousands point.
    EXPECT_EQ(purchase, "05/03/2024" + Blanks(6) + "12" + " " + "01/03/2024" + Blanks(3) +
                            QString("ROSSETTI SPA").leftJustified(30) + "   1000,00" + Blanks(4) + "22 " +
                            "     220,00" + Blanks(11) + Blanks(6) + "00000007");
    EXPECT_EQ(purchase.size(), 115);

    // A credit note keeps its minus signs; a customer name with "&" keeps
    // one "&" and every later column in place.
    const QString sale = ReadRegisterListing(VatRegisterChoice::Sales, std::nullopt).at(0).line;
    EXPECT_EQ(sale.size(), 115);
    EXPECT_EQ(Cols(sale, 11, 18), Blanks(7) + "3");
    EXPECT_EQ(Cols(sale, 33, 62), QString("BIANCHI & FIGLI").leftJustified(30));
    EXPECT_EQ(Cols(sale, 63, 72), "    -50,50");
    EXPECT_EQ(Cols(sale, 80, 90), "     -11,11");
    EXPECT_EQ(Cols(sale, 108, 115), "00000008");

    // Takings: no number and no invoice date; the date comes from the key.
    const QString takings = ReadRegisterListing(VatRegisterChoice::Takings, std::nullopt).at(0).line;
    EXPECT_EQ(takings, "07/03/2024" + Blanks(22) + QString("Corrispettivo").leftJustified(30) + "     81,97" +
                           Blanks(4) + "22 " + "      18,03" + Blanks(11) + Blanks(6) + "00000009");

    // An amount outside VAT: its causal text, blank taxable and VAT columns.
    const QString outside = ReadRegisterListing(VatRegisterChoice::Purchases, std::nullopt).at(1).line;
    // Protocol 0 and an empty invoice date give blanks, not a printed zero: 8 for the number, 1
    // between, 10 for the date and 3 before the description make 22.
    EXPECT_EQ(Cols(outside, 11, 32), Blanks(22));
    EXPECT_EQ(Cols(outside, 33, 62), QString("Spese bancarie").leftJustified(30));
    // Taxable 10, gap 4, code 3 and VAT 11 make the 28 blank columns, so the 44,00 still lands in
    // its own column.
    EXPECT_EQ(Cols(outside, 63, 90), Blanks(28));
    EXPECT_EQ(Cols(outside, 91, 101), "      44,00");
    // The purchase without a party account takes its causal text and must not be reported as an
    // account that could not be read.
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(EnquiryListing, AMissingAccountIsReportedAndLeavesTheDescriptionEmpty)
{
    // 00999 is the account that cannot be found, while 00070 on the next row can; the pair shows
    // that one failed lookup does not spoil the following line.
    AddPurchase(1, "05/03/2024", 1, "00999", 10, "22", 2.2, "00111");
    AddPurchase(2, "06/03/2024", 2, "00070", 20, "22", 4.4, "00111");
    const auto entries = ReadRegisterListing(VatRegisterChoice::Purchases, std::nullopt);
    ASSERT_EQ(entries.size(), 2u);  // the walk goes on after the report
    // The failed lookup leaves thirty blanks rather than a shorter line, which keeps the amounts
    // in their columns.
    EXPECT_EQ(Cols(entries[0].line, 33, 62), Blanks(30));
    EXPECT_EQ(Cols(entries[1].line, 33, 62), QString("ROSSETTI SPA").leftJustified(30));
    ASSERT_EQ(messages->Count(), 1);
    // One bad line gives one message and one beep, so the report is not repeated for the good
    // line.
    EXPECT_EQ(archiveBeeps, 1);
    EXPECT_TRUE(messages->Last().text.contains("lettura dati")) << messages->Last().text.toStdString();
}

TEST_F(EnquiryListing, AmountsTooWideForTheirColumnKeepTheLaterColumnsInPlace)
{
    // With two decimals the taxable needs 12 characters for a column of 10, while the VAT needs
    // exactly the 11 it has.
    AddPurchase(3, "05/03/2024", 1, "00070", -12345678.5, "22", -2716049.27, "00111");
    const QString line = ReadRegisterListing(VatRegisterChoice::Purchases, std::nullopt).at(0).line;
    EXPECT_EQ(line.size(), 115);
    // The number ends at column 72 as usual and spreads two places to the left, over the end of
    // the description's columns; it is neither cut nor allowed to push the VAT to the right.
    EXPECT_TRUE(Cols(line, 1, 72).endsWith("-12345678,50"));
    EXPECT_EQ(Cols(line, 80, 90), "-2716049,27");
    EXPECT_EQ(Cols(line, 108, 115), "00000003");
}

TEST_F(EnquiryListing, TheSelectorListsFromItsDateAndLeavesOutIssuedDocuments)
{
    // As plain text "28/02/2024" sorts after "01/03/2024", so this row would wrongly stay in the
    // list if dates were compared as they are written.
    AddPurchase(1, "28/02/2024", 9, "00070", 10, "22", 2.2, "00111");
    // Ids 2 and 3 share a date but have protocols 11 and 10, so the order by protocol differs from
    // the order by id.
    AddPurchase(2, "01/03/2024", 11, "00070", 20, "22", 4.4, "00111");
    AddPurchase(3, "01/03/2024", 10, "00070", 30, "22", 6.6, "00111");
    AddPurchase(4, "15/03/2024", 12, "00070", 40, "22", 8.8, "00111");
    AddSale(5, "01/03/2024", 1, "00060", 100, "22", 22, "00121");
    AddSale(6, "02/03/2024", 2, "00060", 200, "22", 44, "00121", 0, 0, 2);  // from the document issue
    AddSale(7, "03/03/2024", 3, "00060", 300, "22", 66, "00121");
    AddTakings(8, "29/02/2024", "Corrispettivo", 5, "22", 1.1, "00121");
    AddTakings(9, "01/03/2024", "Corrispettivo", 6, "22", 1.32, "00121");
    AddTakings(10, "01/03/2024", "Corrispettivo", 7, "22", 1.54, "00121");

    // Reduces a listing to its registration ids, so that one comparison checks both which rows are
    // listed and their order.
    auto ids = [](const std::vector<ListingEntry>& entries) {
        QStringList out;
        for (const ListingEntry& e : entries) out << e.registrationId;
        return out;
    };
    // In date order, within a date in protocol order.
    EXPECT_EQ(ids(ReadRegisterListing(VatRegisterChoice::Purchases, QString("01/03/2024"))),
              QStringList({"00000003", "00000002", "00000004"}));
    // The start date itself is included (id 5), and id 6 is left out because it came from the
    // document issue.
    EXPECT_EQ(ids(ReadRegisterListing(VatRegisterChoice::Sales, QString("01/03/2024"))),
              QStringList({"00000005", "00000007"}));
    // Takings have no protocol number to order by; the two of the same date come out in the order
    // of their ids.
    EXPECT_EQ(ids(ReadRegisterListing(VatRegisterChoice::Takings, QString("01/03/2024"))),
              QStringList({"00000009", "00000010"}));
    // The view lists the whole year, issued documents included.
    EXPECT_EQ(ids(ReadRegisterListing(VatRegisterChoice::Sales, std::nullopt)),
              QStringList({"00000005", "00000006", "00000007"}));
    EXPECT_EQ(ids(ReadRegisterListing(VatRegisterChoice::Purchases, std::nullopt)).size(), 4);
    // A start date one day after the last purchase is no error: the list is empty and no message
    // appears.
    EXPECT_TRUE(ReadRegisterListing(VatRegisterChoice::Purchases, QString("16/03/2024")).empty());
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(EnquiryListing, AnEmptyOrMissingRegisterListsNothing)
{
    // An archive that exists but holds no rows is a normal state and stays silent, unlike the
    // missing archive below.
    EXPECT_TRUE(ReadRegisterListing(VatRegisterChoice::Takings, std::nullopt).empty());
    EXPECT_EQ(messages->Count(), 0);
    // A register whose archive is gone: the open is reported, nothing listed.
    ASSERT_EQ(VmxKill(Name("ic")), VmxStat::Ok);
    EXPECT_TRUE(ReadRegisterListing(VatRegisterChoice::Takings, QString("01/01/2024")).empty());
    // The text names both the failed operation and the archive, so the user can tell which
    // register could not be opened.
    EXPECT_TRUE(messages->Last().text.contains("apertura file")) << messages->Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages->Last().text.contains("iva corrisp."));
}

TEST_F(EnquiryListing, TheRevisionWindowFollowsTheRegistration)
{
    const Currency zero;
    const Currency fifty = Currency::FromCents(5000);
    // Builds the facts of a registration that was found; a bare {} in the table below stands for
    // one that was not.
    auto facts = [](double flag, double total) {
        return RegistrationFacts{true, flag, Currency::FromDouble(total)};
    };
    const struct {
        VatRegisterChoice reg;
        Currency nonVat;
        RegistrationFacts facts;
        // An empty name means that no window opens.
        const char* window;
        // Whether the selector must rebuild its list afterwards; this is independent of whether a
        // window opened.
        bool relist;
    } cases[] = {
        // An amount outside VAT, whatever the register, flag or taxable.
        {VatRegisterChoice::Purchases, fifty, facts(1, -10), "mcyy2", true},
        {VatRegisterChoice::Takings, fifty, {}, "mcyy2", true},
        {VatRegisterChoice::Purchases, zero, facts(0, 100), "MCFA2", true},
        {VatRegisterChoice::Purchases, zero, facts(0, -100), "MCCA2", true},
        {VatRegisterChoice::Purchases, zero, facts(0, 0), "", true},
        {VatRegisterChoice::Purchases, zero, facts(1, 100), "MCFAW2", true},
        {VatRegisterChoice::Purchases, zero, facts(1, -100), "", true},
        {VatRegisterChoice::Purchases, zero, facts(1, 0), "", true},
        {VatRegisterChoice::Sales, zero, facts(0, 100), "mcfv2", true},
        {VatRegisterChoice::Sales, zero, facts(0, -100), "mccv2", true},
        {VatRegisterChoice::Sales, zero, facts(1, 100), "mcfv2w", true},
        // An unknown flag opens nothing and keeps the list.
        {VatRegisterChoice::Sales, zero, facts(2, 100), "", false},
        {VatRegisterChoice::Takings, zero, {}, "mcco2", true},
        // Gone meanwhile: nothing opens, the list is rebuilt.
        {VatRegisterChoice::Sales, zero, RegistrationFacts{}, "", true},
    };
    // Facts left at {} still open a window for takings and for an amount outside VAT, so those two
    // cases must be decided before the found mark is looked at.
    for (const auto& c : cases) {
        const RevisionChoice choice = ChooseRevisionWindow(c.reg, c.nonVat, c.facts);
        EXPECT_EQ(choice.window, c.window) << int(c.reg) << " " << c.facts.flag << " " << c.facts.totalTaxable.ToDouble();
        EXPECT_EQ(choice.relist, c.relist) << c.window;
    }
}

// A registration can span several rows under one id. The facts add up their taxables, and the sign
// of that sum, not of the first row, tells an invoice from a credit note.
TEST_F(EnquiryListing, TheRegistrationIsJudgedByItsTotalNotByOneRow)
{
    // An invoice with a discount row first: the registration is an invoice.
    AddPurchase(4, "05/03/2024", 7, "00070", -20, "22", -4.4, "00111");
    // Same id as the row above: -20 + 100 = 80, which is the 8000 cents expected below.
    AddPurchase(4, "05/03/2024", 7, "00070", 100, "22", 22, "00112");
    AddPurchase(5, "06/03/2024", 8, "00070", -0.1, "22", -0.02, "00111", 0, 1);
    const RegistrationFacts invoice = ReadRegistrationFacts(VatRegisterChoice::Purchases, "00000004");
    EXPECT_TRUE(invoice.found);
    EXPECT_EQ(invoice.flag, 0);
    EXPECT_EQ(invoice.totalTaxable, Currency::FromCents(8000));
    // Judged by its first row of -20 this would open MCCA2, the window for a negative total.
    EXPECT_EQ(ChooseRevisionWindow(VatRegisterChoice::Purchases, Currency(), invoice).window, "MCFA2");

    const RegistrationFacts withoutAccounts = ReadRegistrationFacts(VatRegisterChoice::Purchases, "00000005");
    EXPECT_EQ(withoutAccounts.flag, 1);
    // -0.1 has no exact binary form; the sum must still be exactly -10 cents.
    EXPECT_EQ(withoutAccounts.totalTaxable, Currency::FromCents(-10));
    EXPECT_FALSE(ReadRegistrationFacts(VatRegisterChoice::Purchases, "00000006").found);
    // Id 4 exists among the purchases, but the search stays within the register it is given.
    EXPECT_FALSE(ReadRegistrationFacts(VatRegisterChoice::Sales, "00000004").found);
}
