#pragma once
// Typed records for the record engine.
//
// A record type is a plain struct whose member template `visitFields` hands
// every field to the visitor in layout order:
//
//   struct CounterRecord {
//       std::int32_t Value = 0;
//       std::string Text;
//       template <class V> void visitFields(V&& v) { v(Value); v(Text); }
//   };
//
// Field types map to the layout string: std::string "$", double "#",
// std::int16_t "%", std::int32_t "&", std::array<T, N> "A<N>" of T.
// A record whose fields do not match the archive's layout is refused with
// VmxStat::LayoutMismatch and nothing is written.

#include "isam/vmx.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct VmxField {
    char type = '$';      // '$' text, '#' double, '%' 16-bit, '&' 32-bit
    int count = 1;        // elements (1 when not an array)
    bool isArray = false;
    int indexWidth = 0;   // > 0 for an indexed text ("x30$")
};

// Parses a layout string ("x30$,$,%,A31$,#" or "#############"); false when
// the string is not a layout.
bool VmxParseLayout(const std::string& layout, std::vector<VmxField>& fields);

// The parsed layout of an open archive, or nullptr for a handle not open.
const std::vector<VmxField>* VmxLayoutOf(VmxHandle handle);

namespace vmxdetail {

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
constexpr char TypeChar()
{
    if constexpr (std::is_same_v<T, std::string>) return '$';
    else if constexpr (std::is_same_v<T, double>) return '#';
    else if constexpr (std::is_same_v<T, std::int16_t>) return '%';
    else if constexpr (std::is_same_v<T, std::int32_t>) return '&';
    else static_assert(sizeof(T) == 0, "record field of a type the engine does not store");
}

inline void PutVarint(std::string& out, std::uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

inline bool GetVarint(std::string_view in, std::size_t& pos, std::uint32_t& v)
{
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= in.size()) return false;
        auto b = static_cast<unsigned char>(in[pos++]);
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

template <class T>
void PutScalar(std::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        PutVarint(out, static_cast<std::uint32_t>(value.size()));
        out.append(value);
    } else {
        char buf[sizeof(T)];
        std::memcpy(buf, &value, sizeof(T));
        out.append(buf, sizeof(T));
    }
}

// Reads one value at `pos`; with `Write` false only checks that it is there
// and steps over it, leaving `value` alone.
template <bool Write, class T>
bool GetScalar(const std::string& in, std::size_t& pos, T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        std::uint32_t n;
        if (!GetVarint(in, pos, n) || in.size() - pos < n) return false;
        if constexpr (Write) {
            if (n == 0) value.clear();  // most texts of a record are empty: the short way
            else value.assign(in, pos, n);
        }
        pos += n;
    } else {
        if (in.size() - pos < sizeof(T)) return false;
        if constexpr (Write) std::memcpy(&value, in.data() + pos, sizeof(T));
        pos += sizeof(T);
    }
    return true;
}

class Encoder {
public:
    Encoder(const std::vector<VmxField>& layout, std::string& out) : m_layout(layout), m_out(out) {}

    template <class T>
    void operator()(const T& value)
    {
        if (!m_ok) return;
        if (m_index >= m_layout.size()) { m_ok = false; return; }
        const VmxField& f = m_layout[m_index++];
        if constexpr (IsStdArray<T>::value) {
            using E = typename T::value_type;
            if (!f.isArray || f.type != TypeChar<E>() || f.count != static_cast<int>(value.size())) {
                m_ok = false;
                return;
            }
            for (const E& e : value) PutScalar(m_out, e);
        } else {
            if (f.isArray || f.type != TypeChar<T>()) { m_ok = false; return; }
            PutScalar(m_out, value);
        }
    }
    bool ok() const { return m_ok && m_index == m_layout.size(); }

private:
    const std::vector<VmxField>& m_layout;
    std::string& m_out;
    std::size_t m_index = 0;
    bool m_ok = true;
};

// Decodes a record field by field; with `Write` false it goes through the
// same steps and checks writing nothing, to learn beforehand whether a
// decoding will succeed.
template <bool Write = true>
class Decoder {
public:
    Decoder(const std::vector<VmxField>& layout, const std::string& in) : m_layout(layout), m_in(in) {}

