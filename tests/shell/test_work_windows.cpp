// Working windows as the operator meets them inside the main window: Enter
// and Space on buttons, the window's default button, the focus when a window
// opens, the cascade, captions of windows without one, the message window's
// frame buttons, the calculator found on the machine and Qt's own texts in
// Italian.
#include "shell_fixture.h"
#include "fake_path.h"

#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "archive/ParameterRecord.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/MessageWindow.h"
#include "common/WindowSupport.h"
#include "shell/Parameters.h"
#include "shell/Startup.h"
#include "shell/Translations.h"
#include "shell/WindowArrangement.h"
#include "test_support.h"

namespace {

// A window laid out like the entry windows: a field whose Enter moves to the
// next field, a plain field, a check box, a button and a default button.
class EntryProbe : public WorkWindow {
public:
    EntryProbe()
    {
        setFixedSize(420, 220);
        moving = new QLineEdit(this);
        moving->setObjectName("moving");
        moving->setGeometry(10, 10, 150, 24);
        plain = new QLineEdit(this);
        plain->setObjectName("plain");
        plain->setGeometry(10, 40, 150, 24);
        check = new QCheckBox("Spunta", this);
        check->setGeometry(10, 70, 150, 24);
        other = new QPushButton("Altro", this);
        other->setGeometry(10, 110, 100, 28);
        registra = new QPushButton("&Registra", this);
        registra->setGeometry(120, 110, 100, 28);
        registra->setDefault(true);
        connect(moving, &QLineEdit::returnPressed, plain, [this] { plain->setFocus(); });
        connect(other, &QPushButton::clicked, this, [this] { ++otherClicks; });
        connect(registra, &QPushButton::clicked, this, [this] { ++registraClicks; });
    }
    QLineEdit* moving;
    QLineEdit* plain;
    QCheckBox* check;
    QPushButton* other;
    QPushButton* registra;
    int otherClicks = 0;
    int registraClicks = 0;
};

void SettleWorkWindows()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

TEST_F(ShellTest, EnterAndSpacePressTheFocusedButtonOfAWorkingWindow)
{
    EntryProbe* probe = nullptr;
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [&] { return probe = new EntryProbe; });
    ASSERT_TRUE(Dispatcher::Open("b1"));
    ASSERT_NE(probe, nullptr);
    ASSERT_FALSE(probe->isWindow());  // inside the main window

    // A focused button: Enter and Space press it, not the default button.
    probe->other->setFocus();
    QTest::keyClick(probe->other, Qt::Key_Return);
    QTest::keyClick(probe->other, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(probe->other, Qt::Key_Space);
    EXPECT_EQ(probe->otherClicks, 3);
    EXPECT_EQ(probe->registraClicks, 0);
    probe->registra->setFocus();
    QTest::keyClick(probe->registra, Qt::Key_Return);
    EXPECT_EQ(probe->registraClicks, 1);
    EXPECT_EQ(probe->otherClicks, 3);

    // A field whose Enter moves to the next field keeps doing just that.
    probe->moving->setFocus();
    QTest::keyClick(probe->moving, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), probe->plain);
    EXPECT_EQ(probe->registraClicks, 1);

    // Any other field: Enter presses the window's default button; the check
    // box is not ticked by it.
    QTest::keyClick(probe->plain, Qt::Key_Return);
    EXPECT_EQ(probe->registraClicks, 2);
    probe->check->setFocus();
    QTest::keyClick(probe->check, Qt::Key_Return);
    EXPECT_EQ(probe->registraClicks, 3);
    EXPECT_FALSE(probe->check->isChecked());

    // A disabled default button is not pressed; Enter with Ctrl is not Enter.
    probe->registra->setEnabled(false);
    QTest::keyClick(probe->plain, Qt::Key_Return);
    probe->registra->setEnabled(true);
    QTest::keyClick(probe->plain, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(probe->registraClicks, 3);

    // A dialog opened by a working window keeps its own rules.
    QDialog dialog(probe);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    int accepted = 0;
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] { ++accepted; });
    dialog.show();
    box->button(QDialogButtonBox::Ok)->setFocus();
    QTest::keyClick(box->button(QDialogButtonBox::Ok), Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(probe->registraClicks, 3);
}

