#pragma once
// The pieces of the engine's long calls that write an archive whole
// (isam/vmx_copy.cpp): the index rebuild, the compaction, an archive put in
// place. Their calls are declared in isam/vmx.h.

#include <sqlite3.h>

#include <string>

namespace vmxengine {

struct Meta;

// The copy `tmp` open on `t` still has the shape and the descriptor `m` it
// was made with: SQLITE_OK, an SQLite error or kNotAnArchiveRc.
int StillMadeAs(sqlite3* t, const std::string& tmp, const Meta& m);

// Gives the data file `from` (full path; the connection `db` has it open and
// holds its write lock) the name `to`, through the door, proved on the very
// descriptor SQLite holds: SQLITE_OK, SQLITE_IOERR, or kNotAnArchiveRc with
// the refusal when something else stands under `from`.
int MoveLockedDataFile(sqlite3* db, const std::string& from, const std::string& to);

// Moves the descriptor's text `from` to `to` through the door.
void MoveDescriptorText(const std::string& from, const std::string& to);

// Puts the copy `tmp` (its data file checked whole, under its write lock)
// in the place of the archive `dst`.
int PutCopyInPlace(sqlite3* t, const std::string& tmp, const std::string& dst, const Meta& m);

// Rebuilds every index of `db` one by one, counting the work in records
// from `base` on.
int ReindexAll(sqlite3* db, long long records, long long base);

// Copies every record of `src` (inside a read transaction) into the empty
// table r of `dst`, in the order of the primary key, batch by batch.
int CopyRecords(sqlite3* src, sqlite3* dst, const Meta& m, long long& copied);

// Forces the file or folder `path` to the disk; 0 or the system's error.
int ForceToDisk(const std::string& path, bool folder);

}  // namespace vmxengine
