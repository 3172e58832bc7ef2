// The access keys of the working window that holds the focus come before
// the menu bar's: in the customer window and in the sales invoice entry,
// Alt+R presses "&Registra" (not the menu "Registrazioni") and Alt+A
// "&Annulla" (not the menu "Azienda"); with no working window Alt opens the
// menus as before.
#include "program_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QSignalSpy>

#include <algorithm>

namespace {

class AccessKeyTest : public ProgramTest {
protected:
    // The push button of `window` with the text `text`.
    static QAbstractButton* ButtonNamed(QWidget* window, const QString& text)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }

    // The menu of the menu bar that is open, or "".
    QString OpenMenuTitle() const
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return menu->title();
        if (QAction* action = main->menuBar()->activeAction())
            return action->text();
        return QString();
    }

    void CloseMenus()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        Settle();
    }
};

}  // namespace

TEST_F(AccessKeyTest, TheWorkWindowsKeysComeBeforeTheMenuBars)
{
    for (const char* key : {"g2", "b1"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Dispatcher::Open(QString::fromLatin1(key)));
        Settle();
        QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(key)));
        ASSERT_NE(window, nullptr);
        QAbstractButton* registra = ButtonNamed(window, QStringLiteral("&Registra"));
        QAbstractButton* annulla = ButtonNamed(window, QStringLiteral("&Annulla"));
        ASSERT_NE(registra, nullptr);
        ASSERT_NE(annulla, nullptr);
        QSignalSpy registered(registra, &QAbstractButton::clicked);
        QSignalSpy cancelled(annulla, &QAbstractButton::clicked);

        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(window->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_R, Qt::AltModifier);
        Settle();
        EXPECT_EQ(OpenMenuTitle().toStdString(), "");
        EXPECT_EQ(registered.count(), 1);
        // The letter is not typed into the field.
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            EXPECT_FALSE(edit->text().contains(QLatin1Char('r'), Qt::CaseInsensitive)) << edit->text().toStdString();
        CloseMenus();
        messages.Clear();

        focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::AltModifier);
        Settle();
        EXPECT_EQ(OpenMenuTitle().toStdString(), "");
        EXPECT_EQ(cancelled.count(), 1);
        CloseMenus();
        if (QWidget* still = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(key))))
            still->close();
        Settle();
    }
}

TEST_F(AccessKeyTest, WithoutAWorkWindowAltOpensTheMenus)
{
    main->activateWindow();
    Settle();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(target, Qt::Key_R, Qt::AltModifier);
    Settle();
    EXPECT_EQ(OpenMenuTitle().toStdString(), "&Registrazioni");
    CloseMenus();

    // A work window's key that none of its controls uses still opens the
    // menu ("&Contabilità").
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("g2")));
    Settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
    Settle();
    EXPECT_EQ(OpenMenuTitle().toStdString(), "&Contabilità");
    CloseMenus();
}

// Alt+R typed in a taxable amount: the field's own exit handling (which
// sends the focus to the row's VAT code) runs before the registration, as a
// click on the button lets it, so the emptied window waits on the
// registration date for the next invoice.
TEST_F(AccessKeyTest, RegisteringFromATaxableAmountLeavesTheFocusOnTheDate)
{
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("b1")));
    Settle();
    QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf(QStringLiteral("b1")));
    ASSERT_NE(window, nullptr);
    auto field = [&](const char* name, int index = 0) {
        QList<QLineEdit*> all = window->findChildren<QLineEdit*>(QLatin1String(name));
        std::sort(all.begin(), all.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return all.value(index);
    };
    auto type = [&](QLineEdit* f, const QString& text) {
        f->setFocus(Qt::TabFocusReason);
        Settle();
        QTest::keyClicks(f, text);
        Settle();
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    type(field("Text1"), today);
    type(field("text2"), QStringLiteral("77"));
    type(field("text3"), today);
    type(field("text5"), QStringLiteral("Bianchi Mario"));
    type(field("controp"), QStringLiteral("Vendite merci"));
    type(field("imponibile"), QStringLiteral("100"));
    type(field("codiva"), QStringLiteral("22"));
    type(field("imponibile"), QStringLiteral(""));  // back to the amount, left by the key
    ASSERT_EQ(field("text6")->text(), QStringLiteral("122,00"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(field("text2")->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), field("Text1"));
    window->close();
    Settle();
}
