#pragma once
// The sheet as a spreadsheet workbook file (.xlsx).
#include <QString>

class SheetData;
struct SheetFileCut;

// File type of the workbook format (the type every export uses).
constexpr int SheetFileTypeWorkbook = 4;
// Extension of the workbook files the program writes.
inline QString WorkbookExtension() { return QStringLiteral(".xlsx"); }

// Writes the sheet as a workbook with one worksheet. The file is written
// under a temporary name and renamed at the end, so a failure never leaves a
// half-written file in its place. False on failure, with the reason.
bool WriteSheetWorkbook(const SheetData& sheet, const QString& path, QString* error = nullptr);

// Replaces the sheet with the first worksheet of a workbook (values,
// formulas, number formats, fonts, fills, alignment, sizes, sheet name). The
// file is opened as OpenNamedPlainFile opens (no FIFO, no device; at most
// MaxWorkbookBytes), each part of it read within its own bound, the shared
// texts at most as many as the sheet's cells. With `cut`, a worksheet past
// the sheet's edges gives the part that fits and says in `cut` what was
// left out; without, it is refused. On failure the sheet is left as it was.
bool ReadSheetWorkbook(SheetData& sheet, const QString& path, QString* error = nullptr, SheetFileCut* cut = nullptr);

// The largest workbook file the sheet opens, and the largest part of it
// (a worksheet, the shared texts) once unpacked.
constexpr qint64 MaxWorkbookBytes = qint64(128) << 20;
constexpr qint64 MaxWorkbookPartBytes = qint64(256) << 20;

// A name the workbook accepts for a worksheet: no []:*?/\ characters, no
// apostrophe at either end, at most 31 characters, "Foglio1" when empty.
QString WorksheetName(const QString& name);
