// The record engine on SQLite. See vmx.h for the behaviour callers rely on.
//
// Storage of one archive "<name>":
//   <name>.ISD  SQLite database, rollback journal (never WAL: the data folder
//               may be shared by several workstations):
//                 meta(k TEXT PRIMARY KEY, v TEXT)   layout, key length, flag word, keys
//                 r(pk BLOB UNIQUE, d BLOB, k<n> BLOB ...)
//               d is the encoded record (vmx_record.h); k<n> holds the sort key of
//               key number n (see SortKey), with an index on (k<n>, pk).
//   <name>.ISM  the same descriptor as text, for people and tools.
//   <name>.ISF  lock file: a record lock is an open-file-description lock on one
//               byte whose offset is a hash of the primary key. Byte 0 is held
//               shared by every process that has the archive open, so that
//               the archive is never replaced or removed under another one.
//
// Walks are positioned by values (key value and primary key of the record read
// last, or of the key searched), so a walk survives the deletion of the record
// just read and a failed find leaves the walk where the key would stand.

#include "isam/vmx.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_files.h"
#include "isam/vmx_locks.h"
#include "isam/vmx_schema.h"
#include "isam/file_door.h"
#include "isam/fold.h"
#include "isam/vmx_index_check.h"
#include "isam/vmx_read_count.h"
#include "isam/vmx_record.h"
#include "isam/vmx_shape.h"
#include "isam/vmx_statements.h"
#include "isam/vmx_vfs.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vmxengine {

// ---------------------------------------------------------------------------
// Key comparison rule

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The sort key of a text: its folded form, a zero byte, then the text itself.
// Compared as bytes, it orders by the folded text and, among texts that fold
// alike, by their exact bytes; equal sort keys mean equal texts.
std::string SortKey(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2 + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c;
        std::size_t len = 1;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
            c = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0 && i + 2 < text.size()) {
            c = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0 && i + 3 < text.size()) {
            c = ((b0 & 0x07) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 12) |
                ((static_cast<unsigned char>(text[i + 2]) & 0x3F) << 6) |
                (static_cast<unsigned char>(text[i + 3]) & 0x3F);
            len = 4;
        } else {
            out.push_back(static_cast<char>(b0));  // not UTF-8: the byte as it is
            ++i;
            continue;
        }
        char32_t f = VmxFoldChar(c);
        if (f == 0) f = 1;
        AppendUtf8(out, f);
        i += len;
    }
    out.push_back('\0');
    out.append(text);
    return out;
}

// ---------------------------------------------------------------------------
// Status mapping


// A failure of this thread the system refused for the user's rights, until
// taken (VmxTakeRightsRefused).
thread_local bool t_rightsRefused = false;
thread_local std::string t_rightsRefusedArchive;  // the archive, where the failing call knew it

VmxStatus StatusOf(int rc, int sysErrno)
{
    if (rc == kNotAnArchiveRc) return VmxStat::NotAnArchive;
    if (rc == SQLITE_READONLY || ((rc & 0xFF) != SQLITE_OK && (sysErrno == EACCES || sysErrno == EPERM)))
        t_rightsRefused = true;
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return VmxStat::Ok;
    case SQLITE_FULL:
        return VmxStat::DiskFull;
    case SQLITE_NOMEM:
        return VmxStat::OutOfMemory;
    case SQLITE_BUSY:
        // The operator gave SQLite's wait up (isam/vmx_wait.h).
        if (vmxwait::GivenUp()) return VmxStat::WaitCancelled;
        return VmxStat::FileBusy;
    case SQLITE_LOCKED:
        return VmxStat::FileBusy;
    case SQLITE_CANTOPEN:
        if (sysErrno == EMFILE || sysErrno == ENFILE) return VmxStat::TooManyFiles;
        if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT) return VmxStat::DiskFull;
        if (sysErrno == ENOENT) return VmxStat::FileMissing;
        return VmxStat::DiskError;
    case SQLITE_CONSTRAINT:
        return VmxStat::DuplicateKey;
    default:
        // A file past the size the system allows is a disk without room for it.
        if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT) return VmxStat::DiskFull;
        if (sysErrno == EMFILE || sysErrno == ENFILE) return VmxStat::TooManyFiles;
        if (sysErrno == ENOMEM) return VmxStat::OutOfMemory;
        return VmxStat::DiskError;
    }
}

VmxStatus StatusOfErrno(int e)
{
    if (e == EACCES || e == EPERM) t_rightsRefused = true;
    switch (e) {
    case ENOENT: return VmxStat::FileMissing;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return VmxStat::DiskFull;
    case EMFILE:
    case ENFILE: return VmxStat::TooManyFiles;
    case ENOMEM: return VmxStat::OutOfMemory;
    default: return VmxStat::DiskError;
    }
}

// ---------------------------------------------------------------------------
// Archive descriptor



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

// ---------------------------------------------------------------------------
// Connections and statements


// What one connection reads or builds, bounded below SQLite's own limits to
// what the engine ever writes or runs: a file from elsewhere declaring more
// is an error before its bytes are taken into memory.
void BoundConnection(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 256 << 20);          // a record, a key value
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);        // a statement, a schema object's text
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kMaxKeys + 2);       // pk, d and a column for each key
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 10);               // a group of eleven archives
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 256);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, kMaxKeys + 2);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
}

// Every connection to an archive's data file: never through a symbolic link,
// and running no code the file's schema may carry (isam/vmx_shape.h).
int OpenConnection(const std::string& isd, sqlite3** db, bool create, int flags, const char* vfs)
{
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | (create ? SQLITE_OPEN_CREATE : 0);
    if (!vfs) vfs = EngineVfs();
    int rc = sqlite3_open_v2(isd.c_str(), db, flags, vfs);
    if (rc != SQLITE_OK) return rc;
    DefendConnection(*db);
    BoundConnection(*db);
    sqlite3_extended_result_codes(*db, 0);
    sqlite3_busy_handler(*db, vmxwait::BusyHandler, *db);
    return SQLITE_OK;
}

int Exec(sqlite3* db, const std::string& sql)
{
    return vmxwait::ExecWaiting(db, sql);
}

