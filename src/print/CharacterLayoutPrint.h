#pragma once
// Printing a document through a character (type-1) layout: header lines at
// the top of every page, the body line once per document line, at most
// "Righe centrali" body lines a page (a new page repeats the header), empty
// lines that fill the last page so that the tail always starts at the same
// height, then the tail lines. Each template line is copied column by column
// with its field markers replaced by the document's values
// (CharacterFieldCodes.h) and cut to the layout's line length.
#include "print/DocumentPrint.h"

#include "archive/CharacterLayoutRecord.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One template line with its fields replaced, cut to `lineLength`. A "["
// followed by a code the printer does not know is dropped and the code's
// digits print as plain text.
QString ComposeTemplateLine(const QString& templ, int lineLength, const DocumentFieldSources& sources);

// The document composed page by page.
struct CharacterComposition {
    std::vector<QStringList> pages;
    int pageNumber = 1;        // the last page's number
    int lastLine = 0;          // the last document line printed
    double quantityTotal = 0;  // quantities of the article lines printed
};

// Composes the document of `sources` (its document, account, company,
// printed members and transport values) with the layout, for a document of
// `kind`. `readArticle` is called with the code of every article line before
// the line is composed (it fills the article that `sources.article` points
// to); the line's quantity then counts in the total quantity.
CharacterComposition ComposeCharacterDocument(const CharacterLayoutRecord& layout, DocumentFieldSources sources,
                                              const QString& kind,
                                              const std::function<void(const QString& code)>& readArticle);

// The print of the layout in ReadBufferModulo, called by stampamodulo():
// composes the document on the print surface with the print settings of
// the run and applies the output decision.
void stampamodulo2();
