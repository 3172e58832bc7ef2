// A process killed while it registers counter documents, or while it
// revises one: every document stays whole, the old one or the new one, with
// its movements and the article totals a rebuild gives. The children are
// this test program started again with their role in the environment.
#include "counter_document_fixture.h"

#include "documents/DocumentRegistration.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The revision the child makes again and again: the document numbered 1
// with one line or two, by turns.
CounterDocument RevisedSale(int turn)
{
    if (turn % 2 == 0) return CounterDocumentTest::Sale(1, {{"A1", 1.5, 10}, {"A2", 2, 3}});
    return CounterDocumentTest::Sale(1, {{"A1", 0.5, 10}}, "13/03/2024");
}

TEST(CounterDocumentProcessChild, Run)
{
    const char* role = std::getenv("ZUNDO_COUNTER_CHILD");
    const char* folder = std::getenv("ZUNDO_COUNTER_FOLDER");
    if (!role || !folder) GTEST_SKIP() << "started by the process tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder, false);
    testsupport::TellParent('s');
    const std::string r = role;
    const DocumentVatTable vat = CounterDocumentTest::CounterVat();
    if (r == "counter") {
        for (int n = 2;; ++n) {
            if (!RegisterCounterDocument(CounterDocumentTest::Sale(n, {{"A1", 1.5, 10}, {"A2", 1, 3}}), vat).written)
                _exit(10);
            testsupport::TellParent('w');
        }
    }
    if (r == "revision") {
        for (int turn = 0;; ++turn) {
            const std::optional<FoundDocument> found = FindDocumentBySlot(12, 1);
            if (!found) _exit(11);
            if (!RegisterCounterDocument(RevisedSale(turn), vat, CounterRevision{found->documentKey, 1}).written)
                _exit(12);
            testsupport::TellParent('w');
        }
    }
    _exit(3);
}

class CounterDocumentProcessesTest : public CounterDocumentTest {
protected:
    testsupport::Workstation StartChild(const std::string& role)
    {
        return testsupport::Workstation::Spawn("CounterDocumentProcessChild.Run",
                                               {"ZUNDO_COUNTER_CHILD=" + role, "ZUNDO_COUNTER_FOLDER=" + folder});
    }
    // Kills a child of `role` after each delay and checks what it left.
    void KillAndCheck(const std::string& role, const std::function<void()>& check)
    {
        KillAtEachDelay({40, 110, 190, 280, 400}, [&] { return StartChild(role); }, [&] {
            ExpectCounterDocumentsWhole();
            check();
        });
    }
};

TEST_F(CounterDocumentProcessesTest, AKilledRegistrationLeavesEachCounterDocumentWholeOrAbsent)
{
    ASSERT_TRUE(RegisterCounterDocument(Sale(1, {{"A1", 1, 10}}), CounterVat()).written);
    KillAndCheck("counter", [this] {
        // The counter follows the documents written: the highest number.
        int highest = 0;
        for (const auto& [key, x] : Documents()) highest = std::max(highest, std::stoi(x.NumberSlot12));
        EXPECT_EQ(testsupport::CounterValue("co1"), highest);
    });
    EXPECT_GT(Documents().size(), 1u);
}

TEST_F(CounterDocumentProcessesTest, AKilledRevisionLeavesTheOldDocumentOrTheNewOne)
{
    const CounterRegistrationResult first = RegisterCounterDocument(Sale(1, {{"A1", 3, 10}}), CounterVat());
    ASSERT_TRUE(first.written);
    std::set<std::string> keys;
    KillAndCheck("revision", [&] {
        const auto docs = Documents();
        ASSERT_EQ(docs.size(), 1u) << "the document lost or doubled";
        const DocumentRecord& x = docs.begin()->second;
        EXPECT_EQ(x.NumberSlot12, "00001");
        // One of the shapes the document takes: the first, or a revision.
        const double a1 = x.LineQuantities[1];
        EXPECT_TRUE(a1 == 3 || a1 == 1.5 || a1 == 0.5) << a1;
        EXPECT_EQ(Article("A1").UnloadQuantity, a1);
        EXPECT_EQ(Article("A2").UnloadQuantity, x.LineCodes[2] == "A2" ? 2 : 0);
        keys.insert(docs.begin()->first);
    });
    EXPECT_GT(keys.size(), 1u) << "no revision was ever written";
    EXPECT_EQ(testsupport::CounterValue("co1"), 1);
}

}  // namespace
