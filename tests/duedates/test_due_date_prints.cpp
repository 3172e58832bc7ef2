// The due-date lists and the statements: lines, page breaks and totals
// composed from fixture due dates; the window STSCAD from its menu key with
// its checks, and the golden text of a printed list.
#include "duedates_fixture.h"

#include "archive/CompanyRecord.h"
#include "common/EntryWidgets.h"
#include "duedates/DueDatePrintWindow.h"
#include "duedates/DueDatePrints.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "pdf_text.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

// Declared by hand because the window test calls it itself, after emptying the dispatcher's
// registrations, so that the menu key can find the window again.
void RegisterDueDateWindows();

namespace {

// Builds one print record from the fields that vary; the document date is fixed at 10 January
// 2024. Dates go in as yyyymmdd text and the amount as whole cents, so 25050 is 250,50. An empty
// `paid` marks a due date as still open.
DueDatePrintRecord PR(const char* number, const char* account, const char* name, long long cents, const char* due,
                      const char* paid = "", const char* type = "rd")
{
    return {number, "20240110", account, name, Currency::FromCents(cents), due, paid, type};
}

// Holds the period, the print date, the company name and the rows per page. The default of 60 rows
// keeps short lists on one page; a test of page breaks passes a smaller number.
DueDatePrintFrame Frame(const char* start, const char* end, int rows = 60)
{
    return {start, end, "15/03/2024", "ZUNDO SRL", rows};
}

// Flattens the steps into one list in which a page break becomes the marker "<pagina>". Breaks can
// then be checked by position, like any other line.
QStringList Texts(const std::vector<DueDatePrintStep>& steps)
{
    QStringList out;
    for (const DueDatePrintStep& s : steps) out << (s.newPage ? QStringLiteral("<pagina>") : s.text);
    return out;
}

// The rules are runs of the macron character, and their width belongs to the layout: 92 for the
// customer list, 87 for a statement. The supplier list uses 100, built where it is checked.
const QString kRule92(92, QChar(0x00AF));
const QString kRule87(87, QChar(0x00AF));

}  // namespace

TEST(DueDatePrintSteps, CustomerListsFilterByPaymentAndTotalTheListedAmounts)
{
    // The first due date falls on the first day of the period and two fall on its last day, so
    // both ends count as inside. The record with an empty name and a negative amount must still be
    // listed and must lower the total.
    const std::vector<DueDatePrintRecord> records = {
        PR("00007", "00060", "ROSSI MARIO SRL", 10000, "20240310"),
        PR("00008", "00061", "BIANCHI SPA", 25050, "20240320", "20240321", "rb"),
        PR("00009", "00099", "", -3000, "20240331"),
        PR("00010", "00060", "ROSSI MARIO SRL", 99999999999, "20240331"),
        PR("00011", "00060", "ROSSI MARIO SRL", 700, "20240401"),  // after the end
    };
    const QStringList all = Texts(DueDateListSteps(false, DueDateListFilter::All, records, Frame("20240310", "20240331")));
    const QStringList head = {
        kRule92,
        "Data: 15/03/2024               SCADENZARIO CLIENTI                          Pag.  1",
        "ZUNDO SRL", kRule92,
        " N. e data fatt.   Cliente                              Importo  Scadenza   Data pag.   Tipo"};
    // The heading takes five lines, which is why the rows are read from index 5 onwards here and
    // in the checks below.
    EXPECT_EQ(all.mid(0, 5), head);
    EXPECT_EQ(all.mid(5), QStringList({
        "7      10/01/2024  ROSSI MARIO SRL                       100,00  10/03/2024              rd",
        "8      10/01/2024  BIANCHI SPA                           250,50  20/03/2024 21/03/2024   rb",
        "9      10/01/2024                                        -30,00  31/03/2024              rd",
        "10     10/01/2024  ROSSI MARIO SRL               999.999.999,99  31/03/2024              rd",
        kRule92, "Totale importo: 1.000.000.320,49"}));

    const QStringList unpaid =
        Texts(DueDateListSteps(false, DueDateListFilter::Unpaid, records, Frame("20240310", "20240331")));
    EXPECT_EQ(unpaid.size(), 5 + 3 + 2);
    EXPECT_EQ(unpaid.last(), "Totale importo: 1.000.000.069,99");
    const QStringList paid = Texts(DueDateListSteps(false, DueDateListFilter::Paid, records, Frame("20240310", "20240331")));
    EXPECT_EQ(paid.last(), "Totale importo: 250,50");
    const QStringList none = Texts(DueDateListSteps(false, DueDateListFilter::All, {}, Frame("20240310", "20240331")));
    // With no records the rule and a zero total still follow the heading.
    EXPECT_EQ(none.mid(5), QStringList({kRule92, "Totale importo: 0,00"}));
}

