#pragma once
// STSCAD, "Stampa scadenzario": the due-date lists of a range and the
// statement of one customer or supplier (duedates/DueDatePrints.h).
#include "common/EntryWidgets.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class DateField;

class STSCAD : public WorkWindow {
    Q_OBJECT
public:
    explicit STSCAD(QWidget* parent = nullptr);

    void conferma();   // "OK"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool supplier() const;

    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QRadioButton* m_customers = nullptr;
    QRadioButton* m_suppliers = nullptr;
    QRadioButton* m_general = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_unpaid = nullptr;
    QRadioButton* m_paid = nullptr;
    QLineEdit* m_account = nullptr;
    QCheckBox* m_preview = nullptr;
};
