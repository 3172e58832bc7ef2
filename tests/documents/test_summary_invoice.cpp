// Summary invoicing of delivery notes without a window: the customers
// listed, the notes gathered into lines, the totals, and the registration
// with its VAT rows, due dates, counter and the notes' mark.
#include "summary_invoice_fixture.h"

#include "common/ValueLimits.h"
#include "documents/DocumentComputations.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

// Three open notes of ROSSI MARIO SRL up to 15/03, one later, one already
// in a summary invoice, one invoiced by a deferred invoice, and one of
// BIANCHI SPA.
void PutThreeNotesFixture()
{
    using T = SummaryInvoiceTest;
    T::PutNote("00000001", T::Note(1, "20240301", "00060",
                                   {{"A1", "VITE ZINCATA", 3, 12.5, 37.5, "22"},
                                    {"*", "riga interna", 0, 0, 0, ""},
                                    {"**", "continua descrizione", 0, 0, 0, ""}}));
    T::PutNote("00000002", T::Note(2, "20240305", "00060",
                                   {{"A2", "MANUALE", 2, 7, 14, "0"},
                                    {"", "", 0, 0, 0, ""},
                                    {"A1", "VITE LIBRO", 1, 10, 10, "10"}}));
    T::PutNote("00000003", T::Note(12, "20240315", "00060",
                                   {{"X1", "PRIMA", 1, 60, 60, "22"}, {"X2", "SECONDA", 1, 40, 40, "22"}}));
    T::PutNote("00000004", T::Note(13, "20240320", "00060", {{"X3", "DOPO", 1, 5, 5, "22"}}));
    DocumentRecord summarised = T::Note(3, "20240302", "00060", {{"X4", "GIA' FATTURATA", 1, 9, 9, "22"}});
    summarised.NumberSlot6 = "riep.";
    summarised.SummaryInvoiceNumber = "00007";
    T::PutNote("00000005", summarised);
    DocumentRecord deferred = T::Note(4, "20240302", "00060", {{"X5", "FATTURA DIFFERITA", 1, 9, 9, "22"}});
    deferred.NumberSlot6 = "00008";
    T::PutNote("00000006", deferred);
    T::PutNote("00000007", T::Note(5, "20240303", "00061", {{"A1", "ALTRO CLIENTE", 1, 8, 8, "22"}}));
}

