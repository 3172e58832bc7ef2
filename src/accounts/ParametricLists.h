#pragma once
// The parametric lists of customers and suppliers: every customer or
// supplier of the chart, in name order, with the columns ticked.
#include <QList>
#include <QString>
#include <QStringList>
#include <string>

struct AccountRecord;

// One printable column; `element` is the index of its box "Check2".
struct ParametricColumn {
    int element;
    const char* caption;   // the box
    const char* heading;   // the heading line ("" for none)
    int width;
    const std::string AccountRecord::* field;  // the value printed
};

// The columns in print order (the e-mail, element 13, before the payment
// condition, element 10).
const QList<ParametricColumn>& ParametricColumns();

// The value of a column for a record.
QString ParametricValue(const AccountRecord& record, int element);

// The width of a line with the ticked elements.
int ParametricWidth(const QList<int>& ticked);
QString ParametricHeadingLine(const QList<int>& ticked);
QString ParametricRow(const AccountRecord& record, const QList<int>& ticked);
// The title line of page `page` for a list titled `title` ("STAMPA
// CLIENTI"), on a page `width` characters wide.
QString ParametricTitle(const QString& title, const QString& date, int width, int page);

// Prints the list of `kind` ("c" or "f") with the ticked elements.
void PrintParametricList(const char* kind, const QList<int>& ticked, bool preview);
