// Payment reminder letters: the open items of a customer up to a date, the
// letter's lines for a fixture customer, the 200-line table with the total
// of every item, the window SOLL from its menu key with its one-letter and
// all-customers prints, the stored text, and the golden text of a letter.
#include "duedates_fixture.h"

#include "archive/CompanyRecord.h"
#include "common/EntryWidgets.h"
#include "duedates/ReminderLetterWindow.h"
#include "duedates/ReminderLetters.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

// Declared by hand here. The window test calls it right after clearing the Dispatcher's
// registrations, so that the key "g5" has a window to open.
void RegisterDueDateWindows();

namespace {

// An empty paid date is what makes an item open. The document date is the same for each item, and
// the key joins account and due date: "00060" due "20240301" gives "0006020240301". A test that
// changes the due date afterwards must build the key again.
CustomerDueDateRecord Item(const char* number, const char* account, double amount, const char* due,
                           const char* paid = "", const char* type = "rd")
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

ReminderAddress Rossi()
{
    // The values go in by position: code, name, second name line, street, city, province,
    // postcode. The letter prints the postcode first, as "20100 MILANO  MI", and leaves out the
    // empty second line.
    return {"00060", "ROSSI MARIO SRL", "", "VIA ROMA 1", "MILANO", "MI", "20100"};
}

ReminderLetterText Text()
{
    ReminderLetterText t;
    t.skipLines = 2;
    t.letterDate = "15/03/2024";
    t.lines[0] = "Dalle nostre registrazioni risultano non ancora saldate";
    t.lines[1] = "le seguenti fatture:";
    return t;
}

}  // namespace

TEST(ReminderLetterLines, OpenItemsUpToTheDateMakeTheTableAndItsTotal)
{
    // Two of the five items may be taken for customer 00060. Each of the others fails for one
    // reason alone: a payment date, a due date one day past the limit, another account. The item
    // due on the limit itself counts.
    const std::vector<CustomerDueDateRecord> dueDates = {
        Item("00012", "00060", 100, "20240301"),
        Item("00013", "00060", 50.5, "20240310", "20240311"),   // paid
        Item("00014", "00060", 999999999.99, "20240315", "", "rb"),  // on the limit
        Item("00015", "00060", 7, "20240316"),                  // after the limit
        Item("00016", "00061", 9, "20240301"),                  // another customer
    };
    const ReminderItems items = SelectReminderItems(dueDates, "00060", "20240315");
    EXPECT_EQ(items.count, 2);
    EXPECT_EQ(items.total, Currency::FromCents(100000009999));
    ASSERT_EQ(items.lines.size(), 2);
    // The number loses its leading zeros and the dates turn from year-first into day-first. The
    // row is 50 characters wide, as long as the rule drawn above and below the table. The large
    // amount below makes its row 51 wide and moves the due date one place to the right.
    EXPECT_EQ(items.lines[0], "        12   10/01/2024        100,00   01/03/2024");
    EXPECT_EQ(items.lines[0].size(), 50);
    // The amount is printed whole, never cut to its column.
    EXPECT_EQ(items.lines[1], "        14   10/01/2024 999.999.999,99   15/03/2024");

    const QString rule = "             " + QString(50, QChar(0x00AF));
    const QStringList lines = ReminderLetterLines(Rossi(), Text(), items);
    // The order is fixed: the blank lines asked for, the date, the address from column 50, four
    // blank lines, the twelve texts, three blank lines, then the table. The whole list is
    // compared, so one line too many anywhere fails the test.
    QStringList expected = {"", "", "          15/03/2024",
                            QString(50, ' ') + "Spett.", QString(50, ' ') + "ROSSI MARIO SRL",
                            QString(50, ' ') + "VIA ROMA 1", QString(50, ' ') + "20100 MILANO  MI",
                            "", "", "", "",
                            "          Dalle nostre registrazioni risultano non ancora saldate",
                            "          le seguenti fatture:"};
    // The ten unused texts still take a line each and keep their indent of ten spaces, so they are
    // not equal to an empty string.
    for (int i = 0; i < 10; ++i) expected << "          ";
    expected << "" << "" << "" << rule << "               N.Fatt.  Data            Importo   Scadenza"
             << "          " + items.lines[0] << "          " + items.lines[1] << rule
             << "             Totale: 1.000.000.099,99";
    EXPECT_EQ(lines, expected);

    // One item: no total line; no letter date: no date line; a second name line.
    ReminderItems one = SelectReminderItems(dueDates, "00061", "20240315");
    ReminderAddress withLine = Rossi();
    withLine.secondLine = "DIVISIONE NORD";
    ReminderLetterText noDate = Text();
    noDate.letterDate = "__/__/____";
    noDate.skipLines = 0;
    // With no lines to skip and the date mask left unfilled, the address opens the letter. The
    // second name line moves the street down by one, and the rule closes the table because a
    // single item gets no total.
    const QStringList short_ = ReminderLetterLines(withLine, noDate, one);
    EXPECT_EQ(short_.first(), QString(50, ' ') + "Spett.");
    EXPECT_EQ(short_[2], QString(50, ' ') + "DIVISIONE NORD");
    EXPECT_EQ(short_.last(), rule);
}

