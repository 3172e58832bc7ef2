#include "admin/Backup.h"

#include "common/DirectoryPicker.h"
#include "admin/WindowParts.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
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
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <filesystem>
#include <system_error>

#include <unistd.h>

const StandingArchivePositions kBackupArchivePositions = {{85, 86, 87, 88, 89},
                                                          {112, 113, 1304, 1305, 1302}};

// --- shared routines ---------------------------------------------------------------

namespace {

std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void MaintenanceBeep()
{
    if (BeepHook()) BeepHook()();
    else QApplication::beep();
}

void SetMaintenanceBeep(std::function<void()> beep)
{
    BeepHook() = std::move(beep);
}

void CloseStandingArchives(const StandingArchivePositions& p)
{
    CloseArchive(HandleDataz, CompanyRecord::kArchiveNumber, p.close[0]);
    CloseArchive(HandleCiva, VatCodeRecord::kArchiveNumber, p.close[1]);
    CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, p.close[2]);
    CloseArchive(HandlePc, AccountRecord::kArchiveNumber, p.close[3]);
    CloseArchive(HandlePr, CounterRecord::kArchiveNumber, p.close[4]);
}

void OpenStandingArchives(const StandingArchivePositions& p)
{
    OpenArchive(HandleCiva, "civa", p.open[0]);
    OpenArchive(HandleDataz, "dataz", p.open[1]);
    OpenArchive(HandleCt, "ct", p.open[2]);
    OpenArchive(HandlePc, "pc", p.open[3]);
    OpenArchive(HandlePr, "pr", p.open[4]);
}

QStringList CompanyArchiveYears(const QString& code)
{
    QStringList years;
    if (code.isEmpty()) return years;
    for (int year = 1990; year <= 2030; ++year) {
        const QString y = QString::number(year);
        VmxHandle h = 0;
        if (VmxOpen(EngineName(DataFolder + y + code + QStringLiteral("ct")), 0, 3, h, ArchivePassword) ==
            VmxStat::Ok) {
            years << y;
            VmxClose(h);
        }
    }
    return years;
}

// --- file selection ----------------------------------------------------------------

bool BackupNameHasForbiddenCharacters(const QString& name)
{
    for (QChar c : name)
        if (QStringLiteral(".\"*?<>/|").contains(c)) return true;
    return false;
}

QString BackupZipPath(const QString& folder, const QString& name)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + name + QStringLiteral(".zip");
}

QStringList BackupPatterns(const QString& year, const QString& code, bool allArchives)
{
    if (allArchives) return {QStringLiteral("*.IS?")};
    return {year + code + QStringLiteral("??.*"), code + QStringLiteral("??.*")};
}

bool WildcardMatch(const QString& pattern, const QString& fileName)
{
    const QString p = pattern.toCaseFolded();
    const QString s = fileName.toCaseFolded();
    qsizetype pi = 0, si = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('?') || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == QLatin1Char('*')) ++pi;
    return pi == p.size();
}

