// Purchase invoices, supplier credit notes and invoices without
// counter-accounts: the records written, the refusals, the protocol counter.
#include "purchase_fixture.h"

using namespace purchasefixture;

namespace {

using IaRows = std::vector<std::pair<std::string, PurchaseVatRecord>>;
using TtRows = std::vector<std::pair<std::string, EntryRowRecord>>;
using SfRows = std::vector<std::pair<std::string, SupplierDueDateRecord>>;

// Takes purchase documents through their checks and registration, then compares the stored records
// field by field. Tests build an input with Entry and Row, may ask CheckPurchaseEntry for a
// refusal, and call RegisterPurchase, whose empty second argument means a new registration rather
// than a revision. One id links the register rows in "ia" with the typed rows in "tt"; due dates
// go to "sf" and the supplier's last-used account and code to "nx". The counters "iv", "dati" and
// "prot1" and the settings in ReadBufferParam are shared state, so a test must set them before the
// call that depends on them. ExpectedRow fixes the document, supplier and dates that the tests
// have in common.
PurchaseVatRecord ExpectedRow(const char* protocol, double taxable, const char* code, const char* rate, double vat,
                              const char* account, const char* id)
{
    PurchaseVatRecord r;
    r.Month = "03";
    r.Protocol = protocol;
    r.InvoiceNumber = "A/77";
    r.InvoiceDate = "10/03/2024";
    r.SupplierCode = "00070";
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatRate = rate;
    r.VatAmount = vat;
    r.RegistrationDate = "12/03/2024";
    r.CounterAccount = account;
    // The key is the registration date turned year first, followed by the five-digit protocol:
    // 12/03/2024 with 00045 gives 2024031200045.
    r.DateProtocolKey = std::string("20240312") + protocol;
    r.RegistrationId = id;
    return r;
}

EntryRowRecord Typed(const char* id, const char* account, const char* taxable, const char* code, const char* vat)
{
    // The values are matched to the record's members by position, so reordering those members
    // would silently shift them, all being text.
    return EntryRowRecord{id, account, taxable, code, vat};
}

}  // namespace

TEST_F(PurchaseTest, InvoiceWritesRowsTypedRowsLastUsedProtocolAndDueDates)
{
    // The three counters start far apart, so a number taken from the wrong one shows up at once.
    SetCounter("iv", 500);
    SetCounter("dati", 20);
    SetCounter("prot1", 41);
    // Row 1 is left empty between two filled rows.
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "45", "ROSSETTI SPA",
                             {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("", "", "", ""),
                              Row("AFFITTI PASSIVI", "10,05", "10", "1,01"), Row("CARBURANTI", "-50,00", "22", "-11,00")});
    // The empty second argument leaves out the protocol lookup; the check returns nothing when the
    // entry is acceptable.
    ASSERT_FALSE(CheckPurchaseEntry(in, {}));
    const PurchaseOutcome out = RegisterPurchase(in, {});
    ASSERT_TRUE(out.registered) << messages->Texts().join(" | ").toStdString();
    // The registration takes the first number, 501, for its id, and the rows take the ones after
    // it. One id and three rows bring "iv" from 500 to 504; the empty row uses no number.
    EXPECT_EQ(out.registrationId, "00000501");
    EXPECT_EQ(messages->Count(), 0);

    const IaRows ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 3u);
    EXPECT_EQ(ia[0].first, " 502");
    EXPECT_EQ(ia[1].first, " 503");
    EXPECT_EQ(ia[2].first, " 504");
    // The amounts are stored as numbers and the account as a code, while the typed rows below keep
    // the texts and the account name.
    EXPECT_EQ(ia[0].second, ExpectedRow("00045", 100, "22", " 22", 22, "00111", "00000501"));
    EXPECT_EQ(ia[1].second, ExpectedRow("00045", 10.05, "10", " 10", 1.01, "00112", "00000501"));
    EXPECT_EQ(ia[2].second, ExpectedRow("00045", -50, "22", " 22", -11, "00113", "00000501"));

    const TtRows tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 3u);
    EXPECT_EQ(tt[0].first, " 21");
    EXPECT_EQ(tt[0].second, Typed("00000501", "SPESE VARIE", "100,00", "22", "22,00"));
    EXPECT_EQ(tt[1].second, Typed("00000501", "AFFITTI PASSIVI", "10,05", "10", "1,01"));
    EXPECT_EQ(tt[2].first, " 23");
    EXPECT_EQ(tt[2].second, Typed("00000501", "CARBURANTI", "-50,00", "22", "-11,00"));

    EXPECT_EQ(Counter("iv"), 504);
    EXPECT_EQ(Counter("dati"), 23);
    // The counter jumps from 41 to the protocol actually used, 45, instead of advancing by one.
    EXPECT_EQ(Counter("prot1"), 45);

    const auto nx = All<LastUsedRecord>("nx");
    ASSERT_EQ(nx.size(), 1u);
    // The key is FA followed by the supplier code. The remembered account and VAT code come from
    // the first row, not from the last one filled in.
    EXPECT_EQ(nx[0].first, "FA00070");
    EXPECT_EQ(nx[0].second.CounterAccount, "00111");
    EXPECT_EQ(nx[0].second.VatCode, "22");

    // One instalment a month after the document, at the end of the month.
    const SfRows sf = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(sf.size(), 1u);
    EXPECT_EQ(sf[0].second.AccountCode, "00070");
    EXPECT_EQ(sf[0].second.DocumentNumber, "A/77");
    EXPECT_EQ(sf[0].second.DocumentDate, "20240310");
    EXPECT_EQ(sf[0].second.DueDate, "20240430");
    // The due amount is the document total with VAT, negative row included: 122,00 + 11,06 - 61,00
    // = 72,06.
    EXPECT_DOUBLE_EQ(sf[0].second.Amount, 72.06);
    EXPECT_EQ(sf[0].second.PaymentDate, "");
}

