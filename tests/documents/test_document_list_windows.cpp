// RIEP, ELDOC and DOCSOSP opened from their menu keys and driven from the
// keyboard along their main road.
#include "summary_invoice_fixture.h"

#include "common/Messages.h"
#include "common/SheetExport.h"
#include "documents/DOCSOSP.h"
#include "documents/DocumentRegistration.h"
#include "documents/DocumentViewWindows.h"
#include "documents/ELDOC.h"
#include "documents/PendingDocuments.h"
#include "documents/RIEP.h"
#include "platform/SheetControl.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "event_loop_gaps.h"
#include "test_watchdog.h"

void RegisterDocumentListWindows();
void RegisterDocumentLookupWindows();

namespace {

class DocumentListWindowsTest : public SummaryInvoiceTest {
protected:
    void SetUp() override
    {
        SummaryInvoiceTest::SetUp();
        if (HasFatalFailure()) return;
        // The VAT table of the fixture in its 25 slots.
        for (int n = 1; n <= 24; ++n) {
            const std::string key = FiveDigitKey(n).right(2).toStdString();
            if (key != "04" && key != "10" && key != "22") Put("civa", key, VatCodeRecord{});
        }
        OpenArchive(HandleCiva, "civa", 1);
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [](ANTEP&) {};
        Dispatcher::ClearRegistrations();
        RegisterDocumentListWindows();
        RegisterDocumentLookupWindows();
        main = new MDIForm1(false);
        main->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        SetSpreadsheetLauncher({});
        if (HandleCiva) VmxClose(HandleCiva);
        HandleCiva = 0;
        SummaryInvoiceTest::TearDown();
    }

    template <class W>
    W* Open(const char* key, const char* name)
    {
        return OpenWindowFromMenu<W>(key, name);
    }

    // A key to the widget with the focus.
    static void Press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    // RIEP on one delivery note of ROSSI MARIO SRL dated `noteDate`, with
    // number 1 taken by a credit note.
    RIEP* OpenWithANoteAndCreditNoteOne(const char* noteDate)
    {
        PutNote("00000001", Note(1, noteDate, "00060", {{"A1", "VITE", 1, 10, 10, "22"}}));
        DocumentRecord credit;
        credit.NumberSlot9 = "00001";
        PutNote("00000009", credit);
        return Open<RIEP>("q6", "RIEP");
    }

    // Counter documents 1..count of 2024 (12,20 each), put in through the
    // engine in groups.
    void PutCounterDocuments(int count)
    {
        OpenXx();
        ASSERT_EQ(ArchiveStatus, 0);
        for (int n = 1; n <= count;) {
            VmxGroup group({HandleXx});
            for (int end = std::min(count, n + 999); n <= end; ++n) {
                DocumentRecord r;
                r.NumberSlot12 = FiveDigitKey(n).toStdString();
                r.DateSlot12 = QStringLiteral("2024%1%2")
                                   .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                                   .toStdString();
                r.AccountCode = "00060";
                r.GoodsAmountTotal = 10;
                r.VatSummaryTaxable[1] = 10;
                r.VatSummaryVat[1] = 2.2;
                ASSERT_EQ(VmxPut(HandleXx, EightDigitKey(100 + n).toStdString(), r, VmxMode::Insert), 0);
            }
            ASSERT_EQ(group.Commit(), 0);
        }
        CloseXx();
    }

