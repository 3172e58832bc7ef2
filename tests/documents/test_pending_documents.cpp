// The pending documents of the chains and the list of issued documents,
// without a window, on a fixture of chains at every step.
#include "summary_invoice_fixture.h"

#include "documents/ELDOCList.h"
#include "documents/PendingDocuments.h"
#include "platform/SheetControl.h"

namespace {

// Fills the archive with ten document chains stopped at various steps and checks which of them the
// pending lists and the issued lists show. One DocumentRecord holds a whole chain: a filled number
// slot is a document issued, and the later slots decide whether it still waits. The lists read
// what PutNote stored, so hiding or adding records changes what later calls in the same test
// return. The expected totals and counts follow from these ten records, and a new chain here can
// shift them in the tests below.
class DocumentListsTest : public SummaryInvoiceTest {
protected:
    void SetUp() override
    {
        SummaryInvoiceTest::SetUp();
        AddAccount("00063", "BIANCHI & FIGLI", "c", "00001", "", "");
        // The account and the amount of 100 are set before fill runs, so a chain states only what
        // differs and may override both, as 00000007 does with account 00999 and amount 0.
        auto chain = [](const char* id, auto fill) {
            DocumentRecord r;
            r.AccountCode = "00060";
            r.GoodsAmountTotal = 100;
            fill(r);
            PutNote(id, r);
        };
        // Offers: one alone, one followed by an order confirmation, one by
        // a delivery note.
        chain("00000001", [](DocumentRecord& r) { r.NumberSlot1 = "00001"; r.DateSlot1 = "20240301"; });
        // An order confirmation does not take the offer off its list: this chain shows in both
        // lists, and its 1.234,50 counts in both totals.
        chain("00000002", [](DocumentRecord& r) {
            r.NumberSlot1 = "00002"; r.DateSlot1 = "20240302";
            r.NumberSlot2 = "00001"; r.DateSlot2 = "20240303";
            r.GoodsAmountTotal = 1234.5;
        });
        // The delivery note in slot 4 takes this chain out of the offers, even though slot 2 was
        // skipped.
        chain("00000003", [](DocumentRecord& r) {
            r.NumberSlot1 = "00003"; r.DateSlot1 = "20240303";
            r.NumberSlot4 = "00005"; r.DateSlot4 = "20240304";
        });
        // Delivery notes: invoiced, in a summary invoice, taken off the
        // lists, of an account no longer there with no amount, of a name
        // with "&".
        chain("00000004", [](DocumentRecord& r) {
            r.NumberSlot4 = "00006"; r.DateSlot4 = "20240305";
            r.NumberSlot6 = "00010"; r.DateSlot6 = "20240306";
        });
        chain("00000005", [](DocumentRecord& r) {
            r.NumberSlot4 = "00007"; r.DateSlot4 = "20240305";
            r.NumberSlot6 = "riep."; r.DateSlot6 = "20240306"; r.SummaryInvoiceNumber = "00011";
        });
        chain("00000006", [](DocumentRecord& r) { r.NumberSlot4 = "00008"; r.DateSlot4 = "20240305"; r.HiddenFromPending = 1; });
        chain("00000007", [](DocumentRecord& r) {
            r.NumberSlot4 = "00009"; r.DateSlot4 = "20240306"; r.AccountCode = "00999"; r.GoodsAmountTotal = 0;
        });
        chain("00000008", [](DocumentRecord& r) {
            r.NumberSlot4 = "00042"; r.DateSlot4 = "20240307"; r.AccountCode = "00063";
            r.ConversionFlag = 1; r.ConversionFactor = 2;  // a delivery note shows its goods total as stored
        });
        // Supplier orders: one open in another currency, one received.
        chain("00000009", [](DocumentRecord& r) {
            r.NumberSlot10 = "00001"; r.DateSlot10 = "20240308"; r.AccountCode = "00070";
            // A supplier order is shown converted, 100 x 1,5 = 150,00, unlike delivery note
            // 00000008, whose factor of 2 leaves its 100,00 alone.
            r.ConversionFlag = 1; r.ConversionFactor = 1.5;
        });
        chain("00000010", [](DocumentRecord& r) {
            r.NumberSlot10 = "00002"; r.DateSlot10 = "20240308"; r.AccountCode = "00070";
            // Filling slot 11 is what ends the wait of a supplier order.
            r.NumberSlot11 = "00002"; r.DateSlot11 = "20240309";
        });
    }
};

TEST_F(DocumentListsTest, EachListShowsTheDocumentsWaitingForTheirNextStep)
{
    struct Case {
        PendingList list;
        QStringList lines;
        QString total;
    };
    // A line has 73 characters: the number right-aligned in 5, a blank, the date in 10, a blank,
    // the name padded to 30, the amount right-aligned in 14, four blanks and the id in 8.
    const QString rossi = QStringLiteral("ROSSI MARIO SRL").leftJustified(30);
    const std::vector<Case> cases{
        {PendingList::Offers,
         {"    1 01/03/2024 " + rossi + "        100,00    00000001",
          "    2 02/03/2024 " + rossi + "      1.234,50    00000002"},
         "1.334,50"},
        {PendingList::OrderConfirmations, {"    1 03/03/2024 " + rossi + "      1.234,50    00000002"}, "1.234,50"},
        {PendingList::DeliveryNotes,
         {"    5 04/03/2024 " + rossi + "        100,00    00000003",
          "    9 06/03/2024 " + QString(30, ' ') + QString(14, ' ') + "    00000007",
          "   42 07/03/2024 " + QStringLiteral("BIANCHI & FIGLI").leftJustified(30) + "        100,00    00000008"},
         "200,00"},
        {PendingList::SupplierOrders,
         {"    1 08/03/2024 " + QStringLiteral("ROSSETTI SPA").leftJustified(30) + "        150,00    00000009"},
         "150,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PendingListOf(c.list).caption);
        const PendingDocuments p = ListPendingDocuments(c.list);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(PendingTotalText(p.total), c.total);
        // The id is read back from the line text, which must also work for 00000007, where name
        // and amount are both blank.
        for (const QString& line : p.lines) EXPECT_EQ(PendingDocumentIdOfLine(line).size(), 8);
    }
    // A zero total is written out, whereas a zero amount inside a line is left blank.
    EXPECT_EQ(PendingTotalText(Currency()), "0,00");
    EXPECT_TRUE(PendingListOf(PendingList::SupplierOrders).supplier);
    EXPECT_EQ(PendingDocumentsHeading(true), " N. e data        Fornitore                           Importo");
}

TEST_F(DocumentListsTest, ADocumentTakenOffLeavesEveryListAndKeepsEverythingElse)
{
    const DocumentRecord before = Stored("00000002");
    // The unknown id 00000077 must neither make the call fail nor create a record.
    ASSERT_EQ(HidePendingDocuments({"00000002", "00000003", "00000077"}), 0);
    DocumentRecord after = Stored("00000002");
    EXPECT_EQ(after.HiddenFromPending, 1);
    // With the flag put back to 0 the whole records can be compared, so a change to another field
    // would show.
    after.HiddenFromPending = 0;
    EXPECT_EQ(after, before);
    EXPECT_EQ(ListPendingDocuments(PendingList::Offers).lines.size(), 1u);
    EXPECT_TRUE(ListPendingDocuments(PendingList::OrderConfirmations).lines.isEmpty());
    EXPECT_EQ(ListPendingDocuments(PendingList::DeliveryNotes).lines.size(), 2u);
    EXPECT_EQ(Documents().count("00000077"), 0u);
    // The list of issued documents still finds them.
    EXPECT_EQ(ListIssuedDocumentsOfType(IssuedDocumentKinds()[1], true, "", "").size(), 1u);
}

TEST_F(DocumentListsTest, TheIssuedListShowsTotalsAndTransportAndLeavesSummarisedNotesOutOfInvoices)
{
    DocumentRecord invoice;
    invoice.NumberSlot6 = "00042";
    invoice.DateSlot6 = "20240310";
    invoice.AccountCode = "00060";
    invoice.GoodsAmountTotal = 1500;
    // The document total adds up the summary slots: 1000 + 220 + 500,50 + 20,02 = 1.740,52. The
    // goods amount of 1500 comes from its own field and need not match the taxable sum.
    invoice.VatSummaryTaxable[22] = 1000;
    invoice.VatSummaryVat[22] = 220;
    invoice.VatSummaryTaxable[4] = 500.5;
    invoice.VatSummaryVat[4] = 20.02;
    invoice.ShipStartDate = "20240311";
    invoice.ShipCarrierName = "CORRIERE";
    invoice.ShipPackageCount = 3;
    invoice.ShipGrossWeight = 1234.56;
    PutNote("00000020", invoice);
    DocumentRecord vatApart = invoice;
    vatApart.NumberSlot6 = "00043";
    vatApart.DateSlot6 = "20240320";
    // With this flag the total leaves out the 240,02 of VAT and shows 1.500,50.
    vatApart.SingleVatFlag = 1;
    // A date of underscores gives an empty text, as do the zero package count and weight below.
    vatApart.ShipStartDate = "________";
    vatApart.ShipPackageCount = 0;
    vatApart.ShipGrossWeight = 0;
    PutNote("00000021", vatApart);

    const IssuedDocumentKind& invoices = IssuedDocumentKinds()[4];
    // The kind is picked by its position, so a reordered table stops the test here instead of
    // failing on figures further down.
    ASSERT_EQ(QString::fromUtf8(invoices.caption), "Fattura vendita");
    const std::vector<IssuedDocumentRow> all = ListIssuedDocumentsOfType(invoices, true, "", "");
    // Slot 6 of the chains: 00010, 00042, 00043; "riep." stays out.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0][0], "10");
    const IssuedDocumentRow expected{"42", "10/03/2024", "ROSSI MARIO SRL", "", "1.500,00", "1.740,52",
                                     "11/03/2024", "CORRIERE", "3", "1234,6"};
    EXPECT_EQ(all[1], expected);
    EXPECT_EQ(all[2][5], "1.500,50");
    EXPECT_EQ(all[2][6], "");
    EXPECT_EQ(all[2][8], "");
    EXPECT_EQ(all[2][9], "");
    // A period, both ends included; a period the wrong way round lists nothing.
    EXPECT_EQ(ListIssuedDocumentsOfType(invoices, false, "20240306", "20240310").size(), 2u);
    EXPECT_TRUE(ListIssuedDocumentsOfType(invoices, false, "20240320", "20240301").empty());
    // The delivery notes list still shows the summarised note.
    EXPECT_EQ(ListIssuedDocumentsOfType(IssuedDocumentKinds()[2], true, "", "").size(), 6u);

    SheetControl sheet;
    WriteIssuedDocumentsSheet(sheet, all);
    EXPECT_EQ(sheet.Data().KindAt(1, 5), SheetCell::Text);
    EXPECT_EQ(sheet.CellText(1, 3), "Ragione sociale");
    EXPECT_EQ(sheet.Data().KindAt(3, 1), SheetCell::Text);
    // The headings take row 1, so all[1] lands in row 3, and field k of a row lands in column k +
    // 1. The number 42 stays text although it looks numeric.
    EXPECT_EQ(sheet.CellText(3, 1), "42");
    double value = 0;
    ASSERT_TRUE(sheet.Data().NumberAt(3, 6, value));
    EXPECT_DOUBLE_EQ(value, 1740.52);
    ASSERT_TRUE(sheet.Data().NumberAt(3, 10, value));
    // The sheet is filled from the row texts, so it holds the weight rounded to 1234,6 and not the
    // stored 1234.56.
    EXPECT_DOUBLE_EQ(value, 1234.6);
    EXPECT_EQ(sheet.Data().NumberFormat(3, 5), "#.##0,00");
    EXPECT_EQ(sheet.Data().NumberFormat(3, 9), "#.##0");
    EXPECT_EQ(sheet.Data().NumberFormat(3, 10), "#.##0,0");
    // An empty text leaves the cell empty rather than 0.
    EXPECT_EQ(sheet.Data().KindAt(4, 9), SheetCell::Empty);
    EXPECT_EQ(sheet.ActiveRow(), 1);
    EXPECT_EQ(sheet.ActiveCol(), 1);

    SheetControl empty;
    WriteIssuedDocumentsSheet(empty, {});
    // Without rows the ten headings are still written.
    EXPECT_EQ(empty.LastRow(), 1);
    EXPECT_EQ(empty.LastCol(), 10);
}

}  // namespace
