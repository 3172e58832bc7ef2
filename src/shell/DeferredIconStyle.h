#pragma once
// The program's style: the toolkit's own, whose standard icons (the menu
// bar's overflow arrow, the pictures of the message boxes and file
// dialogs…) are made when first drawn or measured, not when asked for.
// Making one reads its image file, and the first image file read loads
// every image format plugin of the toolkit with its libraries: the main
// window asks for the overflow arrow as its menu bar is made, and seldom
// shows it. The toolbar's overflow arrow, which the main window shows as
// it first paints on a screen too narrow for the whole toolbar, is read
// from the toolkit's own pictures without the plugins where the toolkit
// makes it from them (Qt before 6.5, Debian 12's): the start loads none of
// them there.
#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
public:
    DeferredIconStyle();
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// The toolkit's image format plugins, with the libraries they pull in
// (TIFF, WebP, JPEG…), loaded on a thread of the toolkit's pool: the first
// image file read anywhere loads them all. Loaded there, the read finds
// them ready (or waits for the load under way, never loading them twice).
// The start does not ask for it: it reads no image file.
void LoadImageFormatsBeside();
// Waits, for at most a few seconds, for that load to end: called before the
// program ends without leaving the toolkit's event loop, which would take
// the libraries away from under the thread.
void WaitImageFormatsBeside();