TEST(ReminderLetterLines, TheTableKeepsTwoHundredLinesAndTotalsEveryItem)
{
    std::vector<CustomerDueDateRecord> dueDates;
    // Identical items are not merged. All 250 are counted and summed, 250 x 1,50 = 375,00, while
    // the table stops at 200 lines, so the total can't be worked out from the printed rows alone.
    for (int i = 0; i < 250; ++i) dueDates.push_back(Item("00001", "00060", 1.5, "20240101"));
    const ReminderItems items = SelectReminderItems(dueDates, "00060", "20241231");
    EXPECT_EQ(items.count, 250);
    EXPECT_EQ(items.lines.size(), 200);
    EXPECT_EQ(items.total, Currency::FromCents(37500));
}

namespace {

class ReminderWindowTest : public DueDatesTest {
protected:
    // The base SetUp must come first, since the steps below use the archives and the folder it
    // prepares. The param archive gets its record "1" here, stored through a handle of its own
    // that is closed again before a window opens.
    void SetUp() override
    {
        DueDatesTest::SetUp();
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("param")), ArchiveFileName(QStringLiteral("param"))),
                  VmxStat::Ok);
        {
            VmxHandle h = 0;
            ASSERT_EQ(VmxOpen(Name("param"), 0, 3, h, ArchivePassword), VmxStat::Ok);
            ASSERT_EQ(VmxPut(h, "1", ReadBufferParam, VmxMode::Store), VmxStat::Ok);
            VmxClose(h);
        }
        AccountRecord rossi;
        std::string k = "00060", k2, pk;
        // The record is read before it is changed, so that the Replace alters the four address
        // fields and keeps the rest of what the base fixture stored.
        ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, k, k2, pk, rossi), VmxStat::Ok);
        rossi.Address = "VIA ROMA 1";
        rossi.City = "MILANO";
        rossi.Province = "MI";
        rossi.PostCode = "20100";
        ASSERT_EQ(VmxPut(HandlePc, "00060", rossi, VmxMode::Replace), VmxStat::Ok);
        // With the limit at 15/03/2024 ROSSI alone has open items; moving it to 31/03/2024 brings
        // in BIANCHI's item of 20 March. The window test counts its prints on this.
        Put("sd", "00000001", Item("00012", "00060", 100, "20240301"));
        Put("sd", "00000002", Item("00013", "00060", 250.5, "20240310"));
        Put("sd", "00000003", Item("00014", "00061", 40, "20240320"));  // BIANCHI, after the limit

        // The hooks are shared by the whole program, so they are reset before being filled. The
        // lambdas hold this fixture's address, and TearDown has to clear them before the object
        // goes away.
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        // Stands in for the modal preview, which would otherwise wait for a user. With a PDF name
        // set it presses the preview's button itself; with an empty name it just counts.
        h.runModal = [this](ANTEP& w) {
            ++previews;
            if (!pdfName.isEmpty()) w.findChild<QPushButton*>(QStringLiteral("Commad5"))->click();
        };
    }
    // The preview is unloaded first, and its deferred deletion is run by hand because no event
    // loop is turning here. The param handle is closed and zeroed before the base TearDown, so the
    // next test doesn't start with a stale one.
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        if (HandleParam) VmxClose(HandleParam);
        HandleParam = 0;
        DueDatesTest::TearDown();
    }

    static QString GoldenFolder()
    {
        // The environment variable wins. Without it the folder is found from the path the compiler
        // recorded for this source, which, if relative, is resolved against the current directory.
        const QByteArray source = qgetenv("ZUNDO_SOURCE_DIR");
        if (!source.isEmpty()) return QString::fromLocal8Bit(source) + QStringLiteral("/tests/duedates/golden/");
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/golden/");
    }

    QString pdfName;
    int prints = 0;
    int previews = 0;
};

}  // namespace

