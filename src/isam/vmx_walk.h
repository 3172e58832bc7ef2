#pragma once
// The engine's reads in the order of a key (isam/vmx_walk.cpp): what the
// rest of the engine may use of them. Their calls are declared in
// isam/vmx.h (VmxBOF, VmxGetEncoded, VmxWalkRecords, VmxScan).

#include <sqlite3.h>

#include <string>

namespace vmxengine {

struct Handle;
struct RowBuffer;

// Writes the text a sort key was made of over `out`.
void AssignTextOfSortKey(std::string& out, const std::string& sk);

// Writes a blob column over `out`, keeping its memory.
void AssignBlob(std::string& out, sqlite3_stmt* s, int i);

// Runs a prepared statement to the end, adding rows of (pk, d[, sk]) to
// `rows`; without a sort key column, the sort key is the primary key.
int Collect(sqlite3_stmt* s, RowBuffer& rows, bool withSk);

// Forgets the records read ahead for the handle's walk.
void DropReadAhead(Handle& h);

}  // namespace vmxengine
