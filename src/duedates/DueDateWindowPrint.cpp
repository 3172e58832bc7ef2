#include "duedates/DueDateWindowPrint.h"

#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"

#include <QApplication>

void PrintDueDateSteps(const std::vector<DueDatePrintStep>& steps, bool preview)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    for (const DueDatePrintStep& s : steps) {
        if (s.newPage)
            surface.DocumentAction(PrintSurface::NewPageAction);
        else
            surface.AppendLine(s.text);
    }
    surface.DocumentAction(PrintSurface::EndDocument);
    QApplication::restoreOverrideCursor();
    if (preview) ANTEP::Instance()->ShowModal();
}

void PrintReminderLetter(const QStringList& lines, bool preview)
{
    std::vector<DueDatePrintStep> steps;
    for (const QString& l : lines) steps.push_back({false, l});
    PrintDueDateSteps(steps, preview);
}
