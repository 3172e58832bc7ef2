#pragma once
// The restore of a backup zip into the data folder: the files of the zip
// replace those of the same name; the company registry is kept or taken
// from the zip as the operator chooses.
//
// Before anything is touched, the zip's contents are checked against what
// the backup writes: for every company and year it holds, the fifteen year
// archives and the company archives `fx` and `ba`, each with its data file
// and descriptor. An incomplete zip (or one without any archive set) is
// refused with a message. Entry names are taken as the backup writes them
// (year, company code in capitals, suffix as catalogued), whatever their
// case; two entries for the same file refuse the zip.
//
// The zip is then unpacked into a work folder of the data folder, read back
// whole (sizes and checksums) and each archive checked for integrity; only
// then are the files put into place, all together, by the restore journal
// (archive/RestoreJournal.h): after a crash at any point the next start
// finishes the restore, and a failure puts the old files back.
#include <QString>
#include <QStringList>
#include <functional>

// Copies "dataz.ISM", "dataz.ISD", "dataz.ISF" of the data folder onto
// "tmpdataz.ISM", "tmpdataz.ISD", "tmpdataz.ISF" (each copy written aside
// and renamed into place); failures are ignored.
void SaveRegistrySafetyCopy();

// The name the backup gives to a file whose name in a zip is `entry` (a
// plain file name): archive files as "<year><CODE><suffix>.IS?", the year's
// log "<year><CODE>--.isx" and backup date file "<year><CODE>BK.DAT"; any
// other name unchanged.
QString BackupFileName(const QString& entry);

// Checks the names of a zip (plain names as stored) against the sets the
// backup writes. Empty when the zip may be restored; otherwise the Italian
// message of the refusal.
QString CheckBackupContents(const QStringList& entries);

// The result of a restore refused before anything was touched; the message
// is in `refusal`.
inline constexpr int kRestoreRefused = -1;

// Restores the zip into the data folder. With `withRegistry` false the
// registry files the zip may hold ("dataz.*") are left out, so the registry
// stays the one of before; the zip's own "tmpdataz.*" (an old safety copy)
// and journals of interrupted writes are never put in place. A journal of
// the former data next to an archive that comes back goes away. 0 when
// everything was restored; kRestoreRefused with the message in `refusal`;
// otherwise a libzip error code (ZIP_ER_*). Whenever the result is not 0
// the data folder holds what it held before. `progress` receives 0..100.
int RestoreBackupZip(const QString& zipPath, bool withRegistry,
                     const std::function<void(int)>& progress = {}, QString* refusal = nullptr);
