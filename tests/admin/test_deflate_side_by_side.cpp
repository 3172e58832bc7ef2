// Files deflated side by side: each stream, its pieces compressed on several
// threads and joined, inflates to exactly the file's bytes with the checksums
// and sizes told; a file that cannot be read is named.
#include "admin/DeflateSideBySide.h"

#include "test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

namespace {

int OpenPlain(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

// The stream inflated whole (raw deflate), or nothing when it is not one
// complete stream.
std::optional<QByteArray> Inflate(const QByteArray& stream)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::vector<char> buffer(1 << 16);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.data(), qsizetype(buffer.size() - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

TEST(DeflateSideBySide, EveryStreamInflatesToItsFileWithItsChecksum)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("admin-deflate"));
    constexpr qsizetype kPiece = 1 << 20;
    // Sizes around the pieces' edges; text that compresses (with matches
    // reaching back across a piece's edge) and bytes that do not.
    std::mt19937 random(85);
    QStringList paths;
    QList<QByteArray> contents;
    // The many pieces of the last size end their streams at every bit of a
    // byte, where the next piece's stream is joined on.
    const qsizetype sizes[] = {0, 1, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 12345, 20 * kPiece + 7};
    for (qsizetype size : sizes) {
        for (bool compressible : {true, false}) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                bytes[i] = compressible ? char("ARTICOLO 000123 DESCRIZIONE "[(i * 7 / 5) % 28] + (i / 4096) % 3 +
                                               (i / 65536) % 7 * (i % 3))
                                        : char(random());
            const QString path = folder + QStringLiteral("f%1%2").arg(size).arg(compressible ? "c" : "r");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            paths << path;
            contents << bytes;
        }
    }
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::vector<DeflatedFile> files;
        std::atomic<qint64> read{0};
        int counted = 0;
        ASSERT_EQ(DeflateFiles(paths, OpenPlain, folder + "spool", threads, files, read, [&] { ++counted; }), 0);
        QFile spool(folder + "spool");
        ASSERT_TRUE(spool.open(QIODevice::ReadOnly));
        const QByteArray all = spool.readAll();
        ASSERT_EQ(files.size(), std::size_t(paths.size()));
        qint64 total = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const DeflatedFile& f = files[std::size_t(i)];
            const QByteArray& bytes = contents[i];
            SCOPED_TRACE(paths[i].toStdString());
            EXPECT_EQ(f.size, bytes.size());
            EXPECT_EQ(f.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
            ASSERT_LE(f.offset + f.deflatedSize, all.size());
            const QByteArray stream = all.mid(f.offset, f.deflatedSize);
            EXPECT_EQ(f.deflatedCrc, crc32(0, reinterpret_cast<const Bytef*>(stream.data()), uInt(stream.size())));
            const std::optional<QByteArray> inflated = Inflate(stream);
            ASSERT_TRUE(inflated.has_value());
            EXPECT_TRUE(*inflated == bytes);
            total += bytes.size();
        }
        EXPECT_EQ(read.load(), total);
        EXPECT_GE(counted, int(paths.size()));
    }
}

TEST(DeflateSideBySide, AFileThatCannotBeOpenedIsNamed)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("admin-deflate-missing"));
    QFile f(folder + "here");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    f.close();
    std::vector<DeflatedFile> files;
    std::atomic<qint64> read{0};
    QString failed;
    EXPECT_EQ(DeflateFiles({folder + "here", folder + "gone"}, OpenPlain, folder + "spool", 2, files, read, {}, &failed),
              ENOENT);
    EXPECT_EQ(failed, folder + "gone");
}

}  // namespace
