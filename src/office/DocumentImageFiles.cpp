/*
 * Turns a document's identity and the image format setting into file names, and writes, finds,
 * reads and turns the page images kept under them. A full name is the base name, the page part and
 * the extension joined in that order; the page search joins the same pieces itself, so a change to
 * the naming must be made in both places. The functions keep nothing between calls. Failures come
 * back as text through pointers that may be null.
 */
#include "office/DocumentImageFiles.h"
#include "common/DataFolderDoor.h"

#include "common/VbFunctions.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

namespace document_image_files {
namespace {

// Bounds the probing in FindDocumentImagePages: with files 1 to 120 on the disk the count would
// still be 99.
constexpr int kMaxPages = 99;
// The JPEG quality of the stored pages: small files, text still sharp.
constexpr int kJpegQuality = 85;

// "C:" or a network path's "\\" (or "//"): the part of a path that names
// its drive.
bool StartsWithDrive(const QString& path)
{
    if (path.size() < 2)
        return false;
    if (path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return true;
    const auto slash = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    return slash(path.at(0)) && slash(path.at(1));
}

// The setting is a double compared exactly, so 1.5 matches nothing and gives nullptr, which
// callers take as "not a format of the store". The numbers must stay in step with
// DocumentImageExtension, or a file's content would no longer fit its extension.
const char* WriterFormat(double imageFormat)
{
    if (imageFormat == 1)
        return "jpeg";
    if (imageFormat == 2)
        return "bmp";
    if (imageFormat == 3)
        return "tiff";
    return nullptr;
}

}  // namespace
}  // namespace document_image_files


QString DocumentImageExtension(double imageFormat)
{
    if (imageFormat == 1)
        return QStringLiteral(".jpg");
    if (imageFormat == 2)
        return QStringLiteral(".bmp");
    if (imageFormat == 3)
        return QStringLiteral(".tif");
    return QString();
}

bool IsDocumentImageFormat(double imageFormat)
{
    return document_image_files::WriterFormat(imageFormat) != nullptr;
}

QString DocumentImageStartFolder(const QString& setting, const QString& dataFolder, const QString& programFolder)
{
    // With the setting "C:\img", the data folder "F:\dati" and the program in "C:\prog", the
    // result is "F:\img". A setting as short as "C:\" comes back untouched.
    if (setting.size() < 4 || !document_image_files::StartsWithDrive(setting) || !document_image_files::StartsWithDrive(dataFolder))
        return setting;
    if (dataFolder.left(2) == programFolder.left(2))
        return setting;
    return dataFolder.left(2) + setting.mid(2);
}

QString DocumentImageBaseName(const QString& folder, const QString& year, const QString& company, bool sale,
                              double number)
{
    // For folder "/img", year "2024", company "01", a sale and number 37 this gives
    // "/img/202401-V-000037-": the fixed "0" followed by "00037".
    return folder + QLatin1Char('/') + year + company + (sale ? QStringLiteral("-V-") : QStringLiteral("-A-")) +
           QLatin1Char('0') + Format(number, QStringLiteral("00000")) + QLatin1Char('-');
}

QString DocumentImagePagePart(int totalPages, int currentPage)
{
    if (totalPages == 1)
        return QStringLiteral("0");
    if (totalPages > 1)
        return QString::number(currentPage);
    return QString();
}

DocumentImagePages FindDocumentImagePages(const QString& baseName, const QString& extension)
{
    DocumentImagePages pages;
    // The one-page name wins: when it exists, numbered pages of the same document are not looked
    // for.
    const QString single = baseName + QLatin1Char('0') + extension;
    if (QFileInfo(single).isFile()) {
        pages.count = 1;
        pages.onePage = true;
        pages.firstFile = single;
        return pages;
    }
    for (int page = 1; page <= document_image_files::kMaxPages; ++page) {
        // The first gap ends the count, so files 1, 2 and 4 give 2 pages.
        if (!QFileInfo(baseName + QString::number(page) + extension).isFile())
            break;
        pages.count = page;
    }
    if (pages.count > 0)
        pages.firstFile = baseName + QLatin1Char('1') + extension;
    return pages;
}

bool WriteDocumentImage(const QImage& image, const QString& path, double imageFormat, QString* error,
                        QString* notice)
{
    // Cleared before anything can fail, so no earlier text survives. `error` is written only on
    // failure, so the caller must go by the returned value.
    if (notice)
        notice->clear();
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const char* format = document_image_files::WriterFormat(imageFormat);
    if (!format)
        return fail(QStringLiteral("formato immagine non previsto"));
    if (image.isNull())
        return fail(QStringLiteral("nessuna immagine"));
    // 24 bits per pixel whatever the source: the scanner's grey or
    // black-and-white pages and the images taken from files alike.
    const QImage page = image.convertToFormat(QImage::Format_RGB888);
    // Encoding goes to memory first: when the writer fails, nothing at `path` has been touched
    // yet.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (imageFormat == 1)
        writer.setQuality(document_image_files::kJpegQuality);
    if (!writer.write(page))
        return fail(writer.errorString());
    // An empty reason means that the file was saved; other text says why it was not.
    const QString reason = SaveWholeFile(path, buffer.data(), {}, notice);
    if (!reason.isEmpty())
        return fail(reason);
    return true;
}

QImage ReadDocumentImage(const QString& path, QString* error)
{
    // Through the door: a page of the data folder is a plain file reached
    // without a link; one elsewhere is resolved once and must be a plain
    // file (no FIFO waited on).
    return ReadPictureFile(path, error);
}

QImage RotateDocumentImage(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.transformed(QTransform().rotate(90));
}
