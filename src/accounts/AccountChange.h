#pragma once
// VARPC "Variazione conti": changes the name of one account of the chart
// (any kind picked with F5 or typed in full; the completion proposes ledgers
// and accounts). Only the name changes: code, kind, ledger and every other
// field stay as stored.
#include "accounts/AccountPanel.h"

class QPushButton;

inline constexpr const char* kMsgNoDescription = "Non è stata inserita la descrizione";

// Renames the account `code` to `newName` (stored without leading and
// trailing blanks). EmptyName for a blank name, NoAccount for an empty code,
// NameTaken when another account bears the name; Failed when the account is
// gone or the rewrite fails (reported as "registrazione dati", archive 1, at
// position 199, the flush at 200).
AccountSaveResult ChangeAccountName(const QString& code, const QString& newName);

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
    bool m_closing = false;
};
