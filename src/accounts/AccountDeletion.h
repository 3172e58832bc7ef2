#pragma once
// anpc "Annullamento voce del piano dei conti": deletes one record of the
// chart of accounts (ledger, account, customer, supplier or agent) after the
// confirmation anpc1. Refused, in this order, for a predefined account (code
// below 50), a ledger that has accounts, an account that a row of the
// purchase, sales or takings VAT register names as counter-account, supplier
// or customer, and an account that a due date (`sd`, `sf`) names, open or
// paid. Only the account record is removed.
#include "accounts/AccountDeletionChecks.h"
#include "accounts/AccountPanel.h"

#include <QDialog>

class QLabel;

// The confirmation: "Conferma annullamento:" and the name; "OK" deletes the
// account AccountKey, "&Annulla" closes without deleting.
class anpc1 : public QDialog {
    Q_OBJECT
public:
    explicit anpc1(const QString& name, QWidget* parent = nullptr);
    // True once "OK" deleted the record.
    bool deleted() const { return m_deleted; }

private:
    void confirm();
    bool m_deleted = false;
};

class anpc : public WorkWindow {
    Q_OBJECT
public:
    explicit anpc(QWidget* parent = nullptr);

    // Leaving "Text1" (and after F5): the name must exist and not be
    // predefined; otherwise a beep (and the message) and the focus back.
    bool nameLeft();
    // "&Elimina": checks, confirmation, deletion; the window closes after
    // the confirmation whatever the answer, and at once when the name field
    // is empty. True when the record was deleted.
    bool remove();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool check(bool afterPick);
    QLineEdit* m_name;
    bool m_closing = false;
};
