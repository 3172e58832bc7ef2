// The next document of a chain and the cancellation of a document: a
// delivery note followed by its invoice, an order confirmation followed by
// its delivery note, and cancellations that give the stock, the register
// rows and the due dates back.
#include "registration_fixture.h"

#include "documents/DocumentPosting.h"

namespace {

// Registers documents in a test archive, continues them with RegisterFollowUp, takes them back
// with CancelDocument and compares the stored records after each step. A chain lives in one
// document record, where each kind writes its number into its own slot. A follow-up therefore
// keeps the key of its source, and a cancellation empties just the slot of the document named,
// deleting the record once no other number is left in it. Articles, movements, VAT rows and due
// dates are checked alongside, since they have to change together with the record.
class ChainTest : public RegistrationTest {
protected:
    // A delivery note 7 to ROSSI MARIO SRL: 3 x A1 at 12,50 (VAT 22),
    // 2 x A2 at 7,00 (exempt); total 59,75.
    QString DeliveryNote(DocumentKind kind = DocumentKind::DeliveryNote, int number = 7)
    {
        // The kind is a parameter because the same two lines also serve as an offer or an order
        // confirmation. The key returned stays valid for the later documents of the chain.
        DocumentDraft d = Draft(kind, number, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 3, 12.5, "22");
        Line(d, 2, "A2", 2, 7, "0");
        // 37.50 plus 8.25 of VAT for A1 and 14.00 exempt for A2 make the 59.75 expected as the due
        // date amount.
        Summarise(d);
        const DocumentRegistrationResult r = Register(d);
        EXPECT_TRUE(r.written);
        return r.documentKey;
    }

    static FollowUpInput FollowUp(const QString& key, FollowUpKind kind, int number)
    {
        // Numbers and dates arrive as the operator types them, with a decimal comma and day first;
        // the record stores 12.5 and "20240320". With transportBy at 1 the carrier name given here
        // must not be stored.
        FollowUpInput in;
        in.sourceDocumentKey = key;
        in.kind = kind;
        in.number = number;
        in.dateText = QStringLiteral("20/03/2024");
        in.transportBy = 1;
        in.carriageTerms = 2;
        in.carrierName = QStringLiteral("non tenuto");
        in.packageCount = QStringLiteral("3");
        in.netWeight = QStringLiteral("12,5");
        in.startDate = QStringLiteral("20/03/2024");
        in.startTime = QStringLiteral("09.30");
        in.note = QStringLiteral("Fattura differita");
        return in;
    }

    static DocumentRegistrationResult Follow(const FollowUpInput& in)
    {
        return RegisterFollowUp(in, [](int, int) { return false; });
    }
};

TEST_F(ChainTest, ADeliveryNoteFollowedByItsInvoice)
{
    const QString key = DeliveryNote();
    const auto movementsOfNote = Movements();
    ASSERT_EQ(movementsOfNote.size(), 2u);

    const DocumentRegistrationResult r = Follow(FollowUp(key, FollowUpKind::DeferredInvoice, 21));
    ASSERT_TRUE(r.written) << r.status;
    // The invoice is added to the record of the note instead of getting one of its own.
    EXPECT_EQ(r.documentKey, key);
    const DocumentRecord x = Documents().at(key.toStdString());
    // Slot 4 holds the number of the delivery note and slot 6 that of the invoice, side by side in
    // the same record.
    EXPECT_EQ(x.NumberSlot4, "00007");
    EXPECT_EQ(x.NumberSlot6, "00021");
    EXPECT_EQ(x.DateSlot6, "20240320");
    // 0 marks a deferred invoice; the accompanying invoice further down is stored with 1 and the
    // summary invoice with 2.
    EXPECT_EQ(x.InvoiceKind, 0);
    // The same id is on the VAT rows below and ties them to this document.
    EXPECT_EQ(x.SalesRegistrationId, r.VatRegistrationId.toStdString());
    EXPECT_EQ(x.ShipTransportBy, 1);
    EXPECT_EQ(x.ShipCarriageTerms, 2);
    EXPECT_EQ(x.ShipCarrierName, "");  // not by carrier
    EXPECT_EQ(x.ShipPackageCount, 3);
    EXPECT_DOUBLE_EQ(x.ShipNetWeight, 12.5);
    EXPECT_EQ(x.ShipStartDate, "20240320");
    EXPECT_EQ(x.NoteLine, "Fattura differita");
    // A deferred invoice moves no goods: the note's movements stay as they were.
    EXPECT_EQ(Movements(), movementsOfNote);
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 3);
    // Rows of the stored summary, the due date of its total.
    const auto rows = VatRows();
    // One row for each VAT code of the note, "22" and "0".
    ASSERT_EQ(rows.size(), 2u);
    for (const SalesVatRecord& v : rows) {
        EXPECT_EQ(v.InvoiceNumber, "00021");
        EXPECT_EQ(v.InvoiceDate, "20/03/2024");
        EXPECT_EQ(v.CustomerCode, "00060");
        EXPECT_EQ(v.RegistrationId, x.SalesRegistrationId);
        EXPECT_DOUBLE_EQ(v.OriginMark, 2);
    }
    const auto due = DueDates();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_DOUBLE_EQ(due[0].Amount, 59.75);
    EXPECT_EQ(due[0].DocumentNumber, "00021");
    EXPECT_EQ(Counter("fv1"), 21);

