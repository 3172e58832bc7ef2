#pragma once
// Export of the spreadsheet window to the outside spreadsheet program, and
// the AutoSum command of the sheet popup.
#include <QString>
#include <functional>

class SheetControl;

// The spreadsheet window (Foglio) as these routines use it. The window
// registers a provider that returns its single instance, creating it (and
// running its load) on first use.
class SheetWindowHost {
public:
    virtual ~SheetWindowHost() = default;
    virtual SheetControl* Sheet() = 0;          // F1Book1
    virtual QString SheetNameText() const = 0;  // the text of the name box TEXT1
    virtual void LoadHidden() = 0;              // minimised and invisible
    virtual void ShowRestored() = 0;            // normal size and visible
    virtual void Unload() = 0;                  // closed, its sheet discarded
    virtual bool IsShown() const { return false; }  // loaded and visible
};
void SetSheetWindowProvider(std::function<SheetWindowHost*()> provider);
// The spreadsheet window, or nullptr when none is registered.
SheetWindowHost* SheetWindow();

// Starts the outside spreadsheet program on a file: the program configured in
// ExcelProgramPath (a path or a command line; the file is passed as its last
// argument), else the desktop's program for workbooks. False when the program
// does not start or the desktop names none (platform/DesktopOpener.h). Tests
// install their own launcher, which receives the configured program ("" =
// the desktop's) and the file; an empty launcher puts the platform's back.
using SpreadsheetLauncher = std::function<bool(const QString& program, const QString& file)>;
void SetSpreadsheetLauncher(SpreadsheetLauncher launcher);
bool LaunchSpreadsheetProgram(const QString& file);
// What the operator is told when no program opens a written file: where the
// file is, and where the parameters set the spreadsheet program (`program`,
// the configured one; "" for the desktop's).
QString SpreadsheetNotOpenedMessage(const QString& file, const QString& program);
// LaunchSpreadsheetProgram, and when nothing opens the file a beep and
// SpreadsheetNotOpenedMessage. Every export that opens a written workbook in
// the outside program goes through here.
bool OpenInSpreadsheetProgram(const QString& file);

// The file of a list export: Temp folder + "Foglio1.xlsx".
QString ListExportPath();
// The file name of a named sheet: the name trimmed, every blank "_", and any
// character that could leave the Temp folder or is not allowed in a file
// name replaced by "_".
QString SheetExportFileName(const QString& nameText);
QString NamedSheetExportPath(const QString& nameText);

// Loads the spreadsheet window minimised and hidden, then lets pending
// events run once.
void LoadSheetForm();
// Writes the sheet to ListExportPath, starts the outside program on it and
// unloads the window; on any failure shows the window restored instead (when
// the program does not open the file, after saying so).
void ExportSheetToExcel();
// Writes the sheet under its name and starts the outside program on it; the
// window stays. A file that cannot be written is reported and not opened; a
// file no program opens is reported with its path.
void ExportNamedSheetToExcel();
// One row or one column selected: writes "Sum(<selection>)" right of the row
// or below the column. A single cell beeps; a block does nothing.
void AutoSumSelection();
void AutoSumSelection(SheetControl& sheet);
