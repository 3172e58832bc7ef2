#pragma once
// The facsimile print of a written invoice communication file: the file read
// back line by line, the opening page, the frontispiece from record B, one
// page per D record (two for an issued-credit-note record with a tenth row)
// and the totals page from record E. Each page is the picture of the form's
// page at the sheet's corner with the record's values written over it at
// whole-millimetre positions in a fixed-pitch font.
//
// No Qt Widgets: the window shows the messages and the print window.
#include "print/PrintSurface.h"

#include <QImage>
#include <QString>
#include <vector>

// ------------------------------------------------------------ reading

struct CommunicationFileLines {
    bool exists = false;          // a file was found at the path
    std::vector<QString> lines;   // the records without their line ends
    QString error;                // a read failure, empty when read whole
};

// Reads the file as Windows-1252 text, one line per record; lines end with
// CR LF (a lone CR or LF also ends a line).
CommunicationFileLines ReadCommunicationFileLines(const QString& path);

// The first record is a supply header: "NSP00" at 16-20 and "F10" at 530-532.
bool CommunicationHeaderValid(const QString& firstLine);

// ------------------------------------------------------ layout routines

// A code over its 16 boxes: each character followed by 2, 2, 1, 1, 2, 1, 2,
// 2, 2, 1, 1, 2, 2, 1, 2 blanks; a missing character still has its blanks.
QString SpreadCodeOverBoxes(const QString& text);
// A date of eight digits (ddmmyyyy) over its boxes: dd, 4 blanks, mm, 4
// blanks, yyyy; the narrow form has 3 blanks.
QString SpreadDateOverBoxes(const QString& text);
QString SpreadDateOverNarrowBoxes(const QString& text);
// The module number over its eight boxes: 2, 2, 1, 1, 2, 1, 2 blanks.
QString SpreadModuleNumber(const QString& text);

// ---------------------------------------------------------------- pages

// The picture of a page of the form, by its number: 1 the opening page, 2
// the frontispiece, 6 FE, 7 FR, 8 NE, 9 NE second page, 10 NR, 11 DF, 12 FN,
// 13 SE, 15 TA (992 x 1403 pixels); a null image for any other number.
QImage CommunicationPagePicture(int index);

// Draws a page picture at the sheet's corner, 77% of its size at 96 dpi.
void DrawCommunicationPicture(PrintSurface& surface, int index);

// The pages of one record, on the surface's current (empty) page; each ends
// its last page with a new page, except the totals page.
void PrintFrontispiecePage(PrintSurface& surface, const QString& record);
void PrintQuadroFE(PrintSurface& surface, const QString& record);
void PrintQuadroFR(PrintSurface& surface, const QString& record);
void PrintQuadroNE(PrintSurface& surface, const QString& record);
void PrintQuadroNR(PrintSurface& surface, const QString& record);
void PrintQuadroDF(PrintSurface& surface, const QString& record);
void PrintQuadroFN(PrintSurface& surface, const QString& record);
void PrintQuadroSE(PrintSurface& surface, const QString& record);
void PrintQuadroTA(PrintSurface& surface, const QString& record);

// ------------------------------------------------------------- the print

struct CommunicationPrintOutcome {
    enum Kind {
        Nothing,    // empty path or no file: nothing shown
        Invalid,    // a message (style 48, empty title), no document ended
        Failure,    // a read failure: beep, message titled "Errore"
        Composed,   // the document is composed and ended
    };
    Kind kind = Nothing;
    QString message;
};

// Composes the whole facsimile of the file at `path` on the surface: checks
// the supply header and record B, starts the document (portrait, margins 0,
// "COURIER NEW" 9 points) with the preview switch as given, prints every
// page and ends the document (without the preview it goes to the printer).
CommunicationPrintOutcome ComposeCommunicationPrint(PrintSurface& surface, const QString& path, bool preview);
