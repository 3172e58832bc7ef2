#pragma once
// The window of IndexRebuild.h.
#include "admin/IndexRebuild.h"
#include "common/EntryWidgets.h"

class QListWidget;
class QProgressBar;
class QPushButton;

// The end of a rebuild whose compaction could not put a copy in place
// (another workstation had the archive open): "La ricostruzione degli
// indici non è stata completata: …".
QString RebuildNotCompletedMessage();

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
