#pragma once
// VISSCA, "Scadenzario": the open due dates from a date on, on screen.
#include "common/EntryWidgets.h"

class QLabel;
class QListWidget;
class QRadioButton;
class DateField;

class VISSCA : public WorkWindow {
    Q_OBJECT
public:
    explicit VISSCA(QWidget* parent = nullptr);

    void fill();   // the list from the date typed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void groupChosen();

    QRadioButton* m_remittances = nullptr;
    QRadioButton* m_receipts = nullptr;
    QRadioButton* m_suppliers = nullptr;
    DateField* m_start = nullptr;
    QLabel* m_header = nullptr;
    QListWidget* m_list = nullptr;
};
