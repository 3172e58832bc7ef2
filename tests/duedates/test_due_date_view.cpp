// The on-screen list of open due dates: the group's due dates from the typed
// date on, paid ones never, at most 500 after one on the date itself; the
// window VISSCA from its menu key.
#include "duedates_fixture.h"
#include "active_window.h"

#include "common/EntryWidgets.h"
#include "duedates/DueDateView.h"
#include "duedates/DueDateViewWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

// Fills the `sd` and `sf` archives with due dates and checks what the view lists from them. The
// first two tests call OpenDueDateViewLines directly, so they cover the choice of records, the
// text of a line and the limit on their number. The last two open VISSCA through the Dispatcher
// and drive its date box, list and group buttons with real focus changes, keys and clicks. Records
// must be stored before the view is asked, since the list is built from the archives.
void RegisterDueDateWindows();

namespace {

// The account and due date joined make the record's key field: "00060" and "20240310" give
// "0006020240310". An empty `paid` leaves the due date open.
CustomerDueDateRecord ViewDue(const char* number, const char* account, double amount, const char* due,
                              const char* type, const char* paid = "")
{
    CustomerDueDateRecord r;
    r.DocumentNumber = number;
    r.DocumentDate = "20240110";
    r.AccountCode = account;
    r.Amount = amount;
    r.DueDate = due;
    r.PaymentDate = paid;
    r.AccountDueDateKey = std::string(account) + due;
    r.PaymentType = type;
    return r;
}

// The main window with the due-date windows registered, and VISSCA opened
// from its menu key "f3" (null when it did not open).
VISSCA* OpenViewFromMenu(MDIForm1*& main)
{
    // Registrations belong to the Dispatcher, not to the main window, so those of an earlier test
    // are dropped before the new ones are made.
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    main = new MDIForm1(false);
    main->show();
    // `main` is already set here, so the caller holds the main window even when null comes back.
    if (!Dispatcher::Open("f3"))
        return nullptr;
    return qobject_cast<VISSCA*>(Dispatcher::Instance("VISSCA"));
}

}  // namespace

TEST_F(DueDatesTest, ViewListsTheOpenDueDatesOfTheGroupFromTheTypedDate)
{
    Put("sd", "00000001", ViewDue("00007", "00060", 100, "20240310", "rd"));
    Put("sd", "00000002", ViewDue("00007", "00060", 200, "20240410", "rb"));
    Put("sd", "00000003", ViewDue("00008", "00061", 1234567.5, "20240415", "rd"));
    Put("sd", "00000004", ViewDue("00009", "00061", 50, "20240420", "rd", "20240401"));  // paid
    Put("sd", "00000005", ViewDue("00010", "00061", 60, "20240201", "rd"));             // before the date
    // Due in 2089 so that the two-digit year at the end of the test has a record to find.
    Put("sd", "00000006", ViewDue("00011", "00061", 70, "20890315", "rd"));
    SupplierDueDateRecord s;
    s.DocumentNumber = "FT A&B 1";
    s.DocumentDate = "20240201";
    s.AccountCode = "00070";
    s.Amount = 480;
    s.DueDate = "20240310";
    s.PaymentType = "rb";
    Put("sf", "00000001", s);

    // The first record falls on the typed date itself and is listed. "00002" is an "rb", so it
    // belongs to the receipts. Numbers lose their leading zeros: "00007" shows as 7.
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerRemittances, "10/03/2024"),
              QStringList({"7                10/01/2024 ROSSI MARIO SRL                       100,00 10/03/2024",
                           "8                10/01/2024 BIANCHI SPA                     1.234.567,50 15/04/2024",
                           "11               10/01/2024 BIANCHI SPA                            70,00 15/03/2089"}));
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerReceipts, "10/03/2024"),
              QStringList({"7                10/01/2024 ROSSI MARIO SRL                       200,00 10/04/2024"}));
    // A supplier's line keeps the number as typed and ends with the payment type, which the
    // customer lines leave out.
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::Suppliers, "01/01/2024"),
              QStringList({"FT A&B 1         01/02/2024 ROSSETTI SPA                          480,00 10/03/2024 rb"}));
    // A four-digit year stays as typed; two digits count as 2089.
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerRemittances, "15/03/1989").size(), 4);
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerRemittances, "15/03/89").size(), 1);
}

