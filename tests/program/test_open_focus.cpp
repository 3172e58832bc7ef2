// Every window the menus, the toolbar and the other windows open through the
// dispatcher opens with the focus in one of its own fields, so that the help
// line and the search keys work at once.
#include "program_fixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>

#include "shell/MenuBar.h"
#include "shell/main/Registrations.h"

namespace {

using OpenFocusTest = ProgramTest;

// Where the focus is, for the messages of the test.
std::string DescribeFocus(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

}  // namespace

TEST_F(OpenFocusTest, EveryRegisteredWindowOpensWithTheFocusInAField)
{
    QStringList keys = MenuCommandKeys(false);
    keys << Dispatcher::kAlternativeVatSettlementKey << Dispatcher::kNotes2Key << Dispatcher::kProgramLockKey
         << "PASS" << "SUGGER8" << "INFO5";
    // The company choice last: it closes the company's archives first.
    keys.removeAll("a1");
    keys << "a1";

    int opened = 0;
    for (const QString& key : keys) {
        if (!Dispatcher::IsRegistered(key))
            continue;
        const std::string name = key.toStdString();
        const QString windowName = Dispatcher::WindowNameOf(key);
        std::string focusWhileOpen;
        bool insideWhileOpen = false;
        bool seen = false;
        std::string modalName;
        int modalLooks = 0;
        // Modal windows are looked at and closed from inside their wait.
        QTimer modalCheck;
        modalCheck.setInterval(100);
        QObject::connect(&modalCheck, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            // A busy machine may show the window a moment before its focus
            // lands: look again for up to two seconds.
            if (!w->isAncestorOf(QApplication::focusWidget()) && ++modalLooks < 20)
                return;
            modalCheck.stop();
            seen = true;
            focusWhileOpen = DescribeFocus(QApplication::focusWidget());
            insideWhileOpen = w->isAncestorOf(QApplication::focusWidget());
            modalName = DescribeFocus(w);
            w->close();
        });
        modalCheck.start();
        Dispatcher::Open(key);
        QWidget* window = Dispatcher::Instance(windowName);
        if (window && !window->isWindow()) {
            // Inside the main window.
            Settle();
            QWidget* focus = QApplication::focusWidget();
            modalCheck.stop();
            EXPECT_TRUE(window->isAncestorOf(focus)) << name << ": " << DescribeFocus(focus);
            ++opened;
            window->close();
        } else {
            if (seen) {
                EXPECT_TRUE(insideWhileOpen) << name << " (" << modalName << "): " << focusWhileOpen;
                ++opened;
            }
        }
        Settle();
    }
    // The folders built so far register a good number of windows.
    EXPECT_GT(opened, 20);
}

TEST_F(OpenFocusTest, AccountViewOpensInItsNameField)
{
    ASSERT_TRUE(Dispatcher::Open("d3"));
    Settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "text7") << DescribeFocus(focus);
    EXPECT_EQ(main->HelpLine(), "F5 ricerca facilitata");
}