    MDIForm1* main = nullptr;
    int prints = 0;
};

TEST_F(DocumentListWindowsTest, RiepInvoicesTheTickedCustomerFromTheKeyboard)
{
    PutNote("00000001", Note(1, "20240301", "00060", {{"A1", "VITE ZINCATA", 3, 12.5, 37.5, "22"}}));
    PutNote("00000002", Note(2, "20240312", "00060", {{"A2", "MANUALE", 2, 7, 14, "0"}}));
    PutNote("00000003", Note(3, "20240305", "00061", {{"A1", "VITE", 1, 10, 10, "22"}}));
    SetCounter("fv1", 7);

    RIEP* w = Open<RIEP>("q6", "RIEP");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Fatturazione riepilogativa");
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(list->item(1)->text(), "BIANCHI SPA");
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "8");
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "15/03/2024");
    EXPECT_EQ(Field<QComboBox>(w, "combo1")->currentText(), "0");
    EXPECT_EQ(Field<QComboBox>(w, "combo1")->count(), 21);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Space ticks ROSSI MARIO SRL; Tab to the number, the date, the discount
    // ("2"), the "OK" button, and Enter.
    Press(Qt::Key_Space);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field<QLineEdit>(w, "Text1"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field<DateField>(w, "text2"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10032024"));
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "10/03/2024");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field<QComboBox>(w, "combo1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    EXPECT_EQ(Field<QComboBox>(w, "combo1")->currentText(), "2");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field<QPushButton>(w, "command1"));
    Press(Qt::Key_Return);

    // Only the note up to 10/03 went into invoice 8; it was printed once.
    const DocumentRecord first = Stored("00000001");
    EXPECT_EQ(first.NumberSlot6, "riep.");
    EXPECT_EQ(first.SummaryInvoiceNumber, "00008");
    EXPECT_EQ(Stored("00000002").NumberSlot6, "");
    EXPECT_EQ(Stored("00000003").NumberSlot6, "");
    int invoices = 0;
    for (const auto& [key, x] : Documents())
        if (x.InvoiceKind == 2) {
            ++invoices;
            EXPECT_EQ(x.DateSlot6, "20240310");
            EXPECT_EQ(x.CashDiscountPercent, 2);
            EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[22], 36.75);
        }
    EXPECT_EQ(invoices, 1);
    EXPECT_EQ(Counter("fv1"), 8);
    EXPECT_EQ(VatRows().size(), 1u);
    // The invoice went to the print as a deferred invoice, whose layout this
    // company has not chosen.
    EXPECT_EQ(messages->Texts(), QStringList{"Il modulo di stampa non è stato selezionato nella scelta moduli di stampa."});
    // The list is rebuilt (both customers still have notes), the number
    // emptied and the focus back on the list.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(DocumentListWindowsTest, RiepInvoicesTheTickedCustomersInTurnUntilTheLineLimit)
{
    PutNote("00000001", Note(1, "20240301", "00060", {{"A1", "VITE", 1, 10, 10, "22"}}));
    PutNote("00000002", Note(2, "20240301", "00061", {{"A2", "MANUALE", 1, 20, 20, "22"}}));
    DocumentRecord long398 = Note(3, "20240301", "00062", {});
    for (int e = 1; e <= 398; ++e) {
        long398.LineCodes[e] = "A1";
        long398.LineAmounts[e] = 1;
        long398.LineVatCodes[e] = "22";
    }
    PutNote("00000003", long398);
    RIEP* w = Open<RIEP>("q6", "RIEP");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) list->item(i)->setCheckState(Qt::Checked);
    messages->Clear();
    Field<QPushButton>(w, "command1")->click();

    // The first two are invoiced in turn, numbered 1 and 2; the third passes
    // the line limit and the run ends there, the list as it was.
    std::map<std::string, std::string> numberByAccount;
    for (const auto& [key, x] : Documents())
        if (x.InvoiceKind == 2) numberByAccount[x.AccountCode] = x.NumberSlot6;
    EXPECT_EQ(numberByAccount, (std::map<std::string, std::string>{{"00060", "00001"}, {"00061", "00002"}}));
    EXPECT_TRUE(messages->Contains("La fattura riepilogativa supera il  numero massimo di righe consentito"));
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_EQ(Stored("00000003").NumberSlot6, "");
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "3");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A number taken meanwhile: the question of the summary invoicing has no
// title of its own; "NO" leaves everything as it was.
TEST_F(DocumentListWindowsTest, RiepAsksOnATakenNumberWithoutATitle)
{
    RIEP* w = OpenWithANoteAndCreditNoteOne("20240301");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setCheckState(Qt::Checked);
    list->setCurrentRow(0);
    // Typed without leaving the field: the registration finds it taken.
    Field<QLineEdit>(w, "Text1")->setText(QStringLiteral("1"));
    messages->Clear();
    messages->Answer(7);
    Field<QPushButton>(w, "command1")->click();
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().text, QString::fromUtf8(kNumberTakenQuestion));
    EXPECT_EQ(messages->Last().style, 36);
    EXPECT_EQ(messages->Last().title, "");
    EXPECT_EQ(Stored("00000001").NumberSlot6, "");
    EXPECT_EQ(Documents().size(), 2u);
}

