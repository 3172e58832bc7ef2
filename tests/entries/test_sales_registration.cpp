// Registration of the sales first-note variants: the records written field
// by field, the counters, the due dates, the last-used record, and every
// refusal with nothing written.
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries_fixture.h"

#include "common/VbFunctions.h"

namespace {

EntryRowInput SalesRow(const char* account, const char* taxable, const char* code, const char* vat)
{
    EntryRowInput r;
    r.account = QString::fromUtf8(account);
    r.taxableText = QString::fromUtf8(taxable);
    r.vatCode = QString::fromUtf8(code);
    r.vatText = QString::fromUtf8(vat);
    ParseItalianAmount(r.taxableText, r.taxable);
    ParseItalianAmount(r.vatText, r.vat);
    return r;
}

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
                                     {SalesRow("VENDITE MERCI", "100,00", "22", "22,00"), {},
                                      SalesRow("PRESTAZIONI SERVIZI", "50,00", "10", "5,00")});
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

}  // namespace
