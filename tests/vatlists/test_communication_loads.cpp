// The loads of the communication lists from the VAT registers of a fixture
// year, the excluded-code conflict, and the amounts as the lists show them.
#include "communication_fixture.h"

#include "vatlists/CommunicationLoads.h"

namespace {

CommunicationLoadSettings Settings()
{
    // The codes sit in different positions of their groups, the excluded one at index 3 and the
    // not-shown one in the second field, with the fields before them left empty. A load that
    // looked only at the first field of a group would miss them.
    CommunicationLoadSettings s;
    s.year = QStringLiteral("2013");
    s.codes.excluded[3] = QStringLiteral("08");
    s.codes.notShown2 = QStringLiteral("N1");
    s.codes.reverseCharge1 = QStringLiteral("RC");
    // The same number as the customer of invoice 14. That match gives the row its self-invoice "X"
    // in the issued list.
    s.companyVatNumber = QStringLiteral("09999999999");
    return s;
}

}  // namespace

class CommunicationLoadTest : public CommunicationYearTest {
protected:
    void SetUp() override
    {
        CommunicationYearTest::SetUp();
        Open(HandlePc, "pc");
        Open(HandleIv, "iv");
        Open(HandleIa, "ia");
    }
};

TEST_F(CommunicationLoadTest, IssuedYearGivesOneRowPerRegistrationInItsOwnList)
{
    // Preset to -1, so that Ok can only have been written by the load.
    VmxStatus status = -1;
    const IssuedCommunicationLoad load = LoadIssuedFromRegister(HandleIv, HandlePc, Settings(), &status);
    EXPECT_EQ(status, VmxStat::Ok);

    struct Expected {
        const char* tag; const char* name; const char* vat; const char* cf; const char* date; const char* number;
        const char* taxable; const char* tax; const char* notShown; const char* self;
    };
    // Number order; within number 1 the registrations in the order of their first row.
    const Expected fe[] = {
        {"00101", "Rossi && Figli", "01234567890", "", "10/03/2013", "1", "1250", "275", "", ""},
        {"00102", "Mario Bianchi", " ", "BNCMRA80A01H501U", "10/03/2013", "1", "40", "8", "", ""},
        {"00102", "Mario Bianchi", " ", "BNCMRA80A01H501U", "10/03/2013", "12", "171", "37", "", ""},
        {"00104", "Ditta Prova", "09999999999", "", "10/03/2013", "14", "300", "66", "", "X"},
        {"00101", "Rossi && Figli", "01234567890", "", "10/03/2013", "15", "100", "-5", "", ""},
        {"00101", "Rossi && Figli", "01234567890", "", "10/03/2013", "16", "80", "1", "X", ""},
    };
    // Fatal, because the loop below indexes load.invoices by the length of the expected table.
    ASSERT_EQ(load.invoices.size(), std::size(fe));
    for (std::size_t i = 0; i < std::size(fe); ++i) {
        const CommunicationFeRow& r = load.invoices[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.accountCode, fe[i].tag);
        // Names come with the ampersand doubled, the form that Qt texts with mnemonics show as a
        // single one.
        EXPECT_EQ(r.name, QString::fromUtf8(fe[i].name));
        // A missing VAT number is one blank, while a missing tax code is an empty text. The
        // comparison is exact, so the two are not interchangeable.
        EXPECT_EQ(r.vatNumber, fe[i].vat);
        EXPECT_EQ(r.taxCode, fe[i].cf);
        EXPECT_EQ(r.registrationDate, fe[i].date);
        EXPECT_EQ(r.number, fe[i].number);
        EXPECT_EQ(r.taxable, fe[i].taxable);
        // The tax keeps its own sign: invoice 15 has taxable 100 with VAT -5 and still stays among
        // the invoices.
        EXPECT_EQ(r.vat, fe[i].tax);
        EXPECT_EQ(r.vatNotShown, fe[i].notShown);
        EXPECT_EQ(r.selfInvoice, fe[i].self);
        EXPECT_EQ(r.rental, "");
        // Empty marks a row that came from the register; the issued rows typed by hand carry "1"
        // here.
        EXPECT_EQ(r.registerMark, "");
    }
    // Raised by invoice 16, which is marked as VAT not shown and yet has a VAT of 1. The row is
    // kept and the flag reports the contradiction.
    EXPECT_TRUE(load.vatNotShownWithVat);

    // The credit note numbered like invoice 1 is a row of its own, in NE only.
    ASSERT_EQ(load.creditNotes.size(), 1u);
    const CommunicationNeRow& ne = load.creditNotes[0];
    EXPECT_EQ(ne.accountCode, "00101");
    EXPECT_EQ(ne.number, "1");
    EXPECT_EQ(ne.registrationDate, "20/03/2013");
    EXPECT_EQ(ne.taxable, "-1000");
    EXPECT_EQ(ne.vat, "-220");
    EXPECT_EQ(ne.registerMark, "");
}

