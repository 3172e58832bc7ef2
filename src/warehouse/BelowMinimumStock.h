#pragma once
// The print of the articles whose availability is below their minimum stock,
// with the quantity missing to reach it and the total of those quantities,
// narrowed to a category and to values of the two free fields.
#include <QString>
#include <QStringList>
#include <optional>

struct ArticleRecord;

// The filters: each, when not empty, must equal the article's field as a
// whole, capitals and small letters alike (blanks count).
struct BelowMinimumFilters {
    QString category, freeField1, freeField2;
};
bool PassesBelowMinimumFilters(const ArticleRecord& article, const BelowMinimumFilters& filters);

// The quantity missing to the minimum stock (MinimumStock - AvailableQuantity)
// when the availability is strictly below it; nothing when the article has
// no minimum stock (exactly 0) or enough availability.
std::optional<double> MissingToMinimum(const ArticleRecord& article);

// The five heading lines of every page (rule, title, company, rule, column
// heading); `today` is "dd/mm/yyyy".
QStringList BelowMinimumHeading(const QString& company, const QString& today);
QString BelowMinimumRule();
// An article line: code in 14, description in 31, quantity in 14.
QString BelowMinimumLine(const QString& code, const QString& description, double missing);
QString BelowMinimumTotalLine(double total);

// Runs the print through the print window: to the printer, or previewed
// when `preview`. Walks `ma` in code order; the walk ends at the first read
// that does not answer 0, and a failed open (reported by OpenMa) prints the
// heading and a total of 0.
void PrintBelowMinimumStock(const BelowMinimumFilters& filters, bool preview);
