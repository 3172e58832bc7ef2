#include "documents/DocumentWalk.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace document_walk {
namespace {

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Reads the fields of a document from its encoded bytes in layout order:
// the wanted ones into the record, the others only passed over.
class PartialDecoder {
public:
    PartialDecoder(std::string_view bytes, const DocumentFieldSet& wanted) : m_in(bytes), m_wanted(wanted) {}

    template <class T>
    void operator()(T& value)
    {
        ++m_field;
        if (!m_ok || m_field > m_wanted.Last()) return;
        const bool take = m_wanted.Has(m_field);
        if constexpr (IsArray<T>::value) {
            using E = typename T::value_type;
            if constexpr (std::is_same_v<E, std::string>) {
                for (E& e : value) Text(take ? &e : nullptr);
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
        if (!m_ok || !vmxdetail::GetVarint(m_in, m_pos, n) || m_in.size() - m_pos < n) {
            m_ok = false;
            return;
        }
        if (out) out->assign(m_in.data() + m_pos, n);
        m_pos += n;
    }

    template <class T>
    void Fixed(T* out)
    {
        if (!m_ok || m_in.size() - m_pos < sizeof(T)) {
            m_ok = false;
            return;
        }
        std::memcpy(out, m_in.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
    }

    void Pass(std::size_t size)
    {
        if (m_in.size() - m_pos < size) m_ok = false;
        else m_pos += size;
    }

    std::string_view m_in;
    const DocumentFieldSet& m_wanted;
    std::size_t m_pos = 0;
    int m_field = 0;
    bool m_ok = true;
};

// True when the archive of `handle` stores documents in the layout of the
// document record.
bool HoldsDocuments(VmxHandle handle)
{
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    std::string bytes;
    return layout && VmxEncodeRecord(*layout, DocumentRecord{}, bytes);
}

}  // namespace
}  // namespace document_walk

DocumentFieldSet::DocumentFieldSet(std::initializer_list<int> fields)
{
    for (int f : fields) AddRange(f, f);
}

DocumentFieldSet& DocumentFieldSet::AddRange(int first, int last)
{
    for (int f = std::max(first, 1); f <= last && f < kSize; ++f) {
        m_fields.set(std::size_t(f));
        m_last = std::max(m_last, f);
    }
    return *this;
}

bool DecodeDocumentFields(std::string_view bytes, const DocumentFieldSet& wanted, DocumentRecord& record)
{
    document_walk::PartialDecoder decoder(bytes, wanted);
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
