// A scanned page written on a disk that fills up: the page stored before
// stays byte for byte, no temporary file is left, the reason is given.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "office/DocumentImageFiles.h"
#include "test_support.h"

#include <QImage>

TEST(OfficeFullDisk, ImageKeepsTheEarlierPage)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("office-full-disk"));
    QImage page(200, 200, QImage::Format_RGB888);
    page.fill(Qt::white);
    for (const double format : {1.0, 2.0, 3.0}) {
        const QString path = folder + "2024AB-A-000012-0" + DocumentImageExtension(format);
        ASSERT_TRUE(WriteDocumentImage(QImage(10, 10, QImage::Format_RGB888), path, format));
        const testsupport::FullDiskCase c{"page image", folder, 200, [&] {
                                              QString error;
                                              return WriteDocumentImage(page, path, format, &error)
                                                         ? QStringLiteral("scritto")
                                                         : error;
                                          }};
        testsupport::ExpectSaveFailsWhole(c);
    }
}
