// The communication file from the communication window opened by its menu
// key: the registers of the fixture year loaded into the lists, the
// frontispiece completed, the file generated on tab 10 and then printed.
#include "communication_fixture.h"

#include "archive/ArchiveReads.h"
#include "archive/VatCodeRecord.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// SetUp calls this straight after ClearRegistrations, before the main window is built and "e12" is
// opened, since the opening goes through the Dispatcher.
void RegisterCommunicationWindows();

namespace communication_file_window_test {

class CommunicationFileWindowTest : public CommunicationYearTest {
protected:
    void SetUp() override
    {
        CommunicationYearTest::SetUp();
        Open(HandlePc, "pc");
        Open(HandleCiva, "civa");
        int slot = 0;
        // The slot number is the position in this list, not the code: "0" goes to slot 0, "04" to
        // 1, "10" to 2 and "22" to 3.
        for (const char* code : {"0", "04", "10", "22"}) {
            VatCodeRecord r;
            r.Code = code;
            // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
            // That is why TearDown tests main before using it.
            ASSERT_EQ(VmxPut(HandleCiva, VatSlotKey(slot++).toStdString(), r, VmxMode::Store), VmxStat::Ok);
        }
        Dispatcher::ClearRegistrations();
        RegisterCommunicationWindows();
        main.reset(new MDIForm1(false));
        main->show();
        ASSERT_TRUE(Dispatcher::Open("e12"));
        w = qobject_cast<ELENCO*>(Dispatcher::Instance("ELENCO"));
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The hook set by the test captures locals of the test body by reference. It goes first,
        // so that nothing run during the closing can call it after those locals are gone.
        PrintOutputHooks() = PrintHooks{};
        if (ANTEP::Existing()) ANTEP::Existing()->Unload();
        // Has to precede closeAllWindows, so that closing the main window finds a program-end
        // callback that does nothing.
        if (main) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions pending outside a running event loop, so they
        // are sent explicitly, while the main window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        main.reset();
        CommunicationYearTest::TearDown();
    }

    // A function returning a value cannot use ASSERT, so a wrong object name is recorded with
    // EXPECT and null is returned.
    template <class T>
    T* child(const char* name) const
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // Indexes count from zero: 9 is the window's tab 10. Tests call it before click, so that the
    // button is on the page in front.
    void showTab(int index)
    {
        child<QTabWidget>("TabPro1")->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MDIForm1> main;
    ELENCO* w = nullptr;
};

TEST_F(CommunicationFileWindowTest, GeneratesTheFileOfTheLoadedYearAndPrintsIt)
{
    // The lists loaded from the registers.
    showTab(2);
    click("command2");
    showTab(4);
    click("XPButton204");
    showTab(3);
    click("command10");
    showTab(5);
    click("XPButton202");
    const CommunicationData data = w->communicationData();
    ASSERT_FALSE(data.fe.empty());
    ASSERT_FALSE(data.ne.empty());

    // The activity code is missing: refused, nothing written.
    showTab(9);
    // Emptied before each click, so that Last() can only be a message of that click.
    messages->Clear();
    ASSERT_TRUE(child<QPushButton>("Command50")->isEnabled());
    click("Command50");
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("Non è stata inserito il codice attività"));
    EXPECT_EQ(messages->Last().style, 48);
    const QString path = DataFolder + QStringLiteral("Spesometro/09999999999-2013.spe");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(child<QLabel>("Label999")->text().isEmpty());

    showTab(0);
    QTest::keyClicks(child<QLineEdit>("text1xx"), QStringLiteral("475210"));
    QTest::keyClicks(child<QLineEdit>("Text9a"), QStringLiteral("0521 123456"));
    showTab(9);
    messages->Clear();
    click("Command50");
    EXPECT_EQ(messages->Last().text,
              QString::fromUtf8("Operazione effettuata. Il file è stato salvato nel percorso indicato."));
    EXPECT_EQ(messages->Last().style, 64);
    EXPECT_EQ(child<QLabel>("Label999")->text(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray expected;
    // Built again from the window after the frontispiece is typed, because the earlier data lacks
    // it. The equality shows that writing adds and drops nothing; the fixed offsets below check
    // the contents by themselves.
    for (const QByteArray& r : BuildCommunicationRecords(w->communicationData())) expected += r;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size() % 1900, 0);
    // Records are 1900 bytes long, line end included, so 1900 + 140 is offset 140 of the second
    // record and 1900 * 2 is the start of the third.
    EXPECT_EQ(bytes.mid(1900 + 140, 6), QByteArray("475210"));
    EXPECT_EQ(bytes.mid(1900 * 2, 1), QByteArray("D"));
    EXPECT_EQ(bytes.mid(1900 * 2 + 89, 8), QByteArray("FE001001"));

    // "Stampa" with the preview ticked: the print window shows the pages.
    int previews = 0, pages = 0;
    PrintOutputHooks().runModal = [&](ANTEP& window) {
        ++previews;
        pages = window.surface().PageCount();
    };
    ASSERT_TRUE(child<QCheckBox>("Check999")->isChecked());
    click("XXButton");
    // In the page count below, the four records taken off are those other than D. A file of 13
    // records has nine D records and gives 2 + 9 + 1 = 12 pages.
    EXPECT_EQ(previews, 1);
    // The opening page, the frontispiece, one page per D record and the totals.
    EXPECT_EQ(pages, 2 + int(bytes.size() / 1900) - 4 + 1);
}

}  // namespace communication_file_window_test
