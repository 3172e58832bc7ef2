#pragma once
// REGPF, "Registrazione pagamenti": a collection from a customer or a
// payment to a supplier against the account's open due dates
// (duedates/Payments.h).
#include "common/EntryWidgets.h"
#include "duedates/Payments.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class DateField;
class AmountField;

class REGPF : public WorkWindow {
    Q_OBJECT
public:
    explicit REGPF(QWidget* parent = nullptr);

    void registra();          // "&Registra"
    void listClicked();       // totals of the ticked lines
    void fillDueDates();      // the open due dates of the account typed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearDueDateList();
    void kindChosen();
    void accountLeft();
    void paymentDateLeft();
    void tickChanged(QListWidgetItem* item);
    void OpenResidualDueDateEntry(const Currency& residual);
    bool supplier() const;
    QStringList tickedKeys() const;

    QRadioButton* m_customers = nullptr;
    QRadioButton* m_suppliers = nullptr;
    QRadioButton* m_cash = nullptr;
    QRadioButton* m_bank = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLineEdit* m_account = nullptr;
    QListWidget* m_list = nullptr;
    DateField* m_date = nullptr;
    AmountField* m_paid = nullptr;
    QLineEdit* m_description = nullptr;
    QComboBox* m_banks = nullptr;
    QLabel* m_bankLabel = nullptr;
    AmountField* m_ticked = nullptr;
    QLabel* m_total = nullptr;
    std::vector<Currency> m_lineAmounts;
    std::vector<BankAccountChoice> m_bankAccounts;
    bool m_filling = false;
};
