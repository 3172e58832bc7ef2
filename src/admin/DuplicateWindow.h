/*
 * Asks for a name and copies the current company's archives under a new code, refusing a second
 * start or a close while the copy runs.
 */
#pragma once
// The window of Duplicate.h.
#include "admin/Duplicate.h"
#include "common/EntryWidgets.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

class DUPLICA : public WorkWindow {
    Q_OBJECT
public:
    explicit DUPLICA(QWidget* parent = nullptr);

    // "OK".
    void RunDuplicate();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* text1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // True only between a successful registration and the reopening of the archives; closeEvent
    // ignores a close meanwhile.
    bool running_ = false;
};
