// The sheet's workbook reader ("Apri" of a .xlsx file in the spreadsheet
// window: a zip of XML parts), then every cell shown.
#include "fuzz_support.h"
#include "platform/SheetXlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::NeedGuiApplication();
    const QString path = fuzzing::FreshScratch() + QStringLiteral("foglio.xlsx");
    if (!fuzzing::WriteFile(path, fuzzing::Bytes(data, size))) return 0;
    SheetData sheet;
    if (ReadSheetWorkbook(sheet, path)) fuzzing::ShowEveryCell(sheet);
    return 0;
}
