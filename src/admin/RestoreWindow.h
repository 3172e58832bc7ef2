#pragma once
// The window of Restore.h.
#include "admin/Restore.h"
#include "common/EntryWidgets.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class BACK2 : public WorkWindow {
    Q_OBJECT
public:
    explicit BACK2(QWidget* parent = nullptr);

    void Browse();      // "&Sfoglia"
    void RunRestore();  // "OK"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
};
