// Registration of the sales first-note variants: the records written field
// by field, the counters, the due dates, the last-used record, and every
// refusal with nothing written.
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries_fixture.h"

#include "common/VbFunctions.h"

namespace {

EntryInput SalesInput(const char* party, const char* number, const char* total, std::vector<EntryRowInput> rows)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("10/03/2024");
    in.number = QString::fromUtf8(number);
    in.party = QString::fromUtf8(party);
    in.totalText = QString::fromUtf8(total);
    ParseItalianAmount(in.totalText, in.total);
    rows.resize(9);
    in.rows = std::move(rows);
    return in;
}

class SalesRegistrationTest : public EntriesTest {
protected:
    // Checks, plans and writes as "&Registra" does; the refusal text or "".
    QString Register(const EntryFormConfig& config, const EntryInput& in, const QString& revised = QString())
    {
        if (auto r = CheckEntry(config, in, [&](const QString& k) { return SalesNumberTaken(k, revised); }))
            return r->text;
        const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), creditNoteDueDates);
        if (auto* r = std::get_if<EntryRefusal>(&plan)) return r->text;
        const EntryWriteResult w = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), revised);
        if (w.refusal) return w.refusal->text;
        lastId = w.registrationId;
        return w.written ? QString() : QStringLiteral("<failed %1>").arg(w.status);
    }

    bool creditNoteDueDates = false;
    QString lastId;
};

TEST_F(SalesRegistrationTest, InvoiceWritesRegisterRowsTypedRowsDueDatesAndLastUsed)
{
    SetCounter("iv", 100);
    SetCounter("dati", 40);
    const EntryInput in = SalesInput("ROSSI MARIO SRL", "7", "177,00",
                                     {TextRow("VENDITE MERCI", "100,00", "22", "22,00"), {},
                                      TextRow("PRESTAZIONI SERVIZI", "50,00", "10", "5,00")});
    ASSERT_EQ(Register(SalesInvoiceConfig(), in), QString());
    EXPECT_EQ(lastId, QStringLiteral("00000101"));
    EXPECT_EQ(Counter("iv"), 103);
    EXPECT_EQ(Counter("dati"), 42);

    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_EQ(iv[0].first, " 102");
    EXPECT_EQ(iv[1].first, " 103");
    SalesVatRecord expected;
    expected.Month = "03";
    expected.InvoiceNumber = "00007";
    expected.InvoiceDate = "10/03/2024";
    expected.CustomerCode = "00060";
    expected.Taxable = 100;
    expected.VatCode = "22";
    expected.VatRate = " 22";
    expected.VatAmount = 22;
    expected.RegistrationDate = "15/03/2024";
    expected.CounterAccount = "00121";
    expected.DateNumberKey = "2024031500007";
    expected.RegistrationId = "00000101";
    expected.EarlierYearFlag = "0";
    EXPECT_EQ(iv[0].second, expected);
    expected.Taxable = 50;
    expected.VatCode = "10";
    expected.VatRate = " 10";
    expected.VatAmount = 5;
    expected.CounterAccount = "00122";
    EXPECT_EQ(iv[1].second, expected);

    const auto tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[0].first, " 41");
    EXPECT_EQ(tt[0].second, (EntryRowRecord{"00000101", "VENDITE MERCI", "100,00", "22", "22,00"}));
    EXPECT_EQ(tt[1].second, (EntryRowRecord{"00000101", "PRESTAZIONI SERVIZI", "50,00", "10", "5,00"}));

    const auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sd.size(), 1u);
    EXPECT_EQ(sd[0].second.AccountCode, "00060");
    EXPECT_EQ(sd[0].second.DocumentNumber, "00007");
    EXPECT_EQ(sd[0].second.DocumentDate, "20240310");
    EXPECT_EQ(sd[0].second.DueDate, "20240410");
    EXPECT_EQ(sd[0].second.Amount, 177);
    EXPECT_EQ(sd[0].second.PaymentType, "rb");

    const auto nx = All<LastUsedRecord>("nx");
    ASSERT_EQ(nx.size(), 1u);
    EXPECT_EQ(nx[0].first, "FV00060");
    EXPECT_EQ(nx[0].second.CounterAccount, "00121");
    EXPECT_EQ(nx[0].second.VatCode, "22");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}


