#pragma once
// A window on a screen smaller than the window: fitted, scrolled, followed
// by what it shows, and the wheel and the keys that scroll it.
#include <functional>

class QAbstractScrollArea;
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

// The area `area` (the work area, a window's own scroll area) follows the
// keyboard, scrolling the least, as far as its scroll bars go:
//  - a window opening in it shows its top-left (its title and first
//    controls), whatever control takes the first focus;
//  - a control that takes the focus and fits in the view is shown whole,
//    with its label when the label stands beside it (the label is what
//    the view gives up first when both do not fit);
//  - of a field wider than the view its text and cursor are shown (the
//    cursor as it moves), of a larger text its cursor, of a list its
//    current row, of another control its start;
//  - a key (not a modifier alone, not Alt+PageDown and its kin) for a
//    control the wheel or the bars scrolled out of view brings it back
//    first, as a control that takes the focus is shown.
// Set once, for the area's lifetime.
void KeepFocusInView(QAbstractScrollArea* area);

// The rules of the wheel and of the keys that scroll, for every window of
// the program; installed once by the program (and by the first working
// window, so that the tests' windows have them too):
//  - the wheel changes only what it aims at: over a list box, spin box or
//    other value control (slider, tab bar, calendar) that does not have the
//    focus it scrolls what contains the control (a window's own scroll
//    area, the work area) and changes no value; a value control changes by
//    the wheel once the operator has given it the focus; no control takes
//    the focus by the wheel;
//  - Alt+PageDown and Alt+PageUp scroll the area that holds the window
//    with the focus (the work area, a window's own scroll area) down and up
//    by most of what it shows, Alt+Shift+PageDown and Alt+Shift+PageUp
//    right and left, the focus staying where it is: what takes no focus
//    (totals, notes) is brought into view by them;
//  - the wheel only looks: what it scrolls (a list, a table, the sheet,
//    rows of fields) keeps the place the operator works at, and the next
//    key (not a modifier alone) brings that place back into view before it
//    acts there: the current cell of an item view (and the editor typing
//    in it), the line of rows of fields (KeyBringsLineBack), the control
//    with the focus in an area that follows the keyboard (KeepFocusInView).
void InstallScrollRules();

// Rows of fields that show a few lines of more and scroll under a bar of
// their own (the document's rows): while the line the operator was in is
// scrolled out of view the focus waits on `holder` (the rows' bar), and the
// next key calls `bringBack`, which scrolls the rows back to that line and
// answers its field, which takes the key; null when there is no line to go
// back to (the key goes to `holder` as it is). One per holder, for its
// lifetime; the rule works once InstallScrollRules is installed.
void KeyBringsLineBack(QWidget* holder, std::function<QWidget*()> bringBack);
