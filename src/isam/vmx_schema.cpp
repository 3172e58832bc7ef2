// An archive's descriptor and schema: the descriptor written and parsed,
// the tables and indexes the engine makes for it, and the check, at every
// opening and before every write, that an archive's files are the engine's
// own shape (isam/vmx_shape.h), with the refusal that tells why not.
#include "isam/vmx_schema.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace vmxengine;

namespace vmxengine {

// A whole decimal number of `text` within [low, high]; false for anything else
// (no sign but a leading "-", no space, no other character).
bool ParseNumber(std::string_view text, long long low, long long high, int& value)
{
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty() || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

std::string Meta::Serialize() const
{
    std::ostringstream o;
    o << "layout=" << layoutText << "\n"
      << "keylength=" << maxKeyLength << "\n"
      << "flags=" << flagWord << "\n";
    for (const auto& [n, k] : keys) {
        if (k.fields.size() == 1 && k.fields[0] == n) continue;  // declared by the layout
        o << "key=" << n << ":";
        for (std::size_t i = 0; i < k.fields.size(); ++i) o << (i ? "+" : "") << k.fields[i];
        o << "\n";
    }
    return o.str();
}

// Reads the descriptor; false when it does not hold together, with what
// is wrong with it in `fault` (Italian, after "contiene ").
bool Meta::Parse(const std::string& text, std::string& fault)
{
    keys.clear();
    layout.clear();
    bool haveLayout = false;
    fault = "un descrittore non valido";
    bool haveKeyLength = false, haveFlags = false;
    // Line by line, the last one with or without its end of line (split
    // here: a string stream's first use sets up the C++ locales, a
    // third of a millisecond at the program's start).
    for (std::string_view rest(text); !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Only the lines the engine writes, each once.
        auto eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if ((name == "layout" && haveLayout) || (name == "keylength" && haveKeyLength) ||
            (name == "flags" && haveFlags))
            return false;
        if (name == "layout") {
            layoutText = value;
            if (!VmxParseLayout(value, layout)) return false;
            haveLayout = true;
        } else if (name == "keylength") {
            if (!ParseNumber(value, 0, kMaxDescriptorNumber, maxKeyLength)) return false;
            haveKeyLength = true;
        } else if (name == "flags") {
            if (!ParseNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), flagWord))
                return false;
            haveFlags = true;
        } else if (name == "key") {
            auto colon = value.find(':');
            if (colon == std::string::npos) return false;
            KeyDef k;
            if (!ParseNumber(value.substr(0, colon), 1, kMaxDescriptorNumber, k.number)) return false;
            std::string rest = value.substr(colon + 1);
            std::size_t p = 0;
            while (p <= rest.size()) {
                auto plus = rest.find('+', p);
                if (plus == std::string::npos) plus = rest.size();
                int field = 0;
                if (!ParseNumber(rest.substr(p, plus - p), 1, kMaxDescriptorNumber, field)) return false;
                k.fields.push_back(field);
                p = plus + 1;
            }
            k.column = "k" + std::to_string(k.number);
            if (!keys.emplace(k.number, k).second) return false;
        } else {
            return false;
        }
    }
    if (!haveLayout) return false;
    // Every key names single text fields of the layout (its values are
    // made of their texts).
    for (const auto& [n, k] : keys) {
        for (int field : k.fields) {
            if (field > static_cast<int>(layout.size())) {
                fault = "un descrittore che nomina il campo " + std::to_string(field) + " di " +
                        std::to_string(layout.size());
                return false;
            }
            const VmxField& f = layout[static_cast<std::size_t>(field - 1)];
            if (f.type != '$' || f.isArray) {
                fault = "un descrittore che fa chiave del campo " + std::to_string(field) + ", che non è un testo";
                return false;
            }
        }
    }
    fault.clear();
    AddLayoutKeys();
    return true;
}

void Meta::AddLayoutKeys()
{
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].indexWidth > 0 && !layout[i].isArray && layout[i].type == '$') {
            int n = static_cast<int>(i) + 1;
            keys[n] = KeyDef{n, {n}, "k" + std::to_string(n)};
        }
    }
}

// True for a descriptor the engine may write: within the length and the
// keys every connection is bounded to.
bool WithinBounds(const Meta& m)
{
    return m.keys.size() <= std::size_t(kMaxKeys) && m.Serialize().size() <= std::size_t(kMaxDescriptorBytes);
}

