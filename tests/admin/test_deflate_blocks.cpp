// The walk over a deflate stream's blocks finds where its last block begins
// and where it ends, as zlib's inflater tells them, for the streams of every
// kind of block (stored, fixed, dynamic codes) that libdeflate and zlib
// write; it refuses a stream cut short or run on, and never reads outside
// the bytes it is given, whatever they are.
#include "admin/DeflateBlocks.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// What zlib's inflater tells of a whole raw stream: its last block's header
// and its end, in bits; nothing when it is not one stream ending within its
// last byte.
std::optional<DeflateEnd> InflaterEnd(const Bytes& stream)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    std::vector<unsigned char> out(1 << 16);
    z.next_in = const_cast<unsigned char*>(stream.data());
    z.avail_in = uInt(stream.size());
    DeflateEnd end;
    int unused = -1;
    int rc = Z_OK;
    for (;;) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK) break;
        if ((z.data_type & 128) == 0) continue;
        const std::size_t at = (stream.size() - z.avail_in) * 8 - std::size_t(z.data_type & 7);
        if (z.data_type & 64) unused = z.data_type & 7;
        else end.lastHeader = at;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.avail_in != 0 || unused < 0) return std::nullopt;
    end.endBit = stream.size() * 8 - std::size_t(unused);
    return end;
}

Bytes WithLibdeflate(const Bytes& data, int level)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// zlib in several blocks: the data given a piece at a time with a full
// flush between (an empty stored block after each), with `strategy`.
Bytes WithZlib(const Bytes& data, int level, int strategy)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, uLong(data.size())) + 64 * 1024);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const std::size_t step = data.size() / 3 + 1;
    for (std::size_t at = 0;; at += step) {
        const std::size_t n = std::min(step, data.size() - std::min(at, data.size()));
        z.next_in = const_cast<unsigned char*>(data.data() + std::min(at, data.size()));
        z.avail_in = uInt(n);
        const bool last = at + n >= data.size();
        deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        if (last) break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<std::pair<std::string, Bytes>> Samples()
{
    std::mt19937 random(85);
    std::vector<std::pair<std::string, Bytes>> samples;
    samples.push_back({"empty", {}});
    samples.push_back({"one byte", {'A'}});
    Bytes text, noise, runs, mixed;
    for (int i = 0; i < 300000; ++i) {
        text.push_back(static_cast<unsigned char>("ARTICOLO 000123 DESCRIZIONE IVA 22% "[(i * 7 / 5) % 36] + (i / 4096) % 3));
        noise.push_back(static_cast<unsigned char>(random()));
        runs.push_back(static_cast<unsigned char>(i / 1000 % 2 ? 0 : i % 251));
        // Noise and text in turns, so that one stream holds blocks of
        // several kinds.
        mixed.push_back(i / 20000 % 2 ? noise.back() : text.back());
    }
    samples.push_back({"text", text});
    samples.push_back({"noise", noise});
    samples.push_back({"runs", runs});
    samples.push_back({"mixed", mixed});
    return samples;
}

TEST(DeflateBlocks, FindsTheLastBlockAndTheEndAsTheInflaterDoes)
{
    for (const auto& [name, data] : Samples()) {
        std::vector<std::pair<std::string, Bytes>> streams;
        for (int level : {0, 1, 5, 6, 12})
            streams.push_back({"libdeflate " + std::to_string(level), WithLibdeflate(data, level)});
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE})
            streams.push_back({"zlib strategy " + std::to_string(strategy), WithZlib(data, 6, strategy)});
        streams.push_back({"zlib stored", WithZlib(data, 0, Z_DEFAULT_STRATEGY)});
        for (const auto& [how, stream] : streams) {
            SCOPED_TRACE(name + ", " + how);
            const std::optional<DeflateEnd> expected = InflaterEnd(stream);
            ASSERT_TRUE(expected.has_value());
            DeflateEnd found;
            ASSERT_TRUE(FindDeflateEnd(stream.data(), stream.size(), found));
            EXPECT_EQ(found.lastHeader, expected->lastHeader);
            EXPECT_EQ(found.endBit, expected->endBit);

            // Cut short, or with a byte after its end: not one whole stream.
            DeflateEnd ignored;
            EXPECT_FALSE(FindDeflateEnd(stream.data(), stream.size() - 1, ignored));
            Bytes longer = stream;
            longer.push_back(0);
            EXPECT_FALSE(FindDeflateEnd(longer.data(), longer.size(), ignored));
        }
    }
}

