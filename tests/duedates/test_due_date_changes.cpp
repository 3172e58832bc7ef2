// Correction of single due dates: the list from a starting due date on, the
// change of amount and due date that keeps everything else, the deletion,
// and the window VARSCA from its menu key.
#include "duedates_fixture.h"

#include "duedates/DueDateChangeWindow.h"
#include "duedates/DueDateChanges.h"
#include "duedates/Payments.h"
#include "archive/Archives.h"
#include "common/EntryWidgets.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

void RegisterDueDateWindows();

namespace {

class DueDateChangesTest : public DueDatesTest {
protected:
    void SetUp() override
    {
        DueDatesTest::SetUp();
        Put("sd", "00000001", Due("00007", "20240110", "00060", 100, "20240210", ""));
        Put("sd", "00000002", Due("00007", "20240110", "00060", 200, "20240310", "20240312"));
        Put("sd", "00000003", Due("00008", "20240115", "00061", 50, "20240415", ""));
        Put("sd", "00000004", Due("00001", "19891231", "00061", 10, "19891231", ""));
        Put("sd", "00000005", Due("00002", "20240101", "00099", 20, "20891231", ""));
    }

    static CustomerDueDateRecord Due(const char* number, const char* date, const char* account, double amount,
                                     const char* due, const char* paid)
    {
        CustomerDueDateRecord r;
        r.DocumentNumber = number;
        r.DocumentDate = date;
        r.AccountCode = account;
        r.Amount = amount;
        r.DueDate = due;
        r.PaymentDate = paid;
        r.AccountDueDateKey = std::string(account) + due;
        r.PaymentType = "rb";
        r.PaymentMovementKey = *paid ? "00000042" : "";
        return r;
    }

    static QStringList Keys(const std::vector<DueDateEntry>& list)
    {
        QStringList out;
        for (const DueDateEntry& e : list) out << e.key;
        return out;
    }
};

}  // namespace

TEST_F(DueDateChangesTest, TheListStartsAtTheTypedDueDateAndKeepsAFourDigitYear)
{
    const struct {
        const char* from;
        QStringList keys;
    } cases[] = {
        {"10/03/2024", {"00000002", "00000003", "00000005"}},  // on a due date: it comes first
        {"11/03/2024", {"00000003", "00000005"}},              // between two: from the next
        {"01/01/2090", {}},                                    // after the last
        {"31/12/1989", {"00000004", "00000001", "00000002", "00000003", "00000005"}},  // as typed
        {"31/12/89", {"00000005"}},                            // two digits: 2089
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(Keys(ReadDueDatesFrom(false, c.from)), c.keys);
    }
    const std::vector<DueDateEntry> list = ReadDueDatesFrom(false, "10/03/2024");
    const QString paidLine = DueDateChangeLine(list[0], false);
    EXPECT_EQ(paidLine, "7                10/01/2024 ROSSI MARIO SRL                       200,00 10/03/2024 12/03/2024"
                        "         00000002");
    EXPECT_EQ(AmountOfChangeLine(paidLine, false), "200,00");
    EXPECT_EQ(DueDateOfChangeLine(paidLine, false), "10/03/2024");
    // An account that is not found leaves the name blank.
    EXPECT_TRUE(list[2].accountName.isEmpty());
    EXPECT_EQ(DueDateOfChangeLine(DueDateChangeLine(list[2], true), true), "31/12/2089");
}

TEST_F(DueDateChangesTest, TheListEndsAfterAThousandAndOneLines)
{
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name("sd"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        VmxGroup group({h});
        for (int i = 100; i < 1200; ++i)
            ASSERT_EQ(VmxPut(h, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(),
                             Due("00009", "20240101", "00060", 1, "20240601", ""), VmxMode::Insert),
                      VmxStat::Ok);
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
        VmxClose(h);
    }
    EXPECT_EQ(ReadDueDatesFrom(false, "01/06/2024").size(), 1001u);
    EXPECT_EQ(ReadDueDatesFrom(false, "31/05/2024").size(), 1000u);
}