std::string ColumnBlob(sqlite3_stmt* s, int i)
{
    const void* p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

void BindBlob(sqlite3_stmt* s, int i, std::string_view v)
{
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Binds bytes that stay as they are until the statement has run and its
// bindings are cleared: not copied (a record may weigh tens of kB).
void BindKeptBlob(sqlite3_stmt* s, int i, std::string_view v)
{
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}

// ---------------------------------------------------------------------------
// Open archives


thread_local int t_engineDepth = 0;
EngineMutex g_mutex;
std::map<std::string, std::weak_ptr<OpenFile>> g_files;
std::map<VmxHandle, Handle> g_handles;
VmxHandle g_nextHandle = 1;
std::unique_ptr<Group> g_group;

// A child process made by fork() must not use its parent's connections and
// lock descriptors (locks taken on an inherited descriptor would be shared
// with the parent): the child starts with no archive open. What the parent
// had open is left alone in the child, neither used nor closed.
void ForgetArchivesInChild()
{
    new std::map<std::string, std::weak_ptr<OpenFile>>(std::move(g_files));
    new std::map<VmxHandle, Handle>(std::move(g_handles));
    g_group.release();
    g_files.clear();
    g_handles.clear();
    ForgetHeldInChild();
    vmxwait::ForgetWaitsInChild();
}

[[maybe_unused]] const int g_atForkRegistered = pthread_atfork(nullptr, nullptr, ForgetArchivesInChild);

// The page cache of a connection that may write many records (a group, the
// target of a copy), for one schema of it: the pages of the indexes stay in
// memory while the records go in; the memory goes with the connection.
std::string LargeCacheSql(const std::string& schema)
{
    return "PRAGMA " + schema + ".cache_size = -65536";
}

// The page cache of an archive written whole aside (VmxDeferSync), in KiB.
// Its records are written once and never read again while it is written:
// their pages only pass through the cache, and a group larger than it
// writes its oldest ones out before its commit (the journal, in memory,
// still rolls the group back whole). What stays is what its groups touch
// again, the pages of its indexes and the last of its records' table. A
// cache as large as a group of big records costs more than it saves: every
// page of it is allocated afresh, where a full cache reuses the memory of
// the pages already written.
constexpr long long kDeferredCacheKiB = 24 * 1024;

std::string DeferredCacheSql()
{
    return "PRAGMA main.cache_size = -" + std::to_string(kDeferredCacheKiB);
}

std::string BaseName(const std::string& fileName)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(fileName), ec);
    if (ec) p = fs::path(fileName);
    return p.lexically_normal().string();
}


Exe ExecutorFor(OpenFile& f)
{
    if (g_group) {
        auto it = g_group->schemas.find(&f);
        if (it != g_group->schemas.end()) return {g_group->db, g_group->stmts.get(), it->second};
    }
    return {f.db, f.stmts.get(), "main"};
}

Handle* FindHandle(VmxHandle h)
{
    auto it = g_handles.find(h);
    return it == g_handles.end() ? nullptr : &it->second;
}

const KeyDef* KeyOf(const OpenFile& f, int key)
{
    auto it = f.meta.keys.find(key);
    return it == f.meta.keys.end() ? nullptr : &it->second;
}

VmxStatus StepStatus(sqlite3* db, int rc)
{
    return StatusOf(rc, sqlite3_system_errno(db));
}

std::function<VmxStatus(const std::string&, const std::string&)> g_writeFaultHook;
std::function<void(const char*, const std::string&)> g_shapeCheckedHook;

void ShapeChecked(const char* step, const std::string& base)
{
    if (g_shapeCheckedHook) g_shapeCheckedHook(step, fs::path(base).filename().string());
}

// The status the tests' hook gives the write of `primaryKey` into `f`.
VmxStatus WriteFault(const OpenFile& f, const std::string& primaryKey)
{
    return g_writeFaultHook ? g_writeFaultHook(fs::path(f.base).filename().string(), primaryKey) : VmxStat::Ok;
}

