// Registering a document of the document window: what it writes, field by
// field, for each kind; the checks; the number test under the lock; and a
// registration that fails leaves nothing behind.
#include "registration_fixture.h"
#include "documents/DocumentWindowQuestions.h"

namespace {

// An invoice to ROSSI MARIO SRL: 3 x A1 at 12,50 (VAT 22), a text line, an
// empty line, 2 x A2 at 7,00 (exempt). Taxable 37,50 + 14,00, VAT 8,25:
// total 59,75.
DocumentDraft InvoiceDraft(int number)
{
    DocumentDraft d = RegistrationTest::Draft(DocumentKind::AccompanyingInvoice, number, "ROSSI MARIO SRL");
    RegistrationTest::Line(d, 1, "A1", 3, 12.5, "22");
    d.Lines[2].Code = "*";
    d.Lines[2].Description = "Consegna al piano";
    RegistrationTest::Line(d, 4, "A2", 2, 7, "0");
    // Has to come after the last line is set, because the totals are worked out from the lines: 3
    // x 12,50 + 2 x 7,00 = 51,50 taxable, plus 22% of 37,50 = 8,25.
    RegistrationTest::Summarise(d);
    return d;
}

using RegistrationFixture = RegistrationTest;

TEST_F(RegistrationFixture, AnInvoiceWritesItsRecordMovementsVatRowsAndDueDatesFieldByField)
{
    // A counter holds the last value used, so the next key is one more: 41 gives document
    // "00000042" and 7 gives registration id "00000008". Seeding both makes the expected keys
    // exact.
    SetCounter("xx", 41);
    SetCounter("iv", 7);
    DocumentDraft d = InvoiceDraft(12);
    d.TransportBy = 2;
    d.CarrierName = "CORRIERE SRL";
    d.NoteLine = "Grazie";
    // A precondition rather than a result: the due date amount below is compared with this same
    // total, so a wrong draft must stop the test here.
    ASSERT_DOUBLE_EQ(d.Totals.DocumentTotal, 59.75);

    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.written) << r.status;
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.documentKey, "00000042");
    EXPECT_EQ(r.VatRegistrationId, "00000008");

    // The chain record.
    const auto docs = Documents();
    // Asserted, not expected, because the at() that follows throws when the record is missing.
    ASSERT_EQ(docs.size(), 1u);
    const DocumentRecord& x = docs.at("00000042");
    // An accompanying invoice keeps its number and date in slot 6, the number padded to five
    // digits. The loop below checks that none of the other eleven slots received it.
    EXPECT_EQ(x.NumberSlot6, "00012");
    EXPECT_EQ(x.DateSlot6, "20240310");
    for (int s : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(NumberSlot(x, s), "") << s;
    EXPECT_EQ(x.InvoiceKind, 1);
    EXPECT_EQ(x.AccountCode, "00060");
    EXPECT_EQ(x.SpareMark, "      ");
    EXPECT_EQ(x.SalesRegistrationId, "00000008");
    // The record's line arrays also start at 1, but they hold the used lines packed together, so
    // positions match the draft only up to the first empty line.
    EXPECT_EQ(x.LineCodes[1], "A1");
    EXPECT_EQ(x.LineCodes[2], "*");
    EXPECT_EQ(x.LineDescriptions[2], "Consegna al piano");
    EXPECT_EQ(x.LineCodes[3], "A2");  // line 4 packed after the text line
    EXPECT_EQ(x.LineCodes[4], "");
    EXPECT_DOUBLE_EQ(x.LineAmounts[1], 37.5);
    EXPECT_DOUBLE_EQ(x.LineAmounts[3], 14);
    // A text line moves no stock, so its place in the key array stays empty instead of taking the
    // key of the next article line.
    EXPECT_EQ(x.LineMovementKeys[2], "");
    // Goods before VAT: 37,50 + 14,00. The text line adds nothing.
    EXPECT_DOUBLE_EQ(x.GoodsAmountTotal, 51.5);
    // The summary arrays are indexed by the VAT code itself: code "22" lands in position 22 and
    // the exempt code "0" in position 0.
    EXPECT_EQ(x.VatSummaryCodes[22], "22");
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[22], 37.5);
    EXPECT_DOUBLE_EQ(x.VatSummaryVat[22], 8.25);
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[0], 14);
    EXPECT_EQ(x.ShipTransportBy, 2);
    EXPECT_EQ(x.ShipCarrierName, "CORRIERE SRL");
    // A start date left blank is stored as eight underscores, not as an empty string. Code that
    // reads the field back has to expect this form.
    EXPECT_EQ(x.ShipStartDate, "________");
    EXPECT_EQ(x.NoteLine, "Grazie");
    // Stays 0 for an invoice even though the document has a total. The internal unload further
    // down is the kind that fills it.
    EXPECT_DOUBLE_EQ(x.CounterDocumentTotal, 0);

    // One "sc" movement per article line.
    const auto mm = Movements();
    ASSERT_EQ(mm.size(), 2u);
    // The movement is found through the key stored on the document line, so this also proves the
    // link from document to movement.
    const StockMovementRecord& m1 = mm.at(x.LineMovementKeys[1]);
    EXPECT_EQ(m1.MovementType, "sc");
    EXPECT_EQ(m1.MovementDate, "20240310");
    EXPECT_EQ(m1.DocumentNumber, "12");
    EXPECT_EQ(m1.ArticleCode, "A1");
    EXPECT_DOUBLE_EQ(m1.Quantity, 3);
    EXPECT_DOUBLE_EQ(m1.Value, 37.5);
    EXPECT_EQ(m1.AccountCode, "00060");
    EXPECT_EQ(m1.Province, "MI");
    EXPECT_EQ(m1.ArticleCategory, "FERR");
    EXPECT_EQ(mm.at(x.LineMovementKeys[3]).ArticleCategory, "LIBR");
    // The returned keys follow the draft and not the packed record: one entry for each draft line
    // up to the last used one, empty line included, counted from 0.
    EXPECT_EQ(r.movementKeys.size(), 4u);
    EXPECT_EQ(r.movementKeys[0], QString::fromStdString(x.LineMovementKeys[1]));
    EXPECT_EQ(r.movementKeys[3], QString::fromStdString(x.LineMovementKeys[3]));

    // The article totals.
    const ArticleRecord a1 = Article("A1");
    EXPECT_DOUBLE_EQ(a1.UnloadQuantity, 3);
    EXPECT_DOUBLE_EQ(a1.UnloadValue, 37.5);
    // Three pieces unloaded leave 7, so the sample article starts from 10. Nothing is committed or
    // ordered, hence the available quantity is the same.
    EXPECT_DOUBLE_EQ(a1.StockQuantity, 7);
    EXPECT_DOUBLE_EQ(a1.AvailableQuantity, 7);
    EXPECT_EQ(a1.LastSaleDate, "20240310");
    EXPECT_DOUBLE_EQ(Article("A2").StockQuantity, 3);

    // Two sales VAT rows under one registration id.
    const auto rows = VatRows();
    ASSERT_EQ(rows.size(), 2u);
    const auto all = All<SalesVatRecord>("iv");
    EXPECT_EQ(all[0].first, " 10");  // slot 0 first: keys 9, 10 after the id 8 (text order)
    // The rows come back in key order, which says nothing about their rate, so they are told apart
    // by VAT code instead of by position.
    const SalesVatRecord& v22 = rows[0].VatCode == "22" ? rows[0] : rows[1];
    const SalesVatRecord& v0 = rows[0].VatCode == "22" ? rows[1] : rows[0];
    EXPECT_EQ(v22.Month, "03");
    EXPECT_EQ(v22.InvoiceNumber, "00012");
    EXPECT_EQ(v22.InvoiceDate, "10/03/2024");
    EXPECT_EQ(v22.CustomerCode, "00060");
    EXPECT_DOUBLE_EQ(v22.Taxable, 37.5);
    EXPECT_EQ(v22.VatRate, " 22");
    EXPECT_DOUBLE_EQ(v22.VatAmount, 8.25);
    EXPECT_EQ(v22.RegistrationDate, "10/03/2024");
    EXPECT_DOUBLE_EQ(v22.NonVatAmount, 0);
    EXPECT_EQ(v22.CounterAccount, "00121");
    EXPECT_EQ(v22.Description, "");
    // Date as yyyymmdd followed by the five-digit number: 20240310 and 00012.
    EXPECT_EQ(v22.DateNumberKey, "2024031000012");
    EXPECT_EQ(v22.RegistrationId, "00000008");
    EXPECT_DOUBLE_EQ(v22.OriginMark, 2);
    EXPECT_EQ(v22.EarlierYearFlag, "");
    EXPECT_EQ(v0.VatRate, " 0");
    EXPECT_DOUBLE_EQ(v0.Taxable, 14);
    EXPECT_DOUBLE_EQ(v0.VatAmount, 0);

    // ROSSI pays by bank receipt at 30 days: one due date of the total.
    const auto due = DueDates();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].DocumentNumber, "00012");
    EXPECT_EQ(due[0].DocumentDate, "20240310");
    EXPECT_EQ(due[0].AccountCode, "00060");
    // The due date carries the full amount with VAT, 51,50 + 8,25, not the taxable part.
    EXPECT_DOUBLE_EQ(due[0].Amount, 59.75);
    EXPECT_EQ(due[0].PaymentType, "rb");
    // The term is counted as a month, to the same day of the next one: 10 March gives 10 April,
    // where thirty counted days would give 9 April.
    EXPECT_EQ(due[0].DueDate, "20240410");

    // Counters: the id, the family's number with the date, "iv" past its rows.
    EXPECT_EQ(Counter("xx"), 42);
    EXPECT_EQ(Counter("fv1"), 12);
    // The "iv" counter serves both the registration id and the row keys: 8 for the id, then 9 and
    // 10 for the two rows.
    EXPECT_EQ(Counter("iv"), 10);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(RegistrationFixture, EachKindMovesTheStockItsWay)
{
    struct Case {
        DocumentKind kind;
        const char* account;
        const char* movement;  // "" none
        double unload, load, customerReturn, supplierReturn, committed, ordered;
        const char* counter;
    };
    // Offers and orders write no movement. A confirmation only raises the committed quantity and a
    // supplier order only the ordered one; the other kinds change one of the four stock quantities
    // and write one movement.
    const Case cases[] = {
        {DocumentKind::Offer, "ROSSI MARIO SRL", "", 0, 0, 0, 0, 0, 0, "of"},
        {DocumentKind::OrderConfirmation, "ROSSI MARIO SRL", "", 0, 0, 0, 0, 2, 0, "co"},
        {DocumentKind::DeliveryNote, "ROSSI MARIO SRL", "sc", 2, 0, 0, 0, 0, 0, "bv"},
        {DocumentKind::ReturnNote, "ROSSETTI SPA", "rf", 0, 0, 0, 2, 0, 0, "bv"},
        {DocumentKind::CreditNote, "VERDI LUIGI", "rc", 0, 0, 2, 0, 0, 0, "fv1"},
        {DocumentKind::SupplierOrder, "ROSSETTI SPA", "", 0, 0, 0, 0, 0, 2, "or"},
        {DocumentKind::GoodsReceipt, "ROSSETTI SPA", "ca", 0, 2, 0, 0, 0, 0, "bc"},
    };
    // Numbers run from 21 to 27 without repeating. Delivery note and return note share the "bv"
    // counter, and a rising number lets each case expect its own number there.
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(KindInfo(c.kind).Code);
        // The cases run one after another on the same archive, so totals pile up. Only the
        // difference from this snapshot belongs to the current case.
        const ArticleRecord before = Article("A1");
        const std::size_t movementsBefore = Movements().size();
        DocumentDraft d = Draft(c.kind, ++number, c.account);
        Line(d, 1, "A1", 2, 10, "22");
        Summarise(d);
        const DocumentRegistrationResult r = Register(d);
        ASSERT_TRUE(r.written) << r.status;
        const ArticleRecord a = Article("A1");
        EXPECT_DOUBLE_EQ(a.UnloadQuantity - before.UnloadQuantity, c.unload);
        EXPECT_DOUBLE_EQ(a.LoadQuantity - before.LoadQuantity, c.load);
        EXPECT_DOUBLE_EQ(a.CustomerReturnQuantity - before.CustomerReturnQuantity, c.customerReturn);
        EXPECT_DOUBLE_EQ(a.SupplierReturnQuantity - before.SupplierReturnQuantity, c.supplierReturn);
        EXPECT_DOUBLE_EQ(a.CommittedQuantity - before.CommittedQuantity, c.committed);
        EXPECT_DOUBLE_EQ(a.OrderedQuantity - before.OrderedQuantity, c.ordered);
        // The two balances every registration must keep: stock is initial plus loads and customer
        // returns, less unloads and supplier returns; available is stock less committed plus
        // ordered. They are checked on absolute values, so a drift from an earlier case shows too.
        EXPECT_DOUBLE_EQ(a.StockQuantity, a.InitialQuantity + a.LoadQuantity + a.CustomerReturnQuantity -
                                              a.UnloadQuantity - a.SupplierReturnQuantity);
        EXPECT_DOUBLE_EQ(a.AvailableQuantity, a.StockQuantity - a.CommittedQuantity + a.OrderedQuantity);
        const auto mm = Movements();
        EXPECT_EQ(mm.size() - movementsBefore, std::string(c.movement).empty() ? 0u : 1u);
        const DocumentRecord x = Documents().at(r.documentKey.toStdString());
        // An empty movement type means the kind writes none; then the line's key must be empty, as
        // there is no record to point to.
        if (*c.movement) EXPECT_EQ(mm.at(x.LineMovementKeys[1]).MovementType, c.movement);
        else EXPECT_EQ(x.LineMovementKeys[1], "");
        EXPECT_EQ(Counter(c.counter), number);
    }
    // A goods receipt sets the last purchase price.
    EXPECT_DOUBLE_EQ(Article("A1").LastPurchasePrice, 10);
}

