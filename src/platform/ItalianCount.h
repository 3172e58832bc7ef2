#pragma once
// A whole number as the operator reads it in a message: thousands grouped by
// a dot from four digits up ("3.616", "16.384"), whatever the Qt release.
// Qt's Italian locale follows its CLDR data, which in later releases (Qt 6.8
// on Debian 13) groups only from five digits: "3616" beside "16.384" in one
// sentence, and a text that changes with the machine.
#include <QString>
#include <QtGlobal>

inline QString ItalianCount(qint64 n)
{
    QString digits = QString::number(n);
    const qsizetype first = n < 0 ? 1 : 0;
    for (qsizetype at = digits.size() - 3; at > first; at -= 3) digits.insert(at, QLatin1Char('.'));
    return digits;
}
