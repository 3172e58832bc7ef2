#include "labels/LabelBarcode.h"

#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <zint.h>

namespace label_barcode {
namespace {

bool IsTwelveDigits(const QString& text)
{
    static const QRegularExpression twelve(QStringLiteral("^\\d{12}$"));
    return twelve.match(text).hasMatch();
}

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

}  // namespace
}  // namespace label_barcode

int MaxBarcodeBorderHeight(int heightTwips)
{
    return std::max(1, heightTwips / 200);
}

int MaxBarcodeBorderWidth(int widthTwips)
{
    return std::max(1, widthTwips / 200);
}

int Ean13CheckDigit(const QString& twelveDigits)
{
    if (!label_barcode::IsTwelveDigits(twelveDigits)) return -2;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int d = twelveDigits.at(i).digitValue();
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    return (10 - sum % 10) % 10;
}

DrawnBarcode DrawEan13(const QString& twelveDigits, const BarcodeSettings& settings, int dpi)
{
    using namespace label_barcode;
    DrawnBarcode drawn;
    const int check = Ean13CheckDigit(twelveDigits);
    if (check < 0) return drawn;

    ZintSymbol z;
    if (!z.symbol) return drawn;
    zint_symbol* s = z.symbol;
    s->symbology = BARCODE_EANX;
    s->show_hrt = settings.showNumber ? 1 : 0;
    s->scale = 1.0f;  // two pixels per module
    s->whitespace_width = std::clamp(settings.borderWidth, 1, MaxBarcodeBorderWidth(settings.widthTwips)) * 2;
    s->whitespace_height = std::clamp(settings.borderHeight, 1, MaxBarcodeBorderHeight(settings.heightTwips));
    s->guard_descent = std::clamp(settings.notch, 0, 100) / 5.0f;
    const QByteArray data = twelveDigits.toLatin1();
    const int status = ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data.constData()),
                                                  int(data.size()), 0);
    if (status >= ZINT_ERROR || !s->bitmap || s->bitmap_width <= 0 || s->bitmap_height <= 0) return drawn;

    // The thirteen digits zint encoded: the 12 given and its own check digit.
    const QString encoded = QString::fromUtf8(reinterpret_cast<const char*>(s->text)).left(13);
    if (encoded.size() != 13 || encoded.left(12) != twelveDigits || encoded.at(12).digitValue() != check)
        return drawn;

    QImage raster(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
    const unsigned char* px = s->bitmap;
    for (int y = 0; y < s->bitmap_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(raster.scanLine(y));
        for (int x = 0; x < s->bitmap_width; ++x, px += 3) line[x] = qRgb(px[0], px[1], px[2]);
    }
    const int w = std::max(1, int(std::lround(settings.widthTwips / 1440.0 * dpi)));
    const int h = std::max(1, int(std::lround(settings.heightTwips / 1440.0 * dpi)));
    drawn.image = raster.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    drawn.image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    drawn.image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    drawn.digits = encoded;
    drawn.checkDigit = check;
    return drawn;
}