TEST_F(RegistrationFixture, TheSameArticleOnTwoLinesMovesTwice)
{
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 1, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 2, 10, "22");
    Line(d, 2, "A1", 3, 10, "22");
    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.written);
    const DocumentRecord x = Documents().at(r.documentKey.toStdString());
    // Each line gets a movement of its own; lines with the same article are not merged.
    EXPECT_NE(x.LineMovementKeys[1], x.LineMovementKeys[2]);
    EXPECT_EQ(Movements().size(), 2u);
    // The second line has to add to the article as the first one left it. Starting again from the
    // record read at the beginning would give 3 here instead of 2 + 3 = 5.
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 5);
    EXPECT_DOUBLE_EQ(Article("A1").UnloadValue, 50);
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 5);
}

TEST_F(RegistrationFixture, ACodeThatIsNoArticleIsRefusedNamingItAndWritesNothing)
{
    // (An article deleted on another workstation since it was typed.)
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 1, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 1, 10, "22");
    Line(d, 2, "XYZ", 1, 10, "22");
    const DocumentRegistrationResult r = Register(d);
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "L'articolo XYZ è stato cancellato su un'altra postazione");
    EXPECT_EQ(r.refusal->focus, DocumentRefusal::Focus::Line);
    EXPECT_EQ(r.refusal->line, 2);
    // A refusal is an answer to the operator and not an archive error, so the archive's error beep
    // must not sound.
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 0);
}

