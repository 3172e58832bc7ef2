// The engine's reads in the order of a key: a find, the steps of a walk
// served from records read ahead, the walks of many records
// (VmxWalkRecords) and the scans of a whole archive (VmxScan).
//
// Walks are positioned by values (key value and primary key of the record read
// last, or of the key searched), so a walk survives the deletion of the record
// just read and a failed find leaves the walk where the key would stand.
#include "isam/vmx_walk.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_wait.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

using namespace vmxengine;

namespace vmxengine {

// Writes the text a sort key was made of over `out`.
void AssignTextOfSortKey(std::string& out, const std::string& sk)
{
    const auto z = sk.find('\0');
    if (z == std::string::npos) out = sk;
    else out.assign(sk, z + 1, std::string::npos);
}

// How long records read ahead stay valid for a walk when nothing was written
// in this process meanwhile; a change made by another workstation is seen by
// the next read after that.
constexpr auto kReadAheadLifetime = std::chrono::milliseconds(50);
constexpr int kMaxBatch = 256;

// Writes a blob column over `out`, keeping its memory.
void AssignBlob(std::string& out, sqlite3_stmt* s, int i)
{
    const void* p = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    if (p) out.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
    else out.clear();
}

// Runs a prepared statement to the end, adding rows of (pk, d[, sk]) to
// `rows`; without a sort key column, the sort key is the primary key.
int Collect(sqlite3_stmt* s, RowBuffer& rows, bool withSk)
{
    int rc;
    while ((rc = vmxwait::StepWaiting(s)) == SQLITE_ROW) {
        Row& r = rows.Append();
        AssignBlob(r.pk, s, 0);
        AssignBlob(r.d, s, 1);
        if (withSk) AssignBlob(r.sk, s, 2);
        else r.sk = r.pk;
    }
    int err = sqlite3_errcode(sqlite3_db_handle(s));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE ? SQLITE_OK : err;
}

// Fetches up to `limit` rows that follow (op Next) or precede (op Previous)
// the cursor in the order of key `key`.
VmxStatus FetchWalk(OpenFile& f, const Cursor& c, int key, int op, int limit, RowBuffer& rows)
{
    Exe ex = ExecutorFor(f);
    const bool next = op == VmxOp::Next;
    std::string sql;
    const std::string table = ex.schema + ".r";
    bool start = c.state == Cursor::BeforeFirst;
    if (!next && start) return VmxStat::Ok;  // nothing before the first record
    if (key == 0) {
        sql = "SELECT pk, d FROM " + table + (start ? "" : next ? " WHERE pk > ?1" : " WHERE pk < ?1") +
              " ORDER BY pk" + (next ? "" : " DESC") + " LIMIT ?3";
    } else {
        const std::string& col = KeyOf(f, key)->column;
        sql = "SELECT pk, d, " + col + " FROM " + table +
              (start ? "" : next ? " WHERE (" + col + ", pk) > (?2, ?1)" : " WHERE (" + col + ", pk) < (?2, ?1)") +
              " ORDER BY " + col + (next ? ", pk" : " DESC, pk DESC") + " LIMIT ?3";
    }
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    if (!start) {
        BindBlob(s, 1, c.pk);
        if (key != 0) BindBlob(s, 2, c.sk);
    }
    sqlite3_bind_int(s, 3, limit);
    rc = Collect(s, rows, key != 0);
    if (rc != SQLITE_OK) return StepStatus(ex.db, rc);
    return VmxStat::Ok;
}

// Moves a cursor that stands on a record of another key order onto `key`.
VmxStatus Reposition(OpenFile& f, Cursor& c, int key)
{
    if (c.key == key || c.state == Cursor::BeforeFirst) {
        c.key = key;
        return VmxStat::Ok;
    }
    if (c.state == Cursor::Between) {  // a missed find on another key: start over
        c = Cursor{};
        c.key = key;
        return VmxStat::Ok;
    }
    if (key == 0) {
        c.sk.clear();
        c.key = 0;
        return VmxStat::Ok;
    }
    Exe ex = ExecutorFor(f);
    const std::string& col = KeyOf(f, key)->column;
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT " + col + " FROM " + ex.schema + ".r WHERE pk = ?1", rc);
    if (!s) return StepStatus(ex.db, rc);
    BindBlob(s, 1, c.pk);
    rc = vmxwait::StepWaiting(s);
    if (rc == SQLITE_ROW) {
        c.sk = ColumnBlob(s, 0);
        c.key = key;
    } else {
        c = Cursor{};  // the record read last is gone: from the first record on
        c.key = key;
    }
    int err = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return err == SQLITE_OK ? VmxStat::Ok : StepStatus(ex.db, err);
}

void DropReadAhead(Handle& h)
{
    h.ahead.Clear();
    h.aheadEnd = false;
    h.aheadKey = -1;
}

}  // namespace vmxengine

