#pragma once
// The quick counter unloading ("Registrazione veloce scarico", REGVEL): goods
// sold at the counter are scanned one unit at a time and unloaded with one
// "sc" stock movement per unit, dated today, without a document. No window
// here: the lines of its list, the total, and the registration.
//
// A line of the list (columns counted from 1):
//   1-31   the article's description (at most 30 characters), padded
//   32-42  the unit price of the chosen list, "#####0.00" right-aligned
//   43-47  five blanks
//   48-    the article code, not padded
// The total and the registration read the price and the code back from
// these columns, so a line stands for exactly what it shows.
#include "archive/ArticleRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>

// The caption above the list: "Prezzo" ends over the price's last column.
QString QuickUnloadCaption();

// The price of list `list` (1..50) of an article, formatted "#####0.00"
// (Italian comma, no thousands separator).
QString QuickUnloadPriceText(double price);

// The refusal of a list price the line cannot hold (not a number, or longer
// than the 11 columns of the price: beyond 99999999,99), or nothing.
std::optional<QString> QuickUnloadPriceRefusal(double price);

// The line of one scanned unit.
QString QuickUnloadLine(const QString& code, const QString& description, const QString& priceText);

// What a line stands for: its article code (columns 48-60) and its price
// (columns 32-42, the decimal comma read as a point), two decimals.
struct QuickUnloadItem {
    QString code;
    Currency price;
};
QuickUnloadItem QuickUnloadLineItem(const QString& line);

// The sum of the prices of the lines, and its text "#,###,##0.00".
Currency QuickUnloadTotal(const QStringList& lines);
QString QuickUnloadTotalText(const Currency& total);

// The article whose barcode (key 3) is exactly `barcode`, or nothing (an
// empty text is not looked up). Opens and closes `ma`.
std::optional<ArticleRecord> QuickUnloadArticleByBarcode(const QString& barcode);

struct QuickUnloadResult {
    bool written = false;  // every line registered (or skipped) in one group
    int movements = 0;     // the "sc" movements written
    int skipped = 0;       // lines whose article is no longer in `ma`
    int status = 0;        // the failed engine status, already reported
    QString refusal;       // a value refused before anything was written
};

// Registers the lines: for each line whose article is still in `ma`, an "sc"
// movement (date `dateKey` yyyymmdd, document number "0", quantity 1, value
// the line's price, no account, the article's category) under the next
// number of counter "mm", and the article's unloaded quantity and value,
// last unload date, stock and availability moved with it. All the lines in
// one group of `mm`, `ma` and `pr`: every movement with its totals, or
// nothing. The date (IsStorableDateKey, refused with InvalidDateMessage()),
// the quantity and every value are checked before anything is written (a
// value past what the stored fields hold, or not a number, is refused). The counter "mm" and the articles are locked before the group.
// `pr` must be open on HandlePr; `mm` and `ma` are opened and closed here.
QuickUnloadResult RegisterQuickUnload(const QStringList& lines, const QString& dateKey);
