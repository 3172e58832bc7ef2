// Workstations writing movements of the same articles at once lose no
// update of the totals, and a workstation killed in the middle of a
// registration or a deletion leaves it whole or absent: in every case the
// totals stay equal to a rebuild from the movements.
//
// The other workstations are this test program started again (never a fork
// of a process that may have painted), running StockChildWorker.Run with
// its orders in the environment.
#include "movement_fixture.h"
#include "warehouse/Articles.h"
#include "warehouse/StockMovementDeletion.h"
#include "warehouse/StockRebuild.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kWorkerVariable = "ZUNDO_STOCK_WORKER";
const std::vector<std::string> kSharedArticles = {"A1", "B2", "C3"};
// A workstation tells this mark once it has registered or deleted so many
// movements, so that a kill lands while it is at work, whatever the speed.
constexpr char kWorkDoneMark = 'm';
constexpr int kMovesBeforeMark = 5;

// Starts this program as a workstation: `order` is "register <station>
// <rounds>" (rounds 0: without end) or "delete".
testsupport::Workstation StartWorkstation(const std::string& folder, const std::string& order)
{
    return testsupport::Workstation::Spawn("StockChildWorker.Run",
                                           {std::string(kWorkerVariable) + "=" + folder + "|" + order});
}

StockMovementRecord WorkerMovement(int station, int n)
{
    static const char* types[] = {"ca", "sc", "rc", "sg", "rf"};
    StockMovementRecord m;
    m.MovementType = types[(station + n) % 5];
    m.MovementDate = "20240315";
    m.ArticleCode = kSharedArticles[std::size_t(n) % kSharedArticles.size()];
    m.Quantity = 1 + n % 4;
    m.Value = 2.5 * (1 + station) + n * 0.01;
    return m;
}

int RunWorker(const std::string& orders)
{
    ScriptedMessages quiet;
    const QStringList words = testsupport::OpenWorkstationCompany(orders);
    if (words.isEmpty()) return 2;
    if (words[0] == "register") {
        const int station = words[1].toInt();
        const int rounds = words[2].toInt();
        for (int n = 0; rounds == 0 || n < rounds; ++n) {
            if (!RegisterStockMovement(WorkerMovement(station, n)).written) return 10;
            if (n + 1 == kMovesBeforeMark) testsupport::TellParent(kWorkDoneMark);
        }
        return 0;
    }
    if (words[0] == "articles") {
        // New articles of codes of their own whose barcodes and supplier
        // codes the other workstation registers too: each answer is the
        // insert or the refusal, never neither.
        const int station = words[1].toInt();
        const int count = words[2].toInt();
        int written = 0;
        for (int n = 0; n < count; ++n) {
            ArticleData d;
            d.code = QStringLiteral("S%1-%2").arg(station).arg(n);
            d.description = d.code;
            d.vatCode = QStringLiteral("22");
            if (n % 2 == 0) d.barcode = QStringLiteral("80000000%1").arg(n, 4, 10, QLatin1Char('0'));
            else d.supplierCode = QStringLiteral("F%1").arg(n);
            const ArticleWrite w = RegisterArticle(d);
            if (w.written == !w.refusal.isEmpty()) return 12;
            written += w.written ? 1 : 0;
        }
        return 100 + written;
    }
    // Deletes every movement, the newest first, one group each.
    int deleted = 0;
    for (int n = 1000; n > 0; --n) {
        const StockMovementDeletion d = DeleteStockMovement(EightDigitKey(n));
        if (d == StockMovementDeletion::Failed) return 11;
        if (d == StockMovementDeletion::Deleted && ++deleted == kMovesBeforeMark)
            testsupport::TellParent(kWorkDoneMark);
    }
    return 0;
}

TEST(StockChildWorker, Run)
{
    const char* orders = std::getenv(kWorkerVariable);
    if (!orders) return;  // only as a started workstation
    std::_Exit(RunWorker(orders));
}

class StockConcurrencyTest : public MovementTest {
protected:
    // The totals as they stand must be those a rebuild gives.
    void ExpectTotalsEqualTheRebuild()
    {
        const auto before = Rows<ArticleRecord>("ma");
        ASSERT_TRUE(RebuildArticleTotals().written);
        const auto rebuilt = Rows<ArticleRecord>("ma");
        for (const auto& [code, article] : rebuilt) {
            const ArticleRecord& b = before.at(code);
            EXPECT_EQ(b.LoadQuantity, article.LoadQuantity) << code;
            EXPECT_EQ(b.LoadValue, article.LoadValue) << code;
            EXPECT_EQ(b.UnloadQuantity, article.UnloadQuantity) << code;
            EXPECT_EQ(b.UnloadValue, article.UnloadValue) << code;
            EXPECT_EQ(b.CustomerReturnQuantity, article.CustomerReturnQuantity) << code;
            EXPECT_EQ(b.SupplierReturnValue, article.SupplierReturnValue) << code;
            EXPECT_EQ(b.StockQuantity, article.StockQuantity) << code;
            EXPECT_EQ(b.AvailableQuantity, article.AvailableQuantity) << code;
        }
    }

