#pragma once
// The window of ChartCopy.h.
#include "admin/ChartCopy.h"
#include "common/EntryWidgets.h"

class QCheckBox;
class QComboBox;

class copiapc : public WorkWindow {
    Q_OBJECT
public:
    explicit copiapc(QWidget* parent = nullptr);

    // Rebuilds the year list for the company in Combo1.
    void aggiornaAnni();
    // "OK".
    void copia();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QCheckBox* m_check4 = nullptr;
    QCheckBox* m_check5 = nullptr;
};