// Computes the key columns of an encoded record; false when it does not match
// the layout.
bool KeyValues(const Meta& m, const std::string& d, std::vector<std::string>& values)
{
    // The whole record checked against the layout; only the keys' fields read.
    VmxStoredFields fields(m.layout);
    if (!fields.LocateWhole(d)) return false;
    values.clear();
    std::string joined;
    for (const auto& [n, k] : m.keys) {
        joined.clear();
        for (int field : k.fields) {
            if (field < 1 || static_cast<std::size_t>(field) > m.layout.size()) return false;
            joined.append(fields.Text(field));
        }
        values.push_back(SortKey(joined));
    }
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

// A single write's transaction on the archive's own connection: begun with
// the archive's write lock (BEGIN IMMEDIATE), so that the shape checked
// inside it holds until the write is committed. Inside a group (or on a
// connection already in a transaction) it does nothing: the group's own
// transaction holds.
class SingleWrite {
public:
    explicit SingleWrite(const Exe& ex) : m_ex(ex) {}
    ~SingleWrite() { End(false); }
    SingleWrite(const SingleWrite&) = delete;
    SingleWrite& operator=(const SingleWrite&) = delete;

    VmxStatus Begin()
    {
        if ((g_group && m_ex.db == g_group->db) || !sqlite3_get_autocommit(m_ex.db)) return VmxStat::Ok;
        const int rc = Run("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return StepStatus(m_ex.db, rc);
        m_open = true;
        return VmxStat::Ok;
    }
    // Commits (or rolls back) the write; SQLITE_OK or the commit's error,
    // the write then rolled back.
    int End(bool commit)
    {
        if (!m_open) return SQLITE_OK;
        m_open = false;
        if (commit) {
            const int rc = Run("COMMIT");
            if (rc == SQLITE_OK) return SQLITE_OK;
            m_sysErrno = sqlite3_system_errno(m_ex.db);
            if (!sqlite3_get_autocommit(m_ex.db)) Run("ROLLBACK");
            return rc;
        }
        if (!sqlite3_get_autocommit(m_ex.db)) Run("ROLLBACK");
        return SQLITE_OK;
    }
    int SysErrno() const { return m_sysErrno; }

private:
    int Run(const char* sql)
    {
        int rc = SQLITE_OK;
        sqlite3_stmt* s = m_ex.stmts->Get(sql, rc);
        if (!s) return rc;
        rc = vmxwait::StepWaiting(s);
        const int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_ex.db);
        sqlite3_reset(s);
        return err;
    }
    Exe m_ex;
    bool m_open = false;
    int m_sysErrno = 0;
};

// The status a refusal of the door to a folder on the way to an archive's
// file stands for: a link is refused naming it (NotAnArchive, the reason in
// g_lastRefusal), like SQLite's own opening refuses it.
VmxStatus FolderRefusalStatus(const std::string& base, const DoorRefusal& why)
{
    switch (why.fault) {
    case DoorFault::Missing: return VmxStat::FileMissing;
    case DoorFault::Link:
        return StatusOf(RefuseArchive(base, "il suo percorso passa per il collegamento simbolico " + why.name));
    case DoorFault::NotFolder: return StatusOfErrno(ENOTDIR);
    default: return StatusOfErrno(why.error ? why.error : EIO);
    }
}

// The data file of the archive `base` as the engine takes it: Ok for a
// plain file with that one name and a rollback journal, FileMissing,
// NotAnArchive (the reason in g_lastRefusal) for a link (on the way too), a
// FIFO, a folder, a second name of a file elsewhere, a WAL file, or the
// status of the system's error. Nothing is opened that could wait.
VmxStatus PlainDataFile(const std::string& base)
{
    std::string name;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &name, &why);
    if (!folder.valid()) return FolderRefusalStatus(base, why);
    int fd = DoorOpenFile(folder, name, O_RDONLY, &why);
    // A move of the door killed half way (a share without renameat2's
    // flags) may have left the file under a second name only, or under two:
    // settled before the archive is taken or found missing.
    // A file left under a second name because it has a name elsewhere too
    // never takes the name: refused by that name.
    if (fd < 0 && why.fault == DoorFault::Missing) {
        if (DoorSettle(folder, name)) {
            fd = DoorOpenFile(folder, name, O_RDONLY, &why);
        } else if (const std::string left = DoorLinkLeftFor(folder, name); !left.empty()) {
            return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD è sotto il nome " + left +
                                                    ", un collegamento fisico a un altro file"));
        }
    }
    if (fd < 0) {
        switch (why.fault) {
        case DoorFault::Missing: return VmxStat::FileMissing;
        case DoorFault::Link:
        case DoorFault::NotPlainFile:
            return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD non è un file normale"));
        default: return StatusOfErrno(why.error ? why.error : EIO);
        }
    }
    struct stat st {};
    // The file format's write and read versions (bytes 18 and 19): 2 for WAL.
    unsigned char versions[2] = {};
    const bool stated = ::fstat(fd, &st) == 0;
    const ssize_t read = stated ? ::pread(fd, versions, sizeof versions, 18) : -1;
    const int error = errno;
    ::close(fd);
    if (!stated || read < 0) return StatusOfErrno(error);
    // Written in place, a file with a second name would change elsewhere
    // too; one the door's own move left is settled first.
    if (st.st_nlink > 1) {
        DoorSettle(folder, name);
        const int again = DoorOpenFile(folder, name, O_RDONLY, &why);
        if (again >= 0) {
            struct stat now {};
            if (::fstat(again, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
                !DoorHasSecondName(again))
                st.st_nlink = 1;
            ::close(again);
        }
    }
    if (st.st_nlink > 1)
        return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) +
                                         ".ISD ha un secondo nome (un collegamento fisico a un altro file)"));
    if (read == ssize_t(sizeof versions) && (versions[0] == 2 || versions[1] == 2))
        return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) +
                                         ".ISD usa il giornale WAL anziché il giornale di rollback"));
    return VmxStat::Ok;
}

// Opens (creating it when missing) the lock file of the archive `base`:
// the descriptor, or -1 with the status in `status` (NotAnArchive when the
// name holds something else than a plain file).
int OpenArchiveLockFile(const std::string& base, VmxStatus& status)
{
    int error = 0;
    bool notPlain = false;
    const int fd = VmxOpenLockFile(base + ".ISF", false, error, notPlain);
    if (fd >= 0) return fd;
    status = notPlain ? StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISF non è un file normale"))
                      : StatusOfErrno(error);
    return -1;
}

// Leaves an empty lock file beside a data file put in place, unless one is
// there (a name that holds something else is left alone).
void EnsureLockFile(const std::string& base)
{
    VmxStatus ignored = VmxStat::Ok;
    const int fd = OpenArchiveLockFile(base, ignored);
    if (fd >= 0) ::close(fd);
}

// Set when WriteTextFile refused what stood under the descriptor's name
// (the reason in g_lastRefusal): the caller answers NotAnArchive.
thread_local bool t_textRefused = false;

// Writes an archive's descriptor whole through the door (isam/file_door.h):
// a new file beside it, forced to the disk, renamed over the name. A link,
// a FIFO, a folder or a device under the name is refused (never written
// through, never waited on) and the archive named in g_lastRefusal; errno
// tells any other failure.
bool WriteTextFile(const std::string& path, const std::string& text, bool forced)
{
    t_textRefused = false;
    const fs::path p(path);
    DoorRefusal why;
    std::string name;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (folder.valid() && DoorWriteWhole(folder, name, text, &why, forced)) return true;
    if (!folder.valid() && why.fault == DoorFault::Link) {
        t_textRefused = true;
        FolderRefusalStatus(fs::path(p).replace_extension().string(), why);
        errno = ELOOP;
    } else if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile) {
        t_textRefused = true;
        const std::string base = fs::path(p).replace_extension().string();
        RefuseArchive(base, "il suo file " + p.filename().string() + " non è un file normale");
        errno = ELOOP;
    } else {
        errno = why.error ? why.error : EIO;
    }
    return false;
}

// Whether the descriptor `path` can be written through the door: nothing,
// or a plain file, under its name. A link, a FIFO, a folder or a device is
// refused as WriteTextFile refuses it (the archive named in g_lastRefusal),
// before the caller changes anything.
bool TextFileWritable(const std::string& path)
{
    const fs::path p(path);
    DoorRefusal why;
    std::string name;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (!folder.valid()) return true;  // the write itself tells why
    switch (DoorKindOf(folder, name)) {
    case DoorKind::Missing:
    case DoorKind::File: return true;
    default: break;
    }
    RefuseArchive(fs::path(p).replace_extension().string(), "il suo file " + p.filename().string() + " non è un file normale");
    return false;
}

