#pragma once
// The backup: one zip file holding the archives of a company for one
// working year together with the company's own archives, or every archive
// file of the data folder (the window BACK1 is in admin/BackupWindow.h).
//
// Also the routines the maintenance windows share: closing and reopening the
// five archives that stay open during normal work, and the years a company
// has.
//
// The archives are taken as they stand at one moment, while other
// workstations may be registering: the engine copies them all under one
// read transaction (VmxSnapshot), so that each copy is whole and the
// archives agree with each other; each copy passes the integrity check. The
// zip is written from those copies under a temporary name next to the final
// one, read back whole (every entry, with its checksum) and only then
// renamed onto the final name: a failed backup never leaves a truncated zip
// under the real name, and an earlier backup of the same name survives it.

#include <QString>
#include <QStringList>
#include <functional>

// --- the five archives that stay open ----------------------------------------

// Report positions of the closes (dataz, civa, ct, pc, pr) and of the opens
// (civa, dataz, ct, pc, pr).
struct StandingArchivePositions {
    int close[5];
    int open[5];
};
// The positions of the backup and the restore.
extern const StandingArchivePositions kBackupArchivePositions;

// Closes dataz, civa, ct, pc, pr in this order on their global handles; each
// failure reported as "chiusura file".
void CloseStandingArchives(const StandingArchivePositions& positions);
// Opens civa, dataz (installation) and ct, pc, pr of the current company and
// year again into their global handles; each failure reported as "apertura
// file".
void OpenStandingArchives(const StandingArchivePositions& positions);

// The years 1990..2030 (ascending, four digits) for which the company's `ct`
// opens. Failed opens are not reported.
QStringList CompanyArchiveYears(const QString& code);

// Beep of the maintenance windows (tests install a counter; empty: the
// desktop's beep).
void MaintenanceBeep();
void SetMaintenanceBeep(std::function<void()> beep);

// --- the backup ----------------------------------------------------------------

// True when the file name holds one of . " * ? < > / |
bool BackupNameHasForbiddenCharacters(const QString& name);
// The name the window proposes, built from the company's name, cleared of
// the characters refused above so that "OK" takes it as it stands: "/" and
// "|" become "-", the others are left out ("Rossi S.r.l." gives "Rossi
// Srl"). A name without them comes back unchanged.
QString BackupNameWithoutForbiddenCharacters(const QString& name);
// The longest name a backup may take, in bytes of the file system's
// encoding: the zip is written as "<name>.zip.part", which the zip library
// writes under a temporary name first ("<name>.zip.part.XXXXXX" up to
// libzip 1.10, "<name>.zip.part.XXXXXX.part" from 1.11), and a file name
// holds at most 255 bytes. The longer of the two counts, so that one name is
// taken whatever the library.
inline constexpr int kBackupNameMaxBytes = 255 - 21;
// True when the name is longer than that.
bool BackupNameTooLong(const QString& name);
// The folder, a "/" unless it already ends with one, the name and ".zip".
QString BackupZipPath(const QString& folder, const QString& name);

// The file patterns (file names within the data folder): year & code & "??.*"
// and code & "??.*", or the single "*.IS?" for every archive.
QStringList BackupPatterns(const QString& year, const QString& code, bool allArchives);
// Case-insensitive match of a file name against a pattern with "?" (exactly
// one character) and "*" (any characters).
bool WildcardMatch(const QString& pattern, const QString& fileName);
// The files of the data folder (names, sorted) that one of the patterns
// selects. The engine's transient files (the journal of a write in
// progress, an archive being built aside) are never selected. A file whose
// name the restore would refuse (platform/PlainFiles.h, IsOutsideRawName: a
// line end, bytes that are no UTF-8, one of the program's working names)
// is left out too, and named in `leftOut` as the operator reads it.
QStringList SelectBackupFiles(const QStringList& patterns, QStringList* leftOut = nullptr);
// What the operator is told of the files left out: "" when none.
QString BackupLeftOutNotice(const QStringList& leftOut);

// The result of a backup that failed because the disk had no room.
inline constexpr int kBackupDiskFull = -11;
// The result of a backup whose zip the restore would refuse (an archive a
// company or year needs is missing from the data folder, a file is there
// twice in different case): the message says what.
inline constexpr int kBackupIncomplete = -12;
// A file of the backup the door refused (a link, a FIFO, a descriptor under
// a link): the Italian message naming it in `refusal`, no zip written.
inline constexpr int kBackupRefused = -13;
// The compression library cannot be loaded (it is loaded at the first
// backup): the Italian message in `refusal`, nothing read, no zip written.
inline constexpr int kBackupCannotCompress = -14;

// Writes the zip of `fileNames` (names within the data folder, stored under
// their plain names; archives as one consistent snapshot). 0 when written,
// read back and found restorable by the restore's own check
// (FindBackupContentsFault, admin/Restore.h); kBackupDiskFull when a disk
// was full; kBackupIncomplete with the Italian message in `refusal` when the
// restore would refuse it; kBackupRefused and kBackupCannotCompress with
// theirs; otherwise a libzip error code (ZIP_ER_*; ZIP_ER_NOENT also when the
// list is empty). On a failure nothing is left
// under `zipPath` but what was there before. `progress` receives 0..100 as
// the work goes on (the snapshot of the archives its first tenth, the zip the
// rest), never going back.
int WriteBackupZip(const QString& zipPath, const QStringList& fileNames,
                   const std::function<void(int)>& progress = {}, QString* refusal = nullptr);
// Tests: called on the thread that reads the files for the compression,
// each time its count moves (a piece read), with the bytes read so far and
// the bytes to read; the compression waits while it runs. Empty: none.
void SetBackupCompressionHook(std::function<void(qint64 done, qint64 total)> hook);

// DataFolder & WorkingYear & CompanyCode & "BK.DAT", replaced whole with the
// one line Today followed by CR LF, whole or not at all. Empty, else the
// reason.
QString WriteBackupDateFile();

// Shows BACK1 modally without the open-windows test (the toolbar button and
// the backup reminder at exit).
void ShowBackupWindow();
