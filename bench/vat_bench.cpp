// Times the periodic VAT settlement of the twelve months of a year whose
// registers hold 100,000 rows, against one plain SQLite aggregate query per
// month over the same rows, and prints
//   ratio settlement <twelve settlements / twelve aggregate queries>
//   seconds settlement_year <time of the twelve settlements>
// Usage: vat_bench [rows] (default 100000). Run a Release build.
#include "bench_company.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "vat/SettlementRun.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {


// The rows carry code, not the archive key. The rate is a percentage, so VAT is taxable * rate /
// 100.
struct BenchCode {
    const char* key;
    const char* code;
    double rate;
    int nonDeductible;
};
// Order matters: main stores entry k under the key built from k, so code "22" goes under "04". The
// last entry pairs a 22 % rate with nonDeductible 100.
const BenchCode kCodes[] = {{"0", "0", 0, 0},    {"01", "04", 4, 0},  {"02", "05", 5, 0},
                            {"03", "10", 10, 0}, {"04", "22", 22, 0}, {"05", "99", 22, 100}};
// Must not exceed the number of entries in kCodes, since CodeOf and the loop in main index the
// table up to it.
constexpr int kRateCodes = 6;

// Fills one register archive with make(first) and the count - 1 rows after it, all in one group.
// The makers depend on i alone, so main can call them again and give the plain table identical
// rows.
template <class R>
void PutAll(const char* suffix, int first, int count, R (*make)(int))
{
    VmxHandle h = 0;
    VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword);
    {
        // The inner block ends the group's life before the handle it was given is closed.
        VmxGroup group({h});
        for (int i = first; i < first + count; ++i) VmxPut(h, " " + std::to_string(i), make(i), VmxMode::Insert);
        group.Commit();
    }
    VmxClose(h);
}

std::string MonthOf(int i)
{
    char b[3];
    std::snprintf(b, sizeof b, "%02d", i % 12 + 1);
    return b;
}
// The remainder is taken in integers before the division by 7.0, which keeps amounts between 10
// and about 724. For i = 200, 7400 % 5000 = 2400, giving 352.86.
double TaxableOf(int i) { return 10 + (i * 37) % 5000 / 7.0; }
// The code changes once every twelve rows, so each month meets all six codes. With i % 6 instead,
// a month would always get the same code. Row 25 is month "02" with index 2, code "05".
const BenchCode& CodeOf(int i) { return kCodes[(i / 12) % kRateCodes]; }

