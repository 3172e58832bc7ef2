// The entry-window conventions: masked date field, amount field with the
// Italian comma, the keypad's decimal key, and the working-window base
// (centring, background, closing with its frame).
#include "shell_fixture.h"

#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "common/EntryWidgets.h"
#include "common/WindowSupport.h"
#include "shell/PopupMenus.h"

namespace {

void KeypadDecimal(QWidget* w, Qt::Key key = Qt::Key_Period)
{
    QTest::keyClick(w, key, Qt::KeypadModifier);
}

void LeaveField(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

}  // namespace

TEST(DateField, MaskShowsBlanksAndTakesDigitsOnly)
{
    DateField date;
    EXPECT_EQ(date.value(), "__/__/____");
    EXPECT_EQ(DateField::EmptyText(), "__/__/____");
    EXPECT_TRUE(date.isEmpty());

    QTest::keyClicks(&date, "ab-");
    EXPECT_EQ(date.value(), "__/__/____");

    QTest::keyClicks(&date, "12032017");
    EXPECT_EQ(date.value(), "12/03/2017");
    EXPECT_TRUE(date.isComplete());
    EXPECT_FALSE(date.isEmpty());

    // The year preset of the working year; the operator types day and month.
    date.setValue("__/__/2017");
    EXPECT_EQ(date.value(), "__/__/2017");
    EXPECT_FALSE(date.isComplete());
    date.setCursorPosition(0);
    QTest::keyClicks(&date, "0504");
    EXPECT_EQ(date.value(), "05/04/2017");

    date.setValue("");
    EXPECT_EQ(date.value(), "__/__/____");
    date.setValue("31/12/2016");
    EXPECT_EQ(date.value(), "31/12/2016");
    date.setValue("__/__/____");
    EXPECT_TRUE(date.isEmpty());
}

TEST(AmountField, TypingWithTheItalianCommaAndTheKeypad)
{
    struct Case {
        const char* before;  // typed before the keypad key ("" none)
        bool keypad;
        const char* after;   // typed after it
        const char* text;
        long long cents;     // the amount
        bool isAmount = true;
    };
    const Case cases[] = {
        {"12", true, "5", "12,5", 1250},
        {"12", true, "345", "12,34", 1234},  // two decimals at most
        {"1.234,56", false, "", "1.234,56", 123456},
        {"-7", false, "", "-7", -700},
        {"abc", false, "", "", 0},
        {"", false, "", "", 0},
        {"3", true, "", "3,", 300},
        {"12.5", false, "", "12.5", 0, false},  // "." only between groups of three
        {"1,2,3", false, "", "1,23", 123},
    };
    for (const Case& c : cases) {
        AmountField field;
        QTest::keyClicks(&field, c.before);
        if (c.keypad)
            KeypadDecimal(&field);
        QTest::keyClicks(&field, c.after);
        EXPECT_EQ(field.text(), c.text) << c.before << "|" << c.after;
        bool ok = false;
        const Currency amount = field.amount(&ok);
        if (!c.isAmount) {
            EXPECT_FALSE(ok) << c.text;
        } else {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(amount, Currency::FromCents(c.cents)) << c.text;
        }
    }

    // The keypad key that a comma layout reports is a comma too.
    AmountField field;
    QTest::keyClicks(&field, "8");
    KeypadDecimal(&field, Qt::Key_Comma);
    QTest::keyClicks(&field, "1");
    EXPECT_EQ(field.text(), "8,1");
}

TEST(AmountField, LeavingTheFieldShowsTheAmountFormatted)
{
    AmountField field;
    field.setText("1234,5");
    LeaveField(&field);
    EXPECT_EQ(field.text(), "1.234,50");

    field.setText("12.5");  // not an amount: left as typed for the window to refuse
    LeaveField(&field);
    EXPECT_EQ(field.text(), "12.5");

    field.setText("");
    LeaveField(&field);
    EXPECT_EQ(field.text(), "");

    field.setAmount(Currency::FromCents(-123456789));
    EXPECT_EQ(field.text(), "-1.234.567,89");
    field.setDecimals(3);
    field.setAmount(Currency::FromRaw(12345));  // 1.2345
    EXPECT_EQ(field.text(), "1,235");  // rounded half away from zero by the mask
    field.setDecimals(0);
    field.setAmount(Currency::FromCents(123456));
    EXPECT_EQ(field.text(), "1.235");
    field.clear();
    QTest::keyClicks(&field, "7,");
    KeypadDecimal(&field);
    EXPECT_EQ(field.text(), "7");  // no decimals: no comma
}

TEST(NumericFields, KeypadDecimalTypesACommaOnlyInNumericFields)
{
    QLineEdit numeric;
    QLineEdit text;
    SetNumericField(&numeric);
    for (QLineEdit* field : {&numeric, &text}) {
        QTest::keyClicks(field, "4");
        KeypadDecimal(field);
        QTest::keyClicks(field, "5");
        QTest::keyClick(field, Qt::Key_Period);  // the main keyboard's full stop stays
    }
    EXPECT_EQ(numeric.text(), "4,5.");
    EXPECT_EQ(text.text(), "4.5.");
}

namespace {

class FormWindow : public WorkWindow {
public:
    FormWindow()
    {
        resize(320, 180);
        total = new AmountField(this);
        total->setObjectName("Text7");
        total->setGeometry(10, 10, 120, 24);
        date = new DateField(this);
        date->setObjectName("Text2");
        date->setGeometry(10, 40, 120, 24);
    }
    AmountField* total;
    DateField* date;
};

}  // namespace

TEST_F(ShellTest, WorkingWindowCentresItselfAndTakesTheBackground)
{
    WindowBackgroundStyle = 2;
    main->ApplyWindowBackgroundStyle(2);
    ASSERT_FALSE(WindowBackgroundPicture().isNull());
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new FormWindow; });
    Dispatcher::Open("b1");
    auto* window = static_cast<FormWindow*>(Dispatcher::Instance("mcfv"));
    ASSERT_NE(window, nullptr);

    QMdiSubWindow* frame = main->mdiArea()->subWindowList().first();
    EXPECT_EQ(window->size(), QSize(320, 180));  // the frame grows around the designed size
    const QSize space = main->mdiArea()->viewport()->size();
    EXPECT_NEAR(frame->x(), (space.width() - frame->width()) / 2, 1);
    EXPECT_NEAR(frame->y(), (space.height() - frame->height()) / 2, 1);

    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_EQ(window->palette().brush(QPalette::Window).texture().size(), WindowBackgroundPicture().size());

    // Fields of the window open the edit popup on a right click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), window->date->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(window->date, &event);
    QMenu* popup = main->popupControl()->popup("PopMenu1");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(main->popupControl()->target(), window->date);
    popup->hide();

    // Without the display parameter the window keeps its own background.
    window->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowBackgroundStyle = 0;
    Dispatcher::Open("b1");
    EXPECT_FALSE(Dispatcher::Instance("mcfv")->autoFillBackground());
}

TEST_F(ShellTest, ClosingAWorkingWindowClosesItsFrame)
{
    auto* window = new FormWindow;
    QMdiSubWindow* frame = main->mdiArea()->addSubWindow(window);
    frame->show();
    QPointer<QMdiSubWindow> guard(frame);
    window->close();  // without WA_DeleteOnClose: the frame must not stay behind
    EXPECT_FALSE(frame->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(main->OtherVisibleWindowCount(), 0);
    delete guard.data();
}
