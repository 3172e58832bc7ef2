// A window kept alive while a long step runs: the timers turn, the window's
// thread never goes long without turning its event loop, the step runs
// beside the window's thread, no window that was there takes a key or a
// click meanwhile while a question the step opens does, and so does every
// window opened meanwhile and every popup (a drop-down list); outside the
// scope everything runs in place and the input goes through again. The same
// for a wait for another workstation: a message a timer shows over the wait
// window takes its click, and the wait goes on once it is answered. Run
// offscreen and, by the CTest test common_input_xvfb, under Xvfb on the X11
// platform.
#include <gtest/gtest.h>

#include "common/LockWaitWindow.h"
#include "common/StayAlive.h"
#include "event_loop_gaps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The longest the window's thread may go without turning its event loop
// while a step runs beside it or between records: several times the pace
// the loop is turned at (as events come beside a step, every twentieth of a
// second between records), the time the machine kept the thread from a core
// left out.
constexpr qint64 kLongestGapMs = 400;

struct Form {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("&Registra"), &window);
    int clicks = 0;

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        field->setFocus();
    }

    // A click on the button and a letter typed into the field.
    void Act()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A);
    }
};

TEST(StayAlive, AStepBesideTheWindowLeavesTheTimersTurningAndTheOldWindowsDeaf)
{
    Form form;
    std::thread::id stepThread;
    // The step runs until the window's timer has turned five times, the
    // measure's timer eight times and the wait's own call has come three
    // times: it ends only if the window's thread goes on while it runs (a
    // bound far beyond any machine's pace fails the test instead of hanging
    // it). Meanwhile the thread never goes long without turning its loop.
    std::mutex mutex;
    std::condition_variable marked;
    int ticks = 0, waited = 0, measured = 0;
    bool reached = false;
    testsupport::EventLoopGaps besideGaps([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++measured;
        }
        marked.notify_all();
    });
    QTimer timer;
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        int now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            now = ++ticks;
        }
        marked.notify_all();
        if (now == 3) form.Act();  // while the step runs
    });
    {
        AliveWhileWorking alive;
        timer.start();
        besideGaps.Measure([&] {
            RunBeside(
                [&] {
                    stepThread = std::this_thread::get_id();
                    std::unique_lock<std::mutex> lock(mutex);
                    reached = marked.wait_for(lock, std::chrono::seconds(60),
                                              [&] { return ticks >= 5 && measured >= 8 && waited >= 3; });
                },
                [&] {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        ++waited;
                    }
                    marked.notify_all();
                });
        });
        timer.stop();
        EXPECT_NE(stepThread, std::this_thread::get_id());
        EXPECT_TRUE(reached) << ticks << " ticks, " << measured << " ticks of the measure, " << waited
                             << " calls of the wait";
        EXPECT_LT(besideGaps.LongestMs(), kLongestGapMs)
            << "from " << besideGaps.LongestFromMs() << " ms; " << besideGaps.LongestWallMs() << " ms by the clock";
        // Between records: the events are processed every so often.
        ticks = 0;
        timer.start();
        testsupport::EventLoopGaps betweenGaps;
        betweenGaps.Measure([&] {
            QElapsedTimer bound;
            bound.start();
            while ((ticks < 3 || betweenGaps.Ticks() < 8) && bound.elapsed() < 60000) StayAlive();
        });
        timer.stop();
        EXPECT_GE(ticks, 3);
        EXPECT_GE(betweenGaps.Ticks(), 8);
        EXPECT_LT(betweenGaps.LongestMs(), kLongestGapMs)
            << "from " << betweenGaps.LongestFromMs() << " ms; " << betweenGaps.LongestWallMs() << " ms by the clock";
    }
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.field->text(), QString());

    // Outside a scope: in place, and the window takes its input again.
    RunBeside([&] { stepThread = std::this_thread::get_id(); });
    EXPECT_EQ(stepThread, std::this_thread::get_id());
    EXPECT_FALSE(StayAlive(true));
    form.Act();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.field->text(), QStringLiteral("a"));
}

TEST(StayAlive, AQuestionTheStepOpensTakesItsKeys)
{
    Form form;
    AliveWhileWorking alive;
    QDialog question;
    question.setModal(true);
    auto* yes = new QPushButton(QStringLiteral("&Sì"), &question);
    QObject::connect(yes, &QPushButton::clicked, &question, &QDialog::accept);
    QTimer::singleShot(50, [&] {
        form.Act();  // the window behind it still takes nothing
        QTest::mouseClick(yes, Qt::LeftButton);
    });
    QTimer::singleShot(5000, &question, &QDialog::reject);  // bound
    EXPECT_EQ(question.exec(), QDialog::Accepted);
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.field->text(), QString());
}

// A popup open now and shown, or nullptr.
QWidget* ShownPopup()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() ? popup : nullptr;
}

TEST(StayAlive, AWindowOpenedMeanwhileAndItsListTakeTheirKeysAndClicks)
{
    Form form;
    AliveWhileWorking alive;
    // Not modal, made after the work began (as a print's small window).
    QWidget later;
    auto* layout = new QVBoxLayout(&later);
    auto* list = new QComboBox(&later);
    list->addItems({QStringLiteral("Magazzino"), QStringLiteral("Ufficio")});
    auto* button = new QPushButton(QStringLiteral("&Annulla"), &later);
    layout->addWidget(list);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    later.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Its drop-down list opens on a click and takes the keys.
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownPopup() != nullptr; }, 5000)) << "the list never opened";
    auto* view = ShownPopup()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    form.Act();  // the window that was there still takes nothing
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return ShownPopup() == nullptr; }, 5000)) << "the list never closed";
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.field->text(), QString());
}

TEST(StayAlive, AMessageATimerShowsDuringAWaitForAnotherWorkstationTakesItsClick)
{
    Form form;
    bool shown = false, answered = false;
    // A timer's message, once the wait window is up: modal over it, made
    // after the wait began.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!ShownLockWaitWindow()) return;
        look.stop();
        QDialog message;
        message.setModal(true);
        auto* ok = new QPushButton(QStringLiteral("OK"), &message);
        QObject::connect(ok, &QPushButton::clicked, &message, &QDialog::accept);
        QTimer::singleShot(0, &message, [&] {
            shown = ShownLockWaitWindow() != nullptr;
            form.Act();  // the window behind takes nothing
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTimer::singleShot(10000, &message, &QDialog::reject);  // bound
        answered = message.exec() == QDialog::Accepted;
    });
    look.start();
    // The wait, as the engine makes it between its tries: once the message
    // is answered the operator gives it up with "Annulla".
    QElapsedTimer clock;
    clock.start();
    bool waiting = true;
    while (waiting && clock.elapsed() < 30000) {
        waiting = LockWaitTick(int(clock.elapsed()));
        if (waiting && answered && ShownLockWaitWindow())
            QTest::mouseClick(ShownLockWaitWindow()->cancelButton(), Qt::LeftButton);
        QTest::qSleep(10);  // the engine's pause between two tries
    }
    LockWaitEnded();
    EXPECT_TRUE(shown) << "the message came before the wait window";
    EXPECT_TRUE(answered) << "the message took no click";
    EXPECT_FALSE(waiting) << "Annulla did not end the wait";
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.field->text(), QString());
    QCoreApplication::processEvents();  // the turn of the "Annulla" ends
    // Once the wait is over, the window takes its input again.
    form.Act();
    EXPECT_EQ(form.clicks, 1);
}

}  // namespace
