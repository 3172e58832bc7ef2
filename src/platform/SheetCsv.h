#pragma once
// The sheet as a text file of values separated by semicolons (.csv), the
// way the Italian spreadsheet programs write it: numbers with the decimal
// comma and no thousands separator, formulas as the values they compute
// (written as numbers are), texts as they are;
// a field holding the separator, a double quote, a line break or blanks at
// either end is written between double quotes (inner quotes doubled).
#include <QString>

class SheetData;
struct SheetFileCut;

// File type of the CSV format.
constexpr int SheetFileTypeCsv = 6;
inline QString CsvExtension() { return QStringLiteral(".csv"); }

// Writes the values of the sheet (row 1 to the last used row, column 1 to the
// last used column) in UTF-8 with a byte-order mark. The file is written under
// a temporary name and renamed when whole. False on failure, with the reason.
bool WriteSheetCsv(const SheetData& sheet, const QString& path, QString* error = nullptr, QString* notice = nullptr);

// Replaces the sheet with the values of a CSV file: each field is read as the
// operator's typing would be ("=..." a formula, an Italian number a number,
// anything else a text). The separator is ";" unless the first line holds
// none and holds tabs or commas. The sheet takes the file's base name. A file
// that is not UTF-8 is read as Windows-1252. The file is opened as
// OpenNamedPlainFile opens (no FIFO, no device; at most MaxCsvBytes) and read
// piece by piece: only the fields the sheet holds are kept, those past its
// last row or column counted. With `cut`, a file past the sheet's edges
// gives the part that fits and says in `cut` what was left out; without,
// it is refused. On failure (unreadable file, an unclosed quote) the sheet
// is left as it was.
bool ReadSheetCsv(SheetData& sheet, const QString& path, QString* error = nullptr, SheetFileCut* cut = nullptr);

// The largest CSV file the sheet opens.
constexpr qint64 MaxCsvBytes = qint64(128) << 20;

// The text of a number as the CSV file holds it: every significant digit,
// the decimal comma, no thousands separator ("-1234,5").
QString CsvNumberText(double value);
