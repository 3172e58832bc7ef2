/*
 * Turns numbers into the text a sheet shows and back again, in Italian notation (dot for
 * thousands, comma for decimals), and converts between cell references such as AB12 and row and
 * column numbers. For display, a format code is split into sections, one is picked by the value's
 * sign, parsed into a Pattern and applied to the digits. The parsers return false on bad input and
 * write their output arguments only on success. The functions share no state, so they can be
 * called in any order.
 */
#include "platform/SheetFormat.h"

#include <QStringList>
#include <cmath>

// Base 26 without a zero digit, hence the col - 1 in both steps. Column 28 gives remainder 1 (B),
// then column 1 gives A, so "AB"; 26 stays "Z". Zero or a negative column gives an empty string.
QString ColumnLetters(int col)
{
    QString letters;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        letters.prepend(QChar('A' + rem));
        col = (col - 1) / 26;
    }
    return letters;
}

QString CellReference(int row, int col)
{
    return ColumnLetters(col) + QString::number(row);
}

QString RangeReference(const SheetRange& range)
{
    const QString first = CellReference(range.firstRow, range.firstCol);
    if (range.firstRow == range.lastRow && range.firstCol == range.lastCol)
        return first;
    return first + QLatin1Char(':') + CellReference(range.lastRow, range.lastCol);
}

// Accepts an optional $ before the letters and before the digits, so "$B$7" gives row 7, column 2.
// The sheet's size is not checked here: "ZZZ9999999" parses.
bool ParseCellReference(const QString& text, int& row, int& col)
{
    // Only ASCII letters and digits make a reference: another script's digit
    // ("۱") or a letter whose capital is ASCII ("ı") names no cell.
    const QString t = text.trimmed();
    auto letterAt = [&t](int i) {
        const char16_t u = t[i].unicode();
        return u >= 'a' && u <= 'z' ? int(u - 'a' + 1) : u >= 'A' && u <= 'Z' ? int(u - 'A' + 1) : 0;
    };
    auto digitAt = [&t](int i) {
        const char16_t u = t[i].unicode();
        return u >= '0' && u <= '9' ? int(u - '0') : -1;
    };
    int i = 0;
    if (i < t.size() && t[i] == QLatin1Char('$'))
        ++i;
    int c = 0;
    int letters = 0;
    for (; i < t.size() && letterAt(i) > 0; ++i) {
        // The caps of three letters and seven digits keep both sums well inside an int.
        if (++letters > 3)
            return false;
        c = c * 26 + letterAt(i);
    }
    if (letters == 0)
        return false;
    if (i < t.size() && t[i] == QLatin1Char('$'))
        ++i;
    int r = 0;
    int digits = 0;
    for (; i < t.size() && digitAt(i) >= 0; ++i) {
        if (++digits > 7)
            return false;
        r = r * 10 + digitAt(i);
    }
    // Anything left after the digits rejects the text, as does row 0.
    if (digits == 0 || i != t.size() || r < 1)
        return false;
    row = r;
    col = c;
    return true;
}

// A single cell counts as a range of one. Corners may come in any order: "B3:A1" gives rows 1 to 3
// and columns 1 to 2.
bool ParseRangeReference(const QString& text, SheetRange& range)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    int r1 = 0, c1 = 0;
    if (!ParseCellReference(parts[0], r1, c1))
        return false;
    int r2 = r1, c2 = c1;
    if (parts.size() == 2 && !ParseCellReference(parts[1], r2, c2))
        return false;
    range = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

bool IsGeneralFormat(const QString& code)
{
    const QString c = code.trimmed();
    return c.isEmpty() || c.compare(QStringLiteral("general"), Qt::CaseInsensitive) == 0;
}

namespace {

QString GeneralText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // Whole numbers below 1e11 are written out in full; the rest get ten significant digits, so
    // 1e11 shows as "1E+11" and 0,1 + 0,2 as "0,3".
    if (value == std::floor(value) && std::fabs(value) < 1e11)
        return QString::number(value, 'f', 0);
    QString s = QString::number(value, 'g', 10);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    s.replace(QStringLiteral("e+"), QStringLiteral("E+"));
    s.replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return s;
}

