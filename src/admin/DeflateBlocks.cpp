#include "admin/DeflateBlocks.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxBits = 15;   // the longest code of deflate
constexpr int kFastBits = 10;  // codes up to this long decode in one look-up
constexpr std::uint64_t kFastMask = (1u << kFastBits) - 1;

// The extra bits after each length symbol (257 to 285) and each distance
// symbol (0 to 29).
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a block's header gives the lengths of the code that
// codes its code lengths.
constexpr unsigned char kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A prefix code of deflate, from the lengths of its symbols' codes.
struct Code {
    // For each value of the next kFastBits bits, the symbol whose code they
    // begin with and its length (symbol << 4 | length); 0 where its code is
    // longer than that, or where no code begins so.
    std::uint16_t fast[1u << kFastBits];
    std::uint16_t count[kMaxBits + 1];  // how many codes of each length
    std::uint16_t symbol[288];          // the symbols, by length and then by value

    // False when the lengths give more codes than there is room for.
    bool Build(const unsigned char* lengths, int symbols)
    {
        std::memset(count, 0, sizeof count);
        for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
        count[0] = 0;
        int room = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            room = room * 2 - count[len];
            if (room < 0) return false;
        }
        // The canonical codes: those of one length follow each other by
        // value, each length's first code after the last of the one before.
        std::uint16_t slot[kMaxBits + 1];
        std::uint32_t next[kMaxBits + 1];
        slot[0] = 0;
        next[0] = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            slot[len] = std::uint16_t(slot[len - 1] + count[len - 1]);
            next[len] = (next[len - 1] + count[len - 1]) << 1;
        }
        std::memset(fast, 0, sizeof fast);
        for (int s = 0; s < symbols; ++s) {
            const int len = lengths[s];
            if (len == 0) continue;
            symbol[slot[len]++] = std::uint16_t(s);
            const std::uint32_t code = next[len]++;
            if (len > kFastBits) continue;
            // Codes come first bit first, from the lowest bit of the
            // stream's bytes: the look-up is by the code's bits reversed.
            std::uint32_t reversed = 0;
            for (int i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
            for (std::uint32_t i = reversed; i <= kFastMask; i += 1u << len) fast[i] = std::uint16_t(s << 4 | len);
        }
        return true;
    }

    // The symbol whose code begins `bits` (its next bit lowest), with the
    // code's length in `used`; -1 when no code begins so.
    int Decode(std::uint64_t bits, int& used) const
    {
        const std::uint16_t entry = fast[bits & kFastMask];
        if (entry) [[likely]] {
            used = entry & 15;
            return entry >> 4;
        }
        return DecodeLong(bits, used);
    }

    // A code longer than kFastBits, or none: a bit at a time, each length's
    // codes counted from the first of that length.
    [[gnu::noinline]] int DecodeLong(std::uint64_t bits, int& used) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= int(bits & 1);
            bits >>= 1;
            const int n = count[len];
            if (code - first < n) {
                used = len;
                return symbol[index + code - first];
            }
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

// The codes of a block of type 1: lengths fixed by the format.
struct FixedCodes {
    Code literals, distances;
    FixedCodes()
    {
        unsigned char lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        literals.Build(lengths, 288);
        std::memset(lengths, 5, 32);
        distances.Build(lengths, 32);
    }
};

const FixedCodes& Fixed()
{
    static const FixedCodes codes;
    return codes;
}

}  // namespace

