#pragma once
// PROGRES, the window of the accounting counters (admin/AccountingCounters.h).
#include "admin/AccountingCounters.h"
#include "common/EntryWidgets.h"

class QLabel;
class QLineEdit;
class QPushButton;

// PROGRES, "Progressivi contabili".
class PROGRES : public WorkWindow {
    Q_OBJECT
public:
    explicit PROGRES(QWidget* parent = nullptr);

    // "&Variazione": unlocks the fields.
    void variazione();
    // "OK": writes the counters the operator changed (when unlocked), then
    // closes.
    void conferma();

private:
    struct Field {
        CounterField def;
        QLineEdit* edit = nullptr;
        bool loaded = false;       // the counter was read at load
        std::int32_t value = 0;    // the value read at load
    };
    void setLocked(bool locked);

    std::vector<Field> m_fields;
    QLabel* m_ria = nullptr;
    QLabel* m_riv = nullptr;
    QPushButton* m_variazione = nullptr;
    QPushButton* m_ok = nullptr;
};
