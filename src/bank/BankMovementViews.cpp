/*
 * Turns cash movements into rows of display text, each with the balance reached after it. Both
 * functions read the movement archive in key order and add debit minus credit as they go, so the
 * order of the key decides what each balance means. The all-accounts rows keep one balance across
 * accounts, while the single-account rows first find the account's code from its description.
 */
#include "bank/BankMovementViews.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <string>

namespace {

// Only debit and credit go through here; `ViewRow` formats the balance directly, so that a zero
// balance is still shown.
QString ViewAmount(double amount)
{
    return amount == 0 ? QString() : Format(amount, QStringLiteral("###,##0.00"));
}

MovementViewRow ViewRow(const CashMovementRecord& m, Currency balance)
{
    MovementViewRow row;
    row.date = ConvertDigitsToDate(ConvertKeyToDigits(QString::fromStdString(m.MovementDate)));
    row.description = QString::fromStdString(m.Description);
    row.debit = ViewAmount(m.Debit);
    row.credit = ViewAmount(m.Credit);
    row.balance = Format(balance.ToDouble(), QStringLiteral("###,##0.00"));
    return row;
}

// Each amount becomes a `Currency` before it is added, so the sum is not kept in a double.
Currency ViewMovedBalance(Currency balance, const CashMovementRecord& m)
{
    balance += Currency::FromDouble(m.Debit);
    balance -= Currency::FromDouble(m.Credit);
    return balance;
}

}  // namespace

std::vector<MovementViewRow> AllAccountsMovementRows(const QString& startKey, const QString& endKey)
{
    std::vector<MovementViewRow> rows;
    const std::string start = startKey.toStdString(), end = endKey.toStdString();
    OpenCx();
    // Copied at once, because `OpenCc` sets the same `ArchiveStatus`.
    const bool cxOpen = ArchiveStatus == VmxStat::Ok;
    OpenCc();
    const bool ccOpen = ArchiveStatus == VmxStat::Ok;
    if (cxOpen) {
        Currency balance;
        VmxBOF(HandleCx, 2);
        CashMovementRecord m;
        std::string k, k2, primaryKey;
        while (VmxGet(HandleCx, 2, VmxOp::Next, k, k2, primaryKey, m) == VmxStat::Ok) {
            // The order of these steps matters. With a start of 20240201, a debit of 100 on
            // 20240110 only moves the balance to 100; a credit of 30 on 20240205 is then shown
            // with 70.
            if (m.MovementDate > end) break;
            balance = ViewMovedBalance(balance, m);
            if (m.MovementDate < start) continue;
            MovementViewRow row = ViewRow(m, balance);
            // A movement whose account is not found keeps its row, with an empty reference.
            if (ccOpen)
                if (const auto account = BankAccountByCode(HandleCc, QString::fromStdString(m.AccountCode));
                    account.found())
                    row.reference = QString::fromStdString(account.record->Description);
            rows.push_back(row);
        }
    }
    if (ccOpen) CloseCc();
    if (cxOpen) CloseCx();
    ArchiveStatus = 0;
    return rows;
}

std::vector<MovementViewRow> AccountMovementRows(const QString& listText)
{
    std::vector<MovementViewRow> rows;
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return rows;
    std::string key = listText.left(30).toStdString(), k2, code;
    BankAccountRecord account;
    const bool found = VmxGet(HandleCc, 1, VmxOp::Find, key, k2, code, account) == VmxStat::Ok;
    // Closed before the result is tested, so that both outcomes leave `cc` closed.
    CloseCc();
    if (!found) {
        ArchiveStatus = 0;
        return rows;
    }
    OpenCx();
    if (ArchiveStatus != VmxStat::Ok) return rows;
    // Key 3 is the account code followed by the date: the account's
    // movements in date order, from the first key that begins with its code.
    Currency balance;
    VmxBOF(HandleCx, 3);
    CashMovementRecord m;
    std::string k, kk2, primaryKey;
    bool inAccount = false;
    while (VmxGet(HandleCx, 3, VmxOp::Next, k, kk2, primaryKey, m) == VmxStat::Ok) {
        // Movements of accounts that sort earlier are passed over; once the account's own have
        // begun, another code means they are finished.
        if (m.AccountCode != code) {
            if (inAccount) break;
            continue;
        }
        inAccount = true;
        balance = ViewMovedBalance(balance, m);
        rows.push_back(ViewRow(m, balance));
    }
    CloseCx();
    ArchiveStatus = 0;
    return rows;
}