TEST_F(SalesRegistrationTest, CreditNoteStoresNegatedAmountsAndTheEarlierYearMark)
{
    struct Case {
        bool earlierYear;
        bool parameter;
        const char* customer;
        const char* mark;
        int dueDates;
    } cases[] = {
        {true, true, "ROSSI MARIO SRL", "1", 1},
        {false, true, "VERDI LUIGI", "", 0},   // no payment condition
        {false, false, "BIANCHI SPA", "", 0},  // parameter off
    };
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        creditNoteDueDates = c.parameter;
        EntryInput in = SalesInput(c.customer, QByteArray::number(number++).constData(), "122,00",
                                   {TextRow("VENDITE MERCI", "100,00", "22", "22,00")});
        in.earlierYear = c.earlierYear;
        const auto sdBefore = All<CustomerDueDateRecord>("sd").size();
        ASSERT_EQ(Register(SalesCreditNoteConfig(), in), QString());
        const auto rows = ReadSalesRegistrationRows(lastId);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Taxable, -100);
        EXPECT_EQ(rows[0].VatAmount, -22);
        EXPECT_EQ(rows[0].EarlierYearFlag, c.mark);
        EXPECT_EQ(rows[0].WithoutAccountFlag, 0);
        const auto tt = ReadEntryRows(lastId, 9);
        ASSERT_EQ(tt.size(), 1u);
        EXPECT_EQ(tt[0].TaxableText, "100,00");
        const auto sd = All<CustomerDueDateRecord>("sd");
        ASSERT_EQ(sd.size(), sdBefore + c.dueDates);
        if (c.dueDates) {
            EXPECT_EQ(sd.back().second.Amount, -122);
            EXPECT_EQ(sd.back().second.DueDate, "20240310");
            EXPECT_EQ(sd.back().second.PaymentType, "rd");
        }
    }
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());
}

TEST_F(SalesRegistrationTest, InvoiceWithoutAccountsMarksItsRowsAndKeepsEveryRegisteredRow)
{
    // 100,00 at 22 % plus 50,00 at 10 % is 177,00.
    const EntryInput in = SalesInput("BIANCHI SPA", "12", "177,00",
                                     {TextRow("", "100,00", "22", "22,00"), {}, TextRow("", "50,00", "10", "5,00")});
    ASSERT_EQ(Register(SalesInvoiceWithoutAccountConfig(), in), QString());
    const auto rows = ReadSalesRegistrationRows(lastId);
    ASSERT_EQ(rows.size(), 2u);
    for (const SalesVatRecord& r : rows) {
        EXPECT_EQ(r.WithoutAccountFlag, 1);
        EXPECT_EQ(r.CounterAccount, "");
        EXPECT_EQ(r.EarlierYearFlag, "");
        EXPECT_EQ(r.InvoiceNumber, "00012");
    }
    const auto tt = ReadEntryRows(lastId, 9);
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[1], (EntryRowRecord{lastId.toStdString(), "", "50,00", "10", "5,00"}));
    const auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sd.size(), 1u);
    EXPECT_EQ(sd[0].second.Amount, 177);
    EXPECT_EQ(sd[0].second.DueDate, "20240310");
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());
}

