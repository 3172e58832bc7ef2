#pragma once
// The quantity and value sold of every article in a period: of one customer,
// or of every customer. The totals are gathered in memory from the stock
// movements ("sc" adds, "rc" takes back) and printed from there; nothing is
// written to the articles.
#include "common/Currency.h"
#include "isam/vmx.h"
#include "pricelists/MovementStatistics.h"

#include <QString>
#include <QStringList>
#include <functional>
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
// The same on the handle `mm` of the caller's own, `betweenRecords` called
// after each movement read (a window kept alive: StayAlive,
// common/StayAlive.h).
std::map<std::string, ArticleSoldTotals> GatherArticleSoldTotals(VmxHandle mm, const QString& fromKey,
                                                                  const QString& toKey, const QString& accountCode,
                                                                  const std::function<void()>& betweenRecords);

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

// The report of the run: opens `mm` and `ma` on handles of its own (the
// shared ones stay as they were), gathers, lists the articles in code order
// and closes them, `betweenRecords` called after each record read.
// `accountCode` empty: every customer.
StatisticsReport ArticleSoldTotalsReport(const QString& title, const QString& fromDate, const QString& toDate,
                                         const QString& accountCode, const std::function<void()>& betweenRecords = {});

// The whole run: the report, then its print.
void PrintArticleSoldTotals(const QString& title, const QString& fromDate, const QString& toDate,
                            const QString& accountCode, bool preview);
