#pragma once
// The program as the operator finds it after the company choice: the
// installation in a data folder, the sample company chosen, every folder's
// windows registered with the menus. ForEachWindow opens every registered
// window by its key, one at a time, and hands it to a check while it is
// open (a modal one from inside its own wait), then closes it.
#include "shell/startup_fixture.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "shell/MenuBar.h"
#include "shell/main/Registrations.h"

class ProgramTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        savedToday = Today;
        Today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        Install();
        DataFolder = dataFolder;
        ASSERT_EQ(VmxOpen(EngineName(dataFolder + "dataz"), 0, 3, HandleDataz, ArchivePassword), 0);
        ASSERT_EQ(VmxOpen(EngineName(dataFolder + "civa"), 0, 3, HandleCiva, ArchivePassword), 0);
        ReadBufferParam = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
        WriteText(dataFolder + "www", "Azienda di prova\r\n");
        WriteText(dataFolder + "sugg8.dat", "n\r\n");
        WriteText(dataFolder + "sugg5y.dat", "nn\r\n");
        SCELTA choice;
        choice.show();
        QTest::mouseClick(choice.findChild<QPushButton*>("command1"), Qt::LeftButton);
        ASSERT_TRUE(choice.choiceMade());
        RegisterAllWindows();
    }

    void TearDown() override
    {
        Dispatcher::ClearRegistrations();
        StartupTest::TearDown();
        Today = savedToday;
    }

    QString savedToday;

    static void Settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The main window filling a desktop of `screen` pixels, as maximised
    // there: the whole width, the height under its title bar.
    void FillScreen(const QSize& screen)
    {
        main->resize(screen.width(), screen.height() - kTitleBarHeight);
        Settle();
    }
    static constexpr int kTitleBarHeight = 24;

    // The keys of every window the menus open, with the windows that have
    // no menu entry of their own; the company choice last (it closes the
    // company's archives first).
    static QStringList WindowKeys()
    {
        QStringList keys = MenuCommandKeys(false);
        keys << Dispatcher::kAlternativeVatSettlementKey << Dispatcher::kNotes2Key
             << Dispatcher::kProgramLockKey << "PASS" << "SUGGER8" << "INFO5";
        keys.removeAll("a1");
        keys << "a1";
        keys.removeDuplicates();
        return keys;
    }

    // Opens the window of each registered key and calls `check` with the key
    // and the window while it is open (`modal`: a window of its own, checked
    // from inside its wait). Returns how many windows were checked.
    int ForEachWindow(const std::function<void(const QString& key, QWidget* window, bool modal)>& check)
    {
        int checked = 0;
        for (const QString& key : WindowKeys()) {
            if (!Dispatcher::IsRegistered(key))
                continue;
            const QString windowName = Dispatcher::WindowNameOf(key);
            bool seen = false;
            QTimer modalCheck;
            modalCheck.setInterval(100);
            QObject::connect(&modalCheck, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w)
                    return;
                modalCheck.stop();
                seen = true;
                // The wait of the window: let its showing finish first.
                QCoreApplication::processEvents();
                check(key, w, true);
                w->close();
            });
            modalCheck.start();
            Dispatcher::Open(key);
            QWidget* window = Dispatcher::Instance(windowName);
            if (window && !window->isWindow()) {
                Settle();
                modalCheck.stop();
                check(key, window, false);
                ++checked;
                window->close();
            } else if (seen) {
                ++checked;
            }
            modalCheck.stop();
            Settle();
        }
        return checked;
    }
};
