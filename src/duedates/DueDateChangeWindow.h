#pragma once
// VARSCA, "Variazione scadenzario": changes the amount and the due date of
// one due date, or deletes it (duedates/DueDateChanges.h). The due dates
// listed are kept as read, and a change writes only the amount and date
// changed here over the due date as stored then.
#include "common/EntryWidgets.h"
#include "duedates/DueDateChanges.h"

#include <map>

class QLabel;
class QListWidget;
class QRadioButton;
class DateField;
class AmountField;

class VARSCA : public WorkWindow {
    Q_OBJECT
public:
    explicit VARSCA(QWidget* parent = nullptr);

    void varia();      // "&Varia"
    void elimina();    // "&Elimina"
    // The due dates of `sd` (customers) or `sf` (suppliers) from the
    // starting date on, appended to the list.
    void FillCustomerDueDates();
    void FillSupplierDueDates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearDueDateFields();
    void fillList(bool supplierSide);
    void sideChosen();
    void startLeft();
    void lineClicked();
    bool supplier() const;

    QRadioButton* m_customers = nullptr;
    QRadioButton* m_suppliers = nullptr;
    DateField* m_start = nullptr;
    QLabel* m_header = nullptr;
    QListWidget* m_list = nullptr;
    AmountField* m_amount = nullptr;
    DateField* m_dueDate = nullptr;
    // The listed due dates as read, by key: a change writes only what was
    // changed here since.
    std::map<QString, DueDateEntry> m_listed;
};