// The main window taken back after a window of its own (a modal window, a
// message) gives no toolbar button the focus: a Space typed next must not run
// the button's command (the first one is the exit).
TEST_F(ShellTest, TheMainWindowTakenBackLeavesTheToolbarWithoutTheFocus)
{
    {
        QDialog dialog;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QWidget* focus = QApplication::focusWidget();
    if (focus) {
        EXPECT_EQ(qobject_cast<QToolButton*>(focus), nullptr)
            << focus->metaObject()->className() << " " << focus->property("index").toInt();
        QTest::keyClick(focus, Qt::Key_Space);
    }
    SettleWorkWindows();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(programEnds, 0);
}

namespace {

// Fields after a tab control, a label and a button, as in the card windows.
class FocusProbe : public WorkWindow {
public:
    explicit FocusProbe(bool chooseSecond)
    {
        resize(400, 300);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("command1");
        ok->setGeometry(300, 250, 80, 28);
        auto* tabs = new QTabWidget(this);
        tabs->addTab(new QLabel("Anagrafica"), "Anagrafica");
        tabs->setGeometry(10, 10, 380, 120);
        first = new QLineEdit(this);
        first->setObjectName("text7");
        first->setGeometry(10, 140, 200, 24);
        SetSearchHint(first, SearchHint::F5);
        second = new QLineEdit(this);
        second->setObjectName("text8");
        second->setGeometry(10, 170, 200, 24);
        if (chooseSecond)
            second->setFocus();
    }
    QLineEdit* first;
    QLineEdit* second;
};

}  // namespace

TEST_F(ShellTest, AnOpenedWindowHasTheFocusInItsFirstOrChosenField)
{
    FocusProbe* plain = nullptr;
    FocusProbe* chosen = nullptr;
    Dispatcher::Register("g1", Dispatcher::OpenRule::Modeless, [&] { return plain = new FocusProbe(false); });
    Dispatcher::Register("g3", Dispatcher::OpenRule::Modeless, [&] { return chosen = new FocusProbe(true); });
    Dispatcher::Register("e7", Dispatcher::OpenRule::Modal, [&] { return new FocusProbe(false); });

    ASSERT_TRUE(Dispatcher::Open("g1"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), plain->first) << QApplication::focusWidget()->metaObject()->className() << " " << QApplication::focusWidget()->objectName().toStdString();
    // The field's help line is there at once: no click needed.
    EXPECT_EQ(main->HelpLine(), "F5 ricerca facilitata");
    SettleWorkWindows();
    EXPECT_EQ(QApplication::focusWidget(), plain->first);

    ASSERT_TRUE(Dispatcher::Open("g3"));
    SettleWorkWindows();
    EXPECT_EQ(QApplication::focusWidget(), chosen->second);

    // Brought to the front again, the window keeps the field the operator
    // was in.
    plain->second->setFocus();
    ASSERT_TRUE(Dispatcher::Open("g1"));
    SettleWorkWindows();
    EXPECT_EQ(QApplication::focusWidget(), plain->second);

    // A modal window of its own.
    QWidget* focusInModal = nullptr;
    QTimer::singleShot(100, [&] {
        QWidget* w = Dispatcher::Instance("LIQIVA1");
        // The focus comes with the window's activation, which a busy
        // machine may give later than the timer.
        (void)QTest::qWaitFor([w] { return w && w->isAncestorOf(QApplication::focusWidget()); }, 10000);
        focusInModal = QApplication::focusWidget();
        if (w) {
            EXPECT_TRUE(w->isAncestorOf(focusInModal));
            w->close();
        }
    });
    ASSERT_TRUE(Dispatcher::Open("e7"));
    ASSERT_NE(focusInModal, nullptr);
    EXPECT_EQ(focusInModal->objectName(), "text7");
}

TEST(OpeningField, PrefersFieldsToButtonsAndTabs)
{
    QWidget window;
    auto* ok = new QPushButton("OK", &window);
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, "Uno");
    window.show();
    EXPECT_EQ(OpeningField(&window), ok);  // nothing but a button and a tab
    auto* hidden = new QLineEdit(&window);
    hidden->hide();
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    auto* field = new QComboBox(&window);
    field->setEditable(true);
    disabled->show();
    field->show();
    EXPECT_EQ(OpeningField(&window), field);
}

TEST_F(ShellTest, CascadeKeepsEachWindowsSize)
{
    QList<QWidget*> windows;
    const QSize sizes[] = {QSize(520, 300), QSize(300, 380), QSize(410, 200)};
    const char* keys[] = {"b1", "b3", "b5"};
    for (int i = 0; i < 3; ++i) {
        const QSize size = sizes[i];
        Dispatcher::Register(keys[i], Dispatcher::OpenRule::Modeless, [&windows, size] {
            auto* w = new WorkWindow;
            w->setFixedSize(size);
            windows << w;
            return w;
        });
        ASSERT_TRUE(Dispatcher::Open(keys[i]));
    }
    main->resize(1200, 900);
    SettleWorkWindows();
    QList<QRect> frames;
    main->toolbarButton(1)->click();
    SettleWorkWindows();
    const QList<QMdiSubWindow*> list = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->size(), sizes[i]) << i;
        frames << list[i]->geometry();
    }
    // One step apart, down and to the right, in the order back to front; the
    // last opened (in front) is the last of the cascade.
    EXPECT_EQ(frames[0].topLeft(), QPoint(0, 0));
    const int step = frames[1].left() - frames[0].left();
    EXPECT_GT(step, 0);
    EXPECT_EQ(frames[1].top() - frames[0].top(), step);
    EXPECT_EQ(frames[2].topLeft(), frames[1].topLeft() + QPoint(step, step));
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), list[2]);

    // A maximised window comes back to its size in the cascade.
    list[0]->showMaximized();
    main->toolbarButton(1)->click();
    SettleWorkWindows();
    EXPECT_FALSE(list[0]->isMaximized());
    EXPECT_EQ(windows[0]->size(), sizes[0]);
}

