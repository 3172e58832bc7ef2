// The chart copy into another company's year: what goes over, the refusal
// once the target has numbered accounts, and the window's choices.
#include "setup_fixture.h"

#include "admin/ChartCopyWindow.h"
#include "copy_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

using setup::Put;
using setup::ReadAll;

// Builds one source company and year with five accounts, one article and the counter "conto", and
// an archive set for the target company AC beside it. The tests call CopyChart or drive the
// window, then read the target's archives by file name, so they judge what was stored and not what
// the copy reports.
class ChartCopyTest : public setup::SetupTest {
protected:
    std::string FolderName() const override { return "adminC-chartcopy"; }

    void SetUp() override
    {
        setup::SetupTest::SetUp();
        // The target's archives have to exist before any copy: CopyChart creates none and answers
        // ArchivesMissing for a year without them.
        ASSERT_TRUE(CreateArchiveSet(QStringLiteral("2017"), QStringLiteral("AC")));
        // The combined key is the ledger followed by the code, so Rossi is stored under "00052"
        // with LedgerAndCode "0000100052".
        auto account = [](const char* name, const char* kind, const char* ledger, const char* code) {
            AccountRecord a;
            a.AccountName = name;
            a.AccountKind = kind;
            a.LedgerCode = ledger;
            a.LedgerAndCode = std::string(ledger) + code;
            a.City = "Udine";
            // A high array slot is filled so that the whole-record comparison of account 00052
            // covers it too.
            a.DestinationName[30] = "Deposito";
            return std::make_pair(std::string(code), a);
        };
        // One account of each kind, because the kind decides what goes over: "c" and "f" each
        // follow a choice of their own, "ag" is left behind whatever the choice.
        for (const auto& [code, a] :
             {account("Clienti", "m", "00001", "00001"), account("Merci c/acquisti", "cc", "00003", "00051"),
              account("Rossi s.r.l.", "c", "00001", "00052"), account("Bianchi s.p.a.", "f", "00002", "00053"),
              account("Verdi agente", "ag", "00002", "00054")}) {
            ASSERT_EQ(VmxPut(HandlePc, code, a, VmxMode::Store), 0);
        }
        CounterRecord conto;
        // Above every code stored here and above 50, so a target that has received this value
        // refuses the next copy of the chart.
        conto.Value = 57;
        ASSERT_EQ(VmxPut(HandlePr, "conto", conto, VmxMode::Store), 0);

        article.Code = "ART1";
        article.Description = "Vite 6x20";
        // Quantities, values, minimum stock and last purchase price are all nonzero here, so the
        // first test can tell a field that was reset from one that was never filled.
        article.InitialQuantity = 10;
        article.LoadQuantity = 5;
        article.LoadValue = 12.5;
        article.StockQuantity = 15;
        article.AvailableQuantity = 15;
        article.MinimumStock = 3;
        article.LastPurchasePrice = 2.5;
        article.LastPurchaseDate = "20170301";
        article.LastSaleDate = "20170302";
        article.UnitWeight = 0.1;
        article.FreeField2 = "libero";
        article.ListPrices[1] = 4.5;
        article.ListPrices[50] = 3.25;
        article.InitialValue = 25;
        ASSERT_EQ(Put(Current("ma"), "ART1", article), 0);
        messages.Clear();
    }

    // Year, company code and suffix make the file name: "pc" gives "2017AC" followed by "pc" in
    // the data folder.
    static QString Target(const char* suffix) { return DataFolder + "2017AC" + suffix; }
    static QString Current(const char* suffix) { return YearFile(QStringLiteral("2017"), suffix); }
    std::int32_t TargetConto() { return ReadAll<CounterRecord>(Target("pr"))["conto"].Value; }

    ArticleRecord article;
};