// Finds the text fields of an encoded record; false when it does not match the
// layout. texts[i] is field i+1's text (empty for fields that are not texts).
bool FieldTexts(const std::vector<VmxField>& layout, const std::string& d,
                std::vector<std::string_view>& texts)
{
    texts.assign(layout.size(), std::string_view());
    VmxStoredFields fields(layout);
    if (!fields.LocateWhole(d)) return false;
    for (std::size_t i = 0; i < layout.size(); ++i) texts[i] = fields.Text(static_cast<int>(i) + 1);
    return true;
}

std::string KeyColumnList(const Meta& m)
{
    std::string cols;
    for (const auto& [n, k] : m.keys) cols += ", " + k.column;
    return cols;
}

// The texts of the objects the engine makes for an archive: the descriptor's
// table, the records' table with a column for every key, an index on each.
// A key added to an existing archive (VmxDefineKey) adds its column with
// kAddedKeyColumn after those the table was made with.
const char* const kMetaTableSql = "CREATE TABLE meta(k TEXT PRIMARY KEY, v TEXT)";

const char* const kRecordsTableStart = "CREATE TABLE r(pk BLOB NOT NULL UNIQUE, d BLOB NOT NULL";

const char* const kKeyColumn = " BLOB NOT NULL";

const char* const kAddedKeyColumn = " BLOB NOT NULL DEFAULT x''";

std::string RecordsTableSql(const Meta& m)
{
    std::string sql = kRecordsTableStart;
    for (const auto& [n, k] : m.keys) sql += ", " + k.column + kKeyColumn;
    return sql + ")";
}

std::string KeyIndexName(int number)
{
    return "i" + std::to_string(number);
}

std::string KeyIndexSql(const KeyDef& k)
{
    return "CREATE INDEX " + KeyIndexName(k.number) + " ON r(" + k.column + ", pk)";
}

// Creates the tables of an archive on an open connection.
int CreateSchema(sqlite3* db, const Meta& m)
{
    std::string sql = std::string("BEGIN; ") + kMetaTableSql + ";" + RecordsTableSql(m) + ";";
    for (const auto& [n, k] : m.keys) sql += KeyIndexSql(k) + ";";
    int rc = Exec(db, sql);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return rc;
    }
    sqlite3_stmt* s = nullptr;
    rc = vmxwait::PrepareWaiting(db, "INSERT INTO meta(k, v) VALUES('descriptor', ?1)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        std::string text = m.Serialize();
        sqlite3_bind_text(s, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        rc = vmxwait::StepWaiting(s);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return rc;
    }
    return Exec(db, "COMMIT");
}

// True when the text of the records' table is one the engine writes for the
// keys of `m`: each key's column once, made with the table or added later.
bool RecordsTableFits(const std::string& sql, const Meta& m)
{
    const std::string start = kRecordsTableStart;
    if (sql.size() <= start.size() || sql.compare(0, start.size(), start) != 0 || sql.back() != ')') return false;
    std::set<std::string> columns;
    std::string_view rest(sql);
    rest = rest.substr(start.size(), rest.size() - start.size() - 1);
    while (!rest.empty()) {
        if (rest.substr(0, 2) != ", ") return false;
        rest.remove_prefix(2);
        const std::size_t next = std::min(rest.find(", "), rest.size());
        std::string_view column = rest.substr(0, next);
        rest.remove_prefix(next);
        for (const std::string_view tail : {std::string_view(kAddedKeyColumn), std::string_view(kKeyColumn)}) {
            if (column.size() > tail.size() && column.substr(column.size() - tail.size()) == tail) {
                column.remove_suffix(tail.size());
                break;
            }
        }
        if (!columns.insert(std::string(column)).second) return false;
    }
    std::set<std::string> wanted;
    for (const auto& [n, k] : m.keys) wanted.insert(k.column);
    return columns == wanted;
}

// The objects of an archive's schema that the engine never makes for any
// archive: "" when none, else the first one, as the operator reads it.
std::string ForeignObject(const std::vector<SchemaObject>& objects)
{
    for (const SchemaObject& o : objects) {
        const bool ours = (o.type == "table" && (o.name == "meta" || o.name == "r") && o.table == o.name) ||
                          (o.type == "index" && o.table == "r" && o.sql && o.name.size() > 1 && o.name[0] == 'i') ||
                          IsOwnIndexOf(o, "meta") || IsOwnIndexOf(o, "r");
        if (!ours) return UnexpectedObjectText(o);
    }
    return {};
}