// Closing the window in front brings back the one used before it, not the
// oldest open window: the operator went from A to B to D (C left behind).
TEST_F(ShellTest, ClosingTheFrontWindowBringsBackTheOneUsedBeforeIt)
{
    QList<WorkWindow*> windows;
    const char* keys[] = {"b1", "b3", "b5", "b7"};
    for (const char* key : keys) {
        Dispatcher::Register(key, Dispatcher::OpenRule::Modeless, [&windows] {
            auto* w = new WorkWindow;
            w->setFixedSize(300, 200);
            windows << w;
            return w;
        });
        ASSERT_TRUE(Dispatcher::Open(key));
        SettleWorkWindows();
    }
    ASSERT_EQ(windows.size(), 4);
    QMdiArea* area = main->mdiArea();
    auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    area->setActiveSubWindow(frameOf(windows[1]));
    SettleWorkWindows();
    area->setActiveSubWindow(frameOf(windows[3]));
    SettleWorkWindows();

    windows[3]->close();
    SettleWorkWindows();
    EXPECT_EQ(area->activeSubWindow(), frameOf(windows[1]));
    // Then the one used before B: C, opened just before D.
    windows[1]->close();
    SettleWorkWindows();
    EXPECT_EQ(area->activeSubWindow(), frameOf(windows[2]));
    // The close box of the frame does the same.
    area->setActiveSubWindow(frameOf(windows[0]));
    SettleWorkWindows();
    area->setActiveSubWindow(frameOf(windows[2]));
    SettleWorkWindows();
    frameOf(windows[2])->close();
    SettleWorkWindows();
    EXPECT_EQ(area->activeSubWindow(), frameOf(windows[0]));
}

// The main window, frame included, inside the free area of a small screen
// (1024 x 720 with a panel at the top), so that its status line shows.
TEST(FitFrameIntoArea, ShrinksAndMovesTheFrameIntoTheArea)
{
    const QRect available(0, 30, 1024, 690);
    // Client 1024 x 720 at (4, 24): frame 4 px at the sides and bottom, 24 above.
    const QRect client(4, 24, 1024, 720);
    const QRect frame(0, 0, 1032, 748);
    const QRect fitted = FitFrameIntoArea(frame, client, available);
    EXPECT_EQ(fitted, QRect(4, 54, 1016, 662));
    EXPECT_TRUE(available.contains(fitted.adjusted(-4, -24, 4, 4)));
    // A frame that fits stays where it is; one only off to the right moves.
    EXPECT_EQ(FitFrameIntoArea(QRect(10, 40, 500, 400), QRect(14, 64, 492, 372), available),
              QRect(14, 64, 492, 372));
    EXPECT_EQ(FitFrameIntoArea(QRect(700, 40, 500, 400), QRect(704, 64, 492, 372), available),
              QRect(528, 64, 492, 372));
}

