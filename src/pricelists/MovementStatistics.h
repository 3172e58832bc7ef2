#pragma once
// The statistics of the stock movements of a period: the sales or the
// purchases of one article (with the customer or supplier of each movement),
// and the sales to one customer or the purchases from one supplier (with the
// article of each movement); and the report frame that these and the
// per-article sales totals share (heading block, page breaks, totals).
//
// Sales are the movements "sc" and the customer returns "rc", purchases the
// loads "ca" and the returns to suppliers "rf"; a return counts with its
// quantity and value negated. Every other type is left out.
#include "common/Currency.h"
#include "warehouse/ArticleStatistics.h"

#include <QString>
#include <QStringList>
#include <string>

struct StockMovementRecord;

enum class MovementStatisticsKind { SoldByArticle, BoughtByArticle, SoldToCustomer, BoughtFromSupplier };

// What each of the four reports is made of.
struct MovementStatisticsShape {
    const char* windowName;    // "STVXART"...
    const char* caption;       // "Venduto per articolo"...
    const char* subjectLabel;  // "Codice:", "Cliente:", "Fornitore:"
    StatisticsChoice choice;   // sales ("sc" less "rc") or purchases ("ca" less "rf")
    const char* titleLabel;    // "VENDUTO: "...
    int titleBlanks;           // blanks before the title label
    const char* columnTitles;
    int ruleWidth;
    bool byArticle;            // the subject is an article (else an account)
    const char* accountKind;   // "c" or "f": the accounts the subject field takes
};
const MovementStatisticsShape& MovementStatisticsShapeOf(MovementStatisticsKind kind);

// Whether a movement of `type` is counted, and with which sign (+1, -1; 0
// when it is left out).
int MovementStatisticsSign(MovementStatisticsKind kind, const std::string& type);

// ----------------------------------------------------------------- the frame

// A rule of `width` characters (the macron).
QString StatisticsRule(int width);
// "Totale quantità:" and "Totale valore:  " each followed by the total,
// "##,###,###0.00" right-aligned in 15 characters.
QStringList StatisticsTotalLines(Currency quantity, Currency value);
// A number formatted by `mask` and right-aligned in `width` characters; a
// number too wide for its column fills it with "*" rather than print cut.
QString StatisticsNumber(Currency value, const char* mask, int width);
// The first line of every heading: "Data: " and `today` ("dd/mm/yyyy").
QString StatisticsDateText(const QString& today);

// What a report prints.
struct StatisticsReport {
    QStringList heading;  // the five lines of every page's heading
    int ruleWidth = 0;
    QStringList lines;    // the detail lines
    Currency quantity;    // the totals
    Currency value;
};
// Prints a report through the print window: the heading, the detail lines
// with a page break (rule, new page, heading again) once a page holds more
// than the rows per page, and the closing block (rule, the two totals,
// rule), which goes on a new page when the last line filled the page. To
// the printer, or shown in the print window when `preview`.
void PrintStatisticsReport(const StatisticsReport& report, bool preview);

// --------------------------------------------------------- the four reports

// The subject of a report: the article (code and description) or the
// account (five-digit code and name).
struct MovementStatisticsSubject {
    QString code;
    QString name;
};

// The movements of the period from `fromKey` to `toKey` (yyyymmdd, both
// included) of the report's types and of its subject, in date order, as
// detail lines, with their totals (a date's movements by their number).
// Reads `mm` (open on HandleMm) by the article or the account key, the
// names and cities of the accounts from `pc` (HandlePc) or the articles
// from `ma` (HandleMa, open). An account that is missing prints a blank
// name and city; an article that is missing prints its code and a blank
// description.
StatisticsReport GatherMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                          const QString& fromKey, const QString& toKey);

// The five heading lines; `company` the company's name, `today` the date
// printed.
QStringList MovementStatisticsHeading(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                      const QString& company, const QString& today);

// The detail lines (94 characters by article, 83 by account).
QString ArticleMovementLine(const QString& dateKey, const QString& accountName, const QString& city,
                            Currency quantity, Currency value);
QString AccountMovementLine(const QString& dateKey, const QString& articleCode, const QString& description,
                            Currency quantity, Currency value);

// The whole run: opens `mm` (and `ma` for the account reports), gathers,
// prints and closes them again. `pc` must be open on HandlePc.
void PrintMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                             const QString& fromKey, const QString& toKey, bool preview);