TEST_F(RegistrationFixture, AnInternalUnloadMovesItsValueNetOfVat)
{
    DocumentDraft d = Draft(DocumentKind::InternalUnload, 1, "CLIENTE DI PASSAGGIO");
    // For this kind the price typed includes VAT, so 122 at 22% moves 122 / 1,22 = 100.
    Line(d, 1, "A1", 1, 122, "22");
    Summarise(d);
    // Set after Summarise so that this value is the one registered; CounterDocumentTotal is
    // compared with it below.
    d.Totals.DocumentTotal = 122;
    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.written);
    const DocumentRecord x = Documents().at(r.documentKey.toStdString());
    // The passing customer has no account of its own, so the record's account code stays empty.
    EXPECT_EQ(x.AccountCode, "");
    EXPECT_DOUBLE_EQ(x.CounterDocumentTotal, 122);
    EXPECT_DOUBLE_EQ(Movements().at(x.LineMovementKeys[1]).Value, 100);
    EXPECT_DOUBLE_EQ(Article("A1").UnloadValue, 100);
    // Internal unloads are numbered on "co1", apart from the "co" counter of the order
    // confirmations.
    EXPECT_EQ(Counter("co1"), 1);
}

TEST_F(RegistrationFixture, ACreditNoteWritesNegatedRowsAndItsDueDatesOnlyWhenAsked)
{
    // The order matters: the archive is not emptied between passes, so with 0 first the count of
    // due dates is 0 and then 1.
    for (int parameter : {0, 1}) {
        SCOPED_TRACE(parameter);
        ReadBufferParam.CreditNoteDueDates = static_cast<std::int16_t>(parameter);
        DocumentDraft d = Draft(DocumentKind::CreditNote, 30 + parameter, "BIANCHI SPA");
        d.CreditNotePreviousYear = true;
        Line(d, 1, "A1", 1, 100, "22");
        Summarise(d);
        ASSERT_TRUE(Register(d).written);
        std::vector<SalesVatRecord> rows;
        // The row of the first pass is still in the register during the second, so rows are picked
        // by invoice number: 00030, then 00031.
        for (const SalesVatRecord& v : VatRows())
            if (v.InvoiceNumber == FiveDigitKey(30 + parameter).toStdString()) rows.push_back(v);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].Taxable, -100);
        EXPECT_DOUBLE_EQ(rows[0].VatAmount, -22);
        EXPECT_EQ(rows[0].EarlierYearFlag, "1");
        const auto due = DueDates();
        EXPECT_EQ(due.size(), std::size_t(parameter));
        if (parameter) {
            // Negative like the VAT row: -(100 + 22). A credit note lowers what the customer owes.
            EXPECT_DOUBLE_EQ(due[0].Amount, -122);
            EXPECT_EQ(due[0].PaymentType, "rd");
        }
    }
}

