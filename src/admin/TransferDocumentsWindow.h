#pragma once
// The window of TransferDocuments.h.
#include "admin/TransferDocuments.h"
#include "common/EntryWidgets.h"

class QCheckBox;

class TRADOCS : public WorkWindow {
    Q_OBJECT
public:
    explicit TRADOCS(QWidget* parent = nullptr);

    // "OK": runs the transfer and closes the window.
    void trasferisci();

private:
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QCheckBox* m_check4 = nullptr;
};
