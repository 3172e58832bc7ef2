// Correction of single due dates: the list from a starting due date on, the
// change of amount and due date that keeps everything else, the deletion,
// and the window VARSCA from its menu key.
#include "duedates_fixture.h"

#include "duedates/DueDateChangeWindow.h"
#include "duedates/DueDateChanges.h"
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
    ASSERT_TRUE(ChangeDueDate(false, "00000002", Currency::FromCents(-12345), "20/04/2024"));
    CustomerDueDateRecord expected = Due("00007", "20240110", "00060", -123.45, "20240420", "20240312");
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").at("00000002"), expected);

    // A record that is no longer there is reported, and nothing is written.
    EXPECT_FALSE(ChangeDueDate(false, "00000077", Currency::FromInt(5), "20/04/2024"));
    EXPECT_EQ(archiveBeeps, 1);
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
