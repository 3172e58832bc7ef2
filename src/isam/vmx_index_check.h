#pragma once
// The check of an archive's indexes against its records, each walked once
// in its order: what SQLite's integrity check proves by looking every
// record up in every index (a search per record and index), proved here by
// sums over sequential walks.
#include <sqlite3.h>

#include <functional>

// For every table of the database open on `db` that has indexes: every
// entry each index must hold for the records (the index's columns and the
// record's rowid) and every entry it holds are each summed into a digest
// (two 64-bit sums of two hashes of the entry) and counted, and the two
// compared; each index is walked in its order, which is checked entry by
// entry (a unique index's keys strictly rising). `moved(done, total)` is
// told the entries walked so far, out of about `total` (`records` records
// of the largest table, once for the table and once for each of its
// indexes), each few thousand. SQLITE_OK when every index holds exactly its
// records' entries in order (values ordered as SQLite orders them, an
// integer against a real exactly); SQLITE_CORRUPT when one does not, or when
// a row of the schema is not in the shape SQLite writes (a table's row whose
// type reads "tablE" is damage, not a table to pass over); SQLITE_NOTFOUND
// when the database holds what this check does not read (an index on an
// expression, a partial or descending one, another collation than BINARY,
// a table without rowid, a virtual table): the full integrity check must be made instead;
// another SQLite error when the walk failed.
int VmxIndexesAgree(sqlite3* db, long long records, const std::function<void(long long done, long long total)>& moved);
