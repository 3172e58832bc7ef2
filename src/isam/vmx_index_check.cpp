#include "isam/vmx_index_check.h"
#include "isam/vmx_shape.h"
#include "isam/vmx_wait.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Two hashes of an entry, taken together byte by byte (FNV-1a, each with its
// own start), finished apart.
struct EntryHash {
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x84222325cbf29ce4ull;

    void Add(const void* bytes, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < n; ++i) {
            a = (a ^ p[i]) * 0x100000001b3ull;
            b = (b ^ p[i]) * 0x100000001b3ull;
        }
    }
    void AddNumber(std::uint64_t v) { Add(&v, sizeof v); }
    static std::uint64_t Finish(std::uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }
};

struct Digest {
    std::uint64_t a = 0, b = 0;
    long long count = 0;
    bool operator==(const Digest& o) const { return a == o.a && b == o.b && count == o.count; }
};

// One value of an entry, as SQLite's BINARY order compares them.
struct Value {
    int type = SQLITE_NULL;
    double number = 0;
    std::int64_t integer = 0;
    std::string bytes;
};

// Column `column` of the row `s` stands on into `v` (its bytes' room kept
// from one entry to the next).
void ReadValue(sqlite3_stmt* s, int column, Value& v)
{
    v.type = sqlite3_column_type(s, column);
    v.integer = 0;
    v.number = 0;
    v.bytes.clear();
    switch (v.type) {
    case SQLITE_INTEGER: v.integer = sqlite3_column_int64(s, column); break;
    case SQLITE_FLOAT: v.number = sqlite3_column_double(s, column); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, column))
                                              : sqlite3_column_blob(s, column);
        const int n = sqlite3_column_bytes(s, column);
        if (p && n > 0) v.bytes.assign(static_cast<const char*>(p), std::size_t(n));
        break;
    }
    default: break;
    }
}

int Rank(int type)
{
    switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
    }
}

// An integer against a real, exactly, as SQLite orders them: a real beyond
// the 64-bit range lies beyond every integer, and within it the integer is
// compared with the real's whole part, then with what is left of it (a
// conversion of the integer to a real would round it past 2^53).
int CompareIntegerReal(std::int64_t i, double r)
{
    if (std::isnan(r)) return 1;
    if (r < -9223372036854775808.0) return 1;
    if (r >= 9223372036854775808.0) return -1;
    const double whole = std::trunc(r);
    const auto w = static_cast<std::int64_t>(whole);
    if (i != w) return i < w ? -1 : 1;
    return r > whole ? -1 : r < whole ? 1 : 0;
}

int Compare(const Value& x, const Value& y)
{
    if (Rank(x.type) != Rank(y.type)) return Rank(x.type) < Rank(y.type) ? -1 : 1;
    switch (Rank(x.type)) {
    case 0: return 0;
    case 1:
        if (x.type == SQLITE_INTEGER && y.type == SQLITE_INTEGER) return x.integer < y.integer ? -1 : x.integer > y.integer;
        if (x.type == SQLITE_INTEGER) return CompareIntegerReal(x.integer, y.number);
        if (y.type == SQLITE_INTEGER) return -CompareIntegerReal(y.integer, x.number);
        return x.number < y.number ? -1 : x.number > y.number;
    default: {
        const int c = std::memcmp(x.bytes.data(), y.bytes.data(), std::min(x.bytes.size(), y.bytes.size()));
        if (c != 0) return c < 0 ? -1 : 1;
        return x.bytes.size() < y.bytes.size() ? -1 : x.bytes.size() > y.bytes.size();
    }
    }
}

// Adds column `column` of the row `s` stands on to `h`: its type, its length
// and its bytes.
void HashColumn(sqlite3_stmt* s, int column, EntryHash& h)
{
    const int type = sqlite3_column_type(s, column);
    h.AddNumber(std::uint64_t(type));
    switch (type) {
    case SQLITE_INTEGER: h.AddNumber(std::uint64_t(sqlite3_column_int64(s, column))); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(s, column);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        h.AddNumber(bits);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, column))
                                            : sqlite3_column_blob(s, column);
        const int n = sqlite3_column_bytes(s, column);
        h.AddNumber(std::uint64_t(n));
        if (p && n > 0) h.Add(p, std::size_t(n));
        break;
    }
    default: break;
    }
}

