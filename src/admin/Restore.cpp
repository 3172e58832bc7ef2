#include "admin/Restore.h"

#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

#include <filesystem>
#include <system_error>

namespace {

const char* const kRegistryExtensions[] = {".ISM", ".ISD", ".ISF"};

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The plain file name of a zip entry: what follows its last folder
// separator; "" for a folder entry or a name that is no file name.
QString PlainName(const QString& entry)
{
    const qsizetype cut = qMax(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
    const QString name = entry.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

bool IsRegistryFile(const QString& name, const char* stem)
{
    for (const char* ext : kRegistryExtensions)
        if (name.compare(QLatin1String(stem) + QLatin1String(ext), Qt::CaseInsensitive) == 0) return true;
    return false;
}


// Unpacks every entry of the zip into `folder` under its plain name and
// checks each one read to its end with a matching checksum. Returns the
// names written (in zip order, each once).
int UnpackInto(const QString& zipPath, const QString& folder, QStringList& names,
               const std::function<void(int)>& progress)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return err ? err : ZIP_ER_OPEN;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_uint64_t totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) totalBytes += st.size;
    }
    int result = ZIP_ER_OK;
    zip_uint64_t doneBytes = 0;
    int lastPercent = -1;
    std::vector<char> buffer(1 << 16);
    QSet<QString> seen;
    for (zip_int64_t i = 0; result == ZIP_ER_OK && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            result = ZipErrorOf(za);
            break;
        }
        const QString name = PlainName(QString::fromUtf8(st.name));
        if (name.isEmpty()) continue;
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf) {
            result = ZipErrorOf(za);
            break;
        }
        QFile out(folder + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) result = ZIP_ER_WRITE;
        zip_uint64_t written = 0;
        while (result == ZIP_ER_OK) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                result = zip_error_code_zip(zip_file_get_error(zf));
                if (result == ZIP_ER_OK) result = ZIP_ER_READ;
                break;
            }
            if (n == 0) break;
            if (out.write(buffer.data(), n) != n) {
                result = ZIP_ER_WRITE;
                break;
            }
            written += zip_uint64_t(n);
            doneBytes += zip_uint64_t(n);
            const int percent = totalBytes ? int(doneBytes * 100 / totalBytes) : 100;
            if (percent != lastPercent && progress) {
                lastPercent = percent;
                progress(qMin(percent, 100));
            }
        }
        if (zip_fclose(zf) != 0 && result == ZIP_ER_OK) result = ZIP_ER_READ;
        if (result == ZIP_ER_OK && (st.valid & ZIP_STAT_SIZE) && written != st.size) result = ZIP_ER_INCONS;
        if (!out.flush() && result == ZIP_ER_OK) result = ZIP_ER_WRITE;
        out.close();
        if (result == ZIP_ER_OK && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    zip_discard(za);
    return result;
}

bool IsArchiveData(const QString& name)
{
    return name.endsWith(QLatin1String(".ISD"), Qt::CaseInsensitive);
}

QString ArchiveStem(const QString& name)
{
    return name.left(name.lastIndexOf(QLatin1Char('.')));
}

}  // namespace

void SaveRegistrySafetyCopy()
{
    for (const char* ext : kRegistryExtensions) {
        const QString from = DataFolder + QStringLiteral("dataz") + QLatin1String(ext);
        const QString to = DataFolder + QStringLiteral("tmpdataz") + QLatin1String(ext);
        std::error_code ec;
        std::filesystem::copy_file(FsPath(from), FsPath(to), std::filesystem::copy_options::overwrite_existing, ec);
    }
}