TEST_F(PurchaseTest, InvoiceWithFourteenRowsRegistersEveryRow)
{
    std::vector<PurchaseRowInput> rows;
    for (int i = 0; i < 14; ++i) rows.push_back(Row("SPESE VARIE", "10,00", "22", "2,20"));
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "1", "ABC FORNITURE", rows);
    // Fourteen rows of 10,00 plus 2,20 make 170,80, which is 17080 cents.
    EXPECT_EQ(in.total, Currency::FromCents(17080));
    ASSERT_FALSE(CheckPurchaseEntry(in, {}));
    ASSERT_TRUE(RegisterPurchase(in, {}).registered);
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 14u);
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 14u);
    // From an unset counter at 0, one number goes to the id and fourteen go to the rows.
    EXPECT_EQ(Counter("iv"), 15);
    // No payment condition: no due dates.
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
}

TEST_F(PurchaseTest, CreditNoteStoresNegatedAmountsFlagAndNegativeDueDatesOnlyByParameter)
{
    SetCounter("iv", 100);
    SetCounter("prot1", 41);
    // Credit notes are typed with positive amounts; the sign is turned when they are registered.
    // The second row has no VAT text, which is stored as zero VAT.
    PurchaseInput in = Entry(PurchaseWindow::CreditNote, "42", "ROSSETTI SPA",
                             {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("CARBURANTI", "50,00", "0", "")});
    in.earlierYear = true;
    // This lookup reports each protocol as free, so the check cannot stop there.
    ASSERT_FALSE(CheckPurchaseEntry(in, [](const QString&) { return false; }));
    ASSERT_TRUE(RegisterPurchase(in, {}).registered);
    const IaRows ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 2u);
    EXPECT_EQ(ia[0].first, " 102");
    PurchaseVatRecord first = ExpectedRow("00042", -100, "22", " 22", -22, "00111", "00000101");
    // The flag belongs to the document as a whole and is therefore repeated on both rows.
    first.EarlierYearFlag = 1;
    EXPECT_EQ(ia[0].second, first);
    PurchaseVatRecord second = ExpectedRow("00042", -50, "0", " 0", 0, "00113", "00000101");
    second.EarlierYearFlag = 1;
    EXPECT_EQ(ia[1].second, second);
    const TtRows tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 2u);
    // The typed rows keep 100,00 without a sign, although the register row holds -100.
    EXPECT_EQ(tt[0].second, Typed("00000101", "SPESE VARIE", "100,00", "22", "22,00"));
    EXPECT_EQ(Counter("prot1"), 42);
    // The parameter is off: no due date although the supplier has a condition.
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());

    ReadBufferParam.CreditNoteDueDates = 1;
    // Protocol 30 is free but lies below the counter, which the first note brought to 42.
    PurchaseInput second_note = Entry(PurchaseWindow::CreditNote, "30", "ROSSETTI SPA",
                                      {Row("SPESE VARIE", "10,00", "22", "2,20")});
    ASSERT_TRUE(RegisterPurchase(second_note, {}).registered);
    const SfRows sf = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(sf.size(), 1u);
    // The due amount carries the sign of the credit note: 10,00 + 2,20 becomes -12,20.
    EXPECT_DOUBLE_EQ(sf[0].second.Amount, -12.2);
    EXPECT_EQ(sf[0].second.PaymentType, "rd");
    // The note falls due on its own document date, whereas an invoice to the same supplier with
    // that date falls due on 30 April.
    EXPECT_EQ(sf[0].second.DueDate, "20240310");
    // A protocol below the counter leaves the counter where it is.
    EXPECT_EQ(Counter("prot1"), 42);
}

