// The window kit of common/: where a working window stands when first
// shown, the check of a from/to date pair, the untouched date, the
// customer/supplier option pair; a window larger than the screen or the
// work area, worked whole by scrolling.
#include "shell_fixture.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

namespace {

class PlacedWindow : public WorkWindow {
public:
    explicit PlacedWindow(std::optional<WindowTop> top)
    {
        setObjectName("PLACED");
        resize(300, 160);
        if (top) setPlacement(*top);
        from = new DateField(this);
        from->setGeometry(10, 10, 120, 24);
        to = new DateField(this);
        to->setGeometry(10, 40, 120, 24);
    }
    DateField* from;
    DateField* to;
};

QMdiSubWindow* OpenPlaced(std::optional<WindowTop> top)
{
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [top] { return new PlacedWindow(top); });
    Dispatcher::Open("b1");
    QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf("b1"));
    return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

// A window laid out on a grid, with a row of buttons below a part larger
// than `large`; its second field has the focus, a button is hidden.
class LargeWindow : public WorkWindow {
public:
    explicit LargeWindow(const QSize& large)
    {
        setObjectName("LARGE");
        resize(large.expandedTo(QSize(400, 300)));
        auto* grid = new QGridLayout(this);
        grid->setColumnStretch(1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Codice"), this), 0, 0);
        first = new QLineEdit(this);
        grid->addWidget(first, 0, 1);
        second = new QLineEdit(this);
        grid->addWidget(second, 1, 1);
        auto* wide = new QLabel(this);
        wide->setMinimumSize(large);
        grid->addWidget(wide, 2, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        hidden = new QPushButton(QStringLiteral("&Elimina"), this);
        hidden->hide();
        buttons->addWidget(hidden);
        cancel = new QPushButton(QStringLiteral("&Annulla"), this);
        buttons->addWidget(cancel);
        grid->addLayout(buttons, 3, 0, 1, 2);
        second->setFocus();
    }
    QLineEdit* first;
    QLineEdit* second;
    QPushButton* hidden;
    QPushButton* cancel;
};

}  // namespace

TEST_F(ShellTest, WindowKitPlacesTheWindowWhereItSays)
{
    const struct {
        std::optional<WindowTop> top;
        int divisor;  // 0: at the top edge
        int left;     // -1: centred
    } cases[] = {{std::nullopt, 2, -1},
                 {WindowTop::Fraction(8), 8, -1},
                 {WindowTop::Fraction(2), 2, -1},
                 {WindowTop::Twips(0), 0, -1},
                 {WindowTop::Twips(0).AtLeft(400), 0, TwipsToPixels(400)}};
    for (const auto& c : cases) {
        QMdiSubWindow* frame = OpenPlaced(c.top);
        ASSERT_NE(frame, nullptr);
        const QSize space = main->mdiArea()->viewport()->size();
        EXPECT_NEAR(frame->x(), c.left >= 0 ? c.left : (space.width() - frame->width()) / 2, 1);
        EXPECT_NEAR(frame->y(), c.divisor ? (space.height() - frame->height()) / c.divisor : 0, 1) << c.divisor;
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Placed once: moved by the operator, a window shown again stays put.
    QMdiSubWindow* frame = OpenPlaced(WindowTop::Fraction(8));
    ASSERT_NE(frame, nullptr);
    frame->move(3, 4);
    Dispatcher::Instance(Dispatcher::WindowNameOf("b1"))->hide();
    Dispatcher::Instance(Dispatcher::WindowNameOf("b1"))->show();
    EXPECT_EQ(frame->pos(), QPoint(3, 4));
}

TEST_F(ShellTest, WindowKitPlacesAWindowOfItsOwnOnItsScreenAtItsFirstShow)
{
    // The start-up windows: in the middle of the whole screen, once.
    QWidget window;
    window.resize(300, 160);
    bool shownOnce = false;
    FirstShow(&window, shownOnce, false);
    EXPECT_TRUE(shownOnce);
    const QRect screen = window.screen()->geometry();
    const QSize size = window.frameGeometry().size();
    EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - size.width()) / 2,
                                   screen.y() + (screen.height() - size.height()) / 2));
    window.move(3, 4);
    FirstShow(&window, shownOnce, false);
    EXPECT_EQ(window.pos(), QPoint(3, 4));

    // The others measure the free area of the screen.
    PlaceWindow(&window, WindowTop::Fraction(8).AtLeft(400));
    const QRect free = window.screen()->availableGeometry();
    EXPECT_EQ(window.pos(), QPoint(free.x() + TwipsToPixels(400), free.y() + (free.height() - size.height()) / 8));
}

