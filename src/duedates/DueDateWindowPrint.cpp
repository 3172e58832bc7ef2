/*
 * Sends composed steps to the shared print surface as one document: start, title, lines and page
 * breaks, end. A reminder letter takes the same path, as steps without page breaks.
 */
#include "duedates/DueDateWindowPrint.h"

#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"

#include <QApplication>

void PrintDueDateSteps(const std::vector<DueDatePrintStep>& steps, bool preview, const QString& title)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    if (!title.isEmpty()) surface.SetDocumentTitle(title);
    for (const DueDatePrintStep& s : steps) {
        // A page-break step prints nothing itself: its text is ignored.
        if (s.newPage)
            surface.DocumentAction(PrintSurface::NewPageAction);
        else
            surface.AppendLine(s.text);
    }
    surface.DocumentAction(PrintSurface::EndDocument);
    // Restored before the modal preview, which would otherwise keep the wait pointer while open.
    QApplication::restoreOverrideCursor();
    if (preview) ANTEP::Instance()->ShowModal();
}

void PrintReminderLetter(const QStringList& lines, bool preview, const QString& customerName)
{
    std::vector<DueDatePrintStep> steps;
    for (const QString& l : lines) steps.push_back({false, l});
    PrintDueDateSteps(steps, preview, (QStringLiteral("Lettera di sollecito ") + customerName.trimmed()).trimmed());
}
