#pragma once
// The rows of the movement views, with the running balance: every
// account's movements between two dates, or one account's movements of the
// year.
#include <QString>
#include <vector>

struct MovementViewRow {
    QString date;         // "dd/mm/yyyy"
    QString description;
    QString debit;        // "###,##0.00", empty when 0
    QString credit;       // the same
    QString balance;      // the running balance, also when 0
    QString reference;    // the account's description (all-accounts view)
};

// Every account's movements dated from `startKey` to `endKey` (yyyymmdd),
// in date order; the running balance counts every movement of the year up
// to the end date, also those before the start date that are not shown.
// Opens and closes `cx` and `cc`; the reads are not reported.
std::vector<MovementViewRow> AllAccountsMovementRows(const QString& startKey, const QString& endKey);

// The movements of the account whose description is the first 30
// characters of `listText`, in date order, with that account's running
// balance. No rows when no account has that description. Opens and closes
// `cc` and `cx`.
std::vector<MovementViewRow> AccountMovementRows(const QString& listText);
