/*
 * Lets the operator browse to a folder and hands the result back through the global ChosenFolder.
 * The folder list owns the open folder and announces each change; the dialog listens and moves its
 * drive box to match, while a choice in the drive box goes back to the list as a folder to open.
 * ChooseFolder empties ChosenFolder, runs the dialog and returns what OK left there. An installed
 * responder takes the place of the window altogether.
 */
#include "common/DirectoryPicker.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace {

std::function<QString()>& PickerResponder()
{
    // Handed out by reference so that ScriptedFolderPicker can replace it; while it is empty,
    // ChooseFolder shows the window.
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
    // A path on no valid volume falls back to the system root, so callers get a root in either
    // case.
    const QStorageInfo info(path);
    return info.isValid() ? info.rootPath() : QDir::rootPath();
}

bool IsReadableFolder(const QString& path)
{
    // On Unix, listing a folder needs the read permission and reaching its entries needs the
    // execute permission, so both are asked for.
    const QFileInfo info(path);
    return info.exists() && info.isDir() && info.isReadable() && info.isExecutable();
}

// --- the folder list ---------------------------------------------------------------

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    // The full path travels in the item's UserRole, because the visible text is indented and
    // usually holds just the last part of the path.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenFolder(item->data(Qt::UserRole).toString()); });
}

QString FolderList::SelectedPath() const
{
    const QListWidgetItem* item = currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool FolderList::OpenFolder(const QString& path)
{
    // Tested before anything changes, so a refused folder leaves the list and the open folder as
    // they were.
    if (!IsReadableFolder(path)) return false;
    // The order matters: Fill reads open_, and the signal goes last so that its receivers already
    // find the new folder and the new rows.
    open_ = CleanFolderPath(path);
    Fill();
    emit folderOpened(open_);
    return true;
}

void FolderList::Fill()
{
    clear();
    // The path from the root down to the open folder, then its subfolders.
    QStringList chain;
    // Climbs until cdUp fails at the root, putting each parent in front: "/srv/data" gives "/",
    // "/srv", "/srv/data".
    QDir dir(open_);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp()) chain.prepend(dir.absolutePath());
    int depth = 0;
    for (const QString& path : chain) {
        // The root has no file name, so its whole path is shown instead.
        const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
        // Two blanks for each level: for "/srv/data" the three path rows get 0, 2 and 4 blanks,
        // and the subfolders below get 6.
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // Divides path rows from subfolder rows: 3 for "/srv/data", whose own row is 2. Without
    // subfolders it equals count(), which leaves the first search pass empty.
    firstChild_ = count();
    const int openRow = count() - 1;
    for (const QFileInfo& sub :
         QDir(open_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), this);
        item->setData(Qt::UserRole, CleanFolderPath(sub.absoluteFilePath()));
    }
    // The open folder itself is selected, so Enter right after opening reads the same folder
    // again.
    setCurrentRow(openRow);
    scrollToItem(item(openRow), QAbstractItemView::PositionAtTop);
}

