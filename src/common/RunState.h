#pragma once
// Run-wide values of the program: set at start-up and at the company and year
// choice, read everywhere. Plain globals with the program's own names.
#include <QString>
#include <QStringList>

// Set at start-up.
extern QString DataFolder;        // prefix of every archive and data file; ends with "/"
extern QString OsName;            // "Linux"
extern QString Today;             // start-up day, "dd/mm/yyyy"; not updated during the run
extern double LireEuroRate;       // 1936.27
extern int EuroMode;              // 1
extern QStringList MonthNames;    // "Gennaio".."Dicembre" (index 0 = January; see MonthName)
extern QString PrintFontName;
extern int PrintFontSize;
extern int PrintRowsPerPage;
extern QString LeftMarginText;    // e.g. "10mm"
extern QString TopMarginText;
extern QString UserName;          // "amministratore"
extern int BackupChosenAtExit;

// Set at the company and year choice.
extern QString CompanyCode;       // two letters
extern QString WorkingYear;       // four digits
extern QString DateMask;          // "__/__/" followed by WorkingYear
extern QString RevenueAccount;

// Working copies of parameters that the shared routines read.
extern int WindowBackgroundStyle; // 0 plain windows, 1..3 background style
extern QString ExcelProgramPath;  // outside spreadsheet program (command); empty: desktop opener
extern int DocumentImageCapture;  // 0, 1, 2, 3, 11, 12, 13

// Hand-over values between windows and shared routines.
extern int ArchiveStatus;         // last engine status
extern QString SearchText;        // search lists: input
extern QString ChosenFolder;      // directory picker: chosen folder, "" after cancelling
extern QString AccountToOpen;     // customer/supplier card and edit windows take and empty it
extern int AccountSearchKind;     // 1 customers, 2 suppliers
extern int ActiveNotesWindow;     // 1, 2: the boxes of NOTES; 3: the box of NOTES2
extern int SheetDialogMode;       // 1 row height, 2 column width
extern QString AccountKey;        // input of the per-account register totals
extern double AccountRegisterTotal;
extern int ImageCaptureRequested; // 1 when the image window is to capture that document

// The application's title, shown by message windows with an empty title.
extern QString ApplicationTitle;  // "Zundo"

// Month name by number 1..12; empty for any other number.
QString MonthName(int month);

// Sets WorkingYear and the DateMask that goes with it.
void SetWorkingYear(const QString& year);

// Folder of the data folder's temporary files: DataFolder + "Temp/".
QString TempFolder();
