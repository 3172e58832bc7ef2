/*
 * Paints the shell's pictures with QPainter from gradients, lines and text, reading no image file.
 * The functions returning QImage hold the drawing that can run on any thread;
 * MainBackgroundPicture and ToolbarIcon convert their results to pixmaps, which belongs on the
 * window thread. The main background is built in layers: sky, translucent bands, then the title
 * over its shadow. Nothing is cached, so each call paints afresh.
 */
#include "shell/ShellPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QImage::Format ScreenPictureFormat()
{
    // A one-pixel pixmap turned into an image shows which format the platform uses; this needs the
    // running application.
    return QPixmap(1, 1).toImage().format();
}

QLinearGradient MainBackgroundSky(const QSize& size)
{
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(34, 74, 122));
    sky.setColorAt(0.55, QColor(66, 120, 170));
    sky.setColorAt(1.0, QColor(150, 190, 215));
    return sky;
}

QImage MainBackgroundImage(const QSize& size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    // The new image's pixels are uninitialised; the opaque sky fill overwrites them all.
    return MainBackgroundImage(QImage(size, format));
}

QImage MainBackgroundImage(QImage picture)
{
    if (picture.isNull())
        return picture;
    const QSize size = picture.size();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(picture.rect(), MainBackgroundSky(size));

    // Soft bands across the lower part.
    for (int i = 0; i < 3; ++i) {
        QPainterPath band;
        const double h = size.height();
        const double w = size.width();
        // At height 300 the bands start at 210, 234 and 258 on the left edge.
        band.moveTo(0, h * (0.70 + 0.08 * i));
        band.cubicTo(w * 0.3, h * (0.58 + 0.08 * i), w * 0.65, h * (0.86 + 0.05 * i), w,
                     h * (0.66 + 0.09 * i));
        band.lineTo(w, h);
        band.lineTo(0, h);
        band.closeSubpath();
        // Alpha rises 22, 32, 42, and overlapping bands lighten further.
        p.fillPath(band, QColor(255, 255, 255, 22 + 10 * i));
    }

    QFont title(QStringLiteral("Liberation Sans"));
    // Height 300 gives 33 pixels; below 216 the size stays at 24.
    title.setPixelSize(qMax(24, size.height() / 9));
    title.setBold(true);
    p.setFont(title);
    const QRect box = picture.rect().adjusted(0, 0, -size.width() / 24, -size.height() / 14);
    // The shadow goes first so that the white text covers it.
    p.setPen(QColor(0, 0, 0, 60));
    p.drawText(box.translated(2, 2), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Zundo 8"));
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(box, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Zundo 8"));
    // The painter must let go of the image before it is returned.
    p.end();
    return picture;
}

QPixmap MainBackgroundPicture(const QSize& size)
{
    return QPixmap::fromImage(MainBackgroundImage(size, ScreenPictureFormat()));
}

QPixmap WindowStylePicture(int style)
{
    // With other values gone, the default case below means style 3.
    if (style < 1 || style > 3)
        return QPixmap();
    QPixmap picture(256, 256);
    QPainter p(&picture);
    switch (style) {
    case 1: {  // warm paper
        picture.fill(QColor(240, 236, 224));
        p.setPen(QColor(232, 226, 210));
        for (int y = 0; y < 256; y += 4)
            p.drawLine(0, y, 255, y);
        break;
    }
    case 2: {  // light blue
        QLinearGradient g(0, 0, 0, 256);
        // Equal colours at both ends let the picture repeat vertically without a seam.
        g.setColorAt(0, QColor(228, 238, 248));
        g.setColorAt(0.5, QColor(214, 228, 244));
        g.setColorAt(1, QColor(228, 238, 248));
        p.fillRect(picture.rect(), g);
        break;
    }
    default: {  // grey linen
        picture.fill(QColor(230, 230, 230));
        p.setPen(QColor(220, 220, 220));
        // Starting at -256 lets the diagonals reach the lower left corner.
        for (int i = -256; i < 256; i += 6)
            p.drawLine(i, 0, i + 256, 256);
        break;
    }
    }
    return picture;
}

QPixmap ToolbarPanelPicture(const QSize& size)
{
    if (size.isEmpty())
        return QPixmap();
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(214, 222, 232));
    p.fillRect(picture.rect(), g);
    p.setPen(QColor(180, 188, 200));
    p.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    return picture;
}

QImage ToolbarImage(const QString& glyph, const QColor& colour)
{
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Clears the uninitialised pixels, so the corners outside the rounded tile stay transparent.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(140), 2));
    p.setBrush(g);
    // The 2-pixel outline straddles this edge, covering 2 to 62, so it isn't clipped.
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    // Three or more characters take the smaller size to fit the tile; "Z8" gets 26.
    font.setPixelSize(glyph.size() > 2 ? 20 : 26);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, glyph);
    p.end();
    return picture;
}

QIcon ToolbarIcon(const QString& glyph, const QColor& colour)
{
    return QIcon(QPixmap::fromImage(ToolbarImage(glyph, colour)));
}

QImage ProductImage()
{
    return ToolbarImage(QStringLiteral("Z8"), QColor(34, 74, 122));
}