    // The same source again is refused, nothing written.
    const DocumentRegistrationResult again = Follow(FollowUp(key, FollowUpKind::DeferredInvoice, 22));
    // Slot 6 is already filled, so a new number makes no difference. A second invoice would
    // overwrite the first one's number and bill the goods twice.
    ASSERT_TRUE(again.refusal.has_value());
    EXPECT_EQ(again.refusal->text, "Non è possibile emettere il documento selezionato");
    EXPECT_EQ(VatRows().size(), 2u);
}

TEST_F(ChainTest, AnOrderConfirmationFollowedByItsDeliveryNoteReleasesTheCommittedQuantity)
{
    const QString key = DeliveryNote(DocumentKind::OrderConfirmation, 3);
    // An order confirmation reserves goods without moving them: the stock of 10 stays and 3
    // committed leave 7 available.
    EXPECT_DOUBLE_EQ(Article("A1").CommittedQuantity, 3);
    EXPECT_DOUBLE_EQ(Article("A1").AvailableQuantity, 7);
    const DocumentRegistrationResult r = Follow(FollowUp(key, FollowUpKind::DeliveryNote, 8));
    ASSERT_TRUE(r.written);
    const ArticleRecord a = Article("A1");
    // The delivery turns the reservation into an unloading. Committed falls from 3 to 0 while
    // stock falls from 10 to 7, so the available quantity stays at 7. Without the release the 3
    // pieces would be subtracted twice and leave 4.
    EXPECT_DOUBLE_EQ(a.CommittedQuantity, 0);
    EXPECT_DOUBLE_EQ(a.UnloadQuantity, 3);
    EXPECT_DOUBLE_EQ(a.StockQuantity, 7);
    EXPECT_DOUBLE_EQ(a.AvailableQuantity, 7);
    const DocumentRecord x = Documents().at(key.toStdString());
    EXPECT_EQ(x.NumberSlot2, "00003");
    EXPECT_EQ(x.NumberSlot4, "00008");
    EXPECT_EQ(Movements().at(x.LineMovementKeys[1]).MovementType, "sc");
    EXPECT_EQ(Counter("bv"), 8);

    // Cancelling the delivery note gives the quantity back to the
    // confirmation; the confirmation can then be cancelled as well.
    const DocumentCancellationResult c = CancelDocument(key, QStringLiteral("bv"), 8);
    ASSERT_TRUE(c.written);
    EXPECT_FALSE(c.recordDeleted);
    EXPECT_DOUBLE_EQ(Article("A1").CommittedQuantity, 3);
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 10);
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Documents().at(key.toStdString()).NumberSlot4, "");
    // Slot 2 was the last number in the record, so this time the record goes too, along with the
    // reservation.
    const DocumentCancellationResult c2 = CancelDocument(key, QStringLiteral("co"), 3);
    ASSERT_TRUE(c2.written);
    EXPECT_TRUE(c2.recordDeleted);
    EXPECT_DOUBLE_EQ(Article("A1").CommittedQuantity, 0);
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(Counter("bv"), 8);  // no counter is handed back
}

