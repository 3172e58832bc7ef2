#pragma once
// Database files the program did not necessarily write itself (an archive
// restored from a backup or found in a shared data folder, the point-of-sale
// component's database) are read as input anyone could have written: their
// connections run none of the code a schema may carry, and what their
// schema holds is compared with what the program expects before they are
// used. The engine checks its archives with these; the point-of-sale
// hand-off checks its database.

#include <sqlite3.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// SQLite's settings for a file that may come from elsewhere: the defensive
// mode (no writes to the schema, no page-level tricks) and an untrusted
// schema (no function with side effects runs from a view, a trigger or an
// index of the file).
void DefendConnection(sqlite3* db);

// One object of a database's schema, as sqlite_master lists it.
struct SchemaObject {
    std::string type;                // "table", "index", "view", "trigger"
    std::string name;
    std::string table;               // the table it belongs to
    std::optional<std::string> sql;  // none for SQLite's own indexes
};

// Reads every object of the schema `schema` (a database of the connection:
// "main", or the name it is attached under) into `objects`; an SQLite
// result code (SQLITE_OK on success).
int ReadSchemaObjects(sqlite3* db, std::vector<SchemaObject>& objects, const std::string& schema = "main");

// The schema's version (SQLite's schema cookie, which every change of the
// schema advances) into `version`; an SQLite result code.
int SchemaVersion(sqlite3* db, const std::string& schema, long long& version);

// How an object the program does not expect is named to the operator:
// "un trigger «x»", "una vista «r»", "una tabella «t» in più", "un indice
// «i» in più".
std::string UnexpectedObjectText(const SchemaObject& object);

// What `db` holds besides the tables named in `tables` and the indexes SQLite
// makes for their unique columns: "" when nothing, else what it contains
// ("un trigger «x»"...), the first found. `rc` receives the result code of
// the reading (a file that is no database fails there).
std::string ObjectsBeyondTables(sqlite3* db, std::initializer_list<std::string_view> tables, int& rc);

// True for an index SQLite makes itself for a unique column of `table`
// ("sqlite_autoindex_<table>_<n>", without text).
bool IsOwnIndexOf(const SchemaObject& object, std::string_view table);
