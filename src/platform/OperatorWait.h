#pragma once
// No hourglass over a window that waits for the operator. A long operation
// puts the wait cursor over the program (QApplication's override cursor);
// when it stops to ask something (a message, a question, the printer
// choice, a file name, the preview), the cursors in force are lifted while
// the operator answers and put back, in their order, when the answer is
// given, so the operation goes on under its hourglass.
//
// The shared message responder and the print dialogs' openers hold one of
// these while they wait; a window needs nothing of its own for it.
#include <QCursor>
#include <QList>
#include <QString>

class HourglassLifted {
public:
    HourglassLifted();
    ~HourglassLifted();
    HourglassLifted(const HourglassLifted&) = delete;
    HourglassLifted& operator=(const HourglassLifted&) = delete;

private:
    QList<QCursor> m_lifted;  // the innermost first
};

// A step that waits on the operator (a modal window, a file dialog, the
// preview, the printer choice), the print system, another workstation (a
// set's turn, the log's turn) or another thread: never taken while this
// process holds a lock or a write group, or whoever waits for that lock
// waits on it too. Each such step calls this first, with what it is: the
// engine's watch is told (VmxNoteWork, isam/vmx.h), and the tests fail
// "WORK UNDER A LOCK" wherever one runs under a lock. Nothing else is done.
void NoteWaitingStep(const QString& what);

// While one lives, the steps of the thread it was made on are not noted: a
// thread beside the windows that no one waits for (the follow of a job
// beside the windows) holds no lock and holds no holder up.
class WaitedForByNoOne {
public:
    WaitedForByNoOne();
    ~WaitedForByNoOne();
    WaitedForByNoOne(const WaitedForByNoOne&) = delete;
    WaitedForByNoOne& operator=(const WaitedForByNoOne&) = delete;
};