// Compares an archive's schema with what the engine makes for its
// descriptor `m`: "" when they are the same, else what differs, as the
// operator reads it after "non è un archivio valido di questo programma: ".
std::string ShapeFault(const std::vector<SchemaObject>& objects, const Meta& m)
{
    std::set<std::string> indexes;
    bool haveMeta = false, haveRecords = false, haveMetaIndex = false, haveRecordsIndex = false;
    for (const SchemaObject& o : objects) {
        if (o.type == "table" && o.name == "meta") {
            if (o.sql != std::optional<std::string>(kMetaTableSql))
                return "contiene una tabella «meta» diversa da quella del programma";
            haveMeta = true;
        } else if (o.type == "table" && o.name == "r") {
            if (!o.sql || !RecordsTableFits(*o.sql, m)) return "contiene una tabella «r» diversa da quella del programma";
            haveRecords = true;
        } else if (IsOwnIndexOf(o, "meta")) {
            if (haveMetaIndex) return "contiene " + UnexpectedObjectText(o);
            haveMetaIndex = true;
        } else if (IsOwnIndexOf(o, "r")) {
            if (haveRecordsIndex) return "contiene " + UnexpectedObjectText(o);
            haveRecordsIndex = true;
        } else {
            indexes.insert(o.name);
            bool known = false;
            for (const auto& [n, k] : m.keys) known = known || (o.name == KeyIndexName(n) && o.sql == KeyIndexSql(k));
            if (!known) return "contiene " + UnexpectedObjectText(o);
        }
    }
    if (!haveMeta) return "manca la tabella «meta»";
    if (!haveRecords) return "manca la tabella «r»";
    if (!haveMetaIndex || !haveRecordsIndex) return "manca un indice delle tabelle";
    for (const auto& [n, k] : m.keys)
        if (!indexes.count(KeyIndexName(n))) return "manca l'indice «" + KeyIndexName(n) + "»";
    return {};
}

bool SameLayout(const std::vector<VmxField>& a, const std::vector<VmxField>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const VmxField& x, const VmxField& y) {
        return x.type == y.type && x.count == y.count && x.isArray == y.isArray && x.indexWidth == y.indexWidth;
    });
}

// Set from the static initialisation of the layer above: built on first use.
std::function<std::string(const std::string&)>& ExpectedLayout()
{
    static std::function<std::string(const std::string&)> expected;
    return expected;
}

VmxRefusal g_lastRefusal;

// Held while g_lastRefusal is written: the snapshot's copies are made on
// several threads at once.
std::mutex g_refusalMutex;

// The archive's file name without folder and extension.
std::string ArchiveNameOf(const std::string& base)
{
    return fs::path(base).filename().string();
}

// Records why the archive `base` is refused; the result code that says so.
int RefuseArchive(const std::string& base, std::string reason)
{
    std::lock_guard lock(g_refusalMutex);
    g_lastRefusal = VmxRefusal{ArchiveNameOf(base), std::move(reason)};
    return kNotAnArchiveRc;
}