VmxStatus VmxBOF(VmxHandle handle, int keyNumber)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    if (keyNumber != 0 && !KeyOf(*h->file, keyNumber)) return VmxStat::BadKeyNumber;
    h->cursor = Cursor{};
    h->cursor.key = keyNumber;
    DropReadAhead(*h);
    h->batch = 4;
    return VmxStat::Ok;
}

VmxStatus VmxGetEncoded(VmxHandle handle, int keyNumber, int operation, std::string& key,
                        std::string& key2, std::string& primaryKey, std::string& record)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    const KeyDef* kd = keyNumber == 0 ? nullptr : KeyOf(f, keyNumber);
    if (keyNumber != 0 && !kd) return VmxStat::BadKeyNumber;

    if (operation == VmxOp::Find || operation == VmxOp::Find0) {
        DropReadAhead(*h);
        h->batch = 4;
        Exe ex = ExecutorFor(f);
        std::string sk = keyNumber == 0 ? key : SortKey(key);
        std::string sql = keyNumber == 0
                              ? "SELECT pk, d FROM " + ex.schema + ".r WHERE pk = ?1"
                              : "SELECT pk, d FROM " + ex.schema + ".r WHERE " + kd->column +
                                    " = ?1 ORDER BY pk LIMIT 1";
        int rc;
        sqlite3_stmt* s = ex.stmts->Get(sql, rc);
        if (!s) return StepStatus(ex.db, rc);
        BindBlob(s, 1, sk);
        // The row found passes through the read-ahead rows, emptied above.
        RowBuffer& rows = h->ahead;
        rc = Collect(s, rows, false);
        if (rc != SQLITE_OK) {
            rows.Clear();
            return StepStatus(ex.db, rc);
        }
        h->cursor.key = keyNumber;
        h->cursor.sk = sk;
        if (rows.count == 0) {
            h->cursor.state = Cursor::Between;
            h->cursor.pk = keyNumber == 0 ? key : std::string();
            return VmxStat::NotFound;
        }
        const Row& found = rows.rows[0];
        h->cursor.state = Cursor::On;
        h->cursor.pk = found.pk;
        primaryKey = found.pk;
        record = found.d;
        rows.Clear();
        key2.clear();
        return VmxStat::Ok;
    }

    if (operation != VmxOp::Next && operation != VmxOp::Previous) return VmxStat::BadArgument;

    // Serve the walk from the records read ahead while they are valid.
    const auto now = std::chrono::steady_clock::now();
    bool usable = h->aheadKey == keyNumber && h->aheadOp == operation &&
                  h->aheadGeneration == f.generation && now - h->aheadTime < kReadAheadLifetime &&
                  h->cursor.key == keyNumber;
    if (!usable) {
        if (h->aheadKey >= 0) h->batch = 1;  // dropped by a write or by time: start small again
        DropReadAhead(*h);
    } else if (!h->ahead.Pending() && h->aheadEnd) {
        return VmxStat::NotFound;
    }
    if (!h->ahead.Pending()) {
        if (usable) h->batch = std::min(h->batch * 2, kMaxBatch);
        VmxStatus st = Reposition(f, h->cursor, keyNumber);
        if (st != VmxStat::Ok) return st;
        h->ahead.Clear();  // the next batch writes over the rows of the last one
        st = FetchWalk(f, h->cursor, keyNumber, operation, h->batch, h->ahead);
        if (st != VmxStat::Ok) {
            h->ahead.Clear();
            return st;
        }
        h->aheadEnd = static_cast<int>(h->ahead.count) < h->batch;
        h->aheadKey = keyNumber;
        h->aheadOp = operation;
        h->aheadGeneration = f.generation;
        h->aheadTime = now;
        if (!h->ahead.Pending()) return VmxStat::NotFound;  // cursor stays where it was
    }
    // Copied out rather than moved: the row's memory serves the next batch,
    // the caller's strings keep theirs.
    const Row& r = h->ahead.rows[h->ahead.next++];
    h->cursor.state = Cursor::On;
    h->cursor.key = keyNumber;
    h->cursor.pk = r.pk;
    h->cursor.sk = r.sk;
    if (keyNumber == 0) key = r.pk;
    else AssignTextOfSortKey(key, r.sk);
    key2.clear();
    primaryKey = r.pk;
    record = r.d;
    return VmxStat::Ok;
}

