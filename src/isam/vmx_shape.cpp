/*
 * Prepares an SQLite connection for a file of unknown origin and reports what its schema holds.
 * The rows of sqlite_master are read into SchemaObject values, and ObjectsBeyondTables passes them
 * through the name and index tests until one fits no expected table, which is then worded for the
 * operator. Statements are prepared and stepped through vmxwait, and failures come back as SQLite
 * result codes.
 */
#include "isam/vmx_shape.h"
#include "isam/vmx_wait.h"

#include <algorithm>

void DefendConnection(sqlite3* db)
{
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

int ReadSchemaObjects(sqlite3* db, std::vector<SchemaObject>& objects, const std::string& schema)
{
    objects.clear();
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT type, name, tbl_name, sql FROM \"" + schema + "\".sqlite_master ORDER BY rowid";
    int rc = vmxwait::PrepareWaiting(db, sql.c_str(), -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    // The text is fetched before its byte count, so the count is that of the UTF-8 form; a NULL
    // column becomes an empty string.
    auto text = [s](int column) {
        const unsigned char* t = sqlite3_column_text(s, column);
        return t ? std::string(reinterpret_cast<const char*>(t), std::size_t(sqlite3_column_bytes(s, column)))
                 : std::string();
    };
    while ((rc = vmxwait::StepWaiting(s)) == SQLITE_ROW) {
        SchemaObject o;
        o.type = text(0);
        o.name = text(1);
        o.table = text(2);
        // NULL stays distinct from empty text because IsOwnIndexOf accepts only an index without
        // any sql.
        if (sqlite3_column_type(s, 3) != SQLITE_NULL) o.sql = text(3);
        objects.push_back(std::move(o));
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SchemaVersion(sqlite3* db, const std::string& schema, long long& version)
{
    sqlite3_stmt* s = nullptr;
    const std::string sql = "PRAGMA \"" + schema + "\".schema_version";
    int rc = vmxwait::PrepareWaiting(db, sql.c_str(), -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = vmxwait::StepWaiting(s);
    if (rc == SQLITE_ROW) version = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

std::string UnexpectedObjectText(const SchemaObject& object)
{
    const std::string quoted = "«" + object.name + "»";
    if (object.type == "trigger") return "un trigger " + quoted;
    if (object.type == "view") return "una vista " + quoted;
    if (object.type == "table") return "una tabella " + quoted + " in più";
    if (object.type == "index") return "un indice " + quoted + " in più";
    return "un oggetto " + quoted + " di tipo «" + object.type + "»";
}

bool IsOwnIndexOf(const SchemaObject& object, std::string_view table)
{
    const std::string prefix = "sqlite_autoindex_" + std::string(table) + "_";
    if (object.type != "index" || object.sql || object.table != table) return false;
    // For table "T", "sqlite_autoindex_T_1" passes, while "sqlite_autoindex_T_" fails here for
    // want of a number and "sqlite_autoindex_T_1x" fails the digit test below.
    if (object.name.size() <= prefix.size() || object.name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(object.name.begin() + std::ptrdiff_t(prefix.size()), object.name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// SQLite's names compare without regard to the case of ASCII letters.
bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

// An empty result also comes back when the reading fails, so `rc` must be looked at first. An
// expected table that is absent is not reported.
std::string ObjectsBeyondTables(sqlite3* db, std::initializer_list<std::string_view> tables, int& rc)
{
    std::vector<SchemaObject> objects;
    rc = ReadSchemaObjects(db, objects);
    if (rc != SQLITE_OK) return {};
    for (const SchemaObject& o : objects) {
        const bool expected = std::any_of(tables.begin(), tables.end(), [&o](std::string_view t) {
            // The index is tested against its own table's spelling, since IsOwnIndexOf compares
            // exactly; SameName then matches that table to the expected one whatever the case.
            return (o.type == "table" && SameName(o.name, t) && SameName(o.table, t)) || IsOwnIndexOf(o, o.table) &&
                   SameName(o.table, t);
        });
        if (!expected) return UnexpectedObjectText(o);
    }
    return {};
}
