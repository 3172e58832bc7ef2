// The hold on a document under revision: one window of one workstation at a
// time, freed by its release and by the end of the process holding it.
#include "company_fixture.h"

#include "documents/DocumentRevisionLock.h"

#include <chrono>
#include <thread>

namespace {

class DocumentRevisionLockTest : public testsupport::CompanyTest {
protected:
    void SetUp() override { StartCompany("revlock", "15/03/2024"); }
};

TEST_F(DocumentRevisionLockTest, SecondWindowOfTheSameProcessIsRefusedUntilReleased)
{
    DocumentRevisionLock first, second;
    ASSERT_TRUE(first.Take(QStringLiteral("00000007")));
    EXPECT_TRUE(first.Take(QStringLiteral("00000007")));  // taking it again keeps it
    EXPECT_FALSE(second.Take(QStringLiteral("00000007")));
    EXPECT_TRUE(second.Take(QStringLiteral("00000008")));  // another document is free
    first.Release();
    EXPECT_TRUE(second.Take(QStringLiteral("00000007")));  // and lets 00000008 go
    EXPECT_TRUE(first.Take(QStringLiteral("00000008")));
    EXPECT_FALSE(first.Take(QString()));
    EXPECT_FALSE(first.Holds(QStringLiteral("00000008")));  // a failed take holds nothing
}

TEST_F(DocumentRevisionLockTest, AnotherWorkstationIsRefusedWhileTheFirstHoldsIt)
{
    auto child = testsupport::Workstation::Fork([] {
        DocumentRevisionLock hold;
        if (!hold.Take(QStringLiteral("00000007"))) return 1;
        testsupport::TellParent();
        std::this_thread::sleep_for(std::chrono::seconds(60));  // held until the test kills it
        return 0;
    });
    ASSERT_TRUE(child.WaitForMark());
    DocumentRevisionLock here;
    EXPECT_FALSE(here.Take(QStringLiteral("00000007")));
    EXPECT_TRUE(here.Take(QStringLiteral("00000009")));
    child.KillAfter(std::chrono::milliseconds(0));  // a workstation that dies lets go
    EXPECT_TRUE(here.Take(QStringLiteral("00000007")));
}

TEST_F(DocumentRevisionLockTest, TheRegistrationsOwnLockOfTheDocumentLeavesTheHoldInPlace)
{
    DocumentRevisionLock hold;
    ASSERT_TRUE(hold.Take(QStringLiteral("00000007")));
    // The registration of the revision locks the document on a handle of
    // its own and lets it go: the window still holds it.
    VmxHandle own = 0;
    ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("xx"))), 0, 3, own, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxLockWait(own, "00000007", 0), VmxStat::Ok);
    ASSERT_EQ(VmxUnlock(own, "00000007"), VmxStat::Ok);
    VmxClose(own);
    auto other = testsupport::Workstation::Fork([] {
        DocumentRevisionLock theirs;
        return theirs.Take(QStringLiteral("00000007")) ? 1 : 0;
    });
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    hold.Release();
    auto after = testsupport::Workstation::Fork([] {
        DocumentRevisionLock theirs;
        return theirs.Take(QStringLiteral("00000007")) ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(after.Wait()), 0);
}

}  // namespace
