#pragma once
// The pictures of the main window, drawn at run time: the main window's
// background (Picture1), the three window backgrounds "Stile 1".."Stile 3"
// (Picture2..Picture4), the toolbar panel (Picture5) and the toolbar icons.
#include <QIcon>
#include <QLinearGradient>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The format of a picture made for the screen (asked on the window thread):
// one painted into an image on another thread is painted in it.
QImage::Format ScreenPictureFormat();
QPixmap MainBackgroundPicture(const QSize& size);
// The same picture painted into an image, on any thread.
QImage MainBackgroundImage(const QSize& size, QImage::Format format);
// The same painted over `picture`, at its size (a null picture stays null).
QImage MainBackgroundImage(QImage picture);
// Its sky alone, the gradient beneath everything else it shows (no text:
// drawn without reading any font).
QLinearGradient MainBackgroundSky(const QSize& size);
// style 1, 2 or 3; a null pixmap for any other value.
QPixmap WindowStylePicture(int style);
QPixmap ToolbarPanelPicture(const QSize& size);
// The icon of a toolbar button: a coloured tile with a short glyph.
QIcon ToolbarIcon(const QString& glyph, const QColor& colour);
// Its picture, painted into an image on any thread.
QImage ToolbarImage(const QString& glyph, const QColor& colour);
// The program's icon's picture, painted on any thread.
QImage ProductImage();
