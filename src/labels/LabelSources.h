#pragma once
// Where the labels' texts come from, as the label window lists them: the
// customers or suppliers of the chart (one line each, in name order) and the
// articles of the warehouse (one grid row each, filtered).
#include <QString>
#include <vector>

// The line of an account in the list: the name padded with blanks to 31
// characters, the address padded to 31, the city, 50 blanks and the
// five-digit account code. A list shows it as it is ("&" once).
QString AccountListLine(const QString& name, const QString& address, const QString& city, const QString& code);
// The account code of a list line: its last five characters.
QString AccountCodeOfListLine(const QString& line);

struct AccountListEntry {
    QString line;  // AccountListLine
    QString code;
};
// Every account of `kind` ("c" customers, "f" suppliers) in name order, read
// on `pc` (open from the company choice on).
std::vector<AccountListEntry> LoadAccountList(const QString& kind);

// The filters of the article grid: empty passes every article; otherwise the
// field must equal it, capitals and small letters alike.
struct ArticleGridFilters {
    QString category;
    QString freeField1;
    QString freeField2;
};

struct ArticleGridEntry {
    QString count;
    QString code;
    QString description;
    bool operator==(const ArticleGridEntry&) const = default;
};

// The articles of `ma` in code order (`byCode`) or description order that
// pass the filters, each with `count` (trimmed) as its number of labels.
std::vector<ArticleGridEntry> LoadArticleGrid(bool byCode, const ArticleGridFilters& filters, const QString& count);
