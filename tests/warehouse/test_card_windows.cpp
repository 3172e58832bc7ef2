// The article card with its statistics and chart, and the copy of stock
// movements into the spreadsheet, opened from their menu keys and driven
// through their controls.
#include "card_fixture.h"
#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "platform/SheetControl.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "warehouse/ArticleCardWindow.h"
#include "warehouse/ArticleChart.h"
#include "warehouse/MovementSheetWindow.h"

#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <unistd.h>

// Drives the article card and the movement sheet window through their own widgets, and checks the
// labels, chart figures, spreadsheet cells and workbook files that come out. A test first stores
// articles and movements, then OpenFromMenu registers the windows, creates the main window and
// opens the wanted one by its menu key. A small host in memory takes the place of the spreadsheet
// window and is handed over by the provider set in SetUp. When the outside program is chosen, a
// launcher hook catches the path of the workbook, which is then read back. TearDown drops the
// print hooks and the main window before the base fixture ends.
void RegisterWarehouseCardWindows();

namespace {

// Stands in for the spreadsheet window without showing anything: it keeps the sheet, a shown flag
// and two counters that tests read to see how it was used.
class CardSheetWindow : public SheetWindowHost {
public:
    // The sheet is created on the first request and stays owned by this host, so a pointer from
    // here is invalid after Unload. Tests that must prove no sheet was asked for read the member
    // instead.
    SheetControl* Sheet() override
    {
        if (!sheet) sheet = std::make_unique<SheetControl>();
        return sheet.get();
    }
    QString SheetNameText() const override { return QString(); }
    // Only counts: the sheet is not created and the shown flag stays as it was.
    void LoadHidden() override { ++hiddenLoads; }
    void ShowRestored() override { shown = true; }
    // Destroys the sheet with its cells, so the next call of Sheet starts from a blank one.
    void Unload() override
    {
        sheet.reset();
        shown = false;
        ++unloads;
    }
    bool IsShown() const override { return shown; }

    // Null until Sheet is first called, and again after Unload.
    std::unique_ptr<SheetControl> sheet;
    bool shown = false;
    int hiddenLoads = 0;
    int unloads = 0;
};

class CardWindowTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Hands out the address of a fixture member, valid only as long as this test's fixture
        // lives.
        SetSheetWindowProvider([this] { return &sheetWindow; });
    }

    // Returns null if the key opened no window of type W under that name. The check on Open does
    // not stop the test, so callers assert the pointer before using it. Meant for one call per
    // test, because main is overwritten without deleting an earlier window.
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        Dispatcher::ClearRegistrations();
        RegisterWarehouseCardWindows();
        main = new MDIForm1(false);
        main->show();
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        if (w) {
            // The focus checks need an active window; the events are processed so that the
            // activation arrives before the test goes on.
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    // The hooks go first because tests install lambdas that refer to their own local variables,
    // which are gone by now. The main window is deleted before the base fixture takes down what it
    // set up.
    void TearDown() override
    {
        PrintOutputHooks() = PrintHooks{};
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        CardTest::TearDown();
    }

    // Finds a child by type and object name. A missing one is reported with its name, but null is
    // still returned and the test goes on.
    template <class T = QWidget>
    static T* Field(QWidget* w, const QString& name)
    {
        T* f = w->findChild<T*>(name);
        EXPECT_NE(f, nullptr) << name.toStdString();
        return f;
    }
    static QString Text(QWidget* w, const QString& name) { return Field<QLabel>(w, name)->text(); }

    // Replaces whatever the box holds and confirms with Return. The card empties the box when the
    // code is found and leaves the text when it is not.
    static void TypeCode(QWidget* w, const char* code)
    {
        auto* box = Field<QLineEdit>(w, QStringLiteral("Text1"));
        box->setFocus();
        box->setText(QLatin1String(code));
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Article A gets two sales in 2024, 2 pieces for 2000 in January and 3 for 4500 in March, a
    // load of 9 for 90, and one sale of 5 for 1000 in December 2023. B has no movements, so its
    // card must come out empty of figures.
    void PutCardArticles()
    {
        ArticleRecord a = Article("A", "VITE", "FERRAMENTA");
        a.LoadQuantity = 4;
        a.LoadValue = 10;
        a.StockQuantity = 4;
        a.LastPurchaseDate = "20240110";
        a.ListPrices[3] = 2.25;
        PutArticle(a);
        PutArticle(Article("B", "DADO"));
        PutMovement(1, "sc", "20240110", "A", 2, 2000);
        PutMovement(2, "sc", "20240315", "A", 3, 4500);
        PutMovement(3, "ca", "20240110", "A", 9, 90);
        // Must come before the movement of 2023, which goes into the archive of that year.
        CreatePreviousYearMovements();
        PutMovement(1, "sc", "20231201", "A", 5, 1000, "", "", "2023");
    }

    CardSheetWindow sheetWindow;
    // Owned by the fixture and deleted in TearDown; stays null in a test that opens no window.
    MDIForm1* main = nullptr;
};

// The first worksheet of the workbook at `path`, as its XML text.
std::string WorksheetXml(const QString& path)
{
    // The -p option writes the file's contents to standard output. Needs the unzip program; if it
    // cannot start, the result is an empty string.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput().toStdString();
}

}  // namespace