// Reads the one row of the descriptor's table, its length known before a
// byte of it is read (a blob handle reads the row's header only): SQLITE_OK,
// an SQLite error, or kNotAnArchiveRc for a table holding anything else or a
// descriptor longer than the engine ever writes.
int ReadDescriptorText(sqlite3* db, const std::string& base, std::string& text)
{
    sqlite3_stmt* s = nullptr;
    int rc = vmxwait::PrepareWaiting(db, "SELECT rowid FROM meta LIMIT 2", -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::vector<sqlite3_int64> rows;
    while ((rc = vmxwait::StepWaiting(s)) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return rc;
    if (rows.empty()) return SQLITE_CORRUPT;
    if (rows.size() > 1) return RefuseArchive(base, "contiene righe in più nella tabella «meta»");
    auto column = [&](const char* name, int bound, std::string& out) {
        sqlite3_blob* blob = nullptr;
        int r = sqlite3_blob_open(db, "main", "meta", name, rows[0], 0, &blob);
        if (r == SQLITE_OK) {
            const int bytes = sqlite3_blob_bytes(blob);
            if (bytes > bound) {
                sqlite3_blob_close(blob);
                return -1;
            }
            out.assign(std::size_t(bytes), '\0');
            r = bytes > 0 ? sqlite3_blob_read(blob, out.data(), bytes, 0) : SQLITE_OK;
        }
        sqlite3_blob_close(blob);
        return r;
    };
    std::string key;
    rc = column("k", 16, key);
    if (rc == -1 || (rc == SQLITE_OK && key != "descriptor"))
        return RefuseArchive(base, "contiene righe in più nella tabella «meta»");
    if (rc != SQLITE_OK) return rc;
    rc = column("v", kMaxDescriptorBytes, text);
    if (rc == -1)
        return RefuseArchive(base, "contiene un descrittore più lungo di " + std::to_string(kMaxDescriptorBytes) + " byte");
    return rc;
}

// The layout the layer above expects for the archive `base`, when it knows
// one: kNotAnArchiveRc when `m` holds another archive's layout.
int ExpectedLayoutFault(const std::string& base, const Meta& m)
{
    if (ExpectedLayout()) {
        const std::string expected = ExpectedLayout()(ArchiveNameOf(base));
        std::vector<VmxField> fields;
        if (!expected.empty() && VmxParseLayout(expected, fields) && !SameLayout(fields, m.layout))
            return RefuseArchive(base, "contiene i dati di un altro archivio");
    }
    return SQLITE_OK;
}

// Reads the descriptor of the archive `base` open on `db`, once its files
// are found to be the engine's own shape (see VmxOpen): SQLITE_OK, an SQLite
// error, or kNotAnArchiveRc (the reason in g_lastRefusal). Nothing of the
// file is run: its schema is looked at before any of its tables is read.
// `objects`: its schema as read (ReadSchemaObjects); the descriptor's text
// is left in `text`.
int ReadMeta(sqlite3* db, const std::string& base, Meta& m, const std::vector<SchemaObject>& objects,
             std::string& text)
{
    if (std::string foreign = ForeignObject(objects); !foreign.empty()) return RefuseArchive(base, "contiene " + foreign);
    for (const SchemaObject& o : objects)
        if (o.name == "meta" && o.sql != std::optional<std::string>(kMetaTableSql))
            return RefuseArchive(base, "contiene una tabella «meta» diversa da quella del programma");
    int rc = ReadDescriptorText(db, base, text);
    if (rc != SQLITE_OK) return rc;
    std::string fault;
    if (!m.Parse(text, fault)) return RefuseArchive(base, "contiene " + fault);
    if (std::string shape = ShapeFault(objects, m); !shape.empty()) return RefuseArchive(base, shape);
    return ExpectedLayoutFault(base, m);
}

int ReadMeta(sqlite3* db, const std::string& base, Meta& m)
{
    std::vector<SchemaObject> objects;
    const int rc = ReadSchemaObjects(db, objects);
    if (rc != SQLITE_OK) return rc;
    std::string text;
    return ReadMeta(db, base, m, objects, text);
}

// What the last check of an archive's data file found (ReadMeta): its
// schema's objects and its descriptor as read, and the descriptor parsed.
// A file whose objects and descriptor read the same has the same answer:
// they are read afresh at every open and compared whole (a cookie alone
// does not tell a schema written in place), only their analysis is not
// made again.
struct CheckedShape {
    std::vector<SchemaObject> objects;
    std::string descriptor;
    Meta meta;
};

// Under the engine's mutex; a few hundred archives at most are told.
std::map<std::string, CheckedShape> g_checkedShapes;

constexpr std::size_t kCheckedShapesKept = 512;

bool SameObjects(const std::vector<SchemaObject>& a, const std::vector<SchemaObject>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SchemaObject& x, const SchemaObject& y) {
        return x.type == y.type && x.name == y.name && x.table == y.table && x.sql == y.sql;
    });
}