TEST_F(ChainTest, AnAccompanyingInvoiceFromAnOfferWritesRowsAndMovements)
{
    const QString key = DeliveryNote(DocumentKind::Offer, 2);
    EXPECT_TRUE(Movements().empty());
    const DocumentRegistrationResult r = Follow(FollowUp(key, FollowUpKind::AccompanyingInvoice, 30));
    ASSERT_TRUE(r.written);
    const DocumentRecord x = Documents().at(key.toStdString());
    EXPECT_EQ(x.InvoiceKind, 1);
    // The offer moved no goods, so this invoice unloads both lines itself, unlike a deferred
    // invoice issued from a delivery note.
    EXPECT_EQ(Movements().size(), 2u);
    EXPECT_EQ(VatRows().size(), 2u);
    EXPECT_DOUBLE_EQ(Article("A1").CommittedQuantity, 0);  // an offer commits nothing
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 7);
}

TEST_F(ChainTest, AGoodsReceiptFromASupplierOrderLowersTheOrderedQuantity)
{
    DocumentDraft d = Draft(DocumentKind::SupplierOrder, 4, "ROSSETTI SPA");
    Line(d, 1, "A1", 6, 2.5, "22");
    d.Lines[2].Code = "**";
    d.Lines[2].Description = "seguito";
    Line(d, 3, "A2", 0, 0, "0");
    d.Lines[3].Amount = 3;  // a value without quantity
    const DocumentRegistrationResult order = Register(d);
    ASSERT_TRUE(order.written);
    EXPECT_DOUBLE_EQ(Article("A1").OrderedQuantity, 6);
    const DocumentRegistrationResult r = Follow(FollowUp(order.documentKey, FollowUpKind::GoodsReceipt, 9));
    ASSERT_TRUE(r.written);
    const ArticleRecord a1 = Article("A1");
    // The order had raised the ordered quantity to 6. The receipt takes those 6 off and books them
    // as loaded.
    EXPECT_DOUBLE_EQ(a1.OrderedQuantity, 0);
    EXPECT_DOUBLE_EQ(a1.LoadQuantity, 6);
    EXPECT_DOUBLE_EQ(a1.LastPurchasePrice, 2.5);
    // The date comes from the receipt, not from the order it follows.
    EXPECT_EQ(a1.LastPurchaseDate, "20240320");
    EXPECT_DOUBLE_EQ(Article("A2").LastPurchasePrice, 0);  // no quantity: price kept
    // The amount of 3 is added to the load value although no quantity came with it.
    EXPECT_DOUBLE_EQ(Article("A2").LoadValue, 3);
    EXPECT_EQ(Movements().size(), 2u);  // the text line moves nothing
    EXPECT_EQ(Counter("bc"), 9);
}

TEST_F(ChainTest, AFollowUpOfASourceCancelledMeanwhileStopsWithAMessage)
{
    const QString key = DeliveryNote(DocumentKind::Offer, 2);
    // The offer was the only document in its record, so the cancellation deletes the record and
    // the key leads nowhere.
    ASSERT_TRUE(CancelDocument(key, QStringLiteral("of"), 2).written);
    const DocumentRegistrationResult r = Follow(FollowUp(key, FollowUpKind::DeliveryNote, 5));
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "Il documento precedente non risulta più registrato");
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    // The refusal comes before a number is taken, so the counter is untouched.
    EXPECT_EQ(Counter("bv"), 0);
}

TEST_F(ChainTest, AFollowUpInvoiceOfZeroIsRefused)
{
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 1, "ROSSI MARIO SRL");
    // A price of 0 is accepted on a delivery note, which is registered normally; the refusal
    // concerns the invoice that would follow it.
    Line(d, 1, "A1", 1, 0, "22");
    const DocumentRegistrationResult note = Register(d);
    ASSERT_TRUE(note.written);
    const DocumentRegistrationResult r = Follow(FollowUp(note.documentKey, FollowUpKind::DeferredInvoice, 1));
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "Il documento precedente ha per importo totale zero");
}