TEST_F(SummaryInvoiceTest, ThreeNotesBecomeOneInvoiceWithItsVatRowsDueDatesAndMarks)
{
    PutThreeNotesFixture();
    SetCounter("fv1", 20);
    EXPECT_EQ(UninvoicedCustomerNames(), (QStringList{"ROSSI MARIO SRL", "BIANCHI SPA"}));

    const SummaryInvoiceRequest request = Request("ROSSI MARIO SRL", "00060", 21, "15/03/2024", 2);
    ASSERT_EQ(request.noteIds, (std::vector<QString>{"00000001", "00000002", "00000003"}));
    const SummaryInvoiceResult r = Invoice(request);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.number, 21);
    EXPECT_EQ(r.invoicedNotes, request.noteIds);

    const DocumentRecord inv = Stored(r.documentKey.toStdString());
    EXPECT_EQ(inv.NumberSlot6, "00021");
    EXPECT_EQ(inv.DateSlot6, "20240315");
    EXPECT_EQ(inv.InvoiceKind, 2);
    EXPECT_EQ(inv.AccountCode, "00060");
    EXPECT_EQ(inv.CashDiscountPercent, 2);
    EXPECT_EQ(inv.NumberSlot4, "");

    // Lines: each note under its header, "*" lines left out, "**" lines and
    // the lines after a gap carried, the movement keys not.
    struct Expected {
        const char* code;
        const char* description;
        double amount;
        const char* vat;
    };
    const std::vector<Expected> lines{
        {"**", "Documento 1 del 01/03/2024", 0, ""},  {"A1", "VITE ZINCATA", 37.5, "22"},
        {"**", "continua descrizione", 0, ""},       {"**", "Documento 2 del 05/03/2024", 0, ""},
        {"A2", "MANUALE", 14, "0"},                  {"A1", "VITE LIBRO", 10, "10"},
        {"**", "Documento 12 del 15/03/2024", 0, ""}, {"X1", "PRIMA", 60, "22"},
        {"X2", "SECONDA", 40, "22"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(inv.LineCodes[i + 1], lines[i].code);
        EXPECT_EQ(inv.LineDescriptions[i + 1], lines[i].description);
        EXPECT_DOUBLE_EQ(inv.LineAmounts[i + 1], lines[i].amount);
        EXPECT_EQ(inv.LineVatCodes[i + 1], lines[i].vat);
        EXPECT_EQ(inv.LineMovementKeys[i + 1], "");
    }
    EXPECT_EQ(inv.LineCodes[lines.size() + 1], "");
    EXPECT_DOUBLE_EQ(inv.LineQuantities[2], 3);
    EXPECT_DOUBLE_EQ(inv.LinePrices[2], 12.5);

    // VAT summary with 2 % cash discount: 22 % on 137,50 - 2,75 = 134,75
    // (VAT 29,645 half up 29,65); exempt 13,72; 10 % on 9,80 (0,98).
    EXPECT_DOUBLE_EQ(inv.GoodsAmountTotal, 161.5);
    EXPECT_DOUBLE_EQ(inv.VatSummaryTaxable[22], 134.75);
    EXPECT_DOUBLE_EQ(inv.VatSummaryVat[22], 29.65);
    EXPECT_DOUBLE_EQ(inv.VatSummaryTaxable[0], 13.72);
    EXPECT_DOUBLE_EQ(inv.VatSummaryVat[0], 0);
    EXPECT_DOUBLE_EQ(inv.VatSummaryTaxable[10], 9.8);
    EXPECT_DOUBLE_EQ(inv.VatSummaryVat[10], 0.98);
    EXPECT_EQ(inv.VatSummaryCodes[22], "22");
    EXPECT_DOUBLE_EQ(inv.VatSummaryRates[22], 22);
    EXPECT_DOUBLE_EQ(r.totals.TaxableTotal, 158.27);
    EXPECT_DOUBLE_EQ(r.totals.VatTotal, 30.63);
    EXPECT_DOUBLE_EQ(r.totals.DocumentTotal, 188.9);

    // One sales VAT row per slot with a taxable amount, in slot order, under
    // one registration id that the invoice holds.
    const std::vector<SalesVatRecord> rows = VatRows();
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::pair<const char*, double>> vatSlots{{"0", 13.72}, {"10", 9.8}, {"22", 134.75}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const SalesVatRecord& v = rows[i];
        EXPECT_EQ(v.VatCode, vatSlots[i].first);
        EXPECT_DOUBLE_EQ(v.Taxable, vatSlots[i].second);
        EXPECT_EQ(v.RegistrationId, inv.SalesRegistrationId);
        EXPECT_EQ(v.InvoiceNumber, "00021");
        EXPECT_EQ(v.InvoiceDate, "15/03/2024");
        EXPECT_EQ(v.RegistrationDate, "15/03/2024");
        EXPECT_EQ(v.Month, "03");
        EXPECT_EQ(v.CustomerCode, "00060");
        EXPECT_EQ(v.CounterAccount, "00121");
        EXPECT_EQ(v.DateNumberKey, "2024031500021");
        EXPECT_DOUBLE_EQ(v.OriginMark, 2);
    }
    EXPECT_EQ(rows[2].VatRate, " 22");
    EXPECT_DOUBLE_EQ(rows[2].VatAmount, 29.65);
    EXPECT_FALSE(inv.SalesRegistrationId.empty());

    // "Ricevuta bancaria 30 gg": one due date a month on, for the total.
    const std::vector<CustomerDueDateRecord> due = DueDates();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].DocumentNumber, "00021");
    EXPECT_EQ(due[0].AccountCode, "00060");
    EXPECT_DOUBLE_EQ(due[0].Amount, 188.9);

    // The notes taken are marked; the others are as they were.
    for (const char* id : {"00000001", "00000002", "00000003"}) {
        const DocumentRecord n = Stored(id);
        EXPECT_EQ(n.NumberSlot6, "riep.") << id;
        EXPECT_EQ(n.DateSlot6, "20240315") << id;
        EXPECT_EQ(n.SummaryInvoiceNumber, "00021") << id;
        EXPECT_FALSE(n.LineMovementKeys[1].empty()) << id;
    }
    EXPECT_EQ(Stored("00000004").NumberSlot6, "");
    EXPECT_EQ(Stored("00000005").SummaryInvoiceNumber, "00007");
    EXPECT_EQ(Stored("00000006").NumberSlot6, "00008");
    EXPECT_EQ(Counter("fv1"), 21);
    // No stock movement: the notes moved the stock.
    EXPECT_TRUE(Movements().empty());

    // The customer stays listed for the note of 20/03.
    EXPECT_EQ(UninvoicedCustomerNames(), (QStringList{"ROSSI MARIO SRL", "BIANCHI SPA"}));
    EXPECT_EQ(CollectCustomerNotes("00060", "20241231").size(), 1u);
}

