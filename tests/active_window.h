#pragma once
// Makes a window the application's active window at once, as the user's
// click on it does. QApplication::setActiveWindow does it, deprecated since
// Qt 6.5 for QWidget::activateWindow, which only asks the window system and
// is answered later (by the offscreen platform too); the tests need the
// window active before their next line, on Qt 6.4 as on 6.8.

#include <QApplication>
#include <QWidget>

namespace testsupport {

inline void SetActiveWindow(QWidget* window)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

}  // namespace testsupport