TEST_F(ChainTest, CancellingAnInvoiceRestoresStockAndDeletesRowsAndDueDates)
{
    DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 12, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 3, 12.5, "22");
    d.Lines[2].Code = "*";
    Line(d, 4, "A2", 2, 7, "0");  // after an empty line
    Summarise(d);
    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.written);
    // A due date of another document of the customer stays.
    CustomerDueDateRecord other;
    // Same customer as the invoice but another document number, so deleting due dates by account
    // alone would take this one as well.
    other.AccountCode = "00060";
    other.DocumentNumber = "00099";
    ASSERT_EQ(WriteRecord("sd", "00000900", other), VmxStat::Ok);
    const ArticleRecord a1 = Article("A1");
    EXPECT_DOUBLE_EQ(a1.StockQuantity, 7);

    const DocumentCancellationResult c = CancelDocument(r.documentKey, QStringLiteral("fv"), 12);
    ASSERT_TRUE(c.written);
    EXPECT_TRUE(c.recordDeleted);
    EXPECT_TRUE(c.missingMovements.isEmpty());
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_TRUE(VatRows().empty());
    const auto due = DueDates();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].DocumentNumber, "00099");
    for (const char* code : {"A1", "A2"}) {
        const ArticleRecord a = Article(code);
        EXPECT_DOUBLE_EQ(a.UnloadQuantity, 0) << code;
        EXPECT_DOUBLE_EQ(a.UnloadValue, 0) << code;
        // With nothing unloaded any more, the stock is back at the opening quantity.
        EXPECT_DOUBLE_EQ(a.StockQuantity, a.InitialQuantity) << code;
    }
    EXPECT_EQ(Counter("fv1"), 12);
}

TEST_F(ChainTest, AnInvoiceWithAPaidDueDateIsNotCancelled)
{
    DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 13, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 3, 12.5, "22");
    Summarise(d);
    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.written);
    // The customer pays the due date: the cash movement refers to it.
    auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_FALSE(sd.empty());
    // These names refer into the map just read, which is a copy. The change reaches the archive
    // with the WriteRecord call below.
    auto& [dueKey, due] = *sd.begin();
    due.PaymentDate = "20240621";
    due.PaymentMovementKey = "00000001";
    ASSERT_EQ(WriteRecord("sd", dueKey, due), VmxStat::Ok);
    // Taken after the payment is written, so that any difference found later comes from the
    // refused cancellation.
    const auto documents = Documents();
    const auto movements = Movements();
    const auto rows = VatRows();
    const ArticleRecord before = Article("A1");

    const DocumentCancellationResult c = CancelDocument(r.documentKey, QStringLiteral("fv"), 13);
    EXPECT_FALSE(c.written);
    ASSERT_TRUE(c.refusal.has_value());
    // A paid due date is referred to by a cash movement. Deleting it with the invoice would leave
    // that movement pointing at nothing.
    EXPECT_EQ(c.refusal->text, "Il documento ha scadenze già pagate: non è possibile annullarlo");
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(Movements(), movements);
    EXPECT_EQ(VatRows().size(), rows.size());
    // The whole article record is compared, so a partial reversal in any of its fields would show.
    EXPECT_EQ(Article("A1"), before);
    ASSERT_EQ(DueDates().size(), sd.size());
    EXPECT_EQ(DueDates()[0].PaymentMovementKey, "00000001");
}