// Splits a code into its sections at the semicolons that are not quoted.
QStringList Sections(const QString& code)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        // An escaped character is copied with its backslash, so "\;" does not split and
        // ParsePattern can still recognise the escape.
        if (ch == QLatin1Char('\\') && i + 1 < code.size()) {
            current += ch;
            current += code[++i];
            continue;
        }
        if (ch == QLatin1Char(';') && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += ch;
    }
    // The last section is added even when empty, so the list has at least one entry and callers
    // may read the first unchecked.
    parts << current;
    return parts;
}

// One parsed section. Literals before the first digit placeholder go to prefix, later ones to
// suffix. "#.##0,00" gives minInt 1, minDec 2, maxDec 2 and thousands set.
struct Pattern {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool decimalPoint = false;
    bool percent = false;
    bool hasDigits = false;
};

Pattern ParsePattern(const QString& section)
{
    Pattern p;
    bool inFraction = false;
    bool seenDigit = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        QString literal;
        if (ch == QLatin1Char('"')) {
            int j = i + 1;
            while (j < section.size() && section[j] != QLatin1Char('"'))
                literal += section[j++];
            i = j;
        } else if (ch == QLatin1Char('\\') && i + 1 < section.size()) {
            literal = section[++i];
        } else if (ch == QLatin1Char('#') || ch == QLatin1Char('0') || ch == QLatin1Char('?')) {
            seenDigit = true;
            p.hasDigits = true;
            if (inFraction) {
                ++p.maxDec;
                // The last 0 or ? sets how many decimals must stay, so "0,0#" keeps one and allows
                // two, while "0,#0" keeps both.
                if (ch != QLatin1Char('#'))
                    p.minDec = p.maxDec;
            } else if (ch != QLatin1Char('#')) {
                ++p.minInt;
            }
            continue;
        } else if (ch == QLatin1Char('.') && !inFraction && seenDigit) {
            // A dot groups thousands only after a placeholder and before the comma; elsewhere it
            // is a literal.
            p.thousands = true;
            continue;
        } else if (ch == QLatin1Char(',') && !inFraction) {
            inFraction = true;
            p.decimalPoint = true;
            seenDigit = true;
            p.hasDigits = true;
            continue;
        } else if (ch == QLatin1Char('_') && i + 1 < section.size()) {
            // The underscore and the character after it become one space; an asterisk and its
            // character vanish.
            ++i;
            literal = QStringLiteral(" ");
        } else if (ch == QLatin1Char('*') && i + 1 < section.size()) {
            ++i;
            continue;
        } else if (ch == QLatin1Char('[')) {
            // Colours and conditions are not shown.
            while (i < section.size() && section[i] != QLatin1Char(']'))
                ++i;
            // The index rests on the closing bracket and the loop's own step passes it. An
            // unclosed bracket swallows the rest of the section.
            continue;
        } else {
            // Only a bare percent sign scales the value; a quoted or escaped one was taken as a
            // literal above.
            if (ch == QLatin1Char('%'))
                p.percent = true;
            literal = ch;
        }
        if (seenDigit)
            p.suffix += literal;
        else
            p.prefix += literal;
    }
    return p;
}

// Rounds half away from zero at the given decimals, deciding on the value
// as shown with 15 significant digits.
QString FixedDigits(double value, int decimals)
{
    // Passing through 15 digits removes binary noise: 1.005 * 100 is slightly below 100.5 but
    // becomes 100.5 here, so two decimals give 1.01.
    const double scaled = QString::number(value * std::pow(10.0, decimals), 'g', 15).toDouble();
    const double rounded = std::round(scaled);
    if (std::fabs(rounded) < 1e15)
        return QString::number(rounded / std::pow(10.0, decimals), 'f', decimals);
    return QString::number(value, 'f', decimals);
}

