/*
 * Draws EAN-13 codes as images sized in twips at a given resolution. Both drawing calls check
 * their text first, then share one encoder that sets up zint, copies its bitmap and scales it.
 * They then compare the digits zint reports with the expected ones, so a mismatch yields an empty
 * result instead of a wrong barcode.
 */
#include "labels/LabelBarcode.h"
#include "platform/BarcodeLibrary.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <zint.h>

namespace label_barcode {
namespace {

// Owns one zint symbol and frees it on every return path. Copying is deleted because two owners
// would free the same symbol twice.
struct ZintSymbol {
    zint_symbol* symbol = ZBarcode_Create();
    ~ZintSymbol()
    {
        if (symbol) ZBarcode_Delete(symbol);
    }
    ZintSymbol() = default;
    ZintSymbol(const ZintSymbol&) = delete;
    ZintSymbol& operator=(const ZintSymbol&) = delete;
};

// Hands `data` to zint as an EAN-13 and draws the symbol at the settings'
// size; `digits` are the 13 digits zint encoded. Nothing when zint refuses.
DrawnBarcode Encode(const QString& data, const BarcodeSettings& settings, int dpi)
{
    DrawnBarcode drawn;
    ZintSymbol z;
    if (!z.symbol) return drawn;
    zint_symbol* s = z.symbol;
    s->symbology = BARCODE_EANX;
    s->show_hrt = settings.showNumber ? 1 : 0;
    s->scale = 1.0f;  // two pixels per module
    // At 1635 twips wide the limit is 1635 / 200 = 8, so a border of 20 is held to 8 and passed as
    // 16.
    s->whitespace_width = std::clamp(settings.borderWidth, 1, MaxBarcodeBorderWidth(settings.widthTwips)) * 2;
    s->whitespace_height = std::clamp(settings.borderHeight, 1, MaxBarcodeBorderHeight(settings.heightTwips));
    s->guard_descent = std::clamp(settings.notch, 0, 100) / 5.0f;
    const QByteArray bytes = data.toLatin1();
    const int status = ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                  int(bytes.size()), 0);
    // Statuses below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (status >= ZINT_ERROR || !s->bitmap || s->bitmap_width <= 0 || s->bitmap_height <= 0) return drawn;

    QImage raster(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
    const unsigned char* px = s->bitmap;
    for (int y = 0; y < s->bitmap_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(raster.scanLine(y));
        // The bitmap is packed RGB with no padding between rows, so px simply runs on from one row
        // to the next.
        for (int x = 0; x < s->bitmap_width; ++x, px += 3) line[x] = qRgb(px[0], px[1], px[2]);
    }
    // A twip is 1/1440 inch: 1635 twips at 600 dpi give 681 pixels.
    const int w = std::max(1, int(std::lround(settings.widthTwips / 1440.0 * dpi)));
    const int h = std::max(1, int(std::lround(settings.heightTwips / 1440.0 * dpi)));
    // Fast scaling picks existing pixels, so bar edges gain no blended greys.
    drawn.image = raster.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    drawn.image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    drawn.image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    drawn.data = data;
    drawn.digits = QString::fromUtf8(reinterpret_cast<const char*>(s->text)).left(13);
    return drawn;
}

}  // namespace
}  // namespace label_barcode

int MaxBarcodeBorderHeight(int heightTwips)
{
    // The floor of 1 keeps the upper bound from falling below the lower one in std::clamp, which
    // would be undefined.
    return std::max(1, heightTwips / 200);
}

int MaxBarcodeBorderWidth(int widthTwips)
{
    return std::max(1, widthTwips / 200);
}

DrawnBarcode DrawEan13(const QString& twelveDigits, const BarcodeSettings& settings, int dpi)
{
    using namespace label_barcode;
    DrawnBarcode drawn;
    const int check = Ean13CheckDigit(twelveDigits);
    if (check < 0) return drawn;
    drawn = Encode(twelveDigits, settings, dpi);
    // The thirteen digits zint encoded: the 12 given and its own check digit.
    if (drawn.digits.size() != 13 || drawn.digits.left(12) != twelveDigits || drawn.digits.at(12).digitValue() != check)
        return DrawnBarcode{};
    drawn.checkDigit = check;
    return drawn;
}

DrawnBarcode DrawArticleEan13(const QString& storedBarcode, const BarcodeSettings& settings, int dpi)
{
    using namespace label_barcode;
    if (!IsValidEan13(storedBarcode)) return DrawnBarcode{};
    DrawnBarcode drawn = Encode(storedBarcode, settings, dpi);
    // A failed encoding leaves the digits empty, so this comparison rejects it too.
    if (drawn.digits != storedBarcode) return DrawnBarcode{};
    drawn.checkDigit = storedBarcode.at(12).digitValue();
    return drawn;
}

QString BarcodesUnavailable()
{
    QString why;
    if (BarcodeLibraryLoaded(&why)) return QString();
    return QStringLiteral("I codici a barre non possono essere disegnati: la libreria zint non è disponibile (%1).")
        .arg(why);
}