TEST_F(RegistrationFixture, TheChecksRefuseInTheWindowsOrder)
{
    struct Case {
        const char* name;
        std::function<void(DocumentDraft&)> change;
        const char* text;  // "" a beep alone
        DocumentRefusal::Focus focus;
    };
    // Each case spoils one thing in a draft that would otherwise register, so the message can only
    // come from the check it names.
    const Case cases[] = {
        {"no account", [](DocumentDraft& d) { d.AccountName = ""; }, "Non è stato inserito il cliente/fornitore",
         DocumentRefusal::Focus::Account},
        // A name the account field took, gone from the chart since.
        {"account gone", [](DocumentDraft& d) { d.AccountName = "NESSUNO"; },
         "Il cliente «NESSUNO» è stato cancellato su un'altra postazione", DocumentRefusal::Focus::Account},
        {"description without code", [](DocumentDraft& d) { d.Lines[3].Description = "x"; },
         "Non è stato inserito il codice nella riga 3", DocumentRefusal::Focus::None},
        {"text line with quantity", [](DocumentDraft& d) { d.Lines[2].Quantity = 1; },
         "Non è possibile inserire quantità, prezzo,sconti con il codice * o ** (riga 2)",
         DocumentRefusal::Focus::None},
        {"price without quantity", [](DocumentDraft& d) { d.Lines[1].Quantity = 0; },
         "Non è stato inserita la quantità nella riga 1", DocumentRefusal::Focus::None},
        {"discount without price",
         [](DocumentDraft& d) {
             d.Lines[5].Code = "A1";
             d.Lines[5].Discount2 = -10;
         },
         "Non è stato inserito il prezzo nella riga 5", DocumentRefusal::Focus::None},
        {"no number", [](DocumentDraft& d) { d.Number = 0; }, "Non è stato inserito il numero del documento",
         DocumentRefusal::Focus::Number},
        {"no code",
         [](DocumentDraft& d) {
             // Only the lines are cleared. The totals keep their 59,75, so the refusal comes from
             // the missing codes and not from the check on a zero invoice.
             for (DocumentLine& l : d.Lines) l = DocumentLine{};
         },
         "Non è stato inserito nessun codice", DocumentRefusal::Focus::None},
        {"invoice of zero", [](DocumentDraft& d) { d.Totals.DocumentTotal = 0; }, "", DocumentRefusal::Focus::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Number 5 can be used again in every pass because a refused registration writes nothing
        // and so never takes it.
        DocumentDraft d = InvoiceDraft(5);
        c.change(d);
        const DocumentRegistrationResult r = Register(d);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.refusal->text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.refusal->focus, c.focus);
    }
    // A date outside the working year: the date check shows its own message.
    DocumentDraft d = InvoiceDraft(5);
    d.Date = "10/03/2023";
    const DocumentRegistrationResult r = Register(d);
    ASSERT_TRUE(r.refusal.has_value());
    // Tells the caller that the message has already been on screen, unlike the refusals above,
    // whose text is handed back in the result.
    EXPECT_TRUE(r.refusal->shown);
    EXPECT_EQ(r.refusal->focus, DocumentRefusal::Focus::Date);
    EXPECT_TRUE(messages->Contains(QStringLiteral("La data inserita non è valida")));
    // A delivery note of total 0 is accepted; nothing above was written.
    EXPECT_TRUE(Documents().empty());
    DocumentDraft note = Draft(DocumentKind::DeliveryNote, 5, "ROSSI MARIO SRL");
    Line(note, 1, "A1", 1, 0, "22");
    EXPECT_TRUE(Register(note).written);
}

