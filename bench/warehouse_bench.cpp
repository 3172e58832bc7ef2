// Times the rebuild of every article's totals and the stock of every
// article at a date over 5,000 articles and 200,000 stock movements,
// against one plain SQLite aggregate query over the same movements, and
// prints
//   ratio rebuild <rebuild of all totals / GROUP BY over the movements>
//   ratio stock_at_date <stock at a date of all articles / the same aggregate up to the date>
// Each side's best of three runs counts. Usage: warehouse_bench [articles]
// [movements]. Run a Release build.
#include "bench_company.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "common/RunState.h"
#include "warehouse/StockAtDate.h"
#include "warehouse/StockRebuild.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

StockMovementRecord BenchMovement(int i, int articles)
{
    static const char* types[] = {"ca", "sc", "sg", "rc", "rf", "ca", "sc", "ts"};
    StockMovementRecord m;
    m.MovementType = types[i % 8];
    char date[9];
    std::snprintf(date, sizeof date, "2024%02d%02d", i % 12 + 1, i % 28 + 1);
    m.MovementDate = date;
    m.DocumentNumber = std::to_string(i % 997);
    m.ArticleCode = BenchArticleCode((i * 7919) % articles);
    m.Quantity = 1 + i % 13;
    m.Value = (1 + i % 13) * (2.5 + i % 50);
    m.AccountCode = "00101";
    m.Province = "MI";
    m.ArticleCategory = "CAT";
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int articles = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int movements = argc > 2 ? std::atoi(argv[2]) : 200000;
    const std::string folder = StartBenchCompany("warehouse_bench");

    OpenMa();
    {
        VmxGroup group({HandleMa});
        for (int i = 0; i < articles; ++i) {
            ArticleRecord a = BenchArticle(i);
            a.InitialQuantity = i % 10;
            a.StockQuantity = a.AvailableQuantity = a.InitialQuantity;
            VmxPut(HandleMa, a.Code, a, VmxMode::Insert);
        }
        group.Commit();
    }
    CloseMa();
    OpenMm();
    {
        VmxGroup group({HandleMm});
        for (int i = 1; i <= movements; ++i)
            VmxPut(HandleMm, EightDigitKey(i).toStdString(), BenchMovement(i, articles), VmxMode::Insert);
        group.Commit();
    }
    CloseMm();

    // The same movements in a plain table.
    const std::string plain = folder + "plain.db";
    sqlite3* db = nullptr;
    sqlite3_open(plain.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE m(type TEXT, date TEXT, article TEXT, qty REAL, value REAL)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO m VALUES(?1,?2,?3,?4,?5)", -1, &ins, nullptr);
    for (int i = 1; i <= movements; ++i) {
        const StockMovementRecord m = BenchMovement(i, articles);
        InsertPlainRow(ins, {m.MovementType, m.MovementDate, m.ArticleCode}, {m.Quantity, m.Value});
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    auto runQuery = [&](const char* sql, const char* date) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        if (date) sqlite3_bind_text(q, 1, date, -1, SQLITE_TRANSIENT);
        double sink = 0;
        while (sqlite3_step(q) == SQLITE_ROW) sink += sqlite3_column_double(q, 2);
        sqlite3_finalize(q);
        return sink;
    };
    const char* groupAll = "SELECT article, type, SUM(qty), SUM(value) FROM m GROUP BY article, type";
    const char* groupToDate =
        "SELECT upper(article), type, SUM(qty) FROM m WHERE date <= ?1 GROUP BY upper(article), type";

    // Each side runs three times and its best time counts, so that a busy
    // machine blurs the ratio less. Before each rebuild every article's
    // stored totals are put out of line, so that each run rewrites them all.
    auto knockTotalsOut = [&] {
        OpenMa();
        {
            VmxGroup group({HandleMa});
            VmxBOF(HandleMa, 0);
            std::vector<std::pair<std::string, ArticleRecord>> all;
            ArticleRecord a;
            std::string key, key2, primaryKey;
            while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a) == VmxStat::Ok) all.emplace_back(primaryKey, a);
            for (auto& [code, article] : all) {
                article.LoadQuantity = article.StockQuantity = -1;
                VmxPut(HandleMa, code, article, VmxMode::Replace);
            }
            group.Commit();
        }
        CloseMa();
    };
    double sinkRebuild = 0, plainRebuild = 1e9, rebuildSeconds = 1e9;
    StockRebuildResult rebuilt;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        sinkRebuild = runQuery(groupAll, nullptr);
        plainRebuild = std::min(plainRebuild, Seconds(t0));
        knockTotalsOut();
        t0 = Clock::now();
        rebuilt = RebuildArticleTotals();
        rebuildSeconds = std::min(rebuildSeconds, Seconds(t0));
    }

    double sinkDate = 0, plainDate = 1e9, dateSeconds = 1e9;
    std::vector<StockAtDateRow> rows;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        sinkDate = runQuery(groupToDate, "20240630");
        plainDate = std::min(plainDate, Seconds(t0));
        t0 = Clock::now();
        rows = ComputeStockAtDate(QStringLiteral("20240630"), {});
        dateSeconds = std::min(dateSeconds, Seconds(t0));
    }
    sqlite3_close(db);
    std::filesystem::remove_all(folder);

    std::printf("ratio rebuild %.3f\n", rebuildSeconds / plainRebuild);
    std::printf("ratio stock_at_date %.3f\n", dateSeconds / plainDate);
    std::fprintf(stderr, "(rebuild %.3f s, plain %.3f s, written %d; stock at date %.3f s, plain %.3f s, rows %zu; checks %.0f %.0f)\n",
                 rebuildSeconds, plainRebuild, rebuilt.written ? 1 : 0, dateSeconds, plainDate, rows.size(),
                 sinkRebuild, sinkDate);
    return 0;
}
