// The copy and the swap of two price lists: on every article, nothing else
// changed, refused list numbers and prices, and a workstation registering
// stock at the same time loses nothing.
#include "pricelists_fixture.h"
#include "pricelists_worker.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "pricelists/PriceListCopy.h"
#include "pricelists/PriceListUpdate.h"
#include "pricelists/SalesOffer.h"
#include "warehouse/StockMovementWrite.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sys/wait.h>

namespace {

// Tests the copy and swap of price lists, alone and against a second process.
// StartPricelistsWorkstation starts that process, which comes in through the PricelistsChildWorker
// test, reads its orders from an environment variable and hands them to this function. The first
// word picks the job, and after each completed write a mark goes to the parent, which waits for
// one before it goes on. A "stock" run ends with 0, while the other jobs loop until they are
// killed or a write fails. The codes 2 and 10 to 13 tell the parent which step failed.
int RunPricelistsWorker(const std::string& orders)
{
    ScriptedMessages quiet;
    const QStringList words = testsupport::OpenWorkstationCompany(orders);
    if (words.isEmpty()) return 2;
    if (words[0] == "stock") {
        const int rounds = words[1].toInt();
        static const char* codes[] = {"A1", "A2", "A3"};
        for (int n = 0; n < rounds; ++n) {
            StockMovementRecord m;
            m.MovementType = "ca";
            m.MovementDate = "20240315";
            // The loads go round the three articles in turn, so 90 rounds give each of them 30.
            // The parent's expected totals rely on a count that divides by 3.
            m.ArticleCode = codes[n % 3];
            m.Quantity = 1;
            m.Value = 2;
            if (!RegisterStockMovement(m).written) return 10;
            testsupport::TellParent('s');
        }
        return 0;
    }
    if (words[0] == "swap") {
        // Lists 3 and 7 swapped again and again.
        for (;;) {
            if (!CopyPriceList(3, 7, true).written) return 12;
            testsupport::TellParent('w');
        }
    }
    if (words[0] == "recalc") {
        // List 4 doubled and halved again and again.
        for (int n = 0;; ++n) {
            PriceListRecalculation r;
            r.list = 4;
            // Even rounds add 100 percent and odd rounds take 50 off, so a price of 3 goes to 6
            // and back to 3. Without rounding, a list can hold just these two values during one
            // run.
            r.percents = {n % 2 ? -50.0 : 100.0, 0, 0};
            r.rounding = ListRounding::None;
            const PriceListRecalculationResult result = RecalculatePriceList(r);
            // A run that rewrites no article counts as a failure too, otherwise the parent would
            // wait on a job that does nothing.
            if (result.rewritten == 0 || result.failed != 0) return 13;
            testsupport::TellParent('w');
        }
    }
    // "offer": every article at one discount, registered again and again.
    OpenMa();
    std::vector<OfferArticleRow> rows;
    std::string key, key2, primaryKey;
    ArticleRecord a;
    while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok)
        rows.push_back({QString(), QString::fromStdString(a.Code), QString()});
    CloseMa();
    for (int n = 0;; ++n) {
        // The first round registers 20, the second 10, so each registration changes the discounts
        // left by the one before.
        const QString discount = n % 2 ? QStringLiteral("10") : QStringLiteral("20");
        SalesOfferInput input{"01/03/2024", "31/03/2024", 1, discount, rows};
        for (OfferArticleRow& row : input.rows) row.discount = discount;
        if (!RegisterSalesOffer(input).written) return 11;
        testsupport::TellParent('w');
    }
}

}  // namespace

TEST(PricelistsChildWorker, Run)
{
    const char* orders = std::getenv(kPricelistsWorkerVariable);
    if (!orders) return;  // only as a started workstation
    // Ends the process at once with the worker's result as exit status, so no further test code
    // runs in the child and the parent can read the code.
    std::_Exit(RunPricelistsWorker(orders));
}

class PriceListCopyTest : public PriceListSalesTest {
protected:
    void SetUp() override
    {
        PriceListSalesTest::SetUp();
        for (int n = 1; n <= 3; ++n) {
            ArticleRecord a = MakeArticle("A" + std::to_string(n), "ARTICOLO");
            // Each price names its article and list, for example 203 for list 3 of A2, so a price
            // landing in the wrong place shows up.
            for (int list = 1; list <= 50; ++list) a.ListPrices[std::size_t(list)] = n * 100 + list;
            // Element 0 belongs to no list, as list numbers run from 1 to 50. It has to come
            // through a copy untouched.
            a.ListPrices[0] = 7;
            a.InitialQuantity = 5;
            a.StockQuantity = a.AvailableQuantity = 5;
            a.OfferDiscount = 10;
            PutArticle(a);
        }
    }
    // Reads the archive again on each call, so it shows what is stored now, and throws if the code
    // is missing.
    static double Price(const std::string& code, int list) { return Articles().at(code).ListPrices[std::size_t(list)]; }
};

