// The message box: the responder, the window MESSAGG and its layout.
#include <gtest/gtest.h>

#include "common/MessageWindow.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

TEST(ShowMessage, ScriptedAnswersAreReturnedAndEveryMessageRecorded)
{
    ScriptedMessages script;
    script.Answer({MsgNo, MsgYes, MsgClosed});
    EXPECT_EQ(ShowMessage("Cancellare il foglio Foglio1", MsgWarningDefaultNo, ""), MsgNo);
    EXPECT_EQ(ShowMessage("Registrare l'immagine del documento?", MsgQuestionYesNo, ""), MsgYes);
    EXPECT_EQ(ShowMessage("Confermare?", MsgConfirmDefaultNo, "Attenzione"), MsgClosed);
    EXPECT_EQ(MessageResult, MsgClosed);
    // With the queue empty the default button answers.
    EXPECT_EQ(ShowMessage("Dati registrati", MsgInformation, "Info"), MsgOk);
    EXPECT_EQ(ShowMessage("Confermare?", MsgConfirmDefaultNo, ""), MsgNo);
    EXPECT_EQ(ShowMessage("Proseguire?", MsgQuestionYesNo, ""), MsgYes);

    ASSERT_EQ(script.Count(), 6);
    EXPECT_EQ(script.All()[0].text, "Cancellare il foglio Foglio1");
    EXPECT_EQ(script.All()[0].style, 308);
    EXPECT_EQ(script.All()[2].title, "Attenzione");
    EXPECT_EQ(script.Last().text, "Proseguire?");
    EXPECT_TRUE(script.Contains("Dati registrati"));
    EXPECT_EQ(MessageText, "Proseguire?");
    EXPECT_EQ(MessageStyle, 36);
}

TEST(ShowMessage, ScriptRestoresThePreviousResponder)
{
    ScriptedMessages outer;
    {
        ScriptedMessages inner;
        ShowMessage("interno", MsgWarning, "");
        EXPECT_EQ(inner.Count(), 1);
    }
    ShowMessage("esterno", MsgWarning, "");
    EXPECT_EQ(outer.Texts(), QStringList{"esterno"});
}

TEST(ShowMessage, ResultIsResetBeforeEachMessage)
{
    ScriptedMessages script;
    SetMessageResponder([](const QString&, int, const QString&) {
        EXPECT_EQ(MessageResult, 0);   // the previous answer does not leak in
        return MsgYes;
    });
    EXPECT_EQ(ShowMessage("a", MsgQuestionYesNo, ""), MsgYes);
    EXPECT_EQ(ShowMessage("b", MsgQuestionYesNo, ""), MsgYes);
    EXPECT_EQ(MessageResult, MsgYes);
}

// Builds MESSAGG for a message and runs it with a step that acts on it once shown.
int RunWindow(const QString& text, int style, const QString& title, std::function<void(MESSAGG&)> step)
{
    MessageText = text;
    MessageStyle = style;
    MessageTitle = title;
    MessageResult = 99;
    MESSAGG window;
    EXPECT_EQ(MessageResult, 0);   // reset again when the window loads
    QTimer::singleShot(0, &window, [&] { step(window); });
    window.exec();
    return MessageResult;
}

QPushButton* Button(MESSAGG& w, const char* name)
{
    return w.findChild<QPushButton*>(name);
}

TEST(MessageWindow, ButtonsIconsAndFocusFollowTheStyle)
{
    struct Case {
        int style;
        bool yesNo;
        const char* icon;
        const char* focused;
    };
    const Case cases[] = {
        {16, false, "Image4", "command1"}, {48, false, "Image1", "command1"},
        {64, false, "Image2", "command1"}, {36, true, "Image3", "Command2"},
        {292, true, "Image3", "Command3"}, {308, true, "Image1", "Command3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        RunWindow("Testo", c.style, "Titolo", [&](MESSAGG& w) {
            EXPECT_EQ(Button(w, "command1")->isVisible(), !c.yesNo);
            EXPECT_EQ(Button(w, "Command2")->isVisible(), c.yesNo);
            EXPECT_EQ(Button(w, "Command3")->isVisible(), c.yesNo);
            if (c.yesNo) {
                EXPECT_EQ(Button(w, "Command2")->text(), "SI");
                EXPECT_EQ(Button(w, "Command3")->text(), "NO");
            }
            for (const char* image : {"Image1", "Image2", "Image3", "Image4"})
                EXPECT_EQ(w.findChild<QLabel*>(image)->isVisible(), QString(image) == c.icon) << image;
            EXPECT_TRUE(Button(w, c.focused)->isDefault());
            EXPECT_EQ(w.focusWidget(), Button(w, c.focused));
            w.reject();
        });
    }
}