TEST_F(ReminderWindowTest, WindowFromItsMenuKeyPrintsLettersAndKeepsTheirText)
{
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("g5"));
    auto* w = qobject_cast<SOLL*>(Dispatcher::Instance("SOLL"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa lettera di sollecito pagamenti");
    auto* ok = w->findChild<QPushButton*>("command1");
    auto* customer = w->findChild<QLineEdit*>("Text1");
    EXPECT_EQ(w->findChild<DateField*>("text2")->value(), "15/03/2024");

    // No name: a beep and nothing else, the parameters untouched.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    // Both counters run on through the whole test, as does the count of beeps, so the later checks
    // expect running totals and not the result of the last click.
    EXPECT_EQ(prints + previews, 0);

    QList<QLineEdit*> lines;
    for (QLineEdit* e : w->findChildren<QLineEdit*>("Testo")) lines << e;
    ASSERT_EQ(lines.size(), 12);
    lines[0]->setText("Dalle nostre registrazioni risultano non ancora saldate");
    lines[1]->setText("le seguenti fatture:");
    w->findChild<QLineEdit*>("text4")->setText("2");

    // A name that is no customer's is refused.
    customer->setText("ROSSETTI SPA");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(prints + previews, 0);

    // One customer, previewed and saved as a PDF.
    customer->setText("ROSSI MARIO SRL");
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    pdfName = QString::fromStdString(folder) + "sollecito.pdf";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    {
        // pdftotext writes the page to standard output, and -layout keeps the columns where they
        // stand. With ZUNDO_WRITE_GOLDEN set the golden file is written from this text and nothing
        // is compared.
        QProcess p;
        p.start("pdftotext", {"-layout", pdfName, "-"});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QFile golden(GoldenFolder() + "reminder_letter.txt");
        if (qEnvironmentVariableIsSet("ZUNDO_WRITE_GOLDEN")) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(text.toUtf8());
        } else {
            ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
            EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
        }
    }
    // The text and the blank lines are kept for the next letter.
    EXPECT_EQ(ReadBufferParam.ReminderLetterText[1], "Dalle nostre registrazioni risultano non ancora saldate");
    EXPECT_EQ(ReadBufferParam.ReminderLetterSkipLines, 2);

    // Every customer with open items up to the date: only ROSSI here.
    pdfName.clear();
    w->findChild<QCheckBox*>("Check1")->setChecked(false);
    // The click is aimed near the left edge because a radio button reacts on its circle and label,
    // and the middle of a wide one may lie outside both.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option2"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_FALSE(customer->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prints, 1);
    w->findChild<DateField*>("text2")->setValue("31/03/2024");
    QTest::mouseClick(ok, Qt::LeftButton);
    // One print from the click before, plus one letter for each of the two customers now within
    // the limit.
    EXPECT_EQ(prints, 3);  // ROSSI and BIANCHI

    w->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dispatcher::Open("g5"));
    auto* again = qobject_cast<SOLL*>(Dispatcher::Instance("SOLL"));
    ASSERT_NE(again, nullptr);
    // The window was closed and its events processed first, so these values come from what was
    // kept and not from fields still open.
    EXPECT_EQ(again->findChild<QLineEdit*>("text4")->text(), "2");
    EXPECT_EQ(again->findChildren<QLineEdit*>("Testo").value(1)->text(), "le seguenti fatture:");

    // An empty program end is set before the main window is deleted, so that closing it can't run
    // another one in the middle of the tests.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}
