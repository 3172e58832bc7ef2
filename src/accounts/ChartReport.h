#pragma once
// The chart of accounts print: the ledgers and ordinary accounts with, for
// each account, the total registered against it in the purchase, sales and
// takings registers; alphabetically or by ledger (revenue ledgers, then cost
// ledgers, each followed by its accounts). Customers, suppliers and agents
// are never printed.
#include <QString>
#include <QStringList>

// The lines of the report.
QString ChartSeparator();                      // 95 macrons
QString ChartHeading(const QString& date, int page);
QString ChartColumnHeadings();
QString ChartAccountLineAlphabetical(const QString& name, const QString& total);
QString ChartAccountLineByLedger(const QString& name, const QString& total);
// A register total as printed: "####,###,##0.00".
QString ChartTotal(double total);

// The company name of the current company ("" when the registry cannot be
// read).
QString CurrentCompanyName();

// Prints the chart (alphabetically or by ledger), with a preview when
// `preview`.
void PrintChartOfAccounts(bool byLedger, bool preview);
