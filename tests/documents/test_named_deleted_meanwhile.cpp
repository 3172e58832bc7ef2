// A VAT code or a payment condition a registration names, removed on
// another workstation while the registration is typed: the registration
// looks it up again under its locks and refuses, naming it and its line,
// nothing stored; and the removal of a VAT code is refused while a record
// names it, a removal started while a registration naming it is under way
// waiting for it and then finding what it stored (the payment conditions'
// side: tests/duedates/test_payment_condition_in_use.cpp). The other
// workstation is this test program started again.
#include "summary_invoice_fixture.h"

#include "accounts/AccountArchive.h"
#include "archive/CounterRecord.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/LockSet.h"
#include "archive/VatBalanceRecord.h"
#include "archive/VatRegisterPosting.h"
#include "documents/CounterDocument.h"
#include "documents/CounterSummary.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentLineTools.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "vat/SettlementRun.h"
#include "vat/VatCodeTable.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// A sales invoice of the first note to BIANCHI SPA, stored.
EntryWriteResult RegisterSale(int number)
{
    const EntryFormConfig config = SalesInvoiceConfig();
    const EntryInput in = RegistrationTest::SalesInvoiceInput(number);
    const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), true);
    if (!std::get_if<SalesRegistrationPlan>(&plan)) return {};
    return WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), QString());
}

testsupport::Workstation StartOther(const std::string& folder, const std::string& what)
{
    return testsupport::Workstation::Spawn("NamedDeletedMeanwhileChild.Run",
                                           {"ZUNDO_NAMED_FOLDER=" + folder, "ZUNDO_NAMED_WHAT=" + what});
}

// The other workstation, telling 's' just before it acts and 'd' when it
// has: "empty W1" saves the VAT table with W1's row emptied (10 + the
// save's outcome); "raw W1" empties W1's slot by a bare write, as a table
// saved before its codes' uses were checked left it (10); "empty 04" saves
// the table with the unused code 04 emptied (10 + the outcome); "add W2"
// saves the table with W2 at 7 % in slot 7 (10 + the outcome); "rate W1 7"
// saves the table with W1 at 7 % (10 + the outcome); "add W5 A9" saves the
// table with W5 at 5 % in slot 7 and sets the card of article A9 to W5 (10 +
// the outcome); "swap 10 W5" saves the table with the rows of 10 and W5
// exchanged (10 + the outcome).
TEST(NamedDeletedMeanwhileChild, Run)
{
    const char* folder = std::getenv("ZUNDO_NAMED_FOLDER");
    const char* whatText = std::getenv("ZUNDO_NAMED_WHAT");
    if (!folder || !whatText) GTEST_SKIP() << "started by the named-records tests only";
    const std::string what = whatText;
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    if (VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) _exit(3);
    testsupport::TellParent('s');
    int outcome = 0;
    if (what == "rate W1 7") {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) {
            rows[s] = VatTableRowOf(loaded[s]);
            if (rows[s].code == QLatin1String("W1")) rows[s].rate = 7;
        }
        outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
    }
    if (what == "empty 04" || what == "add W2") {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
        if (what == "empty 04") {
            for (VatTableRow& row : rows)
                if (row.code == QLatin1String("04")) row = VatTableRow{};
        } else {
            rows[7].code = QStringLiteral("W2");
            rows[7].rate = 7;
            rows[7].description = QStringLiteral("Iva 7%");
        }
        outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
    }
    if (what == "add W5 A9") {
        // W5 at 5 % in the free row 7, and the card of A9 set to it.
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
        rows[7].code = QStringLiteral("W5");
        rows[7].rate = 5;
        rows[7].description = QStringLiteral("Iva 5%");
        outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
        VmxHandle ma = 0;
        if (VmxOpen(testsupport::ArchiveName("ma"), 0, 3, ma, ArchivePassword) != VmxStat::Ok) _exit(6);
        ArticleRecord a9;
        std::string key = "A9", key2, pk;
        if (VmxGet(ma, 0, VmxOp::Find, key, key2, pk, a9) != VmxStat::Ok) _exit(7);
        a9.VatCode = "W5";
        if (VmxPut(ma, pk, a9, VmxMode::Replace) != VmxStat::Ok) _exit(8);
        VmxClose(ma);
    }
    if (what == "swap 10 W5") {
        // The rows of codes 10 and W5 exchanged, no rate changed.
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        int ten = -1, w5 = -1;
        for (int s = 0; s < kVatSlotCount; ++s) {
            rows[s] = VatTableRowOf(loaded[s]);
            if (rows[s].code == QLatin1String("10")) ten = s;
            if (rows[s].code == QLatin1String("W5")) w5 = s;
        }
        if (ten < 0 || w5 < 0) _exit(4);
        std::swap(rows[ten], rows[w5]);
        outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
    }
    if (what == "empty W1" || what == "raw W1") {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        int w1 = -1;
        for (int s = 0; s < kVatSlotCount; ++s) {
            rows[s] = VatTableRowOf(loaded[s]);
            if (rows[s].code == QLatin1String("W1")) w1 = s;
        }
        if (w1 < 0) _exit(4);
        if (what == "raw W1") {
            if (VmxPut(HandleCiva, VatSlotKey(w1).toStdString(), VatCodeRecord{}, VmxMode::Store) != VmxStat::Ok)
                _exit(5);
        } else {
            rows[w1] = VatTableRow{};
            outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
        }
    }
    testsupport::TellParent('d');
    _exit(10 + outcome);
}

