// Collections and payments against due dates: the movement, the due dates it
// settles and the balance are written together or not at all; two processes
// paying at once lose no balance update and pay no due date twice; the
// window REGPF from its menu key, paying through its controls; one
// "Annulla" of a wait for another workstation's commit.
#include "duedates_fixture.h"
#include "active_window.h"

#include "archive/BankAccountRecord.h"
#include "archive/CashMovementRecord.h"
#include "duedates/ManualDueDateWindow.h"
#include "duedates/PaymentWindow.h"
#include "duedates/Payments.h"
#include "lock_wait_driving.h"
#include "shell/Startup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

// Checks that a payment is whole: its movement in `cx`, the settled due dates in `sd` or `sf`, the
// account balance in `cc` and the counter "mcc" have to agree after every run. The tests call
// RegisterPayment directly, race two forked processes, kill a process at work, and drive REGPF by
// its controls. They share the records that the fixture stores, and most expected sums start from
// its bank balance of 1000. Tests that fork close the fixture's open handles first and open them
// again once the child has ended.
void RegisterDueDateWindows();

namespace {

// Account "00001" is the bank with 1000 and "99999" the cash account. Customer "00060" has due
// dates 1 to 3 open and 5 paid, customer "00061" has 4, and supplier "00070" has one in `sf`. That
// one also has the key "00000001", so a payment that mixed up the two tables would show.
class PaymentsTest : public DueDatesTest {
protected:
    void SetUp() override
    {
        DueDatesTest::SetUp();
        OpenCc();  // creates `cc` with the cash account, `cx` and counter "mcc"
        CloseCc();
        BankAccountRecord bank;
        bank.Description = "BANCA POPOLARE";
        bank.Balance = 1000;
        Put("cc", "00001", bank);
        // Three instalments of invoice 7 of ROSSI MARIO SRL, one of BIANCHI
        // SPA, one of ROSSI already paid, one of the supplier ROSSETTI SPA.
        Put("sd", "00000001", Due("00007", "20240110", "00060", 100.00, "20240210"));
        Put("sd", "00000002", Due("00007", "20240110", "00060", 200.00, "20240310"));
        Put("sd", "00000003", Due("00007", "20240110", "00060", 300.50, "20240410"));
        Put("sd", "00000004", Due("00008", "20240115", "00061", 50.00, "20240215"));
        CustomerDueDateRecord paid = Due("00002", "20240105", "00060", 70.00, "20240105");
        // A payment date is what makes a due date count as paid. The movement key "00000000"
        // belongs to no movement in `cx`, so the tests that match movements with due dates leave
        // this record out.
        paid.PaymentDate = "20240105";
        paid.PaymentMovementKey = "00000000";
        Put("sd", "00000005", paid);
        SupplierDueDateRecord s;
        s.DocumentNumber = "FT 12/A";
        s.DocumentDate = "20240201";
        s.AccountCode = "00070";
        s.Amount = 480;
        s.DueDate = "20240301";
        s.AccountDueDateKey = "0007020240301";
        s.PaymentType = "rd";
        Put("sf", "00000001", s);
    }

    // Builds an open due date: the payment date and movement key stay empty. The combined key is
    // derived from the account and due date, so "00060" and "20240210" give "0006020240210".
    static CustomerDueDateRecord Due(const char* number, const char* date, const char* account, double amount,
                                     const char* due)
    {
        CustomerDueDateRecord r;
        r.DocumentNumber = number;
        r.DocumentDate = date;
        r.AccountCode = account;
        r.Amount = amount;
        r.DueDate = due;
        r.AccountDueDateKey = std::string(account) + due;
        r.PaymentType = "rd";
        return r;
    }

    // Reads the stored balance afresh at each call. A missing account makes at() throw, which
    // fails the test instead of passing for a zero balance.
    static double Balance(const char* code) { return All<BankAccountRecord>("cc").at(code).Balance; }

    // The amount is given in whole cents, so 30050 is 300,50 with no rounding on the way. The date
    // is in the form typed on screen and is stored as "20240320".
    static PaymentInput Pay(bool supplier, const char* account, long long cents, QStringList keys)
    {
        PaymentInput in;
        in.supplier = supplier;
        in.movementAccount = account;
        in.paymentDate = "20/03/2024";
        in.description = "Incasso fattura 7";
        in.paid = Currency::FromCents(cents);
        in.dueDateKeys = keys;
        return in;
    }
};

}  // namespace

