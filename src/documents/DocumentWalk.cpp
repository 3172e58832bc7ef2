#include "documents/DocumentWalk.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace document_walk {
namespace {

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// The encoded bytes of a record held whole.
class WholeBytes {
public:
    explicit WholeBytes(std::string_view in) : m_in(in) {}

    bool Varint(std::uint32_t& n) { return vmxdetail::GetVarint(m_in, m_pos, n); }
    const char* Take(std::size_t n)
    {
        if (m_in.size() - m_pos < n) return nullptr;
        const char* at = m_in.data() + m_pos;
        m_pos += n;
        return at;
    }
    bool Pass(std::size_t n)
    {
        if (m_in.size() - m_pos < n) return false;
        m_pos += n;
        return true;
    }
    // Passes over `count` texts; a run of empty texts (a zero byte each)
    // eight at a time.
    bool PassTexts(std::size_t count)
    {
        while (count > 0) {
            if (count >= 8 && m_in.size() - m_pos >= 8) {
                std::uint64_t eight;
                std::memcpy(&eight, m_in.data() + m_pos, sizeof eight);
                if (eight == 0) {
                    m_pos += 8;
                    count -= 8;
                    continue;
                }
            }
            std::uint32_t n;
            if (!Varint(n) || !Pass(n)) return false;
            --count;
        }
        return true;
    }

private:
    std::string_view m_in;
    std::size_t m_pos = 0;
};

// The encoded bytes of a stored record read where the decoding goes, a
// piece at a time: the bytes passed over (the numbers of the lines a list
// does not show) are never copied, and the decoding reads no further than
// the last field it wants.
class PiecewiseBytes {
public:
    explicit PiecewiseBytes(VmxRecordBytes& record) : m_record(record), m_size(record.Size()) {}

    bool Varint(std::uint32_t& n)
    {
        if (!Have(std::min<std::size_t>(5, m_size - std::min(m_pos, m_size)))) return false;
        std::string_view window(m_piece.data() + (m_pos - m_start), m_length - (m_pos - m_start));
        std::size_t at = 0;
        if (!vmxdetail::GetVarint(window, at, n)) return false;
        m_pos += at;
        return true;
    }
    const char* Take(std::size_t n)
    {
        if (!Have(n)) return nullptr;
        const char* at = m_piece.data() + (m_pos - m_start);
        m_pos += n;
        return at;
    }
    bool Pass(std::size_t n)
    {
        if (m_pos > m_size || m_size - m_pos < n) return false;
        m_pos += n;
        return true;
    }
    // Passes over `count` texts: the short ones (a length below 128, most of
    // them empty) where they lie in the piece, the others one by one; a run
    // of empty texts (a zero byte each: the lines a document leaves unused)
    // eight at a time.
    bool PassTexts(std::size_t count)
    {
        while (count > 0) {
            if (!Have(1)) return false;
            const char* piece = m_piece.data();
            const std::size_t end = m_start + m_length;
            while (count > 0 && m_pos < end) {
                while (count >= 8 && end - m_pos >= 8) {
                    std::uint64_t eight;
                    std::memcpy(&eight, piece + (m_pos - m_start), sizeof eight);
                    if (eight != 0) break;
                    m_pos += 8;
                    count -= 8;
                }
                if (count == 0 || m_pos >= end) break;
                const auto length = static_cast<unsigned char>(piece[m_pos - m_start]);
                if (length & 0x80) break;
                if (m_size - m_pos - 1 < length) return false;
                m_pos += 1 + std::size_t(length);
                --count;
            }
            if (count > 0 && m_pos < end && (static_cast<unsigned char>(piece[m_pos - m_start]) & 0x80)) {
                std::uint32_t n;
                if (!Varint(n) || !Pass(n)) return false;
                --count;
            }
        }
        return true;
    }

private:
    // The bytes m_pos..m_pos + n in the piece, read when they are not.
    bool Have(std::size_t n)
    {
        if (m_pos > m_size || m_size - m_pos < n) return false;
        if (m_pos >= m_start && m_pos + n <= m_start + m_length) return true;
        // The first piece is the head of the record, on its own page; the
        // next ones larger, for the texts of the lines.
        const std::size_t want = std::max(n, m_length == 0 ? std::size_t(256) : std::size_t(4096));
        m_length = std::min(want, m_size - m_pos);
        m_start = m_pos;
        if (m_piece.size() < m_length) m_piece.resize(m_length);
        if (!m_record.Read(m_start, m_length, m_piece.data())) {
            m_length = 0;
            m_size = 0;
            return false;
        }
        return true;
    }

