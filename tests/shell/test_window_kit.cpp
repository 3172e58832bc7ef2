// The window kit of common/: where a working window stands when first
// shown, the check of a from/to date pair, the untouched date, the
// customer/supplier option pair.
#include "shell_fixture.h"

#include <QButtonGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

#include "common/EntryWidgets.h"
#include "common/RunState.h"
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
