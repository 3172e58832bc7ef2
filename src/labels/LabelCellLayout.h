#pragma once
// Where the barcode and the text lines of one label go. The barcode keeps the
// size set on "Cod. barre" and the place its alignment gives it; the text
// takes the room the barcode leaves (above, below, left or right of it,
// a gap apart) where its block of lines fits whole, and in that room the
// place its own alignment gives it. Of the rooms where the text fits, the
// one that puts it nearest to where its alignment would put it in the
// whole label.
//
// A line wider than its room is wrapped inside it, as a table cell wraps it:
// at blanks, and a word wider than the room where it must. The text goes
// first where it takes no more lines than across the whole label; where it
// fits in no such room, without the empty lines at its ends (they print
// nothing); then in a room where it wraps into more lines, whole and then
// without those empty lines. When the barcode does not fit in the label, or
// the text still fits in none of the rooms, the label is too small for both;
// a label without a barcode is too small when its text, wrapped and without
// the empty lines at its ends, is taller than the label.
#include "labels/LabelPrint.h"

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <vector>

// Where something of `size` starts in a room from `start` of `room`, by a
// horizontal alignment; AlignedTop the same, by a vertical one.
double AlignedStart(double start, double room, double size, PrintAlign align);
double AlignedTop(double top, double room, double size, CellAlignment::Vertical v);

// The gap kept between the barcode and the text, millimetres.
inline constexpr double kLabelBarcodeGapMm = 1.0;

// What one label holds, in millimetres on the page.
struct LabelCellContent {
    QRectF room;                     // the label less its padding
    QSizeF barcode;                  // empty: no barcode
    int barcodeAlignment = 0;        // CellAlignment code
    std::vector<double> lineWidths;  // the width of each line, empty ones 0;
                                     // none when no line is printed
    // When set, the lines as they print in a room of a width (each line's
    // width, empty ones 0): the text is wrapped to each room tried, and
    // lineWidths is not read.
    std::function<std::vector<double>(double width)> wrap;
    double lineHeight = 0;
    int textAlignment = 6;           // CellAlignment code
};

struct LabelCellLayout {
    bool fits = true;
    QRectF barcode;             // null when there is no barcode
    std::vector<QRectF> lines;  // the box of each line (the line is aligned in it);
                                // null for an empty line left out
    double textWidth = 0;       // the width of the room the text was wrapped to
};

LabelCellLayout LayOutLabelCell(const LabelCellContent& content);

// The lines of a text as they print in a room `width` wide: each line of
// `lines` (an empty one stays one empty line) broken at the last blank
// before the room's edge, the blanks at the break left out; a word wider
// than the room is broken at the last character that fits (one at least).
// `measure` gives the width of a text. A width of 0 or less leaves the
// lines as they are.
QStringList WrapLabelLines(const QStringList& lines, double width, const std::function<double(const QString&)>& measure);