TEST_F(ChainTest, CancellingTheOnlyDocumentOfEachKindGivesEverythingBack)
{
    struct Case {
        DocumentKind kind;
        const char* account;
        const char* cancelAs;
    };
    const Case cases[] = {
        {DocumentKind::Offer, "ROSSI MARIO SRL", "of"},         {DocumentKind::OrderConfirmation, "ROSSI MARIO SRL", "co"},
        {DocumentKind::DeliveryNote, "ROSSI MARIO SRL", "bv"},  {DocumentKind::ReturnNote, "ROSSETTI SPA", "br"},
        {DocumentKind::AccompanyingInvoice, "ROSSI MARIO SRL", "fv"}, {DocumentKind::CreditNote, "BIANCHI SPA", "nc"},
        {DocumentKind::SupplierOrder, "ROSSETTI SPA", "or"},    {DocumentKind::GoodsReceipt, "ROSSETTI SPA", "bc"},
        {DocumentKind::InternalUnload, "", "rr"},
    };
    // Turned on before the loop, so the credit note runs with this parameter set while the due
    // dates are still expected to be empty after its cancellation.
    ReadBufferParam.CreditNoteDueDates = 1;
    // Read once, before the first case. The cases share one archive, so whatever one of them fails
    // to give back would also show up in those after it.
    const ArticleRecord a1 = Article("A1"), a2 = Article("A2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAs);
        DocumentDraft d = Draft(c.kind, 3, c.account);
        Line(d, 1, "A1", 3, 12.5, "22");
        Line(d, 2, "A2", 2, 7, "0");
        // Gives the draft its totals before registration, so that the invoice and the credit note
        // are registered with amounts and not with zeros.
        Summarise(d);
        const DocumentRegistrationResult r = Register(d);
        ASSERT_TRUE(r.written);
        const DocumentCancellationResult c2 = CancelDocument(r.documentKey, QString::fromLatin1(c.cancelAs), 3);
        ASSERT_TRUE(c2.written);
        EXPECT_TRUE(c2.recordDeleted);
        EXPECT_TRUE(c2.missingMovements.isEmpty());
        EXPECT_TRUE(Documents().empty());
        EXPECT_TRUE(Movements().empty());
        EXPECT_TRUE(VatRows().empty());
        EXPECT_TRUE(DueDates().empty());
        for (const auto& [code, before] : {std::pair{"A1", a1}, std::pair{"A2", a2}}) {
            // A copy, so that the three fields a cancellation does not restore can be levelled
            // before the whole record is compared.
            ArticleRecord now = Article(code);
            // The dates and the last purchase price stay as the issue left them.
            now.LastSaleDate = before.LastSaleDate;
            now.LastPurchaseDate = before.LastPurchaseDate;
            now.LastPurchasePrice = before.LastPurchasePrice;
            EXPECT_EQ(now, before) << code;
        }
    }
    EXPECT_EQ(Counter("co1"), 3);  // no counter is handed back
}

TEST_F(ChainTest, TheCancellationRefusesADocumentALaterOneFollows)
{
    struct Case {
        const char* kind;
        std::vector<int> filled;
        bool refused;
    };
    // Each row gives the kind to cancel, the slots that hold a number and whether it is refused.
    // What counts is a later document in the same chain, not just a second filled slot: "co" with
    // slots 2 and 4 is refused because a delivery note followed, while "co" with 1 and 2 is
    // allowed because the offer came before it.
    const Case cases[] = {
        {"of", {1, 2}, true},  {"of", {1, 4}, true},  {"of", {1, 6}, true}, {"of", {1}, false},
        {"co", {2, 4}, true},  {"co", {2, 6}, true},  {"co", {1, 2}, false}, {"bv", {4, 6}, true},
        {"bv", {2, 4}, false}, {"or", {10, 11}, true}, {"br", {7, 6}, false}, {"fv", {4, 6}, false},
        {"nc", {9}, false},    {"bc", {10, 11}, false}, {"rr", {12}, false},
    };
    for (const Case& c : cases) {
        DocumentRecord r;
        // NumberSlot gives access to the slot itself, so the assignment writes into the record.
        for (int s : c.filled) NumberSlot(r, s) = "00001";
        EXPECT_EQ(CancellationRefused(QString::fromLatin1(c.kind), r), c.refused) << c.kind;
    }
    DocumentRecord summarised;
    summarised.NumberSlot4 = "00001";
    // A note taken into a summary invoice has this word in slot 6 instead of a number. It still
    // counts as followed, so the check has to ask whether the slot is filled and not whether it
    // holds a number.
    summarised.NumberSlot6 = "riep.";
    EXPECT_TRUE(CancellationRefused(QStringLiteral("bv"), summarised));
}