// With 20 rows a page, the seventeenth due date must move to a second page. That page repeats the
// heading with its own number, and the total appears once, after the last due date.
TEST(DueDatePrintSteps, PagesHoldTheHeadingSixteenDueDatesAndTheRule)
{
    std::vector<DueDatePrintRecord> records;
    for (int i = 0; i < 17; ++i)
        records.push_back(PR("00001", "00070", "ROSSETTI SPA", 100, "20240315", "", "rb"));
    const QStringList s = Texts(DueDateListSteps(true, DueDateListFilter::All, records, Frame("20240301", "20240331", 20)));
    // First page: heading at 0 to 4, sixteen due dates at 5 to 20, rule at 21. The break is at 22,
    // the second heading at 23 to 27, the last due date at 28, then rule and total. The ASSERT
    // stops the test before the fixed indexes below could run past a shorter list.
    ASSERT_EQ(s.size(), 5 + 16 + 1 + 1 + 5 + 1 + 2);
    EXPECT_EQ(s[21], QString(100, QChar(0x00AF)));
    EXPECT_EQ(s[22], "<pagina>");
    EXPECT_EQ(s[24], "Data: 15/03/2024          SCADENZARIO FORNITORI                                        Pag.  2");
    EXPECT_EQ(s[27], "N. fatt.         Data fatt.  Fornitore                            Importo  Scadenza   Data pag.  Tipo");
    // Supplier document numbers keep their leading zeros, while the customer list prints "00007"
    // as "7".
    EXPECT_EQ(s[28], "00001            10/01/2024  ROSSETTI SPA                            1,00  15/03/2024             rb");
    // The total covers both pages: 17 due dates of 1,00 each.
    EXPECT_EQ(s.last(), "Totale importo: 17,00");
}

// A paid due date gives two lines, its amount under Dare and the payment under Avere. The closing
// line shows the balance without a sign and lets its wording, "a debito" or "a credito", tell the
// direction.
TEST(DueDatePrintSteps, StatementsShowPaymentsUnderAvereAndTheOpenBalance)
{
    const std::vector<DueDatePrintRecord> records = {
        PR("00007", "00060", "ROSSI MARIO SRL", 10000, "20240310"),
        PR("00008", "00061", "BIANCHI SPA", 5000, "20240311"),  // another account: no trace
        PR("00009", "00060", "ROSSI MARIO SRL", 20000, "20240312", "20240313"),
        PR("00000", "00060", "ROSSI MARIO SRL", -35000, "20240320"),
        PR("00011", "00060", "ROSSI MARIO SRL", 700, "20240401"),  // after the end
    };
    // Records are selected by the account code, while the heading prints the name exactly as
    // passed, here in lower case although the records hold capitals.
    const QStringList s =
        Texts(DueDateStatementSteps(false, "00060", "rossi mario srl", records, Frame("20240301", "20240331")));
    EXPECT_EQ(s.mid(0, 5), QStringList({kRule87, "Data: 15/03/2024          CLIENTE: rossi mario srl", "ZUNDO SRL",
                                        kRule87,
                                        "N. e data fatt.             Dare         Avere  Scadenza    Data pag.    Tipo"}));
    // Dare adds up to 100 + 200 - 350 = -50 and Avere to 200, so the balance is -250 and prints as
    // a credit of 250,00. The document number "00000" prints as blanks.
    EXPECT_EQ(s.mid(5), QStringList({
        "7      10/01/2024         100,00                10/03/2024               rd",
        "9      10/01/2024         200,00                12/03/2024  13/03/2024   rd",
        "9      10/01/2024                       200,00  12/03/2024  13/03/2024   rd",
        "       10/01/2024        -350,00                20/03/2024               rd",
        kRule87, "Totale a credito: 250,00"}));

    // The paid 200,00 cancels itself out and only the open 100,00 is left, a positive balance and
    // so a debit.
    const QStringList open = Texts(DueDateStatementSteps(false, "00060", "ROSSI MARIO SRL",
                                                         {records[0], records[2]}, Frame("20240301", "20240331")));
    EXPECT_EQ(open.last(), "Totale a debito: 100,00");
    const QStringList empty = Texts(DueDateStatementSteps(true, "00070", "ROSSETTI SPA", {}, Frame("20240301", "20240331")));
    // A zero balance counts as a debit.
    EXPECT_EQ(empty.mid(5), QStringList({kRule87, "Totale a debito: 0,00"}));
    EXPECT_EQ(empty[1], "Data: 15/03/2024          Fornitore: ROSSETTI SPA");
}