bool OpenInProcess(const std::string& base)
{
    auto it = g_files.find(base);
    return it != g_files.end() && !it->second.expired();
}

void RemoveArchiveFiles(const std::string& base)
{
    for (const char* ext : {".ISD-journal", ".ISD", ".ISM", ".ISF"}) ::unlink((base + ext).c_str());
}

VmxStatus DoRollbackGroup()
{
    if (!g_group) return VmxStat::GroupError;
    Exec(g_group->db, "ROLLBACK");
    for (auto& f : g_group->files) ++f->generation;
    g_group->stmts.reset();
    sqlite3_close_v2(g_group->db);
    g_group.reset();
    return VmxStat::Ok;
}

}  // namespace vmxengine

using namespace vmxengine;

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

const std::vector<VmxField>* VmxLayoutOf(VmxHandle handle)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    return h ? &h->file->meta.layout : nullptr;
}

std::string VmxSortKey(std::string_view text)
{
    return SortKey(text);
}

// ---------------------------------------------------------------------------
// Archives

VmxStatus VmxCreate(const std::string& fileName, int maxKeyLength, int flagWord, int, int,
                    const std::string& layout, bool deferSync)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    Meta m;
    m.layoutText = layout;
    if (!VmxParseLayout(layout, m.layout)) return VmxStat::BadLayout;
    m.maxKeyLength = maxKeyLength;
    m.flagWord = flagWord;
    m.AddLayoutKeys();
    if (!WithinBounds(m)) return VmxStat::BadLayout;
    const std::string base = BaseName(fileName);
    if (OpenInProcess(base) || OpenElsewhere(base)) return VmxStat::FileBusy;
    // The archive's folder, reached with no link on the way: every step
    // below works in it by plain names.
    std::string isd;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &isd, &why);
    if (!folder.valid()) return FolderRefusalStatus(base, why);
    const std::string lockName = ArchiveNameOf(base) + ".ISF";
    // The lock file first: a name that holds a link or a FIFO refuses the
    // creation before anything is replaced. One made here goes again when
    // the creation is refused.
    const bool lockMade = DoorKindOf(folder, lockName) == DoorKind::Missing;
    VmxStatus status = VmxStat::Ok;
    const int lockFd = OpenArchiveLockFile(base, status);
    if (lockFd < 0) return status;
    ::close(lockFd);
    const auto refused = [&](VmxStatus s) {
        if (lockMade) ::unlinkat(folder.fd(), lockName.c_str(), 0);
        return s;
    };

    // Build the new database aside and move it into place, so that a failure
    // leaves no half-made archive under the name.
    const std::string fresh = base + ".ISD.new";
    const std::string freshName = isd + ".new";
    ::unlinkat(folder.fd(), freshName.c_str(), 0);
    ::unlinkat(folder.fd(), (freshName + "-journal").c_str(), 0);
    sqlite3* db = nullptr;
    int rc = OpenConnection(fresh, &db, true);
    int err = db ? sqlite3_system_errno(db) : 0;
    // Written whole aside and forced once before it is used: its making is
    // not forced to the disk, and its journal is kept in memory.
    if (rc == SQLITE_OK && deferSync) rc = Exec(db, "PRAGMA main.synchronous = OFF; PRAGMA main.journal_mode = MEMORY");
    if (rc == SQLITE_OK) {
        rc = CreateSchema(db, m);
        err = sqlite3_system_errno(db);
    }
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(StatusOf(rc, err));
    }
    if (!WriteTextFile(base + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize(), !deferSync)) {
        int e = errno;
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(t_textRefused ? VmxStat::NotAnArchive : StatusOfErrno(e));
    }
    // A journal of a former archive must not touch the new one.
    ::unlinkat(folder.fd(), (isd + "-journal").c_str(), 0);
    // An archive made over an earlier one keeps its group and mode.
    DoorKeepGroupAndMode(folder, freshName, folder, isd);
    if (::renameat(folder.fd(), freshName.c_str(), folder.fd(), isd.c_str()) != 0) {
        int e = errno;
        ::unlinkat(folder.fd(), freshName.c_str(), 0);
        return refused(StatusOfErrno(e));
    }
    return VmxStat::Ok;
}

VmxStatus VmxOpen(const std::string& fileName, int, int, VmxHandle& handle, const std::string&)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    const std::string base = BaseName(fileName);
    std::shared_ptr<OpenFile> file;
    auto it = g_files.find(base);
    if (it != g_files.end()) file = it->second.lock();
    if (!file) {
        if (const VmxStatus plain = PlainDataFile(base); plain != VmxStat::Ok) return plain;
        file = std::make_shared<OpenFile>();
        file->base = base;
        // A refusal of this user's rights names the archive refused.
        const auto failed = [&](VmxStatus status) {
            if (t_rightsRefused) t_rightsRefusedArchive = base;
            return status;
        };
        int rc = OpenConnection(base + ".ISD", &file->db, false);
        if (rc != SQLITE_OK) {
            int e = file->db ? sqlite3_system_errno(file->db) : errno;
            return failed(StatusOf(rc, e));
        }
        int sysErrno = 0;
        rc = CheckedMeta(file->db, base, file->meta, file->schemaVersion, sysErrno);
        if (rc != SQLITE_OK) return failed(StatusOf(rc, sysErrno));
        file->stmts = std::make_unique<StatementCache>(file->db);
        VmxStatus status = VmxStat::Ok;
        file->lockFd = OpenArchiveLockFile(base, status);
        if (file->lockFd < 0) return failed(status);
        // Tells the others this process has the archive open.
        HoldOpenByte(file->lockFd);
        g_files[base] = file;
    }
    handle = g_nextHandle++;
    Handle h;
    h.file = file;
    g_handles.emplace(handle, std::move(h));
    ++file->handles;
    return VmxStat::Ok;
}

VmxStatus VmxClose(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    std::shared_ptr<OpenFile> file = h->file;
    ReleaseHandleLocks(*file, handle);
    --file->handles;
    g_handles.erase(handle);
    if (file.use_count() == 1) g_files.erase(file->base);
    return VmxStat::Ok;
}

