// The entry-window conventions: masked date field, amount field with the
// Italian comma, the keypad's decimal key, and the working-window base
// (centring, background, closing with its frame).
#include "shell_fixture.h"
#include "active_window.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "shell/PopupMenus.h"
#include "page_keys.h"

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
    // A character the field cannot hold is refused with a message, never
    // dropped without a word.
    ScriptedMessages messages;
    struct Case {
        const char* before;  // typed before the keypad key ("" none)
        bool keypad;
        const char* after;   // typed after it
        const char* text;
        long long cents;     // the amount
        bool isAmount = true;
        int refused = 0;     // characters refused with a message
    };
    const Case cases[] = {
        {"12", true, "5", "12,5", 1250},
        {"12", true, "345", "12,34", 1234, true, 1},  // two decimals at most
        {"1.234,56", false, "", "1.234,56", 123456},
        {"-7", false, "", "-7", -700},
        {"abc", false, "", "", 0, true, 3},
        {"", false, "", "", 0},
        {"3", true, "", "3,", 300},
        {"12.5", false, "", "12.5", 0, false},  // "." only between groups of three
        {"1,2,3", false, "", "1,23", 123, true, 1},
    };
    for (const Case& c : cases) {
        messages.Clear();
        AmountField field;
        QTest::keyClicks(&field, c.before);
        if (c.keypad)
            KeypadDecimal(&field);
        QTest::keyClicks(&field, c.after);
        EXPECT_EQ(field.text(), c.text) << c.before << "|" << c.after;
        EXPECT_EQ(messages.Count(), c.refused) << c.before << "|" << c.after;
        bool ok = false;
        const Currency amount = field.amount(&ok);
        if (!c.isAmount) {
            EXPECT_FALSE(ok) << c.text;
        } else {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(amount, Currency::FromCents(c.cents)) << c.text;
        }
    }
    EXPECT_EQ(messages.Last().text,
              "Il carattere \",\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la virgola.");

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
    ScriptedMessages messages;
    QTest::keyClicks(&field, "7,");
    KeypadDecimal(&field);
    EXPECT_EQ(field.text(), "7");  // no decimals: no comma, and a word why
    EXPECT_EQ(messages.Texts(),
              QStringList(2, "Il carattere \",\" non è ammesso: il campo accetta un numero intero, senza decimali."));
}

// A field takes the whole digits its stored amount holds and no more: the
// digit beyond is refused with a message naming that rule, and what stays
// on screen is the amount read. Without a limit of its own a field stops
// where the money type still holds every amount.
TEST(AmountField, WholeDigitsStopAtTheFieldsLimit)
{
    ScriptedMessages messages;
    const QString twentyNines(20, QLatin1Char('9'));
    struct Case {
        int wholeDigits;  // 0: the field's own default
        int decimals;
        QString typed;
        const char* shown;
        int refused;          // digits refused, each with the message
        const char* message;  // the rule named ("" none refused)
    };
    const Case cases[] = {
        {0, 2, QString(14, '9'), "99999999999999", 0, ""},
        {0, 2, twentyNines, "99999999999999", 6,
         "Il carattere \"9\" non è ammesso: il campo accetta al massimo 14 cifre prima della virgola."},
        {11, 2, twentyNines, "99999999999", 9,
         "Il carattere \"9\" non è ammesso: il campo accetta al massimo 11 cifre prima della virgola."},
        {6, 2, "1234567", "123456", 1,
         "Il carattere \"7\" non è ammesso: il campo accetta al massimo 6 cifre prima della virgola."},
        {6, 2, "-123.4567", "-123.456", 1,
         "Il carattere \"7\" non è ammesso: il campo accetta al massimo 6 cifre prima della virgola."},
        {6, 2, "123456,789", "123456,78", 1,
         "Il carattere \"9\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la virgola."},
        {6, 2, "123456a", "123456", 1,
         "Il carattere \"a\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la virgola."},
        {5, 0, "123456", "12345", 1,
         "Il carattere \"6\" non è ammesso: il campo accetta un numero intero di al massimo 5 cifre."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " / " + std::to_string(c.wholeDigits));
        messages.Clear();
        AmountField field;
        field.setDecimals(c.decimals);
        if (c.wholeDigits)
            field.setWholeDigits(c.wholeDigits);
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(messages.Count(), c.refused);
        if (c.refused)
            EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.message));
        bool ok = false;
        const Currency read = field.amount(&ok);
        EXPECT_TRUE(ok);
        Currency expected;
        ASSERT_TRUE(ParseItalianAmount(QString::fromUtf8(c.shown), expected));
        EXPECT_EQ(read, expected);
        EXPECT_FALSE(read.IsZero());
    }
}

