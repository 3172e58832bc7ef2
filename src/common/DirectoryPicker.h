#pragma once
// SCANN2 "Selezione directory": the shared folder picker.
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QListWidget;
class QListWidgetItem;

class SCANN2 : public QDialog {
    Q_OBJECT
public:
    // The lists start at the program's current folder.
    explicit SCANN2(QWidget* parent = nullptr);

    // The folder Dir1 has open (entered by double-click), without a final "/"
    // except for the root.
    QString OpenFolder() const { return open_; }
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
    void FillFolders();
    void OnOk();
    void OnCancel();

    QComboBox* drives_ = nullptr;
    QListWidget* folders_ = nullptr;
    QString open_;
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
