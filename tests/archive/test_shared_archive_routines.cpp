// The purchase-side date warnings and the register totals of one account.
#include "archive_fixture.h"

#include "archive/SharedArchiveRoutines.h"

namespace {

class SharedArchiveRoutines : public ArchiveFixture {
protected:
    void SetCounterText(const char* name, const char* text)
    {
        CounterRecord c;
        c.Text = text;
        ASSERT_EQ(VmxPut(HandlePr, name, c, VmxMode::Store), VmxStat::Ok);
    }

    // A fresh script of messages (the old one is gone before the new one
    // takes its place, so the real message window never comes back).
    void FreshMessages()
    {
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
    }

    template <class R>
    void AddRow(const char* suffix, const std::string& key, const R& row)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, row, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
    }
};

TEST_F(SharedArchiveRoutines, PurchaseRegisterWarningFollowsThePrintedMonth)
{
    SetCounterText("regia1", "05");
    struct Case {
        const char* date;
        bool warns;
    };
    for (const Case& c : {Case{"31/05/2024", true}, Case{"10/01/2024", true}, Case{"01/06/2024", false}}) {
        FreshMessages();
        WarnPurchaseRegisterPrinted(QStringLiteral("prot1"), QLatin1String(c.date));
        ASSERT_EQ(messages->Count(), c.warns ? 1 : 0) << c.date;
        if (c.warns) {
            EXPECT_EQ(messages->Last().text, QStringLiteral("Il registro iva acquisti è stato stampato al mese di Maggio"));
            EXPECT_EQ(messages->Last().title, QStringLiteral("ATTENZIONE"));
            EXPECT_EQ(messages->Last().style, 48);
        }
    }
    // A register never printed never warns.
    SetCounterText("regia2", "");
    FreshMessages();
    WarnPurchaseRegisterPrinted(QStringLiteral("prot2"), QStringLiteral("10/01/2024"));
    EXPECT_EQ(messages->Count(), 0);
    // No protocol counter chosen yet: nothing read, nothing reported.
    for (const char* none : {"", "prot", "prot10"})
        WarnPurchaseRegisterPrinted(QLatin1String(none), QStringLiteral("10/01/2024"));
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(SharedArchiveRoutines, JournalWarningAndAMissingCounter)
{
    SetCounterText("giornale", "20240331");
    WarnJournalPrinted(QStringLiteral("31/03/2024"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, QStringLiteral("Il giornale di contabilità è stato stampato al 31/03/2024"));
    FreshMessages();
    WarnJournalPrinted(QStringLiteral("01/04/2024"));
    EXPECT_EQ(messages->Count(), 0);

    // A counter that cannot be read is reported (position 56) and gives no warning.
    ASSERT_EQ(VmxDelete(HandlePr, "giornale"), VmxStat::Ok);
    WarnJournalPrinted(QStringLiteral("01/01/2024"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("Posizione:  56")) ||
                messages->Last().text.contains(QStringLiteral("56")));
}

TEST_F(SharedArchiveRoutines, RegisterTotalsOfOneAccount)
{
    PurchaseVatRecord p;
    p.CounterAccount = "00060";
    p.Taxable = 100;
    p.NonVatAmount = 5;
    p.VatAmount = 22;  // VAT is not counted
    AddRow("ia", " 1", p);
    SalesVatRecord s;
    s.CounterAccount = "00060";
    s.Taxable = -40;  // a credit note
    AddRow("iv", " 1", s);
    s.CounterAccount = "00061";
    s.Taxable = 999;
    AddRow("iv", " 2", s);
    TakingsVatRecord t;
    t.CounterAccount = "00060";
    t.Taxable = 10.5;
    t.NonVatAmount = 1.25;
    AddRow("ic", " 1", t);
    AddRow("ic", " 2", t);

    AccountKey = QStringLiteral("00060");
    ReadVatTotalsOfAccount();
    EXPECT_DOUBLE_EQ(AccountRegisterTotal, 100 + 5 - 40 + 2 * (10.5 + 1.25));
    AccountKey = QStringLiteral("00099");
    ReadVatTotalsOfAccount();
    EXPECT_DOUBLE_EQ(AccountRegisterTotal, 0);
    EXPECT_EQ(messages->Count(), 0);
}

}  // namespace
