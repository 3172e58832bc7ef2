// Times the document lists at a year's volume against plain SQLite queries
// over the same rows (one plain table of documents, one of lines, one of
// accounts, indexed as the queries need), and prints for each operation
//   ratio <op> <list / plain query>
//   seconds <op> <the list's time>
// Operations:
//   counter_summary_<n>     "Riepilogo documenti" of the year over n counter
//                           documents (1k, 10k, 50k; articles up to 25,000)
//                           against the documents of the period and a GROUP BY
//                           of their lines by code
//   gather_notes_<n>        one customer's 3 delivery notes among n notes
//                           (1k, 20k) against a select by account
//   customer_list_<n>       the customers of the summary invoicing over n notes
//                           against a DISTINCT join with the accounts
//   customer_list_year      the same on the 50k counter documents plus 5,000
//                           notes and invoices below
//   issued_<kind>_year/_month the issued documents list of counter documents
//                           ("rr") and delivery notes ("bv") over the year and
//                           over March, on the 50k counter documents plus 5,000
//                           notes and invoices, against a select of the period
//                           joined with the accounts
//   pending_notes           the pending delivery notes on the same archive
// Times are CPU time, the median of three runs of each side (BENCH_BATCH=n:
// of three batches of n runs, each side). Run a Release
// build: build/bench/documents_bench [scale percent, 100 by default] [op]:
// with an operation's name, only that one is timed, its list run 50 times
// more beside (for a profile of it alone: perf record -D, or its
// instructions with perf stat).
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "common/RunState.h"
#include "documents/CounterSummary.h"
#include "documents/ELDOCList.h"
#include "documents/PendingDocuments.h"
#include "documents/SummaryInvoice.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The operation timed alone, when one is named.
std::string g_only;
bool Skipped(const std::string& op) { return !g_only.empty() && op != g_only; }

// How many runs each timing takes together (BENCH_BATCH, 1 by default):
// an operation of a fraction of a millisecond is told better by the time of
// a hundred runs than by one.
int Batch()
{
    static const int batch = std::getenv("BENCH_BATCH") ? std::max(1, std::atoi(std::getenv("BENCH_BATCH"))) : 1;
    return batch;
}

// The median CPU time of three runs of `run` (each the mean of a batch).
double Median3(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const double t0 = CpuSeconds();
        for (int b = 0; b < Batch(); ++b) run();
        times.push_back((CpuSeconds() - t0) / Batch());
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

// The plain query's time, for an operation that is timed.
double PlainTime(const std::string& op, const std::function<void()>& query)
{
    return Skipped(op) ? 0.0 : Median3(query);
}

void Report(const std::string& op, double seconds, double plain)
{
    if (Skipped(op)) return;
    std::printf("ratio %s %.1f\n", op.c_str(), seconds / std::max(plain, 1e-6));
    std::printf("seconds %s %.4f\n", op.c_str(), seconds);
    std::fprintf(stderr, "(%s: %.6f s, plain %.6f s)\n", op.c_str(), seconds, plain);
    std::fflush(stdout);
}

std::string Code5(int n)
{
    char b[8];
    std::snprintf(b, sizeof b, "%05d", n);
    return b;
}

std::string DateKey(int dayOfYear)
{
    char b[9];
    std::snprintf(b, sizeof b, "2024%02d%02d", dayOfYear % 12 + 1, dayOfYear / 12 % 28 + 1);
    return b;
}

constexpr int kCustomers = 500;
constexpr int kArticles = 25000;

// The plain database beside the archives: documents, lines and accounts.
class Plain {
public:
    explicit Plain(const std::string& file)
    {
        sqlite3_open(file.c_str(), &m_db);
        Exec("CREATE TABLE d(id TEXT PRIMARY KEY, kind TEXT, number TEXT, date TEXT, account TEXT, invoiced TEXT,"
             " payment TEXT, goods REAL, total REAL)");
        Exec("CREATE INDEX d_kind ON d(kind, date)");
        Exec("CREATE INDEX d_account ON d(account)");
        Exec("CREATE TABLE l(id TEXT, code TEXT, description TEXT, qty REAL, value REAL)");
        Exec("CREATE TABLE a(code TEXT PRIMARY KEY, name TEXT, city TEXT)");
        Exec("BEGIN");
    }
    ~Plain() { sqlite3_close(m_db); }

    void Exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void Commit()
    {
        Exec("COMMIT");
        Exec("ANALYZE");
        Exec("BEGIN");
    }

    void Document(const std::string& id, const char* kind, const DocumentRecord& r, const std::string& number,
                  const std::string& date)
    {
        Insert("INSERT INTO d VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
               {id, kind, number, date, r.AccountCode, r.NumberSlot6, r.PaymentMethodText},
               {r.GoodsAmountTotal, r.CounterDocumentTotal});
        for (int e = 1; e <= 100; ++e)
            if (!r.LineCodes[std::size_t(e)].empty())
                Insert("INSERT INTO l VALUES(?1,?2,?3,?4,?5)",
                       {id, r.LineCodes[std::size_t(e)], r.LineDescriptions[std::size_t(e)]},
                       {r.LineQuantities[std::size_t(e)], r.LineAmounts[std::size_t(e)]});
    }

    void Account(const std::string& code, const AccountRecord& a)
    {
        Insert("INSERT INTO a VALUES(?1,?2,?3)", {code, a.AccountName, a.City}, {});
    }

    // Runs `sql` with its texts bound and steps through every row, reading
    // every column.
    int Query(const char* sql, const std::vector<std::string>& texts)
    {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &q, nullptr);
        for (std::size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(q, int(i) + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        std::size_t sink = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(q); ++c)
                sink += std::size_t(sqlite3_column_bytes(q, c)) + std::size_t(sqlite3_column_double(q, c));
        }
        sqlite3_finalize(q);
        return rows + int(sink % 2);
    }

private:
    void Insert(const char* sql, const std::vector<std::string>& texts, const std::vector<double>& numbers)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        int i = 0;
        for (const std::string& t : texts) sqlite3_bind_text(s, ++i, t.c_str(), -1, SQLITE_TRANSIENT);
        for (double n : numbers) sqlite3_bind_double(s, ++i, n);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }

    sqlite3* m_db = nullptr;
};

