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
