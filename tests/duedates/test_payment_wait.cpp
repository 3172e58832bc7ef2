// "Registra" of a collection in REGPF while another workstation is in the
// middle of its commit of the cash movements: one "Annulla" of the wait
// ends it with nothing stored and nothing more said, the window as typed;
// the other gone, the collection is registered once.
#include "active_window.h"
#include "duedates_fixture.h"
#include "lock_wait_driving.h"

#include "archive/CashMovementRecord.h"
#include "duedates/PaymentWindow.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Runs one collection twice through the same window, first blocked and cancelled, then free. A
// single open due date is stored and ticked, a second process then holds `cx`, and the click on
// command1 has to wait for it. Both archives are read only after that process has ended, and the
// second click uses the window exactly as the first left it.
void RegisterDueDateWindows();

namespace {

template <class W>
W* NamedControl(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace

TEST_F(DueDatesTest, OneAnnullaOfTheEnginesWaitLeavesThePaymentAsTypedAndUnwritten)
{
    OpenCc();  // the cash account, `cx` and counter "mcc"
    CloseCc();
    CustomerDueDateRecord due;
    due.DocumentNumber = "00007";
    due.DocumentDate = "20240110";
    due.AccountCode = "00060";
    due.Amount = 100;
    due.DueDate = "20240210";
    // The account code followed by the due date, "00060" and "20240210", so it must change with
    // either of them.
    due.AccountDueDateKey = "0006020240210";
    due.PaymentType = "rd";
    Put("sd", "00000001", due);

    // Lives to the end of the test and so covers both clicks on command1.
    const LockWaitHookScope lockWaits;
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f5"));
    auto* w = qobject_cast<REGPF*>(Dispatcher::Instance("REGPF"));
    ASSERT_NE(w, nullptr);
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* account = NamedControl<QLineEdit>(w, "Text1");
    account->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(account, "ROSSI MARIO SRL");
    account->setText("ROSSI MARIO SRL");
    NamedControl<QLineEdit>(w, "text5")->setFocus();  // leaving the name lists its due dates
    QCoreApplication::processEvents();
    auto* list = NamedControl<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 1);
    QListWidgetItem* item = list->item(0);
    // Ticks the line in code, then clicks its centre so that the window sees a user's click. The
    // assertion after it makes sure the click did not turn the tick off again.
    item->setCheckState(Qt::Checked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    ASSERT_EQ(item->checkState(), Qt::Checked);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // Taken only now, when the list is filled and ticked, so that the wait falls in the
    // registration itself.
    auto other = testsupport::HoldArchiveElsewhere("cx");
    // The 1 is the number of cancels needed: a second wait after the first would show up here.
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(NamedControl<QPushButton>(w, "command1")), 1);
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(account->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    testsupport::LetTheLockGo();
    // The other process must be gone before `cx` is read, or the reading itself could have to
    // wait.
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").at("00000001").PaymentDate.empty());

    // Nothing is typed or ticked again. One movement in `cx` afterwards shows that the cancelled
    // try left none behind.
    QTest::mouseClick(NamedControl<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<CashMovementRecord>("cx").size(), 1u);
    EXPECT_FALSE(All<CustomerDueDateRecord>("sd").at("00000001").PaymentDate.empty());
    delete main;
    Dispatcher::ClearRegistrations();
}
