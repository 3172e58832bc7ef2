/*
 * Builds the main window anew around each test and waits until it is active, so that focus and
 * keys reach it. Globals are reset before the window is built; derived fixtures call this SetUp
 * first and this TearDown last.
 */
#pragma once
// A fresh main window per test, with no window registered, default
// parameters and scripted messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::ClearRegistrations();
        CurrentShellParameters() = ShellParameters{};
        WindowBackgroundStyle = 0;
        AccountToOpen.clear();
        AccountSearchKind = 0;
        main = new MDIForm1(false);
        ASSERT_EQ(&MDIForm1::Instance(), main);
        main->SetProgramEnd([this] { ++programEnds; });
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    void TearDown() override
    {
        delete main;
        Dispatcher::ClearRegistrations();
        QCoreApplication::processEvents();
    }

    // A member, so it exists before SetUp builds the window and until after TearDown deletes it.
    ScriptedMessages messages;
    MDIForm1* main = nullptr;
    int programEnds = 0;
};
