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
class SheetControl;

SheetControl* BeginSpreadsheetCopy();
void EndSpreadsheetCopy();

// True while the parameter asks for the outside spreadsheet program.
bool CopiesGoToOutsideProgram();
