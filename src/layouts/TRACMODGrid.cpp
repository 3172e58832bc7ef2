/*
 * Builds the grid from three fixed rulers, each made once at its first use and then shared.
 * LayoutGridLines puts the line number before a ruler and cuts the result to the wanted columns.
 */
#include "layouts/TRACMODGrid.h"

#include <QString>

namespace tracmod_grid {
namespace {

const QString& FirstLine()
{
    static const QString line = [] {
        QString s = QStringLiteral("01");
        // Column 10 gives "1" and column 20 "2"; column 100 gives "0", as only the last digit of
        // the tens is kept.
        for (int column = 3; column <= 150; ++column)
            s += column % 10 == 0 ? QChar(u'0' + (column / 10) % 10) : QChar(u' ');
        return s;
    }();
    return line;
}

// Columns 4 to 150: the last digit of every column number.
const QString& UnitsRuler()
{
    static const QString ruler = [] {
        QString s;
        for (int column = 4; column <= 150; ++column)
            s += QChar(u'0' + column % 10);
        return s;
    }();
    return ruler;
}

// Columns 3 to 140 after the two-digit number: a "0" at every tenth column.
const QString& TensMarks()
{
    static const QString marks = [] {
        QString s;
        for (int column = 3; column <= 140; ++column)
            s += column % 10 == 0 ? QChar(u'0') : QChar(u' ');
        return s;
    }();
    return marks;
}

QString Number(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace
}  // namespace tracmod_grid


QStringList LayoutGridLines(int lines, int columns)
{
    QStringList out;
    if (lines <= 0)
        return out;
    // QString::left returns the whole text for a negative length, so a negative count becomes 0.
    const qsizetype cut = columns < 0 ? 0 : columns;
    out << tracmod_grid::FirstLine().left(cut);
    for (int n = 1; n < lines + 2; n += 2) {
        out << (tracmod_grid::Number(n + 1) + QLatin1Char(' ') + tracmod_grid::UnitsRuler()).left(cut);
        out << (tracmod_grid::Number(n + 2) + tracmod_grid::TensMarks()).left(cut);
    }
    return out;
}