TEST_F(CommunicationLoadTest, ReceivedYearGivesOneRowPerRegistrationWithItsFlags)
{
    const ReceivedCommunicationLoad load = LoadReceivedFromRegister(HandleIa, HandlePc, Settings());
    // Protocol 2's supplier has no VAT number: no row.
    ASSERT_EQ(load.invoices.size(), 2u);
    const CommunicationFrRow& a = load.invoices[0];
    EXPECT_EQ(a.accountCode, "00201");
    EXPECT_EQ(a.name, "Fornitore Uno");
    EXPECT_EQ(a.vatNumber, "11111111111");
    EXPECT_EQ(a.registrationDate, "12/04/2013");
    EXPECT_EQ(a.taxable, "1250");
    EXPECT_EQ(a.vat, "275");
    EXPECT_EQ(a.protocol, "1");
    EXPECT_EQ(a.invoiceNumber, "A/17");
    // Joined, the three cells are empty only if each of them is.
    EXPECT_EQ(a.vatNotShown + a.reverseCharge + a.selfInvoice, "");
    const CommunicationFrRow& b = load.invoices[1];
    EXPECT_EQ(b.protocol, "3");
    EXPECT_EQ(b.reverseCharge, "X");
    EXPECT_EQ(b.selfInvoice, "X");
    // Raised by protocol 3, which is both reverse charge and self-invoice. The load keeps such a
    // row and reports it, whereas the check of a received invoice typed by hand refuses the pair.
    EXPECT_TRUE(load.reverseChargeSelfInvoice);
    EXPECT_FALSE(load.vatNotShownWithVat);

    ASSERT_EQ(load.creditNotes.size(), 2u);
    EXPECT_EQ(load.creditNotes[0].protocol, "1");
    EXPECT_EQ(load.creditNotes[0].invoiceNumber, "NC 3");
    EXPECT_EQ(load.creditNotes[0].taxable, "-1000");
    EXPECT_EQ(load.creditNotes[0].vat, "-220");
    EXPECT_EQ(load.creditNotes[1].protocol, "4");
    EXPECT_EQ(load.creditNotes[1].taxable, "0");  // -0,40: no "-0"
    EXPECT_EQ(load.creditNotes[1].vat, "0");
}

TEST_F(CommunicationLoadTest, OtherYearsAndExcludedCodesLeaveRowsOut)
{
    CommunicationLoadSettings s = Settings();
    s.year = QStringLiteral("2012");
    const IssuedCommunicationLoad old = LoadIssuedFromRegister(HandleIv, HandlePc, s);
    ASSERT_EQ(old.invoices.size(), 1u);
    // Invoice 17 is absent from the 2013 list, so the year setting separates the two loads in both
    // directions.
    EXPECT_EQ(old.invoices[0].number, "17");
    EXPECT_TRUE(old.creditNotes.empty());

    // Excluding "22" (lower-case "n1" too) leaves invoice 14's excluded-free rows out and invoice 1 at its "10" row.
    s = Settings();
    // Drops the "08" that Settings() excludes. A different set of invoice 14's rows now counts,
    // and its taxable is 700 instead of 300.
    s.codes.excluded = {};
    s.codes.excluded[0] = QStringLiteral("22");
    // Position 11 works like position 0, and case is ignored when rows are left out: invoice 16,
    // marked through "N1", disappears.
    s.codes.excluded[11] = QStringLiteral("n1");
    const IssuedCommunicationLoad load = LoadIssuedFromRegister(HandleIv, HandlePc, s);
    ASSERT_EQ(load.invoices.size(), 2u);
    EXPECT_EQ(load.invoices[0].number, "1");
    // Of the full 1250 and 275, the excluded rows carried 1000 and 220, which leaves 250 and 55.
    // An invoice is reduced row by row and goes only when no row is left.
    EXPECT_EQ(load.invoices[0].taxable, "250");
    EXPECT_EQ(load.invoices[0].vat, "55");
    EXPECT_EQ(load.invoices[1].number, "14");
    EXPECT_EQ(load.invoices[1].taxable, "700");
    EXPECT_TRUE(load.creditNotes.empty());
}

