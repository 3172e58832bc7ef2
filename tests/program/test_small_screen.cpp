// Every window the menus open can be worked whole on a small screen: 1024 x
// 768 with the desktop's font at 110 dpi, where the desktop scales the
// program by 110/96 (894 x 670 of the program's own pixels), the main window
// filling it. A window opened in the main window lies inside the work area
// or is reached by the area's scroll bars (present, their range covering
// the window, its title bar never above or left of the area); a window of
// its own lies inside the screen. In either, no caption is cut by its parent
// or by what can be reached (a part scrolled into view is reached).
//
// The screen is the program's own (small_screen.h).
#include "program_fixture.h"

#include "caption_fit.h"
#include "small_screen.h"
#include "test_watchdog.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <iostream>

namespace {

using small_screen::kScale;
using small_screen::ScaledScreen;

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
    small_screen::RunOnSmallScreen("SmallScreenTest.EveryWindowReachedWhole", std::chrono::seconds(540));
}

TEST_F(SmallScreenTest, EveryWindowReachedWhole)
{
    if (!small_screen::OnSmallScreen())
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
            // Opening with its title in view (above), and the control that
            // has the first focus in view, whole or in part.
            if (const QWidget* focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus)) {
                const QRect at(focus->mapTo(area->viewport(), QPoint()), focus->size());
                if (!area->viewport()->rect().intersects(at))
                    faults << where + QStringLiteral("first focus out of view: ") + focus->objectName() + " " +
                                  Describe(at);
            }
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