TEST_F(SummaryInvoiceTest, TotalsFollowTheDocumentRounding)
{
    struct Case {
        std::vector<std::pair<double, const char*>> lines;
        int discount;
        double taxable, vat, total, goods;
    };
    const std::vector<Case> cases{
        {{{60, "22"}, {40, "22"}}, 2, 98.00, 21.56, 119.56, 100},
        {{{12.25, "10"}}, 0, 12.25, 1.23, 13.48, 12.25},
        {{{10.05, "22"}}, 0, 10.05, 2.21, 12.26, 10.05},
        {{{100.58, "22"}}, 2, 98.56, 21.68, 120.24, 100.58},  // 98,5684 cut to 98,56
        {{{10, ""}, {5, "04"}}, 0, 5, 0.2, 5.2, 15},         // a line without VAT code adds nothing
    };
    const DocumentVatTable vat = Draft(DocumentKind::DeliveryNote, 1, "").VatTable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taxable);
        std::vector<DocumentLine> lines;
        DocumentLine header;
        header.Code = "**";
        header.Description = "Documento 1 del 01/03/2024";
        lines.push_back(header);
        for (const auto& [amount, code] : c.lines) {
            DocumentLine l;
            l.Code = "A1";
            l.Amount = amount;
            l.VatCode = code;
            lines.push_back(l);
        }
        const DocumentTotals t = ComputeSummaryTotals(lines, vat, c.discount);
        EXPECT_DOUBLE_EQ(t.TaxableTotal, c.taxable);
        EXPECT_DOUBLE_EQ(t.VatTotal, c.vat);
        EXPECT_DOUBLE_EQ(t.DocumentTotal, c.total);
        EXPECT_DOUBLE_EQ(t.GoodsTotal, c.goods);
    }
}

TEST_F(SummaryInvoiceTest, TheLineLimitStopsAnInvoiceAt399Lines)
{
    auto noteOf = [](int lineCount) {
        DocumentRecord r = Note(1, "20240301", "00060", {});
        for (int e = 1; e <= lineCount; ++e) {
            r.LineCodes[e] = "A1";
            r.LineAmounts[e] = 1;
            r.LineVatCodes[e] = "22";
        }
        return SummaryInvoiceNote{QStringLiteral("00000001"), r};
    };
    // A header and 397 lines make 398: within the limit; one more line
    // reaches 399 and stops the invoice.
    const SummaryInvoiceLines fits = SummaryInvoiceLinesOf({noteOf(397)});
    EXPECT_FALSE(fits.tooManyLines);
    EXPECT_EQ(fits.lines.size(), 398u);
    EXPECT_TRUE(SummaryInvoiceLinesOf({noteOf(398)}).tooManyLines);
    // A header may still take line 399 or 400; line 401 stops.
    std::vector<SummaryInvoiceNote> headers{noteOf(397)};
    for (int i = 0; i < 2; ++i) headers.push_back(noteOf(0));
    EXPECT_FALSE(SummaryInvoiceLinesOf(headers).tooManyLines);
    headers.push_back(noteOf(0));
    EXPECT_TRUE(SummaryInvoiceLinesOf(headers).tooManyLines);
}

