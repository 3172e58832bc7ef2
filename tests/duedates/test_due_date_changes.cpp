// Correction of single due dates: the list from a starting due date on, the
// change of amount and due date that keeps everything else, the deletion,
// and the window VARSCA from its menu key.
#include "duedates_fixture.h"
#include "active_window.h"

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
    testsupport::SetActiveWindow(main);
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

// The change of a due date listed before another workstation (a process of
// its own) registered its payment. A new amount is refused and told, naming
// the payment that stays, with nothing written, and the list shows the due
// date as paid (asked before, "SI" stored 20,00 due with 22,57 paid). A new
// due date alone is asked about in words that say the payment stays: "NO"
// writes nothing, "SI" the new date with the amount and payment as paid.
// Changed again from what the list shows, no question.
TEST_F(DueDateChangesTest, ADueDatePaidOnAnotherWorkstationIsAskedAboutBeforeItsAmountChanges)
{
    Put("sd", "00000006", Due("00009", "20240201", "00060", 22.57, "20240320", ""));
    Put("sd", "00000007", Due("00010", "20240202", "00061", 22.57, "20240325", ""));
    Put("sd", "00000008", Due("00011", "20240203", "00061", 22.57, "20240327", ""));
    OpenCc();  // the cash account the payments go through
    CloseCc();
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f2"));
    auto* w = qobject_cast<VARSCA*>(Dispatcher::Instance("VARSCA"));
    ASSERT_NE(w, nullptr);
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    auto* start = w->findChild<DateField*>("text1");
    auto* list = w->findChild<QListWidget*>("List1");
    auto* amount = w->findChild<AmountField*>("text2");
    ASSERT_TRUE(start && list && amount);
    start->setFocus();
    QCoreApplication::processEvents();
    amount->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->count(), 5);  // 20/03, 25/03, 27/03, 15/04/2024 and 2089
    const auto rowOf = [&](const QString& key) {
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->text().endsWith(key)) return r;
        return -1;
    };

    auto* dueDate = w->findChild<DateField*>("text3");
    ASSERT_NE(dueDate, nullptr);
    struct Case {
        const char* what;
        const char* key;
        bool newAmount;  // else a new due date
        int answer;      // -1: no question (told)
    };
    const Case cases[] = {
        {"a new amount", "00000006", true, -1},
        {"a new due date, kept", "00000007", false, MsgNo},
        {"a new due date, overwritten", "00000008", false, MsgYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        const QString key = QString::fromLatin1(c.key);
        const int row = rowOf(key);
        ASSERT_GE(row, 0);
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

        if (c.newAmount) amount->setAmount(Currency::FromCents(2000));
        else dueDate->setValue(QStringLiteral("30/04/2024"));
        if (c.answer >= 0) messages->Answer(c.answer);
        QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 1);
        const QString told = messages->Last().text;
        const CustomerDueDateRecord stored = All<CustomerDueDateRecord>("sd").at(key.toStdString());
        if (c.answer < 0) {
            EXPECT_EQ(messages->Last().style, MsgWarning);
            EXPECT_EQ(told, DueDatePaidMeanwhileMessage(
                                DueDateEntry{key, "00009", "20240201", "ROSSI MARIO SRL", {}, "20240320", {}, 0, {}},
                                false, "18/03/2024", Currency::FromCents(2257)));
            EXPECT_TRUE(told.contains("il pagamento di 22,57 resta registrato")) << told.toStdString();
            EXPECT_EQ(stored, paid);
        } else {
            EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
            EXPECT_TRUE(told.contains(c.answer == MsgYes
                                          ? "la scadenza del 27/03/2024 (documento n. 11 del 03/02/2024, BIANCHI SPA)"
                                          : "la scadenza del 25/03/2024 (documento n. 10 del 02/02/2024, BIANCHI SPA)"))
                << told.toStdString();
            EXPECT_TRUE(told.contains("Data pagamento: 18/03/2024 (pagata per 22,57: il pagamento resta registrato, "
                                      "si cambia solo la scadenza)"))
                << told.toStdString();
            CustomerDueDateRecord expected = paid;
            if (c.answer == MsgYes) {
                expected.DueDate = "20240430";
                expected.AccountDueDateKey = expected.AccountCode + expected.DueDate;
            }
            EXPECT_EQ(stored, expected);  // the payment and its amount stay
            if (c.answer == MsgYes) continue;
        }
        // The list shows it paid, the amount as stored; changed again from
        // there, no question.
        ASSERT_EQ(rowOf(key), row);
        EXPECT_TRUE(list->item(row)->text().contains("18/03/2024")) << list->item(row)->text().toStdString();
        EXPECT_EQ(amount->amount(), Currency::FromCents(2257));
        dueDate->setValue(QStringLiteral("28/04/2024"));
        QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
        EXPECT_EQ(messages->Count(), 1);
        EXPECT_EQ(All<CustomerDueDateRecord>("sd").at(key.toStdString()).DueDate, "20240428");
        EXPECT_EQ(All<CustomerDueDateRecord>("sd").at(key.toStdString()).PaymentDate, "20240318");
    }

    // A due date whose other fields changed elsewhere (its document number)
    // takes this window's amount with no question, and keeps the other's change.
    messages->Clear();
    ASSERT_GE(rowOf("00000003"), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(rowOf("00000003"))).center());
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