TEST_F(CardWindowTest, TheCardShowsTheArticleTypedAndStepsWithTheArrows)
{
    PutCardArticles();
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Scheda articolo del magazzino");
    auto* box = Field<QLineEdit>(w, QStringLiteral("Text1"));
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(w->ShownCode(), "");

    TypeCode(w, "A");
    EXPECT_EQ(w->ShownCode(), "A");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(Text(w, "lblDescription"), "VITE");
    EXPECT_EQ(Text(w, "lblCategory"), "FERRAMENTA");
    EXPECT_EQ(Text(w, "lblLoadQuantity"), "4,00");
    EXPECT_EQ(Text(w, "lblLoadValue"), "10,00");
    // Load value by load quantity: 10 / 4 = 2,50.
    EXPECT_EQ(Text(w, "lblAveragePurchasePrice"), "2,50");
    // The sales stored as movements do not count here: price and last sale date come from the
    // article record, where they are not set.
    EXPECT_EQ(Text(w, "lblAverageSalePrice"), "0,00");
    EXPECT_EQ(Text(w, "lblLastPurchaseDate"), "10/01/2024");
    EXPECT_EQ(Text(w, "lblLastSaleDate"), "");
    EXPECT_EQ(Text(w, "listino_3"), "2,25");
    EXPECT_TRUE(Field<QLabel>(w, "Picture1")->pixmap().isNull());

    // An unknown code: the card stays, the code stays in the box.
    TypeCode(w, "NONE");
    EXPECT_EQ(w->ShownCode(), "A");
    EXPECT_EQ(box->text(), "NONE");
    EXPECT_EQ(messages->Count(), 0);

    // The refused code is still in the box; once it is emptied, the arrows step from the article
    // shown.
    box->clear();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(w->ShownCode(), "B");
    EXPECT_EQ(Text(w, "lblDescription"), "DADO");
    QTest::keyClick(box, Qt::Key_Down);  // the last article
    EXPECT_EQ(w->ShownCode(), "B");
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(w->ShownCode(), "A");
    QTest::keyClick(box, Qt::Key_Up);  // the first
    EXPECT_EQ(w->ShownCode(), "A");
}