    template <class T>
    void operator()(T& value)
    {
        if (!m_ok) return;
        if (m_index >= m_layout.size()) { m_ok = false; return; }
        const VmxField& f = m_layout[m_index++];
        if constexpr (IsStdArray<T>::value) {
            using E = typename T::value_type;
            if (!f.isArray || f.type != TypeChar<E>() || f.count != static_cast<int>(value.size())) {
                m_ok = false;
                return;
            }
            if constexpr (std::is_same_v<E, std::string>) {
                for (E& e : value)
                    if (!GetScalar<Write>(m_in, m_pos, e)) { m_ok = false; return; }
            } else {  // numbers lie one after the other as they do in the array
                const std::size_t bytes = sizeof(E) * value.size();
                if (m_in.size() - m_pos < bytes) { m_ok = false; return; }
                if constexpr (Write) std::memcpy(value.data(), m_in.data() + m_pos, bytes);
                m_pos += bytes;
            }
        } else {
            if (f.isArray || f.type != TypeChar<T>()) { m_ok = false; return; }
            if (!GetScalar<Write>(m_in, m_pos, value)) m_ok = false;
        }
    }
    bool ok() const { return m_ok && m_index == m_layout.size() && m_pos == m_in.size(); }

private:
    const std::vector<VmxField>& m_layout;
    const std::string& m_in;
    std::size_t m_index = 0;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace vmxdetail

// The fields of a stored record read where they lie, without decoding the
// record into its struct: for walks over a whole archive that need a few
// fields of every row. Field numbers count from 1, as the layouts do. The
// object is reused from record to record; what Text answers points into the
// bytes last located.
class VmxStoredFields {
public:
    explicit VmxStoredFields(const std::vector<VmxField>& layout) : m_layout(layout), m_spans(layout.size()) {}

    // Finds fields 1..`last` of `in` (those of the layout, when it has fewer);
    // false when the bytes do not follow the layout that far.
    bool Locate(std::string_view in, int last)
    {
        m_in = in;
        m_pos = 0;
        const std::size_t count = std::min(m_layout.size(), static_cast<std::size_t>(std::max(last, 0)));
        for (std::size_t i = 0; i < count; ++i) {
            const VmxField& f = m_layout[i];
            if (f.count <= 0) continue;
            std::size_t width = 0;
            switch (f.type) {
            case '$': break;
            case '#': width = 8; break;
            case '%': width = 2; break;
            case '&': width = 4; break;
            default: return Fail();
            }
            if (width > 0) {
                // Numbers lie one after the other, an array of them at once.
                const std::size_t size = width * static_cast<std::size_t>(f.count);
                if (in.size() - m_pos < size) return Fail();
                m_spans[i] = {m_pos, size};
                m_pos += size;
                continue;
            }
            for (int e = 0; e < f.count; ++e) {
                std::uint32_t n;
                if (!vmxdetail::GetVarint(in, m_pos, n) || in.size() - m_pos < n) return Fail();
                if (!f.isArray) m_spans[i] = {m_pos, n};
                m_pos += n;
            }
        }
        m_located = count;
        return true;
    }

    // Every field, and the bytes end with the last one: the whole record
    // follows the layout.
    bool LocateWhole(std::string_view in)
    {
        return Locate(in, static_cast<int>(m_layout.size())) && m_pos == in.size();
    }

    // The text of a single text field; "" for any other field or one not located.
    std::string_view Text(int field) const
    {
        if (!Single(field, '$')) return {};
        const auto& [start, size] = m_spans[std::size_t(field - 1)];
        return m_in.substr(start, size);
    }

    // The value of a single number field ('#'); 0 for any other field or one
    // not located.
    double Number(int field) const
    {
        double value = 0;
        if (Single(field, '#')) std::memcpy(&value, m_in.data() + m_spans[std::size_t(field - 1)].first, sizeof value);
        return value;
    }

    // Where element `element` (from 0) of the number array `field` ('A<n>#')
    // lies in the bytes, its eight bytes from there; npos for any other
    // field, one not located, or an element beyond the array.
    std::size_t NumberElementOffset(int field, int element) const
    {
        if (field < 1 || std::size_t(field) > m_located) return std::string_view::npos;
        const VmxField& f = m_layout[std::size_t(field - 1)];
        if (!f.isArray || f.type != '#' || element < 0 || element >= f.count) return std::string_view::npos;
        return m_spans[std::size_t(field - 1)].first + sizeof(double) * std::size_t(element);
    }

private:
    bool Fail()
    {
        m_located = 0;
        return false;
    }
    bool Single(int field, char type) const
    {
        if (field < 1 || std::size_t(field) > m_located) return false;
        const VmxField& f = m_layout[std::size_t(field - 1)];
        return !f.isArray && f.type == type;
    }

