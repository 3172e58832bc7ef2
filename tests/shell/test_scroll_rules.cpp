// The wheel changes only the value control that has the focus, elsewhere it
// scrolls what holds the control; the scrolling areas show the text typed
// into a field wider than the view, and bring back the field the wheel
// scrolled away at the next key; Alt+PageDown and its kin scroll the area
// that holds the window (common/ScreenFit.h).
#include "shell_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "common/EntryWidgets.h"
#include "common/ScreenFit.h"

namespace {

void SettleScrolling()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// One notch of the wheel (down when `down`) at `at` in `top`, handed by the
// screen to the window, as the desktop does (sendEvent would make it the
// program's own, which Qt neither passes on nor focuses by).
void WheelNotch(QWidget* top, QPoint at, bool down)
{
    QWheelEvent wheel(QPointF(at), QPointF(top->mapToGlobal(at)), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(top->windowHandle(), &wheel);
    SettleScrolling();
}

// A window of its own whose content scrolls in its own scroll area: a field
// on top, the control under test below it, room beneath.
class WheelWindow : public WorkWindow {
public:
    explicit WheelWindow(const std::function<QWidget*(QWidget*)>& make)
    {
        setObjectName("WHEEL");
        resize(400, 420);
        auto* layout = new QVBoxLayout(this);
        scroll = new QScrollArea(this);
        layout->addWidget(scroll);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        first = new QLineEdit(content);
        column->addWidget(first);
        control = make(content);
        column->addWidget(control);
        column->addSpacing(1500);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
    }
    QScrollArea* scroll;
    QLineEdit* first;
    QWidget* control;
};

struct WheelCase {
    const char* kind;
    std::function<QWidget*(QWidget*)> make;
    std::function<QVariant(QWidget*)> value;
};

std::vector<WheelCase> WheelCases()
{
    return {
        {"list box",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->addItems({"1", "2", "3", "4"});
             return c;
         },
         [](QWidget* w) { return QVariant(static_cast<QComboBox*>(w)->currentIndex()); }},
        {"spin box",
         [](QWidget* p) {
             auto* s = new QSpinBox(p);
             s->setRange(0, 30);
             s->setValue(5);
             return s;
         },
         [](QWidget* w) { return QVariant(static_cast<QSpinBox*>(w)->value()); }},
        {"tab bar",
         [](QWidget* p) {
             auto* t = new QTabWidget(p);
             for (const char* page : {"Uno", "Due", "Tre"})
                 t->addTab(new QWidget, page);
             t->setFixedHeight(80);
             return t->findChild<QTabBar*>();
         },
         [](QWidget* w) { return QVariant(static_cast<QTabBar*>(w)->currentIndex()); }},
        {"calendar",
         [](QWidget* p) {
             auto* c = new QCalendarWidget(p);
             c->setSelectedDate(QDate(2024, 5, 15));
             return c;
         },
         // The wheel turns the month shown.
         [](QWidget* w) {
             const auto* c = static_cast<QCalendarWidget*>(w);
             return QVariant(QDate(c->yearShown(), c->monthShown(), 1).addDays(c->selectedDate().day() - 1));
         }},
        {"slider",
         [](QWidget* p) {
             auto* s = new QSlider(Qt::Horizontal, p);
             s->setRange(0, 10);
             s->setValue(5);
             return s;
         },
         [](QWidget* w) { return QVariant(static_cast<QSlider*>(w)->value()); }},
    };
}

}  // namespace

TEST_F(ShellTest, TheWheelChangesAValueControlOnlyOnceItHasTheFocus)
{
    for (const WheelCase& c : WheelCases()) {
        SCOPED_TRACE(c.kind);
        WheelWindow window(c.make);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.first->setFocus(Qt::TabFocusReason);
        SettleScrolling();
        QWidget* control = window.control;
        QScrollBar* down = window.scroll->verticalScrollBar();
        ASSERT_EQ(down->value(), 0);
        const QVariant before = c.value(control);

        // Without the focus: the window's own area scrolls, nothing else.
        const QPoint pointer = control->mapTo(&window, control->rect().center());
        QWidget* under = window.childAt(pointer);
        ASSERT_TRUE(under == control || control->isAncestorOf(under));
        WheelNotch(&window, pointer, true);
        EXPECT_EQ(c.value(control), before);
        EXPECT_EQ(QApplication::focusWidget(), window.first);
        EXPECT_GT(down->value(), 0);

        // With the focus: the control turns, the area stays.
        down->setValue(0);
        control->setFocus(Qt::TabFocusReason);
        SettleScrolling();
        ASSERT_TRUE(control == QApplication::focusWidget() || control->isAncestorOf(QApplication::focusWidget()));
        WheelNotch(&window, control->mapTo(&window, control->rect().center()), true);
        EXPECT_NE(c.value(control), before);
        EXPECT_EQ(down->value(), 0);
    }
}