TEST_F(CardWindowTest, TheArticlePictureIsShownAndAMissingOneLeavesTheBoxEmpty)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(DataFolder + "ImmaginiArticoli/vite.png"));
    ArticleRecord a = Article("A", "VITE");
    // The record holds the file name alone; the picture was saved in the ImmaginiArticoli folder
    // under DataFolder.
    a.ImageFile = "vite.png";
    PutArticle(a);
    ArticleRecord b = Article("B", "DADO");
    b.ImageFile = "manca.png";
    PutArticle(b);
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    TypeCode(w, "A");
    // The label gets the picture at its saved size, 20 by 10, not stretched to the box.
    EXPECT_EQ(Field<QLabel>(w, "Picture1")->pixmap().size(), QSize(20, 10));
    TypeCode(w, "B");
    // The picture of A must not stay behind when the file of B is missing, and no message is shown
    // for it.
    EXPECT_TRUE(Field<QLabel>(w, "Picture1")->pixmap().isNull());
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CardWindowTest, StatisticsFillTheTableAndTheChartIsDrawn)
{
    PutCardArticles();
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    TypeCode(w, "A");
    EXPECT_EQ(Text(w, "Label66"), "2024");
    EXPECT_EQ(Text(w, "Label71"), "2023");
    EXPECT_TRUE(Field<QRadioButton>(w, "Option1")->isChecked());
    // Taken before any figures are computed, to be compared with the drawn chart further down.
    const QImage emptyChart = w->ChartPicture();
    Field<QPushButton>(w, "command2")->click();
    // In the label names A is the quantity and B the value, the digit after it is 1 for this year
    // and 2 for the previous one, and the last number is the month, with 13 for the year's total.
    // A2_12 is thus the quantity of December 2023.
    EXPECT_EQ(Text(w, "A1_1"), "2");
    EXPECT_EQ(Text(w, "B1_1"), "2.000,00");
    EXPECT_EQ(Text(w, "A1_3"), "3");
    // A month without movements is left blank, not shown as 0.
    EXPECT_EQ(Text(w, "A1_2"), "");
    EXPECT_EQ(Text(w, "A1_13"), "5");
    EXPECT_EQ(Text(w, "B1_13"), "6.500,00");
    EXPECT_EQ(Text(w, "A2_12"), "5");
    EXPECT_EQ(Text(w, "B2_13"), "1.000,00");
    // With Option3 the chart shows quantities; option4 further down switches it to values.
    EXPECT_TRUE(Field<QRadioButton>(w, "Option3")->isChecked());
    // The first argument is the month from 1, the second the year: 0 for the current one, 1 for
    // the previous one.
    EXPECT_EQ(w->ChartPoint(1, 0), 2);
    EXPECT_EQ(w->ChartPoint(12, 1), 5);

    // The chart drawn offscreen is a picture with something on it.
    const QImage picture = w->ChartPicture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    // Samples every second pixel in both directions. Axes and captions alone could pass this
    // count, so the comparison with the empty chart is what proves the bars.
    int nonWhite = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            if (picture.pixelColor(x, y) != QColor(Qt::white)) ++nonWhite;
    EXPECT_GT(nonWhite, 100);
    EXPECT_NE(picture, emptyChart);  // the bars are drawn
    // Optional, for looking at the result by eye: the variable names the picture file, and each
    // tab is saved beside it with its index and .png added to that name. The first tab is selected
    // again so that the rest of the test runs as usual.
    if (qEnvironmentVariableIsSet("CARD_CHART_PNG")) {
        picture.save(qEnvironmentVariable("CARD_CHART_PNG"));
        auto* tabs = Field<QTabWidget>(w, "TabPro1");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            w->grab().save(qEnvironmentVariable("CARD_CHART_PNG") + QString::number(i) + ".png");
        }
        tabs->setCurrentIndex(0);
    }

    Field<QRadioButton>(w, "option4")->click();
    // The March sales of 4500 become 4.5, and the 1000 of December 2023 become 1.0.
    EXPECT_DOUBLE_EQ(w->ChartPoint(3, 0), 4.5);  // thousands of euro
    EXPECT_DOUBLE_EQ(w->ChartPoint(12, 1), 1.0);

    // Another choice empties the table; the chart keeps the last figures.
    Field<QRadioButton>(w, "Option2")->click();
    EXPECT_EQ(Text(w, "A1_1"), "");
    EXPECT_DOUBLE_EQ(w->ChartPoint(3, 0), 4.5);
    Field<QPushButton>(w, "command2")->click();
    // Option2 counts the loads: 9 pieces in January. The only movement of 2023 is a sale, so its
    // December cell stays blank.
    EXPECT_EQ(Text(w, "A1_1"), "9");
    EXPECT_EQ(Text(w, "A2_12"), "");

    // Another article: no figure of the one before remains.
    TypeCode(w, "B");
    EXPECT_EQ(Text(w, "A1_1"), "");
    EXPECT_EQ(w->ChartPoint(1, 0), 0);
    EXPECT_EQ(w->CurrentYearFigures(), MonthlyFigures{});
}

