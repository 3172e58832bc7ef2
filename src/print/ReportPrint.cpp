/*
 * Prints a report line by line, breaking pages by a running count of lines. The constructor opens
 * the document and writes the first heading, AddRow and AddRows feed it, and Finish closes it;
 * rows that come after that are dropped. The lines go to the surface ANTEP hands out, as an object
 * holds none of its own.
 */
#include "print/ReportPrint.h"

#include "print/ANTEP.h"
#include "print/PrintSettings.h"

#include <QApplication>

ReportPrint::ReportPrint(bool preview, Heading heading, QStringList pageClosing, int counterStart)
    : preview_(preview), heading_(std::move(heading)), pageClosing_(std::move(pageClosing)),
      counterStart_(counterStart)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    PrintSurface& surface = Surface();
    StartRunDocument(surface, true, preview_);
    appendHeading();
}

ReportPrint::~ReportPrint()
{
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
}

PrintSurface& ReportPrint::Surface()
{
    return ANTEP::Surface();
}

void ReportPrint::appendHeading()
{
    const QStringList lines = heading_ ? heading_(page_) : QStringList();
    PrintSurface& surface = Surface();
    for (const QString& line : lines)
        surface.AppendLine(line);
    counter_ = counterStart_ >= 0 ? counterStart_ : int(lines.size());
}

void ReportPrint::breakPageIfDue()
{
    // The check comes before a row is added, and a count equal to the limit still passes. With a
    // limit of 60 and a heading of 5 lines, 56 rows bring the count to 61 and the next one opens a
    // new page.
    if (counter_ <= EffectivePrintRowsPerPage())
        return;
    PrintSurface& surface = Surface();
    for (const QString& line : pageClosing_)
        surface.AppendLine(line);
    surface.DocumentAction(PrintSurface::NewPageAction);
    ++page_;
    appendHeading();
}

void ReportPrint::AddRow(const QString& line)
{
    if (finished_)
        return;
    breakPageIfDue();
    Surface().AppendLine(line);
    ++counter_;
}

void ReportPrint::AddRows(const QStringList& lines)
{
    if (finished_ || lines.isEmpty())
        return;
    breakPageIfDue();
    PrintSurface& surface = Surface();
    for (const QString& line : lines)
        surface.AppendLine(line);
    counter_ += int(lines.size());
}

void ReportPrint::Finish(const QStringList& closing)
{
    if (finished_)
        return;
    finished_ = true;
    PrintSurface& surface = Surface();
    for (const QString& line : closing)
        surface.AppendLine(line);
    surface.DocumentAction(PrintSurface::EndDocument);
    // Restored before the modal preview, which would otherwise open under the hourglass; clearing
    // the flag keeps the destructor from popping a second override cursor.
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    if (preview_)
        ANTEP::Instance()->ShowModal();
}
