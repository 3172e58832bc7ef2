// The one order of the locks: a LockSet takes what it is given sorted by
// rank and key whatever the order it was given in, and a set that waits,
// holding locks, for one another workstation holds while waiting for them
// lets go of all it holds and takes them again, so both end.
#include "archive/LockSet.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kLockSetPassword = "ZUNDOARCHIVIO2026XY";


struct LockSetArchives {
    std::string pr, ma;
    VmxHandle hp = 0, hm = 0;
    explicit LockSetArchives(const char* folder)
    {
        const std::string dir = testsupport::FreshFolder(folder);
        pr = dir + "prova_pr";   // ranked by their ends, outside the catalogue
        ma = dir + "prova_ma";
        for (const std::string& a : {pr, ma}) EXPECT_EQ(VmxCreate(a, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
        EXPECT_EQ(VmxOpen(pr, 0, 3, hp, kLockSetPassword), VmxStat::Ok);
        EXPECT_EQ(VmxOpen(ma, 0, 3, hm, kLockSetPassword), VmxStat::Ok);
    }
    ~LockSetArchives()
    {
        VmxClose(hp);
        VmxClose(hm);
    }
};

// What another process is answered when it tries `key` of `name` ("": every
// key) at once.
int TriedInAChild(const std::string& name, const std::string& key)
{
    const pid_t pid = fork();
    if (pid == 0) {
        VmxHandle c = 0;
        if (VmxOpen(name, 0, 3, c, kLockSetPassword) != 0) _exit(90);
        _exit(key.empty() ? VmxLockArchive(c) : VmxLock(c, key));
    }
    const int status = testsupport::WaitForChild(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(LockSet, TakesWhatItIsGivenInTheOneOrderAndLetsItAllGo)
{
    LockSetArchives a("lock_set_order");
    VmxTakeLockOrderFaults();
    {
        LockSet set;
        set.add(a.hm, LockRank::Article, "B2");
        set.add(a.hp, LockRank::Counter, "xx");
        set.add(a.hm, LockRank::Article, "A1");
        set.add(a.hp, LockRank::Counter, "iv");
        set.add(a.hp, LockRank::Counter, "xx");  // twice: once
        ASSERT_EQ(set.take(), VmxStat::Ok);
        EXPECT_TRUE(VmxTakeLockOrderFaults().empty());
        for (const auto& [name, key] : {std::pair{a.pr, "xx"}, {a.pr, "iv"}, {a.ma, "A1"}, {a.ma, "B2"}})
            EXPECT_EQ(TriedInAChild(name, key), VmxStat::RecordLocked) << key;
        // Released, the set takes what it is given next on its own.
        set.release();
        EXPECT_EQ(TriedInAChild(a.pr, ""), VmxStat::Ok);
        set.addWhole(a.hm, LockRank::Article);
        set.add(a.hp, LockRank::Counter, "xx");
        ASSERT_EQ(set.take(), VmxStat::Ok);
        EXPECT_TRUE(VmxTakeLockOrderFaults().empty());
        EXPECT_EQ(TriedInAChild(a.ma, "C3"), VmxStat::RecordLocked);
    }
    EXPECT_EQ(TriedInAChild(a.ma, "C3"), VmxStat::Ok);
    EXPECT_EQ(TriedInAChild(a.ma, ""), VmxStat::Ok);
    // Given by hand against the order, the engine records it.
    ASSERT_EQ(VmxLockWait(a.hm, "A1"), VmxStat::Ok);
    ASSERT_EQ(VmxLockWait(a.hp, "xx"), VmxStat::Ok);
    EXPECT_EQ(VmxTakeLockOrderFaults().size(), 1u);
    VmxUnlock(a.hp, "xx");
    VmxUnlock(a.hm, "A1");
}

// The other workstation holds article A1 and waits without bound for
// counter "xx", which this one holds while it asks for A1: the set lets go
// of "xx" past the bound, the other ends, and the set takes both.
TEST(LockSet, AWaitCrosswiseWithAnotherWorkstationEndsWithBothLocksTaken)
{
    LockSetArchives a("lock_set_cycle");
    VmxSetHeldLockWaitBound(300);
    struct Restore {
        ~Restore() { VmxSetHeldLockWaitBound(3000); }
    } restore;

    LockSet set;
    set.add(a.hp, LockRank::Counter, "xx");
    ASSERT_EQ(set.take(), VmxStat::Ok);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        ::close(ready[0]);
        VmxHandle cm = 0, cp = 0;
        if (VmxOpen(a.ma, 0, 3, cm, kLockSetPassword) != 0 || VmxOpen(a.pr, 0, 3, cp, kLockSetPassword) != 0) _exit(90);
        if (VmxLock(cm, "A1") != 0) _exit(91);
        (void)!::write(ready[1], "h", 1);
        alarm(30);  // never outlives the test
        _exit(VmxLockWait(cp, "xx") == VmxStat::Ok ? 0 : 92);
    }
    ::close(ready[1]);
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);

    const auto start = std::chrono::steady_clock::now();
    set.add(a.hm, LockRank::Article, "A1");
    EXPECT_EQ(set.take(), VmxStat::Ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const int status = testsupport::WaitForChild(other, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Both are held again by the set.
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::RecordLocked);
    EXPECT_EQ(TriedInAChild(a.ma, "A1"), VmxStat::RecordLocked);
}
