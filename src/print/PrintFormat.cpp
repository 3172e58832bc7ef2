/*
 * Numbers go through Format first, then either into a padded column that shows asterisks when they
 * overflow, or digit by digit into a letter code.
 */
#include "print/PrintFormat.h"

#include "common/VbFunctions.h"


QString AmountTextField(const QString& text, int width, bool rightAlign)
{
    if (width <= 0)
        return QString();
    if (text.size() > width)
        return QString(width, QLatin1Char('*'));
    return rightAlign ? text.rightJustified(width, QLatin1Char(' ')) : text.leftJustified(width, QLatin1Char(' '));
}

QString TextField(const QString& text, int width, bool rightAlign)
{
    if (width <= 0)
        return QString();
    // Cut before padding, since rightJustified alone leaves a longer text whole; either alignment
    // keeps the beginning of the text.
    return rightAlign ? text.left(width).rightJustified(width, QLatin1Char(' '))
                      : text.leftJustified(width, QLatin1Char(' '), true);
}

QString NumberField(double value, const QString& picture, int width)
{
    // Only an exact 0 prints blank; a tiny value that rounds to zero is still formatted.
    if (value == 0)
        return QString(std::max(width, 0), QLatin1Char(' '));
    return AmountTextField(Format(value, picture), width, true);
}

QString QuantityLetterTable()
{
    return QStringLiteral("ABCDEFGHIL");
}

QString QuantityInLetters(double quantity)
{
    if (quantity == 0)
        return QString();
    static const QString letters = QuantityLetterTable();
    const QString formatted = Format(quantity, QStringLiteral("#####0.00"));
    QString code;
    code.reserve(formatted.size());
    for (QChar c : formatted) {
        // 12.5 is formatted "12,50" and becomes "BC,FA".
        if (c.isDigit())
            code += letters[c.digitValue()];
        else if (c == QLatin1Char(','))
            code += c;
    }
    return code;
}

QString QuantityInLettersWhole(double quantity)
{
    QString code = QuantityInLetters(quantity);
    // Relies on the picture's two fixed decimals: "BC,FA" becomes "BC".
    if (!code.isEmpty())
        code.chop(3);
    return code;
}