TEST_F(PaymentsTest, OpenDueDatesAreListedInDueDateOrderWithTheKeyLast)
{
    const std::vector<OpenDueDate> open = ReadOpenDueDates(false, "00060");
    // Customer "00060" has four due dates stored; the one with a payment date is left out.
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].key, "00000001");
    EXPECT_EQ(open[2].amount, Currency::FromCents(30050));
    const QString line = OpenDueDateLine(open[2], false);
    // The number is stored as "00007" and shown without its zeros. The key takes the last eight
    // characters, so it can be cut from the right whatever the width of the columns before it.
    EXPECT_EQ(line, "7                10/01/2024         300,50 10/04/2024         00000003");
    EXPECT_EQ(line.right(8), "00000003");
    const std::vector<OpenDueDate> supplier = ReadOpenDueDates(true, "00070");
    ASSERT_EQ(supplier.size(), 1u);
    EXPECT_EQ(OpenDueDateLine(supplier[0], true), "FT 12/A          01/02/2024         480,00 01/03/2024       00000001");
    EXPECT_TRUE(ReadOpenDueDates(false, "00099").empty());

    const std::vector<BankAccountChoice> banks = ReadBankAccountChoices();
    ASSERT_EQ(banks.size(), 1u);  // the cash account is never offered
    EXPECT_EQ(banks[0].code, "00001");
}