TEST_F(ChartCopyTest, CopiesLedgersAccountsAndArticlesButNeverAgents)
{
    ASSERT_EQ(CopyChart("Azienda AAAAAAAAA", "2017", ChartCopyChoice{}), ChartCopyResult::Copied);
    auto pc = ReadAll<AccountRecord>(Target("pc"));
    std::vector<std::string> codes;
    for (const auto& [code, a] : pc) codes.push_back(code);
    // Account 00054, the agent, is missing although the default choice takes everything else.
    EXPECT_EQ(codes, (std::vector<std::string>{"00001", "00051", "00052", "00053"}));
    EXPECT_EQ(pc["00052"], ReadAll<AccountRecord>(Current("pc"))["00052"]);
    // The counter is the source's own 57, not a number worked out from the highest code copied,
    // 53.
    EXPECT_EQ(TargetConto(), 57);

    auto ma = ReadAll<ArticleRecord>(Target("ma"));
    ASSERT_EQ(ma.size(), 1u);
    // Fields not set below must come back at their defaults: the article keeps its description,
    // weight, free field and list prices but none of its stock history.
    ArticleRecord expected;
    expected.Code = "ART1";
    expected.Description = "Vite 6x20";
    // Both dates are reset to the text "0", so they have to be set here as well.
    expected.LastPurchaseDate = "0";
    expected.LastSaleDate = "0";
    expected.UnitWeight = 0.1;
    expected.FreeField2 = "libero";
    expected.ListPrices[1] = 4.5;
    expected.ListPrices[50] = 3.25;
    EXPECT_EQ(ma["ART1"], expected);
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");  // the current company again

    // The target has numbered accounts now: a second copy is refused whole.
    ASSERT_EQ(VmxKill(EngineName(Target("ma"))), 0);
    // The article archive is made empty again, so an article found after the refusal could only
    // come from the second call.
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("ma"), Target("ma")), 0);
    EXPECT_EQ(CopyChart("Azienda AAAAAAAAA", "2017", ChartCopyChoice{}), ChartCopyResult::AccountsEntered);
    EXPECT_TRUE(ReadAll<ArticleRecord>(Target("ma")).empty());
}

// A timer that fires while the copy runs (the window kept alive between the
// records) never meets the copy's write group open: the records are read
// first, and the group that writes them turns no event loop.
TEST_F(ChartCopyTest, ATimerDuringTheCopyMeetsNoOpenGroup)
{
    copytimer::AddManyAccounts(20000);
    // Starts as a failure, so the test cannot pass if the copy is never run.
    ChartCopyResult result = ChartCopyResult::Failed;
    const copytimer::TicksDuring seen =
        copytimer::TimerDuring([&] { result = CopyChart("Azienda AAAAAAAAA", "2017", ChartCopyChoice{}); });
    ASSERT_EQ(result, ChartCopyResult::Copied);
    // Without at least one tick the zero count of open groups below would prove nothing.
    EXPECT_GT(seen.ticks, 0) << "the window was kept alive";
    EXPECT_EQ(seen.inGroup, 0);
    // The 20000 added accounts plus the fixture's five, less the agent.
    EXPECT_EQ(ReadAll<AccountRecord>(Target("pc")).size(), 20004u);
    EXPECT_EQ(ReadAll<ArticleRecord>(Target("ma")).size(), 1u);
}