TEST_F(PurchaseTest, InvoiceWithoutAccountsWritesFlagAndEmptyAccounts)
{
    SetCounter("prot1", 3);
    std::vector<PurchaseRowInput> rows(9, Row("", "", "", ""));
    // The filled rows sit at positions 2 and 8 with gaps around them, and are assigned here in
    // reverse. They must still be stored in row order, 100 before 200.
    rows[8] = Row("", "200,00", "10", "20,00");
    rows[2] = Row("", "100,00", "0", "");
    PurchaseInput in = Entry(PurchaseWindow::InvoiceWithoutAccounts, "4", "BETA SRL", rows);
    // Rows without an account pass the check here, while the window with accounts refuses them.
    ASSERT_FALSE(CheckPurchaseEntry(in, {}));
    ASSERT_TRUE(RegisterPurchase(in, {}).registered);
    const IaRows ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 2u);
    for (const auto& [key, row] : ia) {
        EXPECT_EQ(row.CounterAccount, "");
        EXPECT_EQ(row.WithoutAccountFlag, 1);
        EXPECT_EQ(row.SupplierCode, "00072");
        EXPECT_EQ(row.Protocol, "00004");
    }
    EXPECT_DOUBLE_EQ(ia[1].second.Taxable, 200);
    const TtRows tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[0].second.AccountName, "");
    EXPECT_EQ(tt[1].second.TaxableText, "200,00");
    EXPECT_EQ(Counter("prot1"), 4);
    // Two instalments of the "rb" condition on 320,00.
    const SfRows sf = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(sf.size(), 2u);
    // Just the sum is compared, 100,00 + 220,00, so the test does not fix how the amount is split
    // between the instalments.
    EXPECT_DOUBLE_EQ(sf[0].second.Amount + sf[1].second.Amount, 320);
    // With no account on the rows, nothing is remembered for the supplier.
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());
}

// One broken entry and the refusal it must produce. The row is counted from 0 and is -1 when the
// refusal does not point at a row.
struct PurchaseRefusalCase {
    const char* name;
    PurchaseWindow window;
    // Damages an otherwise valid entry. A change that adds row amounts must move the total as
    // well, or the entry would also be out of balance and the case would no longer isolate its own
    // mistake.
    std::function<void(PurchaseInput&)> change;
    const char* text;
    const char* title;
    EntryFocus focus;
    int row;
};

