/*
 * Writes the spreadsheet window's sheet to a workbook in the Temp folder and starts an outside
 * program on it. The window and the launcher are both reached through replaceable functions held
 * in local statics. The list export closes the window once the program has started, while the
 * named export leaves it as it is. The AutoSum command uses the same window but touches no file.
 */
#include "common/SheetExport.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/DesktopOpener.h"
#include "platform/SheetControl.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

std::function<SheetWindowHost*()>& Provider()
{
    static std::function<SheetWindowHost*()> provider;
    return provider;
}

SpreadsheetLauncher& Launcher()
{
    static SpreadsheetLauncher launcher;
    return launcher;
}

SheetWindowHost* Host()
{
    // The provider is asked again on each call and no pointer is kept here, so callers fetch the
    // host once and test it for null.
    return Provider() ? Provider()() : nullptr;
}

bool DefaultLaunch(const QString& program, const QString& file)
{
    // The file test must come before the split: splitCommand would cut an unquoted path such as
    // C:/Program Files/calc.exe at the blank and try to start C:/Program.
    if (program.isEmpty())
        return OpenFileWithDesktop(file);
    // A path to the program (blanks allowed) or a command line.
    if (QFileInfo(program).isFile())
        return QProcess::startDetached(program, {file});
    QStringList parts = QProcess::splitCommand(program);
    if (parts.isEmpty())
        return false;
    const QString executable = parts.takeFirst();
    parts << file;
    // True means only that the process started; whether it could read the file isn't known here.
    return QProcess::startDetached(executable, parts);
}

bool WriteSheet(SheetControl& sheet, const QString& path, QString* error = nullptr)
{
    // The data folder's Temp made through the door: a link put under its
    // name is refused, nothing written where it leads.
    if (!MakeDoorFolder(QFileInfo(path).absolutePath(), error)) return false;
    // The workbook's writer goes over every cell, which takes seconds for a
    // sheet of many rows: beside a window kept alive (it reads the sheet's
    // data only, which nothing changes meanwhile).
    bool written = false;
    RunBeside([&] { written = sheet.WriteFile(path, SheetFileTypeWorkbook, error); });
    return written;
}

} // namespace

void SetSheetWindowProvider(std::function<SheetWindowHost*()> provider)
{
    Provider() = std::move(provider);
}

SheetWindowHost* SheetWindow()
{
    return Host();
}

void SetSpreadsheetLauncher(SpreadsheetLauncher launcher)
{
    Launcher() = std::move(launcher);
}

bool LaunchSpreadsheetProgram(const QString& file)
{
    // Trimming makes a setting of blanks count as no program, the same test
    // SpreadsheetNotOpenedMessage applies when it picks its wording.
    const QString program = ExcelProgramPath.trimmed();
    if (Launcher())
        return Launcher()(program, file);
    return DefaultLaunch(program, file);
}

QString SpreadsheetNotOpenedMessage(const QString& file, const QString& program)
{
    const QString where = QStringLiteral("\"Percorso completo del programma Excel.exe\" in \"Parametri gestione\" "
                                         "(menu Varie, voce \"Parametri\"), scheda \"Excel\"");
    const QString written = QStringLiteral("Il foglio è stato scritto nel file ") + QDir::toNativeSeparators(file);
    if (!program.trimmed().isEmpty())
        return written + QStringLiteral(", ma non è stato possibile avviare il programma ") + program.trimmed()
            + QStringLiteral(" che deve aprirlo. Controllare il programma indicato in ") + where + QStringLiteral(".");
    return written + QStringLiteral(", ma nessun programma lo apre: sul sistema non è impostato un programma per i "
                                    "fogli elettronici. Indicarne uno in ")
        + where + QStringLiteral(", oppure impostare un programma predefinito del sistema per i file ")
        + QLatin1Char('.') + QFileInfo(file).suffix() + QStringLiteral(".");
}

