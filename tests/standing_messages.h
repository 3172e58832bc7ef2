#pragma once
// Messages answered as the operator answers them on a desktop: the program's
// own message window (MESSAGG) stands, modal, in front of the window that
// showed it, and is answered with Enter (its default button) only once it
// stands. Whatever the test sent before the message came (a click's press)
// is then still on its way, and what it sends while the message stands (the
// click's release, through the window system) is blocked by the message, as
// a desktop blocks it.
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

#include "common/MessageWindow.h"
#include "common/Messages.h"

namespace testsupport {

class StandingMessages {
public:
    StandingMessages() : m_previous(CurrentMessageResponder())
    {
        SetMessageResponder([this](const QString& text, int style, const QString& title) {
            m_texts << text;
            auto* poll = new QTimer;
            poll->setInterval(5);
            QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
                auto* window = qobject_cast<MESSAGG*>(QApplication::activeModalWidget());
                if (!window || !window->isVisible())
                    return;
                poll->stop();
                poll->deleteLater();
                if (m_whileStanding)
                    std::exchange(m_whileStanding, {})();
                QTest::keyClick(window, Qt::Key_Return);
            });
            poll->start();
            // The window in front before the message gets the keyboard back
            // when the message closes, as the desktop gives it back.
            const QPointer<QWidget> active = QApplication::activeWindow();
            const int result = ShowMessageWindow(text, style, title);
            if (active && active->isVisible())
                active->activateWindow();
            return result;
        });
    }
    ~StandingMessages() { SetMessageResponder(m_previous); }
    StandingMessages(const StandingMessages&) = delete;
    StandingMessages& operator=(const StandingMessages&) = delete;

    // Runs once, while the next message stands.
    void WhileStanding(std::function<void()> step) { m_whileStanding = std::move(step); }

    QStringList Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }

private:
    MessageResponder m_previous;
    QStringList m_texts;
    std::function<void()> m_whileStanding;
};

// A click on `widget` (at `point` of it, by default its centre) as a
// desktop delivers it, through the window system: the press, then the
// release while the message the press brought stands (blocked by it) when
// one comes, else right after the press.
inline void DesktopClick(StandingMessages& messages, QWidget* widget, std::optional<QPoint> point = std::nullopt)
{
    const QPointer<QWindow> window = widget->window()->windowHandle();
    const QPoint at = widget->mapTo(widget->window(), point.value_or(widget->rect().center()));
    bool released = false;
    messages.WhileStanding([&] {
        released = true;
        if (window)
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    });
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    if (!released) {
        messages.WhileStanding({});
        if (window)
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    }
}

}  // namespace testsupport
