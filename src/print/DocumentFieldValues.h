#pragma once
// The field codes that character and graphic layouts read alike: the same
// text, or the same number with the same picture. Each printer then gives
// the value its own form (filled to the field's width, or left as it is).
// The codes whose value differs between the two printers are not answered
// here and stay with each printer.
#include "print/DocumentPrint.h"

#include <QString>

// A field read alike by both printers. A number prints empty when zero in
// both.
struct SharedField {
    enum Kind { None, Text, Number };
    Kind kind = None;  // None: a code each printer reads in its own way
    QString text;      // Text
    double value = 0;  // Number
    QString picture;   // Number
};

SharedField SharedFieldValue(int code, const DocumentFieldSources& sources);

// The current document line as the field codes read it: index 0, no article
// and zero numbers without a line.
struct FieldLine {
    explicit FieldLine(const DocumentFieldSources& sources);

    size_t index = 0;
    bool hasLine = false;
    bool article = false;  // an article line, not a "*" or "**" text line
    double quantity = 0;
    double price = 0;
    double amount = 0;
};

// The discount cells of the current line (DiscountCell): the first `count`
// discounts, 2 for code 068 and 3 for code 069; empty without a line.
QString LineDiscountCells(const DocumentFieldSources& sources, int count);

// The due dates of the document (DocumentPrintMembers::DueDates), which the
// editors' catalogue does not list: codes 195 to 198 print the date of due
// dates 1 to 4 ("dd/mm/yyyy", 10 columns in a character layout), codes 199
// to 202 their amount ("###,###,##0.00", 14 columns, blank when zero).
constexpr int kDueDateFirstCode = 195;
constexpr int kDueAmountFirstCode = 199;

// Pictures of the totals and of the VAT summary amounts.
extern const QString kWhole14Picture;  // "##,###,###,###"
extern const QString kWhole11Picture;  // "###,###,###"
extern const QString kCents14Picture;  // "###,###,##0.00"
