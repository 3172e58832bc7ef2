// Document numbers: the proposal from the family's counter, the test of a
// number against every slot of its family (and the sales VAT register for
// invoices and credit notes), the next free number, and the default date.
#include "archive/archive_fixture.h"

#include "documents/DocumentKinds.h"
#include "documents/DocumentNumbering.h"

namespace {

class DocumentNumbering : public ArchiveFixture {
protected:
    // One chain record with number `number` in `slot`, under id `id`.
    void AddDocument(int id, int slot, const std::string& number)
    {
        DocumentRecord record;
        NumberSlot(record, slot) = number;
        DateSlot(record, slot) = "20240105";
        char key[9];
        std::snprintf(key, sizeof key, "%08d", id);
        ASSERT_EQ(WriteRecord("xx", key, record), VmxStat::Ok);
    }

    // A row of the sales VAT register as the sales entry writes it.
    void AddSalesRow(const std::string& rowKey, const std::string& number)
    {
        SalesVatRecord row;
        row.InvoiceNumber = number;
        row.RegistrationId = "00000001";
        ASSERT_EQ(WriteRecord("iv", rowKey, row), VmxStat::Ok);
    }
};

}  // namespace

TEST_F(DocumentNumbering, ProposalIsTheFamilyCounterPlusOne)
{
    SetCounter("bv", 41);
    SetCounter("fv1", 7);
    SetCounter("co1", 3);
    SetCounter("co", 90);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::ReturnNote).Slot), 42);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::DeliveryNote).Slot), 42);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::CreditNote).Slot), 8);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::InternalUnload).Slot), 4);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::OrderConfirmation).Slot), 91);
    EXPECT_EQ(Counter("bv"), 41);  // nothing written
    EXPECT_EQ(beeps, 0);
}

// The counter does not see every number of its family: invoices of the sales
// entry (register only), numbers typed over the counter. The proposal is the
// first free number from the counter plus 1, for the document window and the
// follow-up window alike.
TEST_F(DocumentNumbering, ProposalPassesOverNumbersTakenInTheFamily)
{
    SetCounter("fv1", 0);
    SetCounter("bv", 41);
    SetCounter("co", 9);
    for (const char* n : {"00001", "00002", "00003"}) AddSalesRow(std::string(" ") + n[4], n);
    AddDocument(1, 9, "00004");   // a credit note 4
    AddDocument(2, 8, "00042");   // slot 8 of the delivery-note family
    AddDocument(3, 7, "00043");   // a return note 43
    AddDocument(4, 4, "00010");   // a delivery note: not of the order family
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::AccompanyingInvoice).Slot), 5);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::CreditNote).Slot), 5);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::DeliveryNote).Slot), 44);
    EXPECT_EQ(ProposeDocumentNumber(KindInfo(DocumentKind::OrderConfirmation).Slot), 10);
    EXPECT_EQ(Counter("fv1"), 0);  // nothing written
    EXPECT_EQ(beeps, 0);
}

TEST_F(DocumentNumbering, MissingCounterIsReportedAndProposesNothing)
{
    ASSERT_EQ(VmxDelete(HandlePr, "bc"), VmxStat::Ok);
    EXPECT_EQ(ProposeDocumentNumber(11), std::nullopt);
    EXPECT_EQ(beeps, 1);
}