VmxStatus VmxKill(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (fileName.empty()) return VmxStat::BadArgument;
    const std::string base = BaseName(fileName);
    if (OpenInProcess(base) || OpenElsewhere(base)) return VmxStat::FileBusy;
    struct stat st {};
    if (::stat((base + ".ISD").c_str(), &st) != 0) {
        if (errno != ENOENT) return StatusOfErrno(errno);
        RemoveArchiveFiles(base);
        return VmxStat::FileMissing;
    }
    if (::unlink((base + ".ISD").c_str()) != 0) return StatusOfErrno(errno);
    RemoveArchiveFiles(base);
    return VmxStat::Ok;
}

VmxStatus VmxDefineKey(const std::string& fileName, int keyNumber, const std::vector<int>& fields, bool deferSync)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (keyNumber <= 0 || fields.empty()) return VmxStat::BadArgument;
    std::shared_ptr<OpenFile> open;
    if (auto it = g_files.find(base); it != g_files.end()) open = it->second.lock();
    if (open && g_group && g_group->schemas.count(open.get())) return VmxStat::GroupError;

    sqlite3* db = open ? open->db : nullptr;
    sqlite3* own = nullptr;
    if (!db) {
        struct stat st {};
        if (::stat((base + ".ISD").c_str(), &st) != 0) return VmxStat::FileMissing;
        int rc = OpenConnection(base + ".ISD", &own, false);
        // An archive written whole aside (see VmxCreate): the key's commit
        // is not forced to the disk, its journal kept in memory.
        if (rc == SQLITE_OK && deferSync)
            rc = Exec(own, "PRAGMA main.synchronous = OFF; PRAGMA main.journal_mode = MEMORY");
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(own);
            return StatusOf(rc);
        }
        db = own;
    }
    auto finish = [&](VmxStatus s) {
        if (own) sqlite3_close_v2(own);
        return s;
    };
    // The descriptor is rewritten with the new key: what stands under its
    // name is refused before the key is added, as at the creation.
    if (!TextFileWritable(base + ".ISM")) return finish(VmxStat::NotAnArchive);
    Meta m;
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return finish(StatusOf(rc, sqlite3_system_errno(db)));
    rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc));
    }
    auto existing = m.keys.find(keyNumber);
    if (existing != m.keys.end()) {
        Exec(db, "ROLLBACK");
        return finish(existing->second.fields == fields ? VmxStat::Ok : VmxStat::BadKeyNumber);
    }
    for (int field : fields) {
        if (field < 1 || field > static_cast<int>(m.layout.size()) ||
            m.layout[static_cast<std::size_t>(field - 1)].type != '$' ||
            m.layout[static_cast<std::size_t>(field - 1)].isArray) {
            Exec(db, "ROLLBACK");
            return finish(VmxStat::BadArgument);
        }
    }
    KeyDef k{keyNumber, fields, "k" + std::to_string(keyNumber)};
    m.keys[keyNumber] = k;
    if (!WithinBounds(m)) {
        Exec(db, "ROLLBACK");
        return finish(VmxStat::BadArgument);
    }
    if (open) open->stmts->Clear();
    rc = Exec(db, "ALTER TABLE r ADD COLUMN " + k.column + " BLOB NOT NULL DEFAULT x''");
    // Fill the new column for the records already there.
    if (rc == SQLITE_OK) {
        sqlite3_stmt* sel = nullptr;
        sqlite3_stmt* upd = nullptr;
        rc = vmxwait::PrepareWaiting(db, "SELECT pk, d FROM r", -1, &sel, nullptr);
        if (rc == SQLITE_OK)
            rc = vmxwait::PrepareWaiting(db, ("UPDATE r SET " + k.column + " = ?2 WHERE pk = ?1").c_str(), -1, &upd, nullptr);
        std::vector<std::string_view> texts;
        while (rc == SQLITE_OK && vmxwait::StepWaiting(sel) == SQLITE_ROW) {
            std::string pk = ColumnBlob(sel, 0), d = ColumnBlob(sel, 1);
            if (!FieldTexts(m.layout, d, texts)) {
                rc = SQLITE_CORRUPT;
                break;
            }
            std::string joined;
            for (int field : fields) joined.append(texts[static_cast<std::size_t>(field - 1)]);
            BindBlob(upd, 1, pk);
            BindBlob(upd, 2, SortKey(joined));
            int r2 = vmxwait::StepWaiting(upd);
            sqlite3_reset(upd);
            if (r2 != SQLITE_DONE) rc = r2;
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
    }
    if (rc == SQLITE_OK)
        rc = Exec(db, "CREATE INDEX i" + std::to_string(keyNumber) + " ON r(" + k.column + ", pk)");
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        rc = vmxwait::PrepareWaiting(db, "UPDATE meta SET v = ?1 WHERE k = 'descriptor'", -1, &s, nullptr);
        std::string text = m.Serialize();
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            rc = vmxwait::StepWaiting(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(s);
    }
    if (rc != SQLITE_OK) {
        int e = sqlite3_system_errno(db);
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc, e));
    }
    rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return finish(StatusOf(rc));
    }
    WriteTextFile(base + ".ISM", "ZUNDO ARCHIVE 1\n" + m.Serialize(), !deferSync);
    if (open) {
        open->meta = m;
        ++open->generation;
    }
    return finish(VmxStat::Ok);
}

VmxStatus VmxFlush(VmxHandle handle)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return FindHandle(handle) ? VmxStat::Ok : VmxStat::BadHandle;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Inside a write: the row of `primaryKey` (`stored` false when there is
// none) and, for each key of `m` in order, whether `values` differs from
// the key value the row holds. A value held as anything but the blob the
// engine writes counts as changed, so that it is written again.
VmxStatus StoredKeyValues(const Exe& ex, const Meta& m, const std::string& primaryKey,
                          const std::vector<std::string>& values, sqlite3_int64& rowid, bool& stored,
                          std::vector<bool>& changed)
{
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT rowid" + KeyColumnList(m) + " FROM " + ex.schema + ".r WHERE pk = ?1", rc);
    if (!s) return StepStatus(ex.db, rc);
    BindKeptBlob(s, 1, primaryKey);
    rc = vmxwait::StepWaiting(s);
    stored = rc == SQLITE_ROW;
    if (stored) {
        rowid = sqlite3_column_int64(s, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int column = static_cast<int>(i + 1);
            if (sqlite3_column_type(s, column) != SQLITE_BLOB) continue;
            const void* held = sqlite3_column_blob(s, column);
            const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(s, column));
            changed[i] = size != values[i].size() || (size > 0 && std::memcmp(held, values[i].data(), size) != 0);
        }
    }
    const int err = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    const int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return err == SQLITE_OK ? VmxStat::Ok : StatusOf(err, sysErr);
}

