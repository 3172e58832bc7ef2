#pragma once
// The balances of every account at a glance: each bank account in
// description order, their total, the cash account and the grand total.
#include "archive/Records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Width of the amount column: the largest balance, "-999.999.999,99",
// fits whole.
inline constexpr int kSituationAmountWidth = 15;

// The lines of the list from the bank accounts (in the order shown) and the
// cash account (nothing when it could not be read: then it shows 0,00 and
// adds nothing).
QStringList AccountSituationLines(const std::vector<BankAccountRecord>& banks,
                                  const std::optional<BankAccountRecord>& cash);
// The heading above the list, naming the amount column.
QString AccountSituationHeading();

// Reads `cc` (bank accounts by description, then the cash account) and
// answers the lines. Opens and closes `cc`; the reads are not reported.
QStringList LoadAccountSituation();
