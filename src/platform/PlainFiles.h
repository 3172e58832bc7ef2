#pragma once
// Reading a plain file of the data folder, or beside the program, by its
// path (reached through isam/file_door.h), and the rules for the names that
// come from outside the program.
#include "isam/file_write.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a file that anyone with access to its folder could have put there
// (a marker or journal of the data folder, a file beside the program): only
// a plain file under its own name is read. A symbolic link is never
// followed, and a FIFO, a device or a folder is never opened (it could hold
// the reading, or answer to being opened); a file past `limit` bytes (-1:
// no limit) is not read either. `bytes` holds the file on Read, nothing
// otherwise. The answers are the door's own (isam/file_write.h).
using PlainFileRead = DoorPlainRead;
PlainFileRead ReadPlainFile(const QString& path, QByteArray& bytes, qint64 limit = -1);

// The bytes of a small file of the data folder or beside the program (a
// marker, a setting, a journal), read as ReadPlainFile reads: nothing when
// it is missing, is no plain file, is past `limit` bytes or cannot be read.
// A marker that is not a plain file is taken as missing.
std::optional<QByteArray> ReadSmallPlainFile(const QString& path, qint64 limit = 1024 * 1024);

// A name that stays in its folder: not empty, no folder in it, no way up,
// printable characters only (no line end), nothing the system would cut
// (isam/file_door.h, DoorIsPlainName, on its UTF-8 bytes).
bool IsPlainFileName(const QString& name);
// A name taken from outside the program (an entry of a backup zip, a line
// of a journal, a listing of the data folder) that may stand in the data
// folder as one of its files: a plain name (as above, its bytes valid
// UTF-8, no "\") that is none of the program's own working names there:
// the restore's and the new year's ("ripristino…", "nuovo-anno-in-corso…"),
// the lock files and journals (".lck", ".lock", ".jnl", ".journal"), the
// hidden temporary files of the saves (".…"), the engine's transient files
// ("-journal", "-wal", "-shm", ".new", ".tmp", ".compact.") and the
// compaction's temporary archives ("2026ABtemp…"). Whatever the case.
// IsOutsideRawName takes the name's bytes as found (a listing, a zip).
bool IsOutsideRawName(const QByteArray& name);
bool IsOutsideFileName(const QString& name);
// A name from outside as the operator reads it in a message: its printable
// characters as they are, every other byte (a line end, one that is no
// UTF-8) as "\xNN".
QString ShownFileName(const QByteArray& name);