TEST_F(RegistrationFixture, ANumberTakenWhileTheQuestionIsReadIsAskedAgainWithNoLockHeld)
{
    DocumentDraft first = Draft(DocumentKind::DeliveryNote, 12, "ROSSI MARIO SRL");
    Line(first, 1, "A1", 1, 5, "22");
    ASSERT_TRUE(Register(first).written);

    // While the operator reads the question about 12, another registration
    // takes 13, the number offered: under its locks the registration finds
    // it taken, lets go and asks again, about 13.
    struct Asked {
        int typed, next;
        std::string held;
    };
    // The question's arguments and the locks held at that moment are collected here and checked
    // after the registration has ended.
    std::vector<Asked> asked;
    DocumentDraft dn = Draft(DocumentKind::DeliveryNote, 12, "ROSSI MARIO SRL");
    Line(dn, 1, "A1", 1, 5, "22");
    // RegisterDocument is called directly because the test needs its own question. The callback
    // gets the number typed and the next free one; returning true accepts the second.
    const DocumentRegistrationResult r = RegisterDocument(dn, [&](int typed, int next) {
        // Empty only when no lock is held and no write group is open. Holding either here would
        // block the other workstations for as long as the operator takes to answer.
        asked.push_back({typed, next, VmxHeldLockName() + (VmxInGroup() ? "group" : "")});
        // Only the first question is disturbed. Taking the offered number every time would make
        // the registration ask again without end.
        if (asked.size() == 1) {
            DocumentDraft other = Draft(DocumentKind::DeliveryNote, next, "ROSSETTI SPA");
            Line(other, 1, "A1", 1, 5, "22");
            EXPECT_TRUE(Register(other).written);
        }
        return true;
    });
    ASSERT_TRUE(r.written);
    // 12 is taken, so 13 is offered; 13 is taken during the question, so 14 is offered; nobody
    // takes 14 and it is registered.
    EXPECT_EQ(r.number, 14);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].typed, 12);
    EXPECT_EQ(asked[0].next, 13);
    EXPECT_EQ(asked[1].typed, 13);
    EXPECT_EQ(asked[1].next, 14);
    for (const Asked& a : asked) EXPECT_EQ(a.held, "");
    EXPECT_EQ(Documents().size(), 3u);
    EXPECT_EQ(Counter("bv"), 14);
}