QString Group(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A dot goes in wherever a multiple of three digits remains: "1234567" gets one before the
        // 2 and the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

QString ApplyPattern(double value, const Pattern& p, bool withSign)
{
    double v = std::fabs(value);
    // Scaling comes before rounding, so 0.256 under "0%" shows as "26%".
    if (p.percent)
        v *= 100;
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    const QString fixed = FixedDigits(v, p.maxDec);
    QString intPart = fixed.section(QLatin1Char('.'), 0, 0);
    QString fracPart = fixed.section(QLatin1Char('.'), 1, 1);
    // Drops only optional zeros: 2.5 under "0,0#" goes from "2.50" to "2,5".
    while (fracPart.size() > p.minDec && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a required integer digit a lone zero disappears, so 0.5 under "#,00" shows as ",50".
    if (intPart == QStringLiteral("0") && p.minInt == 0)
        intPart.clear();
    // Padding must precede grouping: 7 under "0.000" becomes "0007", then "0.007".
    while (intPart.size() < p.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (p.thousands)
        intPart = Group(intPart);
    QString number = intPart;
    if (p.decimalPoint)
        number += QLatin1Char(',') + fracPart;
    // The rounded digits decide too, so -0.004 under "0,00" shows as "0,00" without a minus.
    const bool negative = withSign && value < 0 && (!intPart.isEmpty() || !fracPart.isEmpty())
        && fixed.toDouble() != 0;
    return (negative ? QStringLiteral("-") : QString()) + p.prefix + number + p.suffix;
}

} // namespace

QString FormatSheetNumber(double value, const QString& code)
{
    if (IsGeneralFormat(code))
        return GeneralText(value);
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const QStringList sections = Sections(code);
    // Zero has its own section only when there are three; otherwise it uses the first.
    if (sections.size() >= 3 && value == 0)
        return ApplyPattern(value, ParsePattern(sections[2]), false);
    // The negative section supplies its own marking, so no minus is added: -5 under "0;(0)" shows
    // as "(5)".
    if (sections.size() >= 2 && value < 0)
        return ApplyPattern(value, ParsePattern(sections[1]), false);
    const QString first = sections[0];
    if (IsGeneralFormat(first))
        return GeneralText(value);
    return ApplyPattern(value, ParsePattern(first), true);
}

namespace {
// Exchanges dots and commas outside quotes and escapes, turning "#.##0,00" into "#,##0.00". The
// exchange is its own inverse, so it serves both directions.
QString SwapSeparators(const QString& code)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        QChar ch = code[i];
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && ch == QLatin1Char('\\') && i + 1 < code.size()) {
            out += ch;
            out += code[++i];
            continue;
        }
        if (!quoted) {
            if (ch == QLatin1Char('.'))
                ch = QLatin1Char(',');
            else if (ch == QLatin1Char(','))
                ch = QLatin1Char('.');
        }
        out += ch;
    }
    return out;
}
}

QString WorkbookNumberFormat(const QString& italianCode)
{
    if (IsGeneralFormat(italianCode))
        return QStringLiteral("General");
    return SwapSeparators(italianCode);
}

QString ItalianNumberFormat(const QString& workbookCode)
{
    if (IsGeneralFormat(workbookCode))
        return QStringLiteral("general");
    return SwapSeparators(workbookCode);
}

// Reads an optional sign, dot-grouped or plain digits, a comma fraction and a trailing percent
// sign: "1.234,5%" gives 12.345. Exponents are refused.
bool ParseItalianNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool percent = false;
    if (t.endsWith(QLatin1Char('%'))) {
        percent = true;
        t.chop(1);
        t = t.trimmed();
    }
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return false;
    const QString intPart = t.section(QLatin1Char(','), 0, 0);
    const QString fracPart = t.section(QLatin1Char(','), 1);
    if (t.count(QLatin1Char(',')) > 1)
        return false;
    // isDigit also accepts digits of other scripts, so the code point is limited to ASCII as well.
    for (QChar ch : fracPart)
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
    QString digits;
    if (intPart.contains(QLatin1Char('.'))) {
        const QStringList groups = intPart.split(QLatin1Char('.'));
        for (int i = 0; i < groups.size(); ++i) {
            const QString& g = groups[i];
            // The first group may have one to three digits and later ones exactly three. "1.234"
            // is 1234, but "1.5" and "1234.567" are refused rather than read as decimals.
            if (g.isEmpty() || g.size() > 3 || (i > 0 && g.size() != 3))
                return false;
            digits += g;
        }
    } else {
        digits = intPart;
    }
    for (QChar ch : digits)
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
    // One side of the comma may be missing (",5" is 0.5, "5," is 5), but not both.
    if (digits.isEmpty() && fracPart.isEmpty())
        return false;
    bool ok = false;
    double v = (QString(digits.isEmpty() ? QStringLiteral("0") : digits) + QLatin1Char('.')
                + (fracPart.isEmpty() ? QStringLiteral("0") : fracPart)).toDouble(&ok);
    if (!ok)
        return false;
    if (percent)
        v /= 100;
    value = negative ? -v : v;
    return true;
}