// A text the field cannot read is not left on screen to count as 0 when the
// operator leaves the field: it is refused with a message, and the field
// takes back what it held when entered.
TEST(AmountField, AnUnreadableTextIsRefusedOnLeaving)
{
    ScriptedMessages messages;
    QWidget window;
    auto* field = new AmountField(&window);
    auto* next = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.layout()->addWidget(next);
    window.show();
    testsupport::SetActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    next->setFocus(Qt::TabFocusReason);
    for (const char* typed : {"12.5", "-", ",", "1..000", "1.2345"}) {
        SCOPED_TRACE(typed);
        messages.Clear();
        next->setFocus(Qt::TabFocusReason);
        field->setAmount(Currency::FromCents(123400));
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QString::fromUtf8(typed));
        next->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('|').toStdString();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(messages.Last().text,
                  QStringLiteral("\"%1\" non è un importo: la virgola precede i decimali e il punto separa solo le "
                                 "migliaia, a gruppi di tre cifre (1.234,56).")
                      .arg(QString::fromUtf8(typed)));
        EXPECT_EQ(field->text(), "1.234,00");
        bool ok = false;
        EXPECT_EQ(field->amount(&ok), Currency::FromCents(123400));
        EXPECT_TRUE(ok);
    }
    // Entered empty: it is left empty again.
    messages.Clear();
    field->clear();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, "-");
    next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(messages.Count(), 1) << messages.Texts().join('|').toStdString();
    EXPECT_EQ(field->text(), "");
}

// A field given a message for being full says so when a character would
// fit on its own, and gives the character's own message otherwise.
TEST(NumericFields, AFullFieldSaysItIsFull)
{
    ScriptedMessages messages;
    QLineEdit byPattern;
    byPattern.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), &byPattern));
    QLineEdit byLength;
    byLength.setMaxLength(3);
    byLength.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), &byLength));
    for (QLineEdit* field : {&byPattern, &byLength}) {
        SetRefusedCharacterMessage(field, "Solo cifre: \"%1\" no.", "Al massimo 3 cifre: \"%1\" no.");
        messages.Clear();
        QTest::keyClicks(field, "12a34");
        EXPECT_EQ(field->text(), "123");
        EXPECT_EQ(messages.Texts(), (QStringList{"Solo cifre: \"a\" no.", "Al massimo 3 cifre: \"4\" no."}));
    }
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

namespace {

// Two fields, the first with an exit check that refuses an empty field by
// taking the focus back (as the windows' checks do), and a cancel button.
class CheckedWindow : public WorkWindow {
public:
    explicit CheckedWindow(const char* name)
    {
        setObjectName(QLatin1String(name));
        resize(300, 120);
        checked = new QLineEdit(this);
        checked->setObjectName("Text1");
        checked->setGeometry(10, 10, 120, 24);
        other = new QLineEdit(this);
        other->setObjectName("Text2");
        other->setGeometry(10, 40, 120, 24);
        cancel = new QPushButton("&Annulla", this);
        cancel->setGeometry(10, 70, 80, 24);
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        setCancelButton(cancel);
        checked->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == checked && event->type() == QEvent::FocusOut &&
            IsFocusMove(static_cast<QFocusEvent*>(event))) {
            ++checks;
            if (checked->text().isEmpty())
                QTimer::singleShot(0, checked, [this] { checked->setFocus(); });
        }
        return WorkWindow::eventFilter(watched, event);
    }
    QLineEdit* checked;
    QLineEdit* other;
    QPushButton* cancel;
    int checks = 0;
};

}  // namespace

