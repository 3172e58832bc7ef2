#pragma once
// The journal of a restore: the file in the data folder that lists what a
// restore puts in place, so that a restore a crash interrupted is finished
// or undone from it. This header holds its paths and its format; the
// restore's work is split by its jobs:
// - archive/RestoreMoves.h: the moves of the files (the archive folder's own);
// - archive/RestoreSettling.h: putting a restore in place, and settling one
//   a crash interrupted;
// - archive/RestoreMessages.h: what the operator is told of it.
// The last two come with this header, so that one include gives a caller
// the whole restore.
#include "archive/RestoreMessages.h"
#include "archive/RestoreSettling.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// DataFolder & "ripristino-in-corso/": the work folder of a restore.
QString RestoreWorkFolder();
// Where the files to put in place wait, under their final names.
QString RestoreStagingFolder();
// Where the files they replace wait meanwhile.
QString RestoreAsideFolder();
// DataFolder & "ripristino-in-corso.jnl".
QString RestoreJournalPath();

// The phases a journal records: the old files go aside, the new ones come
// in, or the old ones come back (the restore is being undone).
inline constexpr char kRestoreMoveAside[] = "sposta";
inline constexpr char kRestoreMoveIn[] = "inserisci";
inline constexpr char kRestoreUndo[] = "annulla";

// A restore's journal as read: the phase it reached, the new files and the
// files that only go away, plain names of the data folder.
struct RestoreJournalContent {
    QString phase;
    QStringList names;         // new files
    QList<qint64> sizes;       // of each new file as staged; -1 where the journal does not say
    QList<quint32> checksums;  // the CRC-32 of each new file as staged
    QStringList removed;       // files that only go away

    // The new files and those that only go away.
    QStringList everything() const { return names + removed; }
    // The size the journal records of new file `i`; -1 when it records none
    // (a journal of an earlier version).
    qint64 sizeOf(qsizetype i) const { return sizes.value(i, -1); }
};
// Reads the text of a journal; false when it is damaged: it does not read
// whole (its header, a phase, its end line with the SHA-256 of every byte
// above it), holds a line it does not know, names anything but a name from
// outside that may stand in the data folder (platform/WholeFile.h,
// IsOutsideFileName: a name with a folder, "..", a line end, one of the
// program's own working files), names a file twice, or takes away a file
// that a restore of its new files does not take away (the journal of a
// former data file that comes back, a file of an archive made on first use
// of a company or year it brings back). Its names are written escaped, so
// that no name makes a line. A journal of an earlier version ("ZUNDO
// RIPRISTINO 1": raw names, no sizes, no checksum) is read by the same
// rules. Nothing a damaged journal names is moved or deleted.
bool ParseRestoreJournal(const QByteArray& text, RestoreJournalContent& journal);
// The text of a journal as ParseRestoreJournal reads it back: the header,
// the phase, the names escaped, the end line with its SHA-256.
QByteArray RestoreJournalText(const RestoreJournalContent& journal);

// True when a journal naming `names` and `removed` is no longer than the
// longest journal the settling reads (RestoreJournalLimit bytes): a restore
// whose list does not fit is refused before anything is unpacked, so that
// every journal written can be read back after a kill.
bool RestoreJournalHolds(const QStringList& names, const QStringList& removed);
qint64 RestoreJournalLimit();

// The journal in the data folder: written whole (its old text or its new
// one after a kill), read back, and whether anything stands under its name
// (a link too, even one that leads nowhere).
bool WriteRestoreJournal(const RestoreJournalContent& journal);
enum class RestoreJournalFound { None, Read, Damaged };
RestoreJournalFound ReadRestoreJournal(RestoreJournalContent& journal);
bool RestoreJournalStands();