namespace {

// The page cache a scan reads through, in KiB: SQLite's own default.
constexpr long long kScanCacheKiB = 2000;

// One number a pragma answers; `fallback` when it answers none.
long long PragmaNumber(sqlite3* db, const std::string& sql, long long fallback)
{
    sqlite3_stmt* q = nullptr;
    long long value = fallback;
    if (vmxwait::PrepareWaiting(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && vmxwait::StepWaiting(q) == SQLITE_ROW)
        value = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return value;
}

// A scan passes over every page of the records once and needs none of them
// again. In a connection whose cache would hold the whole archive (a
// group's), each page would be allocated afresh, which costs more than
// reading it: for the scan the cache is held to SQLite's default size, so
// that the pages it has passed are used again for the next ones, and it is
// set back as it was once the scan is over. The pages the group has written
// stay in memory as before: none is written out to the file early for the
// scan (the threshold of such writes stays at the size the cache had), and
// once the scan is over that threshold follows the cache's size again, as
// it does on a connection that never set it.
class ScanCache {
public:
    explicit ScanCache(const Exe& ex) : m_db(ex.db), m_schema(ex.schema)
    {
        const std::string pragma = "PRAGMA " + m_schema + ".";
        m_setting = PragmaNumber(m_db, pragma + "cache_size", 0);
        const long long kib =
            m_setting < 0 ? -m_setting : m_setting * PragmaNumber(m_db, pragma + "page_size", 0) / 1024;
        if (kib <= kScanCacheKiB) return;
        // The pages the cache may hold before it writes any out.
        const long long spill = PragmaNumber(m_db, pragma + "cache_spill", 0);
        if (spill <= 0) return;  // no early writes to keep away
        m_held = Exec(m_db, pragma + "cache_spill = " + std::to_string(spill)) == SQLITE_OK &&
                 Exec(m_db, pragma + "cache_size = -" + std::to_string(kScanCacheKiB)) == SQLITE_OK;
        if (!m_held) Restore();
    }
    ~ScanCache()
    {
        if (m_held) Restore();
    }
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

private:
    void Restore()
    {
        const std::string pragma = "PRAGMA " + m_schema + ".";
        Exec(m_db, pragma + "cache_size = " + std::to_string(m_setting));
        Exec(m_db, pragma + "cache_spill = 1");
    }

    sqlite3* m_db;
    std::string m_schema;
    long long m_setting = 0;
    bool m_held = false;
};

}  // namespace

VmxStatus VmxScan(VmxHandle handle, const std::function<bool(std::string_view record)>& visit)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    Exe ex = ExecutorFor(*h->file);
    int rc;
    sqlite3_stmt* s = ex.stmts->Get("SELECT d FROM " + ex.schema + ".r", rc);
    if (!s) return StepStatus(ex.db, rc);
    const ScanCache cache(ex);
    while ((rc = vmxwait::StepWaiting(s)) == SQLITE_ROW) {
        const char* data = static_cast<const char*>(sqlite3_column_blob(s, 0));
        const int size = sqlite3_column_bytes(s, 0);
        if (!visit(std::string_view(data ? data : "", data ? std::size_t(size) : 0))) {
            rc = SQLITE_DONE;
            break;
        }
    }
    const int err = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(ex.db);
    sqlite3_reset(s);
    return err == SQLITE_OK ? VmxStat::Ok : StepStatus(ex.db, err);
}

namespace {

// A record's bytes through a blob handle of its row, kept from row to row.
class BlobRecordBytes final : public VmxRecordBytes {
public:
    BlobRecordBytes(sqlite3* db, const std::string& schema) : m_db(db), m_schema(schema) {}
    ~BlobRecordBytes() override
    {
        if (m_blob) sqlite3_blob_close(m_blob);
    }

    int MoveTo(sqlite3_int64 rowid)
    {
        const int rc = m_blob ? sqlite3_blob_reopen(m_blob, rowid)
                              : sqlite3_blob_open(m_db, m_schema.c_str(), "r", "d", rowid, 0, &m_blob);
        if (rc != SQLITE_OK) {
            if (m_blob) sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            return rc;
        }
        m_size = std::size_t(sqlite3_blob_bytes(m_blob));
        return SQLITE_OK;
    }

