// The dialogs a long print opens answer every key and click, their lists
// too: the printer choice's drop-down list ("Stampante:") and the PDF save
// dialog's completion list (a path typed from "/") take the keys and the
// clicks the operator gives them while the print holds its AliveWhileWorking
// (as the VAT registers' print holds it from the reading of the rows to the
// end of the document), and the windows that were there before the print
// began still take none. Run offscreen and, by the CTest test
// print_input_xvfb, under Xvfb on the X11 platform.
#include <gtest/gtest.h>

#include "common/StayAlive.h"
#include "print/PrintHooks.h"
#include "print/PrinterChoice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A window of the program that was there before the print began: it takes
// no key and no click while the print runs.
struct EarlierWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("&Stampa"), &window);
    int clicks = 0;

    EarlierWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
    }

    void Act()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A);
    }
};

// Runs `step` every 20 ms until it answers true (or 20 s have gone: the
// dialog is then rejected, so that the test fails instead of waiting).
class Driver {
public:
    explicit Driver(std::function<bool()> step) : m_step(std::move(step))
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_busy) return;  // a step's own loop (a popup) turns the timer too
            m_busy = true;
            const bool done = m_step();
            m_busy = false;
            if (done) {
                m_timer.stop();
                return;
            }
            if (m_clock.elapsed() > 20000) {
                m_timer.stop();
                m_timedOut = true;
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            }
        });
        m_timer.start();
    }
    bool timedOut() const { return m_timedOut; }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_busy = false;
    bool m_timedOut = false;
};

// The popup list open now, shown.
QWidget* OpenPopup()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() ? popup : nullptr;
}

// The popup's list: the view a drop-down or completion list shows.
QAbstractItemView* PopupList(QWidget* popup)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(popup)) return view;
    return popup->findChild<QAbstractItemView*>();
}

PrintQueues TwoPrinters()
{
    PrintQueues queues;
    queues.reach = PrintSystemReach::Answered;
    PrintQueue office;
    office.name = QStringLiteral("Magazzino");
    PrintQueue shop;
    shop.name = QStringLiteral("Ufficio");
    queues.queues = {office, shop};
    queues.defaultQueue = QStringLiteral("Magazzino");
    return queues;
}

TEST(InputUnderWork, ThePrinterListOfTheChoiceOpenedDuringAPrintTakesKeysAndClicks)
{
    EarlierWindow earlier;
    PrinterChoiceValues chosen;
    int result = -1;
    bool listOpened = false, listClosed = false, listMoved = false;
    {
        const AliveWhileWorking alive;  // as the register's print holds it
        PrinterChoiceDialog dialog(TwoPrinters(), &earlier.window);
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        ASSERT_EQ(printers->currentData().toString(), QStringLiteral("Magazzino"));
        int stage = 0;
        Driver driver([&] {
            switch (stage) {
            case 0:
                if (QApplication::activeModalWidget() != &dialog) return false;
                earlier.Act();  // the window behind still takes nothing
                // A click on the list opens it.
                QTest::mouseClick(printers, Qt::LeftButton);
                stage = 1;
                return false;
            case 1: {
                QWidget* popup = OpenPopup();
                if (!popup) return false;
                listOpened = true;
                QAbstractItemView* list = PopupList(popup);
                if (!list) return false;
                // A key moves in the list, Enter takes the line and closes it.
                const int before = list->currentIndex().row();
                QTest::keyClick(list, Qt::Key_Down);
                listMoved = list->currentIndex().row() == before + 1;
                QTest::keyClick(list, Qt::Key_Return);
                stage = 2;
                return false;
            }
            case 2:
                if (OpenPopup()) return false;
                listClosed = true;
                // The list opened again and closed by a key.
                printers->showPopup();
                stage = 3;
                return false;
            case 3: {
                QWidget* popup = OpenPopup();
                if (!popup) return false;
                QTest::keyClick(PopupList(popup), Qt::Key_Escape);
                stage = 4;
                return false;
            }
            case 4:
                if (OpenPopup()) return false;
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                return true;
            }
            return true;
        });
        result = dialog.exec();
        chosen = dialog.values();
        EXPECT_FALSE(driver.timedOut()) << "stopped at stage " << stage;
    }
    EXPECT_TRUE(listOpened);
    EXPECT_TRUE(listMoved) << "the list took no key";
    EXPECT_TRUE(listClosed) << "the list never closed";
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(chosen.queue, QStringLiteral("Ufficio"));
    EXPECT_EQ(earlier.clicks, 0);
    EXPECT_EQ(earlier.field->text(), QString());
}

TEST(InputUnderWork, TheCompletionListOfThePdfSaveDialogOpenedDuringAPrintTakesKeys)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EarlierWindow earlier;
    const QString wanted = folder.filePath(QStringLiteral("registro.pdf"));
    QString answered;
    bool completionShown = false, completionMoved = false, completionClosed = false;
    int stage = 0, ticksWithoutList = 0;
    // The real dialog, whatever an earlier test of this program set.
    const auto hook = std::exchange(PrintOutputHooks().askPdfFileName, nullptr);
    {
        const AliveWhileWorking alive;
        QPointer<QLineEdit> name;
        Driver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return false;
            switch (stage) {
            case 0:
                name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) return false;
                earlier.Act();
                name->setFocus();
                name->clear();
                // A path typed from "/": the completion list of what "/" holds.
                QTest::keyClick(name, Qt::Key_Slash);
                stage = 1;
                return false;
            case 1: {
                QWidget* popup = OpenPopup();
                if (!popup) {
                    // The folder's names come from a thread: typed again
                    // now and then until the list shows.
                    if (name && ++ticksWithoutList % 10 == 0) {
                        QTest::keyClick(name, Qt::Key_Backspace);
                        QTest::keyClick(name, Qt::Key_Slash);
                    }
                    return false;
                }
                completionShown = true;
                QAbstractItemView* list = PopupList(popup);
                if (!list) return false;
                const QModelIndex before = list->currentIndex();
                QTest::keyClick(list, Qt::Key_Down);
                completionMoved = list->currentIndex() != before && list->currentIndex().isValid();
                QTest::keyClick(list, Qt::Key_Escape);
                stage = 2;
                return false;
            }
            case 2:
                if (OpenPopup()) return false;
                completionClosed = true;
                name->setText(wanted);
                stage = 3;
                return false;
            case 3:
                // The name typed may open the list again: Esc closes it,
                // Enter saves.
                if (QWidget* popup = OpenPopup()) {
                    QTest::keyClick(PopupList(popup), Qt::Key_Escape);
                    return false;
                }
                QTest::keyClick(name, Qt::Key_Return);
                return false;
            }
            return true;
        });
        answered = AskPdfFileName(&earlier.window);
        EXPECT_FALSE(driver.timedOut()) << "stopped at stage " << stage;
    }
    PrintOutputHooks().askPdfFileName = hook;
    EXPECT_TRUE(completionShown) << "the completion list never showed";
    EXPECT_TRUE(completionMoved) << "the completion list took no key";
    EXPECT_TRUE(completionClosed) << "the completion list never closed";
    EXPECT_EQ(answered, wanted);
    EXPECT_EQ(earlier.clicks, 0);
    EXPECT_EQ(earlier.field->text(), QString());
}

}  // namespace
