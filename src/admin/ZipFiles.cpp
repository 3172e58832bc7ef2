#include "admin/ZipFiles.h"

#include "isam/file_door.h"
#include "platform/PlainFiles.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int ZipErrorOf(zip_t* za)
{
    const int code = zip_error_code_zip(zip_get_error(za));
    return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

zip_t* OpenForReading(const QString& zipPath, int& error)
{
    error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za && !error) error = ZIP_ER_OPEN;
    return za;
}

}  // namespace

QString ZipEntryPlainName(const QByteArray& entry, bool* valid)
{
    bool plain = true;
    QByteArray last;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= entry.size(); ++i) {
        if (i < entry.size() && entry.at(i) != '/' && entry.at(i) != '\\') continue;
        const QByteArray part = entry.mid(from, i - from);
        from = i + 1;
        if (i == entry.size()) last = part;
        else if (!part.isEmpty() && part != "." && part != ".." && !DoorIsPlainName(part.toStdString())) plain = false;
    }
    if (!last.isEmpty() && !DoorIsPlainName(last.toStdString())) plain = false;
    if (valid) *valid = plain;
    return plain ? QString::fromUtf8(last) : QString();
}

int ListZipEntries(const QString& zipPath, QStringList& names, QList<quint64>* sizes, QStringList* invalid)
{
    names.clear();
    if (sizes) sizes->clear();
    int err = 0;
    zip_t* za = OpenForReading(zipPath, err);
    if (!za) return err;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) {
            err = ZipErrorOf(za);
            zip_discard(za);
            return err;
        }
        bool valid = true;
        const QString name = ZipEntryPlainName(QByteArray(raw), &valid);
        if (!valid && invalid) *invalid << ShownFileName(QByteArray(raw));
        if (name.isEmpty()) continue;
        names << name;
        if (sizes) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
                zip_discard(za);
                return ZIP_ER_INCONS;
            }
            *sizes << st.size;
        }
    }
    zip_discard(za);
    return ZIP_ER_OK;
}

namespace {

// The bytes of one entry as they are handed on: counted against the size it
// declares (stopped past it) and taken into its CRC-32, once each.
struct EntryBytes {
    const ZipEntryHandler& handler;
    bool wanted = false;
    zip_uint64_t declared = 0;  // the size the entry declares; max when it declares none
    const std::function<void(zip_uint64_t)>& moved;
    zip_uint64_t read = 0;
    uLong crc = crc32_z(0, nullptr, 0);

    int Pass(const char* bytes, std::size_t n)
    {
        if (n > declared - read) return ZIP_ER_INCONS;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes), n);
        if (wanted && handler.data && !handler.data(bytes, qint64(n))) return ZIP_ER_WRITE;
        read += n;
        moved(n);
        return ZIP_ER_OK;
    }
};

int FileErrorOf(zip_file_t* zf)
{
    const int code = zip_error_code_zip(zip_file_get_error(zf));
    return code != ZIP_ER_OK ? code : ZIP_ER_READ;
}

// The bytes of `zf` (read as libzip hands them) passed on as they come.
int PassRead(zip_file_t* zf, std::vector<char>& buffer, EntryBytes& bytes)
{
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
        if (n < 0) return FileErrorOf(zf);
        if (n == 0) return ZIP_ER_OK;
        if (const int e = bytes.Pass(buffer.data(), std::size_t(n)); e != ZIP_ER_OK) return e;
    }
}

// The raw deflate stream of `zf` (its bytes as the zip holds them) inflated
// into `out` piece by piece, each piece passed on. The stream must end
// exactly where the entry's bytes do.
int PassInflated(zip_file_t* zf, z_stream& z, std::vector<char>& packed, std::vector<char>& out, EntryBytes& bytes)
{
    if (inflateReset2(&z, -MAX_WBITS) != Z_OK) return ZIP_ER_INTERNAL;
    bool ended = false;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, packed.data(), packed.size());
        if (n < 0) return FileErrorOf(zf);
        if (n == 0) break;
        if (ended) return ZIP_ER_COMPRESSED_DATA;  // bytes after the stream's end
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return ZIP_ER_COMPRESSED_DATA;
            const std::size_t produced = out.size() - z.avail_out;
            if (produced > 0)
                if (const int e = bytes.Pass(out.data(), produced); e != ZIP_ER_OK) return e;
            if (rc == Z_STREAM_END) {
                ended = true;
                if (z.avail_in > 0) return ZIP_ER_COMPRESSED_DATA;
                break;
            }
            // A full output may hold back more of the same input.
        } while (z.avail_out == 0);
    }
    return ended ? ZIP_ER_OK : ZIP_ER_COMPRESSED_DATA;
}

}  // namespace

