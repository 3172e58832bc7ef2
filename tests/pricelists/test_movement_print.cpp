// The stock movement print: its lines, totals and page numbers, the
// movements of the hidden category left out, and the window STAMOVM from
// its menu key typed into from the keyboard.
#include "pricelists_fixture.h"

#include "archive/AccountRecord.h"
#include "archive/StockMovementRecord.h"
#include "pricelists/MovementPrint.h"
#include "pricelists/MovementPrintWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

// Tests the stock movement print, first by calling PrintStockMovements with a date filter, then
// through its window. The filter's first and last keys are dates written as yyyymmdd. Pages are
// read from `lastPages`, which holds the latest print only, while `prints` counts the prints of
// the whole test. The steps of the window test build on one another: dates typed at the start
// still apply to the later prints, so their order cannot be changed freely.
void RegisterStockPrintAndPriceListWindows();

namespace {

const QString kMovementRule(95, QChar(0x00AF));

class MovementPrintTest : public PriceListsTest {
protected:
    void SetUp() override
    {
        PriceListsTest::SetUp();
        // Stops here if the base set-up failed fatally, since such a failure does not end this
        // method by itself.
        if (HasFatalFailure()) return;
        AccountRecord customer;
        customer.AccountName = "ROSSI MARIO SRL";
        customer.AccountKind = "c";
        Put("pc", "00051", customer);
        AccountRecord supplier;
        supplier.AccountName = "FORNITORE SPA";
        supplier.AccountKind = "f";
        Put("pc", "00061", supplier);
        PutArticle(MakeArticle("A1", "VITE M6", "FERRO"));
        PutArticle(MakeArticle("H9", "NASCOSTO", "**********"));
        // In March the sale of H9 is held back by its category, and the last sale falls on 1
        // April. That leaves 10 + 2 + 1 = 13 pieces and 12.5 + 20 + 5 = 37.5 in value.
        Movement("00000001", "ca", "20240301", "00012", "A1", 10, 12.5, "00061");
        Movement("00000002", "sc", "20240305", "7", "A1", 2, 20, "00051");
        Movement("00000003", "sg", "20240305", "", "A1", 1, 5, "");
        Movement("00000004", "sc", "20240306", "8", "H9", 1, 1, "00051");
        Movement("00000005", "sc", "20240401", "9", "A1", 1, 10, "00051");
    }

    // The caller chooses the key, so it must differ from the keys already stored for the movement
    // to count as one more.
    static void Movement(const char* key, const char* type, const char* date, const char* number, const char* code,
                         double quantity, double value, const char* account)
    {
        StockMovementRecord m;
        m.MovementType = type;
        m.MovementDate = date;
        m.DocumentNumber = number;
        m.ArticleCode = code;
        m.Quantity = quantity;
        m.Value = value;
        m.AccountCode = account;
        Put("mm", key, m);
    }
};

TEST_F(MovementPrintTest, LinesTotalsAndTheHiddenCategory)
{
    MovementSheetFilter filter;
    filter.firstKey = "20240301";
    filter.lastKey = "20240331";
    PrintStockMovements(filter, false);
    ASSERT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 1u);
    // The document number loses its leading zeros, 00012 becoming 12, and a movement without
    // number or account leaves those columns blank.
    EXPECT_EQ(lastPages[0], QStringList({
        kMovementRule,
        "Data: 15/03/2024                  MOVIMENTI DI MAGAZZINO                               Pag.  1",
        "ZUNDO SRL", kMovementRule,
        "   Data       N.doc. Cliente/Fornitore              Articolo            Quantità        Valore",
        "ca 01/03/2024     12 FORNITORE SPA                  A1                     10,00         12,50",
        "sc 05/03/2024      7 ROSSI MARIO SRL                A1                      2,00         20,00",
        "sg 05/03/2024                                       A1                      1,00          5,00",
        kMovementRule, "Totale quantità:          13,00", "Totale valore:            37,50", kMovementRule}));

    // A to-date before the from-date: the heading and zero totals.
    filter.lastKey = "20240229";
    PrintStockMovements(filter, false);
    EXPECT_EQ(lastPages[0].mid(5), QStringList({kMovementRule, "Totale quantità:           0,00",
                                                "Totale valore:             0,00", kMovementRule}));
}

