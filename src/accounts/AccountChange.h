#pragma once
// VARPC "Variazione conti": changes the name of one account of the chart
// (any kind picked with F5 or typed in full; the completion proposes ledgers
// and accounts). Only the name changes: code, kind, ledger and every other
// field stay as stored. The account is kept as read when its name is left,
// and the save writes only the name over the account as stored then.
#include "accounts/AccountRenaming.h"
#include "accounts/AccountPanel.h"

class QPushButton;

class VARPC : public WorkWindow {
    Q_OBJECT
public:
    explicit VARPC(QWidget* parent = nullptr);

    // Leaving "text7": the account named there becomes the chosen one; a name
    // no account bears beeps and keeps the focus there.
    bool accountLeft();
    // "Registra". After a save the chosen account is forgotten: another
    // save needs an account named again.
    bool save();
    QString chosenCode() const { return m_code; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_account;      // text7
    QLineEdit* m_description;  // Text1
    QString m_code;
    AccountRecord m_loaded;  // the chosen account as read when text7 was left
    bool m_closing = false;
};