int ReadZipEntries(const QString& zipPath, const ZipEntryHandler& handler, const std::function<void(int)>& progress)
{
    int err = 0;
    zip_t* za = OpenForReading(zipPath, err);
    if (!za) return err;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_uint64_t totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) totalBytes += st.size;
    }
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        zip_discard(za);
        return ZIP_ER_MEMORY;
    }
    int result = ZIP_ER_OK;
    zip_uint64_t doneBytes = 0;
    int lastPercent = -1;
    const std::function<void(zip_uint64_t)> moved = [&](zip_uint64_t n) {
        doneBytes += n;
        const int percent = totalBytes ? int(doneBytes * 100 / totalBytes) : 100;
        if (percent != lastPercent && progress) {
            lastPercent = percent;
            progress(qMin(percent, 100));
        }
    };
    // The bytes as the zip holds them, and a piece inflated: each piece is
    // taken into the checksum and written while it is still in the cache.
    std::vector<char> packed(1 << 16), buffer(1 << 18);
    constexpr zip_uint64_t kAll = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                  ZIP_STAT_ENCRYPTION_METHOD;
    for (zip_int64_t i = 0; result == ZIP_ER_OK && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            result = ZipErrorOf(za);
            break;
        }
        bool valid = true;
        const QString name = ZipEntryPlainName(QByteArray(st.name), &valid);
        if (!valid) {
            result = ZIP_ER_INCONS;
            break;
        }
        if (name.isEmpty()) continue;
        const bool wanted = !handler.begin || handler.begin(name);
        // A deflated or stored entry that is not encrypted and declares its
        // sizes and checksum is read as it lies and inflated here, its
        // checksum taken once; libzip's reading would take it a second time.
        const bool raw = (st.valid & kAll) == kAll && st.encryption_method == ZIP_EM_NONE &&
                         (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), raw ? ZIP_FL_COMPRESSED : 0);
        if (!zf) {
            result = ZipErrorOf(za);
            break;
        }
        EntryBytes bytes{handler, wanted, (st.valid & ZIP_STAT_SIZE) ? st.size : ~zip_uint64_t(0), moved};
        result = raw && st.comp_method == ZIP_CM_DEFLATE ? PassInflated(zf, z, packed, buffer, bytes)
                                                         : PassRead(zf, buffer, bytes);
        if (zip_fclose(zf) != 0 && result == ZIP_ER_OK) result = ZIP_ER_READ;
        if (result == ZIP_ER_OK && (st.valid & ZIP_STAT_SIZE) && bytes.read != st.size) result = ZIP_ER_INCONS;
        if (result == ZIP_ER_OK && raw && quint32(bytes.crc) != st.crc) result = ZIP_ER_CRC;
        if (result == ZIP_ER_OK && wanted && handler.end && !handler.end(qint64(bytes.read), quint32(bytes.crc)))
            result = ZIP_ER_WRITE;
    }
    inflateEnd(&z);
    zip_discard(za);
    return result;
}