class NamedDeletedMeanwhileTest : public RegistrationTest {
protected:
    // A counter receipt of A1 (at 22) and two A9 (at W1, 6 %), registered.
    static CounterRegistrationResult RegisterReceiptOfA1AndA9()
    {
        CounterDocument d;
        d.number = 1;
        d.dateText = QStringLiteral("12/03/2024");
        d.payment = QStringLiteral("Contanti");
        d.lines.push_back(*MakeCounterLine(Article("A1"), 1, 12.2, 0).line);
        d.lines.push_back(*MakeCounterLine(Article("A9"), 2, 5.3, 0).line);
        d.total = CounterLinesTotal(d.lines);
        DocumentVatTable vat;
        vat.CodeOfSlot[5] = "W1";
        vat.RateOfSlot[5] = Currency::FromInt(6);
        vat.CodeOfSlot[22] = "22";
        vat.RateOfSlot[22] = Currency::FromInt(22);
        return RegisterCounterDocument(d, vat);
    }

    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        VatCodeRecord w1;
        w1.Code = "W1";
        w1.Rate = 6;
        w1.Description = "Iva 6%";
        ASSERT_EQ(WriteRecord("civa", "05", w1), VmxStat::Ok);
        // The table's other slots, empty, as an installation holds them.
        for (int s = 1; s < kVatSlotCount; ++s)
            if (s != 4 && s != 5 && s != 10 && s != 22)
                ASSERT_EQ(WriteRecord("civa", VatSlotKey(s).toStdString(), VatCodeRecord{}), VmxStat::Ok);
        // The balances the settlement reads, and the counter of new accounts.
        ASSERT_EQ(WriteRecord("si", "1", VatBalanceRecord{}), VmxStat::Ok);
        CounterRecord accounts;
        accounts.Value = 100;
        ASSERT_EQ(WriteRecord("pr", kAccountCounter, accounts), VmxStat::Ok);
    }

    // An accompanying invoice to BIANCHI SPA numbered `number`: "A1" at 10
    // on line 1 with the VAT code `vat` (slot 5 "W1" 6 %, or "22").
    static DocumentDraft InvoiceOf(int number, const char* vat)
    {
        DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, number, "BIANCHI SPA");
        d.VatTable.CodeOfSlot[5] = "W1";
        d.VatTable.RateOfSlot[5] = Currency::FromInt(6);
        Line(d, 1, "A1", 1, 10, vat);
        const int slot = std::string(vat) == "W1" ? 5 : 22;
        const Currency taxable = Currency::FromInt(10);
        const Currency tax = RoundHalfUpCents(
            Currency::FromDouble(taxable.ToDouble() * d.VatTable.RateOfSlot[slot].ToDouble() / 100.0));
        d.Totals.SlotTaxable[slot] = taxable;
        d.Totals.SlotVat[slot] = tax;
        d.Totals.GoodsTotal = 10;
        d.Totals.TaxableTotal = 10;
        d.Totals.VatTotal = tax.ToDouble();
        d.Totals.DocumentTotal = (taxable + tax).ToDouble();
        return d;
    }

    // What the other workstation did (its exit code).
    int OnTheOther(const std::string& what)
    {
        ReleaseCompany();
        auto other = StartOther(folder, what);
        EXPECT_TRUE(other.started());
        const int code = testsupport::ExitCode(other.Wait());
        ReopenCompany();
        return code;
    }

    // The sales VAT of March as the monthly settlement computes it.
    static double MarchSalesVat()
    {
        SettlementOptions o;
        o.kind = SettlementPeriodKind::Monthly;
        o.month = 3;
        o.workingYear = QStringLiteral("2024");
        return ComputeSettlementFromArchives(o).salesVat;
    }

    static std::optional<VatCodeRecord> StoredVat(const char* code) { return ReadEntryVatCode(code); }
};

TEST_F(NamedDeletedMeanwhileTest, AnInvoiceWhoseVatCodeWasRemovedMeanwhileIsRefusedNamingItsLine)
{
    ASSERT_TRUE(RegisterDocument(InvoiceOf(1, "22"), [](int, int) { return true; }).written);
    const double salesVat = MarchSalesVat();
    ASSERT_DOUBLE_EQ(salesVat, 2.2);
    const auto documents = Documents();
    const auto rows = VatRows();
    const double a1Unloaded = Article("A1").UnloadQuantity;

    // No record names W1 yet: the other workstation may empty it.
    ASSERT_EQ(OnTheOther("empty W1"), 10 + int(VatTableWrite::Outcome::Written));
    ASSERT_FALSE(StoredVat("W1").has_value());
    messages->Clear();

    const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(2, "W1"), [](int, int) { return true; });
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "Il codice IVA «W1» della riga 1 è stato cancellato su un'altra postazione");
    EXPECT_EQ(r.refusal->focus, DocumentRefusal::Focus::Line);
    EXPECT_EQ(r.refusal->line, 1);
    // Nothing stored: no register row naming a code the table lacks, and
    // the settlement as it was.
    EXPECT_EQ(Documents().size(), documents.size());
    EXPECT_EQ(VatRows().size(), rows.size());
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, a1Unloaded);
    EXPECT_DOUBLE_EQ(MarchSalesVat(), salesVat);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(NamedDeletedMeanwhileTest, ACounterReceiptWhoseVatCodeIsGoneIsRefusedNamingItsLine)
{
    AddArticle("A9", "ARTICOLO AL 6%", "FERR", "W1", 10);
    // W1 emptied by a bare write, as a table saved before it looked at its
    // codes' uses left it while the article still names the code.
    ASSERT_EQ(OnTheOther("raw W1"), 10);
    const auto documents = Documents();
    const auto movements = Movements();
    const double salesVat = MarchSalesVat();
    messages->Clear();

    const CounterRegistrationResult r = RegisterReceiptOfA1AndA9();
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.refusal, "Il codice IVA «W1» della riga 2 è stato cancellato su un'altra postazione");
    EXPECT_EQ(r.refusedLine, 2);
    EXPECT_EQ(Documents().size(), documents.size());
    EXPECT_EQ(Movements().size(), movements.size());
    EXPECT_DOUBLE_EQ(Article("A9").UnloadQuantity, 0);
    EXPECT_DOUBLE_EQ(MarchSalesVat(), salesVat);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// The rate of W1 changed on the other workstation (no record names W1 yet,