// The exit check of a field runs when the operator moves within its window,
// not when the focus goes to another window (it would pull the keyboard
// back from there) nor when the window closes; back in the window, moving
// to another field runs it.
TEST_F(ShellTest, FieldChecksRunOnlyWithinTheirWindow)
{
    auto* first = new CheckedWindow("PRIMA");
    auto* second = new CheckedWindow("SECONDA");
    second->checked->setText("1");  // its check lets it go
    for (CheckedWindow* w : {first, second}) main->mdiArea()->addSubWindow(w)->show();
    QCoreApplication::processEvents();
    auto keys = [](const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); };

    first->checked->setFocus(Qt::MouseFocusReason);
    // Within the window: refused, the focus stays.
    QCoreApplication::processEvents();
    first->checks = second->checks = 0;
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->checks, 1);
    EXPECT_TRUE(first->checked->hasFocus());
    // To the other window: no check, the keys go there.
    QTest::mouseClick(second->other, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->checks, 1);
    ASSERT_TRUE(second->other->hasFocus());
    keys("12");
    EXPECT_EQ(second->other->text(), "12");
    EXPECT_EQ(first->checked->text(), "");
    // Back with a click in another field of the first window: the check of
    // the field left runs now, and keeps the focus.
    QTest::mouseClick(first->other, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->checks, 2);
    EXPECT_TRUE(first->checked->hasFocus());

    // Closing with the cancel button, its access key or the frame: no check.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    QTest::mouseClick(first->cancel, Qt::LeftButton);
    EXPECT_EQ(first->checks, 2);
    EXPECT_FALSE(first->isVisible());
    QTest::mouseClick(second->checked, Qt::LeftButton);
    second->checked->clear();
    second->checks = 0;
    QPointer<QMdiSubWindow> secondFrame = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    secondFrame->close();
    EXPECT_EQ(second->checks, 0);
    EXPECT_FALSE(second->isVisible());
    delete frame.data();
    delete secondFrame.data();
}

namespace {

// A field whose exit check refuses "x" with a message and takes the focus
// back once the key has been handled, and warns about "w" without keeping
// the focus; "&Registra" counts its presses.
class RefusingWindow : public WorkWindow {
public:
    RefusingWindow()
    {
        setObjectName("RIFIUTA");
        resize(300, 120);
        field = new QLineEdit(this);
        field->setObjectName("Text1");
        field->setGeometry(10, 10, 120, 24);
        registra = new QPushButton("&Registra", this);
        registra->setGeometry(10, 40, 80, 24);
        connect(registra, &QPushButton::clicked, this, [this] { ++presses; });
        annulla = new QPushButton("&Annulla", this);
        annulla->setGeometry(100, 40, 80, 24);
        connect(annulla, &QPushButton::clicked, this, &QWidget::close);
        field->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == field && event->type() == QEvent::FocusOut &&
            IsFocusMove(static_cast<QFocusEvent*>(event))) {
            if (field->text() == "x") {
                ShowMessage("Valore non ammesso", MsgWarning, "Errore");
                QTimer::singleShot(0, field, [this] { field->setFocus(); });
            } else if (field->text() == "w") {
                ShowMessage("Attenzione", MsgWarning, "ATTENZIONE");
            }
        }
        return WorkWindow::eventFilter(watched, event);
    }
    QLineEdit* field;
    QPushButton* registra;
    QPushButton* annulla;
    int presses = 0;
};

}  // namespace

