#pragma once
// STSCAD, "Stampa scadenzario": the due-date lists of a range and the
// statement of one customer or supplier (duedates/DueDatePrints.h).
#include "common/EntryWidgets.h"
#include "duedates/DueDatePrints.h"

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

    // The print routines "OK" chooses from, on the range and the preview
    // choice it has checked: the lists of every, the unpaid or the paid due
    // dates, and the statement of the account named in the window.
    void PrintCustomerDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintCustomerUnpaidDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintCustomerPaidDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintSupplierDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintSupplierUnpaidDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintSupplierPaidDueDates(const DueDatePrintFrame& frame, bool preview);
    void PrintCustomerStatement(const DueDatePrintFrame& frame, bool preview);
    void PrintSupplierStatement(const DueDatePrintFrame& frame, bool preview);
    void printList(bool supplierSide, DueDateListFilter filter, const DueDatePrintFrame& frame, bool preview);
    void printStatement(bool supplierSide, const DueDatePrintFrame& frame, bool preview);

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