int RestoreBackupZip(const QString& zipPath, bool withRegistry, const std::function<void(int)>& progress)
{
    if (!QFileInfo(zipPath).isFile()) return ZIP_ER_NOENT;
    QTemporaryDir stage(DataFolder + QStringLiteral("ripristino-XXXXXX"));
    if (!stage.isValid()) return ZIP_ER_TMPOPEN;
    QStringList names;
    const int unpacked = UnpackInto(zipPath, stage.path(), names, progress);
    if (unpacked != ZIP_ER_OK) return unpacked;

    // The zip read back whole: its files go into place.
    QStringList install;
    for (const QString& name : names) {
        if (IsRegistryFile(name, "tmpdataz")) continue;
        if (!withRegistry && IsRegistryFile(name, "dataz")) continue;
        install << name;
    }
    int result = ZIP_ER_OK;
    // An archive whose data file comes back is removed first through the
    // engine, so that no journal of its former data survives next to it.
    // An archive that cannot be removed keeps its former files whole.
    QSet<QString> cleared, refused;
    for (const QString& name : install) {
        if (!IsArchiveData(name)) continue;
        const QString stem = ArchiveStem(name);
        if (cleared.contains(stem) || refused.contains(stem)) continue;
        const VmxStatus s = VmxKill(EngineName(DataFolder + stem));
        if (s != VmxStat::Ok && s != VmxStat::FileMissing) {
            refused.insert(stem);
            result = ZIP_ER_REMOVE;
        } else {
            cleared.insert(stem);
        }
    }
    for (const QString& name : install) {
        if (refused.contains(ArchiveStem(name))) continue;
        std::error_code ec;
        std::filesystem::rename(FsPath(stage.path() + QLatin1Char('/') + name), FsPath(DataFolder + name), ec);
        if (ec) result = ZIP_ER_RENAME;
    }
    if (progress) progress(100);
    return result;
}

// --- the window ----------------------------------------------------------------------

BACK2::BACK2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("BACK2"));
    setWindowTitle(QStringLiteral("Ripristino archivi (effettuare l'operazione dal server)"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Unità e nome file di backup"), this), 0, 0, 1, 2);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMinimumWidth(360);
    grid->addWidget(text1_, 1, 0);
    browse_ = new QPushButton(QStringLiteral("&Sfoglia"), this);
    browse_->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(browse_, 1, 1);
    check1_ = new QCheckBox(this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(true);
    auto* check1Text = new QLabel(
        QStringLiteral("Ripristina dati elenco aziende: questa funzione effettua il ripristino anche dei file "
                       "delle scelte iniziali relativi a tutte le aziende aperte nel programma. Tale funzione non "
                       "deve essere selezionata se sono state create o cancellate altre aziende dopo aver eseguito "
                       "la copia di backup. Per ulteriori informazioni consultare il manuale d'uso."),
        this);
    check1Text->setWordWrap(true);
    check1Text->setBuddy(check1_);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check1_, 0, Qt::AlignTop);
    checkRow->addWidget(check1Text, 1);
    grid->addLayout(checkRow, 2, 0, 1, 2);
    auto* label2 = new QLabel(QStringLiteral("Attenzione: gli archivi saranno sostituiti con quelli di backup"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(label2, 3, 0, 1, 2);
    progress_ = NewPercentBar(this);
    grid->addWidget(progress_, 4, 0, 1, 2);
    grid->addLayout(NewOkCancelRow(this, ok_, cancel_, "command2", "Command3"), 5, 0, 1, 2);

    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(ok_, &QPushButton::clicked, this, [this] { RunRestore(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void BACK2::Browse()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Backup (*.zip)"), nullptr,
                                     QFileDialog::ReadOnly);
    text1_->setText(chosen);
}

void BACK2::RunRestore()
{
    if (running_) return;
    const QString path = text1_->text();
    if (path.isEmpty()) {
        MaintenanceBeep();
        text1_->setFocus();
        return;
    }
    if (ShowMessage(QStringLiteral("Gli archivi saranno sostituiti con quelli di backup. Confermare l'operazione?"),
                    MsgConfirmDefaultNo, QStringLiteral("Attenzione")) != MsgYes)
        return;

    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    browse_->setEnabled(false);
    const bool withRegistry = check1_->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CloseStandingArchives(kBackupArchivePositions);
    SaveRegistrySafetyCopy();
    const int result = RestoreBackupZip(path, withRegistry, PercentShownOn(progress_));
    QApplication::restoreOverrideCursor();

    MaintenanceBeep();
    if (result == 0)
        ShowMessage(QStringLiteral("Ripristino effettuato"), MsgInformation, QString());
    else
        ShowMessage(QStringLiteral("Il ripristino non è stato effettuato ") + Str(result), MsgWarning, QString());
    OpenStandingArchives(kBackupArchivePositions);
    if (result == 0) {
        LogMessage = (withRegistry ? QStringLiteral("Effettuato ripristino dati (con dataz) ")
                                   : QStringLiteral("Effettuato ripristino dati (senza dataz) ")) +
                     path;
        AppendToLog();
    }
    running_ = false;
    close();
}

void BACK2::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    WorkWindow::closeEvent(event);
}