bool OpenInSpreadsheetProgram(const QString& file)
{
    if (LaunchSpreadsheetProgram(file))
        return true;
    QApplication::beep();
    ShowMessage(SpreadsheetNotOpenedMessage(file, ExcelProgramPath), MsgWarning, QString());
    return false;
}

// The name is fixed, so each list export writes to the same path as the one before.
QString ListExportPath()
{
    return TempFolder() + QStringLiteral("Foglio1") + WorkbookExtension();
}

// Characters are replaced one for one, so different names can end up as the same file: "a b" and
// "a/b" both become "a_b". Control characters below 32 are replaced too.
QString SheetExportFileName(const QString& nameText)
{
    QString name = nameText.trimmed();
    for (QChar& ch : name) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32
            || QStringLiteral(":*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    // Keep the name well within the file-name limit of the file system.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    // The limit of 200 counts UTF-8 bytes, not letters: 150 letters "à" take 300 bytes and are cut
    // to 100. The extension is added after the cut, so it is never lost.
    return name + WorkbookExtension();
}

QString NamedSheetExportPath(const QString& nameText)
{
    return TempFolder() + SheetExportFileName(nameText);
}

void LoadSheetForm()
{
    SheetWindowHost* host = Host();
    if (!host)
        return;
    host->LoadHidden();
    // Handling events can run other code, so the host pointer isn't used after this call.
    QCoreApplication::processEvents();
}

void ExportSheetToExcel()
{
    SheetWindowHost* host = Host();
    if (!host)
        return;
    SheetControl* sheet = host->Sheet();
    const QString path = ListExportPath();
    // The order matters: each step runs only if the one before succeeded, so the program is never
    // started on a file that wasn't written. A failed write gives no message here, only the
    // restored window; a failed launch has already shown its own.
    if (!sheet || !WriteSheet(*sheet, path) || !OpenInSpreadsheetProgram(path)) {
        host->ShowRestored();
        return;
    }
    // Unloading discards the sheet, so it comes only after the workbook is written and the program
    // has started.
    host->Unload();
}

void ExportNamedSheetToExcel()
{
    SheetWindowHost* host = Host();
    if (!host)
        return;
    SheetControl* sheet = host->Sheet();
    const QString path = NamedSheetExportPath(host->SheetNameText());
    QString error;
    if (!sheet || !WriteSheet(*sheet, path, &error)) {
        // Opening the program on an older file of that name would show stale data.
        QApplication::beep();
        ShowMessage(QStringLiteral("Impossibile scrivere il file ") + QDir::toNativeSeparators(path) +
                        (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }
    // The result can be ignored: a failed launch has already been reported inside the call, and
    // the window stays either way.
    OpenInSpreadsheetProgram(path);
}

// The target is the cell just past the selection, and whatever it held is replaced. Row 4 with
// columns 2 to 5 selected puts the sum in row 4, column 6; column 3 with rows 1 to 9 puts it in
// row 10, column 3.
void AutoSumSelection(SheetControl& sheet)
{
    const SheetRange r = sheet.Selection();
    if (!r.IsValid())
        return;
    const QString formula = QStringLiteral("Sum(") + sheet.SelectionReference() + QLatin1Char(')');
    // A single cell satisfies both the row and the column test below, so it must be caught first.
    if (r.firstRow == r.lastRow && r.firstCol == r.lastCol) {
        QApplication::beep();
        return;
    }
    int row = 0, col = 0;
    if (r.firstRow == r.lastRow) {
        row = r.firstRow;
        col = r.lastCol + 1;
    } else if (r.firstCol == r.lastCol) {
        row = r.lastRow + 1;
        col = r.firstCol;
    } else {
        return;
    }
    // A selection that reaches the last row or column of the sheet has no cell beyond it to take
    // the sum.
    if (!SheetData::Inside(row, col)) {
        QApplication::beep();
        return;
    }
    sheet.SetCellFormula(row, col, formula);
}

// Does nothing, without a beep, when there is no window or it has no sheet.
void AutoSumSelection()
{
    SheetWindowHost* host = Host();
    if (host && host->Sheet())
        AutoSumSelection(*host->Sheet());
}