    void SetUp() override
    {
        MovementTest::SetUp();
        for (const std::string& code : kSharedArticles) PutArticle(code, 10);
    }
};

TEST_F(StockConcurrencyTest, TwoWorkstationsOnTheSameArticlesLoseNoUpdate)
{
    constexpr int kRounds = 40;
    auto first = StartWorkstation(folder, "register 1 " + std::to_string(kRounds));
    auto second = StartWorkstation(folder, "register 2 " + std::to_string(kRounds));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    for (testsupport::Workstation* w : {&first, &second}) {
        const int status = w->Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "workstation status " << status;
    }
    const auto movements = Movements();
    ASSERT_EQ(movements.size(), std::size_t(2 * kRounds));
    // Every number once, 1 to 80.
    EXPECT_EQ(movements.begin()->first, "00000001");
    EXPECT_EQ(movements.rbegin()->first, EightDigitKey(2 * kRounds).toStdString());
    ExpectTotalsEqualTheRebuild();
}

TEST_F(StockConcurrencyTest, AKilledRegistrationLeavesTotalsEqualToTheMovements)
{
    for (int round = 0; round < 4; ++round) {
        const std::size_t before = Movements().size();
        auto station = StartWorkstation(folder, "register " + std::to_string(round + 1) + " 0");
        ASSERT_TRUE(station.started());
        ASSERT_TRUE(station.WaitForMark(kWorkDoneMark, std::chrono::seconds(60)))
            << "round " << round << ": the workstation did not tell it had registered " << kMovesBeforeMark
            << " movements";
        EXPECT_GE(Movements().size(), before + kMovesBeforeMark);
        const int status = station.KillAfter(std::chrono::milliseconds(3 + 7 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the workstation stopped by itself: " << status;
        ExpectTotalsEqualTheRebuild();
    }
    EXPECT_FALSE(Movements().empty());
    // The locks died with the workstation: a registration goes through.
    EXPECT_FALSE(Register(WorkerMovement(9, 1)).isEmpty());
    ExpectTotalsEqualTheRebuild();
    VmxClose(HandlePr);
    HandlePr = 0;
    VmxClose(HandlePc);
    HandlePc = 0;
    for (const char* suffix : {"ma", "mm", "pr"}) EXPECT_EQ(VmxRebuild(Name(suffix)), VmxStat::Ok) << suffix;
}

TEST_F(StockConcurrencyTest, AKilledDeletionLeavesTotalsEqualToTheMovements)
{
    for (int n = 0; n < 300; ++n) ASSERT_FALSE(Register(WorkerMovement(n % 3, n)).isEmpty());
    std::size_t left = Movements().size();
    ASSERT_EQ(left, 300u);
    // Each round leaves far more than the mark's movements for the next.
    for (int round = 0; round < 3 && left > std::size_t(kMovesBeforeMark); ++round) {
        auto station = StartWorkstation(folder, "delete");
        ASSERT_TRUE(station.started());
        ASSERT_TRUE(station.WaitForMark(kWorkDoneMark, std::chrono::seconds(60)))
            << "round " << round << ": the workstation did not tell it had deleted " << kMovesBeforeMark
            << " movements";
        EXPECT_LE(Movements().size() + kMovesBeforeMark, left) << "round " << round;
        station.KillAfter(std::chrono::milliseconds(3 + 7 * round));
        ExpectTotalsEqualTheRebuild();
        const std::size_t now = Movements().size();
        EXPECT_LE(now, left);
        left = now;
    }
    EXPECT_LT(left, 300u);  // the workstations did delete
}

}  // namespace

// Two workstations registering articles with the same barcodes and supplier
// codes at the same moment: each is stored once, the other registration
// refused naming the field, nothing written.
TEST_F(StockConcurrencyTest, TwoWorkstationsNeverStoreABarcodeOrSupplierCodeTwice)
{
    constexpr int kArticles = 30;
    auto first = StartWorkstation(folder, "articles 1 " + std::to_string(kArticles));
    auto second = StartWorkstation(folder, "articles 2 " + std::to_string(kArticles));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    int written = 0;
    for (testsupport::Workstation* w : {&first, &second}) {
        const int status = w->Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 100) << "workstation status " << status;
        written += WEXITSTATUS(status) - 100;
    }
    EXPECT_EQ(written, kArticles);
    std::map<std::string, int> barcodes, supplierCodes;
    for (const auto& [code, a] : Rows<ArticleRecord>("ma")) {
        if (!a.Barcode.empty()) ++barcodes[a.Barcode];
        if (!a.SupplierCode.empty()) ++supplierCodes[a.SupplierCode];
    }
    for (const auto& [barcode, n] : barcodes) EXPECT_EQ(n, 1) << "barcode " << barcode;
    for (const auto& [supplierCode, n] : supplierCodes) EXPECT_EQ(n, 1) << "supplier code " << supplierCode;
    EXPECT_EQ(barcodes.size() + supplierCodes.size(), std::size_t(kArticles));
}
