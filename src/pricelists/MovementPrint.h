#pragma once
// The print of the stock movements of a period ("Stampa movimenti di
// magazzino"), narrowed by type, article and customer or supplier, with the
// total quantity and the total value of the lines printed. The movements
// are those the warehouse's movement copy collects (warehouse/MovementSheet.h);
// this file lays them out on the page.
#include "warehouse/MovementSheet.h"

#include <QString>
#include <QStringList>
#include <vector>

QString StockMovementPrintRule();  // 95 macrons
// The five heading lines of page `page`; `today` is "dd/mm/yyyy".
QStringList StockMovementPrintHeading(const QString& company, const QString& today, int page);
// A movement line of 94 columns: type, date, document number (as a number,
// right-aligned in 6), account name in 31, article code in 14, quantity and
// value in 14 each.
QString StockMovementPrintLine(const QString& type, const QString& date, const QString& documentNumber,
                          const QString& accountName, const QString& articleCode, double quantity, double value);
// The closing lines: rule, "Totale quantità:", "Totale valore:  ", rule.
QStringList StockMovementPrintClosing(double quantityTotal, double valueTotal);

// Prints the movements of `filter` (the hidden category left out) through
// the print window, dated Today.
void PrintStockMovements(const MovementSheetFilter& filter, bool preview);