namespace {

// A window in the work area three times as wide as the area's view: a
// labelled figure field as wide, its figures at its right end, and a field
// on the left with its label beside it.
class WideFieldWindow : public WorkWindow {
public:
    explicit WideFieldWindow(int width)
    {
        setObjectName("WIDE");
        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel(QStringLiteral("Progressivo:"), this), 0, 0);
        figures = new QLineEdit(this);
        figures->setAlignment(Qt::AlignRight);
        figures->setMinimumWidth(width);
        grid->addWidget(figures, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Descrizione:"), this), 1, 0);
        text = new QLineEdit(this);
        grid->addWidget(text, 1, 1, Qt::AlignLeft);
        grid->setRowStretch(2, 1);
        resize(width + 200, 300);
        text->setFocus();
    }
    QLineEdit* figures;
    QLineEdit* text;
};

// Opens a WideFieldWindow in the work area of `main`.
WideFieldWindow* OpenWideFieldWindow(MDIForm1* main)
{
    const int width = main->mdiArea()->viewport()->width() * 3;
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [width] { return new WideFieldWindow(width); });
    Dispatcher::Open("b1");
    auto* window = static_cast<WideFieldWindow*>(Dispatcher::Instance(Dispatcher::WindowNameOf("b1")));
    SettleScrolling();
    return window;
}

}  // namespace

TEST_F(ShellTest, TheWorkAreaShowsWhatIsTypedIntoAFieldWiderThanItsView)
{
    QMdiArea* area = main->mdiArea();
    WideFieldWindow* window = OpenWideFieldWindow(main);
    ASSERT_NE(window, nullptr);
    QWidget* viewport = area->viewport();
    const auto inView = [viewport](const QWidget* w, QRect r) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, r.topLeft()), r.size()));
    };
    QTest::keyClick(window->text, Qt::Key_Shift);  // the operator at work: the opening is over

    // The figures typed at the right end of the field are in view, and the
    // cursor with them as they are typed.
    window->figures->setFocus(Qt::TabFocusReason);
    SettleScrolling();
    QTest::keyClicks(window->figures, QStringLiteral("4711"));
    SettleScrolling();
    const int typed = window->figures->fontMetrics().horizontalAdvance(QStringLiteral("4711"));
    const QRect cursor = window->figures->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(inView(window->figures, QRect(cursor.topLeft() - QPoint(typed, 0), QSize(typed, cursor.height()))))
        << "cursor at " << window->figures->mapTo(viewport, cursor.topLeft()).x() << " in " << viewport->width();
    QTest::keyClick(window->figures, Qt::Key_Home);
    SettleScrolling();
    EXPECT_TRUE(inView(window->figures, window->figures->inputMethodQuery(Qt::ImCursorRectangle).toRect()));

    // Back on the field on the left, its label shows again.
    QTest::keyClick(window->figures, Qt::Key_End);
    SettleScrolling();
    window->text->setFocus(Qt::TabFocusReason);
    SettleScrolling();
    const QLabel* label = window->findChildren<QLabel*>().at(1);
    ASSERT_EQ(label->text(), QStringLiteral("Descrizione:"));
    EXPECT_TRUE(inView(label, label->rect()));
    EXPECT_TRUE(inView(window->text, window->text->rect()));
}