// Counter document n: 3 to 6 lines of articles drawn from a pool that grows
// with n up to 25,000 codes, so that new articles keep appearing.
DocumentRecord CounterDocumentOf(int n)
{
    DocumentRecord r;
    r.NumberSlot12 = Code5(n % 99999 + 1);
    r.DateSlot12 = DateKey(n);
    r.PaymentMethodText = n % 3 ? "Contanti" : "Bancomat";
    r.AccountCode = "00001";
    const int pool = std::min(kArticles, 1000 + n / 2);
    double total = 0;
    for (int e = 1; e <= 3 + n % 4; ++e) {
        const int article = int((unsigned(n) * 2654435761u + unsigned(e) * 40503u) % unsigned(pool));
        char code[16];
        std::snprintf(code, sizeof code, "ART%05d", article);
        r.LineCodes[std::size_t(e)] = code;
        r.LineDescriptions[std::size_t(e)] = std::string("ARTICOLO ") + code;
        r.LineQuantities[std::size_t(e)] = 1 + (n + e) % 5;
        r.LineAmounts[std::size_t(e)] = r.LineQuantities[std::size_t(e)] * (1.5 + article % 40);
        total += r.LineAmounts[std::size_t(e)];
        r.VatSummaryRates[1] = 22;
        r.VatSummaryTaxable[1] += r.LineAmounts[std::size_t(e)] / 1.22;
    }
    r.CounterDocumentTotal = total;
    r.GoodsAmountTotal = total;
    return r;
}

// Delivery note n of `account`, a quarter of them invoiced unless `open`.
DocumentRecord NoteOf(int n, const std::string& account, bool open = false)
{
    DocumentRecord r;
    r.NumberSlot4 = Code5(n % 99999 + 1);
    r.DateSlot4 = DateKey(n);
    r.AccountCode = account;
    if (!open && n % 4 == 1) {
        r.NumberSlot6 = Code5(n % 99999 + 1);
        r.DateSlot6 = r.DateSlot4;
    }
    for (int e = 1; e <= 4; ++e) {
        r.LineCodes[std::size_t(e)] = "ART" + Code5(n * 7 + e);
        r.LineDescriptions[std::size_t(e)] = "ARTICOLO " + r.LineCodes[std::size_t(e)];
        r.LineQuantities[std::size_t(e)] = e;
        r.LineAmounts[std::size_t(e)] = e * 10.5;
        r.GoodsAmountTotal += r.LineAmounts[std::size_t(e)];
    }
    r.VatSummaryTaxable[1] = r.GoodsAmountTotal;
    r.VatSummaryVat[1] = r.GoodsAmountTotal * 0.22;
    r.ShipCarrierName = "VETTORE";
    r.ShipPackageCount = 2;
    r.ShipGrossWeight = 12.5;
    return r;
}

