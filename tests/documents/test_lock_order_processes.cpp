// Two workstations taking the same locks from different writers: an
// article's card saved while an invoice of that article and its VAT code
// registers. Both take the article before the VAT code (the one order of
// the locks), so neither waits for the other without end, whichever is
// first to the article. The other workstations are this test program
// started again.
#include "registration_fixture.h"

#include "archive/LockSet.h"
#include "archive/VatCodeRecord.h"
#include "warehouse/Articles.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

testsupport::Workstation StartWriter(const std::string& folder, const std::string& role, int round)
{
    return testsupport::Workstation::Spawn("LockOrderWriter.Run", {"ZUNDO_LOCK_ORDER_FOLDER=" + folder,
                                                                   "ZUNDO_LOCK_ORDER_ROLE=" + role,
                                                                   "ZUNDO_LOCK_ORDER_ROUND=" + std::to_string(round)});
}

QString RoundText(int round)
{
    return QStringLiteral("VITE ZINCATA GIRO %1").arg(round);
}

}  // namespace

// "document": an invoice of three A1 at 12,50 and VAT code 22, numbered
// with the first free number; "card": A1's description set to the round's
// text, as its card window saves it. Tells 's' before it writes and 'W' as
// it first waits for a lock another process holds; 0 when written.
TEST(LockOrderWriter, Run)
{
    const char* folder = std::getenv("ZUNDO_LOCK_ORDER_FOLDER");
    const char* role = std::getenv("ZUNDO_LOCK_ORDER_ROLE");
    const char* round = std::getenv("ZUNDO_LOCK_ORDER_ROUND");
    if (!folder || !role || !round) GTEST_SKIP() << "started by the lock order tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    VmxSetWaitHook([](const VmxWaitTick& tick) {
        if (!tick.ended) testsupport::TellParent('W');
        return true;
    });
    // The article held while the VAT code is waited for stays held until
    // the test lets go (a wait holding a lock otherwise gives up after a
    // few seconds and tries again, which a loaded machine may reach before
    // the test has seen the two writers wait crosswise). Were the order
    // broken, the two writers would now wait for each other past the
    // round's bound.
    VmxSetHeldLockWaitBound(60000);
    const std::string r = role;
    if (r == "document") {
        DocumentDraft d = RegistrationTest::Draft(DocumentKind::AccompanyingInvoice, 1, "ROSSI MARIO SRL");
        RegistrationTest::Line(d, 1, "A1", 3, 12.5, "22");
        RegistrationTest::Summarise(d);
        testsupport::TellParent('s');
        _exit(RegisterDocument(d, [](int, int) { return true; }).written ? 0 : 10);
    }
    if (r == "card") {
        const std::optional<ArticleRecord> loaded = FindArticle(ArticleKey::Code, QStringLiteral("A1"));
        if (!loaded) _exit(11);
        ArticleData d;
        d.code = QStringLiteral("A1");
        d.description = RoundText(std::atoi(round));
        d.category = QString::fromStdString(loaded->Category);
        d.vatCode = QString::fromStdString(loaded->VatCode);
        testsupport::TellParent('s');
        _exit(ChangeArticle(d.code, *loaded, d, AskOverwriteChangedElsewhere).written ? 0 : 12);
    }
    _exit(3);
}

class LockOrderProcessesTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        VatCodeRecord vat;
        vat.Code = "22";
        vat.Rate = 22;
        vat.Description = "Iva 22%";
        ASSERT_EQ(WriteRecord("civa", "22", vat), VmxStat::Ok);
    }
};

// Many rounds, in both orders: a third process (this one) holds first the
// article, then the VAT code, while both writers start and come to wait
// (each tells it as its wait begins). Holding the VAT code, the test sees
// the crosswise wait: the article taken by one writer, waiting for the VAT
// code, while the other waits too. Let go, the writers race for the
// article. Each round both end within a bound, and each write is stored
// once: every invoice with its own number, A1's totals moved by every
// invoice and its description the last round's.
TEST_F(LockOrderProcessesTest, ACardSavedWhileAnInvoiceOfItsArticleRegistersNeverWaitsWithoutEnd)
{
    VmxHandle ma = 0, civa = 0;
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("ma"), 0, 3, ma, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, civa, ArchivePassword), VmxStat::Ok);
    struct Held {
        VmxHandle handle;
        std::string key;
    };
    const std::vector<std::pair<const char*, Held>> orders = {{"the article held first", {ma, "A1"}},
                                                              {"the VAT code held first", {civa, VatCodeLockKey("22")}}};
    constexpr int kRoundsEach = 4;
    ReleaseCompany();
    int round = 0;
    for (const auto& [name, held] : orders) {
        for (int i = 0; i < kRoundsEach; ++i, ++round) {
            SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
            ASSERT_EQ(VmxLock(held.handle, held.key), VmxStat::Ok);
            // In turn the card or the invoice starts first.
            const bool cardFirst = i % 2 == 0;
            auto first = StartWriter(folder, cardFirst ? "card" : "document", round);
            ASSERT_TRUE(first.WaitForMark('s'));
            auto second = StartWriter(folder, cardFirst ? "document" : "card", round);
            ASSERT_TRUE(second.WaitForMark('s'));
            // Both come to wait.
            EXPECT_TRUE(first.WaitForMark('W')) << "the first writer did not wait";
            EXPECT_TRUE(second.WaitForMark('W')) << "the second writer did not wait";
            if (held.handle == civa) {
                // One writer holds the article, waiting for the VAT code; the
                // other waits behind it.
                const VmxStatus article = VmxLock(ma, "A1");
                EXPECT_EQ(article, VmxStat::RecordLocked) << "no writer held the article while both waited";
                if (article == VmxStat::Ok) VmxUnlock(ma, "A1");
            }
            VmxUnlock(held.handle, held.key);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(testsupport::ExitCode(first.Wait(std::chrono::seconds(30))), 0);
            EXPECT_EQ(testsupport::ExitCode(second.Wait(std::chrono::seconds(30))), 0);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
            if (HasFailure()) break;
        }
    }
    VmxClose(ma);
    VmxClose(civa);
    ReopenCompany();

    const auto docs = Documents();
    EXPECT_EQ(docs.size(), std::size_t(round));
    std::set<std::string> numbers;
    for (const auto& [key, x] : docs) EXPECT_TRUE(numbers.insert(x.NumberSlot6).second) << x.NumberSlot6;
    EXPECT_EQ(VatRows().size(), std::size_t(round));
    const ArticleRecord a1 = Article("A1");
    EXPECT_DOUBLE_EQ(a1.UnloadQuantity, 3.0 * round);
    EXPECT_EQ(QString::fromStdString(a1.Description), RoundText(round - 1));
}