TEST_F(ShellTest, TheMainWindowFitsTheScreenWithItsStatusLine)
{
    main->resize(1024, 720);
    main->FitToScreen();
    QCoreApplication::processEvents();
    const QRect available = main->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(main->frameGeometry())) << available.width() << "x" << available.height();
    auto* panel = main->findChild<QWidget*>(QStringLiteral("XPPanel3"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    const QRect line(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    EXPECT_TRUE(available.contains(line));
    auto* year = main->findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(year, nullptr);
    EXPECT_TRUE(available.contains(QRect(year->mapToGlobal(QPoint(0, 0)), year->size())));
}

// Fitted before it shows, the main window keeps its size once shown: the
// frame the platform gives its native window early counts in the first fit,
// so that the window is not laid out and drawn at a size it then leaves.
TEST(MainWindowFit, TheFitBeforeShowingHoldsOnceShown)
{
    Dispatcher::ClearRegistrations();
    CurrentShellParameters() = ShellParameters{};
    auto* main = new MDIForm1(false);
    main->SetProgramEnd([] {});
    const QRect available = main->screen()->availableGeometry();
    main->resize(available.width() + 200, available.height() + 200);
    main->FitToScreen();
    const QRect before = main->geometry();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_TRUE(available.contains(main->frameGeometry()));
    main->FitToScreen();
    EXPECT_EQ(main->geometry(), before);
    EXPECT_TRUE(available.contains(main->frameGeometry()));
    delete main;
    Dispatcher::ClearRegistrations();
    QCoreApplication::processEvents();
}

TEST(CascadePositions, StepsAndStartsAgainAtTheEdges)
{
    const QSize area(600, 400);
    // Each fits at its step.
    EXPECT_EQ(CascadePositions({QSize(300, 200), QSize(300, 200), QSize(300, 200)}, area, 25),
              (std::vector<QPoint>{{0, 0}, {25, 25}, {50, 50}}));
    // The third would reach past the bottom: back to the corner.
    EXPECT_EQ(CascadePositions({QSize(200, 350), QSize(200, 350), QSize(200, 350)}, area, 30),
              (std::vector<QPoint>{{0, 0}, {30, 30}, {0, 0}}));
    // Larger than the area: in the corner, at its own size.
    EXPECT_EQ(CascadePositions({QSize(800, 500), QSize(100, 100)}, area, 20),
              (std::vector<QPoint>{{0, 0}, {20, 20}}));
    EXPECT_TRUE(CascadePositions({}, area, 20).empty());
}

TEST_F(ShellTest, WindowsWithoutCaptionShowTheApplicationTitle)
{
    // A search list or a confirmation window designed without a caption.
    QDialog list(main);
    list.setWindowTitle(QString());
    list.show();
    EXPECT_EQ(list.windowTitle(), ApplicationTitle);
    QDialog titled(main);
    titled.setWindowTitle("Selezione directory");
    titled.show();
    EXPECT_EQ(titled.windowTitle(), "Selezione directory");
    // Inside the main window nothing changes.
    auto* child = new WorkWindow;
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [child] { return child; });
    ASSERT_TRUE(Dispatcher::Open("b1"));
    EXPECT_EQ(child->windowTitle(), QString());
}

TEST(MessageWindow, FrameHasOnlyTheCloseButton)
{
    MessageText = "Testo";
    MessageStyle = 48;
    MessageTitle.clear();
    MESSAGG window;
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.windowTitle(), ApplicationTitle);
}

TEST(Calculator, FirstStartNamesTheCalculatorFoundOnTheMachine)
{
    {
        FakePath path({"xcalc", "kcalc"});
        EXPECT_EQ(FindCalculator(), "kcalc");  // the earlier of the known ones
        EXPECT_TRUE(CommandProgramExists("kcalc"));
        EXPECT_TRUE(CommandProgramExists(path.folder() + "xcalc --mode"));
        EXPECT_FALSE(CommandProgramExists("gnome-calculator"));
        EXPECT_FALSE(CommandProgramExists(""));

        ParameterRecord fresh;
        fresh.ParametersInitialised = 0;
        ASSERT_TRUE(ApplyFirstStartDefaults(fresh));
        EXPECT_EQ(fresh.Reserved73, "kcalc");

        // A calculator the operator set is kept.
        ParameterRecord set;
        set.ParametersInitialised = 0;
        set.Reserved73 = "galculator";
        ASSERT_TRUE(ApplyFirstStartDefaults(set));
        EXPECT_EQ(set.Reserved73, "galculator");

        // An empty field on a later start: the one found is used, nothing
        // is written.
        ParameterRecord later;
        later.ParametersInitialised = 1;
        EXPECT_FALSE(ApplyFirstStartDefaults(later));
        EXPECT_EQ(later.Reserved73, "");
        EXPECT_EQ(CalculatorCommand(later), "kcalc");
    }
    {
        FakePath none({});
        EXPECT_EQ(FindCalculator(), "");
        ParameterRecord fresh;
        fresh.ParametersInitialised = 0;
        ASSERT_TRUE(ApplyFirstStartDefaults(fresh));
        EXPECT_EQ(fresh.Reserved73, "");
        EXPECT_EQ(CalculatorCommand(fresh), "");
    }
}

TEST(Translations, QtTextsAreItalianAfterTheStartUpLoad)
{
    const QLocale before;
    QTranslator* translator = InstallItalianTranslations();
    ASSERT_NE(translator, nullptr) << "Qt's Italian translations are not installed";
    EXPECT_EQ(InstallItalianTranslations(), translator);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Cerca in:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Annulla");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Sì");
    EXPECT_EQ(QLocale().language(), QLocale::Italian);

    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}
