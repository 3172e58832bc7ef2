#pragma once
// The print of the spreadsheet control: its pages composed on the page model
// and handed to the print system through the program's one path
// (SendToPrinter), which reads the print system's answer; the printer
// choice first when the sheet asks for it.
#include "print/PageModel.h"

class SheetControl;

// The used part of the sheet on A4 sheets (landscape when the sheet says
// so), inside a margin of 10 mm; the job named `title`.
PageDocument SheetPageDocument(const SheetControl& sheet, const QString& title);

// Makes SheetControl::Print print through the above: the program installs it
// once, at the start.
void InstallSheetPrinting();
