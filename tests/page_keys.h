#pragma once
// The pages of a working window's tab control by keys alone, as the
// desktop's tab controls turn them: Ctrl+PageDown and Ctrl+PageUp from a
// field of a page (round from the last page to the first), Tab from the
// control before the tabs to the tabs, the arrow keys there, Tab on into
// the page and Shift+Tab back to the tabs.
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// A key to whatever holds the focus, as the keyboard sends it.
inline void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    QCoreApplication::processEvents();
}

// The page of `tabs` that holds `field`, or -1.
inline int PageOf(const QTabWidget* tabs, const QWidget* field)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(field)) return i;
    return -1;
}

// The widget that takes the tabs' keys (the rows of tabs, or the tab bar).
inline QWidget* TabsKeys(const QTabWidget* tabs) { return tabs->focusProxy(); }

// Ctrl+PageDown from `field` shows the next page and puts the focus on the
// tabs, as a click on the tab does; Ctrl+PageUp goes back; round from the
// last page to the first and back. Every page is enabled.
inline void ExpectPageKeysTurnThePages(QTabWidget* tabs, QWidget* field)
{
    const int count = tabs->count();
    const int page = PageOf(tabs, field);
    ASSERT_GE(page, 0);
    ASSERT_GE(count, 3);
    auto enter = [&] {
        tabs->setCurrentIndex(page);
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
    };
    enter();
    KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), (page + 1) % count);
    EXPECT_EQ(QApplication::focusWidget(), TabsKeys(tabs));
    KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), (page + 2) % count);
    KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
    KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), page);
    enter();
    KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), (page + count - 1) % count);
    EXPECT_EQ(QApplication::focusWidget(), TabsKeys(tabs));
    // Round.
    tabs->setCurrentIndex(count - 1);
    KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    KeyToFocus(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), count - 1);
}

// Tab from `before`, the control that comes before the tabs, reaches the
// tabs (on page `page`); Right and Left move between the pages; Tab goes on
// into the page shown, Shift+Tab back to the tabs and to `before`.
inline void ExpectTabReachesTheTabs(QTabWidget* tabs, QWidget* before, int page)
{
    ASSERT_LE(page + 2, tabs->count() - 1);
    tabs->setCurrentIndex(page);
    before->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), before);
    KeyToFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), TabsKeys(tabs));
    KeyToFocus(Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), page + 1);
    KeyToFocus(Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), page + 2);
    KeyToFocus(Qt::Key_Left);
    EXPECT_EQ(tabs->currentIndex(), page + 1);
    EXPECT_EQ(QApplication::focusWidget(), TabsKeys(tabs));
    KeyToFocus(Qt::Key_Tab);
    QWidget* entered = QApplication::focusWidget();
    EXPECT_TRUE(entered && tabs->currentWidget()->isAncestorOf(entered))
        << (entered ? entered->objectName().toStdString() : "no focus");
    KeyToFocus(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), TabsKeys(tabs));
    KeyToFocus(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

}  // namespace testsupport
