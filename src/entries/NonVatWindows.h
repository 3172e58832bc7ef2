#pragma once
// The window of amounts outside VAT ("mcyy") and its revision ("mcyy2"),
// opened by the registration selector, which hands it the registration id
// and its register.
#include "common/EntryWidgets.h"
#include "entries/NonVatRegistration.h"
#include "entries/RevisionRequest.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class mcyy : public WorkWindow {
    Q_OBJECT
public:
    explicit mcyy(QWidget* parent = nullptr);

    // "&Registra": true when the row was written.
    bool registerAmount();

protected:
    mcyy(bool revision, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    NonVatRegister chosenRegister() const;
    void chooseRegister(NonVatRegister reg);
    NonVatEntry shownEntry() const;
    void dateLeft();

    bool m_revision = false;
    NonVatLoaded m_loaded;  // the revised registration (revision only)
    DateField* m_date = nullptr;
    QLineEdit* m_causale = nullptr;
    AmountField* m_amount = nullptr;
    QLineEdit* m_account = nullptr;
    QRadioButton* m_purchases = nullptr;
    QRadioButton* m_sales = nullptr;
    QRadioButton* m_takings = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_close = nullptr;
    bool m_closing = false;
};

// The revision: shows the registration without changing the register;
// "&Registra" replaces it, "&Elimina" deletes it after a confirmation; any
// other close leaves it as it was.
class mcyy2 : public mcyy, public RevisionWindow {
    Q_OBJECT
public:
    explicit mcyy2(QWidget* parent = nullptr);

    // Chooses the register of the request and shows its registration.
    void reviseRegistration(const RevisionRequest& request) override;

    // "&Elimina": true when the registration was deleted.
    bool deleteRegistration();
};
