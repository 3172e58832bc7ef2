#pragma once
// The window of Restore.h.
//
// Below the restore it lists the folders "ripristino-non-concluso-…" that
// restores left in the data folder in place of removing anything
// (archive/RestoreSettling.h, SetAsideRestoreFolders): Label3, List1 (one
// line a folder, oldest first), Command4 "&Elimina cartella", which removes
// the folder chosen after a question ("NO" by default). Shown only while
// there is one.
//
// A restore not done that leaves the data folder neither as it was nor as
// the backup has it (its journal stands for the settling, or files of the
// backup stayed) leaves the company closed: its year's archives are not
// opened again, and the company choice follows, where the restore is
// settled.
#include "admin/Restore.h"
#include "common/EntryWidgets.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class BACK2 : public WorkWindow {
    Q_OBJECT
public:
    explicit BACK2(QWidget* parent = nullptr);

    void Browse();      // "&Sfoglia"
    void RunRestore();  // "OK"
    void RemoveSetAside();  // "&Elimina cartella"

    // Shows the company choice after a restore that left the company closed;
    // ShowCompanyChoice by default (tests put their own).
    static void SetCompanyChoiceStep(std::function<void()> step);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ListSetAside();

    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* label3_ = nullptr;
    QListWidget* list1_ = nullptr;
    QPushButton* remove_ = nullptr;
    bool running_ = false;
};