TEST_F(DueDatesTest, ViewHoldsAtMostFiveHundredLinesAfterOneOnTheDate)
{
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name("sd"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        VmxGroup group({h});
        // Odd numbers are "rd" and even ones "rb", which leaves 300 remittances due on 1 June; the
        // next loop adds 600 due on 2 June.
        for (int i = 1; i <= 600; ++i)
            ASSERT_EQ(VmxPut(h, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(),
                             ViewDue("00001", "00060", 1, "20240601", i % 2 ? "rd" : "rb"), VmxMode::Insert),
                      VmxStat::Ok);
        for (int i = 601; i <= 1200; ++i)
            ASSERT_EQ(VmxPut(h, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(),
                             ViewDue("00001", "00060", 1, "20240602", "rd"), VmxMode::Insert),
                      VmxStat::Ok);
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
        VmxClose(h);
    }
    // 900 remittances qualify from either date. Starting on 1 June gives one line on the date plus
    // 500 after it; 31 May has no due date of its own, so the 500 stand alone.
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerRemittances, "01/06/2024").size(), 501);
    EXPECT_EQ(OpenDueDateViewLines(DueDateGroup::CustomerRemittances, "31/05/2024").size(), 500);
}

TEST_F(DueDatesTest, ViewWindowFromItsMenuKeyListsFromTodayAndEmptiesOnAGroupChange)
{
    // One due date on each side of 15/03/2024, the date the box takes when left untouched, so a
    // single line shows where the list starts.
    Put("sd", "00000001", ViewDue("00007", "00060", 100, "20240310", "rd"));
    Put("sd", "00000002", ViewDue("00008", "00060", 100, "20240320", "rd"));
    MDIForm1* main = nullptr;
    auto* w = OpenViewFromMenu(main);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Scadenzario");
    // Qt gives keyboard focus to widgets of the active window, and the date box works on gaining
    // and losing focus.
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* start = w->findChild<DateField*>("Text1");
    auto* list = w->findChild<QListWidget*>("List1");
    start->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(start->value(), "__/__/2024");
    // Leaving the box with no day typed completes it to the current date of the test and fills the
    // list.
    list->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(start->value(), "15/03/2024");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith("20/03/2024"));

    // The click lands near the left edge, on the button's own mark, because the middle of a wide
    // radio button can lie outside the area that reacts.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option3"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(start->value(), DateField::EmptyText());
    EXPECT_TRUE(w->findChild<QLabel*>("Label2")->text().contains("Fornitore"));

    // The action for the program's end is replaced by an empty one before the main window is
    // deleted, so the test program carries on.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

// Enter in "Dalla scadenza" fills the list as Tab does, and moves on as Tab.
TEST_F(DueDatesTest, ViewWindowFillsTheListOnEnterInTheDate)
{
    Put("sd", "00000001", ViewDue("00007", "00060", 100, "20240310", "rd"));
    Put("sd", "00000002", ViewDue("00008", "00060", 100, "20240320", "rd"));
    Put("sd", "00000003", ViewDue("00009", "00060", 100, "20240325", "rd"));
    MDIForm1* main = nullptr;
    auto* w = OpenViewFromMenu(main);
    ASSERT_NE(w, nullptr);
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* start = w->findChild<DateField*>("Text1");
    auto* list = w->findChild<QListWidget*>("List1");
    // Qt has two keys here: Key_Return on the main keyboard and Key_Enter on the keypad, the
    // latter sent with the keypad modifier.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        start->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(list->count(), 0);
        start->setValue("20/03/2024");
        QTest::keyClick(start, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        // 20 and 25 March qualify, 10 March does not.
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(start->value(), "20/03/2024");
        EXPECT_NE(QApplication::focusWidget(), start);
        // Clicking a group empties the list again, which the next round checks before it types.
        QTest::mouseClick(w->findChild<QRadioButton*>("Option1"), Qt::LeftButton, {}, QPoint(6, 6));
    }

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}
