// Times the sales statistics of one article ("Venduto per articolo") and of
// one customer ("Venduto per cliente") over 1,000,000 stock movements and
// the recalculation of one price list over 25,000 articles, each against a
// plain SQLite query doing the same work on the same rows, and prints for
// each operation
//   seconds <operation> <time of the program's function>
//   ratio <operation> <that time / the plain query's>
// Operations: sold_by_article_month (one article, one month),
// sold_by_article_year (one article, the whole year), the same two of
// sold_to_customer (one customer of 500), price_list_recalculation.
// The statistics take the mean over five subjects of each side's best of
// three runs, in wall time; the recalculation the median of three runs of
// each side, in wall time and (price_list_recalculation_cpu) in CPU time. The archives are filled through
// the engine, each in one group; the fill times go to stderr.
// Usage: pricelists_bench [movements] [articles] [accounts]. Run a Release build.
#include "bench_company.h"
#include "bench_documents.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "common/RunState.h"
#include "pricelists/MovementStatistics.h"
#include "pricelists/PriceListUpdate.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

std::string BenchAccountCode(int i)
{
    char b[8];
    std::snprintf(b, sizeof b, "%05d", 201 + i);
    return b;
}

// Movement i of the benchmark's movements, on one of its `accounts` accounts.
StockMovementRecord BenchMovement(int i, int articles, int accounts)
{
    StockMovementRecord m = BenchStockMovement(i, articles);
    m.AccountCode = BenchAccountCode(i % accounts);
    return m;
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The floor of the statistics: the subject's movements of the period and
// of the sales types, with the other side's texts (the customer's name and
// city, or the article's code and description), in date order.
double PlainSales(sqlite3* db, bool byArticle, const std::string& code, const char* from, const char* to, int& rows)
{
    const std::string sql =
        byArticle ? "SELECT m.date, a.name, a.city, CASE m.type WHEN 'rc' THEN -m.qty ELSE m.qty END, "
                    "CASE m.type WHEN 'rc' THEN -m.value ELSE m.value END FROM m LEFT JOIN a ON a.code = m.account "
                    "WHERE m.article = ?1 AND m.date BETWEEN ?2 AND ?3 AND m.type IN ('sc', 'rc') ORDER BY m.date, m.pk"
                  : "SELECT m.date, p.code, p.description, CASE m.type WHEN 'rc' THEN -m.qty ELSE m.qty END, "
                    "CASE m.type WHEN 'rc' THEN -m.value ELSE m.value END FROM m LEFT JOIN p ON p.code = m.article "
                    "WHERE m.account = ?1 AND m.date BETWEEN ?2 AND ?3 AND m.type IN ('sc', 'rc') ORDER BY m.date, m.pk";
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
    sqlite3_bind_text(q, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, from, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 3, to, -1, SQLITE_TRANSIENT);
    double sink = 0;
    rows = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        sink += sqlite3_column_double(q, 3);
        ++rows;
    }
    sqlite3_finalize(q);
    return sink;
}

struct Timed {
    double program = 0, plain = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int movements = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int articles = argc > 2 ? std::atoi(argv[2]) : 25000;
    const int accounts = argc > 3 ? std::atoi(argv[3]) : 500;
    const std::string folder = StartBenchCompany("pricelists_bench");

    // The archives, through the engine.
    auto t0 = Clock::now();
    OpenArchive(HandlePc, "pc", 0);
    {
        VmxGroup group({HandlePc});
        for (int i = 0; i < accounts; ++i) {
            AccountRecord a;
            a.AccountName = "CLIENTE " + BenchAccountCode(i);
            a.AccountKind = "c";
            a.City = "CITTA " + std::to_string(i % 40);
            VmxPut(HandlePc, BenchAccountCode(i), a, VmxMode::Insert);
        }
        group.Commit();
    }
    OpenMa();
    {
        VmxGroup group({HandleMa});
        for (int i = 0; i < articles; ++i) {
            ArticleRecord a = BenchArticle(i);
            a.ListPrices[1] = 1 + (i % 997) * 0.37;
            VmxPut(HandleMa, a.Code, a, VmxMode::Insert);
        }
        group.Commit();
    }
    CloseMa();
    std::fprintf(stderr, "filled %d accounts and %d articles in %.1f s\n", accounts, articles, Seconds(t0));
    t0 = Clock::now();
    OpenMm();
    {
        VmxGroup group({HandleMm});
        for (int i = 1; i <= movements; ++i)
            VmxPut(HandleMm, EightDigitKey(i).toStdString(), BenchMovement(i, articles, accounts), VmxMode::Insert);
        group.Commit();
    }
    std::fprintf(stderr, "filled %d movements in %.1f s (one group)\n", movements, Seconds(t0));

