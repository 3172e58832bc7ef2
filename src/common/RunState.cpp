/*
 * Gives the run-wide globals their storage and starting values, which stand until other code
 * assigns them. Nothing here locks them or signals a change. Static initialisation also registers
 * a callback through which the whole-file code gets its root folder.
 */
#include "common/RunState.h"

#include "platform/WholeFile.h"

// Defined ahead of the registration below so that it is constructed first; the callback reads it
// at each call, so a later change needs no new registration.
QString DataFolder;

namespace {
// The saved files of the data folder are reached from it one plain name at
// a time (platform/WholeFile.h).
const bool kWholeFileRootSet = (SetWholeFileRoot([] { return DataFolder; }), true);
}  // namespace
QString OsName = QStringLiteral("Linux");
QString Today;
double LireEuroRate = 1936.27;
int EuroMode = 1;
QStringList MonthNames = {
    QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
    QStringLiteral("Aprile"), QStringLiteral("Maggio"), QStringLiteral("Giugno"),
    QStringLiteral("Luglio"), QStringLiteral("Agosto"), QStringLiteral("Settembre"),
    QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
QString PrintFontName;
int PrintFontSize = 0;
int PrintRowsPerPage = 0;
QString LeftMarginText;
QString TopMarginText;
QString UserName = QStringLiteral("amministratore");
int BackupChosenAtExit = 0;

QString CompanyCode;
QString WorkingYear;
QString DateMask = QStringLiteral("__/__/____");
QString RevenueAccount;

int WindowBackgroundStyle = 0;
QString ExcelProgramPath;
int DocumentImageCapture = 0;

int ArchiveStatus = 0;
QString SearchText;
QString ChosenFolder;
QString AccountToOpen;
int AccountSearchKind = 0;
int ActiveNotesWindow = 0;
int SheetDialogMode = 0;
QString AccountKey;
double AccountRegisterTotal = 0;
int ImageCaptureRequested = 0;

QString ApplicationTitle = QStringLiteral("Zundo");

QString MonthName(int month)
{
    if (month < 1 || month > MonthNames.size())
        return QString();
    // Month 3 reads index 2, "Marzo".
    return MonthNames.at(month - 1);
}

// Assigning WorkingYear directly would leave DateMask on the previous year.
void SetWorkingYear(const QString& year)
{
    WorkingYear = year;
    DateMask = QStringLiteral("__/__/") + year;
}

QString TempFolder()
{
    // No separator is added: "/a/" gives "/a/Temp/", but "/a" would give "/aTemp/".
    return DataFolder + QStringLiteral("Temp/");
}
