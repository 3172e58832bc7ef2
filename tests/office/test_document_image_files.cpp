// The store of document images without windows: the page file names, the
// image folder of the parameters, the lookup of a document's pages, and the
// page files written whole, at 24 bits per pixel, in the configured format.
#include <gtest/gtest.h>

#include "common/RunState.h"
#include "office/DocumentImageFiles.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <unistd.h>

namespace {

QString Fresh(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(std::string("office_files_") + name));
}

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(DocumentImageNames, BaseNamePagePartAndExtension)
{
    struct Case {
        const char* folder;
        bool sale;
        double number;
        int total, page;
        double format;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/Archivio", false, 25, 1, 1, 1, "/srv/Archivio/2013AB-A-000025-0.jpg"},
        {"/srv/Archivio", true, 25, 3, 3, 1, "/srv/Archivio/2013AB-V-000025-3.jpg"},
        {"/srv/Archivio", true, 7, 12, 10, 2, "/srv/Archivio/2013AB-V-000007-10.bmp"},
        {"/srv/Archivio", false, 99999, 1, 1, 3, "/srv/Archivio/2013AB-A-099999-0.tif"},
        // A folder ending in its separator keeps it: the name still opens.
        {"/", false, 1, 1, 1, 1, "//2013AB-A-000001-0.jpg"},
        // A total below 1 has no page part; a format outside 1..3 no extension.
        {"/x", false, 5, 0, 1, 4, "/x/2013AB-A-000005-"},
    };
    for (const Case& c : cases) {
        const QString name = DocumentImageBaseName(QString::fromUtf8(c.folder), "2013", "AB", c.sale, c.number) +
                             DocumentImagePagePart(c.total, c.page) + DocumentImageExtension(c.format);
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(IsDocumentImageFormat(1));
    EXPECT_TRUE(IsDocumentImageFormat(3));
    EXPECT_FALSE(IsDocumentImageFormat(0));
    EXPECT_FALSE(IsDocumentImageFormat(4));
    EXPECT_FALSE(IsDocumentImageFormat(1.5));
}

TEST(DocumentImageNames, StartFolderFollowsTheDataFolderDrive)
{
    struct Case {
        const char* setting;
        const char* data;
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Immagini", "D:\\Dati\\", "C:\\Zundo\\", "D:\\Immagini"},
        {"C:\\Immagini", "\\\\server\\dati\\", "C:\\Zundo\\", "\\\\\\Immagini"},
        {"C:\\Immagini", "C:\\Dati\\", "C:\\Zundo\\", "C:\\Immagini"},
        {"C:\\Immagini", "c:\\Dati\\", "C:\\Zundo\\", "c:\\Immagini"},  // letter case counts
        {"C:\\", "D:\\Dati\\", "C:\\Zundo\\", "C:\\"},                     // under 4 characters
        // The paths of this system have no drive: taken as they are.
        {"/srv/immagini", "/home/dati/", "/opt/zundo/", "/srv/immagini"},
        {"", "/home/dati/", "/opt/zundo/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentImageStartFolder(c.setting, c.data, c.program), QString::fromUtf8(c.expected)) << c.setting;
}

TEST(DocumentImagePages, CountsConsecutivePagesOrTheSinglePage)
{
    const QString dir = Fresh("pages");
    const QString base = DocumentImageBaseName(dir, "2024", "AB", true, 12);
    struct Case {
        std::vector<const char*> parts;
        int count;
        bool onePage;
        const char* first;
    };
    const Case cases[] = {
        {{}, 0, false, ""},
        {{"0"}, 1, true, "0"},
        {{"1", "2", "3"}, 3, false, "1"},
        {{"1", "2", "4"}, 2, false, "1"},
        {{"0", "1", "2"}, 1, true, "0"},  // the single page wins
        {{"2", "3"}, 0, false, ""},       // no page 1: not stored
    };
    for (const Case& c : cases) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const char* part : c.parts) Touch(base + part + ".tif");
        const DocumentImagePages pages = FindDocumentImagePages(base, ".tif");
        EXPECT_EQ(pages.count, c.count);
        EXPECT_EQ(pages.onePage, c.onePage);
        EXPECT_EQ(pages.firstFile, *c.first ? base + c.first + ".tif" : QString());
        // Another extension finds nothing.
        EXPECT_EQ(FindDocumentImagePages(base, ".jpg").count, 0);
    }
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 1; i <= 100; ++i) Touch(base + QString::number(i) + ".jpg");
    EXPECT_EQ(FindDocumentImagePages(base, ".jpg").count, 99);
}

// The bits per pixel of a written page, read from the file's own header.
int BitsPerPixel(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(64);
    if (head.startsWith("BM"))
        return quint8(head[28]) | (quint8(head[29]) << 8);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return -1;
    // JPEG and TIFF: three samples of 8 bits, no alpha.
    return image.hasAlphaChannel() ? 32 : (image.isGrayscale() && image.format() == QImage::Format_Grayscale8 ? 8 : 24);
}