namespace {

// Little-endian fields of a zip's headers.
quint64 Field(const unsigned char* at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

bool ReadAt(int fd, quint64 offset, std::size_t size, std::vector<unsigned char>& out)
{
    out.assign(size, 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The fields of the ZIP64 extra field (id 1) of a header, in their order,
// for those of `wanted` that stand at 0xFFFFFFFF in the header itself.
bool Zip64Fields(const unsigned char* extra, std::size_t length, std::vector<quint64*> wanted)
{
    std::size_t at = 0;
    while (at + 4 <= length) {
        const quint64 id = Field(extra + at, 2), size = Field(extra + at + 2, 2);
        if (at + 4 + size > length) return false;
        if (id == 1) {
            std::size_t from = at + 4;
            for (quint64* field : wanted) {
                if (*field != 0xFFFFFFFFu) continue;
                if (from + 8 > at + 4 + size) return false;
                *field = Field(extra + from, 8);
                from += 8;
            }
            return true;
        }
        at += 4 + size;
    }
    for (quint64* field : wanted)
        if (*field == 0xFFFFFFFFu) return false;
    return true;
}

}  // namespace

int CheckZipHeaders(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ZIP_ER_READ;
    const quint64 fileSize = quint64(st.st_size);
    // The end of the central directory: the last record, its comment
    // reaching the end of the file exactly.
    const quint64 tail = std::min<quint64>(fileSize, 22 + 0xFFFF);
    std::vector<unsigned char> end;
    if (tail < 22 || !ReadAt(fd, fileSize - tail, std::size_t(tail), end)) return ZIP_ER_INCONS;
    qint64 eocd = -1;
    for (qint64 i = qint64(tail) - 22; i >= 0; --i)
        if (Field(&end[std::size_t(i)], 4) == 0x06054b50 && Field(&end[std::size_t(i)] + 20, 2) == tail - quint64(i) - 22) {
            eocd = i;
            break;
        }
    if (eocd < 0) return ZIP_ER_INCONS;
    const unsigned char* e = &end[std::size_t(eocd)];
    quint64 entries = Field(e + 10, 2), directorySize = Field(e + 12, 4), directoryAt = Field(e + 16, 4);
    if (Field(e + 4, 2) != 0 || Field(e + 6, 2) != 0 || Field(e + 8, 2) != entries) return ZIP_ER_INCONS;
    const quint64 eocdAt = fileSize - tail + quint64(eocd);
    quint64 directoryEnd = eocdAt;
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryAt == 0xFFFFFFFFu) {
        // ZIP64: its locator just before, naming its own record.
        std::vector<unsigned char> locator, record;
        if (eocdAt < 20 || !ReadAt(fd, eocdAt - 20, 20, locator) || Field(locator.data(), 4) != 0x07064b50)
            return ZIP_ER_INCONS;
        const quint64 recordAt = Field(locator.data() + 8, 8);
        if (recordAt + 56 > eocdAt - 20 || !ReadAt(fd, recordAt, 56, record) || Field(record.data(), 4) != 0x06064b50)
            return ZIP_ER_INCONS;
        entries = Field(record.data() + 32, 8);
        directorySize = Field(record.data() + 40, 8);
        directoryAt = Field(record.data() + 48, 8);
        directoryEnd = recordAt;
    }
    if (directoryAt > directoryEnd || directoryEnd - directoryAt != directorySize || directorySize > (quint64(1) << 30))
        return ZIP_ER_INCONS;
    std::vector<unsigned char> directory;
    if (!ReadAt(fd, directoryAt, std::size_t(directorySize), directory)) return ZIP_ER_INCONS;
    std::size_t at = 0;
    quint64 nextLocal = 0;  // where the next entry's local header must begin
    for (quint64 n = 0; n < entries; ++n) {
        if (at + 46 > directory.size() || Field(&directory[at], 4) != 0x02014b50) return ZIP_ER_INCONS;
        const unsigned char* c = &directory[at];
        const quint64 flags = Field(c + 8, 2), nameLength = Field(c + 28, 2), extraLength = Field(c + 30, 2);
        const std::size_t length = 46 + std::size_t(nameLength + extraLength + Field(c + 32, 2));
        if (at + length > directory.size()) return ZIP_ER_INCONS;
        quint64 size = Field(c + 24, 4), compressed = Field(c + 20, 4), offset = Field(c + 42, 4);
        if (!Zip64Fields(c + 46 + nameLength, std::size_t(extraLength), {&size, &compressed, &offset}))
            return ZIP_ER_INCONS;
        // Never encrypted (the backup never is), one disk.
        if ((flags & (1u | 1u << 6 | 1u << 13)) != 0 || Field(c + 34, 2) != 0) return ZIP_ER_INCONS;
        // Its local header says the same, at the place where the previous
        // entry ends.
        std::vector<unsigned char> local;
        if (offset != nextLocal || !ReadAt(fd, offset, 30, local) || Field(local.data(), 4) != 0x04034b50)
            return ZIP_ER_INCONS;
        const unsigned char* l = local.data();
        const quint64 localName = Field(l + 26, 2), localExtra = Field(l + 28, 2);
        std::vector<unsigned char> rest;
        if (!ReadAt(fd, offset + 30, std::size_t(localName + localExtra), rest)) return ZIP_ER_INCONS;
        // (The version needed may differ: the directory may need ZIP64 for
        // an offset where the local header does not.)
        if (Field(l + 6, 2) != flags || Field(l + 8, 2) != Field(c + 10, 2) ||
            Field(l + 10, 4) != Field(c + 12, 4) || localName != nameLength ||
            !std::equal(rest.begin(), rest.begin() + std::ptrdiff_t(localName), c + 46))
            return ZIP_ER_INCONS;
        quint64 localSize = Field(l + 22, 4), localCompressed = Field(l + 18, 4);
        const bool described = (flags & 8u) != 0;  // sizes in a descriptor after the data
        if (!described) {
            if (!Zip64Fields(rest.data() + localName, std::size_t(localExtra), {&localSize, &localCompressed}) ||
                Field(l + 14, 4) != Field(c + 16, 4) || localSize != size || localCompressed != compressed)
                return ZIP_ER_INCONS;
        }
        nextLocal = offset + 30 + localName + localExtra + compressed;
        if (described) {
            // The descriptor: its signature optional, then CRC and sizes.
            std::vector<unsigned char> descriptor;
            if (!ReadAt(fd, nextLocal, 4, descriptor)) return ZIP_ER_INCONS;
            const bool signature = Field(descriptor.data(), 4) == 0x08074b50;
            const bool wide = size >= 0xFFFFFFFFu || compressed >= 0xFFFFFFFFu;
            const std::size_t fields = wide ? 20 : 12;
            if (!ReadAt(fd, nextLocal + (signature ? 4 : 0), fields, descriptor) ||
                Field(descriptor.data(), 4) != Field(c + 16, 4) ||
                Field(descriptor.data() + 4, wide ? 8 : 4) != compressed ||
                Field(descriptor.data() + (wide ? 12 : 8), wide ? 8 : 4) != size)
                return ZIP_ER_INCONS;
            nextLocal += (signature ? 4 : 0) + fields;
        }
        if (nextLocal > directoryAt) return ZIP_ER_INCONS;
        at += length;
    }
    return at == directory.size() && nextLocal == directoryAt ? ZIP_ER_OK : ZIP_ER_INCONS;
}
