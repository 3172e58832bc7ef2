#pragma once
// Files deflated side by side for a zip: each file becomes one raw deflate
// stream (what a zip entry of method "deflate" holds), its pieces of a
// megabyte compressed on several threads at once (libdeflate), each one
// ended on a byte boundary without closing the stream, so that the pieces
// laid end to end make one stream, and then inflated back whole and
// compared with its bytes. The streams go one after the other into a spool
// file; the zip then takes each one whole, as already compressed data, with
// its checksum and sizes, and the checksum of the deflated bytes proves the
// zip written holds the very streams that were read back.

#include <QString>
#include <QStringList>

#include <atomic>
#include <ctime>
#include <functional>
#include <vector>

// One file's stream in the spool.
struct DeflatedFile {
    qint64 offset = 0;        // where its deflated bytes start in the spool
    qint64 deflatedSize = 0;  // how many there are
    qint64 size = 0;          // the bytes read from the file
    quint32 crc = 0;          // their CRC-32
    quint32 deflatedCrc = 0;  // the CRC-32 of the deflated bytes
    std::time_t modified = 0; // the file's modification time when opened
};

// The compression level: libdeflate's level 5, whose streams of the
// program's archives come out a little smaller than those of `zip -6`, in
// four fifths of the time of its level 6 (under one per cent smaller).
inline constexpr int kDeflateLevel = 5;

// The threads that compress: the processors this process may run on, at
// most 16.
int DeflateThreads();

// Opens one file to read: a descriptor, or -1 with errno set.
using DeflateSourceOpener = std::function<int(const QString& path)>;

// Deflates each of `paths`, in their order, each opened by `openSource`
// (called on the calling thread), into the file `spool` (made new, a link
// under its name refused), on `threads` threads; at most two pieces a
// thread are held in memory at a time. `files` receives one DeflatedFile
// per path; `bytesRead` counts the bytes read as the work goes on, and
// `counted` (when given) is called after each piece read, on the calling
// thread. 0 when done; otherwise the errno of the failure (of the opening
// or reading of a file, or the spool's writing: ENOSPC when the disk is
// full; EIO when a piece did not inflate back to its bytes), with the path
// concerned in `failedPath`.
int DeflateFiles(const QStringList& paths, const DeflateSourceOpener& openSource, const QString& spool, int threads,
                 std::vector<DeflatedFile>& files, std::atomic<qint64>& bytesRead,
                 const std::function<void()>& counted = {}, QString* failedPath = nullptr);
