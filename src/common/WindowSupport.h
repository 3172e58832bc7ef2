#pragma once
// Small helpers every window of the program uses when it loads.
#include <QCoreApplication>
#include <QPixmap>
#include <functional>

class QEvent;
class QObject;
class QFocusEvent;
class QWidget;

// The current window background (the main window's background copy); the
// main window sets it when the display parameters are applied.
void SetWindowBackgroundPicture(const QPixmap& picture);
QPixmap WindowBackgroundPicture();
// The same, painted by `paint` when first asked for (the start shows no
// window that takes it).
void SetWindowBackgroundPainter(std::function<QPixmap()> paint);
// Whether a background is set (painted or not yet).
bool HasWindowBackground();

// Places the window in the middle of its whole screen:
// PlaceWindow(window, WindowTop::ScreenCentre()).
void CentreOnScreen(QWidget* window);

// Where a window stands when it is placed. Its top: at a fraction of the
// free height (the height left below the window: 1/2 centres it, 1/8 is the
// usual place of the working windows), or at a fixed distance from the top,
// in twips. Its left edge: centred, or (AtLeft) at a fixed distance in
// twips. ScreenCentre: a window of its own in the middle of its whole screen
// (the start-up windows, the messages), where the others measure the free
// area of the screen, without the task bars.
struct WindowTop {
    static WindowTop Fraction(int divisor) { return {divisor, 0}; }
    static WindowTop Twips(int twips) { return {0, twips}; }
    static WindowTop ScreenCentre()
    {
        WindowTop top{2, 0};
        top.wholeScreen = true;
        return top;
    }
    WindowTop AtLeft(int leftTwips) const
    {
        WindowTop top = *this;
        top.leftTwips = leftTwips;
        return top;
    }
    int divisor = 0;  // 0: at `twips` from the top
    int twips = 0;
    int leftTwips = -1;  // -1: centred horizontally
    bool wholeScreen = false;
};

// Places a window where `top` says, in the main window's work area (the
// window being in an MDI frame) or in the free area (or the whole) of its
// screen. A window never goes above or left of the area.
void PlaceWindow(QWidget* window, WindowTop top);

// When WindowBackgroundStyle is above 0, the window takes the current
// window background as its picture.
void ApplyWindowBackground(QWidget* window);

// The field a window gives the focus to when it opens: the one the window
// chose itself (setFocus on a field before it is shown), else the first
// field in its tab order that takes the focus (text boxes, lists, check
// boxes...; a push button or a tab only when the window has nothing else).
// nullptr when nothing in the window takes the focus. Ask it before the
// window is first shown: showing it moves the focus by Qt's own rules.
QWidget* OpeningField(QWidget* window);

// Puts the focus into a window that has just been shown: on `field` (its
// OpeningField taken before the show) when given; otherwise, unless the
// focus is in one of the window's fields already, on OpeningField. A window
// inside the main window's MDI area would otherwise keep the focus on its
// frame or its first button, so that the help line and the search keys of
// its first field do nothing until a click.
void FocusOpeningField(QWidget* window, QWidget* field = nullptr);

// One application-wide event filter of type F (a QObject made with the
// application as its parent), installed on first use; the application must
// exist.
template <typename F>
F* ApplicationFilter()
{
    static F* filter = [] {
        auto* f = new F(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    return filter;
}

// The caption of a window of its own that has none: the application's title
// (ApplicationTitle), as the message window shows for an empty title. Applied
// by InstallWindowCaptions to every window of its own that is shown with an
// empty caption.
void InstallWindowCaptions();
// The first-show step of a window that is no WorkWindow (the dialogs of the
// start-up and the password): on the window's first showing only, the
// window background (when `background`) and the place `top` (PlaceWindow).
void FirstShow(QWidget* window, bool& shownOnce, bool background = true,
               WindowTop top = WindowTop::ScreenCentre());

// True when the focus event moves the focus between fields (not a window
// coming to the front or a popup closing).
bool IsFocusMove(const QFocusEvent* event);

// True when `event` is the focus arriving at (FocusIn) or leaving (FocusOut)
// a field by a move between fields (IsFocusMove).
bool IsFocusEnteredByMove(const QEvent* event);
bool IsFocusLeftByMove(const QEvent* event);

// A check of a field left (a look-up in the archives) that runs from the
// event loop, never inside a wait: a wait's processing of events (the lock
// wait's, SQLite's wait for another workstation's commit, a file's turn)
// lets the queued calls run, and there every engine call answers InWait
// (isam/vmx.h), which is no answer. RunCheckOutsideWaits runs `check` now
// when this thread is inside no wait, else once the wait is over (tried
// again every few milliseconds from the event loop, as long as `context`
// lives); QueueCheckOutsideWaits queues it first, as QTimer::singleShot(0,
// context, check) does. A check that met InWait all the same (a wait begun
// within it) runs itself again through RunCheckOutsideWaits.
void RunCheckOutsideWaits(QObject* context, std::function<void()> check);
void QueueCheckOutsideWaits(QObject* context, std::function<void()> check);

// The warning sound of a refused key or field.
void Beep();
// How many times Beep() has sounded since the program started: with
// ShownMessageCount, tells whether a step told the operator something.
int SoundedBeepCount();
// What Beep() sounds: `sound` instead of the system's beep (a test counts
// the beeps); an empty function gives the system's beep back.
void SetBeepSound(std::function<void()> sound);

// Screen conversions: twips (1440 per inch) and pixels of the screen.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
