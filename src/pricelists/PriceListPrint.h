#pragma once
// The printed price lists: the stored prices of one list ("Stampa listino
// prezzi") or the prices computed from it by percentages and a rounding
// rule without storing them ("Stampa listino calcolato"). Both share the
// page: a 65-character rule, the title, the company, the rule, the column
// heading, one line per article (code, description, price) and a closing
// rule; a full page holds the rows per page less 4 article lines.
#include "pricelists/PriceListUpdate.h"

#include <QString>
#include <QStringList>
#include <array>

struct PriceListPrintRequest {
    int list = 1;
    QString listText = QStringLiteral("1");  // the list number as typed (title of the stored list)
    PriceListFilters filters;
    bool alternativeDescription = false;      // "Alternativa"
    bool descriptionOrder = false;            // "Per descrizione" (only with the main description)
    bool onlyPositivePrices = false;          // "Solo se prezzo >0" (stored list only)
    // The computed list: the percentages, the rounding and the heading.
    bool computed = false;
    std::array<double, 3> percents{};
    ListRounding rounding = ListRounding::Cents;
    QString heading;
};

QString PriceListRule();
QString PriceListColumnHeading();
// Line 2 of the stored list: "Data: ", the date, 8 blanks, "LISTINO
// PREZZI:", the list as typed, 2 blanks and the three filters separated by
// one blank.
QString PriceListTitle(const QString& today, const QString& listText, const PriceListFilters& filters);
// Line 2 of the computed list: "Data: ", the date, 7 blanks and the heading
// centred over 30 columns (15 - length / 2 blanks, rounded half to even).
QString ComputedPriceListTitle(const QString& today, const QString& heading);
// The five heading lines.
QStringList PriceListHeading(const QString& title, const QString& company);

// A price with the unit-price decimals `decimals` (2 or fewer as 2, up to
// 5) right-aligned in 14 columns, its first 14 characters when longer;
// blanks with more than 5 decimals.
QString PriceListPriceCell(double price, int decimals);
// An article line: code in 14 columns, description in 31 (cut to them),
// price cell.
QString PriceListLine(const QString& code, const QString& description, const QString& priceCell);

// The lines of the articles of the request in the order asked, as read from
// `ma` (open on HandleMa): articles of the hidden category are left out,
// and so, with onlyPositivePrices, the prices of 0 or below.
QStringList PriceListLines(const PriceListPrintRequest& request, int decimals);

// Prints the request through the print window (preview when asked), with
// the date `today` and the company name of the run.
void PrintPriceList(const PriceListPrintRequest& request, bool preview);
