/*
 * Checks a request for numbered sheets and composes its pages. The checks answer with the text of
 * the first refusal; the functions that build the lines rely on those checks and repeat none of
 * them. Lines and pages are computed from the input alone, and the shared print surface comes in
 * when the whole run is printed.
 */
#include "vat/SheetNumbering.h"

#include "print/ANTEP.h"
#include "print/PrintSettings.h"

std::optional<QString> CheckSheetNumbering(const SheetNumberingInput& in)
{
    if (in.first == 0) return QStringLiteral("Non è stato inserito il numero iniziale");
    if (in.last == 0) return QStringLiteral("Non è stato inserito il numero finale");
    if (in.first > in.last) return QStringLiteral("Il numero finale è minore del numero iniziale");
    if (in.column == 0) return QStringLiteral("Non è stato inserito il numero della colonna di stampa della numerazione ");
    // With a first line of 10 characters, column 10 is refused and column 11 accepted, which
    // leaves one blank before the year or number.
    if (in.column <= in.lines[0].trimmed().length())
        return QStringLiteral("il numero della colonna di stampa della numerazione è errato. Deve essere maggiore "
                              "della lunghezza della prima riga.");
    return std::nullopt;
}

QString NumberedSheetLine(const SheetNumberingInput& in, long long n)
{
    const int used = int(in.lines[0].trimmed().length());
    QString line = in.lines[0] + QString(qMax(0, in.column - used), QLatin1Char(' '));
    if (in.withYear) line += in.year + QLatin1Char('/');
    return line + QString::number(n);
}

QStringList SheetNumberingPage(const SheetNumberingInput& in, long long n)
{
    QStringList page;
    for (int i = 0; i < in.skip; ++i) page << QString();
    page << NumberedSheetLine(in, n) << in.lines[1] << in.lines[2] << in.lines[3];
    return page;
}

void PrintSheetNumbering(const SheetNumberingInput& in)
{
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, false, false);
    surface.SetDocumentTitle(QStringLiteral("Numerazione fogli da %1 a %2").arg(in.first).arg(in.last));
    for (long long n = in.first; n <= in.last; ++n) {
        for (const QString& line : SheetNumberingPage(in, n)) surface.AppendLine(line);
        // No page break follows the last number, which would add an empty sheet: 5 to 7 gives two
        // breaks and three pages.
        if (n < in.last) surface.DocumentAction(PrintSurface::NewPageAction);
    }
    surface.DocumentAction(PrintSurface::EndDocument);
}