// The summary invoicing runs under the hourglass, but not while it waits for
// the operator: neither the question on a taken number nor the message of
// its print (no layout chosen for the invoice) shows it, and the
// operation's hourglass is gone once the invoice is done.
TEST_F(DocumentListWindowsTest, RiepShowsNoHourglassWhileTheOperatorAnswers)
{
    RIEP* w = OpenWithANoteAndCreditNoteOne("20240301");
    ASSERT_NE(w, nullptr);
    std::vector<bool> hourglassWhileShown;
    const MessageResponder scripted = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int style, const QString& title) {
        hourglassWhileShown.push_back(QApplication::overrideCursor() != nullptr);
        return scripted(text, style, title);
    });
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setCheckState(Qt::Checked);
    list->setCurrentRow(0);
    Field<QLineEdit>(w, "Text1")->setText(QStringLiteral("1"));  // the credit note's number
    messages->Clear();
    messages->Answer(6);  // the next free number
    Field<QPushButton>(w, "command1")->click();
    QCoreApplication::processEvents();
    SetMessageResponder(scripted);
    EXPECT_EQ(messages->Texts(),
              (QStringList{QString::fromUtf8(kNumberTakenQuestion),
                           "Il modulo di stampa non è stato selezionato nella scelta moduli di stampa."}));
    EXPECT_EQ(Stored("00000001").NumberSlot6, "riep.");
    EXPECT_EQ(hourglassWhileShown, (std::vector<bool>{false, false}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DocumentListWindowsTest, RiepRefusesAZeroTotalAndATakenNumber)
{
    RIEP* w = OpenWithANoteAndCreditNoteOne("20240320");
    ASSERT_NE(w, nullptr);
    auto* number = Field<QLineEdit>(w, "Text1");
    EXPECT_EQ(number->text(), "2");  // 1 is the credit note's

    // Number 1 is taken: leaving the field beeps and keeps the focus.
    number->setFocus();
    number->setText(QStringLiteral("1"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), number);

    // The only note is dated after the invoice: total 0.
    auto* list = Field<QListWidget>(w, "List1");
    list->item(0)->setCheckState(Qt::Checked);
    list->setCurrentRow(0);
    number->setText(QStringLiteral("5"));
    messages->Clear();
    Field<QPushButton>(w, "command1")->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il totale fattura è uguale a zero");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(Stored("00000001").NumberSlot6, "");
    EXPECT_EQ(Documents().size(), 2u);

    // A number above 99999: a beep and the focus to the number.
    number->setText(QStringLiteral("100000"));
    messages->Clear();
    Field<QPushButton>(w, "command1")->click();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), number);
}

