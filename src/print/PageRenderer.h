#pragma once
// The one renderer of the page model: a page painted onto any QPainter (the
// preview image, a printer, a PDF file). Millimetres are mapped through the
// resolution of the painter's device; the sheet's top-left corner goes at the
// device's origin.
#include "print/PageModel.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

void RenderPage(QPainter& painter, const PageDocument& doc, const Page& page);

// A page as an image at the given resolution (dots per inch), white
// background; an index outside the document gives a null image.
QImage RenderPageImage(const PageDocument& doc, int pageIndex, double dpi);

// The page layout (sheet size, orientation, no margins) of a page.
QPageLayout PageLayoutFor(const Page& page);

// Writes the document as a PDF file with real text. The file is written
// whole or not at all: on a failure an existing file of that name is left as
// it was, and false is returned with the reason in *error when given.
bool WriteDocumentPdf(const PageDocument& doc, const QString& fileName, QString* error = nullptr);

// Paints the document onto a printer (already chosen and set up by the
// caller). False when the printer could not be started.
bool PrintDocumentOn(const PageDocument& doc, QPrinter& printer);
