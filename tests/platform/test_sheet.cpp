// The sheet: contents, Italian number formats, formulas, sort and structure.
#include <gtest/gtest.h>
#include <memory>
#include <utility>

#include "platform/SheetData.h"
#include "platform/SheetFormat.h"

namespace {

TEST(SheetFormat, ItalianNumberFormats)
{
    struct Case {
        double value;
        const char* code;
        const char* shown;
    };
    const Case cases[] = {
        {1234.5, "#.##0,00", "1.234,50"}, {1234.5, "general", "1234,5"}, {1234567.891, "#.##0,00", "1.234.567,89"},
        {-1234.5, "#.##0,00", "-1.234,50"}, {0, "#.##0,00", "0,00"}, {0.125, "0,00", "0,13"},
        {1.005, "0,00", "1,01"}, {2.5, "#", "3"}, {0, "#", ""}, {12.345, "0,0", "12,3"},
        {12.3456, "0,000", "12,346"}, {1234567, "#.###", "1.234.567"}, {999.96, "#.##0,0", "1.000,0"},
        {1234, "#.##0", "1.234"}, {7, "000", "007"}, {0.25, "0%", "25%"}, {-3, "0,00;(0,00)", "(3,00)"},
        {5, "\"€ \"#.##0,00", "€ 5,00"}, {100, "", "100"}, {1e12, "general", "1E+12"},
        {-0.001, "0,00", "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSheetNumber(c.value, c.code), QString::fromUtf8(c.shown)) << c.value << " " << c.code;
    EXPECT_EQ(WorkbookNumberFormat("#.##0,00"), "#,##0.00");
    EXPECT_EQ(WorkbookNumberFormat("general"), "General");
    EXPECT_EQ(ItalianNumberFormat("#,##0.0"), "#.##0,0");
    EXPECT_EQ(WorkbookNumberFormat("\"a.b\" 0,0"), "\"a.b\" 0.0");   // quoted text kept
}

TEST(SheetFormat, ReferencesAndTypedNumbers)
{
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(27), "AA");
    EXPECT_EQ(ColumnLetters(256), "IV");
    EXPECT_EQ(RangeReference({1, 1, 5, 1}), "A1:A5");
    EXPECT_EQ(RangeReference({3, 2, 3, 2}), "B3");
    SheetRange r;
    ASSERT_TRUE(ParseRangeReference("$C$10:a2", r));
    EXPECT_EQ(r, (SheetRange{2, 1, 10, 3}));
    EXPECT_FALSE(ParseRangeReference("A0", r));
    EXPECT_FALSE(ParseRangeReference("1A", r));
    // Only ASCII letters and digits name a cell, within three letters and
    // seven digits: another script's digits ("۱" read as 1729 before, eight
    // of them past an int), a letter whose capital is ASCII, a long row.
    int row = 0, col = 0;
    ASSERT_TRUE(ParseCellReference("$b$9999999", row, col));
    EXPECT_EQ(std::pair(row, col), std::pair(9999999, 2));
    for (const char* text : {"A\u06f1", "A\u06f1\u06f1\u06f1\u06f1\u06f1\u06f1\u06f1\u06f1", "A\u0661", "A\uff11",
                             "\u01311", "\u017f1", "A12345678", "AAAA1", "A99999999999"}) {
        row = col = -5;
        EXPECT_FALSE(ParseCellReference(QString::fromUtf8(text), row, col)) << text;
        EXPECT_EQ(std::pair(row, col), std::pair(-5, -5)) << text;
    }
    SheetData sheet;
    sheet.SetNumber(1, 1, 3);
    sheet.SetFormula(2, 1, QString::fromUtf8("=A\u06f1+1"));
    EXPECT_EQ(sheet.Text(2, 1), "#VALORE!");
    sheet.SetFormula(3, 1, QString::fromUtf8("=A1+1"));
    EXPECT_EQ(sheet.Text(3, 1), "4");

    const std::pair<const char*, double> numbers[] = {
        {"1.234,5", 1234.5}, {"-12,50", -12.5}, {"7", 7}, {"15%", 0.15}, {",5", 0.5}, {" 42 ", 42}};
    for (const auto& [text, value] : numbers) {
        double v = 0;
        EXPECT_TRUE(ParseItalianNumber(text, v)) << text;
        EXPECT_DOUBLE_EQ(v, value) << text;
    }
    for (const char* text : {"1.5", "12,3,4", "abc", "", "1.23,4", "-", "1e5"}) {
        double v = 0;
        EXPECT_FALSE(ParseItalianNumber(text, v)) << text;
    }
}

TEST(SheetData, EntriesTextsAndNumbers)
{
    SheetData s;
    s.SetEntry(1, 1, "1.234,5");
    s.SetEntry(1, 2, "Cliente");
    s.SetEntry(1, 3, "=A1*2");
    s.SetText(1, 4, "00123");          // a text set by a program stays a text
    EXPECT_EQ(s.KindAt(1, 1), SheetCell::Number);
    EXPECT_EQ(s.KindAt(1, 2), SheetCell::Text);
    EXPECT_EQ(s.KindAt(1, 4), SheetCell::Text);
    EXPECT_EQ(s.Text(1, 3), "2469");
    EXPECT_EQ(s.Entry(1, 3), "=A1*2");
    EXPECT_EQ(s.Entry(1, 1), "1234,5");
    s.SetNumberFormat({1, 1, 1, 3}, "#.##0,00");
    EXPECT_EQ(s.Text(1, 1), "1.234,50");
    EXPECT_EQ(s.Text(1, 3), "2.469,00");
    EXPECT_EQ(s.NumberFormat(1, 1), "#.##0,00");
    EXPECT_EQ(s.NumberFormat(9, 9), "general");
    EXPECT_EQ(s.LastRow(), 1);
    EXPECT_EQ(s.LastCol(), 4);
    s.SetEntry(1, 4, "");
    EXPECT_EQ(s.LastCol(), 3);
    s.SetText(SheetData::MaxRows + 1, 1, "fuori");   // outside the sheet: nothing
    EXPECT_EQ(s.LastRow(), 1);
    s.ClearAll();
    EXPECT_EQ(s.LastRow(), 0);
    EXPECT_EQ(s.NumberFormat(1, 1), "general");
}

TEST(SheetData, SumFormulas)
{
    SheetData s;
    for (int r = 1; r <= 5; ++r)
        s.SetNumber(r, 1, r * 1.5);
    s.SetText(3, 1, "testo");       // texts in a range count nothing
    s.SetFormula(6, 1, "Sum(A1:A5)");
    EXPECT_EQ(s.Text(6, 1), "18");
    s.SetFormula(7, 1, "=SOMMA(A1:A2; A6) - 1");
    EXPECT_EQ(s.Text(7, 1), "21,5");
    s.SetFormula(8, 1, "A1+B1");     // an empty cell is 0
    EXPECT_EQ(s.Text(8, 1), "1,5");
    s.SetFormula(9, 1, "A3*2");      // a text is not a number
    EXPECT_EQ(s.Text(9, 1), "#VALORE!");
    s.SetFormula(10, 1, "Sum(A9:A11)");   // refers to itself
    EXPECT_EQ(s.Text(10, 1), "#VALORE!");
    s.SetFormula(11, 1, "1/0");
    EXPECT_EQ(s.Text(11, 1), "#VALORE!");
    double v = 0;
    EXPECT_TRUE(s.Evaluate("Sum(A1:A2)*(2+1)", v));
    EXPECT_DOUBLE_EQ(v, 13.5);
}

// How deep a formula may go: nesting (parentheses, signs, SUM inside SUM)
// and chains of formulas referring to one another. Past the limits the cell
// is the sheet's error value (no stack overflow); within them the value is
// computed as before.
TEST(SheetData, FormulasPastTheDepthLimitsAreAnErrorOfTheirCell)
{
    struct Case {
        QString formula;
        const char* shown;
    };
    const Case cases[] = {
        {QString(150, u'(') + "2" + QString(150, u')'), "2"},
        {QString(60000, u'(') + "2" + QString(60000, u')'), "#VALORE!"},
        {QString(60000, u'(') + "2", "#VALORE!"},
        {QString(101, u'-') + "3", "-3"},
        {QString(60000, u'-') + "3", "#VALORE!"},
        {QString("SUM(").repeated(50) + "1" + QString(50, u')'), "1"},
        {QString("SUM(").repeated(20000) + "1" + QString(20000, u')'), "#VALORE!"},
    };
    for (const Case& c : cases) {
        SheetData s;
        s.SetFormula(1, 1, c.formula);
        EXPECT_EQ(s.Text(1, 1), c.shown) << c.formula.left(40).toStdString() << "… of " << c.formula.size();
    }

    // A running total down the whole column of 16,384 rows is computed (in
    // passes from its far end), and so is a chain running up the column.
    SheetData running;
    running.SetNumber(1, 1, 1);
    for (int r = 2; r <= SheetData::MaxRows; ++r) running.SetFormula(r, 1, QStringLiteral("A%1+1").arg(r - 1));
    EXPECT_EQ(running.Text(4000, 1), "4000");
    EXPECT_EQ(running.Text(SheetData::MaxRows, 1), "16384");
    SheetData upwards;
    upwards.SetNumber(SheetData::MaxRows, 1, 1);
    for (int r = 1; r < SheetData::MaxRows; ++r) upwards.SetFormula(r, 1, QStringLiteral("A%1+1").arg(r + 1));
    EXPECT_EQ(upwards.Text(1, 1), "16384");

    // Nesting and chains together: every cell nested 150 deep around the
    // next one. The stack left is what bounds it, never an overflow.
    const auto nestedChain = [](int rows, int depth) {
        auto s = std::make_unique<SheetData>();
        for (int r = 1; r < rows; ++r)
            s->SetFormula(r, 1, QString(depth, u'(') + QStringLiteral("A%1").arg(r + 1) + QString(depth, u')'));
        s->SetNumber(rows, 1, 7);
        return s;
    };
    // The chain computed whole, in its passes, is bound by the frames of the
    // build: AddressSanitizer's (scripts/sanitize.sh) are larger, and there
    // a chain of 300 rows no longer fits the stack of its passes (250 does).
#ifdef ZUNDO_SANITIZE
    constexpr int wholeChainRows = 100;
#else
    constexpr int wholeChainRows = 300;
#endif
    EXPECT_EQ(nestedChain(wholeChainRows, 150)->Text(1, 1), "7");
    const QString deepest = nestedChain(4096, 199)->Text(1, 1);
    EXPECT_TRUE(deepest == "7" || deepest == "#VALORE!") << deepest.toStdString();

    // A cycle longer than one pass is an error, found in bounded time.
    SheetData cycle;
    for (int r = 1; r <= 6000; ++r) cycle.SetFormula(r, 1, QStringLiteral("A%1+1").arg(r % 6000 + 1));
    EXPECT_EQ(cycle.Text(1, 1), "#VALORE!");
}

TEST(SheetData, SortByRowsAndByColumns)
{
    SheetData s;
    const char* names[] = {"Rossi", "bianchi", "Verdi", "", "Neri"};
    const double amounts[] = {30, 10, 20, 5, 0};
    for (int i = 0; i < 5; ++i) {
        if (*names[i])
            s.SetText(i + 2, 1, names[i]);
        s.SetNumber(i + 2, 2, amounts[i]);
    }
    s.SetText(1, 1, "Nome");
    s.SetFill({3, 1, 3, 1}, Qt::yellow);   // formats move with the cells

    ASSERT_TRUE(s.Sort({2, 1, 6, 2}, true, 1));
    EXPECT_EQ(s.Text(1, 1), "Nome");       // outside the block: untouched
    const char* ascending[] = {"bianchi", "Neri", "Rossi", "Verdi", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Text(i + 2, 1), ascending[i]) << i;
    EXPECT_EQ(s.Text(2, 2), "10");         // rows move whole
    EXPECT_EQ(s.Format(2, 1).fill, QColor(Qt::yellow));

    ASSERT_TRUE(s.Sort({2, 1, 6, 2}, true, -2));
    const char* byAmount[] = {"Rossi", "Verdi", "bianchi", "", "Neri"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Text(i + 2, 1), byAmount[i]) << i;

    // A key outside the block, key 0 and a one-cell block: nothing changes.
    EXPECT_FALSE(s.Sort({2, 1, 6, 2}, true, 3));
    EXPECT_FALSE(s.Sort({2, 1, 6, 2}, true, 0));
    EXPECT_TRUE(s.Sort({2, 1, 2, 1}, true, 1));
    EXPECT_EQ(s.Text(2, 1), "Rossi");

    SheetData c;
    c.SetNumber(1, 1, 3);
    c.SetNumber(1, 2, 1);
    c.SetNumber(1, 3, 2);
    c.SetText(2, 1, "c");
    c.SetText(2, 2, "a");
    c.SetText(2, 3, "b");
    ASSERT_TRUE(c.Sort({1, 1, 2, 3}, false, 1));
    EXPECT_EQ(c.Text(2, 1) + c.Text(2, 2) + c.Text(2, 3), "abc");
}

TEST(SheetData, InsertAndDeleteShiftCells)
{
    auto make = [] {
        SheetData s;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                s.SetText(r, c, CellReference(r, c));
        s.SetRowHeight(3, 3, 600);
        s.SetColWidth(3, 3, 3000);
        return s;
    };
    SheetData s = make();
    ASSERT_TRUE(s.Insert({2, 2, 2, 2}, ShiftHorizontal));
    EXPECT_EQ(s.Text(2, 2), "");
    EXPECT_EQ(s.Text(2, 3), "B2");
    EXPECT_EQ(s.Text(2, 4), "C2");
    EXPECT_EQ(s.Text(1, 3), "C1");
    ASSERT_TRUE(s.Delete({2, 2, 2, 2}, ShiftHorizontal));
    EXPECT_EQ(s.Text(2, 2), "B2");

    s = make();
    ASSERT_TRUE(s.Insert({2, 1, 3, 1}, ShiftRows));
    EXPECT_EQ(s.Text(4, 1), "A2");
    EXPECT_EQ(s.Text(5, 3), "C3");
    EXPECT_EQ(s.RowHeight(5), 600);
    EXPECT_EQ(s.RowHeight(3), SheetData::DefaultRowHeight);
    ASSERT_TRUE(s.Delete({2, 1, 3, 1}, ShiftRows));
    EXPECT_EQ(s.Text(2, 1), "A2");
    EXPECT_EQ(s.RowHeight(3), 600);

    s = make();
    ASSERT_TRUE(s.Delete({1, 2, 1, 2}, ShiftColumns));
    EXPECT_EQ(s.Text(1, 2), "C1");
    EXPECT_EQ(s.ColWidth(2), 3000);
    ASSERT_TRUE(s.Delete({1, 1, 1, 1}, ShiftVertical));
    EXPECT_EQ(s.Text(1, 1), "A2");
    EXPECT_EQ(s.Text(1, 2), "C1");
    EXPECT_EQ(s.Text(3, 1), "");

    // Cells pushed beyond the last row are dropped, not wrapped.
    SheetData edge;
    edge.SetText(SheetData::MaxRows, 1, "ultima");
    ASSERT_TRUE(edge.Insert({1, 1, 1, 1}, ShiftRows));
    EXPECT_EQ(edge.LastRow(), 0);
    EXPECT_FALSE(edge.Insert({1, 1, 1, 1}, 9));
}

TEST(SheetData, FormatsAndSizes)
{
    SheetData s;
    SheetFont bold;
    bold.name = "Arial";
    bold.size = 12;
    bold.bold = true;
    s.SetText(1, 1, "Titolo");
    s.SetFont({1, 1, 1, 3}, bold);
    EXPECT_TRUE(s.EffectiveFont(1, 2).bold);
    EXPECT_EQ(s.EffectiveFont(2, 1).name, "Arial");
    EXPECT_EQ(s.EffectiveFont(2, 1).size, 10);

    s.SetBorders({1, 1, 2, 2}, BorderUnchanged, BorderUnchanged, BorderUnchanged, BorderThin, QColor(4, 0, 0));
    s.SetBorders({1, 1, 1, 1}, BorderThick, BorderUnchanged, BorderUnchanged, BorderUnchanged);
    EXPECT_EQ(s.Format(1, 1).border[0], BorderThick);
    EXPECT_EQ(s.Format(1, 1).border[3], BorderThin);
    EXPECT_EQ(s.Format(2, 2).borderColor[3], QColor(4, 0, 0));

    s.SetAlignment({1, 1, 1, 1}, HAlignCenterAcross, false, VAlignCenter, 0);
    EXPECT_EQ(s.Format(1, 1).hAlign, HAlignCenterAcross);

    s.SetColWidth(2, 4, 50000);            // capped
    EXPECT_EQ(s.ColWidth(3), 32000);
    s.SetRowHeight(1, 1, 400, true);       // the default height
    EXPECT_EQ(s.RowHeight(7), 400);

    s.SetText(3, 5, "Un testo piuttosto lungo per la colonna");
    s.SetText(4, 5, "corto");
    s.AutoFitColumns({1, 5, 10, 5});
    const int fitted = s.ColWidth(5);
    EXPECT_GT(fitted, SheetData::DefaultColWidth);
    s.AutoFitColumns({4, 5, 10, 5});       // only the rows given count
    EXPECT_LT(s.ColWidth(5), fitted);

    // A format given to the whole sheet does not create every cell.
    s.SetNumberFormat({1, 1, SheetData::MaxRows, SheetData::MaxCols}, "0,00");
    EXPECT_LT(s.Cells().size(), 100u);
    EXPECT_EQ(s.NumberFormat(4, 5), "0,00");
}

} // namespace
