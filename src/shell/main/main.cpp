#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "shell/Beside.h"
#include "shell/CompanyChoiceWindow.h"
#include "shell/DeferredIconStyle.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/main/Registrations.h"
#include "shell/ShellPictures.h"
#include "shell/Startup.h"
#include "shell/StartTimes.h"
#include "shell/Translations.h"
#include "common/ScreenFit.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <csignal>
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
    // The company and year choice comes first: take the company it offers.
    QTimer::singleShot(700, &main, [] { TakeOfferedCompany(); });
    QTimer::singleShot(1600, &main, [&main, menuKey] {
        if (auto* menu = main.menuBar()->findChild<QMenu*>(menuKey)) {
            main.menuBar()->setActiveAction(menu->menuAction());
        }
    });
    QTimer::singleShot(3000, &main, [&main, path] {
        QScreen* screen = main.screen();
        const QRect area = main.frameGeometry();
        const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        shot.save(path, "PNG");
        std::exit(shot.isNull() ? 1 : 0);
    });
}

// Developer aid used by scripts/screenshot.sh: with ZUNDO_SCREENSHOT_DIR set
// to a folder and ZUNDO_SCREENSHOT_KEYS to menu keys separated by blanks,
// takes the company the choice offers, opens each key's window in turn as
// its menu command does, saves a picture of the screen as "<key>.png" in
// the folder, closes the window and, after the last one, ends the program.
void ScheduleWindowScreenshots(MDIForm1& main)
{
    const QString folder = qEnvironmentVariable("ZUNDO_SCREENSHOT_DIR");
    const QStringList keys = qEnvironmentVariable("ZUNDO_SCREENSHOT_KEYS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (folder.isEmpty() || keys.isEmpty())
        return;
    CurrentStartupHooks().companyChoice = [] {
        QTimer::singleShot(300, [] { TakeOfferedCompany(); });
        return ShowCompanyChoice();
    };
    auto grab = [&main](const QString& path) {
        QScreen* screen = main.screen();
        return screen->grabWindow(0).save(path, "PNG");
    };
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        const QString path = QDir(folder).filePath(key + QStringLiteral(".png"));
        QTimer::singleShot(1500 + 2000 * i, &main, [&main, key, path, grab] {
            // The picture is taken while the window stands, from inside its
            // own wait when it is modal; then the window closes.
            QTimer::singleShot(1200, &main, [&main, path, grab] {
                grab(path);
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                else if (QMdiSubWindow* sub = main.mdiArea()->activeSubWindow())
                    sub->close();
            });
            Dispatcher::Open(key);
        });
    }
    QTimer::singleShot(1500 + 2000 * int(keys.size()) + 500, &main, [] { std::exit(0); });
}

// Developer aid used by bench/startup_bench: with ZUNDO_QUIT_WHEN_SHOWN set
// (to anything but empty), the company and year choice takes the company it
// offers (the one used last, else the first) as soon as it is shown, and the
// program ends as soon as the main window is up with that company open,
// without the exit steps (no backup reminder, nothing written at exit).
// Set to "stop" (bench/memory_bench), the program stops itself (SIGSTOP)
// once the main window is up, before it ends, for its memory to be read.
bool QuitWhenShown()
{
    return !qEnvironmentVariable("ZUNDO_QUIT_WHEN_SHOWN").isEmpty();
}

void TakeOfferedCompanyWhenShown()
{
    CurrentStartupHooks().companyChoice = [] {
        // Runs inside the choice's own loop, once the window is up.
        QTimer::singleShot(0, [] { TakeOfferedCompany(); });
        return ShowCompanyChoice();
    };
}

}  // namespace

// Main: the splash window without waiting, then the main window, whose load
// runs the start-up up to the company and year choice.
int main(int argc, char** argv)
{
    StartMark("main");
    // Fontconfig's own start, beside the application's construction.
    FontsBeside fonts;
    // Italian whatever the environment's language: Qt's system locale is
    // read as the application starts.
    ItalianSystemLocale italian;
    QApplication app(argc, argv);
    // The pool's threads do the start's work beside it: until the start is
    // over, an idle thread ends at once (StartPoolThreads says why).
    StartPoolThreads startPool;
    // Waited for before the application ends: its end takes fontconfig's
    // configuration away.
    const auto joinFonts = qScopeGuard([&fonts] { fonts.Join(); });
    StartMark("application");
    QApplication::setStyle(new DeferredIconStyle);
    italian.settle();
    StartMark("style");
    // The splash's and the toolbar's pictures, painted on the pool while
    // the translations load and the windows register, and the printer
    // check the load asks for.
    PaintSplashBeside();
    MDIForm1::PaintToolbarBeside();
    MDIForm1::PaintWorkAreaBeside();
    CheckPrinterBeside();
    StartMark("work beside started");
    InstallItalianTranslations();
    InstallWindowCaptions();
    // The wheel and the keys that scroll, the same in every window.
    InstallScrollRules();
    StartMark("translations");
    // A registration that waits for another workstation's lock shows it.
    LockWaitHookScope lockWaits;
    // A save that could not keep the group of a file it replaced says so.
    InstallSaveNotices();
    RegisterAllWindows();
    StartMark("windows registered");
    QWidget* splash = ShowSplash();
    StartMark("splash shown");
    // The menus look for the point-of-sale component in the data folder.
    DataFolder = RealDataFolder(DataFolderFromRr(ProgramFolder()), nullptr);
    MDIForm1& main = MDIForm1::Instance();
    StartMark("main window built");
    ScheduleScreenshot(main);
    ScheduleWindowScreenshots(main);
    const bool quitWhenShown = QuitWhenShown();
    if (quitWhenShown)
        TakeOfferedCompanyWhenShown();
    if (!LoadMainWindow(main, splash))
        return 0;
    startPool.End();
    // Once the events of the showing are handled; exit() and not quit(),
    // which would close the main window and so run the exit steps.
    if (quitWhenShown)
        QTimer::singleShot(0, &app, [] {
            StartMark("shown");
            // "stop": stopped here until continued, for a look at the
            // memory the program holds once the company is entered.
            if (qEnvironmentVariable("ZUNDO_QUIT_WHEN_SHOWN") == QLatin1String("stop"))
                ::raise(SIGSTOP);
            QCoreApplication::exit(0);
        });
    const int code = app.exec();
    delete MDIForm1::Existing();
    StartMark("end");
    PrintStartMarks();
    return code;
}