TEST(MessageWindow, ButtonsReturnTheirResultAndClosingReturnsZero)
{
    EXPECT_EQ(RunWindow("ok?", 48, "", [](MESSAGG& w) { QTest::mouseClick(Button(w, "command1"), Qt::LeftButton); }), 1);
    EXPECT_EQ(RunWindow("si?", 292, "", [](MESSAGG& w) { QTest::mouseClick(Button(w, "Command2"), Qt::LeftButton); }), 6);
    EXPECT_EQ(RunWindow("no?", 36, "", [](MESSAGG& w) { QTest::mouseClick(Button(w, "Command3"), Qt::LeftButton); }), 7);
    // Enter presses the default button: "NO" for 292.
    EXPECT_EQ(RunWindow("invio", 292, "", [](MESSAGG& w) { QTest::keyClick(&w, Qt::Key_Return); }), 7);
    // Enter presses the button the operator moved to with Tab (or
    // Shift+Tab), the keypad's Enter as well.
    EXPECT_EQ(RunWindow("tab si", 292, "", [](MESSAGG& w) {
                  QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
                  EXPECT_EQ(w.focusWidget(), Button(w, "Command2"));
                  QTest::keyClick(w.focusWidget(), Qt::Key_Return);
              }),
              6);
    EXPECT_EQ(RunWindow("backtab si", 292, "", [](MESSAGG& w) {
                  QTest::keyClick(w.focusWidget(), Qt::Key_Backtab);
                  EXPECT_EQ(w.focusWidget(), Button(w, "Command2"));
                  QTest::keyClick(w.focusWidget(), Qt::Key_Return);
              }),
              6);
    EXPECT_EQ(RunWindow("tab no", 36, "", [](MESSAGG& w) {
                  QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
                  EXPECT_EQ(w.focusWidget(), Button(w, "Command3"));
                  QTest::keyClick(w.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
              }),
              7);
    // Escape and the close button give 0.
    EXPECT_EQ(RunWindow("esc", 36, "", [](MESSAGG& w) { QTest::keyClick(&w, Qt::Key_Escape); }), 0);
    EXPECT_EQ(RunWindow("chiudi", 36, "", [](MESSAGG& w) { w.close(); }), 0);
}

TEST(MessageWindow, EmptyTitleShowsTheApplicationTitleAndTextIsShownWhole)
{
    RunWindow("Errore: 2\rOperazione: lettura dati", 48, "", [](MESSAGG& w) {
        EXPECT_EQ(w.windowTitle(), ApplicationTitle);
        EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "Errore: 2\nOperazione: lettura dati");
        w.reject();
    });
    RunWindow("x", 48, "Errore", [](MESSAGG& w) {
        EXPECT_EQ(w.windowTitle(), "Errore");
        w.reject();
    });
}

TEST(MessageWindow, SizeClassesByMeasuredWidth)
{
    struct Case {
        int width;
        int windowWidth;
        int labelWidth;
        bool centred;
    };
    const Case cases[] = {
        {2799, 4785, 4780, true}, {2800, 4785, 3375, false}, {6749, 4785, 3375, false},
        {6750, 6795, 5295, false}, {17999, 6795, 5295, false}, {18000, 9015, 7575, false},
        {27000, 11235, 9855, false},
    };
    for (const Case& c : cases) {
        const MessageLayout l = MessageLayoutFor(c.width);
        EXPECT_EQ(l.windowWidth, c.windowWidth) << c.width;
        EXPECT_EQ(l.labelWidth, c.labelWidth) << c.width;
        EXPECT_EQ(l.labelCentred, c.centred) << c.width;
    }
    EXPECT_EQ(MessageLayoutFor(20000).noLeft, 4507);
    EXPECT_EQ(MessageLayoutFor(2800).labelLeft, 960);
    EXPECT_EQ(MessageLayoutFor(100).labelLeft, 1);
}

TEST(MessageWindow, LongTextWidensTheWindow)
{
    int shortWidth = 0, longWidth = 0;
    RunWindow("Breve", 48, "", [&](MESSAGG& w) { shortWidth = w.width(); w.reject(); });
    RunWindow(QString(400, QChar('m')), 48, "", [&](MESSAGG& w) {
        longWidth = w.width();
        EXPECT_GE(w.MeasuredWidthTwips(), 27000);
        w.reject();
    });
    EXPECT_GT(longWidth, shortWidth);
}

} // namespace