TEST_F(PaymentsTest, PaymentOfInstalmentsWritesMovementDueDatesAndBalanceTogether)
{
    // `paidKeys` lists all customer due dates with a payment date afterwards, so "00000005" from
    // the fixture is in each row. `cash` and `bank` are the closing balances.
    struct Case {
        const char* what;
        PaymentInput in;
        std::set<std::string> paidKeys;  // customer due dates paid afterwards
        double cash, bank;
    };
    // The bank goes from 1000 to 1300 when 300,00 comes in, and to 520 when 480,00 goes out to the
    // supplier. In the second row 250,00 is paid against 300,00 and both due dates are settled all
    // the same. With nothing ticked, the 12,34 still makes a movement and reaches the balance.
    const Case cases[] = {
        {"two of three in full, by bank", Pay(false, "00001", 30000, {"00000001", "00000002"}),
         {"00000001", "00000002", "00000005"}, 0, 1300},
        {"two of three, paid in part, in cash", Pay(false, "99999", 25000, {"00000001", "00000002"}),
         {"00000001", "00000002", "00000005"}, 250, 1000},
        {"a supplier paid from the bank", Pay(true, "00001", 48000, {"00000001"}), {"00000005"}, 0, 520},
        {"nothing ticked: only the movement", Pay(false, "99999", 1234, {}), {"00000005"}, 12.34, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each row fresh archives, without which the balances and the movement key
        // "00000001" would hold for the first row only. The calls keep in step with the
        // framework's own SetUp before the test and TearDown after it.
        TearDown();
        SetUp();
        const PaymentResult r = RegisterPayment(c.in);
        ASSERT_EQ(r.outcome, PaymentOutcome::Registered);
        EXPECT_EQ(r.movementKey, "00000001");  // the first movement of the year
        const auto movements = All<CashMovementRecord>("cx");
        ASSERT_EQ(movements.size(), 1u);
        const CashMovementRecord& m = movements.at("00000001");
        EXPECT_EQ(m.AccountCode, c.in.movementAccount.toStdString());
        EXPECT_EQ(m.MovementDate, "20240320");
        EXPECT_EQ(m.AccountDateKey, c.in.movementAccount.toStdString() + "20240320");
        EXPECT_EQ(m.Description, "Incasso fattura 7");
        // Money from a customer is a debit and money to a supplier a credit; the other side stays
        // 0.
        EXPECT_DOUBLE_EQ(m.Debit, c.in.supplier ? 0 : c.in.paid.ToDouble());
        EXPECT_DOUBLE_EQ(m.Credit, c.in.supplier ? c.in.paid.ToDouble() : 0);
        EXPECT_EQ(m.FromPayment, 1);
        std::set<std::string> paid;
        for (const auto& [key, d] : All<CustomerDueDateRecord>("sd")) {
            if (d.PaymentDate.empty()) continue;
            paid.insert(key);
            // The due date paid in the fixture has its own earlier date and movement key, so it is
            // counted but not compared with this payment.
            if (key != "00000005") {
                EXPECT_EQ(d.PaymentDate, "20240320");
                EXPECT_EQ(d.PaymentMovementKey, "00000001");
            }
        }
        // Comparing whole sets finds a due date paid by mistake as well as one missed. In the
        // supplier row it also shows that customer due date "00000001" was not touched in place of
        // the supplier's.
        EXPECT_EQ(paid, c.paidKeys);
        // The amount of a due date paid in part stays as it was.
        EXPECT_DOUBLE_EQ(All<CustomerDueDateRecord>("sd").at("00000002").Amount, 200);
        if (c.in.supplier) EXPECT_EQ(All<SupplierDueDateRecord>("sf").at("00000001").PaymentMovementKey, "00000001");
        EXPECT_DOUBLE_EQ(Balance("99999"), c.cash);
        EXPECT_DOUBLE_EQ(Balance("00001"), c.bank);
        // The counter holds the last number given out, which is the movement just written.
        EXPECT_EQ(Counter("mcc"), 1);
        EXPECT_EQ(archiveBeeps, 0);
    }
}

TEST_F(PaymentsTest, ADueDatePaidMeanwhileOrATakenMovementKeyNeverWritesAHalfPayment)
{
    // A due date that another workstation has paid: nothing at all is written.
    const auto before = All<CustomerDueDateRecord>("sd");
    // The open due date comes first in the list and the paid one second, so anything already done
    // for the first must not remain when the second is refused.
    EXPECT_EQ(RegisterPayment(Pay(false, "00001", 37000, {"00000001", "00000005"})).outcome,
              PaymentOutcome::AlreadyPaid);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd"), before);
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    EXPECT_DOUBLE_EQ(Balance("00001"), 1000);
    // No number is used up either, and the next part of the test relies on the counter still being
    // 0.
    EXPECT_EQ(Counter("mcc"), 0);

    // A movement already under the counter's next number: the following
    // number is taken, and the due dates name the movement actually written.
    CashMovementRecord other;
    other.AccountCode = "99999";
    other.Description = "ALTRO";
    // With the counter at 0 the next number is 1, and this record occupies it without the counter
    // knowing.
    Put("cx", "00000001", other);
    const PaymentResult r = RegisterPayment(Pay(false, "00001", 10000, {"00000001"}));
    ASSERT_EQ(r.outcome, PaymentOutcome::Registered);
    EXPECT_EQ(r.movementKey, "00000002");
    EXPECT_EQ(All<CashMovementRecord>("cx").at("00000001").Description, "ALTRO");
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000001").PaymentMovementKey, "00000002");
    // The 100,00 of this payment on top of 1000; the movement put in by hand changed no balance.
    EXPECT_DOUBLE_EQ(Balance("00001"), 1100);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(PaymentsTest, TwoProcessesPayingOneAccountLoseNoUpdateAndPayNoDueDateTwice)
{
    // Forty open due dates of 10,00 for ROSSI MARIO SRL.
    for (int i = 10; i < 50; ++i)
        Put("sd", QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(),
            Due("00009", "20240101", "00060", 10.0, QStringLiteral("202405%1").arg(i - 9, 2, 10, QLatin1Char('0'))
                                                        .toStdString()
                                                        .c_str()));
    // Closed before the fork, so that no open handle is shared with the children. Each station
    // opens its own.
    for (VmxHandle* h : {&HandlePc, &HandlePr}) {
        VmxClose(*h);
        *h = 0;
    }
    // A station's return value becomes its exit code: 2 if the archive did not open, 3 if a
    // payment failed, 0 when done.
    std::vector<std::function<int()>> stations;
    for (int station = 0; station < 2; ++station)
        stations.push_back([station] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            // Each pays the open due dates from its own end of the list,
            // so the two meet in the middle and race for the same ones.
            for (int round = 0; round < 30; ++round) {
                // Read again in each round, so due dates the other station has paid drop out.
                // Thirty rounds for each station make sixty tries for forty due dates, which
                // leaves room for those lost in the race.
                const std::vector<OpenDueDate> open = ReadOpenDueDates(false, "00060");
                std::vector<OpenDueDate> mine;
                // Passes over the fixture's own due dates. Comparing text works as comparing
                // numbers here because the keys are digits padded to eight places.
                for (const OpenDueDate& d : open)
                    if (d.key >= "00000010") mine.push_back(d);
                if (mine.empty()) break;
                const OpenDueDate& d = station == 0 ? mine.front() : mine.back();
                const PaymentResult r = RegisterPayment(Pay(false, "00001", 1000, {d.key}));
                // AlreadyPaid is the normal result of losing the race, and the station just goes
                // on to the next round. Only a failure ends it.
                if (r.outcome == PaymentOutcome::Failed) return 3;
            }
            return 0;
        });
    for (int status : testsupport::RunWorkstations(stations)) {
        // The exit code has a meaning only if the process ended by itself, so that is asserted
        // first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);

    const auto movements = All<CashMovementRecord>("cx");
    // The balance is checked against the movements actually stored. If one station overwrote the
    // other's balance, it would fall short of 1000 plus their sum; with forty payments of 10,00
    // that is 1400.
    double debits = 0;
    for (const auto& [key, m] : movements) debits += m.Debit;
    EXPECT_DOUBLE_EQ(Balance("00001"), 1000 + debits);
    std::set<std::string> payingMovements;
    int paid = 0;
    for (const auto& [key, d] : All<CustomerDueDateRecord>("sd")) {
        if (key < "00000010" || d.PaymentDate.empty()) continue;
        ++paid;
        EXPECT_TRUE(movements.count(d.PaymentMovementKey)) << key;
        // insert() reports false when the movement key is already in the set, which means that one
        // movement has settled two due dates, though each payment here names just one.
        EXPECT_TRUE(payingMovements.insert(d.PaymentMovementKey).second) << "movement paying twice: " << key;
    }
    // One movement per due date paid: none paid twice, none paid without money.
    EXPECT_EQ(paid, 40);
    // Each paid due date has a stored movement of its own, so equal counts also rule out a
    // movement that settles nothing.
    EXPECT_EQ(int(movements.size()), paid);
}

// ------------------------------------------------------------------ window

namespace {

// Finds a control by object name and type. The failure names the missing control, and the null
// pointer is passed on to the caller.
template <class W>
W* Control(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Turns the tick over, so a second call on the same row takes it off. The state is set in code and
// the centre of the line is then clicked, which lets the window work out its sums as after a
// user's click.
void Tick(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

}  // namespace

TEST_F(PaymentsTest, CollectionsWindowFromItsMenuKeyPaysADueDateThroughItsControls)
{
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f5"));
    auto* w = qobject_cast<REGPF*>(Dispatcher::Instance("REGPF"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione pagamenti");
    // The payments below are stored under this date, as "20240315", because the test leaves the
    // field alone.
    EXPECT_EQ(Control<DateField>(w, "text2")->value(), "15/03/2024");
    auto* banks = Control<QComboBox>(w, "combo4");
    EXPECT_EQ(banks->count(), 1);
    // The bank list is filled from the start but stays disabled until Option6 is clicked.
    EXPECT_FALSE(banks->isEnabled());
    // The window opens ready for the name, not on the choice above it.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), Control<QLineEdit>(w, "Text1"));

    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* account = Control<QLineEdit>(w, "Text1");
    account->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(account, "ROSSI MARIO SRL");
    // Sets the exact name after the key strokes, whatever those left in the field.
    account->setText("ROSSI MARIO SRL");
    Control<QLineEdit>(w, "text5")->setFocus();  // leaving the name lists its due dates
    QCoreApplication::processEvents();
    auto* list = Control<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 3);
    // The sum of the three open due dates: 100,00, 200,00 and 300,50.
    EXPECT_EQ(Control<QLabel>(w, "Label5")->text(), "600,50");
    // Each line shows number, dates and amount; the due date's key is not
    // in it, so no scrolling brings it into view.
    EXPECT_EQ(list->item(2)->text(), "7                10/01/2024         300,50 10/04/2024");
    // Seven zeros in a row occur in every key of this list and in none of its numbers, dates or
    // amounts.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_FALSE(list->item(i)->text().contains(QStringLiteral("0000000"))) << list->item(i)->text().toStdString();

    Tick(list, 0);
    Tick(list, 2);
    // Rows 0 and 2 are 100,00 and 300,50. Both fields follow the ticks; text4 is the one the test
    // changes later to pay less.
    EXPECT_EQ(Control<AmountField>(w, "text70")->amount(), Currency::FromCents(40050));
    EXPECT_EQ(Control<AmountField>(w, "text4")->amount(), Currency::FromCents(40050));
    // Both ticked lines belong to invoice 7, and the description is made up from that number.
    EXPECT_EQ(Control<QLineEdit>(w, "text5")->text(), "Incasso fattura 7");

    // By bank: an account text not in the list is refused.
    QTest::mouseClick(Control<QRadioButton>(w, "Option6"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(banks->isEnabled());
    // The combo box takes free text, so a name that is not in its list and an empty one are
    // separate refusals, each with its own message.
    banks->setEditText("BANCA INESISTENTE");
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il conto corrente indicato non è registrato");
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    banks->setEditText(QString());
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il conto corrente");
    banks->setCurrentIndex(0);

    // Less is paid than ticked; the difference becomes a new due date.
    Control<AmountField>(w, "text4")->setAmount(Currency::FromCents(35050));
    // The answer has to be ready before the click on command1, since the question comes up while
    // that click is being handled. Ticked are 400,50 and paid 350,50, so it asks about 50,00.
    messages->Answer(MsgYes);
    bool residualShown = false;
    // Set up before the click because REGSCA2 opens and is completed while the click is still
    // being handled. The timer fires once events are processed there. If the window is missing,
    // residualShown stays false and the check after the click fails.
    QTimer::singleShot(0, [&] {
        auto* entry = qobject_cast<REGSCA2*>(Dispatcher::Instance("REGSCA2"));
        residualShown = entry != nullptr;
        if (!entry) return;
        EXPECT_EQ(Control<QLineEdit>(entry, "Text1")->text(), "ROSSI MARIO SRL");
        // The amount is already filled in with the difference, 400,50 less 350,50.
        EXPECT_EQ(Control<AmountField>(entry, "text4")->amount(), Currency::FromInt(50));
        EXPECT_EQ(Control<QLineEdit>(entry, "text2")->text(), "0");  // two due dates settled
        Control<QLineEdit>(entry, "text2")->setText("7");
        Control<DateField>(entry, "text3")->setValue("10/01/2024");
        Control<DateField>(entry, "text5")->setValue("30/04/2024");
        entry->registra();
    });
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_TRUE(residualShown);
    EXPECT_EQ(messages->Last().text, "Registrare la differenza di 50,00 come nuova scadenza ?");
    // The style makes "No" the default button, so the new due date needs a deliberate answer.
    EXPECT_EQ(messages->Last().style, MsgConfirmDefaultNo);

    const auto movements = All<CashMovementRecord>("cx");
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements.begin()->second.AccountCode, "00001");
    // The movement and the balance take what was paid, 350,50, and not the 400,50 ticked. The two
    // due dates are settled in full, and the missing 50,00 lives on only in the new one.
    EXPECT_DOUBLE_EQ(movements.begin()->second.Debit, 350.5);
    EXPECT_DOUBLE_EQ(Balance("00001"), 1350.5);
    const auto dueDates = All<CustomerDueDateRecord>("sd");
    EXPECT_EQ(dueDates.at("00000001").PaymentDate, "20240315");
    EXPECT_EQ(dueDates.at("00000003").PaymentDate, "20240315");
    EXPECT_TRUE(dueDates.at("00000002").PaymentDate.empty());
    ASSERT_EQ(dueDates.size(), 6u);  // the five of the fixture and the residual of 50,00
    // Searched for by due date, amount and open state, as the test does not fix the key of the new
    // record.
    bool residualStored = false;
    for (const auto& [key, d] : dueDates)
        residualStored |= d.DueDate == "20240430" && d.Amount == 50.0 && d.PaymentDate.empty();
    EXPECT_TRUE(residualStored);

    // Ready for the next one: name and list emptied, date and bank kept.
    EXPECT_TRUE(account->text().isEmpty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(Control<DateField>(w, "text2")->value(), "15/03/2024");
    EXPECT_EQ(banks->currentIndex(), 0);

    // A negative amount is refused.
    Control<AmountField>(w, "text4")->setAmount(Currency::FromInt(-5));
    // Called directly and not by the button. The movement count after it is still the 1 of the
    // earlier payment.
    w->registra();
    EXPECT_EQ(messages->Last().text, "Importo negativo");
    EXPECT_EQ(All<CashMovementRecord>("cx").size(), 1u);

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

TEST_F(PaymentsTest, AKilledWorkstationLeavesEveryPaymentWholeOrAbsent)
{
    {
        // Two thousand due dates for account "00061", written in one group, give the child enough
        // to pay that it is still at work when it is killed.
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name("sd"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        VmxGroup group({h});
        for (int i = 100; i < 2100; ++i)
            ASSERT_EQ(VmxPut(h, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(),
                             Due("00011", "20240101", "00061", 1.25, "20240601"), VmxMode::Insert),
                      VmxStat::Ok);
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
        VmxClose(h);
    }
    // Nothing is reset between rounds: each child goes on from what the killed one before it left,
    // and the checks at the end cover all three. Round 1 pays in cash and the others by bank, so
    // both balances are tested.
    for (int round = 0; round < 3; ++round) {
        for (VmxHandle* h : {&HandlePc, &HandlePr}) {
            VmxClose(*h);
            *h = 0;
        }
        // The child never returns 0. It gives 2 if the archive does not open, 3 if a payment fails
        // and 4 if the due dates run out, and in all these cases the check for a kill below fails
        // with that code.
        auto child = testsupport::Workstation::Fork([round] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            for (;;) {
                const std::vector<OpenDueDate> open = ReadOpenDueDates(false, "00061");
                if (open.empty()) return 4;
                if (RegisterPayment(Pay(false, round == 1 ? "99999" : "00001", 125, {open.front().key})).outcome ==
                    PaymentOutcome::Failed)
                    return 3;
                // Sent after each payment that did not fail, so the parent can wait until at least
                // one has gone through.
                testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.started());
        // The last kill waits for a payment written, so a busy machine still
        // leaves something to check.
        if (round == 2) EXPECT_TRUE(child.WaitForMark('w')) << "the child wrote nothing in 30 s";
        // The delays are 300, 450 and 600 ms, so that the kills come at different points of the
        // child's work.
        const int status = child.KillAfter(std::chrono::milliseconds(300 + 150 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
    }

    const auto movements = All<CashMovementRecord>("cx");
    ASSERT_FALSE(movements.empty());
    // Added up as Currency, so that a long row of small amounts brings no rounding differences
    // into the comparison with the balances.
    Currency bankDebits, cashDebits;
    for (const auto& [key, m] : movements)
        (m.AccountCode == "99999" ? cashDebits : bankDebits) += Currency::FromDouble(m.Debit);
    // The bank started at 1000 and the cash account at 0. A kill between the movement and the
    // balance would leave a difference in one of these two sums.
    EXPECT_EQ(Currency::FromDouble(Balance("00001")), Currency::FromInt(1000) + bankDebits);
    EXPECT_EQ(Currency::FromDouble(Balance("99999")), cashDebits);
    std::map<std::string, int> paidBy;
    for (const auto& [key, d] : All<CustomerDueDateRecord>("sd"))
        if (!d.PaymentDate.empty() && key != "00000005") ++paidBy[d.PaymentMovementKey];
    // Has to come before the loop below: looking up a missing key there adds an entry with 0,
    // which would change this size. That same 0 makes a movement without a due date fail.
    EXPECT_EQ(paidBy.size(), movements.size());
    for (const auto& [key, m] : movements) EXPECT_EQ(paidBy[key], 1) << key;
    // The counter has moved exactly once for each stored movement, so a payment cut short used up
    // no number.
    EXPECT_EQ(Counter("mcc"), int(movements.size()));
}

TEST_F(PaymentsTest, ABankAccountDeletedOnAnotherWorkstationIsRefusedByNameKeepingWhatWasTyped)
{
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f5"));
    auto* w = qobject_cast<REGPF*>(Dispatcher::Instance("REGPF"));
    ASSERT_NE(w, nullptr);
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* account = Control<QLineEdit>(w, "Text1");
    account->setFocus();
    account->setText("ROSSI MARIO SRL");
    Control<QLineEdit>(w, "text5")->setFocus();
    QCoreApplication::processEvents();
    auto* list = Control<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 3);
    // Row 1 is due date "00000002" of 200,00, the amount expected again after the refusal.
    Tick(list, 1);
    QTest::mouseClick(Control<QRadioButton>(w, "Option6"), Qt::LeftButton, {}, QPoint(6, 6));
    auto* banks = Control<QComboBox>(w, "combo4");
    banks->setCurrentIndex(0);  // BANCA POPOLARE, as listed when the window opened
    Control<QLineEdit>(w, "text5")->setFocus();

    // Another workstation deletes the account the window listed.
    for (VmxHandle* h : {&HandlePc, &HandlePr}) {
        VmxClose(*h);
        *h = 0;
    }
    auto other = testsupport::Workstation::Fork([this] {
        VmxHandle cc = 0;
        if (VmxOpen(Name("cc"), 0, 3, cc, ArchivePassword) != VmxStat::Ok) return 2;
        const int deleted = VmxDelete(cc, "00001");
        VmxClose(cc);
        // The exit code separates an archive that did not open, 2, from a delete that failed, 3.
        return deleted == VmxStat::Ok ? 0 : 3;
    });
    const int status = other.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    // The account is gone from the archive while the window still has it in its combo box, and
    // this is the state under test.
    ASSERT_EQ(All<BankAccountRecord>("cc").count("00001"), 0u);

    // Taken just before the click, so that one beep can be counted whatever happened earlier.
    const int beepsBefore = beeps;
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il conto corrente «BANCA POPOLARE» è stato cancellato su un'altra postazione");
    EXPECT_EQ(messages->Last().title, "Errore");
    // Goes through all the messages and not just the last, as an archive error could have been
    // shown before the refusal.
    for (const QString& text : messages->Texts())
        EXPECT_FALSE(text.contains(QStringLiteral("Errore durante"))) << text.toStdString();
    EXPECT_EQ(archiveBeeps, 0);  // refused, not an archive failure
    EXPECT_EQ(beeps, beepsBefore + 1);

    // Nothing written: no movement, no number taken, the due date open.
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").at("00000002").PaymentDate.empty());

    // The window keeps what was typed, the cursor on the bank account.
    QCoreApplication::processEvents();
    // The focus was on text5 before the click, so the refusal itself must have moved it here.
    EXPECT_TRUE(banks->hasFocus());
    EXPECT_EQ(account->text(), "ROSSI MARIO SRL");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Control<AmountField>(w, "text4")->amount(), Currency::FromInt(200));
    EXPECT_EQ(Control<QLineEdit>(w, "text5")->text(), "Incasso fattura 7");
    EXPECT_EQ(banks->currentText(), "BANCA POPOLARE");

    // Paid in cash instead, the same typing registers.
    QTest::mouseClick(Control<QRadioButton>(w, "Option5"), Qt::LeftButton, {}, QPoint(6, 6));
    // Only the payment method has changed since the refusal. The ticked due date, its amount and
    // the description are used as they stood.
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    const auto movements = All<CashMovementRecord>("cx");
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements.begin()->second.AccountCode, "99999");
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000002").PaymentDate, "20240315");

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

// "Registra" while another workstation is in the middle of its commit of
// the cash movements: one "Annulla" of the wait ends it with nothing stored
// and nothing more said, the window as typed; the other gone, the
// collection is registered once.
TEST_F(PaymentsTest, OneAnnullaOfTheEnginesWaitLeavesThePaymentAsTypedAndUnwritten)
{
    // Stays in force to the end of the test, for the cancelled click and the one that succeeds.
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
    auto* account = Control<QLineEdit>(w, "Text1");
    account->setFocus();
    account->setText("ROSSI MARIO SRL");
    Control<QLineEdit>(w, "text5")->setFocus();  // leaving the name lists its due dates
    QCoreApplication::processEvents();
    auto* list = Control<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 3);
    // Row 0 is due date "00000001", whose payment date is read after each of the two clicks.
    Tick(list, 0);
    ASSERT_EQ(list->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // Held only after the window has listed and ticked, so the first wait comes from the
    // registration.
    auto other = testsupport::HoldArchiveElsewhere("cx");
    // One cancel must be enough. If the window tried again or asked for a second archive, the
    // count would be higher.
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(Control<QPushButton>(w, "command1")), 1);
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    // The cancel is the operator's own choice, so no error message may follow it.
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(account->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    testsupport::LetTheLockGo();
    // Waits for the other process to end before the archives are read, so neither the reading nor
    // the second click meets its lock.
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").at("00000001").PaymentDate.empty());

    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // Exactly one: the cancelled try has not been kept and written later along with this one.
    EXPECT_EQ(All<CashMovementRecord>("cx").size(), 1u);
    EXPECT_FALSE(All<CustomerDueDateRecord>("sd").at("00000001").PaymentDate.empty());
    delete main;
    Dispatcher::ClearRegistrations();
}