// The access key of a button pressed from inside a field: a refusal of the
// field's exit check (a message, and the focus taken back) keeps the button
// from being pressed; a warning that leaves the focus on the button does not.
TEST_F(ShellTest, AccessKeyDoesNotPressTheButtonAfterTheFieldRefused)
{
    ScriptedMessages messages;
    auto* window = new RefusingWindow;
    QPointer<QMdiSubWindow> frame = main->mdiArea()->addSubWindow(window);
    window->show();
    QCoreApplication::processEvents();
    struct Case {
        const char* text;
        int presses;
        int messages;
    };
    for (const Case& c : {Case{"x", 0, 1}, Case{"w", 1, 1}, Case{"1", 1, 0}}) {
        SCOPED_TRACE(c.text);
        messages.Clear();
        window->presses = 0;
        window->field->setText(QString::fromLatin1(c.text));
        window->field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(window->field, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->presses, c.presses);
        EXPECT_EQ(messages.Count(), c.messages);
        if (c.presses == 0)
            EXPECT_TRUE(window->field->hasFocus());
    }
    // "&Annulla" still closes the window over a refused value.
    window->field->setText("x");
    window->field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(window->field, Qt::Key_A, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    delete frame.data();
}

namespace {

// An amount field watched by an exit check that works out a figure from it
// (as the windows do), a second field, and "&Registra", the default button,
// which takes the amount as it stands.
class AmountCheckWindow : public WorkWindow {
public:
    AmountCheckWindow()
    {
        setObjectName("IMPORTI");
        resize(300, 150);
        amount = new AmountField(this);
        amount->setObjectName("Text1");
        amount->setGeometry(10, 10, 120, 24);
        other = new QLineEdit(this);
        other->setObjectName("Text2");
        other->setGeometry(10, 40, 120, 24);
        registra = new QPushButton("&Registra", this);
        registra->setGeometry(10, 70, 80, 24);
        registra->setDefault(true);
        connect(registra, &QPushButton::clicked, this, [this] { registered << amount->amount(); });
        amount->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == amount && event->type() == QEvent::FocusOut &&
            IsFocusMove(static_cast<QFocusEvent*>(event))) {
            readOnLeaving << amount->text();
            doubled = amount->amount() * 2;
        }
        return WorkWindow::eventFilter(watched, event);
    }
    AmountField* amount;
    QLineEdit* other;
    QPushButton* registra;
    QStringList readOnLeaving;
    Currency doubled;
    QList<Currency> registered;
};

}  // namespace

// A text the amount field cannot read is refused before the window's exit
// check reads the field, whichever way the field is left: the check finds
// the amount the field shows again, the focus comes back to the field, and
// the click or key that left it presses nothing. Enter, which presses the
// default button from inside the field, presses nothing either.
TEST_F(ShellTest, AnAmountFieldRefusesBeforeTheWindowReadsIt)
{
    ScriptedMessages messages;
    auto* window = new AmountCheckWindow;
    QPointer<QMdiSubWindow> frame = main->mdiArea()->addSubWindow(window);
    window->show();
    QCoreApplication::processEvents();
    const QString refusal = QStringLiteral("\"15.9\" non è un importo: la virgola precede i decimali e il punto separa "
                                           "solo le migliaia, a gruppi di tre cifre (1.234,56).");
    enum class Leave { Tab, ClickOnField, ClickOnButton, AltR, Enter };
    struct Case {
        Leave leave;
        int registered;  // presses of "Registra"
        bool checked;    // the exit check ran
    };
    for (const Case& c : {Case{Leave::Tab, 0, true}, Case{Leave::ClickOnField, 0, true},
                          Case{Leave::ClickOnButton, 0, true}, Case{Leave::AltR, 0, true},
                          Case{Leave::Enter, 0, false}}) {
        SCOPED_TRACE(int(c.leave));
        messages.Clear();
        window->readOnLeaving.clear();
        window->registered.clear();
        window->doubled = Currency();
        window->amount->setAmount(Currency::FromCents(1590));
        window->amount->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->amount->hasFocus());
        window->amount->selectAll();
        QTest::keyClicks(window->amount, "15.9");
        // Meanwhile the field holds what it held when entered.
        bool ok = true;
        EXPECT_EQ(window->amount->amount(&ok), Currency::FromCents(1590));
        EXPECT_FALSE(ok);
        EXPECT_EQ(window->amount->heldText(), "15,90");
        switch (c.leave) {
        case Leave::Tab: QTest::keyClick(window->amount, Qt::Key_Tab); break;
        case Leave::ClickOnField: QTest::mouseClick(window->other, Qt::LeftButton); break;
        case Leave::ClickOnButton: QTest::mouseClick(window->registra, Qt::LeftButton); break;
        case Leave::AltR: QTest::keyClick(window->amount, Qt::Key_R, Qt::AltModifier); break;
        case Leave::Enter: QTest::keyClick(window->amount, Qt::Key_Return); break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.Texts(), QStringList{refusal});
        EXPECT_EQ(window->amount->text(), "15,90");
        // The operator stays at the field; the key or click that left it
        // did nothing more.
        EXPECT_TRUE(window->amount->hasFocus());
        if (c.checked) {
            EXPECT_EQ(window->readOnLeaving, QStringList{"15,90"});
            EXPECT_EQ(window->doubled, Currency::FromCents(3180));
        }
        EXPECT_EQ(window->registered.size(), c.registered);
        if (c.registered)
            EXPECT_EQ(window->registered.value(0), Currency::FromCents(1590));
    }

    // What the program puts into the field while it is entered (the window
    // emptied after a registration) is what the field takes back.
    messages.Clear();
    window->amount->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    window->amount->clear();
    QTest::keyClicks(window->amount, "5.00");
    EXPECT_EQ(window->amount->amount(), Currency());
    QTest::keyClick(window->amount, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(window->amount->text(), "");
    EXPECT_EQ(window->readOnLeaving.value(window->readOnLeaving.size() - 1), "");
    delete frame.data();
}

