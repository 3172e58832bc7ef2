#pragma once
// Number pictures and fixed-width fields of printed documents.
#include <QString>

// A number field of a layout: the value formatted with the picture (Format
// of common/VbFunctions.h: "#", "0", "," grouping, "." decimal point, Italian
// separators), at the
// right of `width` columns; `width` blanks when the value is 0. A formatted
// value longer than the field is never cut: the field is filled with "*".
QString NumberField(double value, const QString& picture, int width);

// A text in a field of `width` columns, padded with blanks on the right (or
// on the left when rightAlign); a longer text is cut to the width.
QString TextField(const QString& text, int width, bool rightAlign = false);

// A text that stands for an amount or quantity (so it must never be shown
// cut) in a field of `width` columns: padded like TextField, but a longer
// text fills the field with "*".
QString AmountTextField(const QString& text, int width, bool rightAlign = false);

// The letter code of a quantity: the quantity formatted as "#####0.00" with
// every digit replaced by its letter of QuantityLetterTable() and the decimal
// comma kept; the minus sign is left out. Empty for a quantity of exactly 0.
QString QuantityInLetters(double quantity);
// The code without its decimals (the comma and the two letters after it).
QString QuantityInLettersWhole(double quantity);
// The ten letters standing for the digits 0 to 9.
QString QuantityLetterTable();