TEST_F(ShellTest, WindowKitChecksADateRangeFieldByField)
{
    const QString year = WorkingYear;
    SetWorkingYear("2024");
    QMdiSubWindow* frame = OpenPlaced(std::nullopt);
    ASSERT_NE(frame, nullptr);
    auto* window = static_cast<PlacedWindow*>(Dispatcher::Instance(Dispatcher::WindowNameOf("b1")));

    window->from->setValue("01/02/2024");
    window->to->setValue("31/02/2024");
    EXPECT_FALSE(CheckDateRange(window->from, window->to));
    EXPECT_EQ(QApplication::focusWidget(), window->to);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "La data inserita non è valida");

    window->from->setValue("");
    window->to->setValue("29/02/2024");
    EXPECT_FALSE(CheckDateRange(window->from, window->to));
    EXPECT_EQ(QApplication::focusWidget(), window->from);

    // Any year, or only the working year's.
    window->from->setValue("15/03/2023");
    EXPECT_TRUE(CheckDateRange(window->from, window->to));
    EXPECT_FALSE(CheckDateRange(window->from, window->to, DateRangeLimit::WorkingYear));
    EXPECT_EQ(QApplication::focusWidget(), window->from);
    window->from->setValue("15/01/2024");
    EXPECT_TRUE(CheckDateRange(window->from, window->to, DateRangeLimit::WorkingYear));
    EXPECT_EQ(messages.Count(), 3);
    SetWorkingYear(year);
}

TEST(WindowKit, UntouchedDateAndCustomerSupplierChoice)
{
    const QString year = WorkingYear;
    SetWorkingYear("2024");
    EXPECT_TRUE(DateField::IsUntouched("__/__/____"));
    EXPECT_TRUE(DateField::IsUntouched("__/__/2024"));
    EXPECT_FALSE(DateField::IsUntouched("__/__/2023"));
    EXPECT_FALSE(DateField::IsUntouched("01/__/2024"));
    EXPECT_FALSE(DateField::IsUntouched("01/01/2024"));
    SetWorkingYear(year);

    QWidget owner;
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(&owner, "Option1", "Option2", "Clienti ");
    EXPECT_EQ(choice.customers->objectName(), "Option1");
    EXPECT_EQ(choice.customers->text(), "Clienti ");
    EXPECT_EQ(choice.suppliers->objectName(), "Option2");
    EXPECT_EQ(choice.suppliers->text(), "Fornitori");
    EXPECT_FALSE(choice.customers->isChecked() || choice.suppliers->isChecked());
    choice.customers->setChecked(true);
    choice.suppliers->setChecked(true);
    EXPECT_FALSE(choice.customers->isChecked());  // one group: the pair excludes each other
    EXPECT_EQ(choice.group->buttons().size(), 2);
}

