#pragma once
// Walks of the documents archive `xx` for the lists: in the order of one key
// from a key value on (a seek through the index, not a walk from the first
// document), each record decoded only in the fields the list uses, into one
// record reused from row to row. A document is large (400 lines of nine
// fields each) and a list needs a handful of its fields.
#include "archive/ArchiveReads.h"
#include "archive/DocumentRecord.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <bitset>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Fields of the document record, named by its members: the set keeps their
// numbers in the layout (1..84, as the layout counts them), found in the
// record's own list of fields, so that a field moved in the layout moves
// with every list that reads it. Build a set once (a static of the list):
// each member is found by visiting a fresh record.
class DocumentFieldSet {
public:
    DocumentFieldSet() = default;
    template <class T, class... U>
    explicit DocumentFieldSet(T DocumentRecord::*first, U DocumentRecord::*... more)
    {
        Add(first);
        (Add(more), ...);
    }
    template <class T>
    DocumentFieldSet& Add(T DocumentRecord::*member)
    {
        const int field = VmxFieldNumber(member);
        return AddNumbers(field, field);
    }
    // Adds the fields from `first` to `last` in the layout's order, both
    // included.
    template <class T, class U>
    DocumentFieldSet& AddRange(T DocumentRecord::*first, U DocumentRecord::*last)
    {
        return AddNumbers(VmxFieldNumber(first), VmxFieldNumber(last));
    }
    // Every field of the document.
    static DocumentFieldSet Whole();

    bool Has(int field) const { return field >= 0 && field < kSize && m_fields.test(std::size_t(field)); }
    int Last() const { return m_last; }

    static constexpr int kSize = 85;

private:
    DocumentFieldSet& AddNumbers(int first, int last);

    std::bitset<kSize> m_fields;
    int m_last = 0;
};

// Decodes the fields of `wanted` from the encoded `bytes` into `record`,
// leaving every other field as it was. The bytes are read only as far as
// the last field wanted: false when they do not follow the layout so far.
bool DecodeDocumentFields(std::string_view bytes, const DocumentFieldSet& wanted, DocumentRecord& record);

// Decodes the fields of `wanted` from a stored record, reading its bytes
// only as far as the last field wanted and only where a field is taken (the
// fields passed over, the numbers of the lines above all, are not read).
bool DecodeDocumentFields(VmxRecordBytes& bytes, const DocumentFieldSet& wanted, DocumentRecord& record);

// A walk over the open `xx` in the order of key `keyNumber`, from the first
// record whose key is `from` or comes after it, through the key's index: each
// record read only in the fields of a list (VmxWalkRecords), into one
// record reused from row to row. The records come in runs, between which
// the caller may let a window breathe; `visit` runs inside the engine's
// call and must not call the engine (the accounts of the rows are read after
// the run). It ends where a DocumentWalk would.
// The records of one run of a list's walk.
constexpr int kListRun = 256;

class DocumentScan {
public:
    // The record's primary key, the record decoded in the fields asked, its
    // bytes for more fields (DecodeDocumentFields); false ends the walk.
    using Visit = std::function<bool(const std::string& primaryKey, const DocumentRecord& record, VmxRecordBytes& bytes)>;

    // `read`: AsAsked for a list of the first fields (the numbers, the
    // dates, the account), Whole for one that needs fields after the lines.
    DocumentScan(VmxHandle xx, int keyNumber, std::string from, VmxWalkRead read = VmxWalkRead::AsAsked);

    // Up to `count` more records to `visit`; false once the walk has ended.
    bool Next(int count, const DocumentFieldSet& wanted, const Visit& visit);

private:
    VmxHandle m_handle;
    int m_keyNumber;
    VmxWalkRead m_read;
    VmxWalkFrom m_at;
    DocumentRecord m_record;
    bool m_ended = false;
};

// One walk over the open `xx`, in the order of key `keyNumber`: from the
// first record, or (with `from`) from the first record whose key is `from`
// or comes after it. It ends where a walk with VmxGet would: at the end of
// the key order, at a read that fails, at a record that does not follow
// the layout of the document record.
class DocumentWalk {
public:
    DocumentWalk(VmxHandle xx, int keyNumber);
    DocumentWalk(VmxHandle xx, int keyNumber, std::string from);

    // The next record, its fields of `wanted` in `record`; false at the end.
    bool Next(const DocumentFieldSet& wanted, DocumentRecord& record);
    // More fields of the record read last.
    bool More(const DocumentFieldSet& wanted, DocumentRecord& record) const;

    const std::string& primaryKey() const { return m_primaryKey; }

private:
    VmxHandle m_handle;
    int m_keyNumber;
    std::string m_from;
    bool m_seek;
    bool m_started = false;
    bool m_ended = false;
    std::string m_key, m_key2, m_primaryKey, m_bytes;
};

// The key value that a walk starts from to pass over every record whose key
// is empty: the first key value after "", in the engine's order.
std::string FirstNonEmptyKey();

// A walk's own handle of `xx`, opened and closed as the shared one is (the
// failures reported at its positions) but not left in HandleXx meanwhile:
// what runs between the records (a window kept alive, common/StayAlive.h)
// finds the shared handle as it was and moves no cursor of the walk.
class DocumentsOwnHandle {
public:
    DocumentsOwnHandle();
    ~DocumentsOwnHandle();
    DocumentsOwnHandle(const DocumentsOwnHandle&) = delete;
    DocumentsOwnHandle& operator=(const DocumentsOwnHandle&) = delete;
    bool ok() const { return m_handle != 0; }
    VmxHandle handle() const { return m_handle; }

private:
    VmxHandle m_handle = 0;
};

// The accounts of the rows of one list, each read once from `pc` (open on
// HandlePc) by its code, the first time a row names it.
class ListAccounts {
public:
    const ArchiveRead<AccountRecord>& Of(const std::string& code);

private:
    std::unordered_map<std::string, ArchiveRead<AccountRecord>> m_read;
};
