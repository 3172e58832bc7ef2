// Changing one balance slot: the record is read again under the lock just
// before the write, and a process killed between the write and the commit
// leaves the old record whole.
#include "settlement_archive_fixture.h"

#include "vat/VatBalanceStore.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VatBalanceStoreTest = SettlementArchiveTest;

TEST_F(VatBalanceStoreTest, ChangeKeepsSlotsWrittenSinceTheRead)
{
    VatBalanceRecord b;
    b.PeriodBalance[1] = 10;
    b.PreviousYearCredit = 100;
    SetBalances(b);
    const auto read = ReadVatBalances(994);
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ((*read)[0], 10);
    EXPECT_DOUBLE_EQ((*read)[12], 100);

    b.PeriodBalance[7] = 70;  // another workstation, after the read
    SetBalances(b);
    ASSERT_TRUE(StoreVatBalanceSlot(3, 33.33, 994, 1000));
    VatBalanceRecord expected = b;
    expected.PeriodBalance[3] = 33.33;
    EXPECT_EQ(Balances(), expected);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(VatBalanceStoreTest, MissingRecordIsReportedAndNothingWritten)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("si"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
    VmxClose(h);
    EXPECT_FALSE(ReadVatBalances(994));
    EXPECT_FALSE(StoreVatBalanceSlot(13, 5, 449, 448));
    EXPECT_EQ(messages->Count(), 2);
    EXPECT_DOUBLE_EQ(Balances().PreviousYearCredit, -999999);  // still absent
}

TEST_F(VatBalanceStoreTest, KilledBeforeTheCommitLeavesTheOldRecord)
{
    VatBalanceRecord b;
    b.PeriodBalance[2] = 20;
    b.PreviousYearCredit = 100;
    SetBalances(b);
    for (bool kill : {true, false}) {
        auto child = testsupport::Workstation::Fork([kill] {
            alarm(30);
            if (kill) SetVatBalanceWriteHook([] { ::kill(getpid(), SIGKILL); });
            StoreVatBalanceSlot(2, 555, 994, 1000);
            return 0;
        });
        ASSERT_TRUE(child.started());
        const int status = child.Wait();
        if (kill) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(Balances(), b);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            VatBalanceRecord expected = b;
            expected.PeriodBalance[2] = 555;
            EXPECT_EQ(Balances(), expected);
        }
    }
    // The archive and its lock go on working after the kill.
    EXPECT_TRUE(StoreVatBalanceSlot(13, 1, 449, 448));
    EXPECT_DOUBLE_EQ(Balances().PreviousYearCredit, 1);
}

}  // namespace
