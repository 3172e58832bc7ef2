// The inventory print: the valuations, the filters, the lines and totals,
// the page breaks, and the window STAINV from its menu key, driven from the
// keyboard, printing to PDF against a golden text.
#include "pricelists_fixture.h"

#include "pricelists/InventoryPrint.h"
#include "pricelists/InventoryPrintWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTest>

// Tests the inventory print from the bottom up: the value of one article, the body lines with
// filters and total, the heading, the page breaks and finally the window opened by its menu key.
// The tests share five articles, chosen so that the valuations differ and the filters have
// something to drop. `ma` is open for the tests that ask for values or lines directly; those that
// run the print or the window close it first. Printed pages land in `lastPages` through the print
// hook, while a preview is saved as a PDF and compared with a golden text.
void RegisterStockPrintAndPriceListWindows();

namespace {

const QString kRule95(95, QChar(0x00AF));

class InventoryTest : public PriceListsTest {
protected:
    void SetUp() override
    {
        PriceListsTest::SetUp();
        // A fatal failure in the base set-up returns only from that method, so it must be asked
        // for here before articles are stored for a company that may not have started.
        if (HasFatalFailure()) return;
        ArticleRecord a = MakeArticle("A1", "VITE M6", "FERRO");
        a.InitialQuantity = 3;
        a.InitialValue = 3.3;
        a.LoadQuantity = 10;
        a.LoadValue = 12.5;
        a.UnloadQuantity = 8;
        a.UnloadValue = 20;
        a.StockQuantity = 5;
        a.LastPurchasePrice = 1.2;
        a.FreeField1 = "SCAFFALE 1";
        PutArticle(a);
        ArticleRecord b = MakeArticle("B2", "BULLONE", "FERRO");
        b.LastPurchasePrice = 3;
        PutArticle(b);  // no stock
        ArticleRecord c = MakeArticle("C3", "DADO", "OTTONE");
        c.StockQuantity = -2;
        c.LastPurchasePrice = -1;  // a price below zero values at 0
        c.InitialQuantity = 4;
        c.InitialValue = 10;
        PutArticle(c);
        ArticleRecord d = MakeArticle("D4", "TRAPANO A PERCUSSIONE 800W", "UTENSILI");
        d.StockQuantity = 1000;
        d.LoadQuantity = 3;
        d.LoadValue = 3703.5;  // 1.234,50 each
        d.LastPurchasePrice = 1234.5;
        d.UnloadQuantity = 3;
        d.UnloadValue = 4000;
        PutArticle(d);
        ArticleRecord h = MakeArticle("H9", "NASCOSTO", "**********");
        h.StockQuantity = 10;
        h.LastPurchasePrice = 1;
        PutArticle(h);
        // Opened once the articles are stored; a test that stores more closes it again beforehand.
        OpenMa();
    }
    void TearDown() override
    {
        // A test may already have closed `ma`, hence the check on the handle.
        if (HandleMa) CloseMa();
        PriceListsTest::TearDown();
    }
};

TEST_F(InventoryTest, ValuationsUseTheTotalsOfTheArticle)
{
    const ArticleRecord a = Article("A1");
    // 5 pieces in stock at 1.20 each.
    EXPECT_DOUBLE_EQ(InventoryValueOf(a, InventoryValuation::LastPurchasePrice).value, 6);
    // 12.5 / 10 loaded = 1.25 each, times 5 in stock. The initial quantity and value play no part
    // in this average.
    EXPECT_DOUBLE_EQ(InventoryValueOf(a, InventoryValuation::AveragePurchasePrice).value, 6.25);
    // 20 / 8 unloaded = 2.5 each, times 5 in stock.
    EXPECT_DOUBLE_EQ(InventoryValueOf(a, InventoryValuation::AverageSalePrice).value, 12.5);
    const InventoryValue w = InventoryValueOf(a, InventoryValuation::WeightedAverageCost);
    // Initial stock and loads together: (3.3 + 12.5) / (3 + 10) is about 1.2154. The unit cost
    // must not be rounded before it is multiplied: 5 pieces give 6.08, but 5 x 1.22 would give
    // 6.10.
    EXPECT_DOUBLE_EQ(w.unitCost, 15.8 / 13);
    EXPECT_DOUBLE_EQ(w.value, 5 * (15.8 / 13));
    // Without loads, unloads or any quantity: 0, without a division.
    const ArticleRecord b = Article("B2");
    for (InventoryValuation v : {InventoryValuation::AveragePurchasePrice, InventoryValuation::AverageSalePrice,
                                 InventoryValuation::WeightedAverageCost}) {
        EXPECT_EQ(InventoryValueOf(b, v).value, 0);
        EXPECT_EQ(InventoryValueOf(b, v).unitCost, 0);
    }
    // An initial stock and no loads: valued at the initial stock's cost.
    EXPECT_DOUBLE_EQ(InventoryValueOf(Article("C3"), InventoryValuation::WeightedAverageCost).value, -5);
    // Without the floor at 0 for the price, -2 pieces at -1 would appear as a value of 2.
    EXPECT_EQ(InventoryValueOf(Article("C3"), InventoryValuation::LastPurchasePrice).value, 0);
}

TEST_F(InventoryTest, LinesTotalsAndFilters)
{
    // The default filter wants stock above zero, so B2 with 0 and C3 with -2 drop out; H9 drops
    // out for its category in spite of its 10 pieces. D4 is worth 1000 x 1234.50.
    const InventoryBody body = InventoryLines({}, InventoryValuation::LastPurchasePrice);
    EXPECT_EQ(body.lines, QStringList({
        "A1            VITE M6                                   5,00             6,00",
        "D4            TRAPANO A PERCUSSIONE 800W            1.000,00     1.234.500,00"}));
    // The total lines up with the rows above: the quantity ends at column 60 and the value at
    // column 77.
    EXPECT_EQ(body.total, "                                                    1.005,00     1.234.506,00");

    // Unticked "Solo con esistenza > 0": no stock and negative stock too.
    const InventoryBody all = InventoryLines({"", "", "", false}, InventoryValuation::WeightedAverageCost);
    // B2 and C3 come back, while H9 stays hidden.
    ASSERT_EQ(all.lines.size(), 4);
    EXPECT_EQ(all.lines[0], "A1            VITE M6                                 5,00          1,22          6,08");
    EXPECT_EQ(all.lines[2], "C3            DADO                                   -2,00          2,50         -5,00");
    // 5 + 0 - 2 + 1000 = 1003 pieces and 6.08 + 0 - 5 + 1234500 = 1234501.08. The negative stock
    // lowers both sums.
    EXPECT_EQ(all.total, "                                                  1.003,00                1.234.501,08");

    // Whole texts, in capitals; the hidden category even when asked for.
    EXPECT_EQ(InventoryLines({"ferro", "", "", true}, InventoryValuation::LastPurchasePrice).lines.size(), 1);
    EXPECT_EQ(InventoryLines({"FER", "", "", true}, InventoryValuation::LastPurchasePrice).lines.size(), 0);
    // The trailing blank is part of the text compared; it is not trimmed away.
    EXPECT_EQ(InventoryLines({"FERRO ", "", "", true}, InventoryValuation::LastPurchasePrice).lines.size(), 0);
    EXPECT_EQ(InventoryLines({"", "scaffale 1", "", true}, InventoryValuation::LastPurchasePrice).lines.size(), 1);
    EXPECT_EQ(InventoryLines({"**********", "", "", false}, InventoryValuation::LastPurchasePrice).lines.size(), 0);
    const InventoryBody none = InventoryLines({"NESSUNA", "", "", true}, InventoryValuation::AverageSalePrice);
    EXPECT_TRUE(none.lines.isEmpty());
    // The total is formed even without rows, its zeros ending at the same columns: 56 blanks and 4
    // characters make 60, then 13 and 4 make 77.
    EXPECT_EQ(none.total, QString(45 + 11, ' ') + "0,00" + QString(13, ' ') + "0,00");
}

TEST_F(InventoryTest, HeadingsOfTheValuations)
{
    const QStringList last = InventoryHeading(InventoryValuation::LastPurchasePrice, "ZUNDO SRL", "15/03/2024");
    EXPECT_EQ(last, QStringList({kRule95, "Data: 15/03/2024        INVENTARIO DI MAGAZZINO ", "ZUNDO SRL", kRule95,
                                 "Codice        Descrizione                          Esistenza           Valore (ult. prezzo acq.)"}));
    EXPECT_EQ(InventoryHeading(InventoryValuation::AverageSalePrice, "", "")[4].size(), 98);
    const QStringList weighted = InventoryHeading(InventoryValuation::WeightedAverageCost, "ZUNDO SRL", "15/03/2024");
    // The weighted average is named in the title and has a unit value column; the last purchase
    // price is named in the heading of the value column instead.
    EXPECT_EQ(weighted[1], "Data: 15/03/2024        INVENTARIO DI MAGAZZINO (al costo medio ponderato)");
    EXPECT_EQ(weighted[4], "Codice        Descrizione                        Esistenza     Val.unit.        Valore");
}

TEST_F(InventoryTest, FiftySevenArticlesBreakAfterFiftySixWithTheTotalBesideTheLast)
{
    CloseMa();
    for (int i = 0; i < 57; ++i) {
        ArticleRecord a = MakeArticle(QString("P%1").arg(i, 3, 10, QChar('0')).toStdString(), "PEZZO", "SERIE");
        a.StockQuantity = 1;
        a.LastPurchasePrice = 2;
        PutArticle(a);
    }
    // The category SERIE keeps the five articles of the fixture out of the count.
    PrintInventory({"SERIE", "", "", true}, InventoryValuation::LastPurchasePrice, false);
    ASSERT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 2u);
    // Five heading lines, 56 rows and the rule make 62 lines, so the 60 of PrintRowsPerPage is not
    // the number of lines on a full page.
    EXPECT_EQ(lastPages[0].size(), 5 + 56 + 1);
    EXPECT_EQ(lastPages[0].last(), kRule95);
    EXPECT_EQ(lastPages[1].size(), 5 + 1 + 2);
    EXPECT_TRUE(lastPages[1][5].startsWith("P056"));
    // 57 pieces at 2 each; the total covers both pages, not just the last.
    EXPECT_TRUE(lastPages[1][7].endsWith("114,00"));

