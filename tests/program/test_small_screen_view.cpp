// On a small screen (small_screen.h) the wheel changes only what it aims
// at, and the work area shows what the keys bring to it: a window opening
// with its title in view, a control taking the focus whole with its label,
// the text typed into a wide field, and (Alt+PageDown, Alt+Shift+PageDown)
// totals that take no focus. The keys alone reach every line of a document
// and turn the notebook, the focus in view at each step.
#include "program_fixture.h"

#include "page_keys.h"
#include "small_screen.h"
#include "window_typing.h"

#include "archive/DocumentRecord.h"
#include "common/TabRows.h"
#include "documents/DocumentEntryRules.h"
#include "office/NotesPages.h"
#include "office/NotesWindows.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

namespace {

class SmallScreenViewTest : public ProgramTest {
protected:
    void SetUp() override
    {
        if (!small_screen::OnSmallScreen())
            GTEST_SKIP() << "runs on a screen of its own: SmallScreen.TheWheelAndTheKeysShowWhatTheyAimAt";
        ProgramTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), small_screen::ScaledScreen());
        FillScreen(QGuiApplication::primaryScreen()->availableGeometry().size());
        area = main->mdiArea();
    }

    void TearDown() override
    {
        if (!small_screen::OnSmallScreen())
            return;
        if (area) {
            for (QMdiSubWindow* frame : area->subWindowList())
                frame->close();
            Settle();
        }
        ProgramTest::TearDown();
    }

    template <typename T = QWidget>
    T* Open(const char* key, const char* control = nullptr)
    {
        Dispatcher::Open(QString::fromLatin1(key));
        Settle();
        window = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(key)));
        EXPECT_TRUE(window && area->isAncestorOf(window)) << key;
        if (!window || !control)
            return nullptr;
        T* found = window->findChild<T*>(QString::fromLatin1(control));
        EXPECT_TRUE(found) << control;
        return found;
    }

    // Where `w` stands in the part of the work area in view.
    QRect InView(const QWidget* w) const { return QRect(w->mapTo(area->viewport(), QPoint()), w->size()); }
    bool WholeInView(const QWidget* w) const { return area->viewport()->rect().contains(InView(w)); }

    // The operator at work: a key pressed (Shift) ends the window's opening,
    // during which it keeps its top-left in view.
    static void AtWork() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift); }

    // The pointer over the middle of `target` as it stands now.
    QPoint PointerOver(const QWidget* target) const { return target->mapTo(main, target->rect().center()); }

    // Turns the wheel by `notches` (up when positive) with the pointer held
    // still at `at` (in the main window), each notch handed by the screen to
    // the window under the pointer, as the desktop does.
    void Wheel(QPoint at, int notches)
    {
        QWidget* top = main;
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent wheel(QPointF(at), QPointF(top->mapToGlobal(at)), QPoint(),
                              QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // As the screen delivers it (sendEvent would make it the
            // program's own, which Qt neither passes on nor focuses by).
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(top->windowHandle(), &wheel);
            Settle();
        }
    }

    // The label of the window shown with `text`.
    QLabel* Label(const QString& text) const
    {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text)
                return l;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    QMdiArea* area = nullptr;
    QWidget* window = nullptr;
};

}  // namespace

TEST(SmallScreen, TheWheelAndTheKeysShowWhatTheyAimAt)
{
    small_screen::RunOnSmallScreen("SmallScreenViewTest.*");
}

// "Listino" of the counter window, lower down than the view reaches: the
// wheel over it scrolls the area and leaves the list and the focus; given
// the focus, the list turns by the wheel.
TEST_F(SmallScreenViewTest, TheWheelOverAListBoxScrollsTheAreaUntilTheListHasTheFocus)
{
    auto* list = Open<QComboBox>("q9", "combo1");
    ASSERT_TRUE(list);
    QWidget* code = window->findChild<QWidget*>(QStringLiteral("Codice"));
    ASSERT_EQ(QApplication::focusWidget(), code);
    QScrollBar* down = area->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0) << "the window fits: nothing to scroll";
    ASSERT_EQ(down->value(), 0);
    const int listed = list->currentIndex();

    const QPoint pointer = PointerOver(list);
    Wheel(pointer, -1);
    EXPECT_EQ(list->currentIndex(), listed);
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_GT(down->value(), 0);
    Wheel(pointer, -2);
    const int scrolled = down->value();
    Wheel(pointer, 3);
    EXPECT_EQ(list->currentIndex(), listed);
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_LT(down->value(), scrolled);

    list->setFocus(Qt::TabFocusReason);
    Settle();
    Wheel(PointerOver(list), -3);
    EXPECT_EQ(list->currentIndex(), listed + 3);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

