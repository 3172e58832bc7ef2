#pragma once
// SCANN2 "Selezione directory": the shared folder picker.
#include <QDialog>
#include <QListWidget>
#include <QString>
#include <functional>

class QComboBox;
class QListWidgetItem;

// The folder list of the program's windows: the path from the root down to
// the open folder, then its subfolders, indented. A double-click or Enter
// opens the selected folder; typing letters moves to the first entry whose
// name starts with them (the subfolders first), as in a file dialog.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    QString Folder() const { return open_; }
    // Opens a folder; false (and nothing changes) when it cannot be read.
    bool OpenFolder(const QString& path);
    // The path of the selected entry.
    QString SelectedPath() const;

    void keyboardSearch(const QString& search) override;

signals:
    void folderOpened(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();

    QString open_;
    int firstChild_ = 0;  // row of the first subfolder
    QString typed_;
    qint64 lastTyped_ = 0;
};

class SCANN2 : public QDialog {
    Q_OBJECT
public:
    // The lists start at the program's current folder.
    explicit SCANN2(QWidget* parent = nullptr);

    // The folder Dir1 has open (entered by double-click), without a final "/"
    // except for the root.
    QString OpenFolder() const;
    // Opens a folder in Dir1, as a double-click on it does; false (and nothing
    // changes) when the folder cannot be read.
    bool EnterFolder(const QString& path);
    // Chooses a drive (volume root) in Drive1, as the operator does; an
    // unreadable drive leaves both lists as they were.
    bool ChooseDrive(const QString& root);

    // Cancelling, Escape and closing the window all leave ChosenFolder empty.
    void reject() override;

private:
    void FillDrives();
    void OnOk();
    void OnCancel();

    QComboBox* drives_ = nullptr;
    FolderList* folders_ = nullptr;
};

// Shows SCANN2 modally (or asks the installed responder) and returns the
// chosen folder, which is also left in ChosenFolder; "" after cancelling or
// closing the window. Callers keep their own folder when the result is empty.
QString ChooseFolder();

// For tests: answers ChooseFolder without a window while alive; the function
// returns the folder "chosen" ("" = cancelled).
class ScriptedFolderPicker {
public:
    explicit ScriptedFolderPicker(std::function<QString()> answer);
    ~ScriptedFolderPicker();
    ScriptedFolderPicker(const ScriptedFolderPicker&) = delete;
    ScriptedFolderPicker& operator=(const ScriptedFolderPicker&) = delete;
    int Calls() const { return calls_; }

private:
    std::function<QString()> previous_;
    int calls_ = 0;
};

// Folder helpers shared by the folder lists of the program's windows.
QString CleanFolderPath(const QString& path);  // absolute, without "." and ".."
QString VolumeRootOf(const QString& path);     // the volume (drive) a folder lives on
bool IsReadableFolder(const QString& path);    // an existing folder that can be listed
