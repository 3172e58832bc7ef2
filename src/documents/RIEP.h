#pragma once
// RIEP "Fatturazione riepilogativa" (menu key "q6"): the customers whose
// delivery notes no invoice has taken up; for each one ticked, its notes up
// to the invoice date become one deferred invoice, registered with its
// sales VAT rows and due dates (SummaryInvoice.h) and printed.
#include "common/EntryWidgets.h"
#include "documents/DocumentDraft.h"

class QComboBox;
class QListWidget;
class QPushButton;

class RIEP : public WorkWindow {
    Q_OBJECT
public:
    explicit RIEP(QWidget* parent = nullptr);

    // Rebuilds the list of the customers with notes not yet invoiced.
    void LoadUninvoicedCustomers();
    // The invoice number field: counter "fv1" + 1.
    void ProposeInvoiceNumber();
    // "OK": one invoice per ticked customer.
    void InvoiceSelectedCustomers();

    QListWidget* customerList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    // Leaving the number field: a taken number beeps and keeps the focus.
    bool CheckInvoiceNumberFree();
    // Leaving the date field: an empty date becomes today; a date outside
    // the working year keeps the focus.
    bool CheckInvoiceDate();
    // One customer: false when the run ends here.
    bool InvoiceCustomer(const QString& name);

    QListWidget* m_list = nullptr;   // List1
    QLineEdit* m_number = nullptr;   // Text1
    DateField* m_date = nullptr;     // text2
    QComboBox* m_discount = nullptr; // combo1
    QPushButton* m_ok = nullptr;     // command1
    DocumentVatTable m_vat;
};
