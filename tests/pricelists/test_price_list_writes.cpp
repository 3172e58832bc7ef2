// The recalculation of a list and the change of one price as they write the
// articles: only the price of the list changes, under the article's lock and
// on the article read again inside it, so that stock written meanwhile by
// another workstation stays; refused prices write nothing; a failed rewrite
// is reported and the walk goes on.
#include "pricelists_fixture.h"

#include "archive/ErrorReport.h"
#include "pricelists/PriceListUpdate.h"

#include <sys/wait.h>
#include <unistd.h>
#include <limits>
#include <optional>

namespace {

class PriceListWriteTest : public PriceListsTest {
protected:
    void SetUp() override
    {
        PriceListsTest::SetUp();
        if (HasFatalFailure()) return;
        ArticleRecord a = MakeArticle("A1", "VITE M6", "FERRO");
        a.ListPrices[1] = 10;
        a.ListPrices[2] = 8.40;
        a.StockQuantity = a.AvailableQuantity = 5;
        PutArticle(a);
        ArticleRecord b = MakeArticle("B2", "BULLONE", "ferro");
        b.ListPrices[2] = 19.99;
        b.ListPrices[3] = 7;
        PutArticle(b);
        ArticleRecord c = MakeArticle("C3", "DADO", "OTTONE");
        c.ListPrices[2] = 100;
        PutArticle(c);
        ArticleRecord h = MakeArticle("H9", "NASCOSTO", "**********");
        h.ListPrices[2] = 1;
        PutArticle(h);
    }

    // Another workstation that holds the lock of `code` until this process
    // waits for it (`waiting` tells it), then adds a load of 7 pieces to its
    // stock (reading it again under the lock), sets its price of list 2 to
    // `listTwo` when given, and lets go.
    testsupport::Workstation LoadingWorkstation(const std::string& code, std::optional<double> listTwo = {})
    {
        CloseHandles();
        const std::string ma = Name("ma");
        const std::string file = Name("waiting");
        auto child = testsupport::Workstation::Fork([ma, code, file, listTwo] {
            VmxHandle h = 0;
            if (VmxOpen(ma, 0, 3, h, ArchivePassword) != 0) return 2;
            if (VmxLock(h, code) != 0) return 3;
            testsupport::TellParent('L');
            if (!testsupport::WaitForFile(file)) return 6;
            std::string key = code, key2, primary;
            ArticleRecord a;
            if (VmxGet(h, 0, VmxOp::Find, key, key2, primary, a) != 0) return 4;
            a.LoadQuantity += 7;
            a.LoadValue += 70;
            a.StockQuantity += 7;
            a.AvailableQuantity += 7;
            a.ListPrices[5] = 55;  // a price of another list written meanwhile
            if (listTwo) a.ListPrices[2] = *listTwo;
            if (VmxPut(h, primary, a, VmxMode::Replace) != 0) return 5;
            VmxUnlock(h, code);
            VmxClose(h);
            return 0;
        });
        waiting.emplace(file);
        Open(HandlePr, "pr");
        Open(HandlePc, "pc");
        return child;
    }