// "Destinazione merce" of the document issue: the wheel up over the spin box
// without the focus leaves it at 0; given the focus, it counts.
TEST_F(SmallScreenViewTest, TheWheelOverASpinBoxChangesItOnlyWithTheFocus)
{
    auto* destination = Open<QSpinBox>("q1", "Spin1");
    ASSERT_TRUE(destination);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && window->isAncestorOf(focus));
    ASSERT_NE(focus, destination);
    ASSERT_EQ(destination->value(), 0);

    Wheel(PointerOver(destination), 2);
    EXPECT_EQ(destination->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), focus);

    destination->setFocus(Qt::TabFocusReason);
    Settle();
    Wheel(PointerOver(destination), 2);
    EXPECT_EQ(destination->value(), 2);
    Wheel(PointerOver(destination), -1);
    EXPECT_EQ(destination->value(), 1);
}

// The electronic invoice opens on its guide, a text taller than the view
// that takes the first focus: the window's title and its rows of tabs are in
// view all the same.
TEST_F(SmallScreenViewTest, TheElectronicInvoiceOpensWithItsTitleInView)
{
    Open("q17y");
    ASSERT_TRUE(window);
    const QWidget* frame = window->parentWidget();
    EXPECT_GE(frame->geometry().top(), 0);
    EXPECT_GE(frame->geometry().left(), 0);
    QTabWidget* tabs = window->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->currentIndex(), 9);
    const QRect pages = InView(tabs->currentWidget());
    EXPECT_GE(pages.top(), 0) << "the rows of tabs above the view";
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(QApplication::focusWidget()));
}

// "Pianifica" and "Riduzione 50% primo anno" stand at the right edge of the
// fixed asset registration, past the view: taking the focus, each is shown
// whole; back on a field on the left, its label shows again.
TEST_F(SmallScreenViewTest, AControlTakingTheFocusIsShownWholeWithItsLabel)
{
    auto* plan = Open<QPushButton>("sc1", "command1");
    ASSERT_TRUE(plan);
    ASSERT_FALSE(WholeInView(plan));
    AtWork();
    plan->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_TRUE(WholeInView(plan)) << InView(plan).x() << "+" << plan->width();
    auto* halved = window->findChild<QWidget*>(QStringLiteral("Check1"));
    halved->setFocus(Qt::BacktabFocusReason);
    Settle();
    EXPECT_TRUE(WholeInView(halved));
    auto* description = window->findChild<QWidget*>(QStringLiteral("Text1"));
    description->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_TRUE(WholeInView(Label(QStringLiteral("Descrizione"))));

    // A label beside its field: the electronic invoice's summary, scrolled
    // right for "Carica riepilogo", back on "Aliquota IVA".
    for (QMdiSubWindow* frame : area->subWindowList())
        frame->close();
    Settle();
    Open("q17y");
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(5);
    Settle();
    AtWork();
    auto* load = window->findChild<QPushButton*>(QStringLiteral("XPButton2013"));
    load->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_TRUE(WholeInView(load));
    EXPECT_FALSE(WholeInView(Label(QStringLiteral("Aliquota IVA"))));
    window->findChild<QWidget*>(QStringLiteral("Text800"))->setFocus(Qt::BacktabFocusReason);
    Settle();
    EXPECT_TRUE(WholeInView(Label(QStringLiteral("Aliquota IVA"))));
}

// The electronic invoice is wider than the view, its rows of tabs too:
// Ctrl+PageDown from its guide round to "Riepilogo" shows each chosen tab in
// view, and so do the arrows on the rows of tabs and Ctrl+PageUp back to
// the first page.
TEST_F(SmallScreenViewTest, ThePageTurnedToByKeysHasItsTabInView)
{
    using testsupport::KeyToFocus;
    Open("q17y");
    ASSERT_TRUE(window);
    auto* tabs = window->findChild<QTabWidget*>();
    auto* rows = window->findChild<TabRows*>();
    ASSERT_TRUE(tabs && rows);
    ASSERT_EQ(tabs->currentIndex(), 9);
    ASSERT_GT(rows->width(), area->viewport()->width()) << "the tabs fit: nothing to show";
    AtWork();
    const auto chosenInView = [&](const char* after) {
        const QRect tab = rows->tabRect(tabs->currentIndex());
        const QRect shown(rows->mapTo(area->viewport(), tab.topLeft()), tab.size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << after << ": \"" << tabs->tabText(tabs->currentIndex()).toStdString() << "\" at " << shown.x()
            << ".." << shown.right() << " in " << area->viewport()->width();
    };
    for (int turns = 0; tabs->currentIndex() != 5; ++turns) {
        ASSERT_LT(turns, tabs->count());
        KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), rows);
        chosenInView("Ctrl+PageDown");
    }
    EXPECT_EQ(tabs->tabText(5), QStringLiteral("Riepilogo"));
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
        KeyToFocus(key);
        Settle();
        chosenInView(key == Qt::Key_Right ? "Right" : "Left");
    }
    EXPECT_EQ(tabs->currentIndex(), 6);
    for (int turns = 0; tabs->currentIndex() != 0; ++turns) {
        ASSERT_LT(turns, tabs->count());
        KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
        Settle();
        chosenInView("Ctrl+PageUp");
    }
}

