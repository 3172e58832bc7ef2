#pragma once
// The documents and stock movements the benchmarks fill their archives with.
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DocumentRecord.h"
#include "archive/StockMovementRecord.h"

#include "bench_company.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

inline std::string BenchCode5(int n)
{
    char b[8];
    std::snprintf(b, sizeof b, "%05d", n);
    return b;
}

// Document n: a delivery note of ten lines, every third one invoiced.
inline DocumentRecord BenchDocument(int n)
{
    DocumentRecord r;
    r.NumberSlot4 = BenchCode5(n % 99999 + 1);
    r.DateSlot4 = "2024" + BenchCode5(n % 12 + 1).substr(3) + BenchCode5(n % 28 + 1).substr(3);
    r.AccountCode = BenchCode5(n % 500 + 1);
    if (n % 3 == 0) {
        r.NumberSlot6 = r.NumberSlot4;
        r.DateSlot6 = r.DateSlot4;
    }
    for (int e = 1; e <= 10; ++e) {
        r.LineCodes[std::size_t(e)] = BenchArticleCode(n * 7 + e);
        r.LineDescriptions[std::size_t(e)] = "ARTICOLO " + r.LineCodes[std::size_t(e)];
        r.LineQuantities[std::size_t(e)] = e;
        r.LineAmounts[std::size_t(e)] = e * 10.5;
        r.GoodsAmountTotal += r.LineAmounts[std::size_t(e)];
    }
    r.VatSummaryTaxable[1] = r.GoodsAmountTotal;
    r.VatSummaryVat[1] = r.GoodsAmountTotal * 0.22;
    r.ShipCarrierName = "VETTORE";
    return r;
}

// Adds documents `first`..`last` to `xx` in groups of 1,000.
inline void FillBenchDocuments(int first, int last)
{
    OpenXx();
    for (int n = first; n <= last;) {
        VmxGroup group({HandleXx});
        for (int end = std::min(last, n + 999); n <= end; ++n)
            VmxPut(HandleXx, EightDigitKey(n).toStdString(), BenchDocument(n), VmxMode::Insert);
        group.Commit();
    }
    CloseXx();
}

// Movement i of `articles` articles: a sale, a load or a return of 2024.
inline StockMovementRecord BenchStockMovement(int i, int articles)
{
    static const char* types[] = {"sc", "sc", "ca", "sc", "rc", "sg", "sc", "rf"};
    StockMovementRecord m;
    m.MovementType = types[i % 8];
    char date[9];
    std::snprintf(date, sizeof date, "2024%02d%02d", (i / 7) % 12 + 1, i % 28 + 1);
    m.MovementDate = date;
    m.DocumentNumber = std::to_string(i % 997);
    m.ArticleCode = BenchArticleCode(int((static_cast<long long>(i) * 7919) % articles));
    m.Quantity = 1 + i % 13;
    m.Value = (1 + i % 13) * (2.5 + i % 50);
    m.AccountCode = BenchCode5(i % 500 + 1);
    m.Province = "MI";
    m.ArticleCategory = "CAT";
    return m;
}

// Adds movements 1..`count` to `mm` in groups of 10,000.
inline void FillBenchMovements(int count, int articles)
{
    OpenMm();
    for (int i = 1; i <= count;) {
        VmxGroup group({HandleMm});
        for (int end = std::min(count, i + 9999); i <= end; ++i)
            VmxPut(HandleMm, EightDigitKey(i).toStdString(), BenchStockMovement(i, articles), VmxMode::Insert);
        group.Commit();
    }
    CloseMm();
}

// A busy shop for the backup and the restore: `documents` ten-line
// documents, `movements` movements and `articles` articles, the time it took
// on the standard error.
inline void FillBenchShop(int documents, int movements, int articles)
{
    const auto t0 = Clock::now();
    FillBenchDocuments(1, documents);
    FillBenchMovements(movements, articles);
    OpenMa();
    {
        VmxGroup group({HandleMa});
        for (int i = 0; i < articles; ++i) VmxPut(HandleMa, BenchArticleCode(i), BenchArticle(i), VmxMode::Insert);
        group.Commit();
    }
    CloseMa();
    std::fprintf(stderr, "filled %d documents, %d movements, %d articles in %.1f s\n", documents, movements,
                 articles, Seconds(t0));
}

// The busy shop of the backup's and the restore's benchmarks, its size
// from their arguments: [documents] (12,000) [movements] (600,000), and
// 25,000 articles.
inline void FillBenchShopFromArguments(int argc, char** argv)
{
    const int documents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12000;
    const int movements = argc > 2 ? std::max(1, std::atoi(argv[2])) : 600000;
    FillBenchShop(documents, movements, 25000);
}
