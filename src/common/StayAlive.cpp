#include "common/StayAlive.h"

#include "common/WindowKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kStayAliveEveryMs = 50;
constexpr int kBesideTickMs = 100;

// The top-level widget a key or click goes to: the widget's own window,
// or the one whose platform window the event reached first; nullptr for a
// platform window of no widget.
QWidget* WindowOf(QObject* receiver)
{
    if (auto* w = qobject_cast<QWidget*>(receiver)) return w->window();
    if (auto* h = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == h) return top;
    }
    return nullptr;
}

struct WorkingState {
    int depth = 0;
    bool processing = false;
    std::unique_ptr<InputKeptFromEarlierWindows> filter;
    std::optional<WaitCursor> cursor;
    QElapsedTimer sinceEvents;
};

WorkingState& State()
{
    static WorkingState state;
    return state;
}

bool OnWindowThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

}  // namespace

InputKeptFromEarlierWindows::InputKeptFromEarlierWindows()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() != Qt::Popup)
            m_earlier.emplace_back(top);
    if (qApp) qApp->installEventFilter(this);
}

InputKeptFromEarlierWindows::~InputKeptFromEarlierWindows()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool InputKeptFromEarlierWindows::Drops(QObject* receiver) const
{
    // While a popup is open, Qt hands it every key and click (a click
    // outside it closes it) whatever platform window they reached: those
    // pass, and what the popup's widgets then get passes as a popup's.
    if (QApplication::activePopupWidget() && qobject_cast<QWindow*>(receiver)) return false;
    QWidget* window = WindowOf(receiver);
    if (!window || window->windowType() == Qt::Popup) return false;
    for (const QPointer<QWidget>& earlier : m_earlier)
        if (earlier == window) return true;
    return false;
}

bool InputKeptFromEarlierWindows::eventFilter(QObject* receiver, QEvent* event)
{
    return IsOperatorInput(event) && Drops(receiver);
}

bool IsOperatorInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        return event->spontaneous();  // the window manager's close button
    default:
        return false;
    }
}

AliveWhileWorking::AliveWhileWorking()
{
    WorkingState& st = State();
    if (st.depth++ > 0 || !OnWindowThread()) return;
    st.filter = std::make_unique<InputKeptFromEarlierWindows>();
    st.cursor.emplace();
    st.sinceEvents.start();
}

AliveWhileWorking::~AliveWhileWorking()
{
    WorkingState& st = State();
    if (--st.depth > 0) return;
    st.filter.reset();
    st.cursor.reset();
}

bool StayAlive(bool now)
{
    WorkingState& st = State();
    if (st.depth == 0 || !st.filter || !OnWindowThread()) return false;
    if (st.processing) return true;
    if (!now && st.sinceEvents.isValid() && st.sinceEvents.elapsed() < kStayAliveEveryMs) return true;
    st.processing = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    st.processing = false;
    st.sinceEvents.restart();
    return true;
}

bool RunsBeside()
{
    const WorkingState& st = State();
    return st.depth != 0 && !st.processing && st.filter && OnWindowThread();
}

bool WorkingNow()
{
    return State().depth != 0 && OnWindowThread();
}

void RunBeside(const std::function<void()>& step, const std::function<void()>& whileWaiting)
{
    if (!RunsBeside()) {
        step();
        return;
    }
    WorkingState& st = State();
    // The step's end is handed back through `finished` alone (what the
    // step did, and `failure`, are seen by whoever reads it true); the
    // loop is woken by a counter of the system that the window's thread
    // watches, so that no object of the toolkit passes between the threads.
    // Without the counter the tick finds the end.
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kBesideTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (whileWaiting) whileWaiting();
        if (finished.load()) loop.quit();
    });
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::optional<QSocketNotifier> woken;
    if (wake >= 0) {
        woken.emplace(wake, QSocketNotifier::Read);
        QObject::connect(&*woken, &QSocketNotifier::activated, &loop, [&] {
            eventfd_t count = 0;
            ::eventfd_read(wake, &count);
            if (finished.load()) loop.quit();
        });
    }
    std::thread worker([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        if (wake >= 0) ::eventfd_write(wake, 1);
    });
    tick.start();
    st.processing = true;
    if (!finished.load()) loop.exec();
    st.processing = false;
    tick.stop();
    worker.join();
    woken.reset();
    if (wake >= 0) ::close(wake);
    st.sinceEvents.restart();
    if (failure) std::rethrow_exception(failure);
}

ButtonsDisabledWhileWorking::ButtonsDisabledWhileWorking(QWidget* window) : m_window(window)
{
    if (!window) return;
    // A focused widget that is disabled hands the focus to the next one,
    // which would take it as if the operator had moved there (a date field
    // clears itself on entry): the button that has it lets it go first, and
    // takes it back afterwards.
    QWidget* focus = window->focusWidget();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isEnabled()) {
            if (button == focus) {
                m_focus = button;
                button->clearFocus();
            }
            button->setEnabled(false);
            m_disabled.emplace_back(button);
        }
}

ButtonsDisabledWhileWorking::~ButtonsDisabledWhileWorking()
{
    for (const QPointer<QWidget>& button : m_disabled)
        if (button) button->setEnabled(true);
    if (m_focus && m_window && !m_window->focusWidget() && m_focus->isEnabled())
        m_focus->setFocus(Qt::OtherFocusReason);
}
