// Times the same work through the record engine and through plain SQLite
// prepared statements, and prints one line per operation:
//   ratio <operation> <engine time / raw SQLite time>
// Usage: isam_bench [records] (default 100000). Run a Release build.
//
// isam_bench walk [documents] (default 20000): a walk over an archive of
// documents of about 66 KB each (line lists of 401 elements), timed in CPU
// time in a fresh process and again in the same process after that walk and
// after some unrelated work on the heap:
//   seconds walk_fresh|walk_again|walk_after_heap_work|walk_trim_raised <t>
//   ratio <each of the last three> <its time / the fresh one>,
//   ratio walk_slowest_fastest <the slowest of the four / the fastest>
//
// isam_bench check [rounds] (default 200): the check of an archive's files
// that every opening makes (its schema and descriptor against what the
// engine makes), alone and within an opening and closing, over a set of 18
// archives of several keys each, in CPU time:
//   microseconds check_per_archive <t>
//   microseconds descriptor_only_per_archive <t>  (raw SQLite: what an opening
//     read before the check, the connection and the descriptor)
//   microseconds check_beyond_descriptor_per_archive <t>
//   microseconds open_close_per_archive <t>
//
// isam_bench single [writes] (default 20000): single writes, each its own
// transaction (the archive's shape checked inside it), on an archive of
// 10,000 records: a store over a record, an insert and a delete, in CPU time
// per write, the commits not forced to the disk (VmxDeferSync), so that the
// figure is the engine's own work:
//   microseconds single_store|single_insert|single_delete <t>
//
// isam_bench stores [stores] (default 4000): stores on an archive of ten
// keys, each changing another set of them (a statement of its own each),
// the commits not forced to the disk; the process's anonymous resident
// memory after each quarter of them (from /proc/self/status):
//   kB stores_anon_<n> <RssAnon>, kB stores_growth <last quarter - first>
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <vector>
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

// Puts records 0..n-1 made by `make`, a thousand to a group.
template <class Make>
void PutInGroups(VmxHandle h, int n, Make&& make)
{
    for (int i = 0; i < n;) {
        VmxGroup g{h};
        for (int j = 0; j < 1000 && i < n; ++j, ++i)
            if (VmxPut(h, Key(i), make(i), VmxMode::Insert)) std::abort();
        if (g.Commit()) std::abort();
    }
}

