#pragma once
// The numbered character grid printed to design a character layout for
// preprinted paper: every line starts with its own number (at least two
// digits), line 1 carries the tens of the columns, the even lines the last
// digit of every column from column 4 on, the odd lines from 3 on a "0" at
// every tenth column.
#include <QStringList>

// The grid for `lines` lines and `columns` columns: lines 01 to N, N being
// the smallest odd number not below lines + 2, each cut to `columns`
// characters (a number of columns above 150 leaves the lines whole, one of 0
// or below empties them). No line at all for 0 lines or fewer.
QStringList LayoutGridLines(int lines, int columns);