TEST_F(PriceListCopyTest, CopyAndSwap)
{
    const auto before = Articles();
    struct Case {
        int source, target;
        bool swap;
        int changed;
    };
    // From the lists as they stand after the case before.
    const Case cases[] = {{3, 7, true, 3}, {3, 7, true, 3}, {3, 7, false, 3}, {5, 5, true, 0}, {5, 5, false, 0}};
    // Swapped twice: as before.
    PriceListCopyResult r = CopyPriceList(cases[0].source, cases[0].target, cases[0].swap);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.changed, 3);
    EXPECT_EQ(Price("A2", 3), 207);
    EXPECT_EQ(Price("A2", 7), 203);
    r = CopyPriceList(cases[1].source, cases[1].target, cases[1].swap);
    EXPECT_EQ(r.changed, 3);
    // The second swap undoes the first, and comparing whole articles shows that no other field
    // moved.
    EXPECT_EQ(Articles(), before);
    // A copy: the target takes the source, the source keeps its price.
    r = CopyPriceList(cases[2].source, cases[2].target, cases[2].swap);
    EXPECT_TRUE(r.written);
    for (const auto& [code, article] : Articles()) {
        ArticleRecord expected = before.at(code);
        expected.ListPrices[7] = expected.ListPrices[3];
        EXPECT_EQ(article, expected) << code;  // nothing else changed, element 0 included
    }
    // A list onto itself changes nothing.
    const auto copied = Articles();
    for (const Case& c : {cases[3], cases[4]}) {
        r = CopyPriceList(c.source, c.target, c.swap);
        // For a list onto itself the copy still reports written, with 0 changed articles: written
        // means not refused, not that a price moved.
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(Articles(), copied);
    }
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(PriceListCopyTest, CopyListPriceOnOneArticle)
{
    ArticleRecord a;
    // Each price equals its list number, so 50 at the source after a swap of 1 and 50 can be read
    // straight off the table.
    for (int list = 0; list <= 50; ++list) a.ListPrices[std::size_t(list)] = list;
    struct Case {
        int source, target;
        bool swap;
        bool changed;
        double atSource, atTarget;
    };
    const Case cases[] = {
        {1, 50, false, true, 1, 1}, {1, 50, true, true, 50, 1}, {4, 4, true, false, 4, 4},
        {0, 5, false, false, 0, 5}, {5, 51, false, false, 5, 0},
    };
    for (const Case& c : cases) {
        ArticleRecord copy = a;
        EXPECT_EQ(CopyListPrice(copy, c.source, c.target, c.swap), c.changed) << c.source << ">" << c.target;
        // Refused numbers are handled before the lookups below, because 51 has no price to look
        // up. For them the record must be unchanged, and the expected prices in the table are not
        // used.
        if (!IsPriceListNumber(c.source) || !IsPriceListNumber(c.target)) {
            EXPECT_EQ(copy, a);
            continue;
        }
        EXPECT_EQ(copy.ListPrices[std::size_t(c.source)], c.atSource);
        EXPECT_EQ(copy.ListPrices[std::size_t(c.target)], c.atTarget);
    }
}

TEST_F(PriceListCopyTest, RefusedNumbersAndPricesWriteNothing)
{
    const auto before = Articles();
    // Each pair has one number outside 1 to 50, on the source side or on the target side.
    for (auto [source, target] : {std::pair{0, 7}, {3, 0}, {51, 7}, {3, 51}, {-1, 3}}) {
        const PriceListCopyResult r = CopyPriceList(source, target, false);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(Articles(), before);
    }
    // A stored price that no field holds: refused before anything is
    // written, also on the articles before it.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        ArticleRecord a3 = before.at("A3");
        a3.ListPrices[3] = bad;
        PutArticle(a3);
        const PriceListCopyResult r = CopyPriceList(3, 7, false);
        EXPECT_FALSE(r.written);
        // The message names list 7, the target, although the bad price is stored in list 3.
        EXPECT_TRUE(r.refusal.startsWith("Importo non valido: il prezzo del listino 7 dell'articolo A3")) << r.refusal.toStdString();
        // List 7 is compared alone, since A3 was changed on purpose and a NaN does not compare
        // equal even to itself.
        EXPECT_EQ(Price("A1", 7), before.at("A1").ListPrices[7]);
        EXPECT_EQ(Price("A3", 7), before.at("A3").ListPrices[7]);
    }
}

