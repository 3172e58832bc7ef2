#pragma once
// The quantity and value sold of every article in a period: of one customer,
// or of every customer. The totals are gathered in memory from the stock
// movements ("sc" adds, "rc" takes back) and printed from there; nothing is
// written to the articles.
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>

struct ArticleRecord;

// The sold quantity and value of one article.
struct ArticleSoldTotals {
    Currency quantity;
    Currency value;
    bool operator==(const ArticleSoldTotals&) const = default;
};

// By article code, the totals of the sales and customer returns dated from
// `fromKey` to `toKey` (yyyymmdd, both included); with a non-empty
// `accountCode` only the movements of that customer. Reads `mm`, open on
// HandleMm.
std::map<std::string, ArticleSoldTotals> GatherArticleSoldTotals(const QString& fromKey, const QString& toKey,
                                                                  const QString& accountCode);

// Whether an article is listed: its totals are not both 0 and its category
// is not "**********".
bool ListsArticleSoldTotals(const ArticleRecord& article, const ArticleSoldTotals& totals);

// The two heading lines that carry the period: the title line (`title`
// the window's text after the date and three blanks) and the company's
// line; `from` and `to` as the date fields show them.
QStringList ArticleSoldHeading(const QString& title, const QString& company, const QString& today,
                               const QString& from, const QString& to);
// The title text of the customer report and of the period report.
QString ArticleSoldCustomerTitle(const QString& customerName);
QString ArticleSoldPeriodTitle();
// An article line (72 characters).
QString ArticleSoldLine(const QString& code, const QString& description, const ArticleSoldTotals& totals);

// The whole run: opens `mm` and `ma`, gathers, lists the articles in code
// order and closes them. `accountCode` empty: every customer.
void PrintArticleSoldTotals(const QString& title, const QString& fromDate, const QString& toDate,
                            const QString& accountCode, bool preview);
