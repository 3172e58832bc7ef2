// Movement deletion: the list of movements from a date, and the deletion
// that takes the movement back from its balance and reopens the due dates it
// paid, whole or not at all.
#include "bank/BankMovementDeletion.h"
#include "bank/BankMovementWindows.h"
#include "bank_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Exercises the deletion of cash movements on archives prepared row by row: movements in `cx`,
// customer due dates in `sd`, supplier ones in `sf`. Rows stored directly move no balance, so the
// deletion tests set the account to the figure the movements would have left, call
// DeleteCashMovement and read the archives back. Paying and Due build the two halves of a payment,
// tied by the movement number. The last two tests reach the same deletion from a child process
// killed on the way and from the window.
void RegisterBankWindows();

namespace {

class BankDeletionTest : public BankTest {
protected:
    // FromPayment is what separates this from a plain Movement: with it set, the deletion looks
    // for due dates carrying the movement's number and reopens them. Without it such due dates are
    // left alone.
    static CashMovementRecord Paying(const char* code, double debit, double credit)
    {
        CashMovementRecord m = Movement(code, "20240410", "Incasso fattura", debit, credit);
        m.FromPayment = 1;
        return m;
    }
    // Works for customer and supplier due dates because both records use the same field names. The
    // combined key is the account followed by the date, so "00201" and "20240430" give
    // "0020120240430". An empty paidBy makes an open due date, with no payment date either; the
    // pointer is dereferenced, so it must not be null.
    template <class R>
    static R Due(const char* account, const char* due, double amount, const char* paidBy)
    {
        R r;
        r.DocumentNumber = "12";
        r.DocumentDate = "20240301";
        r.AccountCode = account;
        r.Amount = amount;
        r.DueDate = due;
        r.AccountDueDateKey = std::string(account) + due;
        r.PaymentType = "rd";
        r.PaymentMovementKey = paidBy;
        r.PaymentDate = *paidBy ? "20240410" : "";
        return r;
    }
};

// The start date is inclusive: of the 9th, 10th and 11th of March, a list from the 10th leaves out
// only the first. Cash and bank accounts come in one list.
TEST_F(BankDeletionTest, TheListHoldsEveryAccountsMovementsFromTheDateOn)
{
    Put("cx", "00000001", Movement("00051", "20240309", "Versamento", 100, 0));
    Put("cx", "00000002", Movement("99999", "20240310", "Prelevamento", 0, 30));
    Put("cx", "00000003", Movement("00052", "20240311", std::string(40, 'D').c_str(), 999999999.99, 0));
    const auto listed = MovementsFrom("20240310");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].key, "00000002");
    EXPECT_EQ(listed[1].key, "00000003");
    const QString blank15(15, ' ');
    // Columns of a line: 11 for the date, 41 for the description, 15 each for debit and credit,
    // then 8 blanks and the movement number. A zero amount leaves its column blank instead of
    // printing 0,00.
    EXPECT_EQ(MovementListLine(listed[0]), "10/03/2024 " + QString("Prelevamento").leftJustified(41) + blank15 +
                                               QString("30,00").rightJustified(15) + QString(8, ' ') + "00000002");
    // A 40-character description keeps one blank before the debit column,
    // and the largest amount is printed whole.
    EXPECT_EQ(MovementListLine(listed[1]), "11/03/2024 " + QString(40, 'D') + " " + " 999.999.999,99" + blank15 +
                                               QString(8, ' ') + "00000003");
    EXPECT_EQ(MovementsFrom("20240101").size(), 3u);
    EXPECT_TRUE(MovementsFrom("20240312").empty());
}

// Taking back means subtracting the debit and adding the credit: 150 - 100 gives 50, -30 + 30
// gives 0, and -300 + 300 gives 0.
TEST_F(BankDeletionTest, ADeletionTakesTheMovementBackFromItsBalance)
{
    PutAccount("00051", "BANCA VERDE", 150);
    PutAccount("99999", "Cassa contante", -30);
    Put("cx", "00000001", Movement("00051", "20240309", "Versamento", 100, 0));
    Put("cx", "00000002", Movement("99999", "20240310", "Prelevamento", 0, 30));
    // The two legs of a transfer.
    PutAccount("00052", "BANCA AZZURRA", -300);
    Put("cx", "00000003", Movement("99999", "20240311", "Giro", 300, 0));
    Put("cx", "00000004", Movement("00052", "20240311", "Giro", 0, 300));
    // A due date that happens to carry a number of an ordinary movement.
    Put("sd", "00000001", Due<CustomerDueDateRecord>("00201", "20240430", 100, "00000001"));

    EXPECT_EQ(DeleteCashMovement("00000001"), MovementDeletion::Deleted);
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
    EXPECT_EQ(DeleteCashMovement("00000002"), MovementDeletion::Deleted);
    EXPECT_DOUBLE_EQ(Balance("99999"), 0);
    EXPECT_EQ(DeleteCashMovement("00000004"), MovementDeletion::Deleted);
    EXPECT_DOUBLE_EQ(Balance("00052"), 0);
    EXPECT_DOUBLE_EQ(Balance("99999"), 0);  // the other leg stays
    const auto rows = Movements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "00000003");
    // Movement 00000001 was not marked as a payment, so the due date keeps the number even though
    // that movement is gone.
    EXPECT_EQ(Rows<CustomerDueDateRecord>("sd")["00000001"].PaymentMovementKey, "00000001");
    EXPECT_EQ(messages->Count(), 0);
}