TEST_F(ShellTest, AltPageKeysScrollTheAreaThatHoldsTheWindow)
{
    // In the work area.
    QMdiArea* area = main->mdiArea();
    WideFieldWindow* window = OpenWideFieldWindow(main);
    ASSERT_NE(window, nullptr);
    window->parentWidget()->resize(window->parentWidget()->width(), area->viewport()->height() * 2);
    SettleScrolling();
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    const int left = across->value();
    const int top = down->value();
    QTest::keyClick(window->text, Qt::Key_PageDown, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_GT(across->value(), left);
    QTest::keyClick(window->text, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_GT(down->value(), top);
    EXPECT_EQ(QApplication::focusWidget(), window->text);
    QTest::keyClick(window->text, Qt::Key_PageUp, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(window->text, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(across->value(), left);
    EXPECT_EQ(down->value(), top);
    EXPECT_EQ(QApplication::focusWidget(), window->text);
    window->close();
    SettleScrolling();

    // In a window's own scroll area (a window of its own fitted to the
    // screen scrolls in one).
    WheelWindow own([](QWidget* p) { return new QLabel(QStringLiteral("Totale"), p); });
    own.show();
    own.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    own.first->setFocus(Qt::TabFocusReason);
    SettleScrolling();
    QTest::keyClick(own.first, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_GT(own.scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), own.first);
}

// The wheel only looks: it scrolls a window's own area away from the field
// being typed in, the focus staying there, and the next key (one that moves
// no cursor too) brings the field back into view before it acts; Alt+PageDown
// scrolls the area as before, the field staying out of view.
TEST_F(ShellTest, TheNextKeyBringsBackTheFieldTheWheelScrolledAway)
{
    WheelWindow own([](QWidget* p) { return new QLabel(QStringLiteral("Totale"), p); });
    KeepFocusInView(own.scroll);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    own.first->setText(QStringLiteral("12"));
    own.first->setFocus(Qt::TabFocusReason);
    SettleScrolling();
    QTest::keyClick(own.first, Qt::Key_End);  // the operator at work: the opening is over
    QWidget* viewport = own.scroll->viewport();
    const auto fieldShown = [&] {
        return viewport->rect().contains(QRect(own.first->mapTo(viewport, QPoint(0, 0)), own.first->size()));
    };
    QScrollBar* down = own.scroll->verticalScrollBar();
    const QPoint over = own.scroll->mapTo(&own, own.scroll->rect().center());
    const struct {
        Qt::Key key;
        const char* text;  // the field's after the key
    } cases[] = {{Qt::Key_Delete, "12"}, {Qt::Key_3, "123"}, {Qt::Key_Backspace, "12"}, {Qt::Key_Left, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        for (int i = 0; i < 6; ++i) WheelNotch(&own, over, true);
        ASSERT_FALSE(fieldShown()) << down->value();
        ASSERT_EQ(QApplication::focusWidget(), own.first);
        QTest::keyClick(own.first, c.key);
        SettleScrolling();
        EXPECT_TRUE(fieldShown()) << down->value();
        EXPECT_EQ(own.first->text(), QString::fromLatin1(c.text));
    }
    QTest::keyClick(own.first, Qt::Key_PageDown, Qt::AltModifier);
    const int once = down->value();
    EXPECT_GT(once, 0);
    QTest::keyClick(own.first, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_GT(down->value(), once);
    EXPECT_FALSE(fieldShown());
    EXPECT_EQ(QApplication::focusWidget(), own.first);
}

// A window whose content scrolls in its own area, destroyed inside the
// window that holds it (as a window of the work area is) while a field in
// the area has the focus: the field gives the focus up while the area itself
// is being destroyed, no longer a scroll area, and what keeps the focus in
// view there leaves it alone (under UndefinedBehaviorSanitizer,
// scripts/sanitize.sh, taking it for a scroll area then stops the program).
TEST_F(ShellTest, AWindowDestroyedWhileAFieldInItsScrollAreaHasTheFocus)
{
    QWidget holder;
    holder.resize(500, 500);
    auto* layout = new QVBoxLayout(&holder);
    auto* own = new WheelWindow([](QWidget* p) { return new QLineEdit(p); });
    own->setParent(&holder);
    layout->addWidget(own);
    KeepFocusInView(own->scroll);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    own->first->setFocus(Qt::TabFocusReason);
    SettleScrolling();
    ASSERT_EQ(QApplication::focusWidget(), own->first);

    const QPointer<QObject> area(own->scroll);
    const QWidget* field = own->first;
    int lost = 0;
    bool areaGoing = false;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget* old, QWidget*) {
            if (old != field) return;
            ++lost;
            areaGoing = area && !qobject_cast<QAbstractScrollArea*>(area.data());
        });
    delete own;
    QObject::disconnect(watch);
    SettleScrolling();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(areaGoing) << "the focus left the field before its area was being destroyed";
    EXPECT_TRUE(area.isNull());
}
