// The one order of the locks: a LockSet takes what it is given sorted by
// rank and key whatever the order it was given in, and a set that waits,
// holding locks, for one another workstation holds while waiting for them
// lets go of all it holds and takes them again, so both end.
#include "archive/LockSet.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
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
// A set of its own taken inside an operation that already holds one of its
// locks (a step that takes the counter the registration holds) lets go only
// of what it took itself.
TEST(LockSet, ASetLetsGoOnlyOfWhatItTookItself)
{
    LockSetArchives a("lock_set_borrowed");
    LockSet outer;
    outer.add(a.hp, LockRank::Counter, "xx");
    ASSERT_EQ(outer.take(), VmxStat::Ok);
    {
        LockSet inner;
        inner.add(a.hp, LockRank::Counter, "xx");
        inner.add(a.hm, LockRank::Article, "A1");
        ASSERT_EQ(inner.take(), VmxStat::Ok);
        EXPECT_EQ(TriedInAChild(a.ma, "A1"), VmxStat::RecordLocked);
    }
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::RecordLocked);
    EXPECT_EQ(TriedInAChild(a.ma, "A1"), VmxStat::Ok);
    // The same under a lock on every key of the archive.
    outer.release();
    outer.addWhole(a.hm, LockRank::Article);
    ASSERT_EQ(outer.take(), VmxStat::Ok);
    {
        LockSet inner;
        inner.add(a.hm, LockRank::Article, "B2");
        ASSERT_EQ(inner.take(), VmxStat::Ok);
    }
    EXPECT_EQ(TriedInAChild(a.ma, "B2"), VmxStat::RecordLocked);
    outer.release();
    EXPECT_EQ(TriedInAChild(a.ma, "B2"), VmxStat::Ok);
}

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

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

// Another process holding `key` of `name` (marked as a long step when
// `longStep`, naming `step`) until the test writes to `letGo`; it tells 'h'
// on `held` once it holds it.
pid_t HoldElsewhere(const std::string& name, const std::string& key, bool longStep, Pipe& held, Pipe& letGo,
                    LongStepKind step = LongStepKind::Unnamed)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);  // never outlives the test
        VmxHandle c = 0;
        if (VmxOpen(name, 0, 3, c, kLockSetPassword) != 0) _exit(90);
        if (VmxLock(c, key) != 0) _exit(91);
        if (longStep) VmxMarkLongStep(c, true, int(step));
        (void)!::write(held.fd[1], "h", 1);
        char go = 0;
        (void)!::read(letGo.fd[0], &go, 1);
        VmxUnlock(c, key);
        _exit(0);
    }
    char mark = 0;
    EXPECT_EQ(::read(held.fd[0], &mark, 1), 1);
    return pid;
}

struct ShortBound {
    explicit ShortBound(int ms) { VmxSetHeldLockWaitBound(ms); }
    ~ShortBound()
    {
        VmxSetHeldLockWaitBound(3000);
        VmxSetWaitHook({});
    }
};

}  // namespace

// The other workstation holds A1 for a long step (as the VAT table's save
// holds its codes while it walks their users): the set, holding "xx", is not
// cut at the bound into a refusal; it lets go of "xx" at once, waits for A1
// holding nothing (through the wait hook, where the program shows its wait
// window), for as long as the other holds it, and then takes both again.
TEST(LockSet, ALockHeldForALongStepIsWaitedForHoldingNothingAndThenEverythingIsTakenAgain)
{
    LockSetArchives a("lock_set_long_step");
    const ShortBound bound(200);
    Pipe held, letGo;
    const pid_t other = HoldElsewhere(a.ma, "A1", true, held, letGo);

    LockSet set;
    set.add(a.hp, LockRank::Counter, "xx");
    ASSERT_EQ(set.take(), VmxStat::Ok);
    EXPECT_FALSE(set.letGoOfEarlier());

    // Inside the wait: nothing held here, "xx" free to a third workstation.
    // Past several bounds, the other lets go.
    int ticks = 0;
    bool heldNothing = false;
    int xxElsewhere = -1;
    VmxSetWaitHook([&](const VmxWaitTick& tick) {
        if (tick.ended) return true;
        if (++ticks == 1) {
            heldNothing = !VmxHoldsAnything();
            xxElsewhere = TriedInAChild(a.pr, "xx");
        }
        if (tick.elapsedMs > 1000) (void)!::write(letGo.fd[1], "g", 1);
        return true;
    });
    set.add(a.hm, LockRank::Article, "A1");
    EXPECT_EQ(set.take(), VmxStat::Ok);
    VmxSetWaitHook({});
    EXPECT_GT(ticks, 0) << "the wait never went through the wait hook";
    EXPECT_TRUE(heldNothing) << "the set waited holding its counter";
    EXPECT_EQ(xxElsewhere, VmxStat::Ok);
    EXPECT_TRUE(set.letGoOfEarlier());
    const int status = testsupport::WaitForChild(other, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::RecordLocked);
    EXPECT_EQ(TriedInAChild(a.ma, "A1"), VmxStat::RecordLocked);
}

