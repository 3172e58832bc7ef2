#pragma once
// A copy of warehouse data into the spreadsheet window, as the statistics
// and the movement copy make it:
//
//   SheetControl* sheet = BeginSpreadsheetCopy();
//   ... write the cells ...
//   EndSpreadsheetCopy();
//
// Begin closes a visible spreadsheet window, so the copy goes into a new
// sheet; when the operator answers the window's close question by keeping
// the sheet, Begin returns nullptr, the window stays as it is and the caller
// writes nothing (nor calls End). Otherwise Begin loads the window hidden
// when the parameter "Carica dati in Excel al posto del foglio elettronico
// di Zundo" is on. End hands the sheet to the
// outside spreadsheet program (parameter on) or shows the window.
//
// Where no spreadsheet window is registered, the copy is written into a
// sheet of its own, which End saves as the list export file and opens with
// the outside spreadsheet program; a failure is shown to the operator.
#include <QString>

#include <cstddef>
#include <functional>

class QWidget;
class SheetControl;

SheetControl* BeginSpreadsheetCopy();
void EndSpreadsheetCopy();

// True while the parameter asks for the outside spreadsheet program.
bool CopiesGoToOutsideProgram();

// A list's copy into the sheet from the window `window`, all of it: the
// rows the sheet takes, from `firstRow` on (below the headings), then
// BeginSpreadsheetCopy, `write` of that many rows and EndSpreadsheetCopy,
// with the windows kept alive and the window's buttons shown disabled
// (`write` calls StayAlive between its rows, the workbook is written
// beside). When the list has more rows than
// the sheet holds, the operator is told before anything is done, naming the
// rows in `what` ("documenti": "Il foglio elettronico contiene al massimo
// 16.384 righe: saranno copiati i primi 16.383 documenti su 50.000.") and
// asked whether to copy those ("SI") or nothing ("NO"). False when nothing
// was copied.
bool CopyListIntoSheet(QWidget* window, std::size_t count, int firstRow, const QString& what,
                       const std::function<void(SheetControl& sheet, std::size_t rows)>& write);