    VmxRecordBytes& m_record;
    std::size_t m_size;
    std::string m_piece;
    std::size_t m_start = 0;
    std::size_t m_length = 0;
    std::size_t m_pos = 0;
};

// Reads the fields of a document from its encoded bytes in layout order:
// the wanted ones into the record, the others only passed over.
template <class Bytes>
class PartialDecoder {
public:
    PartialDecoder(Bytes& in, const DocumentFieldSet& wanted) : m_in(in), m_wanted(wanted) {}

    template <class T>
    void operator()(T& value)
    {
        ++m_field;
        if (!m_ok || m_field > m_wanted.Last()) return;
        const bool take = m_wanted.Has(m_field);
        if constexpr (IsArray<T>::value) {
            using E = typename T::value_type;
            if constexpr (std::is_same_v<E, std::string>) {
                if (take) {
                    for (E& e : value) Text(&e);
                } else if (m_ok && !m_in.PassTexts(value.size())) {
                    m_ok = false;
                }
            } else if (take) {
                for (E& e : value) Fixed(&e);
            } else {
                Pass(sizeof(E) * value.size());
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            Text(take ? &value : nullptr);
        } else if (take) {
            Fixed(&value);
        } else {
            Pass(sizeof(T));
        }
    }

    bool ok() const { return m_ok; }

private:
    void Text(std::string* out)
    {
        std::uint32_t n;
        const char* at = nullptr;
        if (!m_ok || !m_in.Varint(n) || (n > 0 && !(at = m_in.Take(n)))) {
            m_ok = false;
            return;
        }
        if (out) out->assign(at ? at : "", n);
    }

    template <class T>
    void Fixed(T* out)
    {
        const char* at = m_ok ? m_in.Take(sizeof(T)) : nullptr;
        if (!at) {
            m_ok = false;
            return;
        }
        std::memcpy(out, at, sizeof(T));
    }

    void Pass(std::size_t size)
    {
        if (m_ok && !m_in.Pass(size)) m_ok = false;
    }

    Bytes& m_in;
    const DocumentFieldSet& m_wanted;
    int m_field = 0;
    bool m_ok = true;
};

// True when the archive of `handle` stores documents in the layout of the
// document record.
bool SameFields(const std::vector<VmxField>& a, const std::vector<VmxField>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const VmxField& x, const VmxField& y) {
        return x.type == y.type && x.count == y.count && x.isArray == y.isArray;
    });
}

bool HoldsDocuments(VmxHandle handle)
{
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    if (!layout) return false;
    // A layout found to hold documents once is known by its fields; any
    // other is tried by encoding an empty document.
    static thread_local std::vector<VmxField> known;
    if (!known.empty() && SameFields(known, *layout)) return true;
    std::string bytes;
    if (!VmxEncodeRecord(*layout, DocumentRecord{}, bytes)) return false;
    known = *layout;
    return true;
}

}  // namespace
}  // namespace document_walk

DocumentFieldSet DocumentFieldSet::Whole()
{
    DocumentFieldSet all;
    int count = 0;
    std::make_unique<DocumentRecord>()->visitFields([&](auto&) { ++count; });
    return all.AddNumbers(1, count);
}

DocumentFieldSet& DocumentFieldSet::AddNumbers(int first, int last)
{
    for (int f = std::max(first, 1); f <= last && f < kSize; ++f) {
        m_fields.set(std::size_t(f));
        m_last = std::max(m_last, f);
    }
    return *this;
}

bool DecodeDocumentFields(std::string_view bytes, const DocumentFieldSet& wanted, DocumentRecord& record)
{
    document_walk::WholeBytes in(bytes);
    document_walk::PartialDecoder decoder(in, wanted);
    record.visitFields(decoder);
    return decoder.ok();
}

