#pragma once
// The wheel turned as the screen turns it: each notch a spontaneous wheel
// event handed to the window under the pointer, which Qt passes on from the
// widget under the pointer to its parents (an event sent with sendEvent
// would be the program's own, which Qt neither passes on nor focuses by).
#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace testsupport {

// Turns the wheel by `notches` (up when positive) with the pointer held at
// `at` in the window `top`.
inline void TurnWheel(QWidget* top, QPoint at, int notches)
{
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent wheel(QPointF(at), QPointF(top->mapToGlobal(at)), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(top->windowHandle(), &wheel);
        for (int k = 0; k < 4; ++k)
            QCoreApplication::processEvents();
    }
}

// The same with the pointer over the middle of `target`.
inline void TurnWheelOver(QWidget* target, int notches)
{
    QWidget* top = target->window();
    TurnWheel(top, target->mapTo(top, target->rect().center()), notches);
}

}  // namespace testsupport