    std::size_t Size() const override { return m_size; }

    bool Read(std::size_t offset, std::size_t n, char* out) override
    {
        if (offset > m_size || n > m_size - offset || m_rc != SQLITE_OK) return false;
        if (n == 0) return true;
        m_rc = sqlite3_blob_read(m_blob, out, int(n), int(offset));
        return m_rc == SQLITE_OK;
    }

    int ReadStatus() const { return m_rc; }

private:
    sqlite3* m_db;
    std::string m_schema;
    sqlite3_blob* m_blob = nullptr;
    std::size_t m_size = 0;
    int m_rc = SQLITE_OK;
};

// A record's bytes read whole with its row, for small records: a blob
// handle's seek costs more than the record.
class RowRecordBytes final : public VmxRecordBytes {
public:
    void Set(const void* data, int size)
    {
        m_data = static_cast<const char*>(data);
        m_size = data ? std::size_t(size) : 0;
    }
    std::size_t Size() const override { return m_size; }
    bool Read(std::size_t offset, std::size_t n, char* out) override
    {
        if (offset > m_size || n > m_size - offset) return false;
        if (n > 0) std::memcpy(out, m_data + offset, n);
        return true;
    }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace

VmxStatus VmxWalkRecords(VmxHandle handle, int keyNumber, VmxWalkFrom& at,
                         const std::function<bool(const std::string& primaryKey, VmxRecordBytes& record)>& visit,
                         VmxWalkRead read)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    Handle* h = FindHandle(handle);
    if (!h) return VmxStat::BadHandle;
    OpenFile& f = *h->file;
    const KeyDef* kd = keyNumber == 0 ? nullptr : KeyOf(f, keyNumber);
    if (keyNumber != 0 && !kd) return VmxStat::BadKeyNumber;
    Exe ex = ExecutorFor(f);
    // Read as asked, the rows come through the key's index alone (it holds
    // the key, the primary key and the row id) and each record is then read
    // through its row as far as `visit` asks; read whole, with its row.
    const bool whole = read == VmxWalkRead::Whole;
    const std::string first = whole ? "SELECT d, pk, " : "SELECT rowid, pk, ";
    const std::string last = whole ? ", rowid" : "";
    const int rowColumn = whole ? 3 : 0;
    const std::string table = ex.schema + ".r";
    std::string sql;
    if (keyNumber == 0)
        sql = first + "pk" + last + " FROM " + table + (at.resume ? " WHERE pk > ?1" : " WHERE pk >= ?1") +
              " ORDER BY pk";
    else
        sql = first + kd->column + last + " FROM " + table +
              (at.resume ? " WHERE (" + kd->column + ", pk) > (?2, ?1)" : " WHERE " + kd->column + " >= ?2") +
              " ORDER BY " + kd->column + ", pk";
    int rc;
    sqlite3_stmt* s = ex.stmts->Get(sql, rc);
    if (!s) return StepStatus(ex.db, rc);
    std::string start;
    if (at.resume) {
        BindBlob(s, 1, at.primaryKey);
        if (keyNumber != 0) BindBlob(s, 2, at.sortKey);
    } else if (keyNumber == 0) {
        start = at.from;
        BindBlob(s, 1, start);
    } else {
        start = SortKey(at.from);
        BindBlob(s, 2, start);
    }
    BlobRecordBytes bytes(ex.db, ex.schema);
    RowRecordBytes row;
    int err = SQLITE_OK;
    while ((rc = vmxwait::StepWaiting(s)) == SQLITE_ROW) {
        AssignBlob(at.primaryKey, s, 1);
        AssignBlob(at.sortKey, s, 2);
        at.row = sqlite3_column_int64(s, rowColumn);
        at.resume = true;
        if (whole) {
            row.Set(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0));
            if (!visit(at.primaryKey, row)) break;
            continue;
        }
        err = bytes.MoveTo(at.row);
        if (err != SQLITE_OK) break;
        const bool more = visit(at.primaryKey, bytes);
        err = bytes.ReadStatus();
        if (err != SQLITE_OK || !more) break;
    }
    if (err == SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) err = sqlite3_errcode(ex.db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return err == SQLITE_OK ? VmxStat::Ok : StepStatus(ex.db, err);
}
