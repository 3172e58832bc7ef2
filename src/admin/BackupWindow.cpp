/*
 * Runs the backup dialog: the operator picks a company, one of its years, a file name and a target
 * folder, and a zip is written there. Choosing a company rebuilds the year list and, like choosing
 * a year, proposes a new name; the drive list and the folder list keep each other in step. A run
 * checks the input, closes the standing archives, selects and zips the files, tells the outcome
 * and opens the archives again. While it lasts the window refuses to close or to start a second
 * run. The registry's read buffer is shared with the rest of the program, so it is set back to the
 * current company afterwards.
 */
#include "admin/BackupWindow.h"

#include "admin/WindowParts.h"
#include "common/DirectoryPicker.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/StayAlive.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>

#include <unistd.h>

// --- the window ----------------------------------------------------------------------

namespace {

// The company name the main window shows; the registry's name of the
// current company when there is no main window.
QString CurrentCompanyName()
{
    // The name on screen wins and leaves the registry's buffer alone; only the fallback reads the
    // current company's record into it.
    if (MDIForm1* main = MDIForm1::Existing()) {
        if (const QString shown = main->ShownCompanyName(); !shown.isEmpty()) return shown;
    }
    ReadCurrentCompanyAgain();
    return QString::fromStdString(ReadBufferDataz.Name);
}

}  // namespace

BACK1::BACK1(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("BACK1"));
    setWindowTitle(QStringLiteral("Backup archivi"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Azienda"), this), 0, 0);
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setMinimumWidth(280);
    grid->addWidget(combo1_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anno"), this), 1, 0);
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    grid->addWidget(combo2_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nome file di backup"), this), 2, 0);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    grid->addWidget(text1_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Unità"), this), 3, 0);
    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    // A volume mounted under a long path (a share of the desktop's, a
    // removable disk's label) is shown cut, never widening the window past
    // the screen.
    drive1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drive1_->setMinimumContentsLength(24);
    grid->addWidget(drive1_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Directory"), this), 4, 0, Qt::AlignTop);
    dir1_ = new FolderList(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setMinimumHeight(160);
    grid->addWidget(dir1_, 4, 1, 1, 2);
    check3_ = new QCheckBox(QStringLiteral("Backup di tutti gli archivi della cartella di Zundo "), this);
    check3_->setObjectName(QStringLiteral("Check3"));
    grid->addWidget(check3_, 5, 0, 1, 3);
    progress_ = NewPercentBar(this);
    grid->addWidget(progress_, 6, 0, 1, 3);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("command1"));
    cancel_ = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel_->setObjectName(QStringLiteral("Command2"));
    grid->addWidget(ok_, 7, 1);
    grid->addWidget(cancel_, 7, 2);

    // These signals fire for the operator's own choices, not for changes made by code, so the
    // loading below calls CompanyChosen and YearChosen itself.
    connect(combo1_, &QComboBox::activated, this, [this] { CompanyChosen(); });
    connect(combo2_, &QComboBox::activated, this, [this] { YearChosen(); });
    connect(check3_, &QCheckBox::clicked, this, [this] { AllArchivesClicked(); });
    connect(ok_, &QPushButton::clicked, this, [this] { RunBackup(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(dir1_, &FolderList::folderOpened, this, [this](const QString& folder) {
        const QSignalBlocker block(drive1_);
        // The drive follows the folder. A volume that is not in the list gives -1 and the
        // selection stays, as it does while the list is still empty during loading.
        const int index = drive1_->findData(VolumeRootOf(folder));
        if (index >= 0) drive1_->setCurrentIndex(index);
    });
    connect(drive1_, &QComboBox::activated, this,
            [this](int index) { ChooseDrive(drive1_->itemData(index).toString()); });

    // Load.
    combo1_->addItems(CompanyNames());
    // addItems has already selected the first company. A name that is not found gives -1 and
    // clears that, so no other company is offered by accident; CompanyChosen then returns at once.
    combo1_->setCurrentIndex(combo1_->findText(CurrentCompanyName(), Qt::MatchExactly));
    CompanyChosen();
    // The working year replaces the calendar year that CompanyChosen selected, but only when the
    // company has archives for it.
    const int year = combo2_->findText(WorkingYear, Qt::MatchExactly);
    if (year >= 0) {
        combo2_->setCurrentIndex(year);
        YearChosen();
    }
    // The folder list starts at the operator's home folder, on its volume.
    dir1_->OpenFolder(QDir::homePath());
    FillDrives();
    ProposeName();
}

// Replaces whatever the operator typed. Company "Rossi S.r.l." with year 2024 gives "Backup
// archivi Rossi Srl 2024".
void BACK1::ProposeName()
{
    text1_->setText(BackupNameWithoutForbiddenCharacters(QStringLiteral("Backup archivi ") + combo1_->currentText() +
                                                         QLatin1Char(' ') + combo2_->currentText()));
}

void BACK1::CompanyChosen()
{
    if (combo1_->currentText().isEmpty()) return;
    {
        const QSignalBlocker block(combo2_);
        combo2_->clear();
    }
    QString code;
    FindCompanyByName(combo1_->currentText(), code);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, 1294);
    {
        const QSignalBlocker block(combo2_);
        combo2_->addItems(CompanyArchiveYears(code));
        // Filling the empty list selects its first year, and this index overrides it. With years
        // 2021 to 2023 and a calendar year of 2024 the result is -1: no year is shown, and
        // RunBackup only beeps until one is picked.
        combo2_->setCurrentIndex(combo2_->findText(QString::number(QDate::currentDate().year()), Qt::MatchExactly));
    }
    ProposeName();
}

void BACK1::YearChosen()
{
    ProposeName();
}

void BACK1::AllArchivesClicked()
{
    if (check3_->isChecked())
        text1_->setText(QStringLiteral("Backup archivi directory Zundo"));
    else
        text1_->setText(BackupNameWithoutForbiddenCharacters(QStringLiteral("Backup ") + combo1_->currentText() +
                                                             QLatin1Char(' ') + combo2_->currentText()));
}

void BACK1::RunBackup()
{
    if (running_) return;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    const QString company = combo1_->currentText();
    const QString year = combo2_->currentText();
    // Asked for even when every archive is to be saved. All the checks return before anything is
    // closed or disabled, so they have nothing to undo.
    if (company.isEmpty() || year.isEmpty()) {
        MaintenanceBeep();
        return;
    }
    const QString name = text1_->text();
    if (name.isEmpty()) {
        MaintenanceBeep();
        text1_->setFocus();
        return;
    }
    if (BackupNameHasForbiddenCharacters(name)) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Nel nome del file di backup non è possibile utilizzare i seguenti "
                                   "caratteri:  . * ? < > / | \""),
                    MsgWarning, QStringLiteral("Errore"));
        text1_->setFocus();
        return;
    }
    // The limit is 234 bytes, not letters: in UTF-8, 232 plain letters and two accented ones make
    // 236 bytes and are refused.
    if (BackupNameTooLong(name)) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Il nome del file di backup è troppo lungo: al massimo %1 caratteri "
                                   "(una lettera accentata ne conta due).")
                        .arg(kBackupNameMaxBytes),
                    MsgWarning, QStringLiteral("Errore"));
        text1_->setFocus();
        return;
    }

    // Stays set through the message boxes until the archives are open again; closeEvent relies on
    // it.
    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    int result = 0;
    QString incomplete;
    QStringList leftOut;
    {
        AliveWhileWorking alive;  // hourglass, the window alive, no input
        QString code;
        // Looked up while dataz is still open, since the next call closes it. The block ends
        // before the messages because input is held off as long as `alive` exists.
        FindCompanyByName(company, code);
        CloseStandingArchives(kBackupArchivePositions);

        const QStringList files = SelectBackupFiles(BackupPatterns(year, code, check3_->isChecked()), &leftOut);
        result = WriteBackupZip(BackupZipPath(Folder(), name), files, PercentShownOn(progress_), &incomplete);
    }

    MaintenanceBeep();
    // Three results bring their own text in `incomplete`. The rest end in the general message, an
    // empty selection (ZIP_ER_NOENT) among them; a full disk is named first.
    if (result == 0) {
        ShowMessage(QStringLiteral("Operazione effettuata"), MsgInformation, QString());
        // Files left out do not fail the backup: the zip stands without them, so the warning
        // follows the success message.
        if (!leftOut.isEmpty()) ShowMessage(BackupLeftOutNotice(leftOut), MsgWarning, QStringLiteral("Attenzione"));
    } else if (result == kBackupIncomplete || result == kBackupRefused || result == kBackupCannotCompress) {
        ShowMessage(incomplete, MsgWarning, QStringLiteral("Errore"));
    } else {
        if (result == kBackupDiskFull) ShowMessage(QStringLiteral("DISCO PIENO"), MsgStop, QStringLiteral("Errore"));
        ShowMessage(QStringLiteral("Il backup non è stato effettuato"), MsgWarning, QString());
    }
    progress_->setValue(0);
    // Needed on success and failure alike, because the archives were closed before the result was
    // known.
    OpenStandingArchives(kBackupArchivePositions);

    if (result == 0) {
        LogMessage = QStringLiteral("Effettuato backup ") + company;
        AppendToLog();
        // A date file that cannot be written only gives a warning; the zip is already in place.
        const QString failed = WriteBackupDateFile();
        if (!failed.isEmpty()) ShowMessage(failed, MsgWarning, QString());
    }
    ReadCurrentCompanyAgain();
    progress_->setValue(0);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    running_ = false;
}

