#include "common/RunState.h"
#include "shell/MainWindow.h"
#include "shell/main/Registrations.h"
#include "shell/ShellPictures.h"
#include "shell/Startup.h"
#include "shell/Translations.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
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
    // The company and year choice comes first: take the company it offers.
    QTimer::singleShot(700, &main, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* choice = w->objectName() == QLatin1String("SCELTA") ? w : w->findChild<QWidget*>(QStringLiteral("SCELTA"));
            if (!choice || !choice->isVisible())
                continue;
            auto* companies = choice->findChild<QComboBox*>(QStringLiteral("Combo1"));
            if (companies && companies->currentIndex() < 0 && companies->count() > 0)
                companies->setCurrentIndex(0);
            if (auto* ok = choice->findChild<QPushButton*>(QStringLiteral("command1")))
                ok->click();
            return;
        }
    });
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

}  // namespace

// Main: the splash window without waiting, then the main window, whose load
// runs the start-up up to the company and year choice.
int main(int argc, char** argv)
{
    // Italian whatever the environment's language: Qt's system locale is
    // read as the application starts.
    ItalianSystemLocale italian;
    QApplication app(argc, argv);
    italian.settle();
    app.setWindowIcon(ProductIcon());
    InstallItalianTranslations();
    InstallWindowCaptions();
    RegisterAllWindows();
    QWidget* splash = ShowSplash();
    // The menus look for the point-of-sale component in the data folder.
    DataFolder = DataFolderFromRr(ProgramFolder());
    MDIForm1& main = MDIForm1::Instance();
    ScheduleScreenshot(main);
    if (!LoadMainWindow(main, splash))
        return 0;
    const int code = app.exec();
    delete MDIForm1::Existing();
    return code;
}
