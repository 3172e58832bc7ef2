#pragma once
// The wait for a lock that another workstation holds, shown to the operator.
//
// A registration that asks for a lock another workstation holds waits as
// long as the other keeps it. While it waits, the engine calls its wait hook
// between tries; the shell installs LockWaitTick and LockWaitEnded there (see
// shell/Startup.h, InstallLockWaitHook). From the first call the pointer is
// the hourglass; once one wait has lasted about a second
// (kLockWaitShownAfterMs) the small window LockWaitWindow says "In attesa:
// un'altra postazione sta registrando…", or what the one that waits told
// (common/LockWaitTold.h), with "&Annulla". Meanwhile the
// events are processed, so that the windows repaint and the wait window
// answers, but no window shown when the wait began takes a key, a click or a
// close: the registration that waits is on the stack. Every window opened
// since (the wait window; a message a timer shows, a dialog, their lists)
// and every popup takes its keys and clicks: the wait window is modal, and
// what opens over it keeps it waiting until answered
// (InputKeptFromEarlierWindows, common/StayAlive.h). "Annulla" (or Esc) gives the wait
// up: LockWaitTick answers false, the engine's wait answers that it was given
// up, and the registration stops with nothing written and nothing said, the
// window it came from keeping what was typed. When the wait ends (the lock
// granted or given up) the window closes by itself and the pointer comes
// back.
//
// While a wait processes events, the record engine refuses this thread's
// calls (VmxStat::InWait): a timer or a queued result that would read or
// write meanwhile never re-enters the registration that waits. A wait that
// begins inside the processing of another's events (a file's turn) waits
// without processing events of its own.
//
// "Annulla" is one answer: in the turn of the event loop in which the
// operator gave a wait up, every later wait of the same operation is given
// up at once, without a window (LockWaitTick answers false), and the
// windows add no "non è stata eseguita" of their own (ArchiveWaitGivenUp):
// the operator is left where he was, with what he typed. What the operator
// must still learn (a final print made but not recorded) is told.
#include <QDialog>

class QLabel;
class QPushButton;

constexpr int kLockWaitShownAfterMs = 1000;

class LockWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit LockWaitWindow(QWidget* parent = nullptr);

    static QString Text();  // "In attesa: un'altra postazione sta registrando…"
    // "In attesa: " and what is waited for (LockWaitTold).
    void setWaitedFor(const QString& what);

    QPushButton* cancelButton() const { return m_cancel; }
    // What the wait is for, when the waiter knows it better than Text().
    void setText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_shownOnce = false;
};

// One tick of a wait in progress, `elapsedMs` into it: false once the
// operator gave the wait up.
bool LockWaitTick(int elapsedMs);
// The same for a wait that knows what it waits for: the window says `text`.
bool LockWaitTick(int elapsedMs, const QString& text);
// The wait is over: the window closes, the pointer comes back.
void LockWaitEnded();
// The operator gave a wait up in this turn of the event loop (or
// NoteLockWaitGivenUp was called in it): the operation in progress stops
// without a word.
bool LockWaitGivenUpThisTurn();
// A wait of the operation in progress was given up (an engine status that
// says so, met by the archive layer): as after "Annulla", until the event
// loop turns again.
void NoteLockWaitGivenUp();
// True while a wait is in progress on the window's thread (from its first
// tick to its end, its window shown or not): what a timer would tell the
// operator then waits for the wait's end.
bool LockWaitInProgress();
// The window of the wait in progress, nullptr while none is shown.
LockWaitWindow* ShownLockWaitWindow();