TEST_F(SummaryInvoiceTest, NotesInvoicedMeanwhileAreLeftOutAndNeverInvoicedTwice)
{
    PutThreeNotesFixture();
    const SummaryInvoiceRequest request = Request("ROSSI MARIO SRL", "00060", 21, "15/03/2024", 0);

    // Another registration took note 2 after the window gathered the notes.
    SummaryInvoiceRequest other = request;
    other.number = 30;
    other.noteIds = {"00000002"};
    ASSERT_TRUE(Invoice(other).written);

    const SummaryInvoiceResult r = Invoice(request);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.invoicedNotes, (std::vector<QString>{"00000001", "00000003"}));
    const DocumentRecord inv = Stored(r.documentKey.toStdString());
    EXPECT_EQ(inv.LineDescriptions[1], "Documento 1 del 01/03/2024");
    EXPECT_EQ(inv.LineDescriptions[4], "Documento 12 del 15/03/2024");
    EXPECT_DOUBLE_EQ(inv.GoodsAmountTotal, 137.5);
    EXPECT_EQ(Stored("00000002").SummaryInvoiceNumber, "00030");

    // The same notes once more: nothing left to invoice, nothing written.
    const auto documents = Documents().size();
    const auto rows = VatRows().size();
    const std::int32_t xx = Counter("xx"), iv = Counter("iv"), fv1 = Counter("fv1");
    SummaryInvoiceRequest again = request;
    again.number = 40;
    const SummaryInvoiceResult twice = Invoice(again);
    EXPECT_FALSE(twice.written);
    ASSERT_TRUE(twice.refusal.has_value());
    EXPECT_EQ(twice.refusal->text, QString::fromUtf8(kSummaryInvoiceNotesTaken));
    EXPECT_EQ(Documents().size(), documents);
    EXPECT_EQ(VatRows().size(), rows);
    EXPECT_EQ(DueDates().size(), 2u);
    EXPECT_EQ(Counter("xx"), xx);
    EXPECT_EQ(Counter("iv"), iv);
    EXPECT_EQ(Counter("fv1"), fv1);

    // A note of another customer or dated after the invoice is never taken,
    // whatever ids are handed over.
    SummaryInvoiceRequest foreign = request;
    foreign.number = 41;
    foreign.noteIds = {"00000004", "00000007", "00000005", "00000006"};
    EXPECT_FALSE(Invoice(foreign).written);
    EXPECT_EQ(Stored("00000004").NumberSlot6, "");
    EXPECT_EQ(Stored("00000007").NumberSlot6, "");
}

TEST_F(SummaryInvoiceTest, RefusedFiguresAndADeclinedNumberWriteNothing)
{
    struct Case {
        const char* what;
        double amount;
    };
    const std::vector<Case> cases{
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"past the field", 2e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutNote("00000001", Note(1, "20240301", "00062", {{"A1", "VITE", 1, c.amount, c.amount, "22"}}));
        const SummaryInvoiceResult r = Invoice(Request("VERDI LUIGI", "00062", 5, "15/03/2024", 0));
        EXPECT_FALSE(r.written);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_FALSE(r.refusal->text.isEmpty());
        EXPECT_EQ(Stored("00000001").NumberSlot6, "");
        EXPECT_TRUE(VatRows().empty());
        EXPECT_EQ(Documents().size(), 1u);
        EXPECT_EQ(Counter("fv1"), 0);
    }

    // A cash discount outside 0..20 is refused with its message.
    PutNote("00000001", Note(1, "20240301", "00062", {{"A1", "VITE", 1, 10, 10, "22"}}));
    for (const int discount : {-5, 21, 150}) {
        SCOPED_TRACE(discount);
        const SummaryInvoiceResult r = Invoice(Request("VERDI LUIGI", "00062", 5, "15/03/2024", discount));
        EXPECT_FALSE(r.written);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->text.toStdString(),
                  "Importo non valido: lo sconto cassa è fuori dall'intervallo da 0,00 a 20,00.");
        EXPECT_EQ(r.refusal->title, ValueRefusalTitle());
        EXPECT_EQ(Stored("00000001").NumberSlot6, "");
        EXPECT_EQ(Counter("fv1"), 0);
    }

    // A number a credit note holds: declined, nothing written and the locks
    // released; taken over, the next free number.
    DocumentRecord credit;
    credit.NumberSlot9 = "00005";
    PutNote("00000050", credit);
    const SummaryInvoiceRequest request = Request("VERDI LUIGI", "00062", 5, "15/03/2024", 0);
    const SummaryInvoiceResult declined = Invoice(request, false);
    EXPECT_TRUE(declined.declined);
    EXPECT_FALSE(declined.written);
    EXPECT_TRUE(VatRows().empty());
    EXPECT_EQ(Counter("iv"), 0);
    const SummaryInvoiceResult taken = Invoice(request, true);
    ASSERT_TRUE(taken.written);
    EXPECT_EQ(taken.number, 6);
    EXPECT_EQ(Counter("fv1"), 6);
    // Without a payment condition no due date is written.
    EXPECT_TRUE(DueDates().empty());
    EXPECT_EQ(VatRows().size(), 1u);
}

}  // namespace

