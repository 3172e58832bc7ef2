#pragma once
// An archive's descriptor and schema (isam/vmx_schema.cpp): the descriptor
// written and read, the tables and indexes the engine makes, and the check
// that an archive's files are the engine's own shape, with the refusal that
// tells why they are not (VmxLastRefusal).

#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "isam/vmx_shape.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vmxengine {

struct Exe;
struct OpenFile;

// The result of a reading of an archive's files that found them no archive
// of this program (beside SQLite's own result codes, whose low byte never
// has this value with these high bits).
constexpr int kNotAnArchiveRc = 0x7A00 | 0xFE;

// The largest number a descriptor or a layout holds (a key number, a field
// number, a width, a count of elements): anything past it is no archive of
// this program.
constexpr int kMaxDescriptorNumber = 65535;

// The longest descriptor the engine writes (VmxCreate, VmxDefineKey refuse
// a longer one): a descriptor read is never longer.
constexpr int kMaxDescriptorBytes = 65536;

// The most keys an archive has: its records' table holds a column for each,
// beside the primary key and the record.
constexpr int kMaxKeys = 254;

struct KeyDef {
    int number = 0;
    std::vector<int> fields;  // 1-based field numbers whose texts make the key
    std::string column;       // "k<number>"
};

struct Meta {
    std::string layoutText;
    std::vector<VmxField> layout;
    int maxKeyLength = 0;
    int flagWord = 0;
    std::map<int, KeyDef> keys;  // every key but 0

    // The descriptor as the engine writes it.
    std::string Serialize() const;
    // Reads the descriptor; false when it does not hold together, with what
    // is wrong with it in `fault` (Italian, after "contiene ").
    bool Parse(const std::string& text, std::string& fault);
    void AddLayoutKeys();
};

// True for a descriptor the engine may write: within the length and the
// keys every connection is bounded to.
bool WithinBounds(const Meta& m);

// Finds the text fields of an encoded record; false when it does not match the
// layout. texts[i] is field i+1's text (empty for fields that are not texts).
bool FieldTexts(const std::vector<VmxField>& layout, const std::string& d, std::vector<std::string_view>& texts);

// ", k1, k2…": the key columns of `m`, each after a comma.
std::string KeyColumnList(const Meta& m);

// Creates the tables of an archive on an open connection.
int CreateSchema(sqlite3* db, const Meta& m);

// The layout the program expects under an archive's name (VmxSetExpectedLayout).
std::function<std::string(const std::string&)>& ExpectedLayout();

// Why the last archive refused was refused; held while written (the
// snapshot's copies are made on several threads at once).
extern VmxRefusal g_lastRefusal;
extern std::mutex g_refusalMutex;

// The archive's file name without folder and extension.
std::string ArchiveNameOf(const std::string& base);

// Records why the archive `base` is refused; the result code that says so.
int RefuseArchive(const std::string& base, std::string reason);

// Reads the descriptor of the archive `base` open on `db`, once its files
// are found to be the engine's own shape: SQLITE_OK, an SQLite error, or
// kNotAnArchiveRc (the reason in g_lastRefusal).
int ReadMeta(sqlite3* db, const std::string& base, Meta& m);

// ReadMeta and the schema cookie of an archive freshly opened on `db`, in
// one read transaction; an opening that finds what the last one found
// sound does not analyse it again.
int CheckedMeta(sqlite3* db, const std::string& base, Meta& m, long long& schemaVersion, int& sysErrno);

// Before a write, inside the write's own transaction: the archive's schema
// changed since it was found the engine's own shape is checked again, and
// the write refused when it no longer is.
VmxStatus StillOwnShape(OpenFile& f, const Exe& ex, bool compareObjects = false);

}  // namespace vmxengine