void FolderList::keyboardSearch(const QString& search)
{
    if (search.isEmpty()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Letters typed within the keyboard interval build up a prefix, so "d" then "a" looks for
    // "da"; after a longer pause the search starts afresh. Without a match the selection stays
    // where it is.
    if (now - lastTyped_ > QApplication::keyboardInputInterval()) typed_.clear();
    lastTyped_ = now;
    typed_ += search;
    // The subfolders first, then the path above.
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? firstChild_ : 0;
        const int to = pass == 0 ? count() : firstChild_;
        for (int row = from; row < to; ++row) {
            // The indentation is part of the item text and must be trimmed before comparing.
            if (item(row)->text().trimmed().startsWith(typed_, Qt::CaseInsensitive)) {
                setCurrentRow(row);
                scrollToItem(item(row));
                return;
            }
        }
    }
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter opens the selected folder, and does nothing else.
        if (!SelectedPath().isEmpty()) OpenFolder(SelectedPath());
        // An Enter left unaccepted would travel up to the dialog and press its default OK button,
        // closing the window while the operator is still browsing.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- SCANN2 ----------------------------------------------------------------------------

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
    folders_ = new FolderList(this);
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
    // Makes the drive box follow the list. Its signals are blocked meanwhile, and a volume that is
    // not listed leaves the box unchanged.
    connect(folders_, &FolderList::folderOpened, this, [this] {
        const QSignalBlocker block(drives_);
        const int index = drives_->findData(VolumeRootOf(folders_->Folder()));
        if (index >= 0)
            drives_->setCurrentIndex(index);
    });
    // `activated` is sent for the operator's choices, not for index changes made by code, so
    // following the list does not come back here.
    connect(drives_, &QComboBox::activated, this, [this](int index) {
        ChooseDrive(drives_->itemData(index).toString());
    });

    // The folder must be open before FillDrives, which selects the drive of the open folder. The
    // signal sent here finds the drive box still empty and changes nothing.
    folders_->OpenFolder(QDir::currentPath());
    FillDrives();
    CentreOnScreen(this);
}

void SCANN2::FillDrives()
{
    const QSignalBlocker block(drives_);
    drives_->clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The same root can be reported more than once; it is listed once.
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    const QString current = VolumeRootOf(folders_->Folder());
    // Added when the system's list lacks it, so that the final findData has an entry to find.
    if (!roots.contains(current))
        roots << current;
    roots.sort();
    // The root is stored as data as well as text, since findData searches the data.
    for (const QString& root : roots)
        drives_->addItem(root, root);
    drives_->setCurrentIndex(drives_->findData(current));
}

QString SCANN2::OpenFolder() const
{
    return folders_->Folder();
}

bool SCANN2::EnterFolder(const QString& path)
{
    return folders_->OpenFolder(path);
}

bool SCANN2::ChooseDrive(const QString& root)
{
    if (!IsReadableFolder(root)) {
        // An unreadable drive: back to the drive of the open folder, silently.
        const QSignalBlocker block(drives_);
        drives_->setCurrentIndex(drives_->findData(VolumeRootOf(folders_->Folder())));
        return false;
    }
    // Choosing the drive already in use keeps the open folder instead of jumping back to the root.
    if (VolumeRootOf(folders_->Folder()) == root)
        return true;
    return EnterFolder(root);
}

void SCANN2::OnOk()
{
    // Takes the open folder, not the selected row: a subfolder that is highlighted but not entered
    // is not the one chosen.
    ChosenFolder = folders_->Folder();
    accept();
}

void SCANN2::OnCancel()
{
    reject();
}

void SCANN2::reject()
{
    // QDialog sends Escape and the closing of the window through this virtual method, and OnCancel
    // calls it too, so clearing here covers each way out.
    ChosenFolder.clear();
    QDialog::reject();
}

QString ChooseFolder()
{
    // Cleared first, so that an earlier choice cannot survive the return without a window further
    // down.
    ChosenFolder.clear();
    NoteWaitingStep(QStringLiteral("folder dialog"));
    // Asked before the application test, so a scripted answer also works where no window can be
    // shown.
    if (const auto& responder = PickerResponder()) {
        ChosenFolder = responder();
        return ChosenFolder;
    }
    // The cast fails without an application object or with one that has no widgets; a dialog could
    // not be created then.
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
    // The lambda holds `this`, so the object must stay in place while installed. An empty `answer`
    // still counts the call and acts as a cancelled dialog.
    PickerResponder() = [this, answer = std::move(answer)] {
        ++calls_;
        return answer ? answer() : QString();
    };
}

ScriptedFolderPicker::~ScriptedFolderPicker()
{
    // Puts back the responder found at construction, so nested pickers must be destroyed in
    // reverse order of creation.
    PickerResponder() = previous_;
}