namespace {

const QLatin1String kJournalSuffix("-journal");

QStringList DataFolderFiles()
{
    return QDir(DataFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool MatchesAny(const QStringList& patterns, const QString& name)
{
    for (const QString& p : patterns)
        if (WildcardMatch(p, name)) return true;
    return false;
}

}  // namespace

QStringList SelectBackupFiles(const QStringList& patterns)
{
    // A journal left by an interrupted write belongs to its archive: opening
    // the archive through the engine settles it, so the archive's data file
    // is whole before it is zipped.
    for (const QString& name : DataFolderFiles()) {
        if (!name.endsWith(kJournalSuffix, Qt::CaseInsensitive)) continue;
        const QString dataFile = name.left(name.size() - kJournalSuffix.size());
        if (!MatchesAny(patterns, dataFile)) continue;
        const QString archive = dataFile.left(dataFile.lastIndexOf(QLatin1Char('.')));
        VmxHandle h = 0;
        if (VmxOpen(EngineName(DataFolder + archive), 0, 3, h, ArchivePassword) == VmxStat::Ok) {
            std::string key, key2, primary, record;
            VmxBOF(h, 0);
            VmxGetEncoded(h, 0, VmxOp::Next, key, key2, primary, record);
            VmxClose(h);
        }
    }
    QStringList selected;
    for (const QString& name : DataFolderFiles()) {
        if (name.endsWith(kJournalSuffix, Qt::CaseInsensitive)) continue;
        if (MatchesAny(patterns, name)) selected << name;
    }
    return selected;
}

// --- the zip -------------------------------------------------------------------------

int ZipErrorOf(zip_t* za)
{
    const int code = zip_error_code_zip(zip_get_error(za));
    return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

namespace {

struct ZipProgress {
    const std::function<void(int)>* report;
    int last = -1;
};

void OnZipProgress(zip_t*, double done, void* state)
{
    auto* p = static_cast<ZipProgress*>(state);
    const int percent = qBound(0, int(done * 100.0), 100);
    if (percent != p->last && p->report && *p->report) {
        p->last = percent;
        (*p->report)(percent);
    }
}


// Reads the written zip back whole: the entries are exactly `names` and each
// one reads to its end with a matching checksum.
int VerifyZip(const QString& path, const QStringList& names)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return err ? err : ZIP_ER_OPEN;
    QSet<QString> expected(names.begin(), names.end());
    int result = ZIP_ER_OK;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count != zip_int64_t(names.size())) result = ZIP_ER_INCONS;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; result == ZIP_ER_OK && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) { result = ZipErrorOf(za); break; }
        if (!expected.remove(QString::fromUtf8(st.name))) { result = ZIP_ER_INCONS; break; }
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf) { result = ZipErrorOf(za); break; }
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                result = zip_error_code_zip(zip_file_get_error(zf));
                if (result == ZIP_ER_OK) result = ZIP_ER_READ;
                break;
            }
            if (n == 0) break;
            total += zip_uint64_t(n);
        }
        if (zip_fclose(zf) != 0 && result == ZIP_ER_OK) result = ZIP_ER_READ;
        if (result == ZIP_ER_OK && (st.valid & ZIP_STAT_SIZE) && total != st.size) result = ZIP_ER_INCONS;
    }
    zip_discard(za);
    return result;
}

}  // namespace

int WriteBackupZip(const QString& zipPath, const QStringList& fileNames, const std::function<void(int)>& progress)
{
    if (fileNames.isEmpty()) return ZIP_ER_NOENT;
    const QString part = zipPath + QStringLiteral(".part");
    QFile::remove(part);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return err ? err : ZIP_ER_OPEN;
    for (const QString& name : fileNames) {
        const QByteArray source = QFile::encodeName(DataFolder + name);
        zip_source_t* src = zip_source_file(za, source.constData(), 0, -1);
        if (!src) {
            err = ZipErrorOf(za);
            zip_discard(za);
            QFile::remove(part);
            return err;
        }
        if (zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            err = ZipErrorOf(za);
            zip_source_free(src);
            zip_discard(za);
            QFile::remove(part);
            return err;
        }
    }
    ZipProgress state{&progress};
    zip_register_progress_callback_with_state(za, 0.01, OnZipProgress, nullptr, &state);
    if (zip_close(za) != 0) {
        err = ZipErrorOf(za);
        zip_discard(za);
        QFile::remove(part);
        return err;
    }
    err = VerifyZip(part, fileNames);
    if (err == ZIP_ER_OK) {
        // On the disk before it takes the real name.
        QFile written(part);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) err = ZIP_ER_WRITE;
    }
    if (err != ZIP_ER_OK) {
        QFile::remove(part);
        return err;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(part).toStdString()),
                            std::filesystem::path(QFile::encodeName(zipPath).toStdString()), ec);
    if (ec) {
        QFile::remove(part);
        return ZIP_ER_RENAME;
    }
    if (progress) progress(100);
    return ZIP_ER_OK;
}

void WriteBackupDateFile()
{
    QSaveFile file(DataFolder + WorkingYear + CompanyCode + QStringLiteral("BK.DAT"));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write((Today + QStringLiteral("\r\n")).toUtf8());
    file.commit();
}

void ShowBackupWindow()
{
    Dispatcher::OpenWithoutGuard(QStringLiteral("v16"));
}

// --- the window ----------------------------------------------------------------------

