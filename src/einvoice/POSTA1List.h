#pragma once
// The rows of the window POSTA1: one per customer (kind "c") or supplier
// (kind "f") of the chart of accounts, in name order, the name in 31
// characters followed by the e-mail address. No window here.
#include <QString>
#include <vector>

struct AccountMailRow {
    QString text;          // name left-aligned in 31 characters, then the address
    bool selected = false; // the address is not blank
};

// Walks `pc` (HandlePc) by name into records of its own.
std::vector<AccountMailRow> ListAccountsWithMail(const QString& kind);

// The recipient of a row: the 40 characters from character 32 ("" when the
// row holds no address).
QString MailRecipientOfRow(const QString& rowText);