// "Progressivo invio" is wider than what the view leaves beside its label,
// its figures at its right end: what is typed stands in view.
TEST_F(SmallScreenViewTest, WhatIsTypedIntoAWideFieldIsInView)
{
    Open("q17y");
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(8);
    Settle();
    AtWork();
    auto* progressive = window->findChild<QLineEdit*>(QStringLiteral("Text990"));
    ASSERT_TRUE(progressive);
    progressive->setFocus(Qt::TabFocusReason);
    Settle();
    progressive->selectAll();
    QTest::keyClicks(progressive, QStringLiteral("123"));
    Settle();
    ASSERT_EQ(progressive->text(), QStringLiteral("123"));
    const QRect cursor = progressive->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect typed(progressive->mapTo(area->viewport(), cursor.topLeft()) -
                          QPoint(progressive->fontMetrics().horizontalAdvance(QStringLiteral("123")), 0),
                      QSize(progressive->fontMetrics().horizontalAdvance(QStringLiteral("123")), cursor.height()));
    EXPECT_TRUE(area->viewport()->rect().contains(typed)) << typed.x() << " in " << area->viewport()->width();
}

// The totals of the electronic invoice take no focus: Alt+Shift+PageDown
// and Alt+PageDown bring them into view, the focus staying on the field;
// Alt+Shift+PageUp and Alt+PageUp go back.
TEST_F(SmallScreenViewTest, TheAreaKeysBringTotalsIntoView)
{
    Open("q17y");
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(5);
    Settle();
    AtWork();
    QWidget* rate = window->findChild<QWidget*>(QStringLiteral("Text800"));
    rate->setFocus(Qt::TabFocusReason);
    Settle();
    QWidget* total = window->findChild<QWidget*>(QStringLiteral("Text966"));
    ASSERT_FALSE(WholeInView(total));
    QTest::keyClick(rate, Qt::Key_PageDown, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(rate, Qt::Key_PageDown, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(WholeInView(total));
    EXPECT_TRUE(WholeInView(window->findChild<QWidget*>(QStringLiteral("Text960"))));
    EXPECT_EQ(QApplication::focusWidget(), rate);
    QTest::keyClick(rate, Qt::Key_PageUp, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(rate, Qt::Key_PageUp, Qt::AltModifier);
    Settle();
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), rate);
}

// "Emissione documenti" for a sample customer without "Automatico": sixteen
// lines typed with the keys alone (the code, Tab, the quantity, Tab on to
// the next line), Tab from the last row shown bringing line 16 into the
// rows; each field the keys reach in view; Alt+R registers line 16 with the
// others.
TEST_F(SmallScreenViewTest, LineSixteenIsTypedAndRegisteredByKeys)
{
    using testsupport::KeyToFocus;
    Open("q1");
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(window_typing::StartDocument(window, 4, "Bianchi Mario"));
    const std::string customer = static_cast<EMDOC*>(window)->draft().AccountCode;
    ASSERT_FALSE(customer.empty());
    ASSERT_EQ(static_cast<EMDOC*>(window)->draft().Account.AutoDiscount, 0);
    ASSERT_NO_FATAL_FAILURE(window_typing::Enter(window_typing::Row(window, "Codice", 1)));
    AtWork();
    messages.Clear();
    const auto focusInView = [this](const char* what, int line) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && window->isAncestorOf(focus)) << what << " " << line;
        EXPECT_TRUE(WholeInView(focus)) << what << " of line " << line << " at " << InView(focus).x() << ","
                                        << InView(focus).y() << " in " << area->viewport()->width() << "x"
                                        << area->viewport()->height();
    };
    for (int line = 1; line <= 16; ++line) {
        const int row = std::min(line, 15);
        ASSERT_EQ(QApplication::focusWidget(), window_typing::Row(window, "Codice", row)) << "line " << line;
        ASSERT_EQ(window_typing::Row<QLabel>(window, "prog", row)->text(), QString::number(line));
        focusInView("Codice", line);
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(line == 16 ? "A002" : "A001"));
        KeyToFocus(Qt::Key_Tab);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), window_typing::Row(window, "Quantita", row)) << "line " << line;
        focusInView("Quantita", line);
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(line == 16 ? "3" : "1"));
        // The price, the three discounts, the amount, and on to the next line.
        for (int i = 0; i < 5; ++i)
            KeyToFocus(Qt::Key_Tab);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), window_typing::Row(window, "importo", row)) << "line " << line;
        focusInView("importo", line);
        KeyToFocus(Qt::Key_Tab);
        Settle();
    }
    // Line 17 in the last row, empty, its code taking the cursor.
    EXPECT_EQ(window_typing::Row<QLabel>(window, "prog", 15)->text(), QStringLiteral("17"));
    EXPECT_EQ(QApplication::focusWidget(), window_typing::Row(window, "Codice", 15));
    focusInView("Codice", 17);
    // On the way only the warning of an amount worked out already, as each
    // line's amount was passed.
    ASSERT_EQ(messages.Texts(), QStringList(16, QString::fromUtf8(kAmountNotAllowedMessage)));
    messages.Clear();

    KeyToFocus(Qt::Key_R, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    const DocumentRecord stored = window_typing::RegisteredDocument(window);
    EXPECT_EQ(stored.AccountCode, customer);
    for (int line = 1; line <= 15; ++line) {
        EXPECT_EQ(stored.LineCodes[size_t(line)], "A001") << line;
        EXPECT_DOUBLE_EQ(stored.LineQuantities[size_t(line)], 1) << line;
    }
    EXPECT_EQ(stored.LineCodes[16], "A002");
    EXPECT_DOUBLE_EQ(stored.LineQuantities[16], 3);
    EXPECT_GT(stored.LineAmounts[16], 0);
    EXPECT_DOUBLE_EQ(stored.LineAmounts[16], 3 * stored.LinePrices[16]);
    EXPECT_EQ(stored.LineCodes[17], "");
}

