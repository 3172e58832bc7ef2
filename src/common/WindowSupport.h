#pragma once
// Small helpers every window of the program uses when it loads.
#include <QPixmap>

class QWidget;

// The current window background (the main window's background copy); the
// main window sets it when the display parameters are applied.
void SetWindowBackgroundPicture(const QPixmap& picture);
QPixmap WindowBackgroundPicture();

// Places the window in the middle of its screen.
void CentreOnScreen(QWidget* window);

// When WindowBackgroundStyle is above 0, the window takes the current
// window background as its picture.
void ApplyWindowBackground(QWidget* window);

// Screen conversions: twips (1440 per inch) and pixels of the screen.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
