// The parametric listing: the width of the ticked columns, the printed
// heading, lines and totals, the spreadsheet copy of the same columns, and
// the window STAPARM from its menu key.
#include "pricelists_fixture.h"

#include "common/SheetExport.h"
#include "platform/SheetControl.h"
#include "pricelists/ParametricListing.h"
#include "pricelists/ParametricPrintWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Checks the stock listing from the inside out: first the functions that work out width, heading,
// lines and totals, then the printed page, the sheet, and last the window that drives both
// outputs. The articles stored by the fixture feed these tests, so the expected figures follow
// from its values. A StockListingRequest carries the ticked boxes and the list number to each
// output. StockListingLines is called between OpenMa and CloseMa, while PrintStockListing and
// WriteStockListingSheet are called without them.
void RegisterStockPrintAndPriceListWindows();

namespace {

class ParametricTest : public PriceListsTest {
protected:
    void SetUp() override
    {
        PriceListsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the articles would still be stored after a failed setup.
        if (HasFatalFailure()) return;
        ArticleRecord a = MakeArticle("A1", "VITE M6", "FERRO");
        a.StockQuantity = 5;
        a.LoadQuantity = 4;
        a.LoadValue = 10;
        a.LastPurchasePrice = 2.5;
        a.ListPrices[1] = 12.5;
        a.ListPrices[3] = 1234.5;
        PutArticle(a);
        // The category differs from A1's only in case, and the filter "ferro" typed in the window
        // test has to find both. The negative stock makes the total 5 - 1 = 4.
        ArticleRecord b = MakeArticle("B2", "ANELLO", "ferro");
        b.StockQuantity = -1;
        b.MinimumStock = 3;
        PutArticle(b);
        // With its stock of 100 this article would turn the total of 4 into 104 if it slipped into
        // a listing.
        ArticleRecord h = MakeArticle("H9", "NASCOSTO", "**********");
        h.StockQuantity = 100;
        PutArticle(h);
    }
};

TEST_F(ParametricTest, WidthsHeadingsLinesAndTotals)
{
    std::vector<int> all;
    for (const StockListingColumn& c : StockListingColumns()) all.push_back(c.box);
    EXPECT_EQ(all.size(), 29u);
    EXPECT_EQ(StockListingWidth(all), 400);
    EXPECT_EQ(StockListingWidth({}), 0);
    // A leading blank is accepted, a fraction is cut off, and text without a number gives 0, which
    // is no list.
    EXPECT_EQ(StockListingListNumber(" 3"), 3);
    EXPECT_EQ(StockListingListNumber("abc"), 0);
    EXPECT_EQ(StockListingListNumber("2.5"), 2);

    StockListingRequest r;
    r.boxes = {22, 1, 29, 26, 31, 25};  // any order: printed in catalogue order
    r.list1Text = " 3";
    EXPECT_EQ(StockListingHeadingLine(r), "Codice             Esistenza Disponibilità   Ult.p.a.  Prez.m.a.    Listino 3");
    OpenMa();
    const StockListingPrintBody body = StockListingLines(r, 3);
    CloseMa();
    ASSERT_EQ(body.lines.size(), 2);  // the hidden category is never listed
    EXPECT_EQ(body.lines[0], "A1                      5,00          0,00       2,50       2,50     1.234,500");
    EXPECT_EQ(body.lines[1], "B2                     -1,00          0,00       0,00       0,00         0,000");
    // Blanks for the 14 of the code, then the two summed quantities, then 11 + 11 + 14 blanks,
    // because the three price columns get no total.
    EXPECT_EQ(body.totals, QString(14, ' ') + "          4,00" + "          0,00" + QString(22 + 14, ' '));

    // Only a stock above zero; a list number past 50 leaves its cells blank.
    r.onlyInStock = true;
    r.list1Text = " 51";
    OpenMa();
    const StockListingPrintBody inStock = StockListingLines(r, 2);
    CloseMa();
    // B2 at -1 drops out and A1 at 5 stays. H9 is still missing although its 100 is above zero.
    ASSERT_EQ(inStock.lines.size(), 1);
    EXPECT_TRUE(inStock.lines[0].endsWith(QString(14, ' ')));
}

TEST_F(ParametricTest, PrintedWithItsSeparatorOfTheWidth)
{
    StockListingRequest r;
    PrintStockListing(r, false);
    ASSERT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 1u);
    // No column: empty lines, a separator of 70.
    EXPECT_EQ(lastPages[0][0], QString(70, QChar(0x00AF)));
    EXPECT_EQ(lastPages[0][1], "Data: 15/03/2024        STAMPA MAGAZZINO ");
    // Five heading lines, one line for each of the two listed articles and two closing lines. The
    // articles take their lines even with no column ticked.
    EXPECT_EQ(lastPages[0].size(), 5 + 2 + 2);
    for (const StockListingColumn& c : StockListingColumns()) r.boxes.push_back(c.box);
    PrintStockListing(r, false);
    EXPECT_EQ(lastPages[0][0], QString(400, QChar(0x00AF)));
}