// The VAT is left unrounded: row 12 has taxable 73.43 at 4 %, so about 2.94.
PurchaseVatRecord MakePurchase(int i)
{
    PurchaseVatRecord r;
    r.Month = MonthOf(i);
    r.Protocol = std::to_string(i);
    r.Taxable = TaxableOf(i);
    r.VatCode = CodeOf(i).code;
    r.VatAmount = r.Taxable * CodeOf(i).rate / 100;
    r.RegistrationDate = "01/" + r.Month + "/2024";
    return r;
}
SalesVatRecord MakeSale(int i)
{
    SalesVatRecord r;
    r.Month = MonthOf(i);
    r.InvoiceNumber = std::to_string(i);
    r.Taxable = TaxableOf(i);
    r.VatCode = CodeOf(i).code;
    r.VatAmount = r.Taxable * CodeOf(i).rate / 100;
    r.RegistrationDate = "01/" + r.Month + "/2024";
    return r;
}
TakingsVatRecord MakeTakings(int i)
{
    TakingsVatRecord r;
    r.Month = MonthOf(i);
    r.Taxable = TaxableOf(i);
    r.VatCode = CodeOf(i).code;
    r.VatAmount = r.Taxable * CodeOf(i).rate / 100;
    r.Description = "Corrispettivi";
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder = StartBenchCompany("vat_bench");
    CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa")));
    // Stays open until the timed settlements are done, unlike the register archives, which PutAll
    // opens and closes itself.
    VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, HandleCiva, ArchivePassword);
    // Keys run "0", "01" to "24". From the seventh on, the record keeps its default values.
    for (int k = 0; k < 25; ++k) {
        VatCodeRecord v;
        const std::string key = k == 0 ? "0" : (k < 10 ? "0" : "") + std::to_string(k);
        if (k < kRateCodes) {
            v.Code = kCodes[k].code;
            v.Rate = kCodes[k].rate;
            v.NonDeductible = static_cast<std::int16_t>(kCodes[k].nonDeductible);
            v.Description = "Codice " + std::string(kCodes[k].code);
        }
        VmxPut(HandleCiva, key, v, VmxMode::Store);
    }

    // The rows: 40 % purchases, 40 % sales, 20 % takings.
    const int purchases = rows * 2 / 5, sales = rows * 2 / 5, takings = rows - purchases - sales;
    // Takings get what the integer divisions leave over: 7 rows split into 2, 2 and 3. Numbering
    // restarts at 0 in each register, as in the insert loops below.
    PutAll<PurchaseVatRecord>("ia", 0, purchases, &MakePurchase);
    PutAll<SalesVatRecord>("iv", 0, sales, &MakeSale);
    PutAll<TakingsVatRecord>("ic", 0, takings, &MakeTakings);

    // The same rows in a plain table.
    const std::string plain = folder + "plain.db";
    sqlite3* db = nullptr;
    sqlite3_open(plain.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE r(reg INTEGER, month TEXT, code TEXT, taxable REAL, vat REAL)", nullptr, nullptr,
                 nullptr);
    // One transaction for all rows; otherwise SQLite would commit each insert separately.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?1,?2,?3,?4,?5)", -1, &ins, nullptr);
    // Reuses one prepared statement, which must be reset after each step before it can be bound
    // again. reg keeps the registers apart: 1 purchases, 2 sales, 3 takings.
    auto insert = [&](int reg, const std::string& month, const std::string& code, double t, double v) {
        sqlite3_bind_int(ins, 1, reg);
        sqlite3_bind_text(ins, 2, month.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 4, t);
        sqlite3_bind_double(ins, 5, v);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    };
    for (int i = 0; i < purchases; ++i) { auto r = MakePurchase(i); insert(1, r.Month, r.VatCode, r.Taxable, r.VatAmount); }
    for (int i = 0; i < sales; ++i) { auto r = MakeSale(i); insert(2, r.Month, r.VatCode, r.Taxable, r.VatAmount); }
    for (int i = 0; i < takings; ++i) { auto r = MakeTakings(i); insert(3, r.Month, r.VatCode, r.Taxable, r.VatAmount); }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Warm both sides once.
    SettlementOptions warm;
    warm.month = 1;
    ComputeSettlementFromArchives(warm);

    sqlite3_open(plain.c_str(), &db);
    sqlite3_stmt* q = nullptr;
    // The table has no index, so each month's query scans all the rows.
    sqlite3_prepare_v2(db,
                       "SELECT reg, upper(code), SUM(taxable), SUM(vat) FROM r WHERE month = ?1 AND code <> '' "
                       "GROUP BY reg, upper(code)",
                       -1, &q, nullptr);
    // Reads every group and adds up its VAT, column 3 counting from 0. The reset lets the next
    // month be bound.
    auto runQueries = [&] {
        double sink = 0;
        for (int m = 1; m <= 12; ++m) {
            char b[3];
            std::snprintf(b, sizeof b, "%02d", m);
            sqlite3_bind_text(q, 1, b, -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q) == SQLITE_ROW) sink += sqlite3_column_double(q, 3);
            sqlite3_reset(q);
        }
        return sink;
    };
    // Unmeasured pass over the whole year on the new connection; preparing the statement also
    // stays outside the timing.
    runQueries();
    auto t0 = Clock::now();
    const double sink = runQueries();
    const double plainSeconds = Seconds(t0);

    t0 = Clock::now();
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        SettlementOptions o;
        o.kind = SettlementPeriodKind::Monthly;
        o.month = m;
        total += ComputeSettlementFromArchives(o).balance;
    }
    const double settlementSeconds = Seconds(t0);
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(q);
    sqlite3_close(db);
    VmxClose(HandleCiva);
    std::filesystem::remove_all(folder);

    std::printf("ratio settlement %.3f\n", settlementSeconds / plainSeconds);
    std::printf("seconds settlement_year %.3f\n", settlementSeconds);
    // Printing both sums uses the results of the timed work. They need not agree: sink adds the
    // VAT of all three registers, total adds settlement balances.
    std::fprintf(stderr, "(plain %.3f s, checks %.2f %.2f)\n", plainSeconds, sink, total);
    return 0;
}