namespace {

// Runs the print window with every print hook used here replaced, so no printer or dialog is
// needed. The hooks count prints and previews and write to this object's members, which ties them
// to its lifetime.
class DueDatePrintWindowTest : public DueDatesTest {
protected:
    void SetUp() override
    {
        DueDatesTest::SetUp();
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "ZUNDO SRL";
        PrintHooks& h = PrintOutputHooks();
        // Starts from default hooks, so nothing set earlier survives beside the ones assigned
        // below.
        h = PrintHooks();
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        // Stands in for the modal loop, which would otherwise wait for a user. It counts the
        // preview and, once a PDF name is set, presses the button that saves it; with an empty
        // name the preview is only counted.
        h.runModal = [this](ANTEP& w) {
            ++previews;
            if (!pdfName.isEmpty()) w.findChild<QPushButton*>(QStringLiteral("Commad5"))->click();
        };
        CustomerDueDateRecord r;
        r.DocumentNumber = "00007";
        r.DocumentDate = "20240110";
        r.AccountCode = "00060";
        r.PaymentType = "rd";
        // Three due dates fall in March 2024 and one in April, past the final date used by the
        // test. One of the March ones is paid.
        const struct {
            const char* key;
            double amount;
            const char* due;
            const char* paid;
            const char* account;
        } rows[] = {{"00000001", 100, "20240310", "", "00060"},
                    {"00000002", 250.5, "20240320", "20240321", "00061"},
                    {"00000003", 1234567.89, "20240325", "", "00060"},
                    {"00000004", 40, "20240415", "", "00060"}};
        for (const auto& row : rows) {
            r.Amount = row.amount;
            r.DueDate = row.due;
            r.PaymentDate = row.paid;
            r.AccountCode = row.account;
            // The key joins account and due date, as in "0006020240310", and must be rebuilt for
            // each row because `r` is reused.
            r.AccountDueDateKey = std::string(row.account) + row.due;
            Put("sd", row.key, r);
        }
    }
    // A preview still open is unloaded and pending deferred deletions are carried out while the
    // fixture still stands. The hooks are reset before the object they capture goes away.
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        DueDatesTest::TearDown();
    }

    void ExpectGolden(const QString& name)
    {
        ExpectGoldenText(PdfText(pdfName), "duedates", name);
    }

    // Both the answer to the file name request and the switch that makes the preview hook save, so
    // it stays empty until a test wants a PDF.
    QString pdfName;
    int prints = 0;
    int previews = 0;
};

}  // namespace

TEST_F(DueDatePrintWindowTest, WindowFromItsMenuKeyChecksTheDatesAndPrintsTheChosenList)
{
    Dispatcher::ClearRegistrations();
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("f4"));
    auto* w = qobject_cast<STSCAD*>(Dispatcher::Instance("STSCAD"));
    ASSERT_NE(w, nullptr);
    auto* from = w->findChild<DateField*>("Text1");
    auto* to = w->findChild<DateField*>("text2");
    auto* ok = w->findChild<QPushButton*>("command1");

    // An untouched final date is refused; a final date before the initial one too.
    from->setValue("01/03/2024");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    to->setValue("28/02/2024");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "La data finale è minore della data iniziale");
    // Neither refused attempt may reach the printer or the preview.
    EXPECT_EQ(prints + previews, 0);

    // The unpaid customer list, straight to the printer.
    to->setValue("31/03/2024");
    // The click aims near the left edge, on the indicator, because the default centre of a wide
    // radio button can lie outside the area that reacts.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option4"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prints, 1);

    // Single account: only "Tutte"; an unknown name prints nothing.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option7"), Qt::LeftButton, {}, QPoint(6, 6));
    // Choosing a single account moves the selection away from the unpaid filter picked above and
    // disables it.
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option2")->isChecked());
    EXPECT_FALSE(w->findChild<QRadioButton*>("Option4")->isEnabled());
    w->findChild<QLineEdit*>("text10")->setText("NESSUNO SPA");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il cliente indicato non è registrato");
    EXPECT_EQ(prints, 1);
    // Going over to suppliers changes the caption of the single-account choice and clears the name
    // typed for a customer.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option3"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(w->findChild<QRadioButton*>("Option7")->text(), "Singolo fornitore");
    EXPECT_TRUE(w->findChild<QLineEdit*>("text10")->text().isEmpty());

    // The customer list of every due date, previewed and saved as a PDF.
    QTest::mouseClick(w->findChild<QRadioButton*>("Option1"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(w->findChild<QRadioButton*>("Option6"), Qt::LeftButton, {}, QPoint(6, 6));
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    // Must be set before the click, since the preview hook runs inside it and reads the name
    // there.
    pdfName = QString::fromStdString(folder) + "scadenzario.pdf";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    ExpectGolden("customer_due_dates.txt");

    // The program-end callback is replaced with an empty one before the window is deleted, so a
    // call to it has no effect on the test run.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}
