#pragma once
// The window of Backup.h.
#include "admin/Backup.h"
#include "common/EntryWidgets.h"

class QCheckBox;
class QComboBox;
class FolderList;
class QProgressBar;
class QPushButton;

class BACK1 : public WorkWindow {
    Q_OBJECT
public:
    explicit BACK1(QWidget* parent = nullptr);

    // The folder of Dir1 where the zip goes; EnterFolder moves the list there
    // (false when the folder cannot be read).
    QString Folder() const;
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
    void ProposeName();

    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    class QLineEdit* text1_ = nullptr;
    QComboBox* drive1_ = nullptr;
    FolderList* dir1_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
};
