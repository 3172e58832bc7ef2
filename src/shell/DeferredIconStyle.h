#pragma once
// The program's style: the toolkit's own, whose standard icons (the menu
// bar's overflow arrow, the pictures of the message boxes and file
// dialogs…) are made when first drawn or measured, not when asked for.
// Making one reads its image file, and the first image file read loads
// every image format plugin of the toolkit with its libraries: the main
// window asks for the overflow arrow as its menu bar is made, and seldom
// shows it.
#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
public:
    DeferredIconStyle();
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// The toolkit's image format plugins, with the libraries they pull in
// (TIFF, WebP, JPEG…), loaded on a thread of the toolkit's pool while the
// start-up goes on: the first image file read anywhere loads them all, and
// on a screen too narrow for the whole toolbar its overflow arrow is read
// as the main window first shows. Loaded there, the read finds them ready
// (or waits for the load under way, never loading them twice).
void LoadImageFormatsBeside();
// Waits, for at most a few seconds, for that load to end: called before the
// program ends without leaving the toolkit's event loop, which would take
// the libraries away from under the thread.
void WaitImageFormatsBeside();
