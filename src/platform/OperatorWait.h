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

class HourglassLifted {
public:
    HourglassLifted();
    ~HourglassLifted();
    HourglassLifted(const HourglassLifted&) = delete;
    HourglassLifted& operator=(const HourglassLifted&) = delete;

private:
    QList<QCursor> m_lifted;  // the innermost first
};
