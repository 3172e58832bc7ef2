// A window kept alive while a long step runs: the timers turn, the window's
// thread never goes long without turning its event loop, the step runs
// beside the window's thread, no window that was there takes a key or a
// click meanwhile while a question the step opens does; outside the scope
// everything runs in place and the input goes through again.
#include <gtest/gtest.h>

#include "common/StayAlive.h"
#include "event_loop_gaps.h"

#include <QApplication>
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

}  // namespace