TEST(DocumentImageWrite, EachFormatWritesAWholePageOf24Bits)
{
    const QString dir = Fresh("write");
    QImage grey(120, 80, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage argb(120, 80, QImage::Format_ARGB32);
    argb.fill(QColor(200, 10, 10, 128));
    const char* formats[] = {"jpeg", "bmp", "tiff"};
    for (double format : {1.0, 2.0, 3.0}) {
        for (const QImage& source : {grey, argb}) {
            const QString path = dir + "/page" + DocumentImageExtension(format);
            QString error;
            ASSERT_TRUE(WriteDocumentImage(source, path, format, &error)) << error.toStdString();
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), QByteArray(formats[int(format) - 1]));
            EXPECT_EQ(reader.size(), QSize(120, 80));
            EXPECT_EQ(reader.imageCount() <= 1, true);
            EXPECT_EQ(BitsPerPixel(path), 24) << path.toStdString();
        }
    }
    // Nothing but the pages is left in the folder (no temporary files).
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
}

TEST(DocumentImageWrite, RefusedFormatAndFailedWriteKeepTheStoredPage)
{
    const QString dir = Fresh("refuse");
    QImage page(50, 40, QImage::Format_RGB32);
    page.fill(Qt::blue);
    const QString path = dir + "/2024AB-A-000001-0.jpg";
    ASSERT_TRUE(WriteDocumentImage(page, path, 1));
    const QByteArray stored = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    QString error;
    QImage other(10, 10, QImage::Format_RGB32);
    other.fill(Qt::red);
    EXPECT_FALSE(WriteDocumentImage(other, path, 4, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(WriteDocumentImage(QImage(), path, 1, &error));
    // A folder in the way of the file: the write fails, nothing is left.
    const QString blocked = dir + "/blocked.jpg";
    QDir().mkpath(blocked);
    EXPECT_FALSE(WriteDocumentImage(other, blocked, 1, &error));
    EXPECT_FALSE(WriteDocumentImage(other, dir + "/missing/x.jpg", 1, &error));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"2024AB-A-000001-0.jpg"});

    // Written again: replaced whole.
    ASSERT_TRUE(WriteDocumentImage(other, path, 1));
    EXPECT_EQ(QImageReader(path).size(), QSize(10, 10));
}

TEST(DocumentImageRead, TiffPagesAndAQuarterTurn)
{
    const QString dir = Fresh("read");
    QImage page(30, 20, QImage::Format_RGB888);
    page.fill(Qt::green);
    page.setPixelColor(0, 0, Qt::red);
    ASSERT_TRUE(WriteDocumentImage(page, dir + "/p.tif", 3));
    QString error;
    const QImage read = ReadDocumentImage(dir + "/p.tif", &error);
    ASSERT_FALSE(read.isNull()) << error.toStdString();
    EXPECT_EQ(read.size(), QSize(30, 20));
    EXPECT_EQ(read.pixelColor(0, 0), QColor(Qt::red));

    const QImage turned = RotateDocumentImage(read);
    EXPECT_EQ(turned.size(), QSize(20, 30));
    // Clockwise: the top-left corner goes to the top-right.
    EXPECT_EQ(turned.pixelColor(19, 0), QColor(Qt::red));

    EXPECT_TRUE(ReadDocumentImage(dir + "/none.tif", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    Touch(dir + "/empty.jpg");
    EXPECT_TRUE(ReadDocumentImage(dir + "/empty.jpg").isNull());
}

}  // namespace

// A stored page is saved through the door: its folder beneath the data
// folder reached one plain name at a time. A pages folder that is a link to
// a folder outside is refused and named, nothing is written there; a link
// under the page's own name is replaced, and what it led to stays.
TEST(DocumentImageWrite, APagesFolderThatIsALinkIsNeverFollowed)
{
    const QString data = Fresh("door_data") + "/";
    const QString outside = Fresh("door_outside") + "/";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(outside + "2024AB-A-000001-0.jpg", "canary");
    write(outside + "target.jpg", "canary");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(data + "Archivio").constData()), 0);
    QDir().mkpath(data + "Pagine");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "target.jpg").constData(),
                        QFile::encodeName(data + "Pagine/2024AB-A-000002-0.jpg").constData()),
              0);
    const QString keptData = DataFolder;
    DataFolder = data;

    QImage page(20, 10, QImage::Format_RGB32);
    page.fill(Qt::blue);
    QString error;
    EXPECT_FALSE(WriteDocumentImage(page, data + "Archivio/2024AB-A-000001-0.jpg", 1, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("collegamento simbolico"))) << error.toStdString();
    EXPECT_TRUE(error.contains(data + "Archivio")) << error.toStdString();

    const QString second = data + "Pagine/2024AB-A-000002-0.jpg";
    EXPECT_TRUE(WriteDocumentImage(page, second, 1, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(second).isSymLink());
    EXPECT_EQ(QImageReader(second).size(), QSize(20, 10));
    DataFolder = keptData;

    EXPECT_EQ(QDir(outside).entryList(QDir::Files, QDir::Name),
              (QStringList{"2024AB-A-000001-0.jpg", "target.jpg"}));
    for (const QString& name : QDir(outside).entryList(QDir::Files)) {
        QFile f(outside + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "canary") << name.toStdString();
    }
}