TEST_F(PurchaseTest, RefusalsShowTheirMessageAndWriteNothing)
{
    // The same emptied entry serves two cases: an invoice is refused for having no taxable amount,
    // a credit note for having no total.
    const auto noRows = [](PurchaseInput& in) {
        for (auto& r : in.rows) r = PurchaseRowInput{};
        in.total = Currency();
        in.totalText.clear();
    };
    // Some cases also fix the order of the checks: with a wrong date and no supplier, the date is
    // reported. A protocol of 000 counts as not entered, and a total one cent off is refused with
    // the difference itself, 0,01, as the text.
    const std::vector<PurchaseRefusalCase> cases = {
        {"date order", PurchaseWindow::Invoice, [](PurchaseInput& in) { in.documentDate = "13/03/2024"; },
         "La data di registrazione è precedente alla data del documento", "", EntryFocus::Unchanged, -1},
        {"date order before supplier", PurchaseWindow::CreditNote,
         [](PurchaseInput& in) { in.documentDate = "13/03/2024"; in.party.clear(); },
         "La data di registrazione è precedente alla data del documento", "", EntryFocus::Unchanged, -1},
        {"supplier", PurchaseWindow::Invoice, [](PurchaseInput& in) { in.party.clear(); },
         "NON E' STATO INSERITO IL FORNITORE", "Errore", EntryFocus::Party, -1},
        {"protocol", PurchaseWindow::InvoiceWithoutAccounts, [](PurchaseInput& in) { in.protocolText = "000"; },
         "NON E' STATO INSERITO IL NUMERO DI PROTOCOLLO", "Errore", EntryFocus::Protocol, -1},
        {"protocol taken", PurchaseWindow::CreditNote, [](PurchaseInput& in) { in.protocolText = "7"; },
         "Protocollo già registrato", "Errore", EntryFocus::Protocol, -1},
        {"no taxable", PurchaseWindow::Invoice, noRows, "Non è stato inserito nessun imponibile", "Errore", EntryFocus::Unchanged, -1},
        {"no total", PurchaseWindow::CreditNote, noRows, "NON E' STATO INSERITO L'IMPORTO DELLA FATTURA", "Errore",
         EntryFocus::Total, -1},
        {"emptied credit note passes to the rows", PurchaseWindow::CreditNoteRevision,
         [](PurchaseInput& in) {
             // A revised credit note may be emptied, so the zero total is let through and the
             // check goes on to the rows. The account left in row 1 then gives it something to
             // refuse.
             for (auto& r : in.rows) r = PurchaseRowInput{};
             in.total = Currency();
             in.rows[1].account = "SPESE VARIE";
         },
         "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", "Errore", EntryFocus::RowTaxable, 1},
        {"balance", PurchaseWindow::Invoice, [](PurchaseInput& in) { in.total += Currency::FromCents(1); }, "0,01",
         "SBILANCIO", EntryFocus::Unchanged, -1},
        {"account without taxable", PurchaseWindow::Invoice,
         [](PurchaseInput& in) { in.rows[1] = Row("CARBURANTI", "", "22", ""); }, "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE",
         "Errore", EntryFocus::RowTaxable, 1},
        {"negative taxable without account", PurchaseWindow::Invoice,
         [](PurchaseInput& in) {
             in.rows[1] = Row("", "-10,00", "22", "-2,20");
             // The row adds -10,00 and -2,20, so the total drops by 12,20 to stay in balance.
             in.total -= Currency::FromCents(1220);
         },
         "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", "Errore", EntryFocus::RowAccount, 1},
        {"taxable without code", PurchaseWindow::InvoiceRevision,
         [](PurchaseInput& in) { in.rows[0].vatCode.clear(); }, "E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA",
         "Errore", EntryFocus::RowVatCode, 0},
        {"VAT alone", PurchaseWindow::Invoice,
         [](PurchaseInput& in) {
             // VAT with neither account nor code: this window asks for the account first. The
             // window without accounts gets the same row further down and asks for the VAT code.
             in.rows[1] = Row("", "", "", "5,00");
             in.total += Currency::FromCents(500);
         },
         "E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", "Errore", EntryFocus::RowAccount, 1},
        {"code without taxable, no accounts", PurchaseWindow::InvoiceWithoutAccounts,
         [](PurchaseInput& in) { in.rows[1] = Row("", "", "22", ""); }, "NON E' STATO INSERITO L'IMPONIBILE", "Errore",
         EntryFocus::Unchanged, -1},
        {"VAT without code, no accounts", PurchaseWindow::InvoiceWithoutAccountsRevision,
         [](PurchaseInput& in) {
             in.rows[1] = Row("", "", "", "5,00");
             in.total += Currency::FromCents(500);
         },
         "E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", "Errore", EntryFocus::RowVatCode, 1},
    };
    for (const PurchaseRefusalCase& c : cases) {
        // The starting entry must be valid for its window, so an account is filled in just where
        // the window has accounts.
        const bool accounts = PurchaseVariantOf(c.window).accounts;
        PurchaseInput in = Entry(c.window, "12", "ROSSETTI SPA",
                                 {Row(accounts ? "SPESE VARIE" : "", "100,00", "22", "22,00"), Row("", "", "", "")});
        c.change(in);
        // The lookup receives the protocol padded to five digits: a typed 7 arrives as 00007 and
        // is taken, while the 12 of the starting entry is free.
        const auto refusal = CheckPurchaseEntry(in, [](const QString& p) { return p == "00007"; });
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(refusal->title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(refusal->focus, c.focus) << c.name;
        EXPECT_EQ(refusal->row, c.row) << c.name;
    }
    // A difference below half a cent passes the balance.
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "12", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "22", "22,00")});
    // Compare the balance case above, where a whole cent is refused.
    in.total += Currency::FromRaw(49);
    EXPECT_FALSE(CheckPurchaseEntry(in, {}));
    // An empty document date takes the registration date.
    in.documentDate = DateMask;
    // The untouched mask stands for an empty date. The function fills in the entry itself, so the
    // caller runs it on the same input it is going to check.
    DefaultPurchaseDocumentDate(in, DateMask);
    EXPECT_EQ(in.documentDate, "12/03/2024");
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
}