TEST_F(ChartCopyTest, ChoicesDecideWhatGoesOver)
{
    struct Case {
        ChartCopyChoice choice;
        std::vector<std::string> codes;
        std::int32_t conto;
        size_t articles;
    };
    // The flags stand for chart, customers, suppliers and articles, in that order. The first case
    // drops customers and so loses 00052; the second drops suppliers and articles and so loses
    // 00053 and ART1.
    const std::vector<Case> cases = {
        {{true, false, true, true}, {"00001", "00051", "00053"}, 57, 1},
        {{true, true, false, false}, {"00001", "00051", "00052"}, 57, 0},
        // Without the chart the customer and supplier boxes do not count and
        // "conto" is neither tested nor changed.
        {{false, true, true, true}, {}, 60, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from empty archives, otherwise records of the case before would be
        // counted again.
        for (const char* suffix : {"pc", "ma"}) {
            VmxKill(EngineName(Target(suffix)));
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(suffix), Target(suffix)), 0);
        }
        CounterRecord conto;
        // 50 is the highest counter that still lets the chart in; 51 is refused further down. With
        // the chart off, 60 is past that limit, yet the copy goes through and 60 stays.
        conto.Value = c.choice.chart ? 50 : 60;
        ASSERT_EQ(Put(Target("pr"), "conto", conto), 0);
        ASSERT_EQ(CopyChart("Azienda AAAAAAAAA", "2017", c.choice), ChartCopyResult::Copied);
        std::vector<std::string> codes;
        for (const auto& [code, a] : ReadAll<AccountRecord>(Target("pc"))) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(TargetConto(), c.conto);
        EXPECT_EQ(ReadAll<ArticleRecord>(Target("ma")).size(), c.articles);
    }

    // A target past 50 takes nothing, not even the articles.
    VmxKill(EngineName(Target("ma")));
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("ma"), Target("ma")), 0);
    CounterRecord conto;
    conto.Value = 51;
    ASSERT_EQ(Put(Target("pr"), "conto", conto), 0);
    EXPECT_EQ(CopyChart("Azienda AAAAAAAAA", "2017", ChartCopyChoice{}), ChartCopyResult::AccountsEntered);
    EXPECT_TRUE(ReadAll<ArticleRecord>(Target("ma")).empty());
    EXPECT_EQ(TargetConto(), 51);

    // A year without archives, an unknown company and an empty name all give the same answer.
    EXPECT_EQ(CopyChart("Azienda AAAAAAAAA", "2016", ChartCopyChoice{}), ChartCopyResult::ArchivesMissing);
    EXPECT_EQ(CopyChart("Nessuna", "2017", ChartCopyChoice{}), ChartCopyResult::ArchivesMissing);
    EXPECT_EQ(CopyChart("", "2017", ChartCopyChoice{}), ChartCopyResult::ArchivesMissing);
}

TEST_F(ChartCopyTest, WindowOffersOtherCompaniesAndStaysOpenWithoutArchives)
{
    auto* window = new copiapc;
    // Turns null if the window is destroyed, so the wait and the delete at the end never touch a
    // dead pointer.
    QPointer<copiapc> guard(window);
    window->show();
    auto* combo1 = window->findChild<QComboBox*>("Combo1");
    auto* combo2 = window->findChild<QComboBox*>("Combo2");
    ASSERT_EQ(combo1->count(), 1);  // the current company is left out
    EXPECT_EQ(combo1->itemText(0), "Azienda AAAAAAAAA");

    auto* check4 = window->findChild<QCheckBox*>("Check4");
    auto* check1 = window->findChild<QCheckBox*>("Check1");
    for (const char* name : {"Check1", "Check2", "Check4", "Check5"})
        EXPECT_TRUE(window->findChild<QCheckBox*>(name)->isChecked()) << name;
    // Switching Check4 off disables Check1 but keeps its tick, so switching it on again brings the
    // earlier choice back.
    check4->click();
    EXPECT_FALSE(check1->isEnabled());
    EXPECT_TRUE(check1->isChecked());
    check4->click();
    EXPECT_TRUE(check1->isEnabled());

    combo1->setCurrentIndex(0);
    // Fills the years of the company selected in Combo1, so that selection has to come first.
    window->aggiornaAnni();
    ASSERT_EQ(combo2->count(), 1);
    EXPECT_EQ(combo2->itemText(0), "2017");

    // No year chosen (the calendar year is not among the target's).
    combo2->setCurrentIndex(-1);
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"Archivi non presenti"});
    EXPECT_TRUE(window->isVisible());

    combo2->setCurrentIndex(0);
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    // The window must close by hiding: if it deleted itself the guard would be null and the wait
    // would run out after ten seconds and fail.
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard && !guard->isVisible(); }, 10000));
    EXPECT_EQ(ReadAll<AccountRecord>(Target("pc")).size(), 4u);
    // Still only the earlier refusal: a successful copy shows no message.
    EXPECT_EQ(messages.Count(), 1);
    delete guard.data();
}

}  // namespace
