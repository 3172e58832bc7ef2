#pragma once
// Numbered blank register sheets: one page per number, each with the skipped
// lines and four heading lines, the first of which carries the number at a
// chosen column.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct SheetNumberingInput {
    std::array<QString, 4> lines;  // the heading lines as typed
    long long first = 0;           // 0 to 9,999,999
    long long last = 0;
    int column = 0;                // 0 to 999
    int skip = 0;                  // 0 to 99
    bool withYear = false;
    QString year;                  // the working year
};

// The first check that fails, as its message; nothing when the run may go.
std::optional<QString> CheckSheetNumbering(const SheetNumberingInput& in);

// The first line of the page of number n: the first heading line as typed,
// blanks up to the column (counted on the line without its outer blanks),
// then "year/" when asked and the number.
QString NumberedSheetLine(const SheetNumberingInput& in, long long n);

// The lines of the page of number n: the skipped empty lines, then the four
// heading lines.
QStringList SheetNumberingPage(const SheetNumberingInput& in, long long n);

// Composes the run on the print surface with the preview off, so that ending
// the document sends the pages to the printer. Only after the checks passed.
void PrintSheetNumbering(const SheetNumberingInput& in);