// so the table lets it) while a registration at W1 is typed here: each
// registration kind whose window showed its VAT looks the code up again
// under its lock, finds 7 where its amounts were taxed at 6, and refuses
// naming the code, the line and both rates; nothing is stored and the
// settlement stays as it was. (A counter receipt, whose prices include VAT,
// is split at the rate of the table when it is registered: below.)
TEST_F(NamedDeletedMeanwhileTest, ARateChangedWhileARegistrationIsTypedIsRefusedNamingBothRates)
{
    struct Refused {
        bool written = false;
        QString text;
        int line = 0;
    };
    // What a case prepares before the other workstation acts (the window
    // computing its amounts) and the registration it then makes.
    using Registration = std::function<Refused()>;
    struct Case {
        const char* name;
        std::function<Registration()> prepare;
        int line;
        const char* advice;  // what the window showing the refusal does about it
    };
    const Case cases[] = {
        {"accompanying invoice",
         [] {
             return Registration([] {
                 const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(2, "W1"), [](int, int) { return true; });
                 return Refused{r.written, r.refusal ? r.refusal->text : QString(), r.refusal ? r.refusal->line : 0};
             });
         },
         1, "Il documento è stato ricalcolato con l'aliquota attuale: controllarlo e registrarlo di nuovo."},
        {"sales invoice of the first note",
         [] {
             const EntryFormConfig config = SalesInvoiceConfig();
             EntryInput in = SalesInvoiceInput(7);
             in.totalText = QStringLiteral("106,00");
             ParseItalianAmount(in.totalText, in.total);
             in.rows[0] = TextRow("VENDITE MERCI", "100,00", "W1", "6,00");
             const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), true);
             const auto* planned = std::get_if<SalesRegistrationPlan>(&plan);
             if (!planned) return Registration([] { return Refused{false, QStringLiteral("not planned"), -1}; });
             return Registration([config, planned = *planned] {
                 const EntryWriteResult r = WriteSalesRegistration(config, planned, QString());
                 return Refused{r.written, r.refusal ? r.refusal->text : QString(),
                                r.refusal ? r.refusal->row + 1 : 0};
             });
         },
         1, "Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo."},
    };
    VatCodeRecord w1;
    w1.Code = "W1";
    w1.Rate = 6;
    w1.Description = "Iva 6%";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteRecord("civa", "05", w1), VmxStat::Ok);
        const Registration registration = c.prepare();
        const auto documents = Documents();
        const auto rows = VatRows();
        const double salesVat = MarchSalesVat();
        ASSERT_EQ(OnTheOther("rate W1 7"), 10 + int(VatTableWrite::Outcome::Written));
        ASSERT_EQ(StoredVat("W1")->Rate, 7);
        messages->Clear();

        const Refused r = registration();
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.text, QStringLiteral("L'aliquota del codice IVA «W1» è stata cambiata su un'altra postazione "
                                         "(da 6 a 7): riga %1. %2")
                              .arg(c.line)
                              .arg(QString::fromUtf8(c.advice)));
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(Documents().size(), documents.size());
        EXPECT_EQ(VatRows().size(), rows.size());
        EXPECT_DOUBLE_EQ(MarchSalesVat(), salesVat);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }
}

// The credit note and the goods receipt (a load of the warehouse with its
// VAT summary), typed at W1 6 %, beside a table that changes: the rate
// made 7 % elsewhere is refused naming both rates and the line, the code
// removed elsewhere naming the line; nothing stored either time. Typed
// again at the rate stored, each is stored with the totals by hand.
TEST_F(NamedDeletedMeanwhileTest, ACreditNoteAndAGoodsReceiptBesideAChangingTableAreRefusedNamingTheLine)
{
    struct Kind {
        const char* name;
        DocumentKind kind;
        const char* account;
    };
    const Kind kinds[] = {{"credit note", DocumentKind::CreditNote, "BIANCHI SPA"},
                          {"goods receipt", DocumentKind::GoodsReceipt, "ROSSETTI SPA"}};
    auto typed = [](const Kind& k, int number, double rate) {
        DocumentDraft d = InvoiceOf(number, "W1");
        d.Kind = k.kind;
        d.AccountName = k.account;
        d.VatTable.RateOfSlot[5] = Currency::FromDouble(rate);
        const Currency tax = RoundHalfUpCents(Currency::FromDouble(10 * rate / 100.0));
        d.Totals.SlotVat[5] = tax;
        d.Totals.VatTotal = tax.ToDouble();
        d.Totals.DocumentTotal = (Currency::FromInt(10) + tax).ToDouble();
        return d;
    };
    VatCodeRecord w1;
    w1.Code = "W1";
    w1.Rate = 6;
    w1.Description = "Iva 6%";
    int number = 30;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(WriteRecord("civa", "05", w1), VmxStat::Ok);
        const auto documents = Documents();
        const auto rows = VatRows();
        ASSERT_EQ(OnTheOther("rate W1 7"), 10 + int(VatTableWrite::Outcome::Written));
        messages->Clear();
        const DocumentRegistrationResult r = RegisterDocument(typed(k, ++number, 6), [](int, int) { return true; });
        EXPECT_FALSE(r.written);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->text.toStdString(),
                  "L'aliquota del codice IVA «W1» è stata cambiata su un'altra postazione (da 6 a 7): riga 1. "
                  "Il documento è stato ricalcolato con l'aliquota attuale: controllarlo e registrarlo di nuovo.");
        EXPECT_EQ(r.refusal->line, 1);
        EXPECT_EQ(Documents().size(), documents.size());
        EXPECT_EQ(VatRows().size(), rows.size());
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // Removed elsewhere (no record names it: by a bare write).
        ASSERT_EQ(WriteRecord("civa", "05", w1), VmxStat::Ok);
        ASSERT_EQ(OnTheOther("raw W1"), 10);
        const auto documents = Documents();
        messages->Clear();
        const DocumentRegistrationResult r = RegisterDocument(typed(k, ++number, 6), [](int, int) { return true; });
        EXPECT_FALSE(r.written);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->text.toStdString(),
                  "Il codice IVA «W1» della riga 1 è stato cancellato su un'altra postazione");
        EXPECT_EQ(r.refusal->line, 1);
        EXPECT_EQ(Documents().size(), documents.size());
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }
    // Typed again at the rate the table holds, 7 %: 10,00 + 0,70.
    w1.Rate = 7;
    ASSERT_EQ(WriteRecord("civa", "05", w1), VmxStat::Ok);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const DocumentRegistrationResult r = RegisterDocument(typed(k, ++number, 7), [](int, int) { return true; });
        ASSERT_TRUE(r.written) << (r.refusal ? r.refusal->text.toStdString() : std::string());
        const DocumentRecord x = Documents()[r.documentKey.toStdString()];
        int w1Slot = -1;
        for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s)
            if (x.VatSummaryCodes[std::size_t(s)] == "W1") w1Slot = s;
        ASSERT_GE(w1Slot, 0);
        EXPECT_DOUBLE_EQ(x.VatSummaryRates[std::size_t(w1Slot)], 7);
        EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(w1Slot)], 10);
        EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(w1Slot)], 0.7);
    }
}

