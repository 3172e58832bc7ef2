#pragma once
// A small screen for the program tests: 1024 x 768 with the desktop's font
// at 110 dpi, where the desktop scales the program by 110/96 (894 x 670 of
// the program's own pixels). The screen is the program's own: a case that
// needs it runs in a child test program started on that screen (the
// offscreen platform's configuration of a screen of 894 x 670 at a scale of
// 110/96), which RunOnSmallScreen starts and waits for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QString>

#include "test_support.h"
#include "test_watchdog.h"

namespace small_screen {

constexpr char kOnSmallScreen[] = "ZUNDO_SMALL_SCREEN";
constexpr double kScale = 110.0 / 96.0;
inline const QSize kDevicePixels(1024, 768);

// The screen in the program's own pixels.
inline QSize ScaledScreen()
{
    return QSize(int(kDevicePixels.width() / kScale), int(kDevicePixels.height() / kScale));
}

// True inside the child program that runs on the small screen.
inline bool OnSmallScreen()
{
    return qEnvironmentVariableIsSet(kOnSmallScreen);
}

// Runs the test cases `filter` names ("Suite.Case", "Suite.*") in a child
// test program on the small screen, within `limit`, and expects them to pass.
inline void RunOnSmallScreen(const char* filter, std::chrono::seconds limit = std::chrono::seconds(300))
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("small_screen"));
    QFile config(folder + QStringLiteral("screen.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("{ \"screens\": [ { \"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": %3 } ] }\n")
                     .arg(ScaledScreen().width())
                     .arg(ScaledScreen().height())
                     .arg(kScale, 0, 'f', 6)
                     .toUtf8());
    config.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    env.insert(QString::fromLatin1(kOnSmallScreen), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    testsupport::AllowTestTime(limit + std::chrono::seconds(60));
    const bool finished = child.waitForFinished(int(std::chrono::milliseconds(limit).count()));
    if (!finished)
        child.kill(), child.waitForFinished(10000);
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] ") && !output.contains("[  FAILED  ]") &&
                !output.contains("[  SKIPPED ]"))
        << output.toStdString();
}

}  // namespace small_screen
