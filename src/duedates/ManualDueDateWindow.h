#pragma once
// REGSCA, "Registrazione scadenzario": a due date of a customer or a supplier
// typed by hand; REGSCA2, the same window filled with the residual of a
// payment, for one registration.
#include "common/EntryWidgets.h"
#include "duedates/ManualDueDates.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class DateField;
class AmountField;

class REGSCA : public WorkWindow {
    Q_OBJECT
public:
    explicit REGSCA(QWidget* parent = nullptr) : REGSCA(false, parent) {}

    void registra();   // "&Registra"
    ManualDueDateInput input() const;

protected:
    REGSCA(bool residual, QWidget* parent);
    void fillResidual(const ResidualDueDate& residual);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void kindChosen();
    void accountLeft();
    void dateLeft(DateField* field);
    QString kind() const;

    bool m_residual = false;
    QRadioButton* m_customers = nullptr;
    QRadioButton* m_suppliers = nullptr;
    QRadioButton* m_remittance = nullptr;
    QRadioButton* m_receipt = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_supplierNumber = nullptr;
    DateField* m_documentDate = nullptr;
    AmountField* m_amount = nullptr;
    DateField* m_dueDate = nullptr;
};

// Filled with the residual its opener hands it (ShowResidual, before it is
// shown); closes itself after one registration.
class REGSCA2 : public REGSCA {
    Q_OBJECT
public:
    explicit REGSCA2(QWidget* parent = nullptr);
    void ShowResidual(const ResidualDueDate& residual);
};