// The place of `code` in a stored VAT summary, or -1.
int SummaryPlaceOf(const DocumentRecord& x, const char* code)
{
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s)
        if (x.VatSummaryCodes[std::size_t(s)] == code) return s;
    return -1;
}

// A counter window open since before another workstation added W5 at 5 %
// and set the card of A9 to it: the sale of A9 is stored with its line at
// W5 and its VAT split at 5 % (4,67 + 0,23 of 4,90 by hand), and the
// takings' summary of March counts it at 5.
TEST_F(NamedDeletedMeanwhileTest, ACounterSaleOfACodeAddedElsewhereIsSplitAtItsRateAndSummed)
{
    AddArticle("A9", "ARTICOLO", "FERR", "22", 10);
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    DocumentVatTable opened = LoadDocumentVatTable();  // the window opens
    ASSERT_EQ(OnTheOther("add W5 A9"), 10 + int(VatTableWrite::Outcome::Written));
    ASSERT_EQ(Article("A9").VatCode, "W5");
    messages->Clear();

    CounterDocument d;
    d.number = 1;
    d.dateText = QStringLiteral("12/03/2024");
    d.payment = QStringLiteral("Contanti");
    d.lines.push_back(*MakeCounterLine(Article("A9"), 1, 4.9, 0).line);
    d.total = CounterLinesTotal(d.lines);
    const CounterRegistrationResult r = RegisterCounterDocument(d, opened);
    ASSERT_TRUE(r.written) << r.refusal.toStdString();
    const DocumentRecord x = Documents().at(r.documentKey.toStdString());
    EXPECT_EQ(x.LineVatCodes[1], "W5");
    const int w5 = SummaryPlaceOf(x, "W5");
    ASSERT_GE(w5, 0);
    EXPECT_DOUBLE_EQ(x.VatSummaryRates[std::size_t(w5)], 5);
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(w5)], 4.67);
    EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(w5)], 0.23);
    // The window keeps W5 in its summary from now on.
    EXPECT_EQ(r.vat.CodeOfSlot[std::size_t(w5)], "W5");

    const TakingsSummary summary = ComputeTakingsSummary(TakingsRatesFromVatTable(), {"20240301", "20240331"});
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0].rate, "5");
    EXPECT_EQ(summary.rows[0].taxable, "4,67");
    EXPECT_EQ(summary.rows[0].vat, "0,23");
    EXPECT_EQ(summary.grandTotalText, "4,90");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    VmxClose(HandleCiva);
    HandleCiva = 0;
}

// W1 re-rated from 6 to 7 on the other workstation while only article cards
// name it. The counter receipt typed in a window opened before is split at
// 7 when it is registered (its prices include VAT: the total stays); the
// invoice typed at 6 is refused naming the line, and registered at 7 once
// the window has taken its codes again (as the refusal tells).
TEST_F(NamedDeletedMeanwhileTest, ARateChangedElsewhereIsTheRateARecomputedDocumentIsRegisteredAt)
{
    AddArticle("A9", "ARTICOLO AL 6%", "FERR", "W1", 10);
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    DocumentDraft invoice = InvoiceOf(2, "W1");
    ASSERT_EQ(OnTheOther("rate W1 7"), 10 + int(VatTableWrite::Outcome::Written));
    messages->Clear();

    // The counter window's table as read at its opening: W1 at 6.
    const CounterRegistrationResult receipt = RegisterReceiptOfA1AndA9();
    ASSERT_TRUE(receipt.written) << receipt.refusal.toStdString();
    const DocumentRecord x = Documents().at(receipt.documentKey.toStdString());
    const int w1 = SummaryPlaceOf(x, "W1");
    ASSERT_GE(w1, 0);
    // 2 x 5,30 = 10,60 at 7 %: 9,91 + 0,69; A1's 12,20 at 22 %: 10,00 + 2,20.
    EXPECT_DOUBLE_EQ(x.VatSummaryRates[std::size_t(w1)], 7);
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(w1)], 9.91);
    EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(w1)], 0.69);
    EXPECT_DOUBLE_EQ(x.CounterDocumentTotal, 22.8);
    // The receipt now names W1: its rate stays, and the refusal says what
    // kind of document names it.
    {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) {
            rows[s] = VatTableRowOf(loaded[s]);
            if (rows[s].code == QLatin1String("W1")) rows[s].rate = 8;
        }
        const VatTableWrite w = WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; });
        EXPECT_EQ(w.outcome, VatTableWrite::Outcome::Refused);
        EXPECT_EQ(w.refusal, "Il codice IVA «W1» è usato dal documento scarico interno/corrispettivo n. 1 del "
                             "12/03/2024: per un'aliquota nuova registrare un codice nuovo.");
        messages->Clear();
    }

    const DocumentRegistrationResult refused = RegisterDocument(invoice, [](int, int) { return true; });
    ASSERT_FALSE(refused.written);
    ASSERT_TRUE(refused.refusal.has_value());
    EXPECT_EQ(refused.refusal->line, 1);
    // What the window does on that refusal: every code taken again, the
    // totals recomputed and shown; "Registra" again.
    EXPECT_TRUE(TakeVatCodesFromTable(invoice.VatTable, VatCodesOfLines(invoice.Lines)));
    RecomputeLine(invoice, 0);
    EXPECT_DOUBLE_EQ(invoice.Totals.DocumentTotal, 10.7);
    const DocumentRegistrationResult registered = RegisterDocument(invoice, [](int, int) { return true; });
    ASSERT_TRUE(registered.written);
    ASSERT_EQ(VatRows().size(), 1u);
    EXPECT_EQ(VatRows()[0].VatCode, "W1");
    EXPECT_DOUBLE_EQ(VatRows()[0].VatAmount, 0.7);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    VmxClose(HandleCiva);
    HandleCiva = 0;
}