    // List 2 lowered by 10 % while the workstation above holds B2 (its price
    // of list 2 set to `listTwo` when given): the recalculation waits for it,
    // rewrites `rewritten` articles, and the workstation ends well.
    void RecalculateWhileLoadingB2(int rewritten, std::optional<ListRounding> rounding = {},
                                   std::optional<double> listTwo = {})
    {
        auto child = LoadingWorkstation("B2", listTwo);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.WaitForMark('L'));
        PriceListRecalculation r;
        r.list = 2;
        r.percents = {-10, 0, 0};
        if (rounding) r.rounding = *rounding;
        EXPECT_EQ(RecalculatePriceList(r).rewritten, rewritten);
        EXPECT_TRUE(waiting->waited()) << "the recalculation did not wait for the other workstation's lock";
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::optional<testsupport::LockWaitMark> waiting;  // this process's wait, told
};

TEST_F(PriceListWriteTest, RecalculationChangesOnlyTheListOfTheFilteredArticles)
{
    PriceListRecalculation r;
    r.list = 2;
    r.filters = {"ferro", "", ""};
    r.percents = {22, 0, 0};
    r.rounding = ListRounding::FiveCents;
    const auto before = Articles();
    const PriceListRecalculationResult result = RecalculatePriceList(r);
    EXPECT_EQ(result.rewritten, 2);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(result.refusal.isEmpty());
    const auto after = Articles();
    EXPECT_DOUBLE_EQ(after.at("A1").ListPrices[2], 10.25);  // 8,40 + 22 % = 10,248
    EXPECT_DOUBLE_EQ(after.at("B2").ListPrices[2], 24.40);  // 24,3878
    // Everything else of the articles as it was.
    for (const char* code : {"A1", "B2"}) {
        ArticleRecord expected = before.at(code);
        expected.ListPrices[2] = after.at(code).ListPrices[2];
        EXPECT_EQ(after.at(code), expected) << code;
    }
    EXPECT_EQ(after.at("C3"), before.at("C3"));
    EXPECT_EQ(after.at("H9"), before.at("H9"));

    // Without filters the hidden category is recalculated as well; a second
    // run applies the percentages again.
    r.filters = {};
    r.percents = {10, 0, 0};
    r.rounding = ListRounding::None;
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 4);
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 4);
    EXPECT_NEAR(Article("C3").ListPrices[2], 121, 1e-9);
    EXPECT_NEAR(Article("H9").ListPrices[2], 1.21, 1e-9);
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(messages->Count(), 0);
}

// The filters read each article's own category and free fields, the price
// its list: the same texts in the fields around them, or the two free
// fields swapped, take no article; the prices of the lists beside stay.
TEST_F(PriceListWriteTest, TheFiltersAndThePriceAreReadFromTheirOwnFields)
{
    const auto article = [](const std::string& code, const std::string& category, const std::string& free1,
                            const std::string& free2) {
        ArticleRecord a = MakeArticle(code, "VERDE", category);
        a.SupplierCode = "VERDE";
        a.Unit = "X1";
        a.AlternativeDescription = "X1";
        a.Reserved35 = "Y2";
        a.FreeField1 = free1;
        a.FreeField2 = free2;
        a.ListPrices = {};
        for (std::size_t n = 1; n < a.ListPrices.size(); ++n) a.ListPrices[n] = double(n);
        a.InitialValue = 4;
        return a;
    };
    PutArticle(article("D1", "VERDE", "X1", "Y2"));
    PutArticle(article("D2", "ROSSO", "X1", "Y2"));  // the filters' texts in the fields before and after
    PutArticle(article("D3", "VERDE", "Y2", "X1"));  // the free fields swapped
    PutArticle(article("D4", "verde", "x1", "y2"));
    const auto before = Articles();
    PriceListRecalculation r;
    r.list = 4;
    r.filters = {"Verde", "x1", "Y2"};
    r.percents = {10, 0, 0};
    r.rounding = ListRounding::Cents;
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 2);
    const auto after = Articles();
    for (const auto& [code, stored] : before) {
        ArticleRecord expected = stored;
        if (code == "D1" || code == "D4") expected.ListPrices[4] = 4.4;
        EXPECT_EQ(after.at(code), expected) << code;
    }
}

TEST_F(PriceListWriteTest, APricePastTheFieldRefusesTheRecalculationBeforeAnyWrite)
{
    ArticleRecord big = Article("C3");
    big.ListPrices[2] = 900000000;
    PutArticle(big);
    const auto before = Articles();
    PriceListRecalculation r;
    r.list = 2;
    r.percents = {50, 0, 0};  // A1 and B2 come first and would be written
    const PriceListRecalculationResult result = RecalculatePriceList(r);
    EXPECT_EQ(result.rewritten, 0);
    EXPECT_EQ(result.refusal.toStdString(),
              "Importo non valido: il nuovo prezzo dell'articolo C3 è fuori dall'intervallo da "
              "-999.999.999,99 a 999.999.999,99.");
    EXPECT_EQ(Articles(), before);

    // A list outside 1..50 writes nothing either.
    r.list = 0;
    r.percents = {10, 0, 0};
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 0);
    r.list = 51;
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 0);
    EXPECT_EQ(Articles(), before);
}