TEST_F(ParametricTest, SpreadsheetGetsTheTickedColumnsAsNumbers)
{
    SheetControl sheet;
    StockListingRequest r;
    r.boxes = {29, 31, 25, 26, 4};
    r.list1Text = " 1";
    WriteStockListingSheet(sheet, r);
    const QStringList headings = {"Descrizione", "Disponibilità", "Ult.p.a.", "Prez.m.a.", "Listino 1"};
    // The headings sit in row 2 and the articles start in row 3. Descrizione comes first although
    // its box, 4, is the last in the request.
    for (int c = 0; c < headings.size(); ++c) EXPECT_EQ(sheet.CellText(2, c + 1), headings[c]);
    EXPECT_TRUE(sheet.CellText(1, 1).isEmpty());
    EXPECT_EQ(sheet.CellText(3, 1), "VITE M6");
    EXPECT_EQ(sheet.CellText(4, 1), "ANELLO");
    EXPECT_TRUE(sheet.CellText(5, 1).isEmpty());

    SheetControl empty;
    WriteStockListingSheet(empty, StockListingRequest{});
    // Without a column the sheet stays empty, unlike the print, which keeps its lines.
    EXPECT_EQ(empty.LastRow(), 0);
}

TEST_F(ParametricTest, WindowFromItsMenuKeyCountsTheWidthAndPrints)
{
    RegisterStockPrintAndPriceListWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("p14")));
    QCoreApplication::processEvents();
    auto* w = qobject_cast<STAPARM*>(Dispatcher::Instance(QStringLiteral("STAPARM")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa parametrica di magazzino");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "text2");
    QTest::keyClicks(QApplication::focusWidget(), "ferro");
    EXPECT_EQ(w->findChild<QComboBox*>("combo1")->currentText(), " 1");
    // The check boxes share the object name Check2 and are told apart by their index property. The
    // result is null if no box has that index.
    auto box = [w](int index) {
        for (QCheckBox* b : w->findChildren<QCheckBox*>("Check2"))
            if (b->property("index").toInt() == index) return b;
        return static_cast<QCheckBox*>(nullptr);
    };
    for (int index : {1, 4, 22}) {
        box(index)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    }
    // The sum of the three ticked widths: 14 for the code, 31 for the description, 14 for the
    // stock.
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "59");
    // The preview and the spreadsheet exclude each other.
    auto* preview = w->findChild<QCheckBox*>("Check1");
    auto* sheet = w->findChild<QCheckBox*>("check3");
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_FALSE(sheet->isEnabled());
    // Unticking the preview frees the spreadsheet box again, which the last part of this test has
    // to tick.
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_TRUE(sheet->isEnabled());

    w->findChild<QPushButton*>("command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(prints, 1);
    EXPECT_EQ(lastPages[0][4], "Codice        Descrizione                         Esistenza");
    EXPECT_EQ(lastPages[0].size(), 5 + 2 + 2);
    EXPECT_EQ(lastPages[0].last(), QString(45, ' ') + "          4,00");

    // "Carica dati nel foglio elettronico": the same columns go to the sheet
    // handed to the spreadsheet program.
    QString launched;
    // The launcher holds a reference to the local variable, so it has to be taken off again before
    // this test returns.
    SetSpreadsheetLauncher([&launched](const QString&, const QString& file) {
        launched = file;
        return true;
    });
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_Space);
    EXPECT_FALSE(preview->isEnabled());
    w->findChild<QPushButton*>("command1")->click();
    SetSpreadsheetLauncher({});
    // Still the one print from before: with the spreadsheet box ticked the same button prints
    // nothing.
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(launched, ListExportPath());
    EXPECT_TRUE(QFileInfo::exists(ListExportPath()));
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
