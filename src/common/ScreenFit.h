#pragma once
// A window of its own on a screen smaller than the window.
class QMdiArea;
class QWidget;

// A window of its own that would be larger than the free area of its screen
// (with room for the frame the desktop draws around it) is made to fit it:
// its content moves, as laid out, into a scroll area that fills the window,
// and the window takes the size the screen leaves; the content scrolls
// inside it. A window that fits is left as it is. Called before the window
// shows (the dispatcher's modal show) or from its show event (PlaceWindow,
// for a window of its own); once per window. True when the window was
// fitted.
bool FitIntoScreen(QWidget* window);

// The work area `area` follows the keyboard: a field or button of one of its
// windows that takes the focus while it stands outside the part of the area
// in view (the window reaching past it) is scrolled into view, as far as
// the area's scroll bars go. Set once, for the area's lifetime.
void KeepFocusInView(QMdiArea* area);