TEST_F(RegistrationFixture, ANumberTakenInItsFamilyOrInTheSalesRegisterAsksForTheNextFreeOne)
{
    // A return note 12 takes 12 for the delivery notes; 13 is taken too.
    DocumentDraft ret = Draft(DocumentKind::ReturnNote, 12, "ROSSETTI SPA");
    Line(ret, 1, "A1", 1, 5, "22");
    ASSERT_TRUE(Register(ret).written);
    DocumentDraft dn = Draft(DocumentKind::DeliveryNote, 13, "ROSSI MARIO SRL");
    Line(dn, 1, "A1", 1, 5, "22");
    ASSERT_TRUE(Register(dn).written);

    // Declined: nothing written, the counter as it was.
    dn.Number = 12;
    // The draft just registered as 13 is used again, now with number 12, which the return note
    // holds.
    const std::size_t movements = Movements().size();
    // The fixture's Register answers no to the question. Declining is reported apart from a
    // refusal, and the result is simply not written.
    const DocumentRegistrationResult no = Register(dn);
    EXPECT_TRUE(no.declined);
    EXPECT_FALSE(no.written);
    EXPECT_EQ(Movements().size(), movements);
    EXPECT_EQ(Documents().size(), 2u);

    // Accepted through the window's question: registered as 14.
    messages->Answer(MsgYes);
    // The same draft again, this time with the window's real question. The search for a free
    // number passes over 13 as well, so the offer is 14.
    const DocumentRegistrationResult yes = RegisterDocument(dn, AskNextFreeNumber);
    ASSERT_TRUE(yes.written);
    EXPECT_EQ(yes.number, 14);
    EXPECT_EQ(messages->Last().text, QString::fromUtf8(kNumberTakenQuestion));
    EXPECT_EQ(messages->Last().style, 36);
    EXPECT_EQ(messages->Last().title, "Zundo");
    EXPECT_EQ(Documents().at(yes.documentKey.toStdString()).NumberSlot4, "00014");
    EXPECT_EQ(Counter("bv"), 14);

    // An offer 12 beside an order confirmation 12: different families.
    DocumentDraft co = Draft(DocumentKind::OrderConfirmation, 12, "ROSSI MARIO SRL");
    Line(co, 1, "A1", 1, 5, "22");
    ASSERT_TRUE(Register(co).written);
    DocumentDraft of = Draft(DocumentKind::Offer, 12, "ROSSI MARIO SRL");
    Line(of, 1, "A1", 1, 5, "22");
    // Register would decline a question, so being written shows that none was asked: offers do not
    // see the numbers of the confirmations.
    EXPECT_TRUE(Register(of).written);

    // An invoice number used by the sales entry window (a register row of
    // its own, no document) is taken for the document window as well.
    SalesVatRecord entry;
    entry.InvoiceNumber = "00040";
    entry.RegistrationId = "00000099";
    // Row keys of the register carry a leading space, as in " 10" above, so this row looks like
    // any other to the search by invoice number.
    ASSERT_EQ(WriteRecord("iv", " 99", entry), VmxStat::Ok);
    const DocumentRegistrationResult inv = RegisterDocument(InvoiceDraft(40), [](int typed, int next) {
        EXPECT_EQ(typed, 40);
        EXPECT_EQ(next, 41);
        return true;
    });
    ASSERT_TRUE(inv.written);
    EXPECT_EQ(inv.number, 41);
    // A number lower than the counter leaves the counter alone.
    EXPECT_TRUE(Register(InvoiceDraft(3)).written);
    EXPECT_EQ(Counter("fv1"), 41);
}