// A text pasted into an amount field that it cannot take is refused with
// the message a typed character gets, by Ctrl+V and by the edit popup.
TEST_F(ShellTest, APasteAnAmountFieldCannotTakeSaysWhy)
{
    ScriptedMessages messages;
    auto* window = new FormWindow;
    QPointer<QMdiSubWindow> frame = main->mdiArea()->addSubWindow(window);
    window->show();
    QCoreApplication::processEvents();
    AmountField* field = window->total;
    field->setWholeDigits(6);
    struct Case {
        const char* pasted;
        const char* shown;    // the field after the paste
        const char* message;  // "" none
    };
    const Case cases[] = {
        {"12345678", "", "Il testo incollato \"12345678\" non è ammesso: il campo accetta al massimo 6 cifre prima "
                         "della virgola."},
        {"12,345", "", "Il testo incollato \"12,345\" non è ammesso: il campo accetta un numero con al massimo 2 "
                       "decimali dopo la virgola."},
        {"7", "7", ""},
        {"x", "", "Il carattere \"x\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la "
                  "virgola."},
        {"123.456,78", "123.456,78", ""},
    };
    for (bool byPopup : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pasted) + (byPopup ? " popup" : " Ctrl+V"));
            messages.Clear();
            field->clear();
            field->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            if (byPopup) {
                field->selectAll();  // the popup pastes over the selection
                EditPaste(field);
            } else {
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
            if (*c.message)
                EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(c.message)});
            else
                EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
        }
    }
    delete frame.data();
}

namespace {

// A tab control of three pages: a field whose exit check refuses "x" (a
// message, and the focus taken back once the key has been handled), a list
// of many rows, a second field; "&Registra" under the pages.
class TabbedWindow : public WorkWindow {
public:
    TabbedWindow()
    {
        setObjectName("SCHEDE");
        resize(360, 240);
        auto* layout = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
        auto* first = new QWidget;
        field = new QLineEdit(first);
        field->setObjectName("Text1");
        (new QVBoxLayout(first))->addWidget(field);
        list = new QListWidget;
        for (int i = 0; i < 60; ++i) list->addItem(QString::number(i));
        list->setCurrentRow(0);
        auto* third = new QWidget;
        other = new QLineEdit(third);
        (new QVBoxLayout(third))->addWidget(other);
        tabs->addTab(first, "Uno");
        tabs->addTab(list, "Due");
        tabs->addTab(third, "Tre");
        layout->addWidget(tabs);
        registra = new QPushButton("&Registra", this);
        layout->addWidget(registra);
        field->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == field && IsFocusLeftByMove(event) && field->text() == "x") {
            ShowMessage("Valore non ammesso", MsgWarning, "Errore");
            QTimer::singleShot(0, field, [this] { field->setFocus(); });
        }
        return WorkWindow::eventFilter(watched, event);
    }
    QTabWidget* tabs;
    QLineEdit* field;
    QListWidget* list;
    QLineEdit* other;
    QPushButton* registra;
};

}  // namespace

// Ctrl+PageDown and Ctrl+PageUp turn the pages of a working window's tab
// control from any of its controls, a list (which pages down by itself) and
// a button under the pages included; a field whose exit check refuses, even
// once the key has been handled, keeps its page.
TEST_F(ShellTest, PageKeysTurnThePagesUnlessTheFieldRefuses)
{
    auto* window = new TabbedWindow;
    QPointer<QMdiSubWindow> frame = main->mdiArea()->addSubWindow(window);
    window->show();
    QCoreApplication::processEvents();
    QTabWidget* tabs = window->tabs;
    window->field->setText("x");
    window->field->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), window->field);

    window->field->setText("1");
    messages.Clear();
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar());

    window->list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(window->list->currentRow(), 0);

    window->registra->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    testsupport::KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);  // round
    delete frame.data();
}