// Walks every record by key `key`, handing each to `take`; answers how many.
template <class R, class Take>
int WalkAll(VmxHandle h, int key, Take&& take)
{
    std::string k, k2, pk;
    R r;
    VmxBOF(h, key);
    int count = 0;
    while (VmxGet(h, key, VmxOp::Next, k, k2, pk, r) == 0) {
        ++count;
        take(r);
    }
    return count;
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
    PutInGroups(h, n, Make);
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
    double sum = 0;
    const int count = WalkAll<Article>(h, 0, [&](const Article& r) { sum += r.Price; });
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


// ------------------------------------------------------------------ walks

constexpr int kLines = 401;

// A document shaped like the program's: a few texts, then line lists.
struct Document {
    std::string Number;    // x6$ key 1
    std::string Date;      // x8$ key 2
    std::string Account;   // x5$ key 3
    std::string Note;
    double Total = 0;
    std::array<std::string, kLines> Codes;
    std::array<std::string, kLines> Descriptions;
    std::array<double, kLines> Quantities{};
    std::array<double, kLines> Prices{};
    std::array<std::int16_t, kLines> Discounts1{};
    std::array<std::int16_t, kLines> Discounts2{};
    std::array<std::int16_t, kLines> Discounts3{};
    std::array<double, kLines> Amounts{};
    std::array<std::string, kLines> VatCodes;
    std::array<std::string, kLines> MovementKeys;

    template <class V>
    void visitFields(V&& v)
    {
        v(Number); v(Date); v(Account); v(Note); v(Total); v(Codes); v(Descriptions); v(Quantities);
        v(Prices); v(Discounts1); v(Discounts2); v(Discounts3); v(Amounts); v(VatCodes); v(MovementKeys);
    }
};
const char* kDocumentLayout = "x6$,x8$,x5$,$,#,A401$,A401$,A401#,A401#,A401%,A401%,A401%,A401#,A401$,A401$";

Document MakeDocument(int i)
{
    Document d;
    d.Number = Key(i).substr(2);
    d.Date = "2024" + Key(1 + i % 12).substr(6) + Key(1 + i % 28).substr(6);
    d.Account = Key(i % 500).substr(3);
    d.Note = "Consegna al magazzino di via Roma " + std::to_string(i);
    const int lines = 3 + i % 15;
    for (int l = 1; l <= lines; ++l) {
        d.Codes[l] = "ART" + Key((i * 13 + l) % 25000);
        d.Descriptions[l] = "Descrizione dell'articolo " + std::to_string((i * 13 + l) % 25000);
        d.Quantities[l] = l;
        d.Prices[l] = 1.5 * l;
        d.Amounts[l] = 1.5 * l * l;
        d.VatCodes[l] = "22";
        d.MovementKeys[l] = Key(i * 20 + l);
        d.Total += d.Amounts[l];
    }
    return d;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One walk over every document by the date key; the CPU time it took.
double WalkDocuments(VmxHandle h, int n)
{
    const double start = CpuSeconds();
    double sum = 0;
    const int count = WalkAll<Document>(h, 2, [&](const Document& d) { sum += d.Total; });
    const double t = CpuSeconds() - start;
    if (count != n) std::abort();
    std::fprintf(stderr, "walk sum %.2f\n", sum);
    return t;
}

// The part run in a process of its own: nothing done before the first walk
// but opening the archive.
int WalkChild(const std::string& name, int n)
{
    VmxHandle h;
    if (VmxOpen(name, 0, 3, h, "")) std::abort();
    const double fresh = WalkDocuments(h, n);
    const double again = WalkDocuments(h, n);
    // Other work leaves the heap in another shape: blocks of many sizes,
    // every other one still held.
    // A large block given back (a file read whole, a report built) raises
    // glibc's mapping and trimming thresholds.
    {
        std::unique_ptr<char[]> large(new char[std::size_t(8) << 20]);
        large[0] = 1;
    }
    std::vector<std::unique_ptr<char[]>> kept;
    for (int i = 0; i < 20000; ++i) {
        std::unique_ptr<char[]> block(new char[std::size_t(16 + (i * 7919) % 70000)]);
        block[0] = char(i);
        if (i % 2) kept.push_back(std::move(block));
    }
    const double after = WalkDocuments(h, n);
    // glibc no longer giving memory back at the top of the heap, as after
    // other histories.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const double untrimmed = WalkDocuments(h, n);
    VmxClose(h);
    std::printf("documents %d\n", n);
    std::printf("seconds walk_fresh %.3f\n", fresh);
    std::printf("seconds walk_again %.3f\n", again);
    std::printf("seconds walk_after_heap_work %.3f\n", after);
    std::printf("seconds walk_trim_raised %.3f\n", untrimmed);
    std::printf("ratio walk_again %.2f\n", again / fresh);
    std::printf("ratio walk_after_heap_work %.2f\n", after / fresh);
    std::printf("ratio walk_trim_raised %.2f\n", untrimmed / fresh);
    const double most = std::max({fresh, again, after, untrimmed}), least = std::min({fresh, again, after, untrimmed});
    std::printf("ratio walk_slowest_fastest %.2f\n", most / least);
    return 0;
}

void FillDocuments(const std::string& name, int n)
{
    VmxCreate(name, 8, 0, 0, 0, kDocumentLayout);
    VmxHandle h;
    if (VmxOpen(name, 0, 3, h, "")) std::abort();
    PutInGroups(h, n, MakeDocument);
    VmxClose(h);
}

int WalkBench(const char* self, int n)
{
    std::string dir = (std::filesystem::temp_directory_path() / ("isam-walk-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    const std::string name = dir + "documents";
    FillDocuments(name, n);
    std::fflush(stdout);
    const std::string command = std::string("'") + self + "' walk-child '" + name + "' " + std::to_string(n);
    const int rc = std::system(command.c_str());
    std::filesystem::remove_all(dir);
    return rc == 0 ? 0 : 1;
}

// The check every opening makes, timed per archive in CPU time (a loaded
// machine's waits left out).
int CheckBench(int rounds)
{
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("isam-check-bench-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 0; i < 18; ++i) {
        names.push_back(dir + "2026AB" + std::to_string(i));
        VmxCreate(names.back(), 13, 0, 0, 0, kLayout);
        VmxDefineKey(names.back(), 58, {2, 1});
        VmxHandle h = 0;
        VmxOpen(names.back(), 0, 3, h, "");
        PutInGroups(h, 100, Make);
        VmxClose(h);
    }
    double t0 = CpuSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& n : names)
            if (VmxCheckArchive(n) != VmxStat::Ok) return 1;
    const double check = (CpuSeconds() - t0) / double(rounds * int(names.size()));
    // What an opening read before the check: the connection and the descriptor.
    t0 = CpuSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& n : names) {
            sqlite3* db = nullptr;
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_open_v2((n + ".ISD").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
            Check(sqlite3_prepare_v2(db, "SELECT v FROM meta WHERE k = 'descriptor'", -1, &st, nullptr), db);
            if (sqlite3_step(st) != SQLITE_ROW) return 1;
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
    const double descriptor = (CpuSeconds() - t0) / double(rounds * int(names.size()));
    t0 = CpuSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& n : names) {
            VmxHandle h = 0;
            if (VmxOpen(n, 0, 3, h, "") != VmxStat::Ok) return 1;
            VmxClose(h);
        }
    const double openClose = (CpuSeconds() - t0) / double(rounds * int(names.size()));
    std::filesystem::remove_all(dir);
    std::printf("microseconds check_per_archive %.1f\n", check * 1e6);
    std::printf("microseconds descriptor_only_per_archive %.1f\n", descriptor * 1e6);
    std::printf("microseconds check_beyond_descriptor_per_archive %.1f\n", (check - descriptor) * 1e6);
    std::printf("microseconds open_close_per_archive %.1f\n", openClose * 1e6);
    return 0;
}

int SingleBench(int writes)
{
    std::string dir = (std::filesystem::temp_directory_path() / ("isam-single-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    const std::string name = dir + "single";
    VmxCreate(name, 8, 0, 0, 0, kLayout);
    VmxHandle h;
    if (VmxOpen(name, 0, 3, h, "ZUNDOARCHIVIO2026XY")) std::abort();
    VmxDeferSync(h);
    constexpr int kRecords = 10000;
    PutInGroups(h, kRecords, Make);
    double start = CpuSeconds();
    for (int i = 0; i < writes; ++i)
        if (VmxPut(h, Key(Scatter(i, kRecords)), Make(i), VmxMode::Store)) std::abort();
    const double store = (CpuSeconds() - start) / writes;
    start = CpuSeconds();
    for (int i = 0; i < writes; ++i)
        if (VmxPut(h, Key(kRecords + i), Make(kRecords + i), VmxMode::Insert)) std::abort();
    const double insert = (CpuSeconds() - start) / writes;
    start = CpuSeconds();
    for (int i = 0; i < writes; ++i)
        if (VmxDelete(h, Key(kRecords + i))) std::abort();
    const double del = (CpuSeconds() - start) / writes;
    VmxClose(h);
    std::filesystem::remove_all(dir);
    std::printf("microseconds single_store %.1f\n", store * 1e6);
    std::printf("microseconds single_insert %.1f\n", insert * 1e6);
    std::printf("microseconds single_delete %.1f\n", del * 1e6);
    return 0;
}

struct TenKeys {
    std::array<std::string, 10> k;
    template <class V>
    void visitFields(V&& v)
    {
        for (std::string& field : k) v(field);
    }
};

long AnonKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
    return -1;
}

int StoresBench(int stores)
{
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("isam-stores-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    const std::string name = dir + "stores";
    VmxCreate(name, 8, 0, 0, 0, "x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$");
    VmxHandle h;
    if (VmxOpen(name, 0, 3, h, "ZUNDOARCHIVIO2026XY")) std::abort();
    VmxDeferSync(h);
    constexpr int kRecords = 100;
    std::vector<TenKeys> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        for (std::string& field : records[i].k) field = "a" + std::to_string(i);
        if (VmxPut(h, Key(i), records[i], VmxMode::Insert)) std::abort();
    }
    std::vector<long> anon;
    for (int n = 0; n < stores; ++n) {
        TenKeys& r = records[n % kRecords];
        const int set = 1 + n % 1023;
        for (int j = 0; j < 10; ++j)
            if (set & (1 << j)) r.k[j] = "n" + std::to_string(n);
        if (VmxPut(h, Key(n % kRecords), r, VmxMode::Store)) std::abort();
        if ((n + 1) % std::max(1, stores / 4) == 0) {
            anon.push_back(AnonKiB());
            std::printf("kB stores_anon_%d %ld\n", n + 1, anon.back());
        }
    }
    VmxClose(h);
    std::filesystem::remove_all(dir);
    if (!anon.empty()) std::printf("kB stores_growth %ld\n", anon.back() - anon.front());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "stores") return StoresBench(argc > 2 ? std::atoi(argv[2]) : 4000);
    if (argc > 1 && std::string(argv[1]) == "single") return SingleBench(argc > 2 ? std::atoi(argv[2]) : 20000);
    if (argc > 1 && std::string(argv[1]) == "check") return CheckBench(argc > 2 ? std::atoi(argv[2]) : 200);
    if (argc > 1 && std::string(argv[1]) == "walk")
        return WalkBench(std::filesystem::read_symlink("/proc/self/exe").c_str(), argc > 2 ? std::atoi(argv[2]) : 20000);
    // The two halves by hand, for a profiler: walk-fill <archive> <n>, walk-child <archive> <n>.
    if (argc > 3 && std::string(argv[1]) == "walk-child") return WalkChild(argv[2], std::atoi(argv[3]));
    if (argc > 3 && std::string(argv[1]) == "walk-fill") {
        FillDocuments(argv[2], std::atoi(argv[3]));
        return 0;
    }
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
