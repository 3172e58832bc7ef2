#pragma once
// The names print jobs are listed under by the print system ("Fattura n. 12
// del 14/12/2026", "Registro IVA vendite dicembre 2026"): each print names
// its document on the surface (PrintSurface::SetDocumentTitle) or on the
// page document it hands over.
#include <QString>

// "dicembre 2026": the month (1..12) in lower case and the year.
QString JobMonthOfYear(int month, const QString& year);

// A document of the document print, by its kind ("fa", "nc", "bv", ...), its
// number and its date as printed: "Fattura n. 12 del 14/12/2026". Leading
// blanks and zeros of the number go; a date printed as "//" (none) is left
// out.
QString DocumentJobTitle(const QString& kind, const QString& number, const QString& date);

// The title of the window the operator is working in (the one that holds
// the focus, or the active one): the name of a report printed from it.
// Empty when there is none.
QString WorkingWindowTitle();