TEST_F(PurchaseTest, ProtocolTakenMeanwhileIsRefusedUnderTheLockAndNothingIsWritten)
{
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, "7", "ROSSETTI SPA",
                                       {Row("SPESE VARIE", "100,00", "22", "22,00")}),
                                 {})
                    .registered);
    // Read after the first registration, so the comparisons at the end cover the refused attempts
    // alone.
    const auto iv = Counter("iv");
    const auto dati = Counter("dati");
    const auto sf = All<SupplierDueDateRecord>("sf").size();
    for (PurchaseWindow w : {PurchaseWindow::Invoice, PurchaseWindow::InvoiceWithoutAccounts, PurchaseWindow::CreditNote}) {
        const bool accounts = PurchaseVariantOf(w).accounts;
        // CheckPurchaseEntry is skipped here on purpose of the scenario: the refusal has to come
        // from RegisterPurchase itself, which is what protects a protocol that was free when the
        // window looked. The three windows share one set of protocols, so 7 is taken for each of
        // them.
        const PurchaseOutcome out = RegisterPurchase(
            Entry(w, "7", "ROSSETTI SPA", {Row(accounts ? "CARBURANTI" : "", "10,00", "22", "2,20")}), {});
        EXPECT_FALSE(out.registered);
        ASSERT_TRUE(out.refusal);
        EXPECT_EQ(out.refusal->text, QString::fromUtf8("Protocollo già registrato"));
        // The entry windows that do not look the protocol up among their
        // checks title it as the original does.
        EXPECT_EQ(out.refusal->title, w == PurchaseWindow::CreditNote ? "Errore" : "");
    }
    // A refused attempt must not use up numbers either, which is why the counters are compared
    // along with the rows.
    EXPECT_EQ(Counter("iv"), iv);
    EXPECT_EQ(Counter("dati"), dati);
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 1u);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf").size(), sf);
}

TEST_F(PurchaseTest, ProtocolCounterIsComparedWithTheStoredValueAndNeverGoesBack)
{
    // Another workstation raised the counter to 60 after this window proposed 42.
    SetCounter("prot1", 60);
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, "42", "ABC FORNITURE",
                                       {Row("SPESE VARIE", "1,00", "22", "0,22")}),
                                 {})
                    .registered);
    // Protocol 42 is registered, but it is lower than the stored 60 and must not pull the counter
    // back.
    EXPECT_EQ(Counter("prot1"), 60);
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::InvoiceWithoutAccounts, "61", "ABC FORNITURE",
                                       {Row("", "1,00", "22", "0,22")}),
                                 {})
                    .registered);
    // 61 is above 60, so the counter follows. The invoice windows with and without accounts
    // advance the same counter.
    EXPECT_EQ(Counter("prot1"), 61);
}

