// The layout grid: its lines for the edge cases, and TRACMOD from its menu
// key printing a grid whose text is compared with a golden file.
#include "layouts_fixture.h"

#include "layouts/TRACMOD.h"
#include "layouts/TRACMODGrid.h"

#include <QPushButton>

// Checks the printed grid first as plain text and then through its window. The first test calls
// LayoutGridLines directly, without the fixture, and pins row counts, row numbers and the width
// limit. The second drives TRACMOD by keyboard and compares the captured page with LayoutGridLines
// for the same input, so it relies on the first for the content. The same captured document is
// then written as a PDF for the golden comparison.
TEST(LayoutGridLines, LinesNumbersAndCuts)
{
    EXPECT_TRUE(LayoutGridLines(0, 80).isEmpty());
    EXPECT_TRUE(LayoutGridLines(-3, 80).isEmpty());

    const QStringList one = LayoutGridLines(1, 80);
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[0], "01       1         2         3         4         5         6         7         8");
    // The row number and a blank fill columns 1 to 3, so the digits start at 4 and each matches
    // its own column.
    EXPECT_EQ(one[1], "02 45678901234567890123456789012345678901234567890123456789012345678901234567890");
    EXPECT_EQ(one[2], "03       0         0         0         0         0         0         0         0");
    for (const QString& line : one) EXPECT_EQ(line.size(), 80);

    // The total is always odd: an even request is rounded up, then two rows are added. So 4 and 5
    // both give 7, and 10 gives 13.
    EXPECT_EQ(LayoutGridLines(10, 150).size(), 13);
    EXPECT_EQ(LayoutGridLines(5, 150).size(), 7);
    EXPECT_EQ(LayoutGridLines(4, 150).size(), 7);

    // A width of 999 is cut to 150; the row of zeros ends earlier, at column 140.
    const QStringList whole = LayoutGridLines(1, 999);
    EXPECT_EQ(whole[0].size(), 150);
    EXPECT_EQ(whole[0].right(11), "4         5");
    EXPECT_EQ(whole[1].size(), 150);
    EXPECT_EQ(whole[1].right(3), "890");
    EXPECT_EQ(whole[2].size(), 140);
    EXPECT_TRUE(whole[2].endsWith(QLatin1Char('0')));

    // From line 100 the number takes three columns.
    const QStringList long_ = LayoutGridLines(99, 999);
    ASSERT_EQ(long_.size(), 101);
    EXPECT_TRUE(long_[98].startsWith("99       0"));
    EXPECT_TRUE(long_[99].startsWith("100 456"));
    // The third digit pushes the scale one column right, so the row is 151 long.
    EXPECT_EQ(long_[99].size(), 151);
    EXPECT_TRUE(long_[100].startsWith("101       0"));

    for (int columns : {0, -5})
        for (const QString& line : LayoutGridLines(3, columns)) EXPECT_EQ(line, "") << columns;
}

// From the menu key: 0 lines prints nothing and keeps the window; 5 lines
// of 80 columns go to the printer in the print font and close it.
TEST_F(LayoutsTest, GridWindowFromItsMenuKeyPrintsTheGrid)
{
    PrintFontName = QStringLiteral("Courier New");
    PrintFontSize = 10;
    auto* w = OpenFromMenu<TRACMOD>("sva4", "TRACMOD");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa tracciato per modulo");
    auto* lines = Child<QLineEdit>(w, "Text1");
    EXPECT_EQ(QApplication::focusWidget(), lines);
    QTest::keyClick(lines, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(prints, 0);
    ASSERT_EQ(Dispatcher::Instance(QStringLiteral("TRACMOD")), w);

    // The field drops the letter and keeps the 5.
    QTest::keyClicks(lines, "5x");
    EXPECT_EQ(lines->text(), "5");
    QTest::keyClick(lines, Qt::Key_Tab);
    QWidget* columns = QApplication::focusWidget();
    ASSERT_EQ(columns, Child<QLineEdit>(w, "text2"));
    QTest::keyClicks(columns, "80");
    QTest::keyClick(columns, Qt::Key_Return);
    QCoreApplication::processEvents();
    // processEvents alone does not deliver deferred deletions here, and the Instance check below
    // needs the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(prints, 1);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("TRACMOD")), nullptr);
    ASSERT_EQ(printed.pages.size(), 1u);
    EXPECT_EQ(PageTextLines(printed.pages.front()), LayoutGridLines(5, 80));

    const QString pdf = TempFile("tracciato.pdf");
    QString error;
    ASSERT_TRUE(WriteDocumentPdf(printed, pdf, &error)) << error.toStdString();
    ExpectGolden(pdf, QStringLiteral("grid_5x80.txt"));
}
