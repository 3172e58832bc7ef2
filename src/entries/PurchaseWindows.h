#pragma once
// The purchase register windows, each an entry form of its own
// configuration with the protocol field beside the supplier's document
// number: the purchase invoice (MCFA, with the panel of amounts outside
// VAT), the supplier credit note (MCCA), the purchase invoice without
// counter-accounts (MCFAW) and their revisions (MCFA2, MCCA2, MCFAW2), which
// the registration selector opens, handing them the registration to revise.
#include "entries/EntryForm.h"
#include "entries/PurchaseRegistration.h"
#include "entries/RevisionRequest.h"

class QFrame;

// The configuration of each purchase window.
EntryFormConfig PurchaseFormConfig(PurchaseWindow window);

class PurchaseEntryForm : public EntryForm, public RevisionWindow {
    Q_OBJECT
public:
    PurchaseEntryForm(PurchaseWindow window, QWidget* parent = nullptr);

    // A revision window: reads the registration of the request into the form.
    void reviseRegistration(const RevisionRequest& request) override;

    PurchaseWindow purchaseWindow() const { return m_window; }
    QLineEdit* protocolField() const { return m_protocol; }
    // What the window holds, protocol included.
    PurchaseInput purchaseInput(const EntryInput& input) const;

    // Protocol field: the proposal on entry (entry windows), the check on leaving.
    void protocolEntered();
    bool protocolLeft();

protected:
    std::optional<EntryRefusal> checkEntry(const EntryInput& input) override;
    EntryWriteResult writeRegistration(const EntryInput& input) override;
    bool numberTaken(const QString& key) const override;
    EntryWriteResult deleteRegistration() override;
    void afterRegistration(const EntryInput& input) override;
    void enteredAfterRefusal(QWidget* field) override;
    bool revisedStillStored() const override;
    // The document image of the registered protocol.
    void offerImage(const QString& protocolText);

    PurchaseWindow m_window;
    QLineEdit* m_protocol = nullptr;
    PurchasePlan m_lastPlan;
    QString m_lastProtocol;
};

class MCFA : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCFA(QWidget* parent = nullptr);
    QFrame* panel() const { return m_panel; }
    AmountField* nonVatAmountField() const { return m_amount; }
    QLineEdit* causalField() const { return m_causal; }
    QLineEdit* nonVatAccountField() const { return m_account; }
    // "&Registra" of the panel: the amount outside VAT.
    bool registerNonVatAmount();

protected:
    bool keepsRegisteredEntry(const EntryInput& input) override;

private:
    void setEntryEnabled(bool enabled);
    QFrame* m_panel = nullptr;
    AmountField* m_amount = nullptr;
    QLineEdit* m_causal = nullptr;
    QLineEdit* m_account = nullptr;
};

class MCCA : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCCA(QWidget* parent = nullptr) : PurchaseEntryForm(PurchaseWindow::CreditNote, parent) {}
};

class MCFAW : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCFAW(QWidget* parent = nullptr) : PurchaseEntryForm(PurchaseWindow::InvoiceWithoutAccounts, parent) {}
};

class MCFA2 : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCFA2(QWidget* parent = nullptr);
};

class MCCA2 : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCCA2(QWidget* parent = nullptr);
};

class MCFAW2 : public PurchaseEntryForm {
    Q_OBJECT
public:
    explicit MCFAW2(QWidget* parent = nullptr);
};
