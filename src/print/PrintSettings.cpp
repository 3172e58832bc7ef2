/*
 * Turns the run's print values into ones a document can use, and starts documents with them.
 * Nothing is cached here, so a value the shell changes counts from the next call.
 */
#include "print/PrintSettings.h"

#include "print/PrintJobTitles.h"

#include "print/PrintSurface.h"

#include "common/RunState.h"

PrintSettings& RunPrintSettings()
{
    static PrintSettings settings;
    return settings;
}

QString EffectivePrintFontName()
{
    const QString name = PrintFontName.trimmed();
    return name.isEmpty() ? QStringLiteral("Courier New") : name;
}

int EffectivePrintFontSize()
{
    return PrintFontSize > 0 ? PrintFontSize : 10;
}

int EffectivePrintRowsPerPage()
{
    return PrintRowsPerPage > 0 ? PrintRowsPerPage : 60;
}

double MarginTextToMm(const QString& text)
{
    // "12,5 mm" loses its unit and then the blank before it, and the comma becomes a point: 12.5.
    // A negative number gives 0, like an unreadable one.
    QString t = text.trimmed();
    if (t.endsWith(QLatin1String("mm"), Qt::CaseInsensitive))
        t.chop(2);
    t = t.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double mm = t.toDouble(&ok);
    return ok && mm > 0 ? mm : 0.0;
}

void StartRunDocument(PrintSurface& surface, bool plainStyle, std::optional<bool> preview)
{
    surface.SetLeftMargin(LeftMarginText);
    surface.SetTopMargin(TopMarginText);
    surface.SetOrientation(RunPrintSettings().PrintOrientation);
    if (preview)
        surface.SetPreview(*preview);
    // The start copies the margins and the orientation and replaces the document, so those are set
    // before it and the title after it.
    surface.DocumentAction(PrintSurface::StartDocument);
    // A report's job is listed under the title of the window it was asked
    // from, until the caller names it better.
    surface.SetDocumentTitle(WorkingWindowTitle());
    surface.SetFontName(EffectivePrintFontName());
    surface.SetFontSize(EffectivePrintFontSize());
    if (plainStyle) {
        surface.SetBold(false);
        surface.SetItalic(false);
        surface.SetUnderline(false);
    }
}