bool DecodeDocumentFields(VmxRecordBytes& bytes, const DocumentFieldSet& wanted, DocumentRecord& record)
{
    document_walk::PiecewiseBytes in(bytes);
    document_walk::PartialDecoder decoder(in, wanted);
    record.visitFields(decoder);
    return decoder.ok();
}

std::string FirstNonEmptyKey()
{
    // A text key orders by its folded form, in which every character is at
    // least 1, so the one-character text "\0" comes before every other
    // text that is not empty.
    return std::string(1, '\0');
}

DocumentWalk::DocumentWalk(VmxHandle xx, int keyNumber) : m_handle(xx), m_keyNumber(keyNumber), m_seek(false) {}

DocumentWalk::DocumentWalk(VmxHandle xx, int keyNumber, std::string from)
    : m_handle(xx), m_keyNumber(keyNumber), m_from(std::move(from)), m_seek(true)
{
}

bool DocumentWalk::Next(const DocumentFieldSet& wanted, DocumentRecord& record)
{
    if (m_ended) return false;
    VmxStatus s;
    if (!m_started) {
        m_started = true;
        if (!document_walk::HoldsDocuments(m_handle)) {
            m_ended = true;
            return false;
        }
        if (m_seek) {
            // A find that misses leaves the walk where the key would stand.
            m_key = m_from;
            s = VmxGetEncoded(m_handle, m_keyNumber, VmxOp::Find, m_key, m_key2, m_primaryKey, m_bytes);
            if (s == VmxStat::NotFound)
                s = VmxGetEncoded(m_handle, m_keyNumber, VmxOp::Next, m_key, m_key2, m_primaryKey, m_bytes);
        } else {
            s = VmxBOF(m_handle, m_keyNumber);
            if (s == VmxStat::Ok)
                s = VmxGetEncoded(m_handle, m_keyNumber, VmxOp::Next, m_key, m_key2, m_primaryKey, m_bytes);
        }
    } else {
        s = VmxGetEncoded(m_handle, m_keyNumber, VmxOp::Next, m_key, m_key2, m_primaryKey, m_bytes);
    }
    if (s != VmxStat::Ok || !DecodeDocumentFields(m_bytes, wanted, record)) {
        m_ended = true;
        return false;
    }
    return true;
}

bool DocumentWalk::More(const DocumentFieldSet& wanted, DocumentRecord& record) const
{
    return !m_ended && m_started && DecodeDocumentFields(m_bytes, wanted, record);
}

DocumentScan::DocumentScan(VmxHandle xx, int keyNumber, std::string from, VmxWalkRead read)
    : m_handle(xx), m_keyNumber(keyNumber), m_read(read)
{
    m_at.from = std::move(from);
    m_ended = !document_walk::HoldsDocuments(xx);
}

bool DocumentScan::Next(int count, const DocumentFieldSet& wanted, const Visit& visit)
{
    if (m_ended) return false;
    int left = count;
    bool stopped = false;
    const VmxStatus s = VmxWalkRecords(m_handle, m_keyNumber, m_at, [&](const std::string& primaryKey, VmxRecordBytes& bytes) {
        if (!DecodeDocumentFields(bytes, wanted, m_record) || !visit(primaryKey, m_record, bytes)) {
            stopped = true;
            return false;
        }
        return --left > 0;
    }, m_read);
    // The key order ended before `count` records, a read failed, or the walk
    // was ended by the record or by `visit`.
    if (s != VmxStat::Ok || stopped || left > 0) m_ended = true;
    return !m_ended;
}

DocumentsOwnHandle::DocumentsOwnHandle()
{
    const VmxHandle shared = HandleXx;
    HandleXx = 0;
    OpenXx();
    m_handle = ArchiveStatus == VmxStat::Ok ? HandleXx : 0;
    HandleXx = shared;
}

DocumentsOwnHandle::~DocumentsOwnHandle()
{
    if (!m_handle) return;
    const int keep = ArchiveStatus;
    const VmxHandle shared = HandleXx;
    HandleXx = m_handle;
    CloseXx();
    HandleXx = shared;
    ArchiveStatus = keep;
}

const ArchiveRead<AccountRecord>& ListAccounts::Of(const std::string& code)
{
    auto at = m_read.find(code);
    if (at == m_read.end()) at = m_read.emplace(code, AccountByCode(HandlePc, QString::fromStdString(code))).first;
    return at->second;
}