// Movement 00000007 paid two due dates, 100 + 200 = 300. Around them stand one paid by another
// movement, one still open and a supplier one, none of which may change.
TEST_F(BankDeletionTest, ADeletedPaymentReopensEveryDueDateItPaid)
{
    PutAccount("00051", "BANCA VERDE", 350);
    Put("cx", "00000007", Paying("00051", 300, 0));
    Put("sd", "00000001", Due<CustomerDueDateRecord>("00201", "20240430", 100, "00000007"));
    Put("sd", "00000002", Due<CustomerDueDateRecord>("00201", "20240531", 200, "00000007"));
    Put("sd", "00000003", Due<CustomerDueDateRecord>("00201", "20240630", 100, "00000008"));
    Put("sd", "00000004", Due<CustomerDueDateRecord>("00202", "20240630", 100, ""));
    Put("sf", "00000001", Due<SupplierDueDateRecord>("00301", "20240430", 80, "00000009"));
    const auto sdBefore = Rows<CustomerDueDateRecord>("sd");
    const auto sfBefore = Rows<SupplierDueDateRecord>("sf");

    EXPECT_EQ(DeleteCashMovement("00000007"), MovementDeletion::Deleted);
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
    auto sd = Rows<CustomerDueDateRecord>("sd");
    // The expected row is the old one with just the two payment fields emptied. Comparing whole
    // records also catches a reopening that alters the amount, the due date or any other compared
    // field.
    for (const char* k : {"00000001", "00000002"}) {
        CustomerDueDateRecord open = sdBefore.at(k);
        open.PaymentDate.clear();
        open.PaymentMovementKey.clear();
        EXPECT_EQ(sd.at(k), open) << k;
    }
    EXPECT_EQ(sd.at("00000003"), sdBefore.at("00000003"));
    EXPECT_EQ(sd.at("00000004"), sdBefore.at("00000004"));
    EXPECT_EQ(Rows<SupplierDueDateRecord>("sf"), sfBefore);

    // A supplier payment reopens in `sf` as well.
    Put("cx", "00000009", Paying("00051", 0, 80));
    // The supplier row has carried this number from the start of the test. The movement is a
    // credit, so its removal raises the balance: 50 + 80 = 130.
    EXPECT_EQ(DeleteCashMovement("00000009"), MovementDeletion::Deleted);
    EXPECT_EQ(Rows<SupplierDueDateRecord>("sf")["00000001"].PaymentMovementKey, "");
    EXPECT_DOUBLE_EQ(Balance("00051"), 130);
}

// Tells apart the two ways of not deleting: NotFound when the movement itself is missing, Failed
// when it exists but the deletion cannot be completed.
TEST_F(BankDeletionTest, AFailedStepChangesNothing)
{
    // Gone meanwhile: reported, nothing changes.
    EXPECT_EQ(DeleteCashMovement("00000042"), MovementDeletion::NotFound);
    EXPECT_EQ(archiveBeeps, 1);
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);

    // A movement whose account cannot be read stays, with its due dates paid.
    Put("cx", "00000005", Paying("00077", 10, 0));
    Put("sd", "00000001", Due<CustomerDueDateRecord>("00201", "20240430", 10, "00000005"));
    // Account 00077 is not among those stored, so there is no balance to correct. The movement and
    // the payment mark must both survive, since losing either alone would separate the payment
    // from its due date.
    EXPECT_EQ(DeleteCashMovement("00000005"), MovementDeletion::Failed);
    EXPECT_EQ(Movements().count("00000005"), 1u);
    EXPECT_EQ(Rows<CustomerDueDateRecord>("sd")["00000001"].PaymentMovementKey, "00000005");
}

