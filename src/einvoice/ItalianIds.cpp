/*
 * Checks the two identifiers by form first and by check character last, so the sums only run on
 * characters already known to be digits or capital letters. A tax code of eleven characters is
 * passed on to the VAT check.
 */
#include "einvoice/ItalianIds.h"

#include <QDate>

namespace italian_ids {
namespace {

bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The digit a character of a digit position stands for (L-V replace 0-9), or -1.
int DigitValue(QChar c)
{
    // A substitute's place in the string is its digit: L gives 0, P gives 3, V gives 9.
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    static const QString kSubstitutes = QStringLiteral("LMNPQRSTUV");
    return int(kSubstitutes.indexOf(c));
}

bool IsLetter(QChar c) { return c >= u'A' && c <= u'Z'; }

}  // namespace
}  // namespace italian_ids

bool IsValidVatNumber(const QString& number)
{
    using namespace italian_ids;
    if (number.size() != 11 || !AllDigits(number)) return false;
    if (number.left(7) == QLatin1String("0000000")) return false;
    const int office = number.mid(7, 3).toInt();
    if (!((office >= 1 && office <= 100) || office == 120 || office == 121 || office == 888 ||
          office == 999))
        return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int d = number.at(i).unicode() - u'0';
        // Every second digit is doubled, and 9 is taken off a two-digit result: 6 becomes 12, then
        // 3.
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    // For 12345670017 the first ten digits sum to 33, so the last must be 7. The outer remainder
    // turns 10 into 0 when the sum ends in 0.
    return (10 - sum % 10) % 10 == number.at(10).unicode() - u'0';
}

bool IsValidTaxCode(const QString& code)
{
    using namespace italian_ids;
    if (code.size() == 11) return IsValidVatNumber(code);
    if (code.size() != 16) return false;
    const QString c = code.toUpper();
    // Layout: 6 letters, 2 digits, month letter, 2 digits, letter, 3 digits, check letter.
    static const int kDigitPositions[] = {6, 7, 9, 10, 12, 13, 14};
    for (int i : {0, 1, 2, 3, 4, 5, 8, 11, 15})
        if (!IsLetter(c.at(i))) return false;
    for (int i : kDigitPositions)
        if (DigitValue(c.at(i)) < 0) return false;
    static const QString kMonths = QStringLiteral("ABCDEHLMPRST");
    const int month = int(kMonths.indexOf(c.at(8))) + 1;
    if (month <= 0) return false;
    int day = DigitValue(c.at(9)) * 10 + DigitValue(c.at(10));
    // Women's birth days are stored with 40 added: 45 means the 5th.
    if (day > 40) day -= 40;
    const int year = DigitValue(c.at(6)) * 10 + DigitValue(c.at(7));
    // The code has no century, so a date valid in either one passes: 29 February of year 00 exists
    // only in 2000.
    if (!QDate(1900 + year, month, day).isValid() && !QDate(2000 + year, month, day).isValid())
        return false;
    // Values of the characters in odd positions (1st, 3rd, ...), for 0-9 and A-Z alike.
    static const int kOdd[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                                 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar ch = c.at(i);
        // Replaced digits count as the letters they are, so L gives index 11 here, not 0.
        const int index = ch.isDigit() ? ch.unicode() - u'0' : ch.unicode() - u'A';
        sum += (i % 2 == 0) ? kOdd[index] : index;
    }
    return c.at(15) == QChar(u'A' + sum % 26);
}