void AddEntry(Digest& d, const EntryHash& h)
{
    d.a += EntryHash::Finish(h.a);
    d.b += EntryHash::Finish(h.b);
    ++d.count;
}

std::string Quoted(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

struct Index {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;  // its key columns, in order
    std::vector<int> at;               // where each stands in the walk of the table
};

// Runs `sql`, calling `row` for each row; the statement's error, or
// SQLITE_OK.
template <class Row>
int EachRow(sqlite3* db, const std::string& sql, Row row)
{
    sqlite3_stmt* s = nullptr;
    int rc = vmxwait::PrepareWaiting(db, sql.c_str(), -1, &s, nullptr);
    while (rc == SQLITE_OK) {
        const int step = vmxwait::StepWaiting(s);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        rc = row(s);
    }
    sqlite3_finalize(s);
    return rc;
}

bool StartsWith(const std::optional<std::string>& sql, std::string_view start)
{
    return sql && sql->size() > start.size() && std::string_view(*sql).substr(0, start.size()) == start;
}

// The tables of the schema whose indexes are walked, into `tables`. SQLite
// takes an object for what its text creates, whatever its row's type says:
// a row not in the shape SQLite writes (its type in lower case, its text
// beginning with the creation of that type, a table's own name as its
// table) is damage, never passed over. SQLITE_NOTFOUND for a virtual table
// (the full check reads it); SQLite's own tables have no index to walk.
int SchemaTables(sqlite3* db, std::vector<std::string>& tables)
{
    std::vector<SchemaObject> objects;
    const int rc = ReadSchemaObjects(db, objects);
    if (rc != SQLITE_OK) return rc;
    bool virtualTable = false;
    for (const SchemaObject& o : objects) {
        if (o.type == "table" && StartsWith(o.sql, "CREATE VIRTUAL TABLE ") && o.table == o.name) {
            virtualTable = true;
        } else if (o.type == "table" && StartsWith(o.sql, "CREATE TABLE ") && o.table == o.name) {
            if (o.name.rfind("sqlite_", 0) != 0) tables.push_back(o.name);
        } else if (o.type == "index") {
            const bool own = !o.sql && o.name.rfind("sqlite_autoindex_" + o.table + "_", 0) == 0;
            if (!own && !StartsWith(o.sql, "CREATE INDEX ") && !StartsWith(o.sql, "CREATE UNIQUE INDEX "))
                return SQLITE_CORRUPT;
        } else if (!(o.type == "view" && StartsWith(o.sql, "CREATE VIEW ")) &&
                   !(o.type == "trigger" && StartsWith(o.sql, "CREATE TRIGGER "))) {
            return SQLITE_CORRUPT;
        }
    }
    return virtualTable ? SQLITE_NOTFOUND : SQLITE_OK;
}

}  // namespace