// Every movement is worth 1 and pays the due date of the same number, so the archives can be
// checked wherever the kill falls. With 120 deletions done, 180 movements remain, the balance must
// be 230 and 120 due dates must be open.
TEST_F(BankDeletionTest, AKilledDeletionIsWholeOrAbsent)
{
    constexpr int kMovements = 300;
    PutAccount("00051", "BANCA VERDE", 50 + kMovements);
    for (int n = 1; n <= kMovements; ++n) {
        const std::string key = QString::asprintf("%08d", n).toStdString();
        Put("cx", key, Paying("00051", 1, 0));
        Put("sd", key, Due<CustomerDueDateRecord>("00201", "20240430", 1, key.c_str()));
    }
    // Closed before the fork, so the child does not start with the parent's open handle, and
    // reopened only once the child is dead.
    ClosePr();
    auto child = testsupport::Workstation::Fork([] {
        for (int n = 1; n <= kMovements; ++n) {
            // An unexpected result ends the child with status 3. The parent then sees a normal
            // exit instead of a signal and reports that number.
            if (DeleteCashMovement(QString::asprintf("%08d", n)) != MovementDeletion::Deleted) return 3;
            testsupport::TellParent('w');
        }
        // Reached only if all 300 deletions finish before the kill, which also fails the parent's
        // check for a signal.
        return 0;
    });
    ASSERT_TRUE(child.started());
    // Once the deletions are under way, kill it in the middle of one.
    ASSERT_TRUE(child.WaitForMark('w')) << "the child deleted nothing";
    // The mark already received guarantees at least one completed deletion; the short delay has to
    // end before the last one. The two size checks below confirm that the kill fell between these
    // limits.
    const int status = child.KillAfter(std::chrono::milliseconds(37));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
    OpenPr();

    const auto movements = Movements();
    EXPECT_LT(movements.size(), std::size_t(kMovements));
    EXPECT_GT(movements.size(), 0u);
    // Opening 50 plus 1 for each surviving movement. A movement removed without its balance
    // correction, or the reverse, shows up as a difference of 1.
    EXPECT_DOUBLE_EQ(Balance("00051"), 50 + double(movements.size()));
    // The due date has the same key as its movement, so the movement's presence decides the
    // expected mark: its own number if it is still there, empty if it is gone.
    for (const auto& [key, due] : Rows<CustomerDueDateRecord>("sd")) {
        const bool present = movements.count(key) == 1;
        EXPECT_EQ(due.PaymentMovementKey, present ? key : std::string()) << key;
    }
}

// Drives the window through focus changes, because leaving the date field is what completes the
// date and fills the list.
TEST_F(BankDeletionTest, TheWindowDeletesTheSelectedLineAfterTheConfirmation)
{
    Dispatcher::ClearRegistrations();
    RegisterBankWindows();
    EXPECT_TRUE(Dispatcher::IsRegistered("o11"));
    PutAccount("00051", "BANCA VERDE", 150);
    Put("cx", "00000001", Movement("00051", "20240309", "Versamento", 100, 0));
    Put("cx", "00000002", Movement("00051", "20240620", "Oggi", 1, 0));

    ANNMOVCA w;
    w.show();
    w.activateWindow();
    // Lets the activation and focus events arrive before the field is read.
    QCoreApplication::processEvents();
    auto* date = w.findChild<DateField*>("text1");
    auto* list = w.findChild<QListWidget*>("List1");
    ASSERT_TRUE(date && list);
    // Opened in the date field; left with the mask untouched: from today on.
    EXPECT_EQ(date->value(), "__/__/2024");
    // Moving the focus to the list turns the untouched mask into the fixture's current day,
    // 20/06/2024, so only the second movement is listed.
    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(date->value(), "20/06/2024");
    ASSERT_EQ(list->count(), 1);

    date->setFocus(Qt::TabFocusReason);
    date->setValue("01/03/2024");
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->count(), 2);
    // The first line is the older movement, 00000001. The selection is made once and must outlast
    // the refused confirmation, as the second call relies on it.
    list->item(0)->setSelected(true);

    // The answer is prepared beforehand because elimina asks its question and acts on the reply
    // within the same call.
    messages->Answer(MsgNo);
    w.elimina();
    EXPECT_EQ(messages->Last().text, "Cancellare il movimento selezionato?");
    EXPECT_EQ(messages->Last().style, MsgConfirmDefaultNo);
    EXPECT_EQ(Movements().size(), 2u);

    messages->Answer(MsgYes);
    w.elimina();
    EXPECT_EQ(Movements().size(), 1u);
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
    // The window reloads its list after deleting; the test does not trigger it. The movement
    // number at the end of the line identifies the one left.
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith("00000002"));
}

}  // namespace