TEST_F(MovementPrintTest, FullPagesHoldTheRowsLessFourAndCountThePages)
{
    // The keys run from 00000100 to 00000104, clear of the fixture's five. The temporary string
    // behind c_str() lives until the call has returned, which is long enough to fill the record.
    for (int i = 0; i < 5; ++i)
        Movement(QString("0000010%1").arg(i).toStdString().c_str(), "ca", "20240310", "1", "A1", 1, 1, "");
    PrintRowsPerPage = 7;  // three movements a page
    MovementSheetFilter filter;
    filter.firstKey = "20240301";
    filter.lastKey = "20240331";
    PrintStockMovements(filter, false);  // 8 movements
    // The five new movements join the three visible ones of March: 8 movements at 7 - 4 = 3 a page
    // fill pages of 3, 3 and 2.
    ASSERT_EQ(lastPages.size(), 3u);
    // A page that is followed by another closes with the rule alone.
    EXPECT_EQ(lastPages[0].size(), 5 + 3 + 1);
    EXPECT_TRUE(lastPages[1][1].endsWith("Pag.  2"));
    // The last page closes with four lines: a rule, the two totals and another rule.
    EXPECT_EQ(lastPages[2].size(), 5 + 2 + 4);
}

TEST_F(MovementPrintTest, WindowFromItsMenuKeyPrintsTheUnloadsOfACustomer)
{
    // The window has to be registered before the dispatcher is asked to open it by its menu key.
    RegisterStockPrintAndPriceListWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("p9")));
    QCoreApplication::processEvents();
    auto* w = qobject_cast<STAMOVM*>(Dispatcher::Instance(QStringLiteral("STAMOVM")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa movimenti di magazzino");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "Text1");
    // The year is already filled in, so the four digits typed next, 0103, complete the date as
    // 01/03/2024.
    EXPECT_EQ(w->findChild<DateField*>("Text1")->value(), "__/__/2024");
    QTest::keyClicks(focus, "0103");
    QTest::keyClick(focus, Qt::Key_Tab);
    focus = QApplication::focusWidget();
    EXPECT_EQ(focus->objectName(), "text2");
    QTest::keyClicks(focus, "3103");

    // "Scarico generico" and "Scarico": the caption follows, the name field empties.
    w->findChild<QLineEdit*>("text4")->setText("X");
    w->findChild<QRadioButton*>("Option6")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Cliente/Forn..");
    // The X set beforehand gives this check its meaning; a field that was empty all along would
    // pass without any clearing.
    EXPECT_TRUE(w->findChild<QLineEdit*>("text4")->text().isEmpty());
    w->findChild<QRadioButton*>("Option3")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Cliente:");

    // A supplier's name is refused under "Scarico".
    w->findChild<QLineEdit*>("text4")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "FORNITORE SPA");
    w->findChild<QPushButton*>("command1")->click();
    // The refusal happens before anything is printed, so the next print is the first one counted.
    EXPECT_EQ(prints, 0);
    w->findChild<QLineEdit*>("text4")->setText("ROSSI MARIO SRL");
    w->findChild<QPushButton*>("command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 1u);
    // A single row and then the rule: this customer's other March sale is of H9, whose category is
    // hidden, and the sale of 1 April is outside the dates.
    EXPECT_EQ(lastPages[0].mid(5, 2), QStringList({
        "sc 05/03/2024      7 ROSSI MARIO SRL                A1                      2,00         20,00", kMovementRule}));

    // An article code in small letters selects the same movements.
    w->findChild<QRadioButton*>("Option1")->click();
    w->findChild<QLineEdit*>("text3")->setText("a1");
    w->findChild<QPushButton*>("command1")->click();
    ASSERT_EQ(prints, 2);
    // Three rows, including the supplier's load and the `sg` without an account: after Option1 the
    // customer's name entered before no longer narrows the print.
    EXPECT_EQ(lastPages[0].size(), 5 + 3 + 4);
    EXPECT_EQ(archiveBeeps, 0);
    // Set while the main window still exists, hence before the delete.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
