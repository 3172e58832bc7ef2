#include "common/DirectoryPicker.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace {

std::function<QString()>& PickerResponder()
{
    static std::function<QString()> responder;
    return responder;
}

} // namespace

QString CleanFolderPath(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString VolumeRootOf(const QString& path)
{
    const QStorageInfo info(path);
    return info.isValid() ? info.rootPath() : QDir::rootPath();
}

bool IsReadableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir() && info.isReadable() && info.isExecutable();
}

SCANN2::SCANN2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SCANN2"));
    setWindowTitle(QStringLiteral("Selezione directory"));
    setModal(true);
    ApplyWindowBackground(this);

    auto* driveLabel = new QLabel(QStringLiteral("Unità"), this);
    driveLabel->setGeometry(TwipsToPixels(120), TwipsToPixels(120), TwipsToPixels(3000), TwipsToPixels(255));
    drives_ = new QComboBox(this);
    drives_->setObjectName(QStringLiteral("Drive1"));
    drives_->setGeometry(TwipsToPixels(120), TwipsToPixels(390), TwipsToPixels(4200), TwipsToPixels(315));

    auto* dirLabel = new QLabel(QStringLiteral("Directory"), this);
    dirLabel->setGeometry(TwipsToPixels(120), TwipsToPixels(840), TwipsToPixels(3000), TwipsToPixels(255));
    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("Dir1"));
    folders_->setGeometry(TwipsToPixels(120), TwipsToPixels(1110), TwipsToPixels(4200), TwipsToPixels(2700));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    ok->setGeometry(TwipsToPixels(4560), TwipsToPixels(390), TwipsToPixels(1215), TwipsToPixels(375));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(TwipsToPixels(4560), TwipsToPixels(900), TwipsToPixels(1215), TwipsToPixels(375));
    setFixedSize(TwipsToPixels(5940), TwipsToPixels(4000));

    connect(ok, &QPushButton::clicked, this, &SCANN2::OnOk);
    connect(cancel, &QPushButton::clicked, this, &SCANN2::OnCancel);
    connect(folders_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        EnterFolder(item->data(Qt::UserRole).toString());
    });
    connect(drives_, &QComboBox::activated, this, [this](int index) {
        ChooseDrive(drives_->itemData(index).toString());
    });

    open_ = CleanFolderPath(QDir::currentPath());
    FillDrives();
    FillFolders();
    CentreOnScreen(this);
}

void SCANN2::FillDrives()
{
    const QSignalBlocker block(drives_);
    drives_->clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    const QString current = VolumeRootOf(open_);
    if (!roots.contains(current))
        roots << current;
    roots.sort();
    for (const QString& root : roots)
        drives_->addItem(root, root);
    drives_->setCurrentIndex(drives_->findData(current));
}

void SCANN2::FillFolders()
{
    folders_->clear();
    // The path from the root down to the open folder, then its subfolders.
    QStringList chain;
    QDir dir(open_);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp())
        chain.prepend(dir.absolutePath());
    int depth = 0;
    for (const QString& path : chain) {
        const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, folders_);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    folders_->setCurrentRow(folders_->count() - 1);
    const QDir open(open_);
    for (const QFileInfo& sub : open.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), folders_);
        item->setData(Qt::UserRole, CleanFolderPath(sub.absoluteFilePath()));
    }
}

bool SCANN2::EnterFolder(const QString& path)
{
    if (!IsReadableFolder(path))
        return false;
    open_ = CleanFolderPath(path);
    FillFolders();
    const QSignalBlocker block(drives_);
    const int index = drives_->findData(VolumeRootOf(open_));
    if (index >= 0)
        drives_->setCurrentIndex(index);
    return true;
}

bool SCANN2::ChooseDrive(const QString& root)
{
    if (!IsReadableFolder(root)) {
        // An unreadable drive: back to the drive of the open folder, silently.
        const QSignalBlocker block(drives_);
        drives_->setCurrentIndex(drives_->findData(VolumeRootOf(open_)));
        return false;
    }
    if (VolumeRootOf(open_) == root)
        return true;
    return EnterFolder(root);
}

void SCANN2::OnOk()
{
    ChosenFolder = open_;
    accept();
}

void SCANN2::OnCancel()
{
    reject();
}

void SCANN2::reject()
{
    ChosenFolder.clear();
    QDialog::reject();
}

QString ChooseFolder()
{
    ChosenFolder.clear();
    if (const auto& responder = PickerResponder()) {
        ChosenFolder = responder();
        return ChosenFolder;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    SCANN2 window(QApplication::activeWindow());
    if (window.exec() != QDialog::Accepted)
        ChosenFolder.clear();
    return ChosenFolder;
}

ScriptedFolderPicker::ScriptedFolderPicker(std::function<QString()> answer)
    : previous_(PickerResponder())
{
    PickerResponder() = [this, answer = std::move(answer)] {
        ++calls_;
        return answer ? answer() : QString();
    };
}

ScriptedFolderPicker::~ScriptedFolderPicker()
{
    PickerResponder() = previous_;
}
