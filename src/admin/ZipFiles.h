#pragma once
// Reading a zip file: the restore's loop that unpacks it.
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

// What is done with the entries of a zip. `begin` receives an entry's plain
// file name (what follows its last "/" or "\"; folder entries and the names
// "." and ".." are passed over) and answers whether its bytes are wanted;
// `data` receives them in pieces, `end` is called once the entry was read
// whole with a matching size and checksum. A false answer of `data` or
// `end` stops the reading with ZIP_ER_WRITE.
struct ZipEntryHandler {
    std::function<bool(const QString& name)> begin;
    std::function<bool(const char* bytes, qint64 size)> data;
    std::function<bool()> end;
};

// Reads every entry of the zip in order. 0 when all was read; otherwise a
// libzip error code (ZIP_ER_*). An entry that unpacks to more bytes than it
// declares is stopped as soon as it does (ZIP_ER_INCONS), before the bytes
// past its size are handed on: a zip made to fill the disk fills no more
// than it declared. `progress` receives 0..100 by the bytes read.
int ReadZipEntries(const QString& zipPath, const ZipEntryHandler& handler,
                   const std::function<void(int)>& progress = {});

// The plain file names of the zip's entries, in zip order (from its central
// directory, nothing read), and when `sizes` is given the size each entry
// declares it unpacks to. 0 or a libzip error code.
int ListZipEntries(const QString& zipPath, QStringList& names, QList<quint64>* sizes = nullptr);

// The plain file name of an entry name: "" for a folder entry, "." or "..".
QString ZipEntryPlainName(const QString& entry);