TEST_F(CommunicationLoadTest, ClosedRegisterLoadsNothingAndSaysSo)
{
    // Preset to Ok, the reverse of the first test, so that the check fails if the load leaves the
    // status untouched. Handle 0 is passed in place of an opened register.
    VmxStatus status = VmxStat::Ok;
    const IssuedCommunicationLoad load = LoadIssuedFromRegister(0, HandlePc, Settings(), &status);
    EXPECT_NE(status, VmxStat::Ok);
    EXPECT_TRUE(load.invoices.empty());
    EXPECT_TRUE(load.creditNotes.empty());
}

TEST(CommunicationAmounts, WholeEurosTruncatedFromCents)
{
    struct Case { std::vector<double> parts; const char* plain; const char* negative; };
    // Parts are added in cents and cut to whole euros once, at the end: 100.02 + 50.19 + 20.79 is
    // 17100 cents, so 171, while cutting each part first would give 170. The cut goes towards
    // zero, so -1000.50 gives -1000 and -0.5 gives 0 without a sign.
    const Case cases[] = {
        {{100.02, 50.19, 20.79}, "171", "-171"},
        {{1234.99}, "1234", "-1234"},
        {{0.99}, "0", "0"},
        {{-0.5}, "0", "0"},
        {{-1000.50}, "-1000", "-1000"},
        {{50}, "50", "-50"},
        {{0.1, 0.2, 0.7}, "1", "-1"},
        {{std::numeric_limits<double>::quiet_NaN(), 5}, "5", "-5"},
    };
    for (const Case& c : cases) {
        std::int64_t cents = 0;
        // A part that is not a number counts as 0 cents, so the last case still adds up to 5.
        for (double p : c.parts) cents += CommunicationCents(p);
        EXPECT_EQ(CommunicationEuros(cents), c.plain) << c.plain;
        // The minus is put on the size of the amount, not by flipping its sign: -1000.50 stays
        // "-1000" here too.
        EXPECT_EQ(CommunicationNegativeEuros(cents), c.negative) << c.negative;
    }
    // Leading zeros go, but one digit stays: all zeros and an empty text both give "0".
    EXPECT_EQ(CommunicationNumberText("00012"), "12");
    EXPECT_EQ(CommunicationNumberText("00000"), "0");
    EXPECT_EQ(CommunicationNumberText(""), "0");
}

TEST(CommunicationCodes, ExcludedCodeConflictsOnlyWithMarkingCodes)
{
    CommunicationVatCodes codes;
    // With every code empty there is no conflict, so empty fields on both sides do not count as
    // equal codes.
    EXPECT_FALSE(ExcludedCodesConflict(codes));
    codes.excluded[0] = QStringLiteral("08");
    codes.excluded[1] = QStringLiteral("08");
    codes.notShown1 = QStringLiteral("N1");
    codes.reverseCharge1 = QStringLiteral("N1");
    // A code repeated within the excluded group, or within the marking group, is allowed. Only a
    // code found in both groups conflicts.
    EXPECT_FALSE(ExcludedCodesConflict(codes));
    for (QString CommunicationVatCodes::*marking : {&CommunicationVatCodes::notShown1, &CommunicationVatCodes::notShown2,
                                                    &CommunicationVatCodes::reverseCharge1,
                                                    &CommunicationVatCodes::reverseCharge2}) {
        // A fresh copy for each turn, so that only one marking field holds "08" and each of the
        // four is proved by itself.
        CommunicationVatCodes c = codes;
        c.*marking = QStringLiteral("08");
        EXPECT_TRUE(ExcludedCodesConflict(c));
    }
    codes.excluded[5] = QStringLiteral("n1");  // compared exactly: no conflict with "N1"
    EXPECT_FALSE(ExcludedCodesConflict(codes));
}
