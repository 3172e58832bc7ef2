/*
 * Composes a document as plain text pages from a character layout and sends them to the print
 * surface. ComposeCharacterDocument walks the document lines and calls ComposeTemplateLine for
 * header, body and tail templates, working on its own copy of the sources, whose line, page and
 * running quantity decide what the fields print. stampamodulo2 supplies the layout, the document
 * and the article reader, then copies the finished pages to the surface between
 * BeginDocumentOutput and FinishDocumentOutput.
 */
#include "print/CharacterLayoutPrint.h"

#include "print/ANTEP.h"
#include "print/CharacterFieldCodes.h"
#include "print/PrintJobTitles.h"
#include "print/PrintSettings.h"

#include "archive/Archives.h"

#include <algorithm>

QString ComposeTemplateLine(const QString& templ, int lineLength, const DocumentFieldSources& sources)
{
    QString line;
    // Template columns count from 1, so templ[pos - 1] is the current character and mid(pos, 3)
    // the three after it.
    int pos = 1;
    while (pos <= lineLength && pos <= templ.size()) {
        const QChar c = templ[pos - 1];
        if (c != QLatin1Char('[')) {
            line += c;
            ++pos;
            continue;
        }
        const int code = CharacterFieldCode(templ.mid(pos, 3));
        QString text;
        if (code >= 0 && EvaluateCharacterField(code, sources, text)) {
            line += text;
            pos += CharacterFieldColumns(code);
        } else {
            ++pos;
        }
    }
    return line.left(std::max(lineLength, 0));
}

CharacterComposition ComposeCharacterDocument(const CharacterLayoutRecord& layout, DocumentFieldSources sources,
                                              const QString& kind,
                                              const std::function<void(const QString& code)>& readArticle)
{
    const DocumentRecord& doc = sources.Document();
    const int lineLength = layout.LineLength;
    // The counts come from the layout record and serve as indexes from 1, so they are held to 50
    // whatever the record says.
    const int headerLines = std::clamp<int>(layout.HeaderLineCount, 0, 50);
    const int tailLines = std::clamp<int>(layout.TailLineCount, 0, 50);
    const int bodyPerPage = layout.BodyLinesPerPage;
    const QString bodyTemplate = QString::fromStdString(layout.BodyLine);

    CharacterComposition out;
    out.pages.emplace_back();
    sources.page = 1;
    sources.quantityTotal = 0;
    sources.line = 0;

    auto compose = [&](const QString& templ) { out.pages.back() << ComposeTemplateLine(templ, lineLength, sources); };
    auto header = [&] {
        // When a page break falls inside the body loop, the header fields must not see the line
        // just printed.
        sources.line = 0;
        for (int i = 1; i <= headerLines; ++i)
            compose(QString::fromStdString(layout.HeaderLines[size_t(i)]));
    };
    auto printed = [&](int i) {
        const QString code = QString::fromStdString(doc.LineCodes[size_t(i)]);
        return !code.isEmpty() && !LineLeftOut(code, kind);
    };

    header();
    const int count = CountDocumentLines(doc);
    int onPage = 0;
    for (int i = 1; i <= count; ++i) {
        if (!printed(i))
            continue;
        const QString code = QString::fromStdString(doc.LineCodes[size_t(i)]);
        if (!IsTextLineCode(code)) {
            if (readArticle)
                readArticle(code);
            // Added before composing, so a total quantity in the body line, or in the header of a
            // later page, shows the sum so far.
            sources.quantityTotal += doc.LineQuantities[size_t(i)];
        }
        sources.line = i;
        out.lastLine = i;
        compose(bodyTemplate);
        ++onPage;
        if (bodyPerPage > 0 && onPage >= bodyPerPage) {
            // A full page is followed by a new one only if a line that will print remains: with 20
            // lines a page, 20 printed lines give one page and 21 give two.
            bool more = false;
            for (int j = i + 1; j <= count && !more; ++j)
                more = printed(j);
            if (more) {
                out.pages.emplace_back();
                ++sources.page;
                header();
                onPage = 0;
            }
        }
    }
    // With 20 lines a page and 1 on the last, 19 empty lines follow. At 0 or less there is neither
    // this fill nor a page break.
    for (; onPage < bodyPerPage; ++onPage)
        out.pages.back() << QString();
    sources.line = 0;
    for (int i = 1; i <= tailLines; ++i)
        compose(QString::fromStdString(layout.TailLines[size_t(i)]));

    out.pageNumber = sources.page;
    out.quantityTotal = sources.quantityTotal;
    return out;
}

void stampamodulo2()
{
    DocumentPrintMembers& m = PrintedDocument();
    const DocumentOutputDecision decision = BeginDocumentOutput();
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true);
    surface.SetDocumentTitle(DocumentJobTitle(m.PrintedDocumentKind, m.PrintedDocumentNumber, m.PrintedDocumentDate));

    const CharacterComposition composition =
        ComposeCharacterDocument(ReadBufferModulo, CurrentFieldSources(), m.PrintedDocumentKind,
                                 [](const QString& code) { ReadLineArticle(code); });
    for (size_t p = 0; p < composition.pages.size(); ++p) {
        if (p > 0)
            surface.DocumentAction(PrintSurface::NewPageAction);
        for (const QString& line : composition.pages[p])
            surface.AppendLine(line);
    }
    // The counters advanced on a copy of the sources, so the results are put into the printed
    // members here, before FinishDocumentOutput runs.
    m.PageNumber = composition.pageNumber;
    m.CurrentLine = composition.lastLine;
    m.DocumentLineCount = CountDocumentLines(ReadBufferXx);
    m.QuantityTotal = composition.quantityTotal;

    SetDocumentBusyPointer(false);
    surface.DocumentAction(PrintSurface::EndDocument);
    FinishDocumentOutput(decision);
}