TEST_F(RegistrationFixture, TheNextIdSkipsRecordsAboveTheCounter)
{
    SetCounter("xx", 41);
    ASSERT_EQ(WriteRecord("xx", "00000042", DocumentRecord{}), VmxStat::Ok);
    ASSERT_EQ(WriteRecord("xx", "00000043", DocumentRecord{}), VmxStat::Ok);
    // Keys 42 and 43 exist although the counter says 41. The new id must step over both, or it
    // would collide with a record already there; the counter then catches up to 44.
    const DocumentRegistrationResult r = Register(InvoiceDraft(1));
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.documentKey, "00000044");
    EXPECT_EQ(Counter("xx"), 44);
}

TEST_F(RegistrationFixture, AFailureLateInTheRegistrationLeavesNothingWritten)
{
    // Values other than 0, so that a counter put back can be told from one that was reset.
    SetCounter("xx", 5);
    SetCounter("iv", 3);
    // The family's counter is gone: its read fails after everything else
    // has been written in the group.
    VmxDelete(HandlePr, "fv1");
    // Taken before the attempt so the whole article record can be compared afterwards, not just
    // its quantities.
    const ArticleRecord before = Article("A1");
    const DocumentRegistrationResult r = Register(InvoiceDraft(9));
    EXPECT_FALSE(r.written);
    // A status other than 0 marks an archive failure, which sets it apart from a refusal by the
    // checks.
    EXPECT_NE(r.status, 0);
    EXPECT_GT(archiveBeeps, 0);  // reported
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_TRUE(VatRows().empty());
    EXPECT_TRUE(DueDates().empty());
    EXPECT_EQ(Article("A1"), before);
    EXPECT_EQ(Counter("xx"), 5);
    EXPECT_EQ(Counter("iv"), 3);
    // The movement and due date counters were not seeded, so back to the start means 0 for them.
    EXPECT_EQ(Counter("mm"), 0);
    EXPECT_EQ(Counter("scaclird"), 0);
    // The locks are free again: once the counter is back it registers.
    SetCounter("fv1", 0);
    // The same number goes through without a question, which Register would have declined: the
    // failed attempt left 9 free.
    EXPECT_TRUE(Register(InvoiceDraft(9)).written);
}

}  // namespace
