// Times the same work through the record engine and through plain SQLite
// prepared statements, and prints one line per operation:
//   ratio <operation> <engine time / raw SQLite time>
// Usage: isam_bench [records] (default 100000). Run a Release build.
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Article {
    std::string Code;         // x13$ key 1
    std::string Description;  // x40$ key 2
    std::string Unit;
    double Price = 0;
    double Stock = 0;
    std::int16_t Vat = 0;
    std::int32_t Moves = 0;
    std::array<double, 5> Lists{};

    template <class V>
    void visitFields(V&& v)
    {
        v(Code); v(Description); v(Unit); v(Price); v(Stock); v(Vat); v(Moves); v(Lists);
    }
};
const char* kLayout = "x13$,x40$,$,#,#,%,&,A5#";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

std::string Key(int i)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08d", i);
    return b;
}

// A scattered order, so that finds do not walk the file sequentially.
int Scatter(int i, int n) { return static_cast<int>((static_cast<long long>(i) * 7919) % n); }

Article Make(int i)
{
    Article a;
    a.Code = "ART" + Key(i);
    a.Description = "Articolo numero " + std::to_string((i * 31) % 100000) + " " + Key(i);
    a.Unit = "PZ";
    a.Price = i * 0.37;
    a.Stock = i % 100;
    a.Vat = 22;
    a.Moves = i;
    a.Lists = {1, 2, 3, 4, 5};
    return a;
}

struct Times {
    double insert = 0, findPk = 0, findText = 0, walk = 0;
};

Times Engine(const std::string& dir, int n)
{
    Times t;
    std::string name = dir + "engine";
    VmxCreate(name, 8, 0, 0, 0, kLayout);
    VmxHandle h;
    if (VmxOpen(name, 0, 3, h, "ZUNDOARCHIVIO2026XY")) std::abort();
    auto start = Clock::now();
    for (int i = 0; i < n;) {
        VmxGroup g{h};
        for (int j = 0; j < 1000 && i < n; ++j, ++i)
            if (VmxPut(h, Key(i), Make(i), VmxMode::Insert)) std::abort();
        if (g.Commit()) std::abort();
    }
    t.insert = Seconds(start);

    Article a;
    std::string k, k2, pk;
    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        k = Key(Scatter(i, n));
        if (VmxGet(h, 0, VmxOp::Find, k, k2, pk, a)) std::abort();
    }
    t.findPk = Seconds(start);

    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        k = "ART" + Key(Scatter(i, n));
        if (VmxGet(h, 1, VmxOp::Find, k, k2, pk, a)) std::abort();
    }
    t.findText = Seconds(start);

    start = Clock::now();
    VmxBOF(h, 0);
    int count = 0;
    double sum = 0;
    while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, a) == 0) {
        ++count;
        sum += a.Price;
    }
    t.walk = Seconds(start);
    if (count != n) std::abort();
    VmxClose(h);
    std::fprintf(stderr, "engine walk sum %.2f\n", sum);
    return t;
}

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void ReadRow(sqlite3_stmt* s, Article& a)
{
    auto text = [&](int i) {
        const unsigned char* p = sqlite3_column_text(s, i);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
    };
    a.Code = text(1);
    a.Description = text(2);
    a.Unit = text(3);
    a.Price = sqlite3_column_double(s, 4);
    a.Stock = sqlite3_column_double(s, 5);
    a.Vat = static_cast<std::int16_t>(sqlite3_column_int(s, 6));
    a.Moves = sqlite3_column_int(s, 7);
    for (int i = 0; i < 5; ++i) a.Lists[static_cast<std::size_t>(i)] = sqlite3_column_double(s, 8 + i);
}

Times Raw(const std::string& dir, int n)
{
    Times t;
    sqlite3* db;
    std::string path = dir + "raw.db";
    sqlite3_open(path.c_str(), &db);
    Check(sqlite3_exec(db,
                       "CREATE TABLE r(pk TEXT PRIMARY KEY, code TEXT, descr TEXT, unit TEXT, price REAL, "
                       "stock REAL, vat INTEGER, moves INTEGER, l1 REAL, l2 REAL, l3 REAL, l4 REAL, l5 REAL);"
                       "CREATE INDEX ic ON r(code); CREATE INDEX id ON r(descr);",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    auto start = Clock::now();
    for (int i = 0; i < n;) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int j = 0; j < 1000 && i < n; ++j, ++i) {
            Article a = Make(i);
            std::string k = Key(i);
            sqlite3_bind_text(ins, 1, k.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, a.Code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, a.Description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, a.Unit.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 5, a.Price);
            sqlite3_bind_double(ins, 6, a.Stock);
            sqlite3_bind_int(ins, 7, a.Vat);
            sqlite3_bind_int(ins, 8, a.Moves);
            for (int l = 0; l < 5; ++l) sqlite3_bind_double(ins, 9 + l, a.Lists[static_cast<std::size_t>(l)]);
            Check(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    t.insert = Seconds(start);
    sqlite3_finalize(ins);

    sqlite3_stmt* byPk;
    sqlite3_stmt* byCode;
    sqlite3_prepare_v2(db, "SELECT * FROM r WHERE pk = ?", -1, &byPk, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM r WHERE code = ? ORDER BY pk LIMIT 1", -1, &byCode, nullptr);
    Article a;
    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::string k = Key(Scatter(i, n));
        sqlite3_bind_text(byPk, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(byPk) != SQLITE_ROW) std::abort();
        ReadRow(byPk, a);
        sqlite3_reset(byPk);
    }
    t.findPk = Seconds(start);
    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::string k = "ART" + Key(Scatter(i, n));
        sqlite3_bind_text(byCode, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(byCode) != SQLITE_ROW) std::abort();
        ReadRow(byCode, a);
        sqlite3_reset(byCode);
    }
    t.findText = Seconds(start);
    sqlite3_finalize(byPk);
    sqlite3_finalize(byCode);

    sqlite3_stmt* all;
    sqlite3_prepare_v2(db, "SELECT * FROM r ORDER BY pk", -1, &all, nullptr);
    start = Clock::now();
    int count = 0;
    double sum = 0;
    while (sqlite3_step(all) == SQLITE_ROW) {
        ReadRow(all, a);
        ++count;
        sum += a.Price;
    }
    t.walk = Seconds(start);
    sqlite3_finalize(all);
    sqlite3_close(db);
    if (count != n) std::abort();
    std::fprintf(stderr, "raw walk sum %.2f\n", sum);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string dir = (std::filesystem::temp_directory_path() / ("isam-bench-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    Times raw = Raw(dir, n);
    Times eng = Engine(dir, n);
    std::filesystem::remove_all(dir);
    std::printf("records %d\n", n);
    std::printf("seconds insert engine %.3f raw %.3f\n", eng.insert, raw.insert);
    std::printf("seconds find_primary engine %.3f raw %.3f\n", eng.findPk, raw.findPk);
    std::printf("seconds find_text engine %.3f raw %.3f\n", eng.findText, raw.findText);
    std::printf("seconds walk engine %.3f raw %.3f\n", eng.walk, raw.walk);
    std::printf("ratio insert %.2f\n", eng.insert / raw.insert);
    std::printf("ratio find_primary %.2f\n", eng.findPk / raw.findPk);
    std::printf("ratio find_text %.2f\n", eng.findText / raw.findText);
    std::printf("ratio walk %.2f\n", eng.walk / raw.walk);
    return 0;
}