// The mark as the engine answers it: a wait holding another lock meets a
// marked lock at once (LongStep, nothing taken), an unmarked one at the
// bound (HeldElsewhere: its holder waits for nothing); the step the mark
// names is read by the other; the mark goes when it is taken away or the
// lock is let go. Holding nothing, a wait for a marked lock simply waits.
TEST(LockSet, TheLongStepMarkIsSeenByAnotherProcessAndGoesWithItsLock)
{
    LockSetArchives a("lock_set_long_mark");
    const ShortBound bound(200);
    VmxHandle mine = 0;
    ASSERT_EQ(VmxOpen(a.ma, 0, 3, mine, kLockSetPassword), VmxStat::Ok);
    ASSERT_EQ(VmxLock(mine, "A1"), VmxStat::Ok);
    ASSERT_EQ(VmxLock(mine, "B2"), VmxStat::Ok);
    VmxMarkLongStep(mine, true, int(LongStepKind::RegisterFinalPrint));
    // Another process holding "xx" asks, in turn through a pipe, for A1, for
    // every key or for C3, or reads the step A1 is marked with.
    Pipe asked, answered;
    const pid_t other = fork();
    if (other == 0) {
        alarm(60);
        VmxHandle cp = 0, cm = 0;
        if (VmxOpen(a.pr, 0, 3, cp, kLockSetPassword) != 0 || VmxOpen(a.ma, 0, 3, cm, kLockSetPassword) != 0)
            _exit(90);
        if (VmxLockWait(cp, "xx") != 0) _exit(91);
        // The tries between which the wait went on: none for an answer
        // given at once.
        static int tries = 0;
        VmxSetWaitHook([](const VmxWaitTick& tick) {
            if (!tick.ended) ++tries;
            return true;
        });
        char what = 0;
        while (::read(asked.fd[0], &what, 1) == 1) {
            tries = 0;
            VmxStatus s = 0;
            if (what == 'a') s = VmxLockWait(cm, "A1");
            if (what == 'w') s = VmxLockArchiveWait(cm);
            if (what == 'c') s = VmxLockWait(cm, "C3");
            if (what == 'k') {
                // The step A1 is held for, from -1 (not marked) up.
                const char out[2] = {char(VmxLongStepHeld(cm, "A1", false) + 1), 0};
                (void)!::write(answered.fd[1], out, 2);
                continue;
            }
            if (what == 'q') _exit(0);
            if (s == VmxStat::Ok) {
                VmxUnlock(cm, "A1");
                VmxUnlock(cm, "C3");
                VmxUnlockArchive(cm);
            }
            const char out[2] = {char(s), char(std::min(tries, 100))};
            (void)!::write(answered.fd[1], out, 2);
        }
        _exit(92);
    }
    int waitedTries = 0;
    const auto ask = [&](char what) {
        (void)!::write(asked.fd[1], &what, 1);
        char out[2] = {};
        EXPECT_EQ(::read(answered.fd[0], out, 2), 2);
        waitedTries = out[1];
        return int(static_cast<unsigned char>(out[0]));
    };
    EXPECT_EQ(ask('a'), VmxStat::LongStep);
    EXPECT_EQ(waitedTries, 0) << "not answered at once";
    EXPECT_EQ(ask('w'), VmxStat::LongStep);
    EXPECT_EQ(waitedTries, 0) << "not answered at once";
    EXPECT_EQ(ask('c'), VmxStat::Ok) << "a key not held is granted";
    EXPECT_EQ(ask('k') - 1, int(LongStepKind::RegisterFinalPrint)) << "the step is not named";
    // Unmarked, the holder waits for nothing of the other: no cycle.
    VmxMarkLongStep(mine, false);
    EXPECT_EQ(ask('k') - 1, -1);
    EXPECT_EQ(ask('a'), VmxStat::HeldElsewhere);
    VmxMarkLongStep(mine, true);
    EXPECT_EQ(ask('k') - 1, int(LongStepKind::Unnamed)) << "a step named before stayed";
    VmxUnlock(mine, "A1");
    ASSERT_EQ(VmxLock(mine, "A1"), VmxStat::Ok);  // taken again: unmarked
    EXPECT_EQ(ask('k') - 1, -1);
    EXPECT_EQ(ask('a'), VmxStat::HeldElsewhere);
    EXPECT_EQ(ask('w'), VmxStat::LongStep) << "B2 is still marked";
    (void)!::write(asked.fd[1], "q", 1);
    const int status = testsupport::WaitForChild(other, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    VmxClose(mine);
}

// A true cycle that the tries never break: the other workstation holds code
// 22 and waits, each time it is let go of, for counter "xx" again; the set
// is refused as a cycle naming what was met, and lets go of its counter.
TEST(LockSet, ARefusalAfterTheTriesOfATrueCycleNamesWhatTheOtherWorkstationHeld)
{
    LockSetArchives a("lock_set_named");
    const std::string civa = testsupport::FreshFolder("lock_set_named_civa") + "prova_civa";
    ASSERT_EQ(VmxCreate(civa, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle hc = 0;
    ASSERT_EQ(VmxOpen(civa, 0, 3, hc, kLockSetPassword), VmxStat::Ok);
    const ShortBound bound(100);
    Pipe held, letGo;
    const pid_t other = fork();
    if (other == 0) {
        alarm(60);  // never outlives the test
        VmxHandle cc = 0, cp = 0;
        if (VmxOpen(civa, 0, 3, cc, kLockSetPassword) != 0 || VmxOpen(a.pr, 0, 3, cp, kLockSetPassword) != 0)
            _exit(90);
        if (VmxLockWait(cc, VatCodeLockKey("22")) != 0) _exit(91);
        VmxSetHeldLockWaitBound(60000);  // its own waits last
        VmxTakeLockOrderFaults();        // "xx" after code 22: against the order on purpose
        (void)!::write(held.fd[1], "h", 1);
        ::fcntl(letGo.fd[0], F_SETFL, O_NONBLOCK);
        char go = 0;
        while (::read(letGo.fd[0], &go, 1) != 1) {
            if (VmxLockWait(cp, "xx", 200) == VmxStat::Ok) VmxUnlock(cp, "xx");
        }
        _exit(0);
    }
    char mark = 0;
    ASSERT_EQ(::read(held.fd[0], &mark, 1), 1);
    TakeLockMetText();
    {
        LockSet set;
        set.add(a.hp, LockRank::Counter, "xx");
        set.add(hc, LockRank::VatCode, VatCodeLockKey("22"));
        EXPECT_EQ(set.take(), VmxStat::LockCycle);
        EXPECT_EQ(TakeLockMetText(), QStringLiteral("il codice IVA «22» è in uso su un'altra postazione"));
        EXPECT_TRUE(TakeLockMetText().isEmpty());
    }
    (void)!::write(letGo.fd[1], "g", 1);
    const int status = testsupport::WaitForChild(other, std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::Ok) << "the refused set still holds its counter";
    VmxClose(hc);
}

// A code held past the bound by a workstation that waits for nothing here
// (it works on, or it stopped): no cycle is claimed; the set lets go of its
// counter and waits for the code holding nothing, for as long as the
// operator wants (here: ten bounds, then given up), told as held.
TEST(LockSet, ALockHeldPastTheBoundIsWaitedForHoldingNothingAndNoCycleIsClaimed)
{
    LockSetArchives a("lock_set_held");
    const std::string civa = testsupport::FreshFolder("lock_set_held_civa") + "prova_civa";
    ASSERT_EQ(VmxCreate(civa, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle hc = 0;
    ASSERT_EQ(VmxOpen(civa, 0, 3, hc, kLockSetPassword), VmxStat::Ok);
    const ShortBound bound(100);
    Pipe held, letGo;
    const pid_t other = HoldElsewhere(civa, VatCodeLockKey("22"), false, held, letGo);
    TakeLockMetText();
    bool heldNothing = true;
    int lastElapsed = 0;
    VmxSetWaitHook([&](const VmxWaitTick& tick) {
        if (tick.ended) return true;
        lastElapsed = tick.elapsedMs;
        // Past the bound: only the wait holding nothing goes on.
        if (tick.elapsedMs > 200) heldNothing = heldNothing && !VmxHoldsAnything();
        return tick.elapsedMs < 1000;
    });
    {
        LockSet set;
        set.add(a.hp, LockRank::Counter, "xx");
        set.add(hc, LockRank::VatCode, VatCodeLockKey("22"));
        EXPECT_EQ(set.take(), VmxStat::WaitCancelled);
    }
    VmxSetWaitHook({});
    EXPECT_GE(lastElapsed, 1000) << "the wait was cut before it was given up";
    EXPECT_TRUE(heldNothing) << "the set waited past the bound holding its counter";
    EXPECT_TRUE(TakeLockMetText().isEmpty()) << "a cycle was claimed";
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::Ok);
    (void)!::write(letGo.fd[1], "g", 1);
    testsupport::WaitForChild(other, std::chrono::seconds(10));
    VmxClose(hc);
}

// What the wait window says of a wait: the step the holder named; within
// the bound the usual words; past it the lock, as held, and for how long.
TEST(LockSet, TheWaitIsToldAsTheHolderMarkedItOrAsHeldWithItsSeconds)
{
    LockSetArchives a("lock_set_told");
    const std::string civa = testsupport::FreshFolder("lock_set_told_civa") + "prova_civa";
    ASSERT_EQ(VmxCreate(civa, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle hc = 0;
    ASSERT_EQ(VmxOpen(civa, 0, 3, hc, kLockSetPassword), VmxStat::Ok);
    const LockSet::Lock code22{hc, LockRank::VatCode, false, VatCodeLockKey("22")};
    const LockSet::Lock counter{a.hp, LockRank::Counter, false, "mm"};
    struct Case {
        const char* name;
        const LockSet::Lock* lock;
        bool marked;
        LongStepKind step;
        std::chrono::seconds waited;
        QString told;
    };
    const Case cases[] = {
        {"held, within the bound", &code22, false, LongStepKind::Unnamed, std::chrono::seconds(0), QString()},
        {"held past the bound", &code22, false, LongStepKind::Unnamed, std::chrono::seconds(15),
         QStringLiteral("il codice IVA «22» è in uso su un'altra postazione da 15 secondi.")},
        {"a counter held", &counter, false, LongStepKind::Unnamed, std::chrono::seconds(4),
         QStringLiteral("il contatore «mm» è in uso su un'altra postazione da 4 secondi.")},
        {"the VAT table's save", &code22, true, LongStepKind::VatTableSave, std::chrono::seconds(15),
         QStringLiteral("un'altra postazione sta registrando la tabella dei codici IVA da 15 secondi\u2026")},
        {"a final print", &counter, true, LongStepKind::RegisterFinalPrint, std::chrono::seconds(0),
         QStringLiteral("un'altra postazione sta registrando la stampa definitiva dei registri IVA\u2026")},
        {"the final settlement", &counter, true, LongStepKind::FinalSettlement, std::chrono::seconds(15),
         QStringLiteral("un'altra postazione sta registrando la liquidazione IVA definitiva da 15 secondi\u2026")},
        {"a step not named", &code22, true, LongStepKind::Unnamed, std::chrono::seconds(15),
         QStringLiteral("un'altra postazione sta registrando da 15 secondi\u2026")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe held, letGo;
        const std::string name = c.lock == &code22 ? civa : a.pr;
        const pid_t other = HoldElsewhere(name, c.lock->key, c.marked, held, letGo, c.step);
        // The wait's start is taken just before the text is read: the child's start on a
        // busy machine may take seconds, which must not count in the seconds told.
        const auto now = std::chrono::steady_clock::now();
        EXPECT_EQ(LockWaitText(*c.lock, now - c.waited), c.told);
        (void)!::write(letGo.fd[1], "g", 1);
        testsupport::WaitForChild(other, std::chrono::seconds(10));
    }
    VmxClose(hc);
}

// A take bounded by the caller (the VAT balances' store) answers
// RecordLocked once the bound is past while another workstation holds the
// lock, taking nothing, and takes it once let go.
TEST(LockSet, ABoundedTakeGivesUpAtItsBoundAndTakesOnceLetGo)
{
    LockSetArchives a("lock_set_bounded");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = fork();
    if (other == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        VmxHandle c = 0;
        if (VmxOpen(a.ma, 0, 3, c, kLockSetPassword) != 0 || VmxLock(c, "A1") != 0) _exit(91);
        char b = 'l';
        if (::write(ready[1], &b, 1) != 1) _exit(92);
        (void)::read(done[0], &b, 1);  // held until the parent lets it end
        _exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    LockSet set;
    set.add(a.hm, LockRank::Article, "A1");
    set.add(a.hp, LockRank::Counter, "xx");
    EXPECT_EQ(set.take(200), VmxStat::RecordLocked);
    EXPECT_EQ(TriedInAChild(a.pr, "xx"), VmxStat::Ok);  // what it took went again
    ::close(done[1]);
    const int status = testsupport::WaitForChild(other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    set.add(a.hm, LockRank::Article, "A1");
    EXPECT_EQ(set.take(200), VmxStat::Ok);
}
