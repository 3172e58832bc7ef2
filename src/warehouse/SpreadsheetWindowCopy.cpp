#include "warehouse/SpreadsheetWindowCopy.h"
#include "common/DataFolderDoor.h"

#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/SheetExport.h"
#include "common/StayAlive.h"
#include "common/WindowSupport.h"
#include "platform/ItalianCount.h"
#include "platform/SheetControl.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<SheetControl>& LooseCopySheet()
{
    static std::unique_ptr<SheetControl> sheet;
    return sheet;
}

// How many of a list's `count` rows the sheet takes from `firstRow` on: all
// of them, or those that fit once the operator has said so (nothing when he
// does not).
std::optional<std::size_t> RowsTheSheetTakes(std::size_t count, int firstRow, const QString& what)
{
    const std::size_t room = std::size_t(std::max(0, SheetData::MaxRows - firstRow + 1));
    if (count <= room) return count;
    const QString text = QStringLiteral("Il foglio elettronico contiene al massimo %1 righe: saranno copiati i primi "
                                        "%2 %3 su %4.\n\nEseguire la copia?")
                             .arg(ItalianCount(SheetData::MaxRows), ItalianCount(qint64(room)), what,
                                  ItalianCount(qint64(count)));
    if (ShowMessage(text, MsgQuestionYesNo, QStringLiteral("Copia nel foglio elettronico")) != MsgYes)
        return std::nullopt;
    return room;
}

}  // namespace

bool CopiesGoToOutsideProgram()
{
    return ReadBufferParam.UseExcel == 1;
}

SheetControl* BeginSpreadsheetCopy()
{
    if (SheetWindowHost* host = SheetWindow()) {
        if (host->IsShown()) {
            host->Unload();
            if (host->IsShown()) {
                // The operator kept the sheet on screen: the copy is not
                // made, so that it never writes over the operator's cells.
                host->ShowRestored();
                return nullptr;
            }
        }
        if (CopiesGoToOutsideProgram()) LoadSheetForm();
        return host->Sheet();
    }
    LooseCopySheet() = std::make_unique<SheetControl>();
    return LooseCopySheet().get();
}

void EndSpreadsheetCopy()
{
    if (SheetWindowHost* host = SheetWindow()) {
        if (CopiesGoToOutsideProgram())
            ExportSheetToExcel();
        else
            host->ShowRestored();
        return;
    }
    std::unique_ptr<SheetControl> sheet = std::move(LooseCopySheet());
    if (!sheet) return;
    const QString path = ListExportPath();
    QString error;
    bool written = false;
    // The data folder's Temp made through the door (a link under its name
    // refused); beside a window kept alive, as the workbook's writer takes
    // seconds for many rows (it only reads the sheet's data).
    if (MakeDoorFolder(QFileInfo(path).absolutePath(), &error))
        RunBeside([&] { written = sheet->WriteFile(path, SheetFileTypeWorkbook, &error); });
    if (!written) {
        Beep();
        ShowMessage(QStringLiteral("Impossibile scrivere il file ") + QDir::toNativeSeparators(path) +
                        (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }
    OpenInSpreadsheetProgram(path);
}

bool CopyListIntoSheet(QWidget* window, std::size_t count, int firstRow, const QString& what,
                       const std::function<void(SheetControl& sheet, std::size_t rows)>& write)
{
    const std::optional<std::size_t> rows = RowsTheSheetTakes(count, firstRow, what);
    if (!rows) return false;
    SheetControl* sheet = BeginSpreadsheetCopy();
    if (!sheet) return false;
    AliveWhileWorking alive;
    ButtonsDisabledWhileWorking disabled(window);
    write(*sheet, *rows);
    EndSpreadsheetCopy();
    return true;
}
