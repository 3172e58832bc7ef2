#include "warehouse/SpreadsheetWindowCopy.h"

#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/SheetExport.h"
#include "common/WindowSupport.h"
#include "platform/SheetControl.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace {

std::unique_ptr<SheetControl>& LooseCopySheet()
{
    static std::unique_ptr<SheetControl> sheet;
    return sheet;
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!sheet->WriteFile(path, SheetFileTypeWorkbook, &error)) {
        Beep();
        ShowMessage(QStringLiteral("Impossibile scrivere il file ") + QDir::toNativeSeparators(path) +
                        (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }
    OpenInSpreadsheetProgram(path);
}