TEST_F(PriceListCopyTest, StockWrittenMeanwhileByAnotherWorkstationIsKept)
{
    // The other workstation loads stock on the same articles while this one
    // swaps two lists again and again: every load stays in the totals, and
    // an even number of swaps leaves the lists as they were.
    constexpr int kLoads = 90;
    const auto before = Articles();
    auto station = StartPricelistsWorkstation(folder, "stock " + std::to_string(kLoads));
    ASSERT_TRUE(station.started());
    // Waiting for the first load makes sure the other process is already writing when the swaps
    // begin.
    ASSERT_TRUE(station.WaitForMark('s'));
    int swaps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Swaps go on until the 90 movements are stored or 60 seconds have passed, and then once more
    // if their number is odd: 7 swaps become 8.
    while ((Rows<StockMovementRecord>("mm").size() < std::size_t(kLoads) &&
            std::chrono::steady_clock::now() < deadline) ||
           swaps % 2 != 0) {
        ASSERT_TRUE(CopyPriceList(3, 7, true).written);
        ++swaps;
    }
    EXPECT_GE(swaps, 2);
    const int status = station.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto after = Articles();
    for (const auto& [code, article] : after) {
        // 90 loads over three articles give 30 each, and the stock goes from 5 to 35. A swap that
        // wrote back an article read before a load would leave these lower.
        EXPECT_EQ(article.LoadQuantity, kLoads / 3) << code;
        EXPECT_EQ(article.StockQuantity, 5 + kLoads / 3) << code;
        EXPECT_EQ(article.ListPrices, before.at(code).ListPrices) << code;
    }
    EXPECT_EQ(Rows<StockMovementRecord>("mm").size(), std::size_t(kLoads));
}

TEST_F(PriceListCopyTest, ASwapKilledHalfWayLeavesEveryArticleSwappedOrNone)
{
    PutNumberedArticles(400, [](ArticleRecord& a) {
        a.ListPrices[3] = 3;
        a.ListPrices[7] = 7;
    });
    // This process gives up its own archive handles before another one writes to the files and is
    // killed.
    CloseHandles();
    for (int round = 0; round < 4; ++round) {
        auto station = StartPricelistsWorkstation(folder, "swap");
        ASSERT_TRUE(station.started());
        ASSERT_TRUE(station.WaitForMark('w'));
        // The kills come 5, 16, 27 and 38 milliseconds after the wait for the mark, to hit the
        // swap at different points.
        const int status = station.KillAfter(std::chrono::milliseconds(5 + 11 * round));
        // A worker that ended by itself, for example with 12 after a failed write, would prove
        // nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the workstation stopped by itself: " << status;
        const auto articles = Articles();
        // A round may stop after an odd or an even number of swaps, so 3 and 7 are both possible
        // here. The first article sets which one the others must match.
        const double first = articles.at("K0000").ListPrices[3];
        for (const auto& [code, a] : articles) {
            // The fixture's own A1 to A3 hold other prices and are left out.
            if (code[0] != 'K') continue;
            ASSERT_EQ(a.ListPrices[3], first) << code;
            ASSERT_EQ(a.ListPrices[7], first == 3 ? 7 : 3) << code;
        }
    }
    // After the kills the article archive must still be one that can be rebuilt.
    EXPECT_EQ(VmxRebuild(Name("ma")), VmxStat::Ok);
}

TEST_F(PriceListCopyTest, ARecalculationKilledHalfWayLeavesEveryArticleWithTheOldPriceOrTheNew)
{
    PutNumberedArticles(400, [](ArticleRecord& a) { a.ListPrices[4] = 3; });
    CloseHandles();
    double before = 3;
    for (int round = 0; round < 6; ++round) {
        auto station = StartPricelistsWorkstation(folder, "recalc");
        ASSERT_TRUE(station.started());
        ASSERT_TRUE(station.WaitForMark('w'));
        const int status = station.KillAfter(std::chrono::milliseconds(3 + 7 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the workstation stopped by itself: " << status;
        const auto articles = Articles();
        const double first = articles.at("K0000").ListPrices[4];
        // Each workstation starts by doubling what the one before left.
        ASSERT_TRUE(first == before || first == 2 * before) << first << " after " << before;
        // The next round is measured against what this one left: from 3 a round may leave 6, and
        // the next then ends at 6 or 12.
        before = first;
        for (const auto& [code, a] : articles)
            if (code[0] == 'K') ASSERT_EQ(a.ListPrices[4], first) << code;
    }
    EXPECT_EQ(VmxRebuild(Name("ma")), VmxStat::Ok);
}
