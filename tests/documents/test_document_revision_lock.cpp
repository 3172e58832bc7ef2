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
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    });
    ASSERT_TRUE(child.WaitForMark());
    DocumentRevisionLock here;
    EXPECT_FALSE(here.Take(QStringLiteral("00000007")));
    EXPECT_TRUE(here.Take(QStringLiteral("00000009")));
    child.KillAfter(std::chrono::milliseconds(0));  // a workstation that dies lets go
    EXPECT_TRUE(here.Take(QStringLiteral("00000007")));
}

}  // namespace
