#pragma once
// The lines of the customer and supplier cards, built by plain routines so
// that they can be read without a window:
//  - Read...DueDates: the due dates of `sd` / `sf` for one account code, in
//    due-date order (key 7), filtered, with the total of the listed ones;
//  - Read...Documents: three lines per document of `xx` whose account is the
//    customer or supplier (key 26 order); the last 8 characters of the first
//    two lines are the document key.
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <string>

struct CustomerDueDateRecord;
struct SupplierDueDateRecord;
struct DocumentRecord;

enum class DueDateFilter { All, Unpaid, Paid };

struct DueDateList {
    QStringList lines;
    Currency total;  // sum of the listed amounts
};

// A stored date (yyyymmdd) as "dd/mm/yyyy", or 10 blanks when empty.
QString CardDate(const std::string& stored);
// A stored date as "dd/mm/yyyy" ("//" for an empty one, as the card shows
// the document date and the due date).
QString CardDateAlways(const std::string& stored);
// An amount as the card lists it: "###,###,##0.00" right-aligned in 14.
QString CardAmount(double amount);
// True when a due date passes the filter (paid = a payment date is set).
bool PassesDueDateFilter(const std::string& paymentDate, DueDateFilter filter);

QString CustomerDueDateLine(const CustomerDueDateRecord& record);
DueDateList ReadCustomerDueDates(const QString& code, DueDateFilter filter);

// The three lines of one document on the customer card.
QStringList CustomerDocumentLines(const DocumentRecord& document, const QString& key);
QStringList ReadCustomerDocuments(const QString& code);

// The document key of a document line: its last 8 characters, "" when they
// are not a key (the line of hyphens).
QString DocumentKeyOfLine(const QString& line);

QString SupplierDueDateLine(const SupplierDueDateRecord& record);
DueDateList ReadSupplierDueDates(const QString& code, DueDateFilter filter);

// The three lines of one document on the supplier card.
QStringList SupplierDocumentLines(const DocumentRecord& document, const QString& key);
QStringList ReadSupplierDocuments(const QString& code);