// Bits written first bit first, from the lowest bit of each byte.
struct BitWriter {
    Bytes bytes;
    int used = 8;
    void Put(unsigned value, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= static_cast<unsigned char>(((value >> i) & 1u) << used++);
        }
    }
};

TEST(DeflateBlocks, RefusesWhatIsNoStream)
{
    // A last block of dynamic codes whose code-length code has more codes
    // than there is room for: nineteen lengths of one bit.
    BitWriter overFull;
    overFull.Put(1, 1);
    overFull.Put(2, 2);
    overFull.Put(0, 5);
    overFull.Put(0, 5);
    overFull.Put(15, 4);
    for (int i = 0; i < 19; ++i) overFull.Put(1, 3);
    overFull.Put(0, 16);
    // A last block of dynamic codes where the first length repeats the one
    // before it.
    BitWriter repeatFirst;
    repeatFirst.Put(1, 1);
    repeatFirst.Put(2, 2);
    repeatFirst.Put(0, 5);
    repeatFirst.Put(0, 5);
    repeatFirst.Put(0, 4);  // four lengths: of 16, 17, 18 and 0
    repeatFirst.Put(1, 3);
    repeatFirst.Put(1, 3);
    repeatFirst.Put(0, 3);
    repeatFirst.Put(0, 3);
    repeatFirst.Put(0, 1);  // the code of 16 (16 and 17 take one bit each)
    repeatFirst.Put(0, 16);
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"nothing", {}},
        {"a block of type 3", {0x07, 0x00}},
        {"stored, its length not confirmed", {0x01, 0x02, 0x00, 0xfe, 0xff, 'a', 'b'}},
        {"stored, a byte missing", {0x01, 0x02, 0x00, 0xfd, 0xff, 'a'}},
        {"stored, not the last, nothing after", {0x00, 0x00, 0x00, 0xff, 0xff}},
        {"dynamic, a code over-full", overFull.bytes},
        {"dynamic, the first length repeated", repeatFirst.bytes},
        {"fixed, its end of block past the byte", {0x03}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        DeflateEnd end;
        EXPECT_FALSE(FindDeflateEnd(bytes.data(), bytes.size(), end));
    }
}

// Streams with bits changed and bytes cut off: the walk never reads outside
// them (the sanitizers' build watches), and wherever zlib still inflates
// one whole stream from them, the walk finds what zlib finds.
TEST(DeflateBlocks, DamagedStreamsAreWalkedSafely)
{
    std::mt19937 random(1951);
    int agreed = 0;
    for (const auto& [name, data] : Samples()) {
        if (data.size() < 1000) continue;
        const Bytes small(data.begin(), data.begin() + 3000);
        for (const Bytes& stream : {WithLibdeflate(small, 6), WithZlib(small, 6, Z_FIXED)}) {
            for (int round = 0; round < 400; ++round) {
                Bytes damaged = stream;
                for (int flips = 1 + int(random() % 3); flips > 0; --flips)
                    damaged[random() % damaged.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
                if (round % 4 == 0) damaged.resize(random() % damaged.size());
                // A copy of exactly its size, so that a read past it is seen.
                std::vector<unsigned char> exact(damaged);
                DeflateEnd found;
                const bool walked = FindDeflateEnd(exact.data(), exact.size(), found);
                if (const std::optional<DeflateEnd> expected = InflaterEnd(damaged)) {
                    ++agreed;
                    EXPECT_TRUE(walked);
                    EXPECT_EQ(found.lastHeader, expected->lastHeader);
                    EXPECT_EQ(found.endBit, expected->endBit);
                }
            }
        }
    }
    EXPECT_GT(agreed, 0);
}

}  // namespace