TEST_F(DocumentListWindowsTest, DocsospListsViewsAndTakesOffFromTheKeyboard)
{
    PutNote("00000001", Note(4, "20240301", "00060", {{"A1", "VITE ZINCATA", 3, 12.5, 37.5, "22"}}));
    PutNote("00000002", Note(5, "20240302", "00061", {{"A2", "MANUALE", 2, 7, 14, "0"}}));
    DocumentRecord order;
    order.NumberSlot10 = "00003";
    order.DateSlot10 = "20240303";
    order.AccountCode = "00070";
    order.GoodsAmountTotal = 50;
    PutNote("00000003", order);

    DOCSOSP* w = Open<DOCSOSP>("q8", "DOCSOSP");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Documenti sospesi");
    EXPECT_TRUE(Field<QRadioButton>(w, "Option1_4")->isChecked());
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().endsWith("00000001"));
    EXPECT_EQ(Field<QLabel>(w, "Label2")->text(), "51,50");
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Enter shows the current document in the view; the list stays open.
    Press(Qt::Key_Return);
    VISDOC1* view = VISDOC1::Existing();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->display().list->item(0)->text().startsWith("A1"));
    // Down to the second, Enter: the same view shows it.
    w->activateWindow();
    list->setFocus();
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(VISDOC1::Existing(), view);
    EXPECT_TRUE(view->display().list->item(0)->text().startsWith("A2"));

    // Take the second off: Tab to the button, Space, "SI".
    w->activateWindow();
    list->setFocus();
    list->setCurrentRow(1);
    messages->Clear();
    messages->Answer(MsgNo);
    Field<QPushButton>(w, "command1")->setFocus();
    Press(Qt::Key_Space);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(list->count(), 2);
    messages->Answer(MsgYes);
    list->setCurrentRow(1);
    Field<QPushButton>(w, "command1")->setFocus();
    Press(Qt::Key_Space);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith("00000001"));
    EXPECT_EQ(Stored("00000002").HiddenFromPending, 1);
    EXPECT_EQ(Field<QLabel>(w, "Label2")->text(), "37,50");

    // Nothing selected: the message, nothing changes.
    list->clearSelection();
    messages->Clear();
    Field<QPushButton>(w, "command1")->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stato selezionato nessun documento");

    // The supplier orders under "Fornitore".
    QTest::mouseClick(Field<QRadioButton>(w, "Option1_6"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), PendingDocumentsHeading(true));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains("ROSSETTI SPA"));
    QTest::mouseClick(Field<QRadioButton>(w, "Option1_1"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), PendingDocumentsHeading(false));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(Field<QLabel>(w, "Label2")->text(), "0,00");

    // Escape closes the window; the view stays.
    list->setFocus();
    Press(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("DOCSOSP")), nullptr);
    EXPECT_NE(VISDOC1::Existing(), nullptr);
}