// Inside a write: the bytes of the record of `primaryKey` written over
// those at `row` when it lies there with each key value of `values`; `done`
// false (nothing written) when it does not.
VmxStatus ReplaceAtRow(const Exe& ex, const Meta& m, VmxRow row, const std::string& primaryKey,
                       const std::string& record, const std::vector<std::string>& values, bool& done)
{
    // Blobs compare by their bytes: a key value held as anything but the
    // blob the engine writes differs, and the search by key writes it again.
    std::string sql = "UPDATE " + ex.schema + ".r SET d = ?2 WHERE rowid = ?1 AND pk = ?3";
    std::size_t i = 0;
    for (const auto& [n, k] : m.keys) sql += " AND " + k.column + " = ?" + std::to_string(4 + i++);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    sqlite3_bind_int64(s, 1, row);
    BindKeptBlob(s, 2, record);
    BindKeptBlob(s, 3, primaryKey);
    for (i = 0; i < values.size(); ++i) BindKeptBlob(s, int(4 + i), values[i]);
    rc = vmxwait::StepWaiting(s);
    const int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    const int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (err != SQLITE_OK) return StatusOf(err, sysErr);
    done = sqlite3_changes(ex.db) == 1;
    return VmxStat::Ok;
}

// The write of VmxPutEncoded and VmxReplaceAt (`row` given), under the
// engine's lock.
VmxStatus PutEncoded(VmxHandle handle, const std::string& primaryKey, const std::string& record, int mode,
                     const VmxRow* row)
{
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    if (mode != VmxMode::Store && mode != VmxMode::Insert && mode != VmxMode::Replace) return VmxStat::BadArgument;
    OpenFile& f = *h->file;
    std::vector<std::string> values;
    if (!KeyValues(f.meta, record, values)) return VmxStat::LayoutMismatch;
    if (const VmxStatus fault = WriteFault(f, primaryKey); fault != VmxStat::Ok) return fault;
    Exe ex = ExecutorFor(f);
    SingleWrite write(ex);
    if (const VmxStatus begun = write.Begin(); begun != VmxStat::Ok) return begun;
    if (const VmxStatus shape = StillOwnShape(f, ex); shape != VmxStat::Ok) return shape;
    ShapeChecked("write", f.base);
    const std::string table = ex.schema + ".r";
    if (row) {
        bool done = false;
        const VmxStatus replaced = ReplaceAtRow(ex, f.meta, *row, primaryKey, record, values, done);
        if (replaced != VmxStat::Ok) return replaced;
        if (done) {
            ++f.generation;
            if (const int committed = write.End(true); committed != SQLITE_OK)
                return StatusOf(committed, write.SysErrno());
            return VmxStat::Ok;
        }
    }
    // A record stored again: its row, and which of its key values change.
    // Only the index entries of those are written again (a record whose
    // keys stay, a price changed, rewrites its row alone); the read and the
    // write lie in one transaction, so what was read is what is replaced.
    sqlite3_int64 rowid = 0;
    bool stored = false;
    std::vector<bool> changed(values.size(), true);
    if (mode != VmxMode::Insert) {
        const VmxStatus found = StoredKeyValues(ex, f.meta, primaryKey, values, rowid, stored, changed);
        if (found != VmxStat::Ok) return found;
        if (!stored && mode == VmxMode::Replace) return VmxStat::KeyMissing;
    }
    std::string sql;
    if (stored) {
        sql = "UPDATE " + table + " SET d = ?2";
        std::size_t i = 0;
        for (const auto& [n, k] : f.meta.keys) {
            if (changed[i]) sql += ", " + k.column + " = ?" + std::to_string(i + 3);
            ++i;
        }
        sql += " WHERE rowid = ?1";
    } else {
        sql = "INSERT INTO " + table + "(pk, d" + KeyColumnList(f.meta) + ") VALUES(?1, ?2";
        for (std::size_t i = 0; i < values.size(); ++i) sql += ", ?" + std::to_string(i + 3);
        sql += ")";
    }
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    if (stored)
        sqlite3_bind_int64(s, 1, rowid);
    else
        BindKeptBlob(s, 1, primaryKey);
    BindKeptBlob(s, 2, record);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!stored || changed[i]) BindKeptBlob(s, static_cast<int>(i + 3), values[i]);
    rc = vmxwait::StepWaiting(s);
    int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    ++f.generation;
    if (err == SQLITE_CONSTRAINT) return VmxStat::DuplicateKey;
    if (err != SQLITE_OK) return StatusOf(err, sysErr);
    if (stored && sqlite3_changes(ex.db) == 0) return VmxStat::KeyMissing;
    if (const int committed = write.End(true); committed != SQLITE_OK) return StatusOf(committed, write.SysErrno());
    return VmxStat::Ok;
}

}  // namespace

VmxStatus VmxPutEncoded(VmxHandle handle, const std::string& primaryKey, const std::string& record, int mode)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return PutEncoded(handle, primaryKey, record, mode, nullptr);
}

VmxStatus VmxReplaceAt(VmxHandle handle, VmxRow row, const std::string& primaryKey, const std::string& record)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return PutEncoded(handle, primaryKey, record, VmxMode::Replace, &row);
}

VmxStatus VmxDelete(VmxHandle handle, const std::string& primaryKey)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    if (const VmxStatus fault = WriteFault(f, primaryKey); fault != VmxStat::Ok) return fault;
    Exe ex = ExecutorFor(f);
    SingleWrite write(ex);
    if (const VmxStatus begun = write.Begin(); begun != VmxStat::Ok) return begun;
    if (const VmxStatus shape = StillOwnShape(f, ex); shape != VmxStat::Ok) return shape;
    ShapeChecked("write", f.base);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("DELETE FROM " + ex.schema + ".r WHERE pk = ?1", rc);
    if (!s) return StepStatus(ex.db, rc);
    BindBlob(s, 1, primaryKey);
    rc = vmxwait::StepWaiting(s);
    int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    int sysErr = sqlite3_system_errno(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    ++f.generation;
    if (err != SQLITE_OK) return StatusOf(err, sysErr);
    if (sqlite3_changes(ex.db) == 0) return VmxStat::NotFound;
    if (const int committed = write.End(true); committed != SQLITE_OK) return StatusOf(committed, write.SysErrno());
    return VmxStat::Ok;
}

