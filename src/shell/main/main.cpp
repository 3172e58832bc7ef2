#include "shell/MainWindow.h"
#include "shell/Registrations.h"
#include "shell/ShellPictures.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

namespace {

// Developer aid used by scripts/screenshot.sh: with ZUNDO_SCREENSHOT set to
// a PNG path, opens the menu named by ZUNDO_SCREENSHOT_MENU (a menu key,
// "mb" when unset), saves a picture of the screen and ends the program
// (whatever window the start-up is showing at that moment).
void ScheduleScreenshot(MDIForm1& main)
{
    const QString path = qEnvironmentVariable("ZUNDO_SCREENSHOT");
    if (path.isEmpty())
        return;
    QString menuKey = qEnvironmentVariable("ZUNDO_SCREENSHOT_MENU");
    if (menuKey.isEmpty())
        menuKey = QStringLiteral("mb");
    QTimer::singleShot(800, &main, [&main, menuKey] {
        if (auto* menu = main.menuBar()->findChild<QMenu*>(menuKey)) {
            main.menuBar()->setActiveAction(menu->menuAction());
        }
    });
    QTimer::singleShot(2000, &main, [&main, path] {
        QScreen* screen = main.screen();
        const QRect area = main.frameGeometry();
        const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        shot.save(path, "PNG");
        std::exit(shot.isNull() ? 1 : 0);
    });
}

}  // namespace

// Main: the splash window without waiting, then the main window, whose load
// runs the start-up up to the company and year choice.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(ProductIcon());
    RegisterAllWindows();
    QWidget* splash = ShowSplash();
    MDIForm1& main = MDIForm1::Instance();
    ScheduleScreenshot(main);
    if (!LoadMainWindow(main, splash))
        return 0;
    const int code = app.exec();
    delete MDIForm1::Existing();
    return code;
}
