// The reading of a zip for the restore: each entry's bytes handed on once,
// with the size and checksum of exactly those bytes; an entry whose stream
// does not inflate whole, runs past its end or its declared size, or whose
// bytes do not match its checksum stops the reading before it is handed
// as read.
#include "admin/ZipFiles.h"

#include "test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

void Put(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// One entry of a zip as it lies in the file: its bytes as stored, its method
// and what its headers declare.
struct RawEntry {
    QByteArray name;
    int method = ZIP_CM_STORE;
    QByteArray stored;
    quint32 crc = 0;
    quint64 size = 0;
};

// Writes a zip of `entries`, headers and directory as any zip tool writes
// them, the bytes and declarations as given.
void WriteRawEntriesZip(const QString& path, const std::vector<RawEntry>& entries)
{
    QByteArray file, directory;
    for (const RawEntry& e : entries) {
        const quint64 offset = quint64(file.size());
        auto common = [&](QByteArray& out) {
            Put(out, 20, 2);  // version needed
            Put(out, 0, 2);   // flags
            Put(out, quint64(e.method), 2);
            Put(out, 0, 2);       // time
            Put(out, 0x21, 2);    // 1 January 1980
            Put(out, e.crc, 4);
            Put(out, quint64(e.stored.size()), 4);
            Put(out, e.size, 4);
            Put(out, quint64(e.name.size()), 2);
            Put(out, 0, 2);  // extra field
        };
        Put(file, 0x04034b50, 4);
        common(file);
        file += e.name + e.stored;
        Put(directory, 0x02014b50, 4);
        Put(directory, 20, 2);  // made by
        common(directory);
        Put(directory, 0, 2);  // comment
        Put(directory, 0, 2);  // disk
        Put(directory, 0, 2);  // internal attributes
        Put(directory, 0, 4);  // external attributes
        Put(directory, offset, 4);
        directory += e.name;
    }
    const quint64 at = quint64(file.size());
    file += directory;
    Put(file, 0x06054b50, 4);
    Put(file, 0, 4);
    Put(file, entries.size(), 2);
    Put(file, entries.size(), 2);
    Put(file, quint64(directory.size()), 4);
    Put(file, at, 4);
    Put(file, 0, 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(file), file.size());
}

quint32 EntryCrc(const QByteArray& bytes)
{
    return quint32(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()));
}

// The raw deflate stream of `bytes`.
QByteArray Deflated(const QByteArray& bytes)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

RawEntry Stored(const QByteArray& name, const QByteArray& bytes)
{
    return {name, ZIP_CM_STORE, bytes, EntryCrc(bytes), quint64(bytes.size())};
}

RawEntry DeflatedEntry(const QByteArray& name, const QByteArray& bytes)
{
    return {name, ZIP_CM_DEFLATE, Deflated(bytes), EntryCrc(bytes), quint64(bytes.size())};
}

// Bytes that deflate to a few hundred kB and inflate in several pieces.
QByteArray Sample(int size)
{
    std::mt19937 random(7);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i % 97 < 60 ? 'a' + i % 13 : int(random() % 256));
    return bytes;
}

// What the handler saw of each entry.
struct Seen {
    QByteArray bytes;
    std::optional<std::pair<qint64, quint32>> ended;  // the size and checksum `end` was told
};

int Read(const QString& zip, std::vector<Seen>& seen)
{
    seen.clear();
    ZipEntryHandler h;
    h.begin = [&](const QString&) {
        seen.emplace_back();
        return true;
    };
    h.data = [&](const char* bytes, qint64 size) {
        seen.back().bytes.append(bytes, size);
        return true;
    };
    h.end = [&](qint64 size, quint32 checksum) {
        seen.back().ended = std::pair{size, checksum};
        return true;
    };
    return ReadZipEntries(zip, h);
}

TEST(ZipReadingTest, EachEntryIsHandedOnceWithTheSizeAndChecksumOfItsBytes)
{
    const QString zip = QString::fromStdString(testsupport::FreshFolder("admin-zip-reading")) + "a.zip";
    const QByteArray large = Sample(3 * 1024 * 1024 + 17);
    const std::vector<QByteArray> bytes = {"", "dieci byte", large, QByteArray(1 << 20, 'z')};
    WriteRawEntriesZip(zip, {Stored("vuoto.DAT", bytes[0]), Stored("2017ABBK.DAT", bytes[1]), DeflatedEntry("2017ABma.ISD", bytes[2]),
                   DeflatedEntry("cartella/2017ABma.ISM", bytes[3])});
    std::vector<Seen> seen;
    ASSERT_EQ(Read(zip, seen), ZIP_ER_OK);
    ASSERT_EQ(seen.size(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(seen[i].bytes, bytes[i]) << i;
        ASSERT_TRUE(seen[i].ended) << i;
        EXPECT_EQ(seen[i].ended->first, bytes[i].size()) << i;
        EXPECT_EQ(seen[i].ended->second, EntryCrc(bytes[i])) << i;
    }
}

// The entry before the faulty one is read whole; the faulty one is never
// told as read, and nothing past its declared size is handed on.
TEST(ZipReadingTest, AnEntryThatDoesNotInflateToWhatItDeclaresStopsTheReading)
{
    const QString zip = QString::fromStdString(testsupport::FreshFolder("admin-zip-faults")) + "f.zip";
    const QByteArray bytes = Sample(600 * 1024);
    const QByteArray stream = Deflated(bytes);
    struct Case {
        const char* what;
        RawEntry entry;
        int result;
    };
    auto with = [&](auto change) {
        RawEntry e = DeflatedEntry("2017ABma.ISD", bytes);
        change(e);
        return e;
    };
    const Case cases[] = {
        {"deflated, another checksum", with([](RawEntry& e) { e.crc ^= 1; }), ZIP_ER_CRC},
        {"stored, another checksum", [&] {
             RawEntry e = Stored("2017ABma.ISD", bytes);
             e.crc ^= 0x80000000u;
             return e;
         }(), ZIP_ER_CRC},
        {"stream cut short", with([&](RawEntry& e) { e.stored = stream.left(stream.size() / 2); }),
         ZIP_ER_COMPRESSED_DATA},
        {"bytes after the stream's end", with([](RawEntry& e) { e.stored += "coda"; }), ZIP_ER_COMPRESSED_DATA},
        {"stream damaged", with([&](RawEntry& e) {
             for (qsizetype i = e.stored.size() / 3; i < e.stored.size() / 3 + 40; ++i) e.stored[i] = char(~e.stored[i]);
         }), -1},
        {"inflating past its declared size", with([](RawEntry& e) { e.size = 1000; }), ZIP_ER_INCONS},
        {"inflating short of its declared size", with([](RawEntry& e) { e.size += 1; }), ZIP_ER_INCONS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRawEntriesZip(zip, {Stored("2017ABBK.DAT", "01/01/2017"), c.entry, Stored("2017ABma.ISM", "dopo")});
        std::vector<Seen> seen;
        const int result = Read(zip, seen);
        if (c.result >= 0) EXPECT_EQ(result, c.result);
        else EXPECT_NE(result, ZIP_ER_OK);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen[0].ended);
        EXPECT_EQ(seen[0].bytes, "01/01/2017");
        EXPECT_FALSE(seen[1].ended);
        EXPECT_LE(quint64(seen[1].bytes.size()), c.entry.size);
    }
}

}  // namespace