TEST_F(PriceListWriteTest, AFailedRewriteIsReportedAndLeavesEveryPriceAsItWas)
{
    // The engine fails any rewrite of B2, which comes after A1 (the disk
    // failing under it).
    VmxSetWriteFaultHook([](const std::string& archive, const std::string& primaryKey) {
        const bool articles = archive.size() > 2 && archive.compare(archive.size() - 2, 2, "ma") == 0;
        return articles && primaryKey.rfind("B2", 0) == 0 ? VmxStat::FileBusy : VmxStat::Ok;
    });
    const auto before = Articles();
    PriceListRecalculation r;
    r.list = 2;
    r.percents = {10, 0, 0};
    r.rounding = ListRounding::None;
    const PriceListRecalculationResult result = RecalculatePriceList(r);
    EXPECT_EQ(result.failed, 4);
    EXPECT_EQ(result.rewritten, 0);
    EXPECT_EQ(archiveBeeps, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("registrazione dati")) << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.contains("1823")) << messages->Last().text.toStdString();
    EXPECT_EQ(Articles(), before);

    // Once the archive takes the writes again, one run applies the
    // percentage once to every article.
    VmxSetWriteFaultHook({});
    EXPECT_EQ(RecalculatePriceList(r).rewritten, 4);
    EXPECT_NEAR(Article("A1").ListPrices[2], 9.24, 1e-9);
    EXPECT_NEAR(Article("B2").ListPrices[2], 21.989, 1e-9);
    EXPECT_NEAR(Article("C3").ListPrices[2], 110, 1e-9);
}

TEST_F(PriceListWriteTest, ChangeWritesOnePriceAndRefusesWhatTheFieldCannotHold)
{
    const auto before = Articles();
    EXPECT_EQ(ChangeListPrice("B2", 3, 7.12345).outcome, ListPriceChangeOutcome::Written);
    ArticleRecord expected = before.at("B2");
    expected.ListPrices[3] = 7.12345;  // stored as typed, no rounding
    EXPECT_EQ(Article("B2"), expected);

    EXPECT_EQ(ChangeListPrice("ZZ", 3, 1).outcome, ListPriceChangeOutcome::NotFound);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -1.0, 1e12}) {
        const ListPriceChangeResult refused = ChangeListPrice("A1", 1, bad);
        EXPECT_EQ(refused.outcome, ListPriceChangeOutcome::Refused) << bad;
        EXPECT_TRUE(refused.refusal.startsWith("Importo non valido: il nuovo prezzo")) << refused.refusal.toStdString();
    }
    EXPECT_EQ(ChangeListPrice("A1", 0, 1).outcome, ListPriceChangeOutcome::Failed);
    EXPECT_EQ(Article("A1"), before.at("A1"));
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(PriceListWriteTest, ChangeWaitsForAnotherWorkstationAndKeepsTheStockItWrote)
{
    auto child = LoadingWorkstation("A1");
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('L'));
    EXPECT_EQ(ChangeListPrice("A1", 1, 12.5).outcome, ListPriceChangeOutcome::Written);
    EXPECT_TRUE(waiting->waited()) << "the change did not wait for the other workstation's lock";
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const ArticleRecord a = Article("A1");
    EXPECT_EQ(a.ListPrices[1], 12.5);
    EXPECT_EQ(a.ListPrices[5], 55);
    EXPECT_EQ(a.StockQuantity, 12);
    EXPECT_EQ(a.LoadQuantity, 7);
    EXPECT_EQ(a.LoadValue, 70);
}

TEST_F(PriceListWriteTest, RecalculationWaitsForAnotherWorkstationAndKeepsTheStockItWrote)
{
    ASSERT_NO_FATAL_FAILURE(RecalculateWhileLoadingB2(4, ListRounding::Cents));
    const ArticleRecord b = Article("B2");
    EXPECT_DOUBLE_EQ(b.ListPrices[2], 17.99);  // 17,991
    EXPECT_EQ(b.ListPrices[3], 7);
    EXPECT_EQ(b.ListPrices[5], 55);
    EXPECT_EQ(b.StockQuantity, 7);
    EXPECT_EQ(b.LoadValue, 70);
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 7.56);
}