// ---------------------------------------------------------------------------
// Atomic groups

VmxStatus VmxBeginGroup(const std::vector<VmxHandle>& handles)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    if (g_group) return VmxStat::GroupError;
    std::vector<std::shared_ptr<OpenFile>> files;
    for (VmxHandle hv : handles) {
        Handle* h = FindHandle(hv);
        if (!h) return VmxStat::BadHandle;
        if (std::find(files.begin(), files.end(), h->file) == files.end()) files.push_back(h->file);
    }
    if (files.empty() || files.size() > 11) return VmxStat::GroupError;
    // A fixed order of the archives, so that two workstations take their
    // write locks in the same order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->base < b->base; });

    auto g = std::make_unique<Group>();
    int rc = SQLITE_OK;
    if (files.size() == 1 && files[0]->groupDb) {
        // The archive's own group connection, kept since its last group.
        g->db = files[0]->groupDb;
        files[0]->groupDb = nullptr;
        g->schemas[files[0].get()] = "main";
    } else {
        rc = OpenConnection(files[0]->base + ".ISD", &g->db, false);
        if (rc != SQLITE_OK) {
            int e = g->db ? sqlite3_system_errno(g->db) : 0;
            sqlite3_close_v2(g->db);
            return StatusOf(rc, e);
        }
        g->schemas[files[0].get()] = "main";
        rc = Exec(g->db, LargeCacheSql("main"));
        if (rc == SQLITE_OK && files[0]->deferSync) rc = Exec(g->db, "PRAGMA main.synchronous = OFF");
        // Alone in its group, such an archive keeps its group's journal in
        // memory too, and its connection's cache is that of VmxDeferSync.
        if (rc == SQLITE_OK && files[0]->deferSync && files.size() == 1)
            rc = Exec(g->db, "PRAGMA main.journal_mode = MEMORY; " + DeferredCacheSql());
    }
    for (std::size_t i = 1; i < files.size() && rc == SQLITE_OK; ++i) {
        std::string schema = "a" + std::to_string(i);
        sqlite3_stmt* s = nullptr;
        rc = vmxwait::PrepareWaiting(g->db, ("ATTACH DATABASE ?1 AS " + schema).c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            std::string path = files[i]->base + ".ISD";
            sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            rc = vmxwait::StepWaiting(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(g->db);
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_OK) rc = Exec(g->db, LargeCacheSql(schema));
        if (rc == SQLITE_OK && files[i]->deferSync) rc = Exec(g->db, "PRAGMA " + schema + ".synchronous = OFF");
        g->schemas[files[i].get()] = schema;
    }
    if (rc == SQLITE_OK) rc = Exec(g->db, "BEGIN IMMEDIATE");
    // Each archive's schema as it stands under the group's write locks.
    for (std::size_t i = 0; i < files.size() && rc == SQLITE_OK; ++i) {
        const VmxStatus shape = StillOwnShape(*files[i], Exe{g->db, nullptr, g->schemas[files[i].get()]}, true);
        if (shape != VmxStat::Ok) {
            Exec(g->db, "ROLLBACK");
            sqlite3_close_v2(g->db);
            return shape;
        }
    }
    if (rc != SQLITE_OK) {
        int e = sqlite3_system_errno(g->db);
        sqlite3_close_v2(g->db);
        return StatusOf(rc, e);
    }
    g->stmts = std::make_unique<StatementCache>(g->db);
    for (auto& f : files) ++f->generation;
    g->files = std::move(files);
    g_group = std::move(g);
    return VmxStat::Ok;
}

VmxStatus VmxCommitGroup()
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    if (!g_group) return VmxStat::GroupError;
    g_group->stmts->Clear();
    int rc = Exec(g_group->db, "COMMIT");
    if (rc != SQLITE_OK) {
        VmxStatus s = StatusOf(rc, sqlite3_system_errno(g_group->db));
        DoRollbackGroup();
        return s;
    }
    for (auto& f : g_group->files) {
        ++f->generation;
        // While it defers its commits, the system is told to start writing
        // its data file back, so that the one forced write at the end finds
        // little left to write: through the descriptor SQLite holds (one of
        // the engine's own, closed, would let go of SQLite's locks on it).
        // Started, not awaited: an error shows when the file is forced.
        if (f->deferSync)
            if (const int fd = EngineFileDescriptor(f->db, "main"); fd >= 0)
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    g_group->stmts.reset();
    if (g_group->files.size() == 1 && g_group->files[0]->deferSync && !g_group->files[0]->groupDb)
        g_group->files[0]->groupDb = g_group->db;  // kept for its next group
    else
        sqlite3_close_v2(g_group->db);
    g_group.reset();
    return VmxStat::Ok;
}

VmxStatus VmxRollbackGroup()
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    const TellWhenFree tell;
    std::lock_guard lock(g_mutex);
    return DoRollbackGroup();
}

bool VmxInGroup()
{
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_group);
}

VmxGroup::VmxGroup(std::initializer_list<VmxHandle> handles) : VmxGroup(std::vector<VmxHandle>(handles)) {}

VmxGroup::VmxGroup(const std::vector<VmxHandle>& handles)
    : m_status(VmxBeginGroup(handles)), m_open(m_status == VmxStat::Ok)
{
}

VmxGroup::~VmxGroup()
{
    if (m_open) VmxRollbackGroup();
}

VmxStatus VmxGroup::Commit()
{
    if (!m_open) return m_status == VmxStat::Ok ? VmxStat::GroupError : m_status;
    m_open = false;
    return VmxCommitGroup();
}

void VmxGroup::Rollback()
{
    if (!m_open) return;
    m_open = false;
    VmxRollbackGroup();
}

// ---------------------------------------------------------------------------
// Administration