namespace {

// The company name the main window shows; the registry's name of the
// current company when there is no main window.
QString CurrentCompanyName()
{
    if (MDIForm1* main = MDIForm1::Existing()) {
        if (auto* label4 = main->findChild<QLabel*>(QStringLiteral("Label4"));
            label4 && !label4->text().isEmpty())
            return label4->text();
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
    grid->addWidget(drive1_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Directory"), this), 4, 0, Qt::AlignTop);
    dir1_ = new QListWidget(this);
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

    connect(combo1_, &QComboBox::activated, this, [this] { CompanyChosen(); });
    connect(combo2_, &QComboBox::activated, this, [this] { YearChosen(); });
    connect(check3_, &QCheckBox::clicked, this, [this] { AllArchivesClicked(); });
    connect(ok_, &QPushButton::clicked, this, [this] { RunBackup(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(dir1_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EnterFolder(item->data(Qt::UserRole).toString()); });
    connect(drive1_, &QComboBox::activated, this,
            [this](int index) { ChooseDrive(drive1_->itemData(index).toString()); });

    // Load.
    combo1_->addItems(CompanyNames());
    combo1_->setCurrentIndex(combo1_->findText(CurrentCompanyName(), Qt::MatchExactly));
    CompanyChosen();
    const int year = combo2_->findText(WorkingYear, Qt::MatchExactly);
    if (year >= 0) {
        combo2_->setCurrentIndex(year);
        YearChosen();
    }
    // The folder list starts at the operator's home folder, on its volume.
    folder_ = CleanFolderPath(QDir::homePath());
    FillDrives();
    FillFolders();
    ProposeName();
}

void BACK1::ProposeName()
{
    text1_->setText(QStringLiteral("Backup archivi ") + combo1_->currentText() + QLatin1Char(' ') +
                    combo2_->currentText());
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
        text1_->setText(QStringLiteral("Backup ") + combo1_->currentText() + QLatin1Char(' ') +
                        combo2_->currentText());
}

void BACK1::RunBackup()
{
    if (running_) return;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    const QString company = combo1_->currentText();
    const QString year = combo2_->currentText();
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

    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString code;
    FindCompanyByName(company, code);
    CloseStandingArchives(kBackupArchivePositions);

    const QStringList files = SelectBackupFiles(BackupPatterns(year, code, check3_->isChecked()));
    const int result = WriteBackupZip(BackupZipPath(folder_, name), files, PercentShownOn(progress_));

    QApplication::restoreOverrideCursor();
    MaintenanceBeep();
    if (result == 0)
        ShowMessage(QStringLiteral("Operazione effettuata"), MsgInformation, QString());
    else
        ShowMessage(QStringLiteral("Il backup non è stato effettuato"), MsgWarning, QString());
    progress_->setValue(0);
    OpenStandingArchives(kBackupArchivePositions);

    if (result == 0) {
        LogMessage = QStringLiteral("Effettuato backup ") + company;
        AppendToLog();
        WriteBackupDateFile();
    }
    ReadCurrentCompanyAgain();
    progress_->setValue(0);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    running_ = false;
}

void BACK1::closeEvent(QCloseEvent* event)
{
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
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
    const QString current = VolumeRootOf(folder_);
    if (!roots.contains(current)) roots << current;
    roots.sort();
    for (const QString& root : roots) drive1_->addItem(root, root);
    drive1_->setCurrentIndex(drive1_->findData(current));
}

void BACK1::FillFolders()
{
    dir1_->clear();
    QStringList chain;
    QDir dir(folder_);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp()) chain.prepend(dir.absolutePath());
    int depth = 0;
    for (const QString& path : chain) {
        const QString label = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + label, dir1_);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    dir1_->setCurrentRow(dir1_->count() - 1);
    for (const QFileInfo& sub :
         QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), dir1_);
        item->setData(Qt::UserRole, CleanFolderPath(sub.absoluteFilePath()));
    }
}

bool BACK1::EnterFolder(const QString& path)
{
    if (!IsReadableFolder(path)) return false;
    folder_ = CleanFolderPath(path);
    FillFolders();
    const QSignalBlocker block(drive1_);
    const int index = drive1_->findData(VolumeRootOf(folder_));
    if (index >= 0) drive1_->setCurrentIndex(index);
    return true;
}

bool BACK1::ChooseDrive(const QString& root)
{
    if (!IsReadableFolder(root)) {
        // A drive that is not ready: back to the drive of the folder list.
        const QSignalBlocker block(drive1_);
        drive1_->setCurrentIndex(drive1_->findData(VolumeRootOf(folder_)));
        return false;
    }
    if (VolumeRootOf(folder_) == root) return true;
    return EnterFolder(root);
}
