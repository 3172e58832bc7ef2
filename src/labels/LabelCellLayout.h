#pragma once
// Where the barcode and the text lines of one label go. The barcode keeps the
// size set on "Cod. barre" and the place its alignment gives it; the text
// takes the room the barcode leaves (above, below, left or right of it,
// a gap apart) where its block of lines fits whole, and in that room the
// place its own alignment gives it. Of the rooms where the text fits, the
// one that puts it nearest to where its alignment would put it in the
// whole label. Where the whole block fits in none of them, the empty lines
// at its ends are left out, as they print nothing. When the barcode does not
// fit in the label, or the text still fits in none of the rooms, the label
// is too small for both.
#include "labels/LabelPrint.h"

#include <QRectF>
#include <QSizeF>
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
    double lineHeight = 0;
    int textAlignment = 6;           // CellAlignment code
};

struct LabelCellLayout {
    bool fits = true;
    QRectF barcode;             // null when there is no barcode
    std::vector<QRectF> lines;  // the box of each line (the line is aligned in it);
                                // null for an empty line left out
};

LabelCellLayout LayOutLabelCell(const LabelCellContent& content);