VmxStatus VmxInfo(VmxHandle handle, VmxArchiveInfo& info)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    info.layout = f.meta.layoutText;
    info.maxKeyLength = f.meta.maxKeyLength;
    info.flagWord = f.meta.flagWord;
    Exe ex = ExecutorFor(f);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT count(*) FROM " + ex.schema + ".r", rc);
    if (!s) return StepStatus(ex.db, rc);
    rc = vmxwait::StepWaiting(s);
    info.recordCount = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW ? VmxStat::Ok : StepStatus(ex.db, rc);
}

std::size_t VmxKeptStatements(VmxHandle handle)
{
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return 0;
    const Exe ex = ExecutorFor(*h->file);
    std::size_t kept = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(ex.db, nullptr); s; s = sqlite3_next_stmt(ex.db, s)) ++kept;
    return kept;
}

VmxStatus VmxCommittedWrites(const std::string& fileName, long long& count)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    count = -1;
    const std::string base = BaseName(fileName);
    // An archive this process has open is read through the descriptor SQLite
    // holds: one of the engine's own, closed, would let go of every lock of
    // SQLite on the file (a group's write lock among them).
    std::shared_ptr<OpenFile> open;
    if (const auto it = g_files.find(base); it != g_files.end()) open = it->second.lock();
    int fd = open ? EngineFileDescriptor(open->db, "main") : -1;
    const bool lent = fd >= 0;
    if (!lent) {
        // Through the door: a link, a FIFO or a device under the name is
        // refused unopened, never waited on.
        std::string name;
        DoorRefusal why;
        const DoorFolder folder = DoorOpenPathFolder(base + ".ISD", &name, &why);
        if (!folder.valid()) return FolderRefusalStatus(base, why);
        fd = DoorOpenFile(folder, name, O_RDONLY, &why);
        if (fd < 0) {
            if (why.fault == DoorFault::Missing) return VmxStat::FileMissing;
            if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile)
                return StatusOf(RefuseArchive(base, "il suo file " + ArchiveNameOf(base) + ".ISD non è un file normale"));
            return StatusOfErrno(why.error ? why.error : EIO);
        }
    }
    // The database header's file change counter (bytes 24 to 27, big-endian),
    // which every commit in rollback-journal mode advances.
    unsigned char b[4] = {};
    const ssize_t n = ::pread(fd, b, sizeof b, 24);
    if (!lent) ::close(fd);
    if (n == 0) {
        count = 0;  // an empty file: nothing ever committed
        return VmxStat::Ok;
    }
    if (n != ssize_t(sizeof b)) return VmxStat::DiskError;
    count = (static_cast<long long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return VmxStat::Ok;
}

void VmxSetWriteFaultHook(std::function<VmxStatus(const std::string& archive, const std::string& primaryKey)> hook)
{
    std::lock_guard lock(g_mutex);
    g_writeFaultHook = std::move(hook);
}

void VmxSetShapeCheckedHook(std::function<void(const char* step, const std::string& archive)> hook)
{
    std::lock_guard lock(g_mutex);
    g_shapeCheckedHook = std::move(hook);
}

bool VmxIsOpen(const std::string& fileName)
{
    std::lock_guard lock(g_mutex);
    return OpenInProcess(BaseName(fileName));
}

bool VmxTakeRightsRefused(std::string* archive)
{
    std::string known = std::exchange(t_rightsRefusedArchive, std::string());
    if (archive) *archive = std::move(known);
    return std::exchange(t_rightsRefused, false);
}

std::vector<std::string> VmxOpenArchives()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::string> open;
    for (const auto& [base, file] : g_files)
        if (!file.expired()) open.push_back(base);
    return open;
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

VmxStatus VmxCheckArchive(const std::string& fileName)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    const std::string base = BaseName(fileName);
    if (const VmxStatus plain = PlainDataFile(base); plain != VmxStat::Ok) return plain;
    sqlite3* db = nullptr;
    int rc = OpenConnection(base + ".ISD", &db, false, SQLITE_OPEN_READONLY);
    Meta m;
    if (rc == SQLITE_OK) rc = ReadMeta(db, base, m);
    if (rc != SQLITE_OK && db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) {
        // A rollback journal stands beside it that no writer holds: a
        // writer killed in its commit (the archive's own, when it is one).
        // Only a connection that may write rolls it back, as every opening
        // of the archive would: the file is then read as it stood before
        // that commit, and told apart by what it holds.
        sqlite3_close_v2(db);
        db = nullptr;
        rc = OpenConnection(base + ".ISD", &db, false);
        if (rc == SQLITE_OK) rc = ReadMeta(db, base, m);
    }
    const VmxStatus s = StatusOf(rc, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close_v2(db);
    return s;
}

int VmxOpenLockFile(const std::string& path, bool readOnlyWhenDenied, int& error, bool& notPlain)
{
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    error = 0;
    notPlain = false;
    // Its folder reached with no link on the way; what stands under its
    // name is looked at before it is opened: a FIFO is never opened.
    std::string name;
    DoorRefusal why;
    const DoorFolder folder = DoorOpenPathFolder(path, &name, &why);
    if (!folder.valid()) {
        error = why.fault == DoorFault::Link ? ELOOP : why.fault == DoorFault::Missing ? ENOENT
                                                                                        : why.error ? why.error : EIO;
        notPlain = why.fault == DoorFault::Link;
        return -1;
    }
    const DoorKind kind = DoorKindOf(folder, name);
    if (kind != DoorKind::Missing && kind != DoorKind::File) {
        error = kind == DoorKind::Link ? ELOOP : EINVAL;
        notPlain = true;
        return -1;
    }
    // Made here (then, in a group's folder, the group's whatever the
    // umask), or opened as it stands.
    int fd = -1;
    for (int tries = 0; tries < 4 && fd < 0; ++tries) {
        fd = ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
        if (fd >= 0) {
            DoorOpenToGroupIn(fd, folder.fd(), 0666);
            break;
        }
        if (errno != EEXIST) break;
        fd = ::openat(folder.fd(), name.c_str(), O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES && readOnlyWhenDenied)
            fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | kFlags);
        if (fd >= 0 || errno != ENOENT) break;
    }
    if (fd < 0) {
        error = errno;
        // A symbolic link answers ELOOP, a folder EISDIR.
        notPlain = error == ELOOP || error == EISDIR;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        notPlain = true;
        ::close(fd);
        return -1;
    }
    // A plain file: its reads and writes wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
