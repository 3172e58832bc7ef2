// The sheet's workbook reader ("Apri" of a .xlsx file in the spreadsheet
// window: a zip of XML parts), then every cell shown.
#include "fuzz_support.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::NeedGuiApplication();
    const QString path = fuzzing::FreshScratch() + QStringLiteral("foglio.xlsx");
    if (!fuzzing::WriteFile(path, fuzzing::Bytes(data, size))) return 0;
    SheetData sheet;
    // Opened whole, or in part when past the sheet's edges, as the window
    // opens it once the operator says so.
    SheetFileCut cut;
    if (ReadSheetWorkbook(sheet, path, nullptr, &cut)) fuzzing::ShowEveryCell(sheet);
    return 0;
}