TEST_F(CardWindowTest, TheChartMenuSwitchesTypeCopiesAndPrints)
{
    PutCardArticles();
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    TypeCode(w, "A");
    Field<QPushButton>(w, "command2")->click();
    EXPECT_EQ(w->ChartType(), 1);
    // Command pop2b selects chart type 3 and pop2a goes back to type 1; the picture must still be
    // drawn after the change.
    EXPECT_TRUE(RunPopupCommand(QStringLiteral("pop2b")));
    EXPECT_EQ(w->ChartType(), 3);
    EXPECT_FALSE(w->ChartPicture().isNull());
    EXPECT_TRUE(RunPopupCommand(QStringLiteral("pop2a")));
    EXPECT_EQ(w->ChartType(), 1);

    // Emptied first, so that an image found afterwards can only come from the copy command.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(RunPopupCommand(QStringLiteral("pop2c")));
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_FALSE(copied.isNull());

    int pages = 0;
    bool hasPicture = false;
    // Looks at the document inside the hook, while the preview window is there, and returns at
    // once in place of the modal run.
    PrintOutputHooks().runModal = [&](ANTEP& window) {
        pages = window.surface().PageCount();
        for (const auto& item : window.surface().Document().pages.front().items)
            if (std::holds_alternative<PagePictureItem>(item)) hasPicture = true;
    };
    EXPECT_TRUE(RunPopupCommand(QStringLiteral("pop2d")));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(hasPicture);
}

