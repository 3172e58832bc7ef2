// Numbered blank register sheets: the checks, the numbered line, and the run
// printed from the window NUMERAZ straight to the printer.
#include "vat_table_fixture.h"

#include "print/PageModel.h"
#include "shell/MainWindow.h"
#include "vat/SheetNumberingWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// Exercises numbered blank sheets at two levels: plain functions that check the input and compose
// lines and pages, and the NUMERAZ window driven through its fields and button. The function tests
// run tables of inputs against exact texts. The window tests replace the print, preview and beep
// hooks, so a run ends in recorded page texts and counters instead of on a printer. The last test
// goes through the dispatcher, which needs the windows registered before the menu key is opened.
void RegisterVatTableWindows();

namespace {

// The third line is left empty on purpose, so page tests can show that a blank line keeps its
// place. The year is filled in even when withYear is false, which leaves the flag alone to decide
// whether it appears in the number.
SheetNumberingInput Input(const char* first, long long from, long long to, int column, int skip = 0,
                          bool withYear = false)
{
    SheetNumberingInput in;
    in.lines = {QString::fromUtf8(first), QStringLiteral("Via Roma 1"), QString(), QStringLiteral("P.IVA 0123")};
    in.first = from;
    in.last = to;
    in.column = column;
    in.skip = skip;
    in.withYear = withYear;
    in.year = QStringLiteral("2024");
    return in;
}

TEST(SheetNumberingChecks, FirstFailingCheckInOrder)
{
    const QString noFirst = "Non è stato inserito il numero iniziale";
    const QString noLast = "Non è stato inserito il numero finale";
    const QString lastBelow = "Il numero finale è minore del numero iniziale";
    const QString noColumn = "Non è stato inserito il numero della colonna di stampa della numerazione ";
    const QString badColumn =
        "il numero della colonna di stampa della numerazione è errato. Deve essere maggiore della lunghezza della "
        "prima riga.";
    // Each refused row satisfies the checks before the one it targets, so the table pins their
    // order as well as their texts. "ROSSI SRL" has 9 characters: column 9 is refused and 10 is
    // the first accepted. An empty first line has length 0, so column 1 already passes.
    const struct {
        SheetNumberingInput in;
        QString message;  // empty: passes
    } cases[] = {
        {Input("ROSSI SRL", 0, 0, 0), noFirst},          // both 0: the initial number first
        {Input("ROSSI SRL", 5, 0, 0), noLast},
        {Input("ROSSI SRL", 6, 5, 0), lastBelow},
        {Input("ROSSI SRL", 5, 5, 0), noColumn},
        {Input("ROSSI SRL", 5, 5, 9), badColumn},        // equal to the trimmed length
        {Input("  ROSSI SRL  ", 5, 5, 9), badColumn},    // outer blanks are not counted
        {Input("ROSSI SRL", 5, 5, 10), QString()},
        {Input("  ROSSI SRL  ", 5, 5, 10), QString()},
        {Input("", 1, 1, 1), QString()},
        {Input("ROSSI SRL", 1, 9999999, 999), QString()},
    };
    for (const auto& c : cases) {
        // A passing check returns no value, which value_or turns into the empty message used by
        // the passing rows.
        const std::optional<QString> got = CheckSheetNumbering(c.in);
        EXPECT_EQ(got.value_or(QString()), c.message) << c.in.lines[0].toStdString() << " " << c.in.first << "-"
                                                      << c.in.last << " col " << c.in.column;
    }
}

TEST(SheetNumberingChecks, NumberedLineAndPage)
{
    // The blanks added are the column minus the trimmed length, appended to the untrimmed line.
    // With column 12, "ROSSI SRL" gets 12 - 9 = 3 blanks; two leading blanks leave that count
    // alone and move the number from position 13 to 15. The number comes from n alone: 12345678 is
    // printed although the range is 1 to 9.
    const struct {
        SheetNumberingInput in;
        long long n;
        const char* line;
    } cases[] = {
        {Input("ROSSI SRL", 1, 9, 12), 7, "ROSSI SRL   7"},                 // number at column 13
        {Input("ROSSI SRL", 1, 9, 10, 0, true), 7, "ROSSI SRL 2024/7"},
        {Input("  ROSSI SRL", 1, 9, 12), 7, "  ROSSI SRL   7"},             // outer blanks push it right
        {Input("", 1, 9, 3), 12345678, "   12345678"},                     // all digits, no separators
        {Input("", 1, 9, 1, 0, true), 1000, " 2024/1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberedSheetLine(c.in, c.n), c.line) << c.line;

    // A skip of 2 puts two empty lines above the text, and only the first text line carries the
    // number, after 10 - 9 = 1 blank.
    const QStringList page = SheetNumberingPage(Input("ROSSI SRL", 1, 9, 10, 2), 3);
    EXPECT_EQ(page, (QStringList{"", "", "ROSSI SRL 3", "Via Roma 1", "", "P.IVA 0123"}));
}

class SheetNumberingWindowTest : public VatTableTest {
protected:
    void SetUp() override
    {
        VatTableTest::SetUp();
        NUMERAZ::SetBeep([this] { ++beeps; });
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            ++printed;
            // Only the latest run is kept, while printed goes on counting across runs; the second
            // run in the printing test relies on this to find a single page.
            pages.clear();
            for (const Page& p : doc.pages) pages.push_back(PageTextLines(p));
            return true;
        };
        PrintOutputHooks().runModal = [this](ANTEP&) { ++previews; };
    }
    void TearDown() override
    {
        // The beep callback captures this fixture, so it must be dropped before the fixture is
        // destroyed.
        NUMERAZ::SetBeep({});
        VatTableTest::TearDown();
    }

    static void Type(NUMERAZ& w, const char* name, const char* text)
    {
        // Object names are matched case-sensitively, hence "Text1" beside "text2"; a wrong name
        // gives a null pointer here.
        w.findChild<QLineEdit*>(name)->setText(QString::fromUtf8(text));
    }

    int beeps = 0;
    int printed = 0;
    int previews = 0;
    std::vector<QStringList> pages;
};

TEST_F(SheetNumberingWindowTest, PrintsOnePageAPerNumberWithoutPreview)
{
    NUMERAZ w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Intestazione e numerazione fogli");
    EXPECT_EQ(w.findChild<QCheckBox*>("Check1")->text(), "Stampa: 2024/numero");
    Type(w, "Text1", "ROSSI SRL");
    Type(w, "text2", "Registro iva vendite");
    Type(w, "text4", "P.IVA 01234567890");
    Type(w, "text10", "11");
    Type(w, "text11", "13");
    Type(w, "text20", "50");
    Type(w, "text21", "1");
    w.findChild<QCheckBox*>("Check1")->setChecked(true);
    QTest::mouseClick(w.findChild<QPushButton*>("command1"), Qt::LeftButton);

    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(pages.size(), 3u);
    // Column 50 less the 9 characters of "ROSSI SRL" leaves 41 blanks.
    const QString gap(41, QLatin1Char(' '));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[i], (QStringList{"", "ROSSI SRL" + gap + "2024/" + QString::number(11 + i),
                                         "Registro iva vendite", "", "P.IVA 01234567890"}))
            << i;
    EXPECT_FALSE(ANTEP::Surface().Preview());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.findChild<QLineEdit*>("text10")->text(), "11");  // ready for another run