bool FindDeflateEnd(const unsigned char* in, std::size_t size, DeflateEnd& end)
{
    // The bits read ahead, the next one lowest, and how many there are;
    // `at` is the next byte to read ahead. Past the last byte the bytes read
    // ahead are zeros that are not there: a walk that goes on into them is
    // stopped within eight of them, and one that used any of them fails.
    std::uint64_t bits = 0;
    int have = 0;
    std::size_t at = 0;
    // At least 56 bits ahead: a length's code and extra bits and a
    // distance's take at most 48.
    auto refill = [&] {
        if (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, in + at, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            // The bytes that fit whole; bits of the next one may be there
            // too, read again (the same) at the next refill.
            bits |= word << have;
            at += std::size_t(63 - have) >> 3;
            have |= 56;
        } else {
            while (have <= 56) {
                if (at < size) bits |= std::uint64_t(in[at]) << have;
                ++at;
                have += 8;
            }
        }
    };
    auto drop = [&](int n) {
        bits >>= n;
        have -= n;
    };
    auto beyond = [&] { return at > size + 8; };

    Code literals, distances, lengthCode;
    // A block's own codes: from its header, after the block's first three bits.
    auto readCodes = [&]() -> bool {
        refill();
        const int nLiterals = int(bits & 31) + 257;
        const int nDistances = int(bits >> 5 & 31) + 1;
        const int nLengths = int(bits >> 10 & 15) + 4;
        drop(14);
        if (nLiterals > 286 || nDistances > 30) return false;
        unsigned char lengths[19] = {};
        for (int i = 0; i < nLengths; ++i) {
            refill();
            lengths[kLengthOrder[i]] = static_cast<unsigned char>(bits & 7);
            drop(3);
        }
        if (!lengthCode.Build(lengths, 19)) return false;
        unsigned char all[286 + 30];
        const int n = nLiterals + nDistances;
        for (int i = 0; i < n;) {
            refill();
            if (beyond()) return false;
            int used = 0;
            const int s = lengthCode.Decode(bits, used);
            if (s < 0) return false;
            drop(used);
            if (s < 16) {
                all[i++] = static_cast<unsigned char>(s);
                continue;
            }
            unsigned char value = 0;
            int repeat;
            if (s == 16) {
                if (i == 0) return false;
                value = all[i - 1];
                repeat = 3 + int(bits & 3);
                drop(2);
            } else if (s == 17) {
                repeat = 3 + int(bits & 7);
                drop(3);
            } else {
                repeat = 11 + int(bits & 127);
                drop(7);
            }
            if (repeat > n - i) return false;
            std::memset(all + i, value, std::size_t(repeat));
            i += repeat;
        }
        if (all[256] == 0) return false;  // no end of block
        return literals.Build(all, nLiterals) && distances.Build(all + nLiterals, nDistances);
    };

    std::size_t lastHeader = 0;
    for (bool final = false; !final;) {
        refill();
        if (beyond()) return false;
        lastHeader = at * 8 - std::size_t(have);
        final = bits & 1;
        const int type = int(bits >> 1) & 3;
        drop(3);
        if (type == 0) {
            // Stored: from the next byte, its length, the length's
            // complement, and its bytes as they are.
            const std::size_t from = (lastHeader + 3 + 7) / 8;
            if (from + 4 > size) return false;
            const unsigned length = unsigned(in[from]) | unsigned(in[from + 1]) << 8;
            const unsigned check = unsigned(in[from + 2]) | unsigned(in[from + 3]) << 8;
            if (length != (~check & 0xffffu) || length > size - from - 4) return false;
            at = from + 4 + length;
            bits = 0;
            have = 0;
            continue;
        }
        if (type == 3) return false;
        const Code* lit = &Fixed().literals;
        const Code* dist = &Fixed().distances;
        if (type == 2) {
            if (!readCodes()) return false;
            lit = &literals;
            dist = &distances;
        }
        for (;;) {
            refill();
            if (beyond()) return false;
            int used = 0;
            int s = lit->Decode(bits, used);
            if (s < 0) return false;
            drop(used);
            if (s < 256) continue;
            if (s == 256) break;
            s -= 257;
            if (s >= 29) return false;
            drop(kLengthExtra[s]);
            const int d = dist->Decode(bits, used);
            if (d < 0 || d >= 30) return false;
            drop(used);
            drop(kDistanceExtra[d]);
        }
    }
    const std::size_t endBit = at * 8 - std::size_t(have);
    // Within the last byte: not past it, nor a byte or more before its end.
    if (endBit > size * 8 || endBit + 8 <= size * 8) return false;
    end.lastHeader = lastHeader;
    end.endBit = endBit;
    return true;
}