TEST_F(ChainTest, ACancellationLooksAtTheChainAgainUnderTheLock)
{
    // The window found the confirmation; meanwhile another workstation
    // issued its delivery note. The cancellation must not erase it.
    const QString key = DeliveryNote(DocumentKind::OrderConfirmation, 3);
    // Slot 2 and number 3, the order confirmation just registered. The result carries a copy of
    // the record as it is now.
    const auto found = FindDocumentBySlot(2, 3);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->documentKey, key);
    // Judged on this copy the cancellation is allowed, and the copy goes out of date with the
    // follow-up below.
    EXPECT_FALSE(CancellationRefused(QStringLiteral("co"), found->record));
    ASSERT_TRUE(Follow(FollowUp(key, FollowUpKind::DeliveryNote, 8)).written);

    const DocumentCancellationResult c = CancelDocument(found->documentKey, QStringLiteral("co"), 3);
    // CancelDocument reads the record again and does not rely on what the caller found earlier.
    // Going by the old copy it would have deleted the record together with delivery note 8 and
    // left its two movements without a document.
    EXPECT_FALSE(c.written);
    ASSERT_TRUE(c.refusal.has_value());
    EXPECT_EQ(c.refusal->text, "Non è possibile annullare il documento selezionato");
    const DocumentRecord x = Documents().at(key.toStdString());
    EXPECT_EQ(x.NumberSlot2, "00003");
    EXPECT_EQ(x.NumberSlot4, "00008");
    EXPECT_EQ(Movements().size(), 2u);

    // A document cancelled meanwhile is not cancelled twice.
    ASSERT_TRUE(CancelDocument(key, QStringLiteral("bv"), 8).written);
    // The record still exists because of the confirmation, but slot 4 is now empty. Finding the
    // key is therefore not enough: the number to cancel must still be in its slot.
    const DocumentCancellationResult twice = CancelDocument(key, QStringLiteral("bv"), 8);
    ASSERT_TRUE(twice.refusal.has_value());
    EXPECT_EQ(twice.refusal->text, "Il documento selezionato non risulta più registrato");
    // 0 and not -3, so the goods were given back a single time.
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 0);
}

TEST_F(ChainTest, AMissingMovementIsNamedAndItsArticleLeftAlone)
{
    const QString key = DeliveryNote();
    const DocumentRecord x = Documents().at(key.toStdString());
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("mm"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, x.LineMovementKeys[1]), VmxStat::Ok);
    VmxClose(h);
    const DocumentCancellationResult c = CancelDocument(key, QStringLiteral("bv"), 7);
    ASSERT_TRUE(c.written);
    // The missing movement is reported by article code and does not make the cancellation fail.
    EXPECT_EQ(c.missingMovements, QStringList{QStringLiteral("A1")});
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 3);  // left as it was
    EXPECT_DOUBLE_EQ(Article("A2").UnloadQuantity, 0);  // taken back
    EXPECT_TRUE(Movements().empty());
}