// Codes 10 and W5 exchanged between rows on the other workstation (no rate
// changed) while an invoice, a summary invoice and a counter receipt are
// typed here with the table read before: each keeps both codes by code, its
// totals as by hand, and is registered.
TEST_F(NamedDeletedMeanwhileTest, CodesSwappedBetweenRowsElsewhereLeaveNoLineOut)
{
    VatCodeRecord w5;
    w5.Code = "W5";
    w5.Rate = 5;
    w5.Description = "Iva 5%";
    ASSERT_EQ(WriteRecord("civa", "07", w5), VmxStat::Ok);
    AddArticle("A5", "ARTICOLO AL 10%", "FERR", "10", 10);
    AddArticle("A6", "ARTICOLO AL 5%", "FERR", "W5", 10);
    // Two notes of VERDI LUIGI for the summary invoice: 6,50 at 10, 4,90 at W5.
    SummaryInvoiceTest::PutNote("00000101", SummaryInvoiceTest::Note(1, "20240301", "00062",
                                                                     {{"A5", "ARTICOLO AL 10%", 1, 6.5, 6.5, "10"}}));
    SummaryInvoiceTest::PutNote("00000102", SummaryInvoiceTest::Note(2, "20240302", "00062",
                                                                     {{"A6", "ARTICOLO AL 5%", 1, 4.9, 4.9, "W5"}}));
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    // The three windows open and read the table; the invoice's line 1 takes 10.
    const DocumentVatTable opened = LoadDocumentVatTable();
    ASSERT_EQ(opened.CodeOfSlot[10], "10");
    ASSERT_EQ(opened.CodeOfSlot[7], "W5");
    DocumentDraft invoice = Draft(DocumentKind::AccompanyingInvoice, 3, "BIANCHI SPA");
    invoice.VatTable = opened;
    Line(invoice, 1, "A5", 1, 6.5, "10");
    TakeVatCodeFromTable(invoice.VatTable, "10", VatCodesOfLines(invoice.Lines));
    RecomputeLine(invoice, 1);

    ASSERT_EQ(OnTheOther("swap 10 W5"), 10 + int(VatTableWrite::Outcome::Written));
    ASSERT_EQ(ReadEntryVatCode("W5")->Rate, 5);
    messages->Clear();

    // The invoice's line 2 takes W5, now in 10's old row.
    Line(invoice, 2, "A6", 1, 4.9, "W5");
    TakeVatCodeFromTable(invoice.VatTable, "W5", VatCodesOfLines(invoice.Lines));
    RecomputeLine(invoice, 2);
    // 6,50 x 1,10 + 4,90 x 1,05 = 7,15 + 5,15 = 12,30.
    EXPECT_DOUBLE_EQ(invoice.Totals.DocumentTotal, 12.3);
    const DocumentRegistrationResult i = RegisterDocument(invoice, [](int, int) { return true; });
    ASSERT_TRUE(i.written) << (i.refusal ? i.refusal->text.toStdString() : std::string());
    std::map<std::string, std::pair<double, double>> rows;
    for (const SalesVatRecord& row : VatRows()) rows[row.VatCode] = {row.Taxable, row.VatAmount};
    EXPECT_EQ(rows["10"], std::make_pair(6.5, 0.65));
    EXPECT_EQ(rows["W5"], std::make_pair(4.9, 0.25));

    // The summary invoice of VERDI LUIGI with the window's table.
    SummaryInvoiceRequest request = SummaryInvoiceTest::Request("VERDI LUIGI", "00062", 4, "15/03/2024", 0);
    request.vat = opened;
    const SummaryInvoiceResult summary = SummaryInvoiceTest::Invoice(request);
    ASSERT_TRUE(summary.written) << (summary.refusal ? summary.refusal->text.toStdString() : std::string());
    EXPECT_DOUBLE_EQ(summary.totals.DocumentTotal, 12.3);
    const DocumentRecord s = Documents().at(summary.documentKey.toStdString());
    EXPECT_DOUBLE_EQ(s.VatSummaryVat[std::size_t(SummaryPlaceOf(s, "10"))], 0.65);
    EXPECT_DOUBLE_EQ(s.VatSummaryVat[std::size_t(SummaryPlaceOf(s, "W5"))], 0.25);

    // The counter receipt: 6,50 at 10 % is 5,91 + 0,59; 4,90 at 5 % is 4,67 + 0,23.
    CounterDocument d;
    d.number = 1;
    d.dateText = QStringLiteral("12/03/2024");
    d.payment = QStringLiteral("Contanti");
    d.lines.push_back(*MakeCounterLine(Article("A5"), 1, 6.5, 0).line);
    d.lines.push_back(*MakeCounterLine(Article("A6"), 1, 4.9, 0).line);
    d.total = CounterLinesTotal(d.lines);
    const CounterRegistrationResult c = RegisterCounterDocument(d, opened);
    ASSERT_TRUE(c.written) << c.refusal.toStdString();
    const DocumentRecord x = Documents().at(c.documentKey.toStdString());
    const int ten = SummaryPlaceOf(x, "10"), five = SummaryPlaceOf(x, "W5");
    ASSERT_GE(ten, 0);
    ASSERT_GE(five, 0);
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(ten)] + x.VatSummaryVat[std::size_t(ten)], 6.5);
    EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(ten)], 0.59);
    EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(five)], 4.67);
    EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(five)], 0.23);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    VmxClose(HandleCiva);
    HandleCiva = 0;
}