TEST_F(DueDateChangesTest, AChangeRewritesAmountAndDueDateOnlyAndADeleteRemovesTheRecord)
{
    const std::optional<DueDateEntry> loaded = ReadDueDateEntry(false, "00000002");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ChangeDueDate(false, *loaded, Currency::FromCents(-12345), "20/04/2024", AskOverwriteChangedElsewhere)
                  .outcome,
              DueDateChangeOutcome::Changed);
    CustomerDueDateRecord expected = Due("00007", "20240110", "00060", -123.45, "20240420", "20240312");
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000002"), expected);

    // A due date that is no longer there is not written again.
    DueDateEntry gone = *loaded;
    gone.key = "00000077";
    EXPECT_EQ(ChangeDueDate(false, gone, Currency::FromInt(5), "20/04/2024", AskOverwriteChangedElsewhere).outcome,
              DueDateChangeOutcome::Gone);
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(messages->Count(), 0);  // the window tells
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").count("00000077"), 0u);

    EXPECT_TRUE(DeleteDueDate(false, "00000003"));
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").count("00000003"), 0u);
    EXPECT_FALSE(DeleteDueDate(false, "00000003"));
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").size(), 4u);
}

TEST_F(DueDateChangesTest, WindowFromItsMenuKeyChangesAndDeletesThroughItsControls)
{
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f2"));
    auto* w = qobject_cast<VARSCA*>(Dispatcher::Instance("VARSCA"));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main);
    QCoreApplication::processEvents();
    auto* start = w->findChild<DateField*>("text1");
    auto* list = w->findChild<QListWidget*>("List1");
    auto* amount = w->findChild<AmountField*>("text2");
    auto* due = w->findChild<DateField*>("text3");
    ASSERT_TRUE(start && list && amount && due);

    // Left untouched, the start is today (15/03/2024).
    start->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(start->value(), "__/__/2024");
    amount->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(start->value(), "15/03/2024");
    ASSERT_EQ(list->count(), 2);

    // The change of the first line keeps what is not shown.
    list->setCurrentRow(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(amount->amount(), Currency::FromInt(50));
    EXPECT_EQ(due->value(), "15/04/2024");
    amount->setAmount(Currency::FromCents(5500));
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(All<CustomerDueDateRecord>("sd").at("00000003").Amount, 55);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000003").AccountDueDateKey, "0006120240415");
    ASSERT_EQ(list->count(), 2);  // listed again from the same start

    // No selection: a beep only; an amount of 0 is refused.
    list->clearSelection();
    const int before = beeps;
    w->varia();
    EXPECT_EQ(beeps, before + 1);
    list->setCurrentRow(0);
    amount->setAmount(Currency());
    w->varia();
    EXPECT_EQ(messages->Last().text, "Non è stato inserito l'importo");

    // Delete, after the confirmation.
    messages->Answer(MsgNo);
    QTest::mouseClick(w->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").count("00000003"), 1u);
    messages->Answer(MsgYes);
    QTest::mouseClick(w->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Confermare l'operazione?");
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").count("00000003"), 0u);
    EXPECT_EQ(list->count(), 1);

    // Suppliers: the header changes and the list waits for a new start.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option3"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(w->findChild<QLabel*>("Label2")->text().contains("Fornitore"));
    EXPECT_EQ(list->count(), 0);

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

// The change of a due date listed before another workstation registered its
// payment: "Varia" asks, naming the due date and the payment made, before
// anything is written (the amount 22,57 became 20,00 without a word, the
// book showing 20,00 due and 22,57 paid). "NO" writes nothing and the list
// shows the due date as paid; changed again from there, no question. "SI"
// writes the new amount and keeps the payment.
TEST_F(DueDateChangesTest, ADueDatePaidOnAnotherWorkstationIsAskedAboutBeforeItsAmountChanges)
{
    Put("sd", "00000006", Due("00009", "20240201", "00060", 22.57, "20240320", ""));
    Put("sd", "00000007", Due("00010", "20240202", "00061", 22.57, "20240325", ""));
    OpenCc();  // the cash account the payments go through
    CloseCc();
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f2"));
    auto* w = qobject_cast<VARSCA*>(Dispatcher::Instance("VARSCA"));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main);
    QCoreApplication::processEvents();
    auto* start = w->findChild<DateField*>("text1");
    auto* list = w->findChild<QListWidget*>("List1");
    auto* amount = w->findChild<AmountField*>("text2");
    ASSERT_TRUE(start && list && amount);
    start->setFocus();
    QCoreApplication::processEvents();
    amount->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->count(), 4);  // 20/03, 25/03, 15/04/2024 and 2089

    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "SI" : "NO");
        messages->Clear();
        const QString key = overwrite ? QStringLiteral("00000007") : QStringLiteral("00000006");
        const int row = overwrite ? 1 : 0;
        ASSERT_TRUE(list->item(row)->text().endsWith(key));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        EXPECT_EQ(amount->amount(), Currency::FromCents(2257));

        // The other workstation registers its payment.
        CloseHandles();
        testsupport::Workstation other = testsupport::Workstation::Fork([key] {
            OpenArchive(HandlePc, "pc", 1);
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            PaymentInput in;
            in.movementAccount = QStringLiteral("99999");
            in.paymentDate = QStringLiteral("18/03/2024");
            in.description = QStringLiteral("Incasso");
            in.paid = Currency::FromCents(2257);
            in.dueDateKeys = {key};
            return RegisterPayment(in).outcome == PaymentOutcome::Registered ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        const CustomerDueDateRecord paid = All<CustomerDueDateRecord>("sd").at(key.toStdString());
        ASSERT_EQ(paid.PaymentDate, "20240318");

        amount->setAmount(Currency::FromCents(2000));
        messages->Answer(overwrite ? MsgYes : MsgNo);
        QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 1);
        const QString question = messages->Last().text;
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(question.contains(overwrite ? "la scadenza del 25/03/2024 (documento n. 10 del 02/02/2024, BIANCHI SPA)"
                                                : "la scadenza del 20/03/2024 (documento n. 9 del 01/02/2024, ROSSI MARIO SRL)"))
            << question.toStdString();
        EXPECT_TRUE(question.contains("Data pagamento: 18/03/2024")) << question.toStdString();
        const CustomerDueDateRecord stored = All<CustomerDueDateRecord>("sd").at(key.toStdString());
        if (overwrite) {
            CustomerDueDateRecord expected = paid;
            expected.Amount = 20;
            EXPECT_EQ(stored, expected);  // the payment stays
        } else {
            EXPECT_EQ(stored, paid);
            // The list shows it paid, the amount as stored.
            EXPECT_TRUE(list->item(row)->text().contains("18/03/2024")) << list->item(row)->text().toStdString();
            EXPECT_EQ(amount->amount(), Currency::FromCents(2257));
            // Changed again from what it shows: no question.
            amount->setAmount(Currency::FromCents(2000));
            QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
            EXPECT_EQ(messages->Count(), 1);
            CustomerDueDateRecord expected = paid;
            expected.Amount = 20;
            EXPECT_EQ(All<CustomerDueDateRecord>("sd").at(key.toStdString()), expected);
        }
        ASSERT_EQ(list->count(), 4);
    }

    // A due date whose other fields changed elsewhere (its document number)
    // takes this window's amount with no question, and keeps the other's change.
    messages->Clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    ASSERT_TRUE(list->item(2)->text().endsWith("00000003"));
    CloseHandles();
    testsupport::Workstation other = testsupport::Workstation::Fork([] {
        VmxHandle h = 0;
        OpenArchive(h, "sd", 1);
        std::string k = "00000003", k2, pk;
        CustomerDueDateRecord r;
        if (VmxGet(h, 0, VmxOp::Find, k, k2, pk, r) != VmxStat::Ok) return 2;
        r.PaymentType = "rd";
        return VmxPut(h, "00000003", r, VmxMode::Replace) == VmxStat::Ok ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    amount->setAmount(Currency::FromCents(4000));
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_DOUBLE_EQ(All<CustomerDueDateRecord>("sd").at("00000003").Amount, 40);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000003").PaymentType, "rd");

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}