TEST_F(ChainTest, ReverseUnloadedLinesGivesTheUnloadingBackInsideTheCallersGroup)
{
    // A delivery note issued from an order confirmation: both lines unloaded,
    // the committed quantity released; the movement of A2 then goes missing.
    const QString key = DeliveryNote(DocumentKind::OrderConfirmation, 3);
    ASSERT_TRUE(Follow(FollowUp(key, FollowUpKind::DeliveryNote, 8)).written);
    // This copy still holds the key of the movement deleted next. ReverseUnloadedLines is given
    // the same copy, so it looks for a movement that is no longer there.
    const DocumentRecord x = Documents().at(key.toStdString());
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name("mm"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxDelete(h, x.LineMovementKeys[2]), VmxStat::Ok);
        VmxClose(h);
    }
    const auto movements = Movements();
    ASSERT_EQ(movements.size(), 1u);
    // Keeps the state of A2 after the delivery, because its line cannot be reversed and has to
    // come out unchanged.
    const ArticleRecord a2 = Article("A2");

    StockWritePositions at;
    at.articleRead = 2600;
    at.articleWrite = 2601;
    // The first pass rolls back and the second commits. Since the second repeats the same call, it
    // also shows that the rollback left the movement of A1 in place to be found again.
    for (const bool commit : {false, true}) {
        // The handles are opened before the group and, being declared first, are released after
        // it. The group therefore ends while both files are still open.
        SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
        SharedHandleScope mm(HandleMm, &OpenMm, &CloseMm);
        ASSERT_TRUE(ma.ok() && mm.ok());
        // Articles and movements are in one group, so the quantities given back and the deleted
        // movements are kept or undone together.
        VmxGroup group({ma.handle(), mm.handle()});
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        QStringList missing;
        // The function leaves commit and rollback to its caller, which can then put other writes
        // into the same group.
        ASSERT_TRUE(ReverseUnloadedLines(mm.handle(), x, at, missing));
        EXPECT_EQ(missing, QStringList{QStringLiteral("A2")});
        if (commit) {
            ASSERT_EQ(group.Commit(), VmxStat::Ok);
        } else {
            // The articles and movements are read back while the handles of this pass are still
            // open, so it is the rollback and not the closing that is checked.
            group.Rollback();
            // Rolled back with the caller's group: nothing changed.
            EXPECT_EQ(Movements(), movements);
            EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 3);
            EXPECT_DOUBLE_EQ(Article("A1").CommittedQuantity, 0);
        }
    }
    const ArticleRecord a1 = Article("A1");
    EXPECT_DOUBLE_EQ(a1.UnloadQuantity, 0);
    EXPECT_DOUBLE_EQ(a1.UnloadValue, 0);
    // The record still has the confirmation in slot 2, so the 3 pieces go back to being committed.
    // With the stock at 10 again, 7 are available.
    EXPECT_DOUBLE_EQ(a1.CommittedQuantity, 3);  // back to the confirmation
    EXPECT_DOUBLE_EQ(a1.StockQuantity, 10);
    EXPECT_DOUBLE_EQ(a1.AvailableQuantity, 7);
    EXPECT_TRUE(Movements().empty());
    // The line whose movement was missing is left as it was.
    EXPECT_DOUBLE_EQ(Article("A2").UnloadQuantity, a2.UnloadQuantity);
    EXPECT_DOUBLE_EQ(Article("A2").CommittedQuantity, a2.CommittedQuantity);
}

TEST_F(ChainTest, CancellingASummaryInvoiceReleasesItsDeliveryNotes)
{
    const QString note1 = DeliveryNote(DocumentKind::DeliveryNote, 1);
    const QString note2 = DeliveryNote(DocumentKind::DeliveryNote, 2);
    // A summary invoice 5 over both notes, as the summary invoicing writes it.
    for (const QString& k : {note1, note2}) {
        DocumentRecord n = Documents().at(k.toStdString());
        // A note is tied to its summary invoice by this word in slot 6 together with the invoice
        // number in SummaryInvoiceNumber. Both have to be cleared, or the note would still count
        // as followed and could not be cancelled.
        n.NumberSlot6 = "riep.";
        n.DateSlot6 = "20240331";
        n.SummaryInvoiceNumber = "00005";
        ASSERT_EQ(WriteRecord("xx", k.toStdString(), n), VmxStat::Ok);
    }
    // Unlike a follow-up, a summary invoice has a record of its own, since it covers several notes
    // and cannot sit in the slots of one of them.
    DocumentRecord summary;
    summary.NumberSlot6 = "00005";
    summary.DateSlot6 = "20240331";
    summary.InvoiceKind = 2;
    summary.AccountCode = "00060";
    ASSERT_EQ(WriteRecord("xx", "00000050", summary), VmxStat::Ok);

    const DocumentCancellationResult c = CancelDocument(QStringLiteral("00000050"), QStringLiteral("fv"), 5);
    ASSERT_TRUE(c.written);
    // The record of the invoice goes, while those of the notes are rewritten and kept.
    EXPECT_TRUE(c.recordDeleted);
    for (const QString& k : {note1, note2}) {
        const DocumentRecord n = Documents().at(k.toStdString());
        EXPECT_EQ(n.NumberSlot6, "");
        EXPECT_EQ(n.DateSlot6, "");
        EXPECT_EQ(n.SummaryInvoiceNumber, "");
        // The notes keep their own numbers in slot 4.
        EXPECT_EQ(n.NumberSlot4, k == note1 ? "00001" : "00002");
    }
    // Two notes with two goods lines each. The summary invoice moved nothing, so its cancellation
    // gives nothing back to the stock.
    EXPECT_EQ(Movements().size(), 4u);  // the notes' movements stay
}

}  // namespace