// The customer deleted (as on another workstation) after the window gathered
// its notes: refused naming it, nothing written.
TEST_F(SummaryInvoiceTest, ACustomerDeletedMeanwhileIsRefusedNamingIt)
{
    PutThreeNotesFixture();
    const SummaryInvoiceRequest request = Request("ROSSI MARIO SRL", "00060", 21, "15/03/2024", 0);
    ASSERT_EQ(VmxDelete(HandlePc, "00060"), VmxStat::Ok);
    const auto documents = Documents().size();
    const SummaryInvoiceResult r = Invoice(request);
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "Il cliente «ROSSI MARIO SRL» è stato cancellato su un'altra postazione");
    EXPECT_EQ(Documents().size(), documents);
    EXPECT_TRUE(VatRows().empty());
    EXPECT_TRUE(DueDates().empty());
    EXPECT_EQ(Stored("00000001").NumberSlot6, "");
    EXPECT_EQ(archiveBeeps, 0);
}

// The VAT table changed on another workstation after the window read it:
// codes 10 and 22 swapped between rows and a code added. The invoice takes
// each code at its row and rate as they stand: totals as by hand (100,00 at
// 22 % and 50,00 at 10 %: 150,00 + 27,00); a code of its notes removed
// meanwhile refuses it naming the line, as removed elsewhere.
TEST_F(SummaryInvoiceTest, ATableChangedElsewhereGivesTheTotalsByHandAndARemovedCodeIsNamed)
{
    PutNote("00000001", Note(1, "20240301", "00060", {{"A1", "VITE", 10, 10, 100, "22"}}));
    PutNote("00000002", Note(2, "20240305", "00060", {{"A2", "MANUALE", 5, 10, 50, "10"}}));
    const SummaryInvoiceRequest request = Request("ROSSI MARIO SRL", "00060", 21, "15/03/2024", 0);
    ASSERT_EQ(request.noteIds.size(), 2u);
    auto putVat = [](const char* slot, const char* code, double rate) {
        VatCodeRecord v;
        v.Code = code;
        v.Rate = rate;
        v.Description = std::string("Iva ") + code;
        ASSERT_EQ(WriteRecord("civa", slot, v), VmxStat::Ok);
    };
    putVat("22", "10", 10);
    putVat("10", "22", 22);
    putVat("05", "W5", 5);

    const SummaryInvoiceResult r = Invoice(request);
    ASSERT_TRUE(r.written) << (r.refusal ? r.refusal->text.toStdString() : std::string());
    EXPECT_DOUBLE_EQ(r.totals.TaxableTotal, 150);
    EXPECT_DOUBLE_EQ(r.totals.DocumentTotal, 177);
    const DocumentRecord inv = Stored(r.documentKey.toStdString());
    std::map<std::string, std::pair<double, double>> byCode;
    for (std::size_t s = 0; s < inv.VatSummaryCodes.size(); ++s)
        if (inv.VatSummaryTaxable[s] != 0 || inv.VatSummaryVat[s] != 0)
            byCode[inv.VatSummaryCodes[s]] = {inv.VatSummaryTaxable[s], inv.VatSummaryVat[s]};
    EXPECT_EQ(byCode, (std::map<std::string, std::pair<double, double>>{{"10", {50, 5}}, {"22", {100, 22}}}));
    double taxable = 0, vat = 0;
    for (const SalesVatRecord& row : VatRows()) {
        taxable += row.Taxable;
        vat += row.VatAmount;
        EXPECT_DOUBLE_EQ(row.VatAmount, row.VatCode == "22" ? 22 : 5) << row.VatCode;
    }
    EXPECT_DOUBLE_EQ(taxable, 150);
    EXPECT_DOUBLE_EQ(vat, 27);

    // Another customer's note of code 10, the code removed meanwhile.
    PutNote("00000003", Note(3, "20240306", "00061", {{"**", "Consegna", 0, 0, 0, ""}, {"A2", "MANUALE", 1, 10, 10, "10"}}));
    const SummaryInvoiceRequest second = Request("BIANCHI SPA", "00061", 22, "15/03/2024", 0);
    VmxHandle civa = 0;
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, civa, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(civa, "22"), VmxStat::Ok);  // the row now holding code 10
    VmxClose(civa);
    const auto documents = Documents().size();
    const SummaryInvoiceResult refused = Invoice(second);
    EXPECT_FALSE(refused.written);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, "Il codice IVA «10» della riga 3 è stato cancellato su un'altra postazione");
    EXPECT_EQ(Documents().size(), documents);
}