// Reads and checks the descriptor of the archive `base` freshly opened on
// `db` (ReadMeta) and its schema cookie, in one read transaction: the
// cookie tells the schema that was checked (a change made after it is seen
// by the next write, StillOwnShape), and the checks take the file's lock
// once instead of once for each of their reads. The cookie is read first:
// it asks for no schema, and the schema's own reading then finds the
// transaction begun.
int CheckedMeta(sqlite3* db, const std::string& base, Meta& m, long long& schemaVersion, int& sysErrno)
{
    int rc = Exec(db, "BEGIN");
    if (rc == SQLITE_OK) rc = SchemaVersion(db, "main", schemaVersion);
    std::vector<SchemaObject> objects;
    if (rc == SQLITE_OK) rc = ReadSchemaObjects(db, objects);
    std::string text;
    auto it = g_checkedShapes.find(base);
    if (rc == SQLITE_OK && it != g_checkedShapes.end() && SameObjects(objects, it->second.objects) &&
        (rc = ReadDescriptorText(db, base, text)) == SQLITE_OK && text == it->second.descriptor) {
        m = it->second.meta;
        rc = ExpectedLayoutFault(base, m);
    } else if (rc == SQLITE_OK) {
        rc = ReadMeta(db, base, m, objects, text);
        if (rc == SQLITE_OK) {
            if (g_checkedShapes.size() >= kCheckedShapesKept) g_checkedShapes.clear();
            g_checkedShapes[base] = CheckedShape{std::move(objects), std::move(text), m};
        }
    }
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
    sysErrno = sqlite3_system_errno(db);  // the failure's own, before the rollback
    if (rc != SQLITE_OK) {
        g_checkedShapes.erase(base);
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    }
    return rc;
}

// Before a write, inside the write's own transaction (which holds the
// archive's write lock, so that what is found holds when the write runs):
// the archive's schema changed since it was found the engine's own shape
// (another program wrote into the file while it was open) is checked again,
// and the write refused when it no longer is. Within one connection the
// schema cookie tells a change; `compareObjects` (a connection opened anew,
// as a group's) compares the schema's objects whatever the cookie. Inside a
// group the schema cannot change (the group holds the archives' write
// locks): it was checked as the group began.
VmxStatus StillOwnShape(OpenFile& f, const Exe& ex, bool compareObjects)
{
    if (g_group && ex.db == g_group->db) return VmxStat::Ok;
    long long version = -1;
    int rc = SQLITE_OK;
    if (ex.stmts) {  // a single write: the statement kept with the connection's others
        sqlite3_stmt* st = ex.stmts->Get("PRAGMA " + ex.schema + ".schema_version", rc);
        if (!st) return StepStatus(ex.db, rc);
        rc = vmxwait::StepWaiting(st);
        if (rc == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    } else {
        rc = SchemaVersion(ex.db, ex.schema, version);
    }
    if (rc != SQLITE_OK) return StepStatus(ex.db, rc);
    if (version == f.schemaVersion && !compareObjects) return VmxStat::Ok;
    std::vector<SchemaObject> objects;
    rc = ReadSchemaObjects(ex.db, objects, ex.schema);
    if (rc != SQLITE_OK) return StepStatus(ex.db, rc);
    std::string fault = ForeignObject(objects);
    if (!fault.empty()) fault = "contiene " + fault;
    else fault = ShapeFault(objects, f.meta);
    if (!fault.empty()) return StatusOf(RefuseArchive(f.base, fault));
    if (ex.stmts) f.schemaVersion = version;
    return VmxStat::Ok;
}

}  // namespace vmxengine

// ---------------------------------------------------------------------------
// Layout strings
bool VmxParseLayout(const std::string& layout, std::vector<VmxField>& fields)
{
    fields.clear();
    std::size_t i = 0;
    const std::size_t n = layout.size();
    auto readNumber = [&](int& value) {
        std::size_t start = i;
        value = 0;
        while (i < n && layout[i] >= '0' && layout[i] <= '9') {
            value = value * 10 + (layout[i++] - '0');
            if (value > kMaxDescriptorNumber) return false;
        }
        return i > start;
    };
    while (i < n) {
        char c = layout[i];
        if (c == ',' || c == ' ') {
            ++i;
            continue;
        }
        VmxField f;
        if (c == 'A' || c == 'a') {
            ++i;
            if (!readNumber(f.count) || f.count <= 0) return false;
            f.isArray = true;
        }
        if (i < n && (layout[i] == 'x' || layout[i] == 'X')) {
            ++i;
            if (!readNumber(f.indexWidth) || f.indexWidth <= 0) return false;
        }
        if (i >= n) return false;
        c = layout[i++];
        if (c != '$' && c != '#' && c != '%' && c != '&') return false;
        if (f.indexWidth > 0 && (c != '$' || f.isArray)) return false;
        f.type = c;
        fields.push_back(f);
    }
    return !fields.empty();
}

VmxRefusal VmxLastRefusal()
{
    std::lock_guard lock(g_mutex);
    return g_lastRefusal;
}

void VmxSetExpectedLayout(std::function<std::string(const std::string& archiveName)> expected)
{
    std::lock_guard lock(g_mutex);
    ExpectedLayout() = std::move(expected);
}