TEST_F(PurchaseTest, LookupsThatFailRefuseBeforeAnyWrite)
{
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "5", "FORNITORE SPARITO", {Row("SPESE VARIE", "10,00", "22", "2,20")});
    // (Names deleted on another workstation since they were typed: refused
    // naming them, not an archive failure.)
    PurchaseOutcome out = RegisterPurchase(in, {});
    ASSERT_TRUE(out.refusal);
    // A missing name is reported as a refusal with a focus to return to, kept apart from a failure
    // of the archives.
    EXPECT_FALSE(out.archiveFailure);
    EXPECT_EQ(out.refusal->text, "Il fornitore «FORNITORE SPARITO» è stato cancellato su un'altra postazione");
    EXPECT_EQ(out.refusal->focus, EntryFocus::Party);

    in = Entry(PurchaseWindow::Invoice, "5", "ROSSETTI SPA", {Row("CONTO SPARITO", "10,00", "22", "2,20")});
    out = RegisterPurchase(in, {});
    ASSERT_TRUE(out.refusal);
    // The message counts rows from 1 for the user, so rows[0] appears as row 1.
    EXPECT_EQ(out.refusal->text, "Il conto «CONTO SPARITO» della riga 1 è stato cancellato su un'altra postazione");
    EXPECT_EQ(out.refusal->focus, EntryFocus::RowAccount);
    EXPECT_EQ(archiveBeeps, 0);

    in = Entry(PurchaseWindow::Invoice, "5", "ROSSETTI SPA", {Row("SPESE VARIE", "10,00", "99", "2,20")});
    out = RegisterPurchase(in, {});
    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->text, "Il codice IVA «99» della riga 1 è stato cancellato su un'altra postazione");
    EXPECT_EQ(out.refusal->focus, EntryFocus::RowVatCode);

    // The amount outside VAT of the panel, on an account gone meanwhile.
    out = RegisterPurchaseNonVatAmount("12/03/2024", "5", Currency::FromCents(100), "CONTO SPARITO", "X");
    // The registration of the panel's amount looks up its account by itself and must refuse in the
    // same way.
    ASSERT_TRUE(out.refusal);
    EXPECT_FALSE(out.archiveFailure);
    EXPECT_EQ(out.refusal->text, "Il conto «CONTO SPARITO» è stato cancellato su un'altra postazione");
    EXPECT_EQ(archiveBeeps, 0);

    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    // The names are resolved before numbers are drawn, so four refusals leave both counters at 0.
    EXPECT_EQ(Counter("iv"), 0);
    EXPECT_EQ(Counter("prot1"), 0);
}

TEST_F(PurchaseTest, NonDeductibleVatOpensThePanelAndItsAmountIsRegistered)
{
    ReadBufferParam.AutoNonDeductibleVatCost = 1;
    SetCounter("iv", 10);
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "9", "ROSSETTI SPA",
                             {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("CARBURANTI", "100,00", "23", "22,00"),
                              Row("AFFITTI PASSIVI", "100,00", "23", "22,00")});
    const PurchaseOutcome out = RegisterPurchase(in, {});
    ASSERT_TRUE(out.registered);
    // The two rows with code 23 contribute 22,00 each, making 44,00; the row with code 22 adds
    // nothing.
    EXPECT_EQ(out.plan.nonDeductibleVat, Currency::FromCents(4400));
    // The proposed account is that of the first row with non-deductible VAT, not of the first row
    // of the invoice.
    EXPECT_EQ(out.plan.nonDeductibleAccount, "CARBURANTI");
    // The window goes on to the panel: the supplier's first row is not stored.
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());

    // The panel's amount is a separate registration with its own id, made after the invoice has
    // been stored.
    const PurchaseOutcome nonVat = RegisterPurchaseNonVatAmount("12/03/2024", "9", Currency::FromCents(4400),
                                                                "CARBURANTI", "IVA INDETRAIBILE");
    ASSERT_TRUE(nonVat.registered);
    const IaRows ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 4u);
    PurchaseVatRecord expected;
    expected.Month = "03";
    expected.RegistrationDate = "12/03/2024";
    expected.NonVatAmount = 44;
    expected.CounterAccount = "00113";
    expected.Description = "IVA INDETRAIBILE";
    // The protocol 9 goes into the sort key, but the Protocol field of the row stays empty, so
    // this row does not occupy the protocol.
    expected.DateProtocolKey = "2024031200009";
    // From 10, the invoice took 11 as its id and 12 to 14 for its rows. This amount uses 15 for
    // both id and key, so the counter also ends at 15.
    expected.RegistrationId = "00000015";
    EXPECT_EQ(ia.back().first, " 15");
    EXPECT_EQ(ia.back().second, expected);
    EXPECT_EQ(Counter("iv"), 15);

    // Parameter off: no panel, the first row is remembered.
    ReadBufferParam.AutoNonDeductibleVatCost = 0;
    // Protocol 9 is already in the register, so registering the same input again needs a new one.
    in.protocolText = "10";
    const PurchaseOutcome plain = RegisterPurchase(in, {});
    EXPECT_TRUE(plain.plan.nonDeductibleVat.IsZero());
    EXPECT_EQ(All<LastUsedRecord>("nx").size(), 1u);
}