// Without the chart's module, or with a module of another build beside the
// program (never called then), the card still works: the chart's place and
// the chart's commands say why there is no chart, and nothing is copied or
// printed. A process loads the module at most once: each case runs in a
// process of its own (a death test re-executes the test program).
TEST_F(CardWindowTest, WithoutTheChartsModuleTheCardSaysWhyAndDrawsNothing)
{
    // In this style the child process runs the test again from its start, so the articles are
    // stored there too, and it passes over the earlier cases until it reaches its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PutCardArticles();
    const struct {
        QString module;
        QString told;  // the start of what the chart's place says
    } cases[] = {
        {QStringLiteral("/nessuna/cartella/zundo8-chart.so"), QStringLiteral("Il grafico non è disponibile")},
#ifdef ZUNDO_OTHER_BUILD_CHART_MODULE
        {QStringLiteral(ZUNDO_OTHER_BUILD_CHART_MODULE),
         QStringLiteral("Il modulo " ZUNDO_OTHER_BUILD_CHART_MODULE
                        " non è di questa versione del programma: il grafico non è disponibile.")},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        EXPECT_EXIT(
            {
                QStringList faults;
                auto expect = [&faults](bool ok, const QString& what) {
                    // Failed checks inside the child would not reach the parent's results, so
                    // faults are collected, written to standard error and turned into exit code 1.
                    if (!ok) faults << what;
                };
                SetArticleChartModuleFile(c.module);
                auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
                expect(w != nullptr, QStringLiteral("no card"));
                if (w) {
                    TypeCode(w, "A");
                    Field<QPushButton>(w, "command2")->click();
                    // The figures do not depend on the chart's module: the table must still give 2
                    // + 3 = 5 pieces.
                    expect(Text(w, "A1_13") == QLatin1String("5"), QStringLiteral("table: ") + Text(w, "A1_13"));
                    expect(w->ChartPoint(1, 0) == 2, QStringLiteral("points"));
                    // Looked up directly, so that a missing label becomes a fault with an empty
                    // text.
                    auto* place = w->findChild<QLabel*>(QStringLiteral("VtChart1"));
                    const QString said = place ? place->text() : QString();
                    // The text must start as expected and also name the module file that was
                    // tried.
                    expect(said.startsWith(c.told) && said.contains(c.module), QStringLiteral("place: ") + said);
                    expect(w->ChartPicture().isNull(), QStringLiteral("a picture"));
                    expect(RunPopupCommand(QStringLiteral("pop2b")) && w->ChartType() == 3, QStringLiteral("type"));

                    QApplication::clipboard()->clear();
                    // Cleared so that exactly two messages are counted below, one for the refused
                    // copy and one for the refused print, both with the text of the chart's place.
                    messages->Clear();
                    RunPopupCommand(QStringLiteral("pop2c"));
                    expect(QApplication::clipboard()->image().isNull(), QStringLiteral("copied"));
                    bool printed = false;
                    PrintOutputHooks().runModal = [&](ANTEP&) { printed = true; };
                    RunPopupCommand(QStringLiteral("pop2d"));
                    expect(!printed, QStringLiteral("printed"));
                    expect(messages->Count() == 2, QStringLiteral("messages: ") + messages->Texts().join(QLatin1Char('|')));
                    for (const auto& shown : messages->All())
                        expect(shown.text == said, QStringLiteral("told: ") + shown.text);
                }
                for (const QString& fault : faults)
                    std::fprintf(stderr, "%s\n", fault.toLocal8Bit().constData());
                std::fflush(stderr);
                _exit(faults.isEmpty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(CardWindowTest, TheTableIsCopiedIntoTheSpreadsheetWindow)
{
    PutCardArticles();
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    TypeCode(w, "A");
    Field<QPushButton>(w, "command2")->click();
    // Prepares an older sheet that is already open, with a cell far below the table, to show that
    // nothing of it survives the copy.
    sheetWindow.Sheet()->SetCellText(30, 1, QStringLiteral("vecchio"));
    sheetWindow.shown = true;
    Field<QPushButton>(w, "Command5")->click();
    EXPECT_EQ(sheetWindow.unloads, 1);  // a new sheet
    EXPECT_TRUE(sheetWindow.shown);
    ASSERT_TRUE(sheetWindow.sheet);
    // Taken only after the click, because Unload destroyed the sheet filled above.
    SheetControl& sheet = *sheetWindow.sheet;
    EXPECT_EQ(sheet.CellText(30, 1), "");
    EXPECT_EQ(sheet.CellText(1, 1), "Venduto: A VITE");
    // Months start at row 5, so December is row 16 and the total row 17. Columns 2 and 3 hold
    // quantity and value of this year, column 4 the quantity of the year before.
    EXPECT_EQ(sheet.CellText(5, 2), "2");
    EXPECT_EQ(sheet.CellText(5, 3), "2.000,00");
    EXPECT_EQ(sheet.CellText(17, 3), "6.500,00");
    EXPECT_EQ(sheet.CellText(16, 4), "5");
}

// Made on an Italian desktop (the C library's locale prints a decimal
// comma), as the movements below: the workbooks handed to the outside
// program keep the decimal point. The parametric listing and the document
// list hand their sheets over through the same copy and the same writer.
TEST_F(CardWindowTest, WithTheOutsideProgramTheCopyGoesToAWorkbookFile)
{
    PutCardArticles();
    ReadBufferParam.UseExcel = 1;
    SetSheetWindowProvider({});  // no spreadsheet window in this run
    QString launched;
    // Keeps the path and reports success without starting a program.
    SetSpreadsheetLauncher([&](const QString&, const QString& file) {
        launched = file;
        return true;
    });
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    TypeCode(w, "A");
    Field<QPushButton>(w, "command2")->click();
    {
        // The locale holds only for this block, so just the copy and the writing of the file run
        // under it, and the checks below do not. The test stops here if the locale could not be
        // set.
        testsupport::ItalianCLocale italian;
        ASSERT_TRUE(italian.active());
        Field<QPushButton>(w, "Command5")->click();
    }
    ASSERT_EQ(launched, ListExportPath());
    SheetControl read;
    // Reads the written file into a fresh sheet, so the check covers the file itself and not cells
    // left in memory.
    ASSERT_TRUE(read.ReadFile(launched));
    EXPECT_EQ(read.CellText(1, 1), "Venduto: A VITE");
    EXPECT_EQ(messages->Count(), 0);
    const std::string xml = WorksheetXml(launched);
    // Without this check an empty text from a failed unzip would pass the search for decimal
    // commas.
    EXPECT_NE(xml.find("<sheetData>"), std::string::npos) << xml;
    EXPECT_EQ(testsupport::DecimalCommaNumbers(xml), std::vector<std::string>{}) << xml;
}

namespace {

// Adds the data and the date typing that the tests of the movement sheet window share.
class SheetWindowTest : public CardWindowTest {
protected:
    // One load from a supplier and two sales to a customer, in January and June, so that the
    // dates, the kind of movement and the name each pick out different rows.
    void PutSheetData()
    {
        PutArticle(Article("A1", "VITE", "FERRAMENTA"));
        PutArticle(Article("B2", "DADO", "FERRAMENTA"));
        PutAccount("00101", "ROSSI MARIO", "c");
        PutAccount("00102", "BIANCHI SPA", "f");
        PutMovement(1, "ca", "20240105", "A1", 10, 15, "00102", "7");
        PutMovement(2, "sc", "20240110", "A1", 2, 8, "00101");
        PutMovement(3, "sc", "20240620", "B2", 1, 1.5, "00101");
    }

    // Types the date key by key as a user would: the field is emptied, Home goes to its start, and
    // the digits are given without separators, 01012024 for 01/01/2024.
    static void TypeDate(QWidget* w, const char* name, const char* digits)
    {
        auto* date = Field<DateField>(w, QLatin1String(name));
        date->setFocus(Qt::TabFocusReason);
        date->setValue(QString());
        QTest::keyClick(date, Qt::Key_Home);
        QTest::keyClicks(date, QLatin1String(digits));
    }
};

}  // namespace

TEST_F(SheetWindowTest, OkCopiesTheMovementsOfTheRangeIntoTheSheet)
{
    PutSheetData();
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    auto* from = Field<DateField>(w, "Text1");
    EXPECT_TRUE(from->hasFocus());
    // The year is already filled in when the window opens; day and month are left to type.
    EXPECT_EQ(from->value(), "__/__/2024");
    TypeDate(w, "Text1", "01012024");
    TypeDate(w, "text2", "31012024");
    Field<QPushButton>(w, "command1")->click();
    ASSERT_TRUE(sheetWindow.sheet);
    EXPECT_TRUE(sheetWindow.shown);
    SheetControl& sheet = *sheetWindow.sheet;
    // The captions are in row 2 and the movements start at row 3. January holds the load and one
    // sale, so row 5 stays empty and the June sale is left out.
    EXPECT_EQ(sheet.CellText(2, 1), "Tipo mov.");
    EXPECT_EQ(sheet.CellText(3, 1), "ca");
    EXPECT_EQ(sheet.CellText(3, 4), "BIANCHI SPA");
    EXPECT_EQ(sheet.CellText(4, 1), "sc");
    EXPECT_EQ(sheet.CellText(5, 1), "");
    EXPECT_TRUE(w->isVisible());  // the window stays with its filters

    // A type option changes the name caption and empties the name.
    auto* name = Field<QLineEdit>(w, "text4");
    name->setText(QStringLiteral("ROSSI MARIO"));
    Field<QRadioButton>(w, "Option3")->click();
    EXPECT_EQ(Text(w, "Label4"), "Cliente:");
    EXPECT_EQ(name->text(), "");
}

TEST_F(SheetWindowTest, BothDatesEmptyTakeToday)
{
    PutSheetData();
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    Field<DateField>(w, "Text1")->setValue(QString());
    Field<DateField>(w, "text2")->setValue(QString());
    w->FillSheet();
    ASSERT_TRUE(sheetWindow.sheet);
    // The fixture's today is 20/06/2024, so the range is that single day and only the June sale is
    // copied.
    EXPECT_EQ(sheetWindow.sheet->CellText(3, 2), "20/06/2024");
    EXPECT_EQ(sheetWindow.sheet->CellText(4, 1), "");
}

TEST_F(SheetWindowTest, AnUnknownNameOrALastDateOutsideTheYearIsRefused)
{
    PutSheetData();
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    Field<DateField>(w, "Text1")->setValue(QStringLiteral("01/01/2024"));
    // The range runs past the end of 2024, the year in use, so the last date is the one refused
    // and gets the focus.
    Field<DateField>(w, "text2")->setValue(QStringLiteral("31/01/2025"));
    w->FillSheet();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_TRUE(Field<DateField>(w, "text2")->hasFocus());
    // Reads the member, as Sheet would create one: null shows that the refusal came before the
    // spreadsheet was touched.
    EXPECT_FALSE(sheetWindow.sheet);

    Field<DateField>(w, "text2")->setValue(QStringLiteral("31/12/2024"));
    auto* name = Field<QLineEdit>(w, "text4");
    name->setText(QStringLiteral("NESSUNO"));
    messages->Clear();
    w->FillSheet();
    EXPECT_FALSE(sheetWindow.sheet);
    EXPECT_TRUE(name->hasFocus());
    // The refused name stays in its field, ready to be corrected.
    EXPECT_EQ(name->text(), "NESSUNO");

    // A supplier's name under "Scarico" is of a kind the option does not take.
    Field<QRadioButton>(w, "Option3")->click();
    name->setText(QStringLiteral("BIANCHI SPA"));
    w->FillSheet();
    EXPECT_FALSE(sheetWindow.sheet);

    name->setText(QStringLiteral("ROSSI MARIO"));
    w->FillSheet();
    ASSERT_TRUE(sheetWindow.sheet);
    // Column 5 is the article code. Both sales of the customer fall in the range, and the
    // supplier's load does not appear.
    EXPECT_EQ(sheetWindow.sheet->CellText(3, 5), "A1");
    EXPECT_EQ(sheetWindow.sheet->CellText(4, 5), "B2");
    EXPECT_EQ(sheetWindow.sheet->CellText(5, 5), "");
}

TEST_F(SheetWindowTest, AnArticleCodeIsCheckedOnLeavingItsField)
{
    PutSheetData();
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    auto* code = Field<QLineEdit>(w, "text3");
    code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(code, QStringLiteral("A1"));
    // Moving the focus away starts the check of the code, which fills in the description; coming
    // back to the field empties it again.
    Field<QLineEdit>(w, "text5")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Text(w, "Label5"), "VITE");
    code->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Text(w, "Label5"), "");
    code->setText(QStringLiteral("NO"));
    Field<QLineEdit>(w, "text5")->setFocus(Qt::TabFocusReason);
    // An unknown code brings the focus back to its field without a message.
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(SheetWindowTest, TheNameFieldSearchesAndCompletesTheKindsOfTheOption)
{
    PutSheetData();
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    auto* name = Field<QLineEdit>(w, "text4");

    // F5 under "Carico" opens the supplier list from the typed text.
    ReadBufferParam.SearchListMaxRows = 50;
    Field<QRadioButton>(w, "Option2")->click();
    EXPECT_EQ(Text(w, "Label4"), "Fornitore:");
    QString listShown;
    QStringList listed;
    {
        // Runs in place of the user while the list is open, and picks its first row. What the list
        // showed is kept in local variables and checked after it has closed.
        ScriptedModals modals([&](QDialog& dialog) {
            listShown = QString::fromLatin1(dialog.metaObject()->className());
            auto& list = static_cast<AccountSearchList&>(dialog);
            for (int i = 0; i < list.list()->count(); ++i) listed << list.list()->item(i)->text();
            list.list()->setCurrentRow(0);
            list.pick();
        });
        name->setFocus(Qt::TabFocusReason);
        name->setText(QStringLiteral("B"));
        QTest::keyClick(name, Qt::Key_F5);
    }
    EXPECT_EQ(listShown, "ricerca3");
    EXPECT_TRUE(listed.contains(QStringLiteral("BIANCHI SPA")));
    // ROSSI MARIO would follow a list that starts from "B", so its absence is due to the kind of
    // account and not to the typed text.
    EXPECT_FALSE(listed.contains(QStringLiteral("ROSSI MARIO")));
    EXPECT_EQ(name->text(), "BIANCHI SPA");

    // With the completion on, "Scarico" completes customers only.
    ReadBufferParam.AutoCompleteNames = 1;
    Field<QRadioButton>(w, "Option3")->click();
    name->setFocus(Qt::TabFocusReason);
    // Typed key by key, because completion answers to typing. BIANCHI SPA is a supplier, so under
    // this option "BIA" is left as it is.
    QTest::keyClicks(name, QStringLiteral("BIA"));
    EXPECT_EQ(name->text(), "BIA");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("ROS"));
    EXPECT_EQ(name->text(), "ROSSI MARIO");
    // The added part is selected, so the next key typed replaces it: after "ROS" the rest is "SI
    // MARIO".
    EXPECT_EQ(name->selectedText(), "SI MARIO");
}

TEST_F(CardWindowTest, TheCodeBoxShowsTheSearchHintAndEscClosesTheCard)
{
    PutCardArticles();
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(CurrentShellHost(), nullptr);
    EXPECT_EQ(CurrentShellHost()->HelpLine(), "F5 F6 F7 ricerca facilitata");
    // Leaving the empty box reads nothing and keeps the card empty.
    Field<QRadioButton>(w, "Option2")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w->ShownCode(), "");
    auto* box = Field<QLineEdit>(w, "Text1");
    box->setFocus(Qt::TabFocusReason);
    box->setText(QStringLiteral("A"));
    Field<QRadioButton>(w, "Option2")->setFocus(Qt::TabFocusReason);  // leaving shows the article
    EXPECT_EQ(w->ShownCode(), "A");
    // Leaving with a code shows its article, and the focus returns to the box for the next code.
    EXPECT_TRUE(box->hasFocus());
    // Becomes null when the window is deleted, so the check below holds whether Esc has deleted it
    // already or only hidden it.
    QPointer<VISMAG> alive(w);
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!alive || !alive->isVisible());
    EXPECT_EQ(CurrentShellHost()->HelpLine(), "");
}

TEST_F(CardWindowTest, ThePickersOfTheCodeBoxShowTheArticleChosen)
{
    PutCardArticles();
    ReadBufferParam.SearchListMaxRows = 50;
    auto* w = OpenFromMenu<VISMAG>("p1", "VISMAG");
    ASSERT_NE(w, nullptr);
    auto* box = Field<QLineEdit>(w, "Text1");
    // Builds the answer to a picker: select the given row and confirm with Return. The row is
    // captured by value because the answer runs after this call has returned.
    auto pickRow = [](int row) {
        return [row](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("List1"));
            ASSERT_NE(list, nullptr);
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Return);
        };
    };
    {
        ScriptedModals modals(pickRow(0));
        box->setText(QStringLiteral("B"));
        QTest::keyClick(box, Qt::Key_F6);  // by code, from "B"
        EXPECT_EQ(modals.Shown(), QStringList{"ricercam2"});
    }
    // The article picked is shown at once, and the text typed to start the search is removed.
    EXPECT_EQ(w->ShownCode(), "B");
    EXPECT_EQ(box->text(), "");
    {
        ScriptedModals modals([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QTest::keyClick(box, Qt::Key_F5);  // cancelled: the card stays
        EXPECT_EQ(modals.Shown(), QStringList{"ricercam"});
    }
    EXPECT_EQ(w->ShownCode(), "B");
    EXPECT_EQ(box->text(), "");
}

// On an Italian desktop, as the statistics above.
TEST_F(SheetWindowTest, WithTheOutsideProgramTheSheetIsHandedOver)
{
    PutSheetData();
    // Quantity and value with decimals: whole numbers would have no separator to get wrong. It is
    // the fourth movement in the range, so it lands in row 6.
    PutMovement(4, "sc", "20240701", "B2", 2.5, 1234.56, "00101");
    ReadBufferParam.UseExcel = 1;
    QString launched;
    SetSpreadsheetLauncher([&](const QString&, const QString& file) {
        launched = file;
        return true;
    });
    auto* w = OpenFromMenu<STAMOVM2>("sl10b", "STAMOVM2");
    ASSERT_NE(w, nullptr);
    Field<DateField>(w, "Text1")->setValue(QStringLiteral("01/01/2024"));
    Field<DateField>(w, "text2")->setValue(QStringLiteral("31/12/2024"));
    {
        testsupport::ItalianCLocale italian;
        ASSERT_TRUE(italian.active());
        w->FillSheet();
    }
    // The window is loaded hidden, filled and unloaded again without being shown, so the result
    // has to be read from the file.
    EXPECT_EQ(sheetWindow.hiddenLoads, 1);
    EXPECT_EQ(sheetWindow.unloads, 1);  // handed over, the window closed
    EXPECT_FALSE(sheetWindow.shown);
    ASSERT_EQ(launched, ListExportPath());
    SheetControl read;
    ASSERT_TRUE(read.ReadFile(launched));
    EXPECT_EQ(read.CellText(2, 1), "Tipo mov.");
    EXPECT_EQ(read.CellText(5, 5), "B2");
    double value = 0;
    // Column 8 is the value and column 7 the quantity, read as numbers to prove that they were not
    // stored as text.
    ASSERT_TRUE(read.Data().NumberAt(6, 8, value));
    EXPECT_EQ(value, 1234.56);
    ASSERT_TRUE(read.Data().NumberAt(6, 7, value));
    EXPECT_EQ(value, 2.5);
    const std::string xml = WorksheetXml(launched);
    EXPECT_EQ(testsupport::DecimalCommaNumbers(xml), std::vector<std::string>{}) << xml;
    // The exact cell text in the file, with a decimal point and no thousands separator, even
    // though it was written under the Italian locale.
    EXPECT_NE(xml.find("<v>1234.56</v>"), std::string::npos) << xml;
}
