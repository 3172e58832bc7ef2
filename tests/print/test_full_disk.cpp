// A PDF written on a disk that fills up: the earlier file stays, no
// temporary file is left, and the write is not reported done.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "print/PageRenderer.h"
#include "test_support.h"

#include <QFile>

TEST(PrintFullDisk, PdfKeepsTheEarlierFile)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print-full-disk"));
    PageDocument doc;
    doc.pages.resize(3);
    const QString path = folder + "stampa.pdf";
    ASSERT_TRUE(WriteDocumentPdf(PageDocument{}, path));
    const testsupport::FullDiskCase pdf{"PDF of three pages", folder, 100, [&] {
                                            QString error;
                                            return WriteDocumentPdf(doc, path, &error) ? QStringLiteral("scritto")
                                                                                       : error;
                                        }};
    testsupport::ExpectSaveFailsWhole(pdf);
}
