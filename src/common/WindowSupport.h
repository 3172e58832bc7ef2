#pragma once
// Small helpers every window of the program uses when it loads.
#include <QPixmap>

class QFocusEvent;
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

// On the window's first showing only: the window background (when
// `background`) and the place in the middle of the screen.
void FirstShow(QWidget* window, bool& shownOnce, bool background = true);

// True when the focus event moves the focus between fields (not a window
// coming to the front or a popup closing).
bool IsFocusMove(const QFocusEvent* event);

// The warning sound of a refused key or field.
void Beep();

// Screen conversions: twips (1440 per inch) and pixels of the screen.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
