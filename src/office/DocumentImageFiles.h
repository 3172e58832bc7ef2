#pragma once
// The store of scanned document images: one image file per page in the image
// folder of the parameters, named by the working year, the company, the side
// (purchase or sale), the document number and the page. The capture window
// SCANN writes the pages, the viewer SCANN1 finds them by the same names.
//
//   <folder>/<year><company>-A-0<number, five digits>-<page part><extension>
//
// "-A-" purchase side, "-V-" sales side. The page part is "0" for a document
// stored as one page, "1".."99" for the pages of a longer one. The extension
// follows the image format setting: 1 ".jpg", 2 ".bmp", 3 ".tif".
//
// No Qt Widgets here: the windows call these and show the outcome.
#include <QImage>
#include <QString>

// The extension of an image format setting: ".jpg" (1), ".bmp" (2), ".tif"
// (3); "" for any other value.
QString DocumentImageExtension(double imageFormat);
// True for the formats the store takes: 1 JPEG, 2 BMP, 3 TIFF.
bool IsDocumentImageFormat(double imageFormat);

// The image folder the windows start with, from the setting of the
// parameters: a setting of 4 or more characters written on a drive ("C:..."
// or a network path "\\..."), when the data folder lies on another drive than
// the program (their first two characters differ, letter case counting), has
// its first two characters replaced by the data folder's. Folders without a
// drive (the paths of this system, "/...") are taken as they are.
QString DocumentImageStartFolder(const QString& setting, const QString& dataFolder, const QString& programFolder);

// The base name of a document's pages: folder, "/", year, company, "-A-" or
// "-V-", "0", the number formatted "00000", "-".
QString DocumentImageBaseName(const QString& folder, const QString& year, const QString& company, bool sale,
                              double number);
// The page part: "0" when the total is 1, the page number when the total is
// greater, "" when it is below 1.
QString DocumentImagePagePart(int totalPages, int currentPage);

// The pages of a stored document: the file "...-0" makes a one-page
// document; otherwise the files "...-1", "...-2"... that follow each other
// from 1 (at most 99). count 0: no page found.
struct DocumentImagePages {
    int count = 0;
    bool onePage = false;  // stored under page part "0"
    QString firstFile;     // the file of page 1
};
DocumentImagePages FindDocumentImagePages(const QString& baseName, const QString& extension);

// Writes a page image as a file of 24 bits per pixel, single page, in the
// format of the setting (JPEG, BMP or TIFF); an existing file is replaced.
// The image is written under a temporary name in the same folder and takes
// its name only when whole, so a failure never leaves a half file or spoils
// the page stored before. False with the reason in `error` when it fails or
// the format is none of the three.
// `notice`, when given, tells whether another workstation saved over the
// page right after (SaveWholeFile), for the window to show.
bool WriteDocumentImage(const QImage& image, const QString& path, double imageFormat, QString* error = nullptr,
                        QString* notice = nullptr);

// Reads the first image of a file (a multi-page TIFF gives its first page);
// a null image with the reason in `error` when the file cannot be read.
QImage ReadDocumentImage(const QString& path, QString* error = nullptr);

// A quarter turn clockwise on a canvas that fits the turned image.
QImage RotateDocumentImage(const QImage& image);
