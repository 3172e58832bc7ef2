#pragma once
// The dates no registration stores, as a date field may hold them, for the
// tests of the registrations of a company of 2024: days and months that do
// not exist, and the mask of a field never filled.
#include <QString>
#include <QStringList>

namespace testsupport {

inline QStringList DatesNeverStored()
{
    return {QStringLiteral("31/02/2024"), QStringLiteral("30/02/2024"), QStringLiteral("29/02/2023"),
            QStringLiteral("00/04/2024"), QStringLiteral("10/13/2024"), QStringLiteral("__/__/2024"),
            QStringLiteral("__/__/____")};
}

// The same as stored keys "yyyymmdd" (the masks as ConvertDateToKey makes them).
inline QString DateKeyOf(const QString& date)
{
    return date.right(4) + date.mid(3, 2) + date.left(2);
}

// A date the registrations that keep to the working year (2024) refuse.
inline QString DateOutsideTheWorkingYear() { return QStringLiteral("15/03/2025"); }

// 29 February of a leap year: a date, stored.
inline QString LeapDay() { return QStringLiteral("29/02/2024"); }

}  // namespace testsupport
