/*
 * Reads the accounts of one kind from the shared chart handle into text rows with a fixed name
 * column, and cuts the address back out of such a row.
 */
#include "einvoice/POSTA1List.h"

#include "archive/AccountRecord.h"
#include "archive/Archives.h"

std::vector<AccountMailRow> ListAccountsWithMail(const QString& kind)
{
    std::vector<AccountMailRow> rows;
    const std::string k = kind.toStdString();
    VmxBOF(HandlePc, 1);
    AccountRecord r;
    std::string key, key2, pk;
    while (VmxGet(HandlePc, 1, VmxOp::Next, key, key2, pk, r) == VmxStat::Ok) {
        if (r.AccountKind != k) continue;
        AccountMailRow row;
        const QString email = QString::fromStdString(r.Email);
        // Cutting longer names at 31 keeps the address where MailRecipientOfRow looks.
        row.text = QString::fromStdString(r.AccountName).leftJustified(31, QLatin1Char(' '), true) + email;
        row.selected = !email.trimmed().isEmpty();
        rows.push_back(row);
    }
    return rows;
}

QString MailRecipientOfRow(const QString& rowText)
{
    return rowText.mid(31, 40);
}