TEST_F(ShellTest, WindowKitFitsAWindowOfItsOwnLargerThanTheScreen)
{
    const QRect free = main->screen()->availableGeometry();
    Dispatcher::Register("e7", Dispatcher::OpenRule::Modal,
                         [free] { return new LargeWindow(free.size() + QSize(200, 150)); });
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<LargeWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        seen = true;
        // The showing done.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Smaller than the screen, the frame inside it.
        EXPECT_TRUE(free.contains(window->frameGeometry())) << window->frameGeometry().width() << "x"
                                                            << window->frameGeometry().height();
        // The content, as laid out, scrolls inside.
        auto* scroll = window->findChild<QScrollArea*>("fittedScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->isVisible());
        EXPECT_EQ(scroll->geometry(), window->rect());
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        auto* grid = qobject_cast<QGridLayout*>(scroll->widget()->layout());
        ASSERT_NE(grid, nullptr);
        int row, column, rows, columns;
        grid->getItemPosition(grid->indexOf(window->second), &row, &column, &rows, &columns);
        EXPECT_EQ(QList<int>({row, column, rows, columns}), QList<int>({1, 1, 1, 1}));
        EXPECT_EQ(grid->columnStretch(1), 3);
        EXPECT_GT(window->first->width(), 100);
        // The field the window chose keeps the focus, the hidden button
        // stays hidden, and the row of buttons below is reached by scrolling.
        EXPECT_EQ(window->focusWidget(), window->second);
        EXPECT_FALSE(window->hidden->isVisible());
        EXPECT_TRUE(window->cancel->isVisible());
        scroll->ensureWidgetVisible(window->cancel);
        const QRect cancel(window->cancel->mapTo(scroll->viewport(), QPoint()), window->cancel->size());
        EXPECT_TRUE(cancel.top() >= 0 && cancel.bottom() < scroll->viewport()->height())
            << cancel.y() << " " << cancel.height() << " in " << scroll->viewport()->height();
        window->close();
    });
    EXPECT_TRUE(Dispatcher::Open("e7"));
    EXPECT_TRUE(seen);

    // A window that fits stays as it is.
    LargeWindow small(QSize(50, 50));
    EXPECT_FALSE(FitIntoScreen(&small));
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
    EXPECT_NE(qobject_cast<QGridLayout*>(small.layout()), nullptr);
}

TEST_F(ShellTest, WorkAreaScrollsToAWindowReachingPastIt)
{
    QMdiArea* area = main->mdiArea();
    const QSize space = area->viewport()->size();
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless,
                         [space] { return new LargeWindow(space + QSize(300, 200)); });
    Dispatcher::Open("b1");
    QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf("b1"));
    ASSERT_NE(window, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    // Its title bar inside the area, the rest reached by the scroll bars.
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    EXPECT_GE(across->maximum() - across->minimum(), frame->width() - area->viewport()->width());
    EXPECT_GE(down->maximum() - down->minimum(), frame->height() - area->viewport()->height());
    // Scrolled to the end, the window's lower right corner is in view.
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    settle();
    EXPECT_TRUE(area->viewport()->rect().contains(frame->geometry().bottomRight()));
}

TEST_F(ShellTest, WorkAreaFollowsTheFocusIntoAWindowReachingPastIt)
{
    QMdiArea* area = main->mdiArea();
    const QSize space = area->viewport()->size();
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless,
                         [space] { return new LargeWindow(space + QSize(300, 200)); });
    Dispatcher::Open("b1");
    auto* window = static_cast<LargeWindow*>(Dispatcher::Instance(Dispatcher::WindowNameOf("b1")));
    ASSERT_NE(window, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    QWidget* viewport = area->viewport();
    // Its whole height and its start in view (the fields stretch wider than
    // the view).
    const auto inView = [viewport](QWidget* w) {
        const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
        return viewport->rect().contains(at.topLeft()) && viewport->rect().contains(at.bottomLeft());
    };
    // The button below the part in view: reached by the keys, it is shown.
    ASSERT_FALSE(inView(window->cancel));
    window->second->setFocus(Qt::OtherFocusReason);
    settle();
    QTest::keyClick(window->second, Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), window->cancel);
    EXPECT_TRUE(inView(window->cancel));
    EXPECT_GT(area->verticalScrollBar()->value(), area->verticalScrollBar()->minimum());
    // Back to the first field, the area scrolls back to the top.
    window->first->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(inView(window->first));
}
