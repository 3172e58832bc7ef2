#pragma once
// The window of IndexRebuild.h.
#include "admin/IndexRebuild.h"
#include "common/EntryWidgets.h"

class QListWidget;
class QProgressBar;
class QPushButton;

class VALL2 : public WorkWindow {
    Q_OBJECT
public:
    explicit VALL2(QWidget* parent = nullptr);

    // "OK": the whole operation.
    void RunRebuild();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* list1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
};