// A counter line whose article names a code the VAT table never held is
// refused naming the code and the line, never stored outside every rate.
TEST_F(NamedDeletedMeanwhileTest, ACounterLineOfACodeOutsideTheTableIsRefusedNamingIt)
{
    AddArticle("A8", "ARTICOLO", "FERR", "Q9", 10);
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    CounterDocument d;
    d.number = 1;
    d.dateText = QStringLiteral("12/03/2024");
    d.payment = QStringLiteral("Contanti");
    d.lines.push_back(*MakeCounterLine(Article("A1"), 1, 12.2, 0).line);
    d.lines.push_back(*MakeCounterLine(Article("A8"), 1, 3, 0).line);
    d.total = CounterLinesTotal(d.lines);
    const auto documents = Documents();
    const CounterRegistrationResult r = RegisterCounterDocument(d, LoadDocumentVatTable());
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.refusal, "Il codice IVA «Q9» della riga 2 non è nella tabella dei codici IVA");
    EXPECT_EQ(r.refusedLine, 2);
    EXPECT_EQ(Documents().size(), documents.size());
    VmxClose(HandleCiva);
    HandleCiva = 0;
}

// The words of a changed rate or deduction: rates as the table shows them,
// and the advice of the window that shows them.
TEST(VatCodeChangedMessage, NamesBothValuesTheLineAndTheAdvice)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {VatRateChangedMessage("7", 7, 7.5, 3, VatChangeAdvice::Recomputed),
         "L'aliquota del codice IVA «7» è stata cambiata su un'altra postazione (da 7 a 7,5): riga 3. Il documento è "
         "stato ricalcolato con l'aliquota attuale: controllarlo e registrarlo di nuovo."},
        {VatRateChangedMessage(" 10", 10, 0, 0, VatChangeAdvice::PressOkAgain),
         "L'aliquota del codice IVA «10» è stata cambiata su un'altra postazione (da 10 a 0). La fattura sarà "
         "calcolata con l'aliquota attuale: premere di nuovo OK."},
        {VatRateChangedMessage("4", 4, 5, 0, VatChangeAdvice::ReviseSource),
         "L'aliquota del codice IVA «4» è stata cambiata su un'altra postazione (da 4 a 5). Registrare di nuovo il "
         "documento d'origine da Documenti, Revisione."},
        {VatDeductionChangedMessage("22", false, true, 2, VatChangeAdvice::ConfirmRowCode),
         "La detraibilità del codice IVA «22» è stata cambiata su un'altra postazione (da detraibile a "
         "indetraibile): riga 2. Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo."},
        {VatDeductionChangedMessage("22", true, false, 0, VatChangeAdvice::Recomputed),
         "La detraibilità del codice IVA «22» è stata cambiata su un'altra postazione (da indetraibile a "
         "detraibile). Il documento è stato ricalcolato con la detraibilità attuale: controllarlo e registrarlo di "
         "nuovo."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The VAT table refuses to lose a code that a record names, naming one of
// them; the same save with the code kept, or a code no record names
// emptied, is stored.
TEST_F(NamedDeletedMeanwhileTest, TheVatTableKeepsACodeThatARecordNames)
{
    AddArticle("A9", "ARTICOLO AL 6%", "FERR", "W1", 0);
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    const auto save = [](const char* emptied) {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) {
            rows[s] = VatTableRowOf(loaded[s]);
            if (rows[s].code == QLatin1String(emptied)) rows[s] = VatTableRow{};
        }
        return WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; });
    };

    VatTableWrite w = save("W1");
    EXPECT_EQ(w.outcome, VatTableWrite::Outcome::Refused);
    EXPECT_EQ(w.refusal, "Il codice IVA «W1» è usato dall'articolo A9: non può essere cancellato.");
    EXPECT_TRUE(StoredVat("W1").has_value());

    // Used by no article but by a delivery note's line.
    ArticleRecord a9 = Article("A9");
    a9.VatCode = "22";
    ASSERT_EQ(WriteRecord("ma", "A9", a9), VmxStat::Ok);
    DocumentDraft note = Draft(DocumentKind::DeliveryNote, 4, "ROSSI MARIO SRL");
    note.VatTable.CodeOfSlot[5] = "W1";
    note.VatTable.RateOfSlot[5] = Currency::FromInt(6);
    Line(note, 1, "A1", 1, 10, "W1");
    note.Totals.SlotTaxable[5] = Currency::FromInt(10);
    note.Totals.DocumentTotal = 10;
    ASSERT_TRUE(RegisterDocument(note, [](int, int) { return true; }).written);
    w = save("W1");
    EXPECT_EQ(w.outcome, VatTableWrite::Outcome::Refused);
    EXPECT_EQ(w.refusal, "Il codice IVA «W1» è usato dal DDT n. 4 del 10/03/2024: non può essere cancellato.");

    // A code no record names goes.
    w = save("04");
    EXPECT_EQ(w.outcome, VatTableWrite::Outcome::Written) << w.refusal.toStdString();
    EXPECT_FALSE(StoredVat("04").has_value());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// The other workstation empties W1 while an invoice naming it is being
// registered here (its locks held): the save waits for it, then finds the
// invoice's register row and refuses; the invoice stands.
TEST_F(NamedDeletedMeanwhileTest, ARemovalOfAVatCodeWaitsForARegistrationUnderWayAndThenRefuses)
{
    auto held = std::make_unique<testsupport::KeyHeldHere>("civa", VatCodeLockKey("W1"));
    ASSERT_EQ(held->status(), 0);
    ReleaseCompany();
    auto other = StartOther(folder, "empty W1");
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.WaitForMark('s'));
    EXPECT_FALSE(other.WaitForMark('d', std::chrono::milliseconds(1000)))
        << "the table was saved while a registration naming the code was under way";
    ReopenCompany();
    const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(3, "W1"), [](int, int) { return true; });
    EXPECT_TRUE(r.written);
    held.reset();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 10 + int(VatTableWrite::Outcome::Refused));
    EXPECT_TRUE(StoredVat("W1").has_value());
    ASSERT_EQ(VatRows().size(), 1u);
    EXPECT_EQ(VatRows().front().VatCode, "W1");
}