TEST_F(DocumentListWindowsTest, EldocListsAPeriodAndCopiesItToTheSpreadsheet)
{
    DocumentRecord a = Note(1, "20240301", "00060", {{"A1", "VITE", 1, 10, 10, "22"}});
    a.NumberSlot6 = "00011";
    a.DateSlot6 = "20240305";
    a.VatSummaryTaxable[22] = 10;
    a.VatSummaryVat[22] = 2.2;
    PutNote("00000001", a);
    DocumentRecord b = a;
    b.NumberSlot6 = "00012";
    b.DateSlot6 = "20240312";
    PutNote("00000002", b);

    ELDOC* w = Open<ELDOC>("q5a", "ELDOC");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Elenco documenti emessi");
    EXPECT_TRUE(Field<QRadioButton>(w, "Option8")->isChecked());
    EXPECT_TRUE(Field<QRadioButton>(w, "Option13")->isChecked());
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "15/03/2024");
    EXPECT_EQ(Field<DateField>(w, "text3")->value(), "15/03/2024");
    auto* grid = Field<QTableWidget>(w, "Grid1");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), "Tot. fattura");

    // "OK" with "Tutti": both invoices.
    Field<QPushButton>(w, "command2")->setFocus();
    Press(Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "11");
    EXPECT_EQ(grid->item(0, 2)->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(grid->item(0, 5)->text(), "12,20");

    // "Dalla data:" 01/03 with the end left empty: the end takes the start.
    QTest::mouseClick(Field<QRadioButton>(w, "Option14"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(grid->rowCount(), 0);
    auto* from = Field<DateField>(w, "text2");
    from->setFocus();
    QTest::keyClicks(from, QStringLiteral("01032024"));
    Field<DateField>(w, "text3")->setValue(QString());
    Field<QPushButton>(w, "command2")->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(Field<DateField>(w, "text3")->value(), "01/03/2024");
    EXPECT_EQ(grid->rowCount(), 0);
    Field<DateField>(w, "text3")->setValue(QStringLiteral("10/03/2024"));
    Field<QPushButton>(w, "command2")->setFocus();
    Press(Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), "05/03/2024");

    // A date of another year: the message, the list as it was.
    Field<DateField>(w, "text3")->setValue(QStringLiteral("10/03/2023"));
    messages->Clear();
    Field<QPushButton>(w, "command2")->click();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Field<DateField>(w, "text3"));

    // Alt+C copies the list into a sheet opened in the spreadsheet program.
    SetSheetWindowProvider({});
    QString launched;
    SetSpreadsheetLauncher([&](const QString&, const QString& file) {
        launched = file;
        return true;
    });
    messages->Clear();
    Field<QPushButton>(w, "command2")->setFocus();
    Press(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(launched, ListExportPath());
    SheetControl read;
    ASSERT_TRUE(read.ReadFile(launched));
    EXPECT_EQ(read.CellText(1, 1), "N.");
    EXPECT_EQ(read.CellText(2, 1), "11");
    double total = 0;
    ASSERT_TRUE(read.Data().NumberAt(2, 6, total));
    EXPECT_DOUBLE_EQ(total, 12.2);
    EXPECT_EQ(messages->Count(), 0);
}

// A year of counter documents of a busy shop, put in through the engine in
// groups: "Corrispettivo" over "Tutti" reads and shows them all, the windows
// repainting throughout.
TEST_F(DocumentListWindowsTest, EldocTurnsTheEventLoopThroughAYearOfCounterDocuments)
{
    testsupport::AllowTestTime(std::chrono::minutes(5));
    constexpr int kDocuments = 30000;
    PutCounterDocuments(kDocuments);
    if (HasFatalFailure()) return;

    ELDOC* w = Open<ELDOC>("q5a", "ELDOC");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(Field<QRadioButton>(w, "Option12"), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(Field<QRadioButton>(w, "Option12")->isChecked());
    ASSERT_TRUE(Field<QRadioButton>(w, "Option13")->isChecked());
    auto* grid = Field<QTableWidget>(w, "Grid1");
    const VmxHandle sharedBefore = HandleXx;
    testsupport::EventLoopGaps gaps;
    gaps.Measure([&] { Field<QPushButton>(w, "command2")->click(); });

    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the list";
    ASSERT_EQ(grid->rowCount(), kDocuments);
    EXPECT_EQ(grid->item(0, 0)->text(), "1");
    EXPECT_EQ(grid->item(kDocuments - 1, 0)->text(), QString::number(kDocuments));
    EXPECT_EQ(grid->item(0, 2)->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(grid->item(0, 5)->text(), "12,20");
    // The shared handle of the documents is as the list found it.
    EXPECT_EQ(HandleXx, sharedBefore);
}

// More counter documents than the sheet holds: the operator is told the
// counts before the copy, "NO" copies nothing, "SI" the rows that fit, each
// with its number formats, the windows drawn and the buttons shown disabled
// while the list and the copy work.
TEST_F(DocumentListWindowsTest, EldocCopyOfMoreDocumentsThanTheSheetHoldsIsToldFirst)
{
    testsupport::AllowTestTime(std::chrono::minutes(5));
    constexpr int kDocuments = 20000;
    PutCounterDocuments(kDocuments);
    if (HasFatalFailure()) return;
    SetSheetWindowProvider({});
    int launches = 0;
    QString launched;
    SetSpreadsheetLauncher([&](const QString&, const QString& file) {
        ++launches;
        launched = file;
        return true;
    });

    ELDOC* w = Open<ELDOC>("q5a", "ELDOC");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(Field<QRadioButton>(w, "Option12"), Qt::LeftButton, {}, QPoint(6, 6));
    QPushButton* buttons[] = {Field<QPushButton>(w, "command2"), Field<QPushButton>(w, "command1"),
                              Field<QPushButton>(w, "Command3")};
    int ticks = 0, enabledTicks = 0;
    testsupport::EventLoopGaps listing([&] {
        ++ticks;
        for (QPushButton* b : buttons)
            if (b->isEnabled()) ++enabledTicks;
    });
    listing.Measure([&] { buttons[0]->click(); });
    ASSERT_EQ(Field<QTableWidget>(w, "Grid1")->rowCount(), kDocuments);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(enabledTicks, 0) << "a button of the list was drawn enabled while it worked";
    for (QPushButton* b : buttons) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    const QString told = QStringLiteral("Il foglio elettronico contiene al massimo 16.384 righe: saranno copiati i "
                                        "primi 16.383 documenti su 20.000.");
    QFile::remove(ListExportPath());
    messages->Clear();
    messages->Answer(MsgNo);
    buttons[1]->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.startsWith(told)) << messages->Last().text.toStdString();
    EXPECT_EQ(launches, 0);
    EXPECT_FALSE(QFileInfo::exists(ListExportPath()));

    messages->Clear();
    messages->Answer(MsgYes);
    ticks = enabledTicks = 0;
    testsupport::EventLoopGaps copying([&] {
        ++ticks;
        for (QPushButton* b : buttons)
            if (b->isEnabled()) ++enabledTicks;
    });
    copying.Measure([&] { buttons[1]->click(); });
    EXPECT_LT(copying.LongestMs(), 1000) << "the window did not turn its event loop for " << copying.LongestMs()
                                         << " ms of the " << copying.TotalMs() << " ms of the copy ("
                                         << copying.LongestWallMs() << " ms by the clock)";
    RecordProperty("longest_gap_ms", int(copying.LongestMs()));
    RecordProperty("longest_wall_gap_ms", int(copying.LongestWallMs()));
    RecordProperty("copy_ms", int(copying.TotalMs()));
    EXPECT_EQ(enabledTicks, 0) << "a button of the list was drawn enabled while it copied";
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.startsWith(told));
    ASSERT_EQ(launches, 1);
    SheetControl read;
    ASSERT_TRUE(read.ReadFile(launched));
    EXPECT_EQ(read.CellText(1, 1), "N.");
    EXPECT_EQ(read.CellText(2, 1), "1");
    EXPECT_EQ(read.CellText(16384, 1), "16383");
    double total = 0;
    ASSERT_TRUE(read.Data().NumberAt(16384, 6, total));
    EXPECT_DOUBLE_EQ(total, 12.2);
    // The formats reach the last row written.
    for (int row : {2, 16384}) {
        EXPECT_EQ(read.Data().NumberFormat(row, 5), "#.##0,00") << row;
        EXPECT_EQ(read.Data().NumberFormat(row, 6), "#.##0,00") << row;
    }
}

// On the desktop the message of a refused period date takes the activation,
// and the date gets the cursor back only when the list comes to the front
// again. The date typed then fills the field from the day on, as on any
// entry: the keys are not lost past the end of the refused date.
TEST_F(DocumentListWindowsTest, EldocRefusedDateTakesTheDateTypedAgainAfterTheMessage)
{
    DocumentRecord a = Note(1, "20240301", "00060", {{"A1", "VITE", 1, 10, 10, "22"}});
    a.NumberSlot6 = "00011";
    a.DateSlot6 = "20240305";
    a.VatSummaryTaxable[22] = 10;
    PutNote("00000001", a);

    ELDOC* w = Open<ELDOC>("q5a", "ELDOC");
    ASSERT_NE(w, nullptr);
    std::unique_ptr<QWidget> modal;
    const MessageResponder scripted = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int style, const QString& title) {
        modal = std::make_unique<QWidget>();
        modal->show();
        modal->activateWindow();
        QCoreApplication::processEvents();
        return scripted(text, style, title);
    });

    QTest::mouseClick(Field<QRadioButton>(w, "Option14"), Qt::LeftButton, {}, QPoint(6, 6));
    auto* from = Field<DateField>(w, "text2");
    from->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(from, QStringLiteral("01012023"));
    messages->Clear();
    Field<QPushButton>(w, "command2")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Return);
    SetMessageResponder(scripted);
    ASSERT_EQ(messages->Texts(), QStringList{"La data inserita non è valida"});
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->isActiveWindow());
    modal.reset();
    main->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), from);

    QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("01032024"));
    EXPECT_EQ(from->value(), "01/03/2024");
    Field<QPushButton>(w, "command2")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Return);
    ASSERT_EQ(Field<QTableWidget>(w, "Grid1")->rowCount(), 1);
    EXPECT_EQ(messages->Count(), 1);
}

}  // namespace
