#pragma once
// Reading a zip file: the restore's loop that unpacks it.
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

// What is done with the entries of a zip. `begin` receives an entry's plain
// file name (what follows its last "/" or "\"; folder entries are passed
// over) and answers whether its bytes are wanted; `data` receives them in
// pieces, `end` is called once the entry was read whole with a matching
// size and checksum, with that size and checksum (its CRC-32, taken once
// over the very bytes handed to `data`). A false answer of `data` or `end`
// stops the reading with ZIP_ER_WRITE.
struct ZipEntryHandler {
    std::function<bool(const QString& name)> begin;
    std::function<bool(const char* bytes, qint64 size)> data;
    std::function<bool(qint64 size, quint32 checksum)> end;
};

// Reads every entry of the zip in order, in one pass over its bytes: a
// deflated or stored entry is taken as it lies in the zip and inflated
// here, its checksum taken as its bytes are handed on (an entry of another
// method goes through libzip's own reading). 0 when all was read; otherwise
// a libzip error code (ZIP_ER_*: ZIP_ER_COMPRESSED_DATA for a stream that
// does not inflate, ZIP_ER_CRC for a checksum that does not match). An entry that unpacks to more bytes than it
// declares is stopped as soon as it does (ZIP_ER_INCONS), before the bytes
// past its size are handed on: a zip made to fill the disk fills no more
// than it declared. An entry whose name is not valid (ZipEntryPlainName)
// stops the reading with ZIP_ER_INCONS before its name is handed on.
// `progress` receives 0..100 by the bytes read.
int ReadZipEntries(const QString& zipPath, const ZipEntryHandler& handler,
                   const std::function<void(int)>& progress = {});

// The plain file names of the zip's entries, in zip order (from its central
// directory, nothing read), and when `sizes` is given the size each entry
// declares it unpacks to. An entry whose name is not valid is left out of
// both and named in `invalid` as the operator reads it (platform/WholeFile.h,
// ShownFileName). 0 or a libzip error code.
int ListZipEntries(const QString& zipPath, QStringList& names, QList<quint64>* sizes = nullptr,
                   QStringList* invalid = nullptr);

// The plain file name of an entry's name as the zip holds it (its bytes,
// never guessed into another encoding): what follows its last "/" or "\";
// "" for a folder entry. `valid` is false when the name is none a file may
// take (platform/PlainFiles.h, IsPlainFileName: a line end or another
// control character, bytes that are no UTF-8, "." or ".." last), in its
// folders too.
QString ZipEntryPlainName(const QByteArray& entry, bool* valid = nullptr);

// Reads the headers of the zip open on `fd` (a plain file) itself, as an
// unpacker other than libzip does: its central directory and the local
// header of each entry must agree field by field (the flags, the method,
// the time, the checksum, the sizes and the name), the
// entries lie one after the other from the start of the file up to the
// directory, none is encrypted. ZIP_ER_OK, or ZIP_ER_INCONS (ZIP_ER_READ
// when the file cannot be read). libzip's own consistency check compares
// less: a bit of a header's flags damaged on the way to the disk passes it.
int CheckZipHeaders(int fd);
