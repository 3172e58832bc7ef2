#pragma once
// A window that stays alive while a long operation runs on its thread.
//
// An operation that may run for more than a second or two (a rebuild of
// archives, a compaction, a copy of a company, a walk over a year's records)
// holds an `AliveWhileWorking` for its whole length. Meanwhile the hourglass
// shows and no window that was shown when the work began takes a key, a
// click or a close (they are dropped, not kept for afterwards), but the
// windows repaint and the timers run; every window opened after the work
// began (a message or question of the operation or of a timer, a print
// dialog, a file dialog, the wait for another workstation's lock) and every
// popup (a drop-down or completion list, a menu) takes its keys and clicks as
// usual (InputKeptFromEarlierWindows). Inside it the operation
//  - calls `StayAlive()` between its records or steps: the events are
//    processed when some twentieth of a second has passed since the last
//    time, so that a bar set just before shows at once;
//  - runs a single long call that touches no window and no shared buffer (an
//    engine call on closed archives, which takes seconds on a large file)
//    through `RunBeside`: the call runs on a thread of its own while the
//    window's thread turns its event loop, and RunBeside answers once it has
//    ended. `whileWaiting` is called on the window's thread every tenth of a
//    second meanwhile (to move a bar).
// Outside such a scope (a test without windows, a tool) StayAlive does
// nothing and RunBeside runs the call in place. Scopes nest; events are never
// processed from inside the processing of events.
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QEvent;
class QWidget;

class AliveWhileWorking {
public:
    AliveWhileWorking();
    ~AliveWhileWorking();
    AliveWhileWorking(const AliveWhileWorking&) = delete;
    AliveWhileWorking& operator=(const AliveWhileWorking&) = delete;
};

// Processes the pending events when an AliveWhileWorking is held and enough
// time has passed since the last time (or at once with `now`). True when
// such a scope is held on this thread (whether or not events were processed
// this time).
bool StayAlive(bool now = false);

// Runs `step` beside the window's thread while an AliveWhileWorking is held
// (see above), in place otherwise; answers when it has ended.
void RunBeside(const std::function<void()>& step, const std::function<void()>& whileWaiting = {});

// True when RunBeside, called now, would run its step on a thread of its own
// (an AliveWhileWorking held on this thread, outside the processing of
// events); false when it would run it in place, so that a step that counts
// its work reports it itself.
bool RunsBeside();

// True while an AliveWhileWorking is held on the window's thread: what a
// timer would tell the operator then waits for the operation's end.
bool WorkingNow();

// True for the events by which the operator acts on a window: keys, mouse
// buttons, the wheel, touches, a context menu, input methods, and the window
// manager's close.
bool IsOperatorInput(const QEvent* event);

// Keeps the operator's keys, clicks and closes (IsOperatorInput) away from
// the top-level windows shown when it was made (the window that works, the
// main window and every window behind), for its life. It knows no other
// window: every window opened afterwards (a message or question, whoever
// opens it; a dialog and its lists; the wait window) and every popup (a
// drop-down list, a completion list, a menu, whenever made) takes its input,
// and while a popup is open nothing that reaches a platform window is
// dropped (Qt hands it to the popup, which holds the keyboard and the mouse
// and closes on a click outside it). A long
// operation and a wait for another workstation hold one each; nothing they
// or a timer open meanwhile is left deaf.
class InputKeptFromEarlierWindows : public QObject {
public:
    InputKeptFromEarlierWindows();
    ~InputKeptFromEarlierWindows() override;
    InputKeptFromEarlierWindows(const InputKeptFromEarlierWindows&) = delete;
    InputKeptFromEarlierWindows& operator=(const InputKeptFromEarlierWindows&) = delete;

    bool eventFilter(QObject* receiver, QEvent* event) override;
    // Whether the operator's input to `receiver` is dropped now.
    bool Drops(QObject* receiver) const;

private:
    std::vector<QPointer<QWidget>> m_earlier;
};

// The buttons of `window` (push buttons, check boxes, options) that are
// enabled, shown disabled for the life of the object: a long operation
// holds it beside its AliveWhileWorking, so that what takes no click
// meanwhile does not look as if it did. They are enabled again afterwards
// (those still there), and the one that had the focus takes it back; the
// focus moves nowhere else meanwhile.
class ButtonsDisabledWhileWorking {
public:
    explicit ButtonsDisabledWhileWorking(QWidget* window);
    ~ButtonsDisabledWhileWorking();
    ButtonsDisabledWhileWorking(const ButtonsDisabledWhileWorking&) = delete;
    ButtonsDisabledWhileWorking& operator=(const ButtonsDisabledWhileWorking&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;  // the button that had the focus
    std::vector<QPointer<QWidget>> m_disabled;
};
