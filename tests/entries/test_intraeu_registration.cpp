// Intra-EU and reverse-charge purchases: the checks, and the two
// registrations (purchase side and integrated invoice) written together with
// their typed lines, the protocol counter and the supplier's due dates.
#include "entries/IntraEuRegistration.h"
#include "takings_fixture.h"

namespace {

// Takes one intra-EU invoice through its sums, its checks and its registration in the archives.
// Invoice() gives a balanced entry, and the tests alter a copy of it, so a case that changes a
// line's amounts must also correct the total unless the imbalance is what it tests. The
// registration tests seed counters or records first, register, then read the rows back by key or
// compare snapshots to show that a refusal or failure left nothing behind. IntraLine fills both
// the typed text and the parsed amount, as the sums work on amounts while the typed rows store
// text.
IntraEuLine IntraLine(const char* account, const char* taxable, const char* code, const char* vat)
{
    IntraEuLine l;
    l.account = QString::fromUtf8(account);
    l.taxableText = QString::fromUtf8(taxable);
    ParseItalianAmount(l.taxableText, l.taxable);
    l.vatCode = QString::fromUtf8(code);
    l.vatText = QString::fromUtf8(vat);
    ParseItalianAmount(l.vatText, l.vat);
    return l;
}

IntraEuEntry Invoice()
{
    IntraEuEntry e;
    e.registrationDate = "10/04/2024";
    e.protocol = "7";
    e.supplierInvoice = "DE-991";
    e.documentDate = "05/04/2024";
    e.supplier = "MUELLER GMBH";
    e.lines[0] = IntraLine("ROSSI SPESE", "100,00", "03", "22,00");
    e.lines[1] = IntraLine("AFFITTI PASSIVI", "50,00", "02", "5,00");
    // Index 2 is left blank on purpose: the gap shows that empty lines are skipped, and several
    // checks below fill it.
    e.lines[3] = IntraLine("ROSSI SPESE", "10,25", "03", "2,26");
    e.salesNumber = "12";
    e.customer = "ROSSI MARIO SRL";
    e.sales.vatCode = "03";
    // Total and sales line are derived from the purchase lines, so the entry balances whatever the
    // lines above hold.
    const IntraEuSums sums = SumIntraEuLines(e);
    e.total = sums.total;
    e.sales.taxable = sums.salesTaxable;
    e.sales.taxableText = FormatAmount(sums.salesTaxable);
    e.sales.vat = sums.salesVat;
    e.sales.vatText = FormatAmount(sums.salesVat);
    return e;
}

TEST(IntraEuSums, TotalAndSalesLineAreTheSumsOfThePurchaseLines)
{
    // Taxable 100,00 + 50,00 + 10,25 = 160,25 and VAT 22,00 + 5,00 + 2,26 = 29,26, together
    // 189,51.
    const IntraEuSums sums = SumIntraEuLines(Invoice());
    EXPECT_EQ(FormatAmount(sums.total), "189,51");
    EXPECT_EQ(FormatAmount(sums.salesTaxable), "160,25");
    EXPECT_EQ(FormatAmount(sums.salesVat), "29,26");
    // Numbers are padded with zeros to five digits, and a blank one becomes all zeros.
    EXPECT_EQ(IntraEuNumberKey("7"), "00007");
    EXPECT_EQ(IntraEuNumberKey(""), "00000");
}

TEST(IntraEuChecks, EachCheckInOrder)
{
    // An empty message means that no refusal is expected, and the columns after it are then not
    // looked at. A line of -1 is a refusal not tied to a purchase line; otherwise it is the index,
    // from zero.
    struct Case { const char* what; std::function<void(IntraEuEntry&)> change; const char* message; const char* title;
                  bool beep; IntraEuField field; int line; };
    // The balance is judged to the cent: one cent too much is refused with "0,01" as the message,
    // while 40 raw units, less than half a cent, pass.
    const Case cases[] = {
        {"late document", [](IntraEuEntry& e) { e.documentDate = "11/04/2024"; },
         "La data di registrazione è precedente alla data del documento", "", true, IntraEuField::None, -1},
        {"no supplier", [](IntraEuEntry& e) { e.supplier.clear(); }, "NON E' STATO INSERITO IL FORNITORE", "Errore",
         true, IntraEuField::Supplier, -1},
        {"protocol 0", [](IntraEuEntry& e) { e.protocol = "0"; }, "NON E' STATO INSERITO IL NUMERO DI PROTOCOLLO",
         "Errore", true, IntraEuField::Protocol, -1},
        {"no customer", [](IntraEuEntry& e) { e.customer.clear(); }, "NON E' STATO INSERITO IL CLIENTE", "Errore", true,
         IntraEuField::Customer, -1},
        {"no number", [](IntraEuEntry& e) { e.salesNumber.clear(); }, "NON E' STATO INSERITO IL NUMERO DELLA FATTURA",
         "Errore", true, IntraEuField::SalesNumber, -1},
        {"no taxable",
         [](IntraEuEntry& e) {
             for (auto& l : e.lines) l = IntraEuLine{};
             // Cleared along with the lines; left at 189,51 the entry would be out of balance too.
             e.total = Currency();
         },
         "Non è stato inserito nessun imponibile", "Errore", false, IntraEuField::None, -1},
        {"imbalance", [](IntraEuEntry& e) { e.total += Currency::FromCents(1); }, "0,01", "SBILANCIO", true,
         IntraEuField::None, -1},
        {"under half a cent", [](IntraEuEntry& e) { e.total += Currency::FromRaw(40); }, "", "", true,
         IntraEuField::None, -1},
        {"account without taxable", [](IntraEuEntry& e) { e.lines[2] = IntraLine("ROSSI SPESE", "", "", ""); },
         "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", "Errore", true, IntraEuField::LineTaxable, 2},
        {"negative taxable without account",
         [](IntraEuEntry& e) {
             e.lines[2] = IntraLine("", "-5,00", "03", "");
             // The total follows the line down to 184,51, leaving the missing account as the only
             // fault.
             e.total -= Currency::FromInt(5);
         },
         "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", "Errore", true, IntraEuField::LineAccount, 2},
        {"taxable without code",
         [](IntraEuEntry& e) {
             e.lines[4] = IntraLine("ROSSI SPESE", "5,00", "", "");
             e.total += Currency::FromInt(5);
         },
         "E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", "Errore", true, IntraEuField::LineVatCode, 4},
        {"vat without account",
         [](IntraEuEntry& e) {
             // VAT with no taxable: the account is asked for even when VAT is the line's only
             // amount.
             e.lines[2] = IntraLine("", "", "03", "1,00");
             e.total += Currency::FromInt(1);
         },
         "E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", "Errore", true, IntraEuField::LineAccount, 2},
        {"code alone passes", [](IntraEuEntry& e) { e.lines[2] = IntraLine("", "", "03", ""); }, "", "", true,
         IntraEuField::None, -1},
        {"blank sales code", [](IntraEuEntry& e) { e.sales.vatCode = "  "; }, "NON E' STATO INSERITO IL CODICE IVA",
         "Errore", true, IntraEuField::SalesVatCode, -1},
    };
    for (const Case& c : cases) {
        // A fresh entry each time, so no change carries over into the next case.
        IntraEuEntry e = Invoice();
        c.change(e);
        const auto r = CheckIntraEu(e);
        if (*c.message == 0) {
            EXPECT_FALSE(r) << c.what << ": " << r->message.toStdString();
            continue;
        }
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(r->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(r->beep, c.beep) << c.what;
        EXPECT_EQ(r->field, c.field) << c.what;
        EXPECT_EQ(r->line, c.line) << c.what;
    }
    IntraEuEntry bare = Invoice();
    // A document date still equal to the mask counts as not typed and takes the registration date.
    bare.documentDate = "__/__/2024";
    DefaultIntraEuDocumentDate(bare, "__/__/2024");
    EXPECT_EQ(bare.documentDate, "10/04/2024");
}

using IntraEuTest = TakingsTest;

TEST_F(IntraEuTest, WritesBothSidesTheTypedLinesTheCounterAndTheDueDates)
{
    // Ids and register rows draw on the same counter: 501 is the purchase id, 502 to 504 its rows,
    // 505 the sales id and 506 its row.
    SetCounter("iv", 500);
    SetCounter("dati", 0);
    SetCounter("prot1", 3);
    const IntraEuOutcome out = RegisterIntraEu(Invoice(), DateMask);
    ASSERT_TRUE(out.written) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(out.purchaseId, "00000501");
    EXPECT_EQ(out.salesId, "00000505");
    EXPECT_EQ(Counter("iv"), 506);
    // Three purchase lines and the sales line make four typed rows.
    EXPECT_EQ(Counter("dati"), 4);
    // Raised from 3 to the protocol just used, not by one.
    EXPECT_EQ(Counter("prot1"), 7);

    const auto ia = Rows<PurchaseVatRecord>();
    ASSERT_EQ(ia.size(), 3u);
    // Compared as a whole record, so a field not set here must still have its default in the
    // stored row.
    PurchaseVatRecord p;
    p.Month = "04";
    p.Protocol = "00007";
    p.InvoiceNumber = "DE-991";
    p.InvoiceDate = "05/04/2024";
    p.SupplierCode = "00073";
    p.Taxable = 100;
    p.VatCode = "03";
    p.VatRate = " 22";
    p.VatAmount = 22;
    p.RegistrationDate = "10/04/2024";
    p.CounterAccount = "00113";
    // Registration date as year, month and day, then the five-digit protocol: 10/04/2024 and 7
    // give 2024041000007.
    p.DateProtocolKey = "2024041000007";
    p.RegistrationId = "00000501";
    EXPECT_EQ(ia.at(" 502"), p);
    EXPECT_EQ(ia.at(" 503").CounterAccount, "00112");
    EXPECT_EQ(ia.at(" 503").VatRate, " 10");
    EXPECT_EQ(ia.at(" 504").Taxable, 10.25);
    EXPECT_EQ(ia.at(" 504").VatAmount, 2.26);

    SalesVatRecord s;
    s.Month = "04";
    s.InvoiceNumber = "00012";
    // The sales side is dated with the registration, not with the supplier's 05/04/2024.
    s.InvoiceDate = "10/04/2024";
    s.CustomerCode = "00060";
    s.Taxable = 160.25;
    s.VatCode = "03";
    s.VatRate = " 22";
    s.VatAmount = 29.26;
    s.RegistrationDate = "10/04/2024";
    s.DateNumberKey = "2024041000012";
    s.RegistrationId = "00000505";
    s.WithoutAccountFlag = 1;
    s.EarlierYearFlag = "0";
    // Comparing the whole map also proves that there is one sales row and no other.
    EXPECT_EQ(Rows<SalesVatRecord>(), (std::map<std::string, SalesVatRecord>{{" 506", s}}));

    const auto tt = Rows<EntryRowRecord>();
    ASSERT_EQ(tt.size(), 4u);
    EXPECT_EQ(tt.at(" 1"), (EntryRowRecord{"00000501", "ROSSI SPESE", "100,00", "03", "22,00"}));
    // The entry's line at index 3 is typed row 3, as the blank line before it uses no number.
    EXPECT_EQ(tt.at(" 3"), (EntryRowRecord{"00000501", "ROSSI SPESE", "10,25", "03", "2,26"}));
    // The sales line follows in the same archive under its own id, with a blank account.
    EXPECT_EQ(tt.at(" 4"), (EntryRowRecord{"00000505", "", "160,25", "03", "29,26"}));

    const auto sf = Rows<SupplierDueDateRecord>();
    ASSERT_EQ(sf.size(), 1u);
    const SupplierDueDateRecord& due = sf.begin()->second;
    EXPECT_EQ(due.AccountCode, "00073");
    EXPECT_EQ(due.Amount, 160.25);  // the taxable total, without VAT
    EXPECT_EQ(due.DocumentNumber, "DE-991");
    // Stored with the year first here, while the purchase register keeps 05/04/2024 as typed.
    EXPECT_EQ(due.DocumentDate, "20240405");
    EXPECT_EQ(due.PaymentType, "rb");
}

// VAT codes typed in another case than the table's: both sides store the
// table's code.
TEST_F(IntraEuTest, VatCodesTypedInAnotherCaseAreStoredAsTheTableSpellsThem)
{
    // The table's spelling differs from both typed ones, "ue" and "UE", so a code copied from the
    // entry would be noticed.
    AddVat("Ue", 22, 0, "Intra UE");
    IntraEuEntry e = Invoice();
    e.lines[0].vatCode = "ue";
    e.sales.vatCode = "UE";
    const IntraEuOutcome out = RegisterIntraEu(e, DateMask);
    ASSERT_TRUE(out.written) << messages->Texts().join(" | ").toStdString();
    std::vector<std::string> purchase;
    // The map runs in key order, which here is the order of the entry's lines.
    for (const auto& [key, row] : Rows<PurchaseVatRecord>()) purchase.push_back(row.VatCode);
    EXPECT_EQ(purchase, (std::vector<std::string>{"Ue", "02", "03"}));
    const auto iv = Rows<SalesVatRecord>();
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv.begin()->second.VatCode, "Ue");
    std::vector<std::string> typed;
    for (const auto& [key, row] : Rows<EntryRowRecord>()) typed.push_back(row.VatCodeText);
    EXPECT_EQ(typed, (std::vector<std::string>{"Ue", "02", "03", "Ue"}));
}

TEST_F(IntraEuTest, ProtocolCounterNeverGoesBackAndNoConditionGivesNoDueDates)
{
    // Already past the entry's protocol 7, so registering must leave it at 20.
    SetCounter("prot1", 20);
    IntraEuEntry e = Invoice();
    e.supplier = "NERI FORNITURE";
    const IntraEuOutcome out = RegisterIntraEu(e, DateMask);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(Counter("prot1"), 20);
    EXPECT_TRUE(Rows<SupplierDueDateRecord>().empty());
}

TEST_F(IntraEuTest, AFailureAfterThePurchaseRowsUndoesEverything)
{
    // The typed rows' counter cannot be read: the purchase rows already
    // inserted, the counters and the due dates go back with them.
    ASSERT_EQ(VmxDelete(HandlePr, "dati"), VmxStat::Ok);
    // Taken after the counter is deleted, otherwise the deletion itself would count as a change.
    const Snapshot before = Take();
    EXPECT_FALSE(RegisterIntraEu(Invoice(), DateMask).written);
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_TRUE(Take() == before);
}

TEST_F(IntraEuTest, TakenNumbersAndFailedLookupsWriteNothing)
{
    PurchaseVatRecord oldPurchase;
    oldPurchase.Protocol = "00007";
    oldPurchase.RegistrationId = "00000001";
    SalesVatRecord oldSale;
    oldSale.InvoiceNumber = "00012";
    oldSale.RegistrationId = "00000002";
    struct Case { const char* what; std::function<void(IntraEuEntry&)> prepare; const char* message; IntraEuField field; };
    // The cases share the archives, and the rows put in by the first two stay. Later cases
    // therefore move to protocol 8 and number 13 to get past them; the incomplete date keeps
    // protocol 7, already taken, and must still be refused for its date.
    const Case cases[] = {
        {"protocol taken", [&](IntraEuEntry&) { Put<PurchaseVatRecord>(" 1", oldPurchase); },
         "Protocollo già registrato", IntraEuField::Protocol},
        {"invoice number taken", [&](IntraEuEntry& e) {
             e.protocol = "8";
             Put<SalesVatRecord>(" 2", oldSale);
         },
         "Fattura già registrata", IntraEuField::SalesNumber},
        {"unknown counter-account", [](IntraEuEntry& e) { e.protocol = "8"; e.salesNumber = "13"; e.lines[1].account = "NESSUNO"; },
         "Il conto «NESSUNO» della riga 2 è stato cancellato su un'altra postazione", IntraEuField::LineAccount},
        {"unknown customer", [](IntraEuEntry& e) { e.protocol = "8"; e.salesNumber = "13"; e.customer = "NESSUNO"; },
         "Il cliente «NESSUNO» è stato cancellato su un'altra postazione", IntraEuField::Customer},
        {"registration date never completed", [](IntraEuEntry& e) { e.registrationDate = "__/__/2024"; e.documentDate = "01/01/2024"; },
         "La data inserita non è valida", IntraEuField::RegistrationDate},
        {"unknown sales code", [](IntraEuEntry& e) { e.protocol = "8"; e.salesNumber = "13"; e.sales.vatCode = "77"; },
         "Il codice IVA «77» della riga 6 è stato cancellato su un'altra postazione", IntraEuField::SalesVatCode},
    };
    for (const Case& c : cases) {
        IntraEuEntry e = Invoice();
        c.prepare(e);
        // Taken after prepare, which may have put a row in, so that only what the registration
        // writes can differ.
        const Snapshot before = Take();
        messages->Clear();
        const IntraEuOutcome out = RegisterIntraEu(e, DateMask);
        EXPECT_FALSE(out.written) << c.what;
        // The checks below dereference the refusal, so a missing one ends the test here.
        ASSERT_TRUE(out.refusal) << c.what;
        EXPECT_EQ(out.refusal->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(out.refusal->field, c.field) << c.what;
        EXPECT_TRUE(Take() == before) << c.what;
    }
}

}  // namespace