    const std::vector<VmxField>& m_layout;
    std::vector<std::pair<std::size_t, std::size_t>> m_spans;  // start and size of single fields and number arrays
    std::string_view m_in;
    std::size_t m_pos = 0;
    std::size_t m_located = 0;
};

// The number of the field `member` of the record type R (from 1, as the
// layouts count), found by its name in the list of fields R hands over: the
// reads in place name the fields they take, and a field moved in R's layout
// moves with them. 0 when R does not hand `member` over. Found by visiting a
// fresh record: resolve it once, before a walk.
template <class R, class T>
int VmxFieldNumber(T R::*member)
{
    const auto probe = std::make_unique<R>();
    const void* wanted = &((*probe).*member);
    int at = 0;
    int found = 0;
    probe->visitFields([&](auto& field) {
        ++at;
        if (static_cast<const void*>(&field) == wanted) found = at;
    });
    return found;
}

// Encodes a record by the layout; false when its fields do not match.
template <class R>
bool VmxEncodeRecord(const std::vector<VmxField>& layout, const R& record, std::string& out)
{
    out.clear();
    vmxdetail::Encoder enc(layout, out);
    const_cast<R&>(record).visitFields(enc);
    return enc.ok();
}

// True when `layout` holds the fields of R, one for one and of the same
// types: the field numbers VmxFieldNumber finds in R are those of an archive
// of this layout.
template <class R>
bool VmxLayoutHolds(const std::vector<VmxField>& layout)
{
    std::string bytes;
    return VmxEncodeRecord(layout, *std::make_unique<R>(), bytes);
}

// Decodes a record by the layout; false when the bytes do not match it.
template <class R>
bool VmxDecodeRecord(const std::vector<VmxField>& layout, const std::string& in, R& record)
{
    vmxdetail::Decoder<true> dec(layout, in);
    record.visitFields(dec);
    return dec.ok();
}

namespace vmxdetail {

// The encoded record of the last typed read, kept so that its memory serves
// the next one.
inline std::string& ReadScratch()
{
    static thread_local std::string encoded;
    return encoded;
}

}  // namespace vmxdetail

// Reads a record: operation 0 or 1 finds `key` by key number `keyNumber`,
// 2 reads the next and 4 the previous record in that key's order. On Ok the
// buffer holds the record, `primaryKey` its primary key and `key` its value
// of the key read by. On any other status the buffer is left as it was.
template <class R>
VmxStatus VmxGet(VmxHandle handle, int keyNumber, int operation, std::string& key,
                 std::string& key2, std::string& primaryKey, R& buffer)
{
    std::string& encoded = vmxdetail::ReadScratch();
    VmxStatus s = VmxGetEncoded(handle, keyNumber, operation, key, key2, primaryKey, encoded);
    if (s != VmxStat::Ok) return s;
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    if (!layout) return VmxStat::BadHandle;
    if constexpr (std::is_copy_assignable_v<R>) {
        // Decoded into a record kept from one read to the next, whose texts
        // keep their memory, then copied into the buffer, whose texts keep
        // theirs: no fresh record, and no allocation once a walk is under
        // way. What the fields do not cover stays as in a fresh record, as
        // nothing but the decoding ever writes the kept record. The record
        // lies on the heap, made at a thread's first read: a record in the
        // thread's own storage would be cleared at every thread's start,
        // whether it reads or not (a document is tens of kilobytes).
        static thread_local std::unique_ptr<R> kept;
        if (!kept) kept = std::make_unique<R>();
        R& decoded = *kept;
        if (!VmxDecodeRecord(*layout, encoded, decoded)) return VmxStat::LayoutMismatch;
        buffer = decoded;
    } else {
        R decoded{};
        if (!VmxDecodeRecord(*layout, encoded, decoded)) return VmxStat::LayoutMismatch;
        buffer = std::move(decoded);
    }
    return VmxStat::Ok;
}

// Writes a record under `primaryKey` (modes: VmxMode).
template <class R>
VmxStatus VmxPut(VmxHandle handle, const std::string& primaryKey, const R& record, int mode)
{
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    if (!layout) return VmxStat::BadHandle;
    std::string encoded;
    if (!VmxEncodeRecord(*layout, record, encoded)) return VmxStat::LayoutMismatch;
    return VmxPutEncoded(handle, primaryKey, encoded, mode);
}
