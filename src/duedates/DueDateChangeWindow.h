#pragma once
// VARSCA, "Variazione scadenzario": changes the amount and the due date of
// one due date, or deletes it (duedates/DueDateChanges.h).
#include "common/EntryWidgets.h"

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
};