int VmxIndexesAgree(sqlite3* db, long long records, const std::function<void(long long done, long long total)>& moved)
{
    std::vector<std::string> tables;
    int rc = SchemaTables(db, tables);
    if (rc != SQLITE_OK) return rc;
    long long done = 0, total = 0;
    std::vector<std::vector<Index>> all(tables.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<Index>& indexes = all[t];
        // A table without rowid has none to walk by.
        sqlite3_stmt* probe = nullptr;
        const int rowid = vmxwait::PrepareWaiting(db, ("SELECT rowid FROM " + Quoted(tables[t])).c_str(), -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rowid != SQLITE_OK) return SQLITE_NOTFOUND;
        bool readable = true;
        rc = EachRow(db, "PRAGMA index_list(" + Quoted(tables[t]) + ")", [&](sqlite3_stmt* s) {
            Index index;
            index.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            index.unique = sqlite3_column_int(s, 2) != 0;
            if (sqlite3_column_int(s, 4) != 0) readable = false;  // partial
            indexes.push_back(index);
            return SQLITE_OK;
        });
        if (rc != SQLITE_OK) return rc;
        for (Index& index : indexes) {
            rc = EachRow(db, "PRAGMA index_xinfo(" + Quoted(index.name) + ")", [&](sqlite3_stmt* s) {
                if (sqlite3_column_int(s, 5) == 0) return SQLITE_OK;  // the rowid after the key
                const char* coll = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
                const char* column = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                if (sqlite3_column_int(s, 1) < 0 || !column || sqlite3_column_int(s, 3) != 0 || !coll ||
                    std::strcmp(coll, "BINARY") != 0)
                    readable = false;
                else
                    index.columns.emplace_back(column);
                return SQLITE_OK;
            });
            if (rc != SQLITE_OK) return rc;
            if (index.columns.empty()) readable = false;
        }
        if (!readable) return SQLITE_NOTFOUND;
        if (!indexes.empty()) total = std::max(total, records * (1 + static_cast<long long>(indexes.size())));
    }
    constexpr long long kTell = 4096;  // entries between two tells of the count
    auto walked = [&] {
        if (++done % kTell == 0 && moved) moved(std::min(done, total), total);
    };
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<Index>& indexes = all[t];
        if (indexes.empty()) continue;
        // The columns the indexes name, each once, after the rowid.
        std::vector<std::string> columns;
        for (Index& index : indexes)
            for (const std::string& c : index.columns) {
                auto it = std::find(columns.begin(), columns.end(), c);
                if (it == columns.end()) it = columns.insert(columns.end(), c);
                index.at.push_back(1 + int(it - columns.begin()));
            }
        std::string select = "SELECT rowid";
        for (const std::string& c : columns) select += ", " + Quoted(c);
        // What the records say each index must hold.
        std::vector<Digest> expected(indexes.size());
        rc = EachRow(db, select + " FROM " + Quoted(tables[t]) + " NOT INDEXED", [&](sqlite3_stmt* s) {
            for (std::size_t i = 0; i < indexes.size(); ++i) {
                EntryHash h;
                for (int at : indexes[i].at) HashColumn(s, at, h);
                HashColumn(s, 0, h);
                AddEntry(expected[i], h);
            }
            walked();
            return SQLITE_OK;
        });
        if (rc != SQLITE_OK) return rc;
        // What each index holds, in its order.
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const Index& index = indexes[i];
            const int keys = int(index.columns.size());
            std::string walk = "SELECT ";
            for (const std::string& c : index.columns) walk += Quoted(c) + ", ";
            walk += "rowid FROM " + Quoted(tables[t]) + " INDEXED BY " + Quoted(index.name);
            Digest held;
            std::vector<Value> before(std::size_t(keys) + 1), entry(std::size_t(keys) + 1);
            bool first = true;
            bool ordered = true;
            rc = EachRow(db, walk, [&](sqlite3_stmt* s) {
                EntryHash h;
                for (int c = 0; c < keys; ++c) HashColumn(s, c, h);
                HashColumn(s, keys, h);
                AddEntry(held, h);
                for (int c = 0; c <= keys; ++c) ReadValue(s, c, entry[std::size_t(c)]);
                if (!first) {
                    // The key first: in a unique index (its keys without
                    // NULL) it rises strictly; then the rowid.
                    int order = 0;
                    bool null = false;
                    for (int c = 0; c < keys && order == 0; ++c) {
                        order = Compare(before[std::size_t(c)], entry[std::size_t(c)]);
                        null = null || entry[std::size_t(c)].type == SQLITE_NULL;
                    }
                    if (order > 0 || (order == 0 && index.unique && !null)) ordered = false;
                    if (order == 0 && Compare(before[std::size_t(keys)], entry[std::size_t(keys)]) >= 0) ordered = false;
                }
                std::swap(before, entry);
                first = false;
                walked();
                return ordered ? SQLITE_OK : SQLITE_CORRUPT;
            });
            if (rc != SQLITE_OK) return rc;
            if (!(held == expected[i])) return SQLITE_CORRUPT;
        }
    }
    if (moved) moved(total, total);
    return SQLITE_OK;
}
