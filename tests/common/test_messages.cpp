// The message box: the responder, the window MESSAGG and its layout.
#include <gtest/gtest.h>

#include "common/MessageWindow.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "common/WindowKit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// A message or question asked in the middle of a long operation shows no
// hourglass while the operator reads it; the operation's cursors (nested
// ones too) are there again, in their order, once it is answered.
TEST(ShowMessage, NoHourglassWhileTheOperatorAnswers)
{
    ScriptedMessages script;
    std::vector<bool> hourglassWhileShown;
    const MessageResponder scripted = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int style, const QString& title) {
        hourglassWhileShown.push_back(QApplication::overrideCursor() != nullptr);
        return scripted(text, style, title);
    });
    {
        WaitCursor operation;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        EXPECT_EQ(ShowMessage("Registrare la differenza ?", MsgConfirmDefaultNo, ""), MsgNo);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QApplication::restoreOverrideCursor();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Released before the message, as a window may do: nothing put back.
        operation.release();
        ShowMessage("Operazione effettuata", MsgInformation, "");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(hourglassWhileShown, (std::vector<bool>{false, false}));
    SetMessageResponder(scripted);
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

TEST(MessageWindow, HeightGrowsWithTheTextUpToTheScreenThenScrolls)
{
    // Twips: the designed window is 2145 high with its buttons at 1560; the
    // text keeps 120 above them and the window 210 below them.
    struct Case {
        int labelTop, textHeight, maxClient;
        int area, buttonTop, client;
        bool scrolls;
    };
    const Case cases[] = {
        {480, 200, 10000, 960, 1560, 2145, false},     // short: the designed size
        {480, 960, 10000, 960, 1560, 2145, false},
        {480, 961, 10000, 961, 1561, 2146, false},     // one twip more grows the window
        {240, 1200, 10000, 1200, 1560, 2145, false},   // a label higher up has more room
        {480, 8815, 10000, 8815, 9415, 10000, false},  // exactly the screen
        {480, 8816, 10000, 8815, 9415, 10000, true},
        {480, 3000, 1500, 960, 1560, 2145, true},      // a screen lower than the design
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textHeight);
        const MessageHeights h = MessageHeightsFor(c.labelTop, c.textHeight, c.maxClient);
        EXPECT_EQ(h.textAreaHeight, c.area);
        EXPECT_EQ(h.buttonTop, c.buttonTop);
        EXPECT_EQ(h.clientHeight, c.client);
        EXPECT_EQ(h.scrolls, c.scrolls);
    }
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

// A message of `count` lines, each about as long as a line of the window.
QString MessageLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("Articolo %1 senza codice a barre: l'etichetta non viene stampata").arg(i);
    lines << "Registrare comunque ?";
    return lines.join('\r');
}

// The lowest row of the image that holds any colour but `background`, or -1.
int LowestInkRow(const QImage& image, QRgb background)
{
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                return y;
    return -1;
}

TEST(MessageWindow, WholeTextIsReadableAboveTheButtonsAndWithinTheScreen)
{
    // A folder name longer than a line, with no place a line may break in.
    const QString path = ("/srv/" + QString("archivi_della_postazione_cassa_").repeated(7)).left(200);
    ASSERT_EQ(path.size(), 200);
    ASSERT_FALSE(path.contains(' '));
    const QString pathMessage = "Cartella dei dati senza diritti di scrittura:\r" + path;
    struct Case {
        const char* name;
        QString text;
        int style;
        bool designedSize;  // a short text keeps the window's designed size
        bool scrolls;
        bool path;          // the text holds a word longer than a line
    };
    const Case cases[] = {
        {"una riga", "Dati registrati", 64, true, false, false},
        {"8 righe", MessageLines(7), 292, false, false, false},
        {"15 righe", MessageLines(14), 36, false, false, false},
        {"60 righe", MessageLines(59), 48, false, true, false},
        {"percorso", pathMessage, 16, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunWindow(c.text, c.style, "", [&](MESSAGG& w) {
            auto* label = w.findChild<QLabel*>("Label1");
            ASSERT_TRUE(label);
            // The text's area: the label, or the area it scrolls in.
            auto* scroll = qobject_cast<QScrollArea*>(label->parentWidget() ? label->parentWidget()->parentWidget() : nullptr);
            QWidget* area = scroll ? static_cast<QWidget*>(scroll) : label;
            const QRect areaRect(area->mapTo(&w, QPoint(0, 0)), area->size());
            const QFontMetrics metrics(label->font());
            const int flags = c.path ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
            const int needed = metrics.boundingRect(QRect(0, 0, label->width(), 1 << 20), flags, label->text()).height();

            EXPECT_GE(label->height(), needed);
            const bool scrolled = scroll && scroll->verticalScrollBar()->isVisible();
            EXPECT_EQ(scrolled, c.scrolls);
            if (scrolled) {
                QScrollBar* bar = scroll->verticalScrollBar();
                EXPECT_GE(bar->maximum() + scroll->viewport()->height(), needed);
                // The page keys scroll the text; the focus stays on the button.
                QWidget* focused = w.focusWidget();
                QTest::keyClick(focused, Qt::Key_PageDown);
                EXPECT_GT(bar->value(), 0);
                QTest::keyClick(focused, Qt::Key_Down);
                QTest::keyClick(focused, Qt::Key_PageUp);
                QTest::keyClick(focused, Qt::Key_Up);
                EXPECT_EQ(bar->value(), 0);
                EXPECT_EQ(w.focusWidget(), focused);
            } else {
                EXPECT_GE(areaRect.height(), needed);
            }
            for (const char* name : {"command1", "Command2", "Command3"}) {
                QPushButton* button = Button(w, name);
                if (button->isVisible())
                    EXPECT_FALSE(button->geometry().intersects(areaRect)) << name;
            }
            EXPECT_LE(areaRect.right(), w.width() - 1);
            const QRect available = w.screen()->availableGeometry();
            EXPECT_TRUE(available.contains(w.frameGeometry())) << w.frameGeometry().height() << " " << available.height();
            if (c.designedSize)
                EXPECT_EQ(w.size(), QSize(TwipsToPixels(4665), TwipsToPixels(2145)));
            if (c.path) {
                // The path breaks where a line is full: the painted text goes
                // down into the lower half of the line below the first line
                // and as many lines as the path fills.
                const int pathLines = (metrics.horizontalAdvance(path) + label->width() - 1) / label->width();
                ASSERT_GE(pathLines, 2);
                const QRgb background = label->palette().color(label->backgroundRole()).rgb();
                const int lowest = LowestInkRow(label->grab().toImage(), background);
                EXPECT_GT(lowest, pathLines * metrics.lineSpacing() + metrics.lineSpacing() / 2);
            }
            w.reject();
        });
    }
}

} // namespace