void BACK1::closeEvent(QCloseEvent* event)
{
    // Also reached from the cancel button, which calls close().
    if (running_) {
        event->ignore();
        return;
    }
    // The registry's read buffer holds the current company again.
    ReadCurrentCompanyAgain();
    WorkWindow::closeEvent(event);
}

// --- drive and folder lists -----------------------------------------------------------

void BACK1::FillDrives()
{
    const QSignalBlocker block(drive1_);
    drive1_->clear();
    QStringList roots;
    // Several mounts can share one root path, which is listed once.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
    const QString current = VolumeRootOf(Folder());
    // Added even if the loop passed it over, so that the selection below always finds an entry.
    if (!roots.contains(current)) roots << current;
    roots.sort();
    for (const QString& root : roots) drive1_->addItem(root, root);
    drive1_->setCurrentIndex(drive1_->findData(current));
}

// The folder list alone holds the target folder; the drive list only mirrors its volume.
QString BACK1::Folder() const
{
    return dir1_->Folder();
}

bool BACK1::EnterFolder(const QString& path)
{
    return dir1_->OpenFolder(path);
}

// True when the folder list is on the chosen volume at the end; an unreadable root leaves the
// folder as it was.
bool BACK1::ChooseDrive(const QString& root)
{
    if (!IsReadableFolder(root)) {
        // A drive that is not ready: back to the drive of the folder list.
        const QSignalBlocker block(drive1_);
        drive1_->setCurrentIndex(drive1_->findData(VolumeRootOf(Folder())));
        return false;
    }
    // Picking the same drive again keeps the open folder: with /media/disk/backup open, choosing
    // /media/disk does not go back up to the root.
    if (VolumeRootOf(Folder()) == root) return true;
    return EnterFolder(root);
}