// A customer whose payment condition is no longer stored: the invoice is
// refused naming the condition and the customer (it was stored without its
// due dates after an error box), and the card is not saved naming it.
TEST_F(NamedDeletedMeanwhileTest, ACustomersConditionThatIsGoneRefusesTheInvoiceAndTheCard)
{
    AddAccount("00063", "VIOLA SAS", "c", "00001", "", "Cancellata");
    messages->Clear();
    DocumentDraft d = InvoiceOf(5, "22");
    d.AccountName = "VIOLA SAS";
    const DocumentRegistrationResult r = RegisterDocument(d, [](int, int) { return true; });
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text,
              "La condizione di pagamento «Cancellata» del cliente «VIOLA SAS» è stata cancellata su un'altra postazione");
    EXPECT_EQ(r.refusal->focus, DocumentRefusal::Focus::Account);
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(VatRows().empty());
    EXPECT_TRUE(DueDates().empty());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    AccountRecord card;
    card.AccountName = "NUOVO CLIENTE";
    card.PaymentCondition = "Cancellata";
    EXPECT_EQ(RegisterNewAccount(card, QStringLiteral("c")), AccountSaveResult::ConditionDeleted);
    EXPECT_FALSE(ReadEntryAccountByName(QStringLiteral("NUOVO CLIENTE")).has_value());
}

// The customer the window shows, gone from the chart: named as deleted
// meanwhile, not as a customer never typed.
TEST_F(NamedDeletedMeanwhileTest, ADocumentsCustomerGoneIsNamed)
{
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"GONE SRL", "Il cliente «GONE SRL» è stato cancellato su un'altra postazione"},
                          Case{"", "Non è stato inserito il cliente/fornitore"}}) {
        SCOPED_TRACE(c.name);
        DocumentDraft d = InvoiceOf(6, "22");
        d.AccountName = c.name;
        const auto refusal = CheckDocumentDraft(d);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->focus, DocumentRefusal::Focus::Account);
    }
}


// An invoice stored into a month that a final settlement covers already:
// stored, and the words for its operator given with it (a month after the
// settled ones: none).
TEST_F(NamedDeletedMeanwhileTest, AnInvoiceIntoASettledMonthIsStoredAndTold)
{
    struct Case {
        int settledUpTo;
        const char* notice;
    };
    const Case cases[] = {
        {0, ""},
        {2, ""},
        {3, "La liquidazione definitiva di marzo è già stata registrata: ripeterla per comprendere questa "
            "registrazione."},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settledUpTo);
        if (c.settledUpTo > 0) ASSERT_TRUE(RecordSettledMonth(c.settledUpTo, 1, 2));
        const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(number++, "22"), [](int, int) { return true; });
        ASSERT_TRUE(r.written);
        EXPECT_EQ(r.settledNotice, QString::fromUtf8(c.notice));
    }
    // The record never goes back to an earlier month.
    ASSERT_TRUE(RecordSettledMonth(1, 1, 2));
    EXPECT_EQ(RegisterDocument(InvoiceOf(number, "22"), [](int, int) { return true; }).settledNotice,
              "La liquidazione definitiva di marzo è già stata registrata: ripeterla per comprendere questa "
              "registrazione.");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// A code's rate or deduction changed while a document or a register row
// names it: refused naming the use, as a new rate takes a new code; a
// description changed, or a rate changed while only an article names the
// code (it takes the table's rate), is stored.
TEST_F(NamedDeletedMeanwhileTest, ARateChangedWhileADocumentNamesTheCodeIsRefusedNamingIt)
{
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    AddArticle("A6", "ARTICOLO AL 6%", "FERR", "W1", 0);
    const auto save = [](const std::function<void(VatTableRow&)>& change) {
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
        change(rows[5]);
        return WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; });
    };
    // Only the article names W1: its rate may change, and back.
    VatTableWrite w = save([](VatTableRow& r) { r.rate = 7; });
    EXPECT_EQ(w.outcome, VatTableWrite::Outcome::Written) << w.refusal.toStdString();
    w = save([](VatTableRow& r) { r.rate = 6; });
    ASSERT_EQ(w.outcome, VatTableWrite::Outcome::Written) << w.refusal.toStdString();

    ASSERT_TRUE(RegisterDocument(InvoiceOf(3, "W1"), [](int, int) { return true; }).written);
    const QString inUse = QStringLiteral("Il codice IVA «W1» è usato dalla fattura n. 3 del 10/03/2024: per "
                                         "un'aliquota nuova registrare un codice nuovo.");
    struct Case {
        const char* name;
        std::function<void(VatTableRow&)> change;
        VatTableWrite::Outcome outcome;
        QString refusal;
    };
    const Case cases[] = {
        {"rate", [](VatTableRow& r) { r.rate = 7; }, VatTableWrite::Outcome::Refused, inUse},
        {"deduction", [](VatTableRow& r) { r.nonDeductible = true; }, VatTableWrite::Outcome::Refused, inUse},
        {"code moved to another row with a new rate",
         [](VatTableRow& r) { r.rate = 8; }, VatTableWrite::Outcome::Refused, inUse},
        {"description", [](VatTableRow& r) { r.description = QStringLiteral("Aliquota 6%"); },
         VatTableWrite::Outcome::Written, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w = save(c.change);
        EXPECT_EQ(w.outcome, c.outcome);
        EXPECT_EQ(w.refusal, c.refusal);
        EXPECT_EQ(w.refusedCode, c.refusal.isEmpty() ? QString() : QStringLiteral("W1"));
        const auto stored = StoredVat("W1");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Rate, 6);
        EXPECT_EQ(stored->NonDeductible, 0);
    }
    EXPECT_EQ(StoredVat("W1")->Description, "Aliquota 6%");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// The other workstation removes the unused code 04 while the data folder
