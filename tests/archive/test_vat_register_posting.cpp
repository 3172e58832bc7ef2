// Posting register rows under counter "iv": taken numbers are passed over,
// the counter moves on, the registration id is a number of the same counter,
// and a group rolled back leaves neither rows nor counter moved.
#include "archive_fixture.h"

#include "archive/Counters.h"
#include "archive/VatRegisterPosting.h"

namespace {

class VatRegisterPostingTest : public ArchiveFixture {
protected:
    // A register on a handle of its own, as a registration opens it.
    struct Register {
        explicit Register(const char* suffix) { EXPECT_EQ(VmxOpen(Name(suffix), 0, 3, handle, ArchivePassword), 0); }
        ~Register() { VmxClose(handle); }
        VmxHandle handle = 0;
    };

    static SalesVatRecord SalesRow(const std::string& id)
    {
        SalesVatRecord r;
        r.Month = "03";
        r.InvoiceNumber = "00012";
        r.Taxable = 100;
        r.VatCode = "22";
        r.VatAmount = 22;
        r.RegistrationId = id;
        return r;
    }
};

TEST_F(VatRegisterPostingTest, TakenNumbersArePassedOverAndTheCounterMovesOn)
{
    // " 7" and " 8" hold rows stored outside the counter.
    for (const char* k : {" 7", " 8"}) ASSERT_EQ(WriteRecord("iv", k, SalesRow("00000001")), VmxStat::Ok);
    SetCounter("iv", 5);
    Register iv("iv");
    std::optional<QString> id;
    {
        VmxGroup group({iv.handle, HandlePr});
        id = TakeVatRegistrationId({244, 245, 0});
        ASSERT_TRUE(id);
        ASSERT_TRUE(PostVatRow(iv.handle, SalesRow(id->toStdString()), {244, 245, 246}));
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(*id, "00000006");
    EXPECT_EQ(Counter("iv"), 9);
    EXPECT_EQ(Keys<SalesVatRecord>("iv"), (std::vector<std::string>{" 7", " 8", " 9"}));
    SalesVatRecord stored;
    ASSERT_EQ(ReadRecord("iv", " 9", stored), VmxStat::Ok);
    EXPECT_EQ(stored, SalesRow("00000006"));
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(VatRegisterPostingTest, AFirstNumberIsTriedBeforeTheCounter)
{
    PurchaseVatRecord row;
    row.RegistrationId = "00000003";
    ASSERT_EQ(WriteRecord("ia", " 4", row), VmxStat::Ok);
    SetCounter("iv", 3);
    Register ia("ia");
    {
        VmxGroup group({ia.handle, HandlePr});
        ASSERT_TRUE(PostVatRow(ia.handle, row, {244, 245, 268}, 3));  // free: the counter stays
        ASSERT_TRUE(PostVatRow(ia.handle, row, {244, 245, 268}, 4));  // taken: the counter's next free number
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(Counter("iv"), 5);
    EXPECT_EQ(Keys<PurchaseVatRecord>("ia"), (std::vector<std::string>{" 3", " 4", " 5"}));
}

TEST_F(VatRegisterPostingTest, ARowOfItsOwnTakesItsIdFromItsKey)
{
    TakingsVatRecord taken;
    ASSERT_EQ(WriteRecord("ic", " 10", taken), VmxStat::Ok);
    SetCounter("iv", 9);
    Register ic("ic");
    TakingsVatRecord row;
    row.NonVatAmount = 50;
    std::string key;
    {
        VmxGroup group({ic.handle, HandlePr});
        ASSERT_TRUE(PostVatRegistrationRow(ic.handle, row, {295, 296, 297}, key));
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(key, " 11");
    EXPECT_EQ(row.RegistrationId, "00000011");
    TakingsVatRecord stored;
    ASSERT_EQ(ReadRecord("ic", " 11", stored), VmxStat::Ok);
    EXPECT_EQ(stored, row);
    EXPECT_EQ(Counter("iv"), 11);
}

TEST_F(VatRegisterPostingTest, ARolledBackGroupLeavesNothing)
{
    SetCounter("iv", 20);
    Register iv("iv");
    {
        VmxGroup group({iv.handle, HandlePr});
        const auto id = TakeVatRegistrationId({244, 245, 0});
        ASSERT_TRUE(id);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostVatRow(iv.handle, SalesRow(id->toStdString()), {244, 245, 246}));
        SalesVatRecord own = SalesRow(std::string());
        std::string key;
        ASSERT_TRUE(PostVatRegistrationRow(iv.handle, own, {244, 245, 246}, key));
        group.Rollback();
    }
    EXPECT_TRUE(Keys<SalesVatRecord>("iv").empty());
    EXPECT_EQ(Counter("iv"), 20);
    EXPECT_EQ(messages->Count(), 0);
}

// A failed insert is reported at the caller's position and ends the posting;
// the counter step it took goes back with the group.
TEST_F(VatRegisterPostingTest, AFailedInsertIsReportedAtTheCallersPosition)
{
    SetCounter("iv", 1);
    Register ia("ia");
    {
        VmxGroup group({ia.handle, HandlePr});
        // A sales row on the purchase register: its fields do not match.
        EXPECT_FALSE(PostVatRow(ia.handle, SalesRow("00000001"), {1251, 1252, 1253}));
        EXPECT_EQ(ArchiveStatus, VmxStat::LayoutMismatch);
        group.Rollback();
    }
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("Operazione: registrazione dati")) << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.contains("Posizione:  1253")) << messages->Last().text.toStdString();
    EXPECT_EQ(Counter("iv"), 1);
    EXPECT_TRUE(Keys<PurchaseVatRecord>("ia").empty());
}

}  // namespace