    // The same rows in plain tables, with the indexes the engine has.
    const std::string plain = folder + "plain.db";
    sqlite3* db = nullptr;
    sqlite3_open(plain.c_str(), &db);
    Exec(db,
         "CREATE TABLE m(pk TEXT PRIMARY KEY, type TEXT, date TEXT, article TEXT, account TEXT, qty REAL, value REAL);"
         "CREATE INDEX m_date ON m(date); CREATE INDEX m_article ON m(article); CREATE INDEX m_account ON m(account);"
         "CREATE TABLE a(code TEXT PRIMARY KEY, name TEXT, city TEXT);"
         "CREATE TABLE p(code TEXT PRIMARY KEY, description TEXT, price1 REAL);");
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO m VALUES(?1,?2,?3,?4,?5,?6,?7)", -1, &ins, nullptr);
    for (int i = 1; i <= movements; ++i) {
        const StockMovementRecord m = BenchMovement(i, articles, accounts);
        InsertPlainRow(ins, {EightDigitKey(i).toStdString(), m.MovementType, m.MovementDate, m.ArticleCode, m.AccountCode},
                       {m.Quantity, m.Value});
    }
    sqlite3_finalize(ins);
    sqlite3_prepare_v2(db, "INSERT INTO a VALUES(?1,?2,?3)", -1, &ins, nullptr);
    for (int i = 0; i < accounts; ++i) {
        InsertPlainRow(ins, {BenchAccountCode(i), "CLIENTE " + BenchAccountCode(i), "CITTA " + std::to_string(i % 40)});
    }
    sqlite3_finalize(ins);
    sqlite3_prepare_v2(db, "INSERT INTO p VALUES(?1,?2,?3)", -1, &ins, nullptr);
    for (int i = 0; i < articles; ++i) {
        InsertPlainRow(ins, {BenchArticleCode(i), "ARTICOLO " + BenchArticleCode(i)}, {1 + (i % 997) * 0.37});
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");

    // The sales of one article, or to one customer: five subjects, the mean
    // of each side's best of three.
    OpenMa();
    auto sales = [&](MovementStatisticsKind kind, const char* from, const char* to) {
        const bool byArticle = kind == MovementStatisticsKind::SoldByArticle;
        Timed t;
        double sinkProgram = 0, sinkPlain = 0;
        int lines = 0, rows = 0;
        const int sample = 5;
        for (int s = 0; s < sample; ++s) {
            const std::string code =
                byArticle ? BenchArticleCode((s * 4999 + 17) % articles) : BenchAccountCode((s * 97 + 3) % accounts);
            double program = 1e9, plainTime = 1e9;
            for (int run = 0; run < 3; ++run) {
                auto start = Clock::now();
                const StatisticsReport r = GatherMovementStatistics(kind, {QString::fromStdString(code), QStringLiteral("X")},
                                                                    QString::fromLatin1(from), QString::fromLatin1(to));
                program = std::min(program, Seconds(start));
                sinkProgram += r.quantity.ToDouble();
                lines = int(r.lines.size());
                start = Clock::now();
                sinkPlain += PlainSales(db, byArticle, code, from, to, rows);
                plainTime = std::min(plainTime, Seconds(start));
            }
            t.program += program / sample;
            t.plain += plainTime / sample;
        }
        std::fprintf(stderr, "(%s %s..%s: %d lines, plain %d rows; sums %.0f %.0f)\n", byArticle ? "article" : "customer",
                     from, to, lines, rows, sinkProgram, sinkPlain);
        return t;
    };
    const std::pair<const char*, Timed> timed[] = {
        {"sold_by_article_month", sales(MovementStatisticsKind::SoldByArticle, "20240301", "20240331")},
        {"sold_by_article_year", sales(MovementStatisticsKind::SoldByArticle, "20240101", "20241231")},
        {"sold_to_customer_month", sales(MovementStatisticsKind::SoldToCustomer, "20240301", "20240331")},
        {"sold_to_customer_year", sales(MovementStatisticsKind::SoldToCustomer, "20240101", "20241231")},
    };
    CloseMa();
    CloseMm();
    CloseArchive(HandlePc, 0, 0);

    // The recalculation of list 1 of every article, +10 % rounded to the cent.
    PriceListRecalculation recalculation;
    recalculation.list = 1;
    recalculation.percents = {10, 0, 0};
    recalculation.rounding = ListRounding::Cents;
    // The median of three runs of each side (each run raises the list
    // again), in wall time (the group's commit forced to the disk, as the
    // plain one's) and in CPU time.
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    PriceListRecalculationResult result;
    std::vector<double> wall, plainWall, program, plainRuns;
    for (int run = 0; run < 3; ++run) {
        double c0 = cpu();
        t0 = Clock::now();
        result = RecalculatePriceList(recalculation);
        wall.push_back(Seconds(t0));
        program.push_back(cpu() - c0);
        c0 = cpu();
        t0 = Clock::now();
        Exec(db, "BEGIN IMMEDIATE; UPDATE p SET price1 = round(price1 * 1.1, 2); COMMIT;");
        plainWall.push_back(Seconds(t0));
        plainRuns.push_back(cpu() - c0);
        std::fprintf(stderr, "(recalculation run %d: %.3f s, cpu %.3f s; plain %.4f s, cpu %.4f s)\n", run + 1,
                     wall.back(), program.back(), plainWall.back(), plainRuns.back());
    }
    for (auto* v : {&wall, &plainWall, &program, &plainRuns}) std::sort(v->begin(), v->end());
    const double recalculated = wall[1];
    const double plainRecalculated = plainWall[1];
    std::fprintf(stderr, "(recalculation: %d rewritten, %d failed)\n", result.rewritten, result.failed);

    sqlite3_close(db);
    std::filesystem::remove_all(folder);

    std::printf("movements %d articles %d accounts %d\n", movements, articles, accounts);
    for (const auto& [operation, t] : timed) {
        std::printf("seconds %s %.4f\n", operation, t.program);
        std::printf("ratio %s %.1f\n", operation, t.program / t.plain);
    }
    std::printf("seconds price_list_recalculation %.3f\n", recalculated);
    std::printf("ratio price_list_recalculation %.1f\n", recalculated / plainRecalculated);
    std::printf("seconds price_list_recalculation_cpu %.3f\n", program[1]);
    std::printf("ratio price_list_recalculation_cpu %.1f\n", program[1] / plainRuns[1]);
    return 0;
}