// Enters company `code` of 2024 with a fresh archive set and the accounts.
void EnterCompany(const std::string& folder, const char* code, Plain& plain)
{
    DataFolder = QString::fromStdString(folder);
    CompanyCode = QLatin1String(code);
    SetWorkingYear(QStringLiteral("2024"));
    for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
    OpenArchive(HandlePc, "pc", 1);
    VmxGroup group({HandlePc});
    for (int c = 1; c <= kCustomers; ++c) {
        AccountRecord a;
        a.AccountName = "CLIENTE " + Code5(c);
        a.City = "CITTA " + std::to_string(c % 50);
        a.AccountKind = "c";
        VmxPut(HandlePc, Code5(c), a, VmxMode::Insert);
        plain.Account(Code5(c), a);
    }
    group.Commit();
}

// Adds documents `first`..`last` to `xx` through the engine and to the
// plain tables, in groups of 1,000.
void Fill(int first, int last, const std::function<DocumentRecord(int)>& make, const char* kind, int slot, Plain& plain)
{
    OpenXx();
    for (int n = first; n <= last;) {
        VmxGroup group({HandleXx});
        for (int end = std::min(last, n + 999); n <= end; ++n) {
            const DocumentRecord r = make(n);
            const std::string id = EightDigitKey(n).toStdString();
            VmxPut(HandleXx, id, r, VmxMode::Insert);
            plain.Document(id, kind, r, slot == 12 ? r.NumberSlot12 : r.NumberSlot4,
                           slot == 12 ? r.DateSlot12 : r.DateSlot4);
        }
        group.Commit();
    }
    CloseXx();
    plain.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (argc > 2) g_only = argv[2];
    // Runs `list` once, or, for the operation timed alone, 50 times more.
    auto timed = [](const std::string& op, const std::function<void()>& list) {
        if (Skipped(op)) return 0.0;
        const int more = std::getenv("BENCH_REPEAT") ? std::atoi(std::getenv("BENCH_REPEAT")) : 50;
        if (!g_only.empty())
            for (int i = 0; i < more; ++i) list();
        return Median3(list);
    };
    auto scaled = [scale](int n) { return std::max(10, n * scale / 100); };
    const std::string folder = "/tmp/documents_bench_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // --- delivery notes: one customer's three among 1k and 20k --------------
    {
        Plain plain(folder + "notes.db");
        EnterCompany(folder, "NB", plain);
        const std::string customer = Code5(kCustomers);  // the last customer holds notes 7, 8 and 9 only
        auto note = [&](int n) {
            return n >= 7 && n <= 9 ? NoteOf(n, customer, true) : NoteOf(n, Code5(n % (kCustomers - 1) + 1));
        };
        int filled = 0;
        for (int size : {scaled(1000), scaled(20000)}) {
            Fill(filled + 1, size, note, "bv", 4, plain);
            filled = size;
            std::size_t found = 0;
            const double t = timed("gather_notes_" + std::to_string(size),
                                   [&] { found = CollectCustomerNotes(QString::fromStdString(customer), "20241231").size(); });
            const double p = PlainTime("gather_notes_" + std::to_string(size), [&] {
                plain.Query("SELECT * FROM d WHERE account = ?1 AND number <> '' AND invoiced = '' AND date <= ?2 ORDER BY id",
                            {customer, "20241231"});
            });
            if (found != 3 && !Skipped("gather_notes_" + std::to_string(size))) std::fprintf(stderr, "gathered %zu notes, not 3\n", found);
            Report("gather_notes_" + std::to_string(size), t, p);
        }
        QStringList names;
        const double t = timed("customer_list_" + std::to_string(filled), [&] { names = UninvoicedCustomerNames(); });
        const double p = PlainTime("customer_list_" + std::to_string(filled), [&] {
            plain.Query("SELECT DISTINCT a.name FROM d JOIN a ON a.code = d.account WHERE d.number <> '' AND d.invoiced = ''"
                        " ORDER BY d.account",
                        {});
        });
        Report("customer_list_" + std::to_string(filled), t, p);
        std::fprintf(stderr, "(%lld customers listed)\n", (long long)names.size());
        CloseArchive(HandlePc, 1, 0);
        HandlePc = 0;
    }

    // --- counter documents: 1k, 10k, 50k; then the lists on top -------------
    {
        Plain plain(folder + "counter.db");
        EnterCompany(folder, "CB", plain);
        CounterSummaryFilter year;
        year.period = {"20240101", "20241231"};
        int filled = 0;
        for (int size : {scaled(1000), scaled(10000), scaled(50000)}) {
            Fill(filled + 1, size, CounterDocumentOf, "rr", 12, plain);
            filled = size;
            std::size_t articles = 0;
            const double t = timed("counter_summary_" + std::to_string(size), [&] { articles = ComputeCounterSummary(year).articles.size(); });
            const double p = PlainTime("counter_summary_" + std::to_string(size), [&] {
                plain.Query("SELECT number, date, total, id FROM d WHERE kind = 'rr' AND date BETWEEN ?1 AND ?2 ORDER BY number",
                            {"20240101", "20241231"});
                plain.Query("SELECT min(l.code), min(l.description), SUM(l.qty), SUM(l.value) FROM l JOIN d ON d.id = l.id"
                            " WHERE d.kind = 'rr' AND d.date BETWEEN ?1 AND ?2 GROUP BY upper(trim(l.code))",
                            {"20240101", "20241231"});
            });
            Report("counter_summary_" + std::to_string(size), t, p);
            std::fprintf(stderr, "(%zu articles)\n", articles);
        }

        // 5,000 notes and invoices beside the counter documents.
        const int notes = scaled(5000);
        Fill(filled + 1, filled + notes, [](int n) { return NoteOf(n, Code5(n % kCustomers + 1)); }, "bv", 4, plain);
        for (const char* kindCode : {"rr", "bv"}) {
            const IssuedDocumentKind* kind = nullptr;
            for (const IssuedDocumentKind& k : IssuedDocumentKinds())
                if (std::string(k.code) == kindCode) kind = &k;
            for (const auto& period : {std::tuple{"year", "20240101", "20241231"}, std::tuple{"month", "20240301", "20240331"}}) {
                const char* label = std::get<0>(period);
                const char* from = std::get<1>(period);
                const char* to = std::get<2>(period);
                std::size_t rows = 0;
                const double t = timed(std::string("issued_") + kindCode + "_" + label, [&] {
                    rows = ListIssuedDocumentsOfType(*kind, false, QLatin1String(from), QLatin1String(to)).size();
                });
                const double p = PlainTime(std::string("issued_") + kindCode + "_" + label, [&] {
                    plain.Query("SELECT d.number, d.date, a.name, a.city, d.goods, d.total FROM d LEFT JOIN a ON a.code = d.account"
                                " WHERE d.kind = ?1 AND d.date BETWEEN ?2 AND ?3 ORDER BY d.number",
                                {kindCode, from, to});
                });
                Report(std::string("issued_") + kindCode + "_" + label, t, p);
                std::fprintf(stderr, "(%zu rows)\n", rows);
            }
        }
        {
            QStringList names;
            const double t = timed("customer_list_year", [&] { names = UninvoicedCustomerNames(); });
            const double p = PlainTime("customer_list_year", [&] {
                plain.Query("SELECT DISTINCT a.name FROM d JOIN a ON a.code = d.account WHERE d.kind = 'bv' AND d.invoiced = ''"
                            " ORDER BY d.account",
                            {});
            });
            Report("customer_list_year", t, p);
        }
        std::size_t lines = 0;
        const double t = timed("pending_notes", [&] { lines = std::size_t(ListPendingDocuments(PendingList::DeliveryNotes).lines.size()); });
        const double p = PlainTime("pending_notes", [&] {
            plain.Query("SELECT d.number, d.date, a.name, d.goods, d.id FROM d LEFT JOIN a ON a.code = d.account"
                        " WHERE d.kind = 'bv' AND d.invoiced = '' ORDER BY d.number",
                        {});
        });
        Report("pending_notes", t, p);
        std::fprintf(stderr, "(%zu lines)\n", lines);
        CloseArchive(HandlePc, 1, 0);
        HandlePc = 0;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