// holds many documents (its walk of who names it lasts a while): a
// registration here naming another code meanwhile is never held by it.
TEST_F(NamedDeletedMeanwhileTest, TheTablesSaveNeverHoldsARegistrationNamingAnotherCode)
{
    // A year of a busy shop: many documents of another code.
    {
        VmxHandle xx = 0;
        ASSERT_EQ(VmxOpen(testsupport::ArchiveName("xx"), 0, 3, xx, ArchivePassword), VmxStat::Ok);
        DocumentRecord old;
        old.NumberSlot4 = "00001";
        old.DateSlot4 = "20240110";
        old.LineCodes[1] = "A2";
        old.LineVatCodes[1] = "0";
        VmxGroup group({xx});
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        for (int i = 0; i < 40000; ++i)
            ASSERT_EQ(VmxPut(xx, "9" + std::to_string(1000000 + i), old, VmxMode::Insert), VmxStat::Ok);
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
        VmxClose(xx);
    }
    ReleaseCompany();
    auto other = StartOther(folder, "empty 04");
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.WaitForMark('s'));
    // Its walk under way: the save takes the lock of the code it removes
    // just before it walks, and this process sees it taken.
    {
        VmxHandle civa = 0;
        ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, civa, ArchivePassword), VmxStat::Ok);
        const std::string key = VatCodeLockKey("04");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        VmxStatus probe = VmxLock(civa, key);
        while (probe == VmxStat::Ok && std::chrono::steady_clock::now() < until) {
            VmxUnlock(civa, key);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the lock
            probe = VmxLock(civa, key);
        }
        if (probe == VmxStat::Ok) VmxUnlock(civa, key);
        // Its walk is marked for the workstations that wait for the code,
        // named as the VAT table's save for their wait window.
        int step = VmxLongStepHeld(civa, key, false);
        while (step != int(LongStepKind::VatTableSave) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the mark
            step = VmxLongStepHeld(civa, key, false);
        }
        VmxClose(civa);
        ASSERT_EQ(probe, VmxStat::RecordLocked) << "the save never took the lock of the code it removes";
        EXPECT_EQ(step, int(LongStepKind::VatTableSave)) << "the walk was not marked as the VAT table's save";
    }
    ReopenCompany();
    const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(3, "22"), [](int, int) { return true; });
    // The save was still walking when the registration was stored: it was
    // not held up by the walk, whatever the machine's speed.
    const bool saveStillRunning = !other.WaitForMark('d', std::chrono::milliseconds(0));
    EXPECT_TRUE(r.written);
    ReleaseCompany();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 10 + int(VatTableWrite::Outcome::Written));
    ReopenCompany();
    EXPECT_TRUE(saveStillRunning) << "the save ended before the registration began: nothing was measured";
    EXPECT_FALSE(StoredVat("04").has_value());
}

// A code another workstation added to the table after this one read it,
// chosen for a line: the line is computed at its rate, and the invoice is
// stored with it. A code the window's table does not know is refused by a
// message naming it and its line.
TEST_F(NamedDeletedMeanwhileTest, ACodeAddedMeanwhileChosenInADocumentIsComputedAtItsRate)
{
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 3, "BIANCHI SPA");
    d.VatTable = LoadDocumentVatTable();
    VmxClose(HandleCiva);
    HandleCiva = 0;
    ASSERT_EQ(OnTheOther("add W2"), 10 + int(VatTableWrite::Outcome::Written));
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);

    Line(d, 1, "A1", 1, 100, "W2");
    // Registered with the table as it was read: refused, naming the code.
    const DocumentRegistrationResult refused = RegisterDocument(d, [](int, int) { return true; });
    ASSERT_TRUE(refused.refusal.has_value());
    EXPECT_EQ(refused.refusal->text, "Il codice IVA «W2» della riga 1 non è nella tabella dei codici IVA: il totale "
                                     "del documento non può essere calcolato");
    // Chosen, as the window does: its rate now.
    TakeVatCodeFromTable(d.VatTable, "W2");
    EXPECT_EQ(d.VatTable.CodeOfSlot[7], "W2");
    EXPECT_EQ(d.VatTable.RateOfSlot[7], Currency::FromInt(7));
    d.Totals.GoodsTotal = 100;
    ComputeTotals(d.Lines, d.VatTable, 0, false, 0, d.Totals);
    EXPECT_DOUBLE_EQ(d.Totals.VatTotal, 7);
    EXPECT_DOUBLE_EQ(d.Totals.DocumentTotal, 107);
    ASSERT_TRUE(RegisterDocument(d, [](int, int) { return true; }).written);
    ASSERT_EQ(VatRows().size(), 1u);
    EXPECT_EQ(VatRows()[0].VatCode, "W2");
    EXPECT_DOUBLE_EQ(VatRows()[0].VatAmount, 7);
}

// A cancellation, or the deletion of a first-note registration, taking
// register rows out of a month a final settlement covers is told as a
// registration into it is, in words that fit taking out; one in a later
// month is not.
TEST_F(NamedDeletedMeanwhileTest, ACancellationOrADeletionInASettledMonthIsTold)
{
    const QString cancelledTold = QStringLiteral("La liquidazione definitiva di marzo è già stata registrata: "
                                                 "ripeterla per escludere le righe del documento annullato.");
    const QString deletedTold = QStringLiteral("La liquidazione definitiva di marzo è già stata registrata: "
                                               "ripeterla per escludere la registrazione eliminata.");
    struct Case {
        int settledUpTo;
        QString cancelled, deleted;
    };
    const Case cases[] = {{0, {}, {}}, {2, {}, {}}, {3, cancelledTold, deletedTold}};
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settledUpTo);
        const DocumentRegistrationResult invoice =
            RegisterDocument(InvoiceOf(number, "22"), [](int, int) { return true; });
        ASSERT_TRUE(invoice.written);
        const EntryWriteResult sale = RegisterSale(number + 100);
        ASSERT_TRUE(sale.written);
        if (c.settledUpTo > 0) ASSERT_TRUE(RecordSettledMonth(c.settledUpTo, 1, 2));
        const DocumentCancellationResult cancelled =
            CancelDocument(invoice.documentKey, QStringLiteral("fv"), invoice.number);
        ASSERT_TRUE(cancelled.written);
        EXPECT_EQ(cancelled.settledNotice, c.cancelled);
        const EntryWriteResult deleted = DeleteSalesRegistration(sale.registrationId);
        ASSERT_TRUE(deleted.written);
        EXPECT_EQ(deleted.settledNotice, c.deleted);
        ++number;
    }
    EXPECT_TRUE(VatRows().empty());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

}  // namespace
