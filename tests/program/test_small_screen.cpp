// Every window the menus open can be worked whole on a small screen: 1024 x
// 768 with the desktop's font at 110 dpi, where the desktop scales the
// program by 110/96 (894 x 670 of the program's own pixels), the main window
// filling it. A window opened in the main window lies inside the work area
// or is reached by the area's scroll bars (present, their range covering
// the window, its title bar never above or left of the area); a window of
// its own lies inside the screen. In either, no caption is cut by its parent
// or by what can be reached (a part scrolled into view is reached).
//
// The screen is the program's own: the check runs in a child test program
// started on that screen (the offscreen platform's configuration of a
// screen of 894 x 670 at a scale of 110/96).
#include "program_fixture.h"

#include "caption_fit.h"
#include "test_watchdog.h"

#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <iostream>

namespace {

constexpr char kOnSmallScreen[] = "ZUNDO_SMALL_SCREEN";
constexpr double kScale = 110.0 / 96.0;
const QSize kDevicePixels(1024, 768);

QSize ScaledScreen()
{
    return QSize(int(kDevicePixels.width() / kScale), int(kDevicePixels.height() / kScale));
}

class SmallScreenTest : public ProgramTest {};

// What the work area shows of its content, with what its scroll bars reach:
// in the viewport's coordinates.
QRect Reachable(const QMdiArea* area)
{
    const QSize view = area->viewport()->size();
    const QScrollBar* across = area->horizontalScrollBar();
    const QScrollBar* down = area->verticalScrollBar();
    const auto range = [](const QScrollBar* bar, int& before, int& after) {
        before = after = 0;
        if (!bar->isVisible())
            return;
        before = bar->value() - bar->minimum();
        after = bar->maximum() - bar->value();
    };
    int left, right, top, bottom;
    range(across, left, right);
    range(down, top, bottom);
    return QRect(-left, -top, view.width() + left + right, view.height() + top + bottom);
}

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

TEST(SmallScreen, EveryWindowCanBeWorkedWhole)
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
                {QStringLiteral("--gtest_filter=SmallScreenTest.EveryWindowReachedWhole")});
    testsupport::AllowTestTime(std::chrono::seconds(600));
    const bool finished = child.waitForFinished(540000);
    if (!finished)
        child.kill(), child.waitForFinished(10000);
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(SmallScreenTest, EveryWindowReachedWhole)
{
    if (!qEnvironmentVariableIsSet(kOnSmallScreen))
        GTEST_SKIP() << "runs on a screen of its own: SmallScreen.EveryWindowCanBeWorkedWhole";
    testsupport::AllowTestTime(std::chrono::seconds(480));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), ScaledScreen());
    ASSERT_NEAR(screen->devicePixelRatio(), kScale, 0.001);
    const QRect desktop = screen->availableGeometry();
    FillScreen(desktop.size());
    QMdiArea* area = main->mdiArea();
    QStringList faults;
    int past = 0;
    const int checked = ForEachWindow([&](const QString& key, QWidget* window, bool modal) {
        const QString where = key + QLatin1Char(' ') + window->objectName() + QStringLiteral(": ");
        QRect reach;
        if (modal) {
            if (!desktop.contains(window->frameGeometry()))
                faults << where + QStringLiteral("outside the screen: ") + Describe(window->frameGeometry());
            reach = QRect(window->mapToGlobal(QPoint()), window->size()) & desktop;
        } else {
            const QWidget* frame = window->parentWidget();
            const QRect placed = frame->geometry();
            if (placed.top() < 0 || placed.left() < 0)
                faults << where + QStringLiteral("title bar above or left of the work area: ") + Describe(placed);
            if (!area->viewport()->rect().contains(placed))
                ++past;
            const QRect reachable = Reachable(area);
            if (!reachable.contains(placed))
                faults << where + QStringLiteral("not reached by the scroll bars: window %1, reached %2")
                                      .arg(Describe(placed), Describe(reachable));
            reach = reachable.translated(area->viewport()->mapToGlobal(QPoint()));
        }
        ForEachPage(window, [] { Settle(); }, [&] {
            // The area follows the focus a page takes: what its scroll bars
            // reach is measured again on each page.
            if (!modal)
                reach = Reachable(area).translated(area->viewport()->mapToGlobal(QPoint()));
            for (const CaptionCut& cut : CaptionCuts(window, reach))
                faults << where + cut.Describe();
        });
    });
    std::cout << past << " windows reach past the work area" << std::endl;
    faults.removeDuplicates();
    EXPECT_GT(checked, 100);
    EXPECT_GT(past, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}
