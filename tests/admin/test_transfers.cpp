// The transfers of open due dates and pending documents from the previous
// year: renumbering past taken keys, the one-time mark, and runs that fail
// leaving nothing behind.
#include "setup_fixture.h"

#include "admin/TransferDocumentsWindow.h"
#include "admin/TransferDueDatesWindow.h"
#include "archive/Counters.h"
#include "shell/Dispatcher.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <limits>

// Runs the two transfers against archive files of two years, 2016 as source and 2017 as target.
// The tests store records in the 2016 archives, set the counters that give out new keys, call the
// transfer, then read the 2017 archives back to compare keys, counters and the marks in ct.
// Counters are written through the open HandlePr but read back by archive name, so a check sees
// what a run left stored. The last test drives both windows with a simulated click.
void RegisterAdminTransferWindows();

namespace {

using setup::Put;
using setup::ReadAll;

class TransferTest : public setup::SetupTest {
protected:
    std::string FolderName() const override { return "adminC-transfers"; }

    // The 2016 set is added on top of the base set-up. Messages raised up to here are cleared, so
    // a test that expects none counts its own run alone.
    void SetUp() override
    {
        setup::SetupTest::SetUp();
        ASSERT_TRUE(CreateArchiveSet(QStringLiteral("2016"), QStringLiteral("AB")));
        messages.Clear();
    }

    static QString Previous(const char* suffix) { return YearFile(QStringLiteral("2016"), suffix); }
    static QString Current(const char* suffix) { return YearFile(QStringLiteral("2017"), suffix); }

    std::int32_t Counter(const char* name)
    {
        return ReadAll<CounterRecord>(Current("pr"))[name].Value;
    }
    // Store mode replaces a counter and also brings back a deleted one, which the failing due date
    // test relies on. The assertion returns from this helper alone: after a failed write the
    // calling test still goes on.
    void SetCounter(const char* name, std::int32_t value)
    {
        CounterRecord c;
        c.Value = value;
        ASSERT_EQ(VmxPut(HandlePr, name, c, VmxMode::Store), 0);
    }
    // Both transfers mark this one record, each in a field of its own, so a test can check that
    // one mark leaves the other empty.
    YearStatusRecord Status() { return ReadAll<YearStatusRecord>(Current("ct"))["1"]; }

