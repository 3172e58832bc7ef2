#pragma once
// Printing a document through a graphic (type-2) layout: boxes (a text, a
// field value and/or a picture), straight lines and one body table of the
// document lines, placed in centimetres on the page.
//
// Every page carries the head elements (placement 1) and the body table
// with "body rows per page" rows, filled with the document lines in order
// (rows after the last line stay empty); the tail elements (placement 2)
// are drawn once, after the table of the last page. On each page boxes come
// first, then the table, then the lines.
//
// Positions and sizes reach the page rounded to the millimetre (line widths
// to a tenth of a millimetre). Positions are measured from the top left
// corner of the sheet, for boxes, the body table and lines alike, whatever
// the margins of the print settings: the layout editor draws its elements
// from that corner, and the preview and the printer put them there.
#include "print/DocumentPrint.h"

#include <QColor>
#include <QString>
#include <functional>

class PrintSurface;

// A colour as the layouts store it (red + 256 x green + 65536 x blue).
QColor StoredColour(double value);

// Centimetres (or millimetres for line widths) rounded to one decimal, the
// way a position reaches the page: 2.36 gives 2.4.
double RoundToOneDecimal(double value);

// Composes the document of `sources` on `surface` (a document already
// started on it) with the layout `tables`, for a document of `kind`.
// `readArticle` is called with the code of every article line before its row
// is filled. PageNumber, CurrentLine, DocumentLineCount and QuantityTotal of
// `members` are kept up to date as the composition goes.
void ComposeGraphicDocument(PrintSurface& surface, const GraphicLayoutTables& tables, DocumentFieldSources sources,
                            const QString& kind, DocumentPrintMembers& members,
                            const std::function<void(const QString& code)>& readArticle);

// The picture of a layout as its editor previews it, on `surface` (a
// document already started on it): one page with the boxes of both
// placements, each styled and placed as a print places it, showing its
// fixed text or its field code itself ("[001]", not a document's value);
// the body table with its columns' code or text in the first row and the
// other rows empty; then the lines.
void ComposeGraphicLayoutPicture(PrintSurface& surface, const GraphicLayoutTables& tables);

// The print of the layout in PrintedDocument().Graphic, called by
// stampamodulo(): composes the document on the print surface with the print
// settings of the run and applies the output decision.
void Stampamodulo2x();
