#pragma once
// The print of the due-date windows: the composed lists, statements and
// reminder letters go to the print window, under the wait pointer, and to
// its preview or straight to the printer.
#include "duedates/DueDatePrints.h"

#include <QStringList>
#include <vector>

// Prints the steps through the print window: to the preview, or straight
// to the printer. `title`: the name of the print job (empty: the window's).
void PrintDueDateSteps(const std::vector<DueDatePrintStep>& steps, bool preview, const QString& title = {});

// Prints one reminder letter through the print window, its job named after
// the customer ("Lettera di sollecito ROSSI MARIO SRL").
void PrintReminderLetter(const QStringList& lines, bool preview, const QString& customerName);