    // 56 articles stand on one page with the rule and the total.
    CloseHandles();
    Open(HandlePr, "pr");
    Open(HandlePc, "pc");
    ArticleRecord last = Article("P056");
    // Stored again under its own code with another category, P056 no longer matches the filter and
    // 56 articles remain.
    last.Category = "ALTRO";
    PutArticle(last);
    PrintInventory({"SERIE", "", "", true}, InventoryValuation::LastPurchasePrice, false);
    // The print hook clears `lastPages` at each print, so this is the page count of the second
    // print alone.
    ASSERT_EQ(lastPages.size(), 1u);
    EXPECT_EQ(lastPages[0].size(), 5 + 56 + 2);
}

TEST_F(InventoryTest, WindowFromItsMenuKeyPrintsTheChosenValuationToPdf)
{
    CloseMa();
    RegisterStockPrintAndPriceListWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("p17")));
    QCoreApplication::processEvents();
    auto* w = qobject_cast<STAINV*>(Dispatcher::Instance(QStringLiteral("STAINV")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa inventario");
    // The focus matters because the keys further down go to whichever field holds it, not to a
    // named one.
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("text2"));
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option1")->isChecked());
    EXPECT_TRUE(w->findChild<QCheckBox*>("Check2")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("Check1")->isChecked());

    // The keyboard: no category, "Costo medio ponderato", preview, OK.
    w->findChild<QRadioButton*>("Option6")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option6")->isChecked());
    w->findChild<QCheckBox*>("Check1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Must be set before OK is pressed: the modal hook clicks the print window's button only when
    // there is a file name, and ExpectGolden reads the same file.
    pdfName = QString::fromStdString(folder) + "inventario.pdf";
    w->findChild<QPushButton*>("command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(previews, 1);
    // Saving the preview as a PDF does not pass through the print hook, so the counter stays at 0.
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("text2"));
    ExpectGolden("inventory_weighted_average_cost.txt");

    // A category typed in small letters, straight to the printer.
    QTest::keyClicks(QApplication::focusWidget(), "ferro");
    w->findChild<QCheckBox*>("Check1")->setChecked(false);
    w->findChild<QRadioButton*>("Option1")->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 1u);
    // One row between the heading and the two closing lines: B2 is FERRO as well but has no stock.
    ASSERT_EQ(lastPages[0].size(), 5 + 1 + 2);
    EXPECT_TRUE(lastPages[0][5].startsWith("A1"));

    // Esc closes the window.
    QPointer<QWidget> window(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Deferred deletes are not carried out by processEvents here, since no event loop is running,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing may delete the window or only hide it, and both will do. The null test has to stand
    // first, as the pointer empties itself when the window is deleted.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(archiveBeeps, 0);
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
