#pragma once
// Cell references and Italian number formats of the sheet.
#include <QString>

// A block of cells, rows and columns counted from 1.
struct SheetRange {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;

    bool IsValid() const { return firstRow >= 1 && firstCol >= 1 && lastRow >= firstRow && lastCol >= firstCol; }
    bool Contains(int row, int col) const
    {
        return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
    }
    int Rows() const { return lastRow - firstRow + 1; }
    int Cols() const { return lastCol - firstCol + 1; }
    bool operator==(const SheetRange&) const = default;
};

// 1 -> "A", 27 -> "AA".
QString ColumnLetters(int col);
// "B3".
QString CellReference(int row, int col);
// "A1:B5", or "A1" for a single cell.
QString RangeReference(const SheetRange& range);
// Reads "B3" or "$B$3" (case-insensitive; ASCII letters and digits only,
// at most three letters and seven digits).
bool ParseCellReference(const QString& text, int& row, int& col);
// Reads "A1:B5" or a single cell reference; the corners may come in any order.
bool ParseRangeReference(const QString& text, SheetRange& range);

// Shows a number in a format code of Italian notation ("." thousands,
// "," decimals; "#" optional digit, "0" digit always shown); "general" or an
// empty code is the general format.
QString FormatSheetNumber(double value, const QString& code);
bool IsGeneralFormat(const QString& code);

// Italian notation <-> the workbook's own notation ("." and "," swapped,
// "general" <-> "General").
QString WorkbookNumberFormat(const QString& italianCode);
QString ItalianNumberFormat(const QString& workbookCode);

// Reads a number typed the Italian way ("1.234,5", "-12,50", "7", "15%").
bool ParseItalianNumber(const QString& text, double& value);