TEST_F(SalesRegistrationTest, RefusalsWriteNothing)
{
    // One registration holds number 5 already.
    ASSERT_EQ(Register(SalesInvoiceConfig(), SalesInput("VERDI LUIGI", "5", "122,00",
                                                         {TextRow("VENDITE MERCI", "100,00", "22", "22,00")})),
              QString());
    const auto ivBefore = All<SalesVatRecord>("iv");
    const auto ttBefore = All<EntryRowRecord>("tt");
    const int ivCounter = Counter("iv"), datiCounter = Counter("dati");

    const EntryRowInput good = TextRow("VENDITE MERCI", "100,00", "22", "22,00");
    struct Case {
        const char* why;
        EntryFormConfig config;
        EntryInput input;
        const char* message;
    };
    EntryInput late = SalesInput("VERDI LUIGI", "6", "122,00", {good});
    late.documentDate = QStringLiteral("16/03/2024");
    EntryInput lost = SalesInput("NESSUNO", "6", "122,00", {good});
    EntryInput supplier = SalesInput("ROSSETTI SPA", "6", "122,00", {good});
    const Case cases[] = {
        {"document after registration", SalesInvoiceConfig(), late,
         "La data di registrazione è precedente alla data del documento"},
        {"no customer", SalesInvoiceConfig(), SalesInput("", "6", "122,00", {good}), "NON E' STATO INSERITO IL CLIENTE"},
        {"no number", SalesInvoiceConfig(), SalesInput("VERDI LUIGI", "000", "122,00", {good}),
         "NON E' STATO INSERITO IL NUMERO DEL DOCUMENTO"},
        {"number taken", SalesInvoiceConfig(), SalesInput("VERDI LUIGI", "5", "122,00", {good}), "Fattura già registrata"},
        {"no taxable", SalesInvoiceConfig(), SalesInput("VERDI LUIGI", "6", "0", {}),
         "Non è stato inserito nessun imponibile"},
        {"credit note without total", SalesCreditNoteConfig(), SalesInput("VERDI LUIGI", "6", "", {good}),
         "NON E' STATO INSERITO L'IMPORTO DELLA FATTURA"},
        {"one cent off", SalesInvoiceConfig(), SalesInput("VERDI LUIGI", "6", "122,01", {good}), "0,01"},
        {"credit note rows empty", SalesCreditNoteConfig(), SalesInput("VERDI LUIGI", "6", "50,00", {}), "50,00"},
        {"account without taxable", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "122,00", {good, TextRow("VENDITE MERCI", "", "", "")}),
         "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE"},
        {"negative taxable without account", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "112,00", {good, TextRow("", "-10,00", "", "")}),
         "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO "},
        {"negative VAT without code", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "121,00", {good, TextRow("", "0", "", "-1,00")}),
         "E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO"},
        {"without accounts: code without taxable", SalesInvoiceWithoutAccountConfig(),
         SalesInput("VERDI LUIGI", "6", "122,00", {good, TextRow("", "", "22", "")}), "NON E' STATO INSERITO L'IMPONIBILE"},
        {"without accounts: negative taxable without code", SalesInvoiceWithoutAccountConfig(),
         SalesInput("VERDI LUIGI", "6", "112,00", {good, TextRow("", "-10,00", "", "")}),
         "E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA"},
        {"customer not in the chart", SalesInvoiceConfig(), lost, "Il cliente «NESSUNO» è stato cancellato su un'altra postazione"},
        {"a supplier as customer", SalesInvoiceConfig(), supplier,
         "Il cliente \"ROSSETTI SPA\" non è registrato nel piano dei conti"},
        {"counter-account not in the chart", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "122,00", {TextRow("VENDITE ALTRE", "100,00", "22", "22,00")}),
         "Il conto «VENDITE ALTRE» della riga 1 è stato cancellato su un'altra postazione"},
        {"a customer as counter-account", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "122,00", {TextRow("BIANCHI SPA", "100,00", "22", "22,00")}),
         "Il conto \"BIANCHI SPA\" non è registrato nel piano dei conti"},
        {"VAT code not in the table", SalesInvoiceConfig(),
         SalesInput("VERDI LUIGI", "6", "122,00", {TextRow("VENDITE MERCI", "100,00", "23", "22,00")}),
         "Il codice IVA «23» della riga 1 è stato cancellato su un'altra postazione"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Register(c.config, c.input), QString::fromUtf8(c.message)) << c.why;
    }
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    EXPECT_EQ(All<EntryRowRecord>("tt"), ttBefore);
    EXPECT_EQ(Counter("iv"), ivCounter);
    EXPECT_EQ(Counter("dati"), datiCounter);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(SalesRegistrationTest, TypedRowsComeBackInTheirOrderAcrossKeyLengths)
{
    // Keys " 9", " 10", " 11": read back in the order written, not by text.
    SetCounter("dati", 8);
    const EntryInput in = SalesInput("VERDI LUIGI", "3", "36,60",
                                     {TextRow("VENDITE MERCI", "10,00", "22", "2,20"),
                                      TextRow("PRESTAZIONI SERVIZI", "10,00", "22", "2,20"),
                                      TextRow("VENDITE MERCI", "10,00", "22", "2,20")});
    ASSERT_EQ(Register(SalesInvoiceConfig(), in), QString());
    const LoadedSalesRegistration loaded = LoadSalesRegistration(lastId, 9);
    ASSERT_EQ(loaded.rows.size(), 3u);
    EXPECT_EQ(loaded.rows[0].AccountName, "VENDITE MERCI");
    EXPECT_EQ(loaded.rows[1].AccountName, "PRESTAZIONI SERVIZI");
    EXPECT_EQ(loaded.rows[2].AccountName, "VENDITE MERCI");
    EXPECT_EQ(LoadSalesRegistration(lastId, 2).rows.size(), 2u);
}

