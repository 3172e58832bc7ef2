#pragma once
// The movement prints: every account's movements between two dates, or one
// account's, with the running balance, line by line through the print
// window. Every amount column is wide enough for the largest amount
// ("-999.999.999,99"), so nothing is ever cut.
#include "archive/Records.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>

inline constexpr int kMovementPrintAmountWidth = 15;

// The five heading lines of every page: rule, title, company, rule, column
// heading.
QStringList AllAccountsPrintHeading(const QString& company, bool withReference);
QStringList AccountPrintHeading(const QString& company, const QString& today, const QString& accountText);

// One movement line: date, description in 41 characters, debit and credit
// (blanks when 0), the running balance (blanks when exactly 0) and, when
// given, two blanks and the account's description.
QString MovementPrintLine(const CashMovementRecord& movement, Currency balance, const QString* reference);

// Runs the prints (preview in the print window, or straight to the
// printer). Dates are "dd/mm/yyyy", already checked.
void PrintAllAccountsMovements(const QString& from, const QString& to, bool withReference, bool preview);
// Nothing is printed when no account has the first 30 characters of
// `listText` as its description.
void PrintAccountMovements(const QString& listText, const QString& from, const QString& to, bool preview);