    // One number: one page.
    Type(w, "text11", "11");
    w.findChild<QCheckBox*>("Check1")->setChecked(false);
    // An emptied skip field counts as no skipped lines, so the numbered line becomes the first of
    // the page.
    Type(w, "text21", "");
    w.conferma();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].first(), "ROSSI SRL" + gap + "11");
}

TEST_F(SheetNumberingWindowTest, RefusalBeepsAndPrintsNothing)
{
    NUMERAZ w;
    Type(w, "Text1", "ROSSI SRL");
    Type(w, "text10", "5");
    Type(w, "text11", "4");
    // The column is valid, so the reversed range 5 to 4 is the only reason for refusal.
    Type(w, "text20", "30");
    w.conferma();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il numero finale è minore del numero iniziale");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "");
    EXPECT_EQ(printed, 0);

    // The number fields take digits only, within their widths.
    for (const auto& [name, max] : {std::pair{"text10", 7}, {"text11", 7}, {"text20", 3}, {"text21", 2}})
        EXPECT_EQ(w.findChild<QLineEdit*>(name)->maxLength(), max) << name;
    QLineEdit* column = w.findChild<QLineEdit*>("text20");
    column->clear();
    // Typed keys pass through the field's input filter one at a time, which setText would not
    // show; the three digits left also just fill the width of 3.
    QTest::keyClicks(column, "1a-2,3");
    EXPECT_EQ(column->text(), "123");
}

TEST_F(SheetNumberingWindowTest, OpensFromItsMenuKey)
{
    // Starting from an empty registry proves that "v4" comes from the registration call below.
    Dispatcher::ClearRegistrations();
    RegisterVatTableWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("v4"));
    // The window is opened by menu key but looked up by its class name; the cast gives null both
    // for a missing instance and for one of another type.
    EXPECT_NE(qobject_cast<NUMERAZ*>(Dispatcher::Instance("NUMERAZ")), nullptr);
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
