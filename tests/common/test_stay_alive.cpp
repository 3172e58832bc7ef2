// A window kept alive while a long step runs: the timers turn, the step runs
// beside the window's thread, no window that was there takes a key or a
// click meanwhile while a question the step opens does; outside the scope
// everything runs in place and the input goes through again.
#include <gtest/gtest.h>

#include "common/StayAlive.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <chrono>
#include <thread>

namespace {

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
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
        if (++ticks == 3) form.Act();  // while the step runs
    });
    {
        AliveWhileWorking alive;
        clock.start();
        timer.start();
        int waited = 0;
        RunBeside(
            [&] {
                stepThread = std::this_thread::get_id();
                std::this_thread::sleep_for(std::chrono::milliseconds(700));  // time itself: a long step
            },
            [&] { ++waited; });
        longest = std::max(longest, clock.elapsed() - last);
        timer.stop();
        EXPECT_NE(stepThread, std::this_thread::get_id());
        EXPECT_GE(ticks, 5);
        EXPECT_LT(longest, 400);
        EXPECT_GE(waited, 3);
        // Between records: the events are processed at most every so often.
        ticks = 0;
        timer.start();
        clock.restart();
        while (clock.elapsed() < 300) StayAlive();
        timer.stop();
        EXPECT_GE(ticks, 3);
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
