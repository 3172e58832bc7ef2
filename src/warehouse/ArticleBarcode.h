#pragma once
// The EAN-13 check digit of an article's barcode. The article windows store
// the barcode as the operator types it; a code of 13 digits is an EAN-13,
// whose last digit is computed from the other twelve, and a label or a
// scanner at the counter reads that code only when the digit agrees. The
// labels print a stored barcode only when it is such a code.
#include <QString>
#include <optional>

// The EAN-13 check digit of 12 digits, or -2 when the text is not 12 digits.
int Ean13CheckDigit(const QString& twelveDigits);

// True when `barcode` is 13 digits whose last is the check digit of the
// first twelve: the one rule of which stored barcodes the labels print, and
// of which the article windows store without asking.
bool IsValidEan13(const QString& barcode);

// For a barcode of 13 digits whose last digit is not the check digit of the
// first twelve: the right check digit. Nothing for any other text (a valid
// EAN-13, an empty field, fewer digits, other characters).
std::optional<int> WrongEan13CheckDigit(const QString& barcode);

// The question the article registration and change ask before storing a
// barcode of 13 digits with a wrong check digit ("NO" by default).
QString WrongCheckDigitQuestion(const QString& barcode, int rightDigit);

// The question the article registration and change ask ("NO" by default)
// before storing a barcode that the labels will not print (not IsValidEan13):
// a wrong check digit names the right one, a code of 12 digits the 13-digit
// code its check digit completes, any other code its length. Empty when
// there is nothing to ask: no barcode (blanks only), or one the labels
// print.
QString UnprintedBarcodeQuestion(const QString& barcode);
