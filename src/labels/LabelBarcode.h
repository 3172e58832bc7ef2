#pragma once
// EAN-13 barcodes of the labels, drawn with zint. The sample code is 12
// digits; the thirteenth, the check digit, is computed here and verified
// against the one zint encodes. A text that is not exactly 12 digits gives no
// barcode (check value -2). An article's barcode is drawn only as it is
// stored: 13 digits with the right check digit, encoded unchanged.
#include "warehouse/ArticleBarcode.h"

#include <QImage>
#include <QString>

// The settings of a barcode, as the "Cod. barre" tab holds them.
struct BarcodeSettings {
    int heightTwips = 855;   // 735..3855
    int widthTwips = 1635;   // 1665..8115 on the tab
    int borderHeight = 1;    // quiet zone above and below, 1..MaxBorderHeight
    int borderWidth = 1;     // quiet zone left and right, 1..MaxBorderWidth
    int notch = 25;          // how far the guard bars run below the others
    bool showNumber = true;  // the digits under the bars
};

// The largest border height and width the drawing allows at a size.
int MaxBarcodeBorderHeight(int heightTwips);
int MaxBarcodeBorderWidth(int widthTwips);

struct DrawnBarcode {
    QImage image;       // null when nothing could be drawn
    QString data;       // the text handed to zint (empty when none)
    QString digits;     // the 13 digits zint encoded (empty when none)
    int checkDigit = -2;  // as Ean13CheckDigit; -2 when nothing was drawn
    bool valid() const { return !image.isNull(); }
};

// Draws the EAN-13 barcode of `twelveDigits` at the settings' size (the
// image is `dpi` dots per inch). Nothing is drawn when the text is not 12
// digits, when zint refuses it, or when the check digit zint encodes differs
// from the one computed here.
DrawnBarcode DrawEan13(const QString& twelveDigits, const BarcodeSettings& settings, int dpi = 600);

// Draws an article's stored barcode: only a barcode of 13 digits with the
// right check digit, handed to zint whole, and only when the 13 digits zint
// encodes are the stored ones. Anything else draws nothing.
DrawnBarcode DrawArticleEan13(const QString& storedBarcode, const BarcodeSettings& settings, int dpi = 600);

// Empty when barcodes can be drawn; otherwise, in Italian, why none can (zint,
// loaded at the first barcode, is missing).
QString BarcodesUnavailable();
