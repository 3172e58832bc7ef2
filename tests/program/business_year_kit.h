#pragma once
// The window-driving helpers the steps of the year share: events let run,
// windows opened from their menu keys and closed, controls found, buttons
// clicked, modal windows driven while their opener waits, focus events sent,
// messages checked, account codes read.
#include "control_element.h"
#include "business_year.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>

#include "archive/ArchiveReads.h"
#include "shell/Dispatcher.h"

namespace business_year {

// Lets queued events and deferred deletions run.
inline void LetEventsRun()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What then runs of the event queue: nothing, one pass, or LetEventsRun.
enum class Then { Nothing, OnePass, Settle };

// Runs the event queue as `then` says.
inline void Run(Then then)
{
    if (then == Then::OnePass) QCoreApplication::processEvents();
    if (then == Then::Settle) LetEventsRun();
}

// The control `name` of `w`; nullptr, and a failure, when there is none.
template <class T = QWidget>
T* Control(QWidget* w, const char* name)
{
    T* c = w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Element `index` of the control array `name` (grid rows, option groups).
template <class T = QWidget>
T* Element(QWidget* w, const char* name, int index)
{
    return testsupport::ControlElement<T>(w, name, index);
}

// The shown window of that class, wherever it lives; nullptr when none.
inline QWidget* ShownWindow(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible() && w->inherits("WorkWindow")) return w;
    return nullptr;
}

// The modeless window `name` of menu key `key`, opened and active.
template <class T = QWidget>
T* OpenFromMenu(const char* key, const char* name, Then then = Then::OnePass)
{
    EXPECT_TRUE(Dispatcher::Open(QLatin1String(key))) << key;
    auto* w = qobject_cast<T*>(Dispatcher::Instance(QLatin1String(name)));
    EXPECT_NE(w, nullptr) << name;
    if (w) {
        w->activateWindow();
        Run(then);
    }
    return w;
}

// Closes the window (when there is one) and lets what that queued run.
inline void CloseWindow(QWidget* w)
{
    if (w) w->close();
    LetEventsRun();
}

// Clicks the button `name` of `w` with the mouse.
inline void Click(QWidget* w, const char* name, Then then = Then::OnePass)
{
    auto* button = Control<QAbstractButton>(w, name);
    if (!button) return;
    QTest::mouseClick(button, Qt::LeftButton);
    Run(then);
}

// Clicks the button `name` of `w`, the focus given to it first; one pass.
inline void FocusAndClick(QWidget* w, const char* name)
{
    auto* button = Control<QAbstractButton>(w, name);
    if (!button) return;
    button->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// A window DriveModal's driving left open: a failure, or just closed.
enum class LeftOpen { Fails, Closed };

// Shows modal window `name` through `open`, drives it while the opener waits; false if never shown.
inline bool DriveModal(const QString& name, const std::function<void()>& open,
                       const std::function<void(QWidget*)>& drive, LeftOpen leftOpen = LeftOpen::Fails)
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = ShownWindow(name);
        if (!w) return;
        poll.stop();
        shown = true;
        QCoreApplication::processEvents();
        drive(w);
        if (QWidget* still = ShownWindow(name)) {
            if (leftOpen == LeftOpen::Fails) ADD_FAILURE() << name.toStdString() << " stayed open";
            still->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    LetEventsRun();
    return shown;
}

// A focus-in event for the field, as tabbing into it sends.
inline void SendFocusIn(QWidget* field)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(field, &in);
}

// A focus-out event for the field, as tabbing out of it sends.
inline void SendFocusOut(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Tabs into the field (focus events only), types over what it holds and tabs out.
inline void TypeBetweenFocusEvents(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    SendFocusIn(field);
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
    SendFocusOut(field);
}

// Puts the focus into the field as the operator does, types over what it
// holds and leaves it with Tab: the field's entry and exit handling run on
// real focus moves.
inline void TypeAndTab(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    LetEventsRun();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    LetEventsRun();
}

// No message was shown since `from` (the count before), or the test says which.
inline void ExpectNoMessageSince(const ScriptedMessages& messages, int from, const char* where)
{
    const QStringList shown = messages.Texts().mid(from);
    EXPECT_TRUE(shown.isEmpty()) << where << ": " << shown.join(QStringLiteral(" | ")).toStdString();
}

// The code of the account of that name in the current chart.
inline std::string AccountCodeOf(const QString& name)
{
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    EXPECT_TRUE(read.found()) << name.toStdString();
    return read.key;
}

// An amount in cents, rounded.
inline long long Cents(double amount) { return std::llround(amount * 100); }

}  // namespace business_year
