#pragma once
// BACK1 "Backup archivi": one zip file holding the archives of a company for
// one working year together with the company's own archives, or every
// archive file of the data folder.
//
// Also the routines the maintenance windows share: closing and reopening the
// five archives that stay open during normal work, and the years a company
// has.
//
// The zip is written under a temporary name next to the final one, read back
// whole (every entry, with its checksum) and only then renamed onto the
// final name: a failed backup never leaves a truncated zip under the real
// name, and an earlier backup of the same name survives it.
#include "common/EntryWidgets.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;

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
// The folder, a "/" unless it already ends with one, the name and ".zip".
QString BackupZipPath(const QString& folder, const QString& name);

// The file patterns (file names within the data folder): year & code & "??.*"
// and code & "??.*", or the single "*.IS?" for every archive.
QStringList BackupPatterns(const QString& year, const QString& code, bool allArchives);
// Case-insensitive match of a file name against a pattern with "?" (exactly
// one character) and "*" (any characters).
bool WildcardMatch(const QString& pattern, const QString& fileName);
// The files of the data folder (names, sorted) that one of the patterns
// selects. The engine's transient journal files are not archive files and
// are never selected; a journal left behind by an interrupted write is
// settled by the engine first, so that the archive zipped is consistent.
QStringList SelectBackupFiles(const QStringList& patterns);

// The libzip error code of the zip's last failure (ZIP_ER_INTERNAL when it
// recorded none), for the backup and the restore.
int ZipErrorOf(struct zip* za);

// Writes the zip of `fileNames` (names within the data folder, stored under
// their plain names). 0 when written and verified; otherwise a libzip error
// code (ZIP_ER_*; ZIP_ER_NOENT also when the list is empty), and nothing is
// left under `zipPath` but what was there before. `progress` receives 0..100.
int WriteBackupZip(const QString& zipPath, const QStringList& fileNames,
                   const std::function<void(int)>& progress = {});

// DataFolder & WorkingYear & CompanyCode & "BK.DAT", replaced whole with the
// one line Today followed by CR LF. Failures are ignored.
void WriteBackupDateFile();

// Shows BACK1 modally without the open-windows test (the toolbar button and
// the backup reminder at exit).
void ShowBackupWindow();

class BACK1 : public WorkWindow {
    Q_OBJECT
public:
    explicit BACK1(QWidget* parent = nullptr);

    // The folder of Dir1 where the zip goes; EnterFolder moves the list there
    // (false when the folder cannot be read).
    QString Folder() const { return folder_; }
    bool EnterFolder(const QString& path);
    // Chooses a drive (a volume root) as Drive1 does.
    bool ChooseDrive(const QString& root);

    // The steps of the window, as its controls run them.
    void CompanyChosen();   // click on Combo1
    void YearChosen();      // click on Combo2
    void AllArchivesClicked();  // click on Check3
    void RunBackup();       // "OK"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillDrives();
    void FillFolders();
    void ProposeName();

    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    class QLineEdit* text1_ = nullptr;
    QComboBox* drive1_ = nullptr;
    QListWidget* dir1_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString folder_;
    bool running_ = false;
};