// The price of the list itself written by the other workstation while the
// recalculation waited for its lock: the new price is computed from the
// price written there, not from the one the list was first computed on.
TEST_F(PriceListWriteTest, ARecalculationTakesThePriceWrittenMeanwhileByAnotherWorkstation)
{
    ASSERT_NO_FATAL_FAILURE(RecalculateWhileLoadingB2(4, ListRounding::Cents, 30.05));
    const ArticleRecord b = Article("B2");
    EXPECT_DOUBLE_EQ(b.ListPrices[2], 27.05);  // 27,045 up
    EXPECT_EQ(b.StockQuantity, 7);
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 7.56);
    EXPECT_DOUBLE_EQ(Article("C3").ListPrices[2], 90);
}

// A whole list of many articles takes the lock on every article: it waits
// while another workstation holds one, and keeps what that one wrote.
TEST_F(PriceListWriteTest, ARecalculationOfManyArticlesWaitsForAnotherWorkstationToo)
{
    PutNumberedArticles(300, [](ArticleRecord& a) { a.ListPrices[2] = 1; });
    ASSERT_NO_FATAL_FAILURE(RecalculateWhileLoadingB2(304));
    const ArticleRecord b = Article("B2");
    EXPECT_DOUBLE_EQ(b.ListPrices[2], 17.99);
    EXPECT_EQ(b.ListPrices[5], 55);
    EXPECT_EQ(b.StockQuantity, 7);
    EXPECT_DOUBLE_EQ(Article("K0299").ListPrices[2], 0.90);
}

}  // namespace

// The price of a list changed on another workstation (a process of its own)
// after "Variazione prezzo di listino" showed it here: the save here asks,
// naming the other's price, before writing anything; "NO" writes nothing
// (the other's price kept), "SI" writes this window's. A price of another
// list changed there, or the same price typed on both, asks nothing.
TEST_F(PriceListWriteTest, AListPriceChangedOnAnotherWorkstationSinceShownIsAskedAbout)
{
    struct Case {
        const char* what;
        int theirList;
        double theirs;
        int answer;     // MsgYes, MsgNo; 0: no question
        double stored;  // list 1 of A1 afterwards
    } cases[] = {
        {"same list, kept", 1, 11, MsgNo, 11},
        {"same list, overwritten", 1, 13, MsgYes, 12},
        {"another list", 2, 9, 0, 12},
        {"the same price typed there", 1, 12, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        ArticleRecord start = Article("A1");
        start.ListPrices[1] = 10;
        start.ListPrices[2] = 8.40;
        PutArticle(start);
        const ArticleRecord shown = Article("A1");

        CloseHandles();
        const int list = c.theirList;
        const double theirs = c.theirs;
        auto other = testsupport::Workstation::Fork([list, theirs] {
            const ArticleRecord read = Article("A1");
            return ChangeListPrice("A1", list, theirs, &read).outcome == ListPriceChangeOutcome::Written ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        Open(HandlePr, "pr");
        Open(HandlePc, "pc");

        if (c.answer) messages->Answer(c.answer);
        const ListPriceChangeResult r = ChangeListPrice("A1", 1, 12, &shown);
        EXPECT_EQ(Article("A1").ListPrices[1], c.stored);
        EXPECT_EQ(Article("A1").ListPrices[2], c.theirList == 2 ? c.theirs : 8.40);
        if (!c.answer) {
            EXPECT_EQ(r.outcome, ListPriceChangeOutcome::Written);
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
            continue;
        }
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("l'articolo «A1»"))) << messages->Last().text.toStdString();
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("Prezzo del listino 1: %1,00").arg(int(c.theirs))))
            << messages->Last().text.toStdString();
        EXPECT_EQ(r.outcome, c.answer == MsgYes ? ListPriceChangeOutcome::Written : ListPriceChangeOutcome::Kept);
        if (c.answer == MsgNo) {
            ASSERT_TRUE(r.kept.has_value());
            EXPECT_EQ(r.kept->ListPrices[1], c.theirs);
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}