// "Notes", the notebook: from a note Ctrl+PageDown turns to the next
// section, PageDown on the strip to the next pages, and Tab leaves the
// note; the focus in view after each key.
TEST_F(SmallScreenViewTest, TheNotebookTurnsAndIsLeftByKeys)
{
    using testsupport::KeyToFocus;
    Open("v6");
    auto* notes = qobject_cast<NOTES*>(window);
    ASSERT_TRUE(notes) << (window ? window->objectName().toStdString() : "no window");
    AtWork();
    QTextEdit* odd = notes->oddPane();
    odd->setFocus(Qt::MouseFocusReason);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), odd);
    const auto focusInView = [this](const char* after) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && window->isAncestorOf(focus)) << after;
        const QRect shown = InView(focus);
        const QRect view = area->viewport()->rect();
        // Whole where it fits; else as much as the view holds.
        if (focus->width() <= view.width() && focus->height() <= view.height())
            EXPECT_TRUE(view.contains(shown)) << after << ": " << focus->objectName().toStdString() << " at "
                                              << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                              << shown.height() << " in " << view.width() << "x" << view.height();
        else
            EXPECT_EQ((shown & view).size(), shown.size().boundedTo(view.size()))
                << after << ": " << focus->objectName().toStdString();
    };

    KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(notes->strip()->activeTab(), 1);
    EXPECT_EQ(notes->strip()->activePage(), 1);
    EXPECT_EQ(QApplication::focusWidget(), notes->strip()->tabs());
    focusInView("Ctrl+PageDown");

    KeyToFocus(Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(notes->strip()->activeTab(), 1);
    EXPECT_EQ(notes->strip()->activePage(), 2);
    EXPECT_EQ(QApplication::focusWidget(), notes->strip()->tabs());
    focusInView("PageDown");

    QTextEdit* even = notes->evenPane();
    even->setFocus(Qt::MouseFocusReason);
    Settle();
    KeyToFocus(Qt::Key_Tab);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), odd);
    focusInView("Tab from the even note");
    KeyToFocus(Qt::Key_Tab);
    Settle();
    EXPECT_NE(QApplication::focusWidget(), odd);
    focusInView("Tab from the odd note");
    EXPECT_FALSE(even->toPlainText().contains(QLatin1Char('\t')));
    EXPECT_FALSE(odd->toPlainText().contains(QLatin1Char('\t')));
}
