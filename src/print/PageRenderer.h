#pragma once
// The one renderer of the page model: a page painted onto any QPainter (the
// preview image, a PDF file, which is also what a printer is handed).
// Millimetres are mapped through the resolution of the painter's device; the
// sheet's top-left corner goes at the device's origin.
#include "print/PageModel.h"

#include <QImage>
#include <QPageLayout>
#include <QByteArray>
#include <QString>

class QPainter;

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

// The document as a PDF file in memory (what the printers are handed and
// what "Crea PDF" saves). False with the reason in *error when given.
bool ComposeDocumentPdf(const PageDocument& doc, QByteArray* pdf, QString* error = nullptr);
