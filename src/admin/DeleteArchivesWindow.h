#pragma once
// The window of DeleteArchives.h.
#include "admin/DeleteArchives.h"
#include "common/EntryWidgets.h"

class QComboBox;

class cancella : public WorkWindow {
    Q_OBJECT
public:
    explicit cancella(QWidget* parent = nullptr);

    void CompanyChosen();  // click on Combo1, or Combo1 losing the focus
    void RunDeletion();    // "OK"

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
};