    // An empty paid leaves payment date and movement key both empty, the open state that gets
    // transferred; a date such as 20161201 fills both.
    static CustomerDueDateRecord CustomerDue(const std::string& number, const std::string& paid)
    {
        CustomerDueDateRecord d;
        d.DocumentNumber = number;
        d.DocumentDate = "20161110";
        d.AccountCode = "00051";
        d.Amount = 100.25;
        d.DueDate = "20170110";
        d.PaymentDate = paid;
        // Account code followed by due date: 00051 and 20170110 give 0005120170110. Change it
        // together with those two fields.
        d.AccountDueDateKey = "0005120170110";
        d.PaymentType = "rb";
        d.PaymentMovementKey = paid.empty() ? "" : "00000007";
        return d;
    }
};

TEST_F(TransferTest, OpenDueDatesGoOnPastTakenNumbersAndMarkTheYearOnce)
{
    ASSERT_EQ(Put(Previous("sd"), "00000001", CustomerDue("1", "")), 0);
    ASSERT_EQ(Put(Previous("sd"), "00000002", CustomerDue("2", "20161201")), 0);  // paid: stays behind
    ASSERT_EQ(Put(Previous("sd"), "00000003", CustomerDue("3", "")), 0);
    ASSERT_EQ(Put(Previous("sd"), "00000004", CustomerDue("4", "")), 0);
    SupplierDueDateRecord supplier;
    supplier.DocumentNumber = "F/9";
    supplier.AccountCode = "00060";
    supplier.Amount = -5;
    ASSERT_EQ(Put(Previous("sf"), "00000001", supplier), 0);
    // From 120 the first open due date gets 121. The next would get 122, which is taken below, so
    // document 3 goes to 123 and document 4 to 124.
    SetCounter("scaclird", 120);
    // A due date of the working year already holds number 122.
    CustomerDueDateRecord existing = CustomerDue("99", "");
    ASSERT_EQ(Put(Current("sd"), "00000122", existing), 0);

    DueDateTransferCounts counts;
    ASSERT_EQ(TransferOpenDueDates(&counts), YearTransferResult::Done);
    EXPECT_EQ(counts.customers, 3);
    EXPECT_EQ(counts.suppliers, 1);

    auto sd = ReadAll<CustomerDueDateRecord>(Current("sd"));
    ASSERT_EQ(sd.size(), 4u);
    EXPECT_EQ(sd["00000121"].DocumentNumber, "1");
    EXPECT_EQ(sd["00000122"], existing);
    EXPECT_EQ(sd["00000123"].DocumentNumber, "3");
    EXPECT_EQ(sd["00000124"].DocumentNumber, "4");
    CustomerDueDateRecord expected = CustomerDue("4", "");
    EXPECT_EQ(sd["00000124"], expected);
    // The counter ends on the last number given out, with the taken 122 passed over and not
    // counted as a transfer.
    EXPECT_EQ(Counter("scaclird"), 124);
    auto sf = ReadAll<SupplierDueDateRecord>(Current("sf"));
    ASSERT_EQ(sf.size(), 1u);
    EXPECT_EQ(sf["00000001"], supplier);
    // Suppliers draw from a counter of their own, so the first gets 1 while the customers are
    // already at 124.
    EXPECT_EQ(Counter("scafornrd"), 1);
    EXPECT_EQ(Status().DueDatesCarriedOver, "n");
    EXPECT_EQ(Status().PendingDocumentsCarriedOver, "");
    // The previous year is only read.
    EXPECT_EQ(ReadAll<CustomerDueDateRecord>(Previous("sd")).size(), 4u);

    // A second run is refused and changes nothing.
    EXPECT_EQ(TransferOpenDueDates(), YearTransferResult::AlreadyDone);
    EXPECT_EQ(ReadAll<CustomerDueDateRecord>(Current("sd")).size(), 4u);
    EXPECT_EQ(Counter("scaclird"), 124);
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(TransferTest, AFailingDueDateRunLeavesNoMarkAndNothingCopied)
{
    ASSERT_EQ(Put(Previous("sd"), "00000001", CustomerDue("1", "")), 0);
    ASSERT_EQ(Put(Previous("sd"), "00000002", CustomerDue("2", "")), 0);
    ASSERT_EQ(Put(Previous("sf"), "00000001", SupplierDueDateRecord{}), 0);
    // The supplier counter is missing: the run fails after the customers.
    ASSERT_EQ(VmxDelete(HandlePr, "scafornrd"), 0);

    EXPECT_EQ(TransferOpenDueDates(), YearTransferResult::Failed);
    // The customers come before the missing counter is met, so an empty sd shows that the run is
    // undone as a whole, not just its supplier half.
    EXPECT_TRUE(ReadAll<CustomerDueDateRecord>(Current("sd")).empty());
    EXPECT_TRUE(ReadAll<SupplierDueDateRecord>(Current("sf")).empty());
    EXPECT_EQ(Counter("scaclird"), 0);
    EXPECT_EQ(Status().DueDatesCarriedOver, "");
    EXPECT_TRUE(messages.Last().text.contains("Errore: "));  // the reporter showed the failure

    // Mended, the run can be repeated.
    SetCounter("scafornrd", 0);
    EXPECT_EQ(TransferOpenDueDates(), YearTransferResult::Done);
    EXPECT_EQ(ReadAll<CustomerDueDateRecord>(Current("sd")).size(), 2u);
    EXPECT_EQ(Status().DueDatesCarriedOver, "n");
}

TEST_F(TransferTest, PendingDocumentsGoOnPastTakenKeysAndMarkTheYearOnce)
{
    // The filled slots decide what is pending: slot 1 alone is an open offer, slot 2 without 4 or
    // 6 an open confirmation, slot 10 without 11 an open order. The hidden flag takes an otherwise
    // pending offer off the list.
    auto doc = [](const char* of, const char* co, const char* bv, const char* fv, const char* order,
                  const char* receipt, std::int16_t hidden = 0) {
        DocumentRecord d;
        d.NumberSlot1 = of;
        d.NumberSlot2 = co;
        d.NumberSlot4 = bv;
        d.NumberSlot6 = fv;
        d.NumberSlot10 = order;
        d.NumberSlot11 = receipt;
        d.HiddenFromPending = hidden;
        d.AccountCode = "00051";
        return d;
    };
    // Keys in the reverse order of the offer numbers: the walk follows the numbers.
    ASSERT_EQ(Put(Previous("xx"), "00000001", doc("00003", "", "", "", "", "")), 0);      // pending offer
    ASSERT_EQ(Put(Previous("xx"), "00000002", doc("00001", "", "", "", "", "")), 0);      // pending offer
    ASSERT_EQ(Put(Previous("xx"), "00000003", doc("00002", "00001", "", "", "", "")), 0); // pending confirmation
    ASSERT_EQ(Put(Previous("xx"), "00000004", doc("00004", "", "00001", "", "", "")), 0); // delivered
    ASSERT_EQ(Put(Previous("xx"), "00000005", doc("00005", "", "", "", "", "", 1)), 0);   // off the list
    ASSERT_EQ(Put(Previous("xx"), "00000006", doc("", "", "", "", "00001", "")), 0);      // pending order
    ASSERT_EQ(Put(Previous("xx"), "00000007", doc("", "", "", "", "00002", "00001")), 0); // received
    ASSERT_EQ(Put(Previous("xx"), "00000008", doc("", "00002", "", "00001", "", "")), 0); // invoiced
    SetCounter("xx", 40);
    DocumentRecord existing = doc("", "", "", "00009", "", "");
    ASSERT_EQ(Put(Current("xx"), "00000042", existing), 0);

    PendingTransferChoice all;
    int transferred = 0;
    ASSERT_EQ(TransferPendingDocuments(all, &transferred), YearTransferResult::Done);
    EXPECT_EQ(transferred, 4);
    auto xx = ReadAll<DocumentRecord>(Current("xx"));
    ASSERT_EQ(xx.size(), 5u);
    // Offers go first, by number: 00001 gets 41, then 00003 finds 42 taken and gets 43.
    // Confirmation 00001 follows at 44 and order 00001 at 45. Offer 00002 already has a
    // confirmation, so its record travels once, as that confirmation.
    EXPECT_EQ(xx["00000041"].NumberSlot1, "00001");
    EXPECT_EQ(xx["00000042"], existing);
    EXPECT_EQ(xx["00000043"].NumberSlot1, "00003");
    EXPECT_EQ(xx["00000044"].NumberSlot2, "00001");
    EXPECT_EQ(xx["00000045"].NumberSlot10, "00001");
    EXPECT_EQ(xx["00000045"].AccountCode, "00051");
    EXPECT_EQ(Counter("xx"), 45);
    EXPECT_EQ(Status().PendingDocumentsCarriedOver, "n");
    EXPECT_EQ(Status().DueDatesCarriedOver, "");

    EXPECT_EQ(TransferPendingDocuments(all), YearTransferResult::AlreadyDone);
    EXPECT_EQ(ReadAll<DocumentRecord>(Current("xx")).size(), 5u);
}

TEST_F(TransferTest, AFailingDocumentRunLeavesNoMarkAndNothingCopied)
{
    DocumentRecord offer;
    offer.NumberSlot1 = "00001";
    ASSERT_EQ(Put(Previous("xx"), "00000001", offer), 0);
    offer.NumberSlot1 = "00002";
    ASSERT_EQ(Put(Previous("xx"), "00000002", offer), 0);
    // The counter can give one more number only: the second document fails.
    SetCounter("xx", std::numeric_limits<std::int32_t>::max() - 1);

    EXPECT_EQ(TransferPendingDocuments(PendingTransferChoice{}), YearTransferResult::Failed);
    EXPECT_TRUE(ReadAll<DocumentRecord>(Current("xx")).empty());
    EXPECT_EQ(Counter("xx"), std::numeric_limits<std::int32_t>::max() - 1);
    EXPECT_EQ(Status().PendingDocumentsCarriedOver, "");

    // Nothing chosen still marks the year.
    SetCounter("xx", 0);
    EXPECT_EQ(TransferPendingDocuments(PendingTransferChoice{false, false, false}), YearTransferResult::Done);
    EXPECT_TRUE(ReadAll<DocumentRecord>(Current("xx")).empty());
    EXPECT_EQ(Status().PendingDocumentsCarriedOver, "n");
}

TEST_F(TransferTest, WindowsShowTheYearsAndRefuseWithoutThePreviousYear)
{
    // Losing ct alone is enough for the previous year to count as not present.
    VmxKill(EngineName(Previous("ct")));
    for (int kind = 0; kind < 2; ++kind) {
        messages.Clear();
        // Pointers to two different window classes have no common type in a conditional
        // expression, hence the casts.
        QWidget* window = kind == 0 ? static_cast<QWidget*>(new TRAPA) : static_cast<QWidget*>(new TRADOCS);
        // QPointer turns null once the widget is destroyed, so the delete that ends the round
        // frees the window or does nothing, but cannot free it twice.
        QPointer<QWidget> guard(window);
        EXPECT_EQ(window->findChild<QLabel*>("Label4")->text(), "2016");
        EXPECT_EQ(window->findChild<QLabel*>("Label6")->text(), "2017");
        window->show();
        QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
        // The wait keeps the event loop running, so a message that comes some time after the click
        // is still caught, up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return messages.Count() > 0; }, 10000));
        EXPECT_EQ(messages.Texts(), QStringList{"Archivi anno precedente non presenti"});
        EXPECT_EQ(messages.Last().style, MsgWarning);
        EXPECT_EQ(messages.Last().title, "Errore");
        EXPECT_FALSE(window->isVisible());
        delete guard.data();
    }
    EXPECT_EQ(Status(), YearStatusRecord{});
    EXPECT_EQ(PreviousYearOf("2017"), "2016");
    // The year is counted down as a number, without padding: five digits become four.
    EXPECT_EQ(PreviousYearOf("10000"), "9999");

    RegisterAdminTransferWindows();
    for (const char* key : {"v13", "sv2", "sv3"}) EXPECT_TRUE(Dispatcher::IsRegistered(key)) << key;
}

}  // namespace