TEST_F(PurchaseTest, ProtocolProposalLookupAndLastCausalText)
{
    SetCounter("prot1", 41);
    std::int32_t counter = 0;
    EXPECT_EQ(ProposePurchaseProtocol(counter), 42);
    // The argument returns the stored counter, while the result is the number after it. Proposing
    // reserves nothing.
    EXPECT_EQ(counter, 41);
    const PurchaseOutcome reg = RegisterPurchase(
        Entry(PurchaseWindow::Invoice, "7", "ABC FORNITURE", {Row("SPESE VARIE", "1,00", "22", "0,22")}), {});
    ASSERT_TRUE(reg.registered);
    EXPECT_TRUE(PurchaseProtocolTaken("00007"));
    EXPECT_FALSE(PurchaseProtocolTaken("00008"));
    // A revision does not find its own registration's protocol.
    EXPECT_FALSE(PurchaseProtocolTaken("00007", reg.registrationId));
    // Amounts outside VAT carry no protocol.
    ASSERT_TRUE(RegisterPurchaseNonVatAmount("12/03/2024", "", Currency::FromCents(100), "SPESE VARIE", "X").registered);
    // The empty protocol of that amount must not be read as number 0.
    EXPECT_FALSE(PurchaseProtocolTaken("00000"));

    EXPECT_EQ(ReadLastNonVatDescription(), "");
    WriteLastNonVatDescription(QString::fromUtf8("IVA INDETRAIBILE, AUTO"));
    // The description is read back as the first field of a comma-separated line, so the part from
    // the comma on is lost.
    EXPECT_EQ(ReadLastNonVatDescription(), "IVA INDETRAIBILE");
    const struct {
        const char* line;
        const char* field;
    } lines[] = {{"  BOLLI", "BOLLI"}, {"\"SPESE, VARIE\",x", "SPESE, VARIE"}, {"", ""}};
    // Leading blanks are dropped, quotes protect a comma inside the field, and an empty line gives
    // an empty field.
    for (const auto& l : lines) EXPECT_EQ(FirstFieldOfLine(QString::fromUtf8(l.line)), QString::fromUtf8(l.field)) << l.line;
}

// A VAT code typed in another case than the table's is found, and the rows,
// the typed rows and the supplier's last-used row store the table's code.
TEST_F(PurchaseTest, VatCodeTypedInAnotherCaseIsStoredAsTheTableSpellsIt)
{
    // Mixed case in the table matters here: neither upper-casing nor lower-casing the typed nD
    // would give Nd, so the stored text has to come from the table.
    AddVatCode("07", "Nd", 22, 100, "Indetraibile");
    const PurchaseOutcome out = RegisterPurchase(
        Entry(PurchaseWindow::Invoice, "46", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "nD", "22,00")}), {});
    ASSERT_TRUE(out.registered) << messages->Texts().join(" | ").toStdString();
    const IaRows ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 1u);
    EXPECT_EQ(ia[0].second.VatCode, "Nd");
    // The rate is also filled in from the table's entry, which shows that the lookup matched
    // despite the different case.
    EXPECT_EQ(ia[0].second.VatRate, " 22");
    const TtRows tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 1u);
    EXPECT_EQ(tt[0].second.VatCodeText, "Nd");
    // A code no case of which the table holds is refused.
    const PurchaseOutcome refused = RegisterPurchase(
        Entry(PurchaseWindow::Invoice, "47", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "nx", "22,00")}), {});
    // Protocol 47 is free and the rest of the entry matches the accepted one, so the unknown code
    // is what stops it.
    EXPECT_FALSE(refused.registered);
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 1u);
}