TEST_F(SalesRegistrationTest, FailureHalfwayLeavesNothingWritten)
{
    // Without counter "dati" the typed rows cannot be numbered: the register
    // rows and the counter "iv" written before go back with them.
    ASSERT_EQ(VmxDelete(HandlePr, "dati"), VmxStat::Ok);
    SetCounter("iv", 10);
    EXPECT_EQ(Register(SalesInvoiceConfig(), SalesInput("ROSSI MARIO SRL", "4", "122,00",
                                                         {TextRow("VENDITE MERCI", "100,00", "22", "22,00")})),
              QStringLiteral("<failed 1>"));
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());
    EXPECT_EQ(Counter("iv"), 10);
    EXPECT_EQ(messages->Count(), 1);  // the failed read of the counter, reported
}

TEST_F(SalesRegistrationTest, NumberTakenMeanwhileIsRefusedUnderTheLock)
{
    const EntryInput in = SalesInput("VERDI LUIGI", "9", "122,00", {TextRow("VENDITE MERCI", "100,00", "22", "22,00")});
    const SalesPlanResult plan = PlanSalesRegistration(SalesInvoiceConfig(), in, ArchiveEntryLookups(), false);
    // Another workstation registers number 9 after the checks passed here.
    ASSERT_EQ(Register(SalesCreditNoteConfig(), SalesInput("BIANCHI SPA", "9", "10,00", {TextRow("VENDITE MERCI", "10,00", "0", "")})),
              QString());
    const auto before = All<SalesVatRecord>("iv");
    const int counter = Counter("iv");
    const EntryWriteResult w = WriteSalesRegistration(SalesInvoiceConfig(), std::get<SalesRegistrationPlan>(plan), QString());
    EXPECT_FALSE(w.written);
    ASSERT_TRUE(w.refusal.has_value());
    EXPECT_EQ(w.refusal->text, "Fattura già registrata");
    EXPECT_EQ(w.refusal->title, "");
    EXPECT_EQ(w.refusal->focus, EntryFocus::Number);
    EXPECT_EQ(All<SalesVatRecord>("iv"), before);
    EXPECT_EQ(Counter("iv"), counter);
}