TEST_F(DocumentNumbering, NumberIsTakenAcrossItsFamily)
{
    AddDocument(1, 7, "00012");   // a return note 12
    AddDocument(2, 6, "00005");   // an invoice 5
    AddDocument(3, 2, "00030");   // an order confirmation 30
    AddDocument(4, 6, "riep.");   // a delivery note taken into a summary invoice
    AddDocument(5, 8, "00015");   // slot 8 belongs to the delivery-note family
    AddSalesRow(" 1", "00020");   // a sales invoice of the first-note window

    struct Case { int slot; int number; bool taken; };
    const Case cases[] = {
        {4, 12, true}, {7, 12, true}, {8, 12, true}, {4, 15, true}, {1, 12, false},
        {6, 5, true}, {9, 5, true}, {4, 5, false},
        {6, 20, true}, {9, 20, true}, {4, 20, false}, {12, 20, false},
        {1, 30, false}, {2, 30, true}, {12, 30, false},
        {6, 6, false},
        {4, 0, true}, {6, 100000, true}, {4, 99999, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentNumberTaken(c.slot, c.number), c.taken) << "slot " << c.slot << " number " << c.number;
}

TEST_F(DocumentNumbering, NextFreeNumberSkipsTheFamilyAndTheSalesRegister)
{
    AddDocument(1, 4, "00012");
    AddDocument(2, 7, "00013");
    AddDocument(3, 4, "00014");
    AddDocument(4, 9, "00021");
    AddSalesRow(" 1", "00022");
    AddSalesRow(" 2", "00023");
    AddDocument(5, 10, "00040");

    VmxHandle xx = 0, iv = 0;
    ASSERT_EQ(VmxOpen(Name("xx"), 0, 3, xx, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(Name("iv"), 0, 3, iv, ArchivePassword), VmxStat::Ok);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 4, 12), 15);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 7, 11), 15);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 6, 20), 24);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 9, 20), 24);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 10, 39), 41);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, iv, 2, 39), 40);
    // Without the register only the documents count.
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, 0, 6, 20), 22);
    EXPECT_TRUE(DocumentNumberTakenOn(xx, iv, 9, 22));
    VmxClose(xx);
    VmxClose(iv);
}

TEST_F(DocumentNumbering, NoFreeNumberAboveTheLast)
{
    AddDocument(1, 4, "99999");
    VmxHandle xx = 0;
    ASSERT_EQ(VmxOpen(Name("xx"), 0, 3, xx, ArchivePassword), VmxStat::Ok);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, 0, 4, 99998), std::nullopt);
    EXPECT_EQ(NextFreeDocumentNumberOn(xx, 0, 4, 99997), 99998);
    VmxClose(xx);
}

TEST_F(DocumentNumbering, MissingSalesRegisterHoldsNoNumber)
{
    AddDocument(1, 6, "00005");
    ASSERT_EQ(VmxKill(Name("iv")), VmxStat::Ok);
    EXPECT_TRUE(DocumentNumberTaken(9, 5));
    EXPECT_FALSE(DocumentNumberTaken(9, 6));
    EXPECT_EQ(beeps, 0);
}

TEST_F(DocumentNumbering, TypedNumberCheck)
{
    AddDocument(1, 7, "00012");
    struct Case { int slot; const char* typed; DocumentNumberCheck check; };
    const Case cases[] = {
        {4, "12", DocumentNumberCheck::Taken},
        {4, "000012", DocumentNumberCheck::Taken},
        {4, "13", DocumentNumberCheck::Free},
        {4, " 13 ", DocumentNumberCheck::Free},
        {1, "12", DocumentNumberCheck::Free},
        {4, "0", DocumentNumberCheck::Taken},
        {4, "", DocumentNumberCheck::Taken},
        {4, "abc", DocumentNumberCheck::Taken},
        {4, "1,5", DocumentNumberCheck::Taken},
        {4, "-3", DocumentNumberCheck::Taken},
        {4, "99999", DocumentNumberCheck::Free},
        {4, "100000", DocumentNumberCheck::TooLarge},
        {4, "99999999999999999999", DocumentNumberCheck::TooLarge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckTypedDocumentNumber(c.slot, QString::fromUtf8(c.typed)), c.check) << c.typed;
}

TEST(DocumentDate, EmptyOrMaskTakesToday)
{
    struct Case { const char* typed; const char* result; };
    const Case cases[] = {
        {"", "15/03/2024"},
        {"__/__/____", "15/03/2024"},
        {"__/__/2024", "15/03/2024"},
        {"01/02/2023", "01/02/2023"},
        {"1_/__/2024", "1_/__/2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultDocumentDate(QString::fromUtf8(c.typed), QStringLiteral("__/__/2024"),
                                      QStringLiteral("15/03/2024")),
                  QString::fromUtf8(c.result))
            << c.typed;
}
