#pragma once
// The print of the due-date windows: the composed lists, statements and
// reminder letters go to the print window, under the wait pointer, and to
// its preview or straight to the printer.
#include "duedates/DueDatePrints.h"

#include <QStringList>
#include <vector>

// Prints the steps through the print window: to the preview, or straight
// to the printer.
void PrintDueDateSteps(const std::vector<DueDatePrintStep>& steps, bool preview);

// Prints one reminder letter through the print window.
void PrintReminderLetter(const QStringList& lines, bool preview);