TEST_F(SalesRegistrationTest, RevisionReplacesTheRegistrationInOneStep)
{
    ASSERT_EQ(Register(SalesInvoiceConfig(), SalesInput("ROSSI MARIO SRL", "21", "122,00",
                                                         {TextRow("VENDITE MERCI", "100,00", "22", "22,00")})),
              QString());
    const QString oldId = lastId;
    // A due date of the same customer and number for another document date
    // (an invoice of an earlier year) is not this invoice's.
    CustomerDueDateRecord other;
    other.AccountCode = "00060";
    other.DocumentNumber = "00021";
    other.DocumentDate = "20230105";
    other.DueDate = "20230205";
    other.Amount = 10;
    ASSERT_EQ(WriteRecord("sd", "00009999", other), VmxStat::Ok);

    // Loading writes nothing.
    const auto ivBefore = All<SalesVatRecord>("iv");
    const auto sdBefore = All<CustomerDueDateRecord>("sd");
    const LoadedSalesRegistration loaded = LoadSalesRegistration(oldId, 9);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.number, "21");
    EXPECT_EQ(loaded.customerName, "ROSSI MARIO SRL");
    EXPECT_EQ(loaded.documentDate, "10/03/2024");
    ASSERT_EQ(loaded.rows.size(), 1u);
    EXPECT_EQ(loaded.rows[0].AccountName, "VENDITE MERCI");
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd"), sdBefore);

    // The same number passes for the registration revised; the new one
    // replaces it.
    const EntryInput changed = SalesInput("ROSSI MARIO SRL", "21", "244,00",
                                          {TextRow("VENDITE MERCI", "200,00", "22", "44,00")});
    ASSERT_EQ(Register(SalesInvoiceRevisionConfig(), changed, oldId), QString());
    EXPECT_NE(lastId, oldId);
    EXPECT_TRUE(ReadSalesRegistrationRows(oldId).empty());
    const auto rows = ReadSalesRegistrationRows(lastId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Taxable, 200);
    EXPECT_EQ(ReadEntryRows(oldId, 9).size(), 1u);  // the old typed rows stay
    const auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sd.size(), 2u);
    EXPECT_EQ(sd[0].second.Amount, 244);
    EXPECT_EQ(sd[1].first, "00009999");
    EXPECT_TRUE(All<LastUsedRecord>("nx").size() == 1u);  // the revision stores nothing new
}

TEST_F(SalesRegistrationTest, PaidDueDateStopsRevisionAndDeletion)
{
    ASSERT_EQ(Register(SalesInvoiceConfig(), SalesInput("ROSSI MARIO SRL", "30", "122,00",
                                                         {TextRow("VENDITE MERCI", "100,00", "22", "22,00")})),
              QString());
    auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sd.size(), 1u);
    sd[0].second.PaymentDate = "20240401";
    ASSERT_EQ(WriteRecord("sd", sd[0].first, sd[0].second), VmxStat::Ok);
    const auto ivBefore = All<SalesVatRecord>("iv");
    const auto sdBefore = All<CustomerDueDateRecord>("sd");

    const EntryWriteResult deleted = DeleteSalesRegistration(lastId);
    EXPECT_FALSE(deleted.written);
    ASSERT_TRUE(deleted.refusal.has_value());
    EXPECT_EQ(deleted.refusal->text, PaidDueDateRefusal().text);
    EXPECT_EQ(Register(SalesInvoiceRevisionConfig(),
                       SalesInput("ROSSI MARIO SRL", "30", "61,00", {TextRow("VENDITE MERCI", "50,00", "22", "11,00")}),
                       lastId),
              PaidDueDateRefusal().text);
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd"), sdBefore);

    // Unpaid: the deletion takes the rows and the due dates, not the typed rows.
    sd[0].second.PaymentDate.clear();
    ASSERT_EQ(WriteRecord("sd", sd[0].first, sd[0].second), VmxStat::Ok);
    EXPECT_TRUE(DeleteSalesRegistration(lastId).written);
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 1u);
}

}  // namespace
