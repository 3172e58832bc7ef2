// The spreadsheet window's files: a sheet written as a workbook (.xlsx) or as
// CSV and read back holds the same cells.
#include <gtest/gtest.h>

#include "platform/SheetControl.h"
#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Takes sheets through the workbook and CSV writers and readers and checks what comes back. One
// table of cell cases both fills the sheet that is saved and says what must be read, so a row
// added there is tested in both formats. The other tests fix the exact bytes of a CSV file, read
// CSV files with other separators and encodings, and check that a failed read leaves the open
// sheet alone and that a save replaces an older file. Files go into a temporary folder owned by
// the test that writes them.
struct CellCase {
    int row;
    int col;
    SheetCell::Kind kind;
    QString text;     // Text: the text; Formula: the formula
    double number;    // Number
    QString format;   // number format ("" = general)
    // Left empty where the shown text is not to be compared: only the kind, and the number or
    // formula, are then checked.
    QString shown;    // the cell as shown
};

const std::vector<CellCase>& Cases()
{
    // Built at the first call and kept, so the reference returned stays valid. Rows and columns
    // count from 1. ExpectSameCells has numbers tied to this table: 6,6 is the last cell, 3,3 and
    // 5,1 stay empty, and the formula at 4,1 adds 1234.5 and 987654.321. Change them together.
    static const std::vector<CellCase> cases = {
        {1, 1, SheetCell::Text, "Articolo", 0, "", "Articolo"},
        {1, 2, SheetCell::Text, QString::fromUtf8("Piè di pagina; \"quoted\""), 0, "", QString::fromUtf8("Piè di pagina; \"quoted\"")},
        {1, 3, SheetCell::Text, "due\nrighe", 0, "", "due\nrighe"},
        {1, 4, SheetCell::Text, "  spazi  ", 0, "", "  spazi  "},
        {2, 1, SheetCell::Number, "", 1234.5, "#.##0,00", "1.234,50"},
        {2, 2, SheetCell::Number, "", -0.1, "0,00", "-0,10"},
        {2, 3, SheetCell::Number, "", 1234567.891, "#.##0,0", "1.234.567,9"},
        {2, 4, SheetCell::Number, "", 42, "#.##0", "42"},
        {3, 1, SheetCell::Number, "", 987654.321, "", ""},
        {3, 2, SheetCell::Number, "", 123456789012.25, "", ""},
        {3, 4, SheetCell::Text, "dopo una cella vuota", 0, "", "dopo una cella vuota"},
        {4, 1, SheetCell::Formula, "Sum(A2:A3)", 0, "", ""},
        {6, 6, SheetCell::Text, QString::fromUtf8("ultima €"), 0, "", QString::fromUtf8("ultima €")},
    };
    return cases;
}

SheetData CaseSheet()
{
    SheetData sheet;
    sheet.sheetName = "Listino";
    for (const CellCase& c : Cases()) {
        if (c.kind == SheetCell::Text) sheet.SetText(c.row, c.col, c.text);
        if (c.kind == SheetCell::Number) sheet.SetNumber(c.row, c.col, c.number);
        if (c.kind == SheetCell::Formula) sheet.SetFormula(c.row, c.col, c.text);
        // The range is the one cell, given as first row, first column, last row, last column.
        if (!c.format.isEmpty()) sheet.SetNumberFormat({c.row, c.col, c.row, c.col}, c.format);
    }
    return sheet;
}

// A workbook keeps formats and formulas; a CSV file keeps values only, a
// formula coming back as the number it computed.
void ExpectSameCells(const SheetData& read, bool formatsKept)
{
    for (const CellCase& c : Cases()) {
        SCOPED_TRACE(QStringLiteral("cell %1,%2").arg(c.row).arg(c.col).toStdString());
        // The formula's text is not in the CSV file, so only the kind is compared here; its value
        // is checked after the loop.
        if (!formatsKept && c.kind == SheetCell::Formula) {
            EXPECT_EQ(read.KindAt(c.row, c.col), SheetCell::Number);
            continue;
        }
        // A fatal failure leaves this function only: the test that called it goes on with its own
        // checks.
        ASSERT_EQ(read.KindAt(c.row, c.col), c.kind);
        if (c.kind == SheetCell::Text) EXPECT_EQ(read.Text(c.row, c.col), c.text);
        if (c.kind == SheetCell::Number) {
            const SheetCell* cell = read.Cell(c.row, c.col);
            ASSERT_NE(cell, nullptr);
            // Compared exactly, not within a tolerance: 123456789012.25 needs 14 significant
            // digits in the file, and a writer rounding to fewer fails here.
            EXPECT_EQ(cell->number, c.number);   // every digit
        }
        // Upper case on both sides, so a formula may come back with its function names in another
        // case.
        if (c.kind == SheetCell::Formula) EXPECT_EQ(read.Formula(c.row, c.col).toUpper(), c.text.toUpper());
        // Without the formats 1234.5 would not show as "1.234,50", so the shown text counts only
        // for workbooks.
        if (formatsKept && !c.shown.isEmpty()) EXPECT_EQ(read.Text(c.row, c.col), c.shown);
    }
    // Nothing more than the cases.
    EXPECT_EQ(read.LastRow(), 6);
    EXPECT_EQ(read.LastCol(), 6);
    EXPECT_EQ(read.KindAt(3, 3), SheetCell::Empty);
    EXPECT_EQ(read.KindAt(5, 1), SheetCell::Empty);
    double sum = 0;
    // Holds for both formats: in a workbook the cell is still a formula and must give its value,
    // in a CSV file it is a plain number.
    ASSERT_TRUE(read.NumberAt(4, 1, sum));
    EXPECT_DOUBLE_EQ(sum, 1234.5 + 987654.321);
}

TEST(SpreadsheetFiles, WorkbookRoundTripKeepsCellsAndItalianFormats)
{
    QTemporaryDir dir;
    const SheetData sheet = CaseSheet();
    const QString path = dir.filePath("listino.xlsx");
    QString error;
    ASSERT_TRUE(WriteSheetWorkbook(sheet, path, &error)) << error.toStdString();
    SheetData read;
    ASSERT_TRUE(ReadSheetWorkbook(read, path, &error)) << error.toStdString();
    ExpectSameCells(read, true);
    EXPECT_EQ(read.sheetName, "Listino");
    EXPECT_EQ(read.NumberFormat(2, 1), "#.##0,00");
    EXPECT_EQ(read.NumberFormat(2, 3), "#.##0,0");
}

TEST(SpreadsheetFiles, CsvRoundTripKeepsCells)
{
    QTemporaryDir dir;
    const SheetData sheet = CaseSheet();
    const QString path = dir.filePath("Listino marzo.csv");
    QString error;
    ASSERT_TRUE(WriteSheetCsv(sheet, path, &error)) << error.toStdString();
    SheetData read;
    ASSERT_TRUE(ReadSheetCsv(read, path, &error)) << error.toStdString();
    ExpectSameCells(read, false);
    // The sheet was named "Listino" when written; the name read is the file's, without its
    // extension.
    EXPECT_EQ(read.sheetName, "Listino marzo");

    // What an Italian spreadsheet program reads: semicolons, decimal comma.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    // A separator, a quote, a line break or outer blanks put a field in quotes, with inner quotes
    // doubled. The sheet is six columns wide, so each row has five separators, here three between
    // the four cells and two for the empty ones.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Articolo;\"Piè di pagina; \"\"quoted\"\"\";\"due\nrighe\";\"  spazi  \";;\r\n")));
    // The stored values, not the shown ones: 1234567.891 is displayed as "1.234.567,9" but saved
    // with all its decimals.
    EXPECT_TRUE(text.contains("1234,5;-0,1;1234567,891;42;;\r\n"));
    EXPECT_TRUE(text.contains("988888,821;;;;;\r\n"));
    EXPECT_FALSE(text.contains("Sum"));
}

// A formula is saved to CSV as the value the sheet computes, written as a
// number is (decimal comma, every digit, no thousands separator, not in the
// cell's number format); one the sheet cannot compute as the sheet shows it.
TEST(SpreadsheetFiles, CsvHoldsTheValuesOfFormulas)
{
    SheetControl sheet;
    sheet.SetCellText(1, 1, "Importo");
    sheet.SetCellNumber(2, 1, 1000.25);
    sheet.SetCellNumber(3, 1, 234.5);
    sheet.SetCellNumber(4, 1, -0.5);
    sheet.SetCellFormula(5, 1, "Sum(A2:A4)");
    sheet.SetSelection(5, 1, 5, 1);
    sheet.SetSelectionNumberFormat("#.##0,00");
    // 1000.25 + 234.5 - 0.5 = 1234.25, shown with the thousands point that the file must not have.
    ASSERT_EQ(sheet.CellText(5, 1), "1.234,25");
    sheet.SetCellFormula(5, 2, "A5*2");          // a formula over a formula
    sheet.SetCellFormula(5, 3, "A1+1");          // over a text: no value
    sheet.SetCellFormula(5, 4, "Sum(B1:B3)");    // over empty cells
    ASSERT_EQ(sheet.CellText(5, 3), "#VALORE!");

    QTemporaryDir dir;
    const QString path = dir.filePath("Foglio1.csv");
    QString error;
    ASSERT_TRUE(sheet.WriteFile(path, SheetFileTypeCsv, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The sum over empty cells is written as 0, not as an empty field, and the formula without a
    // value as its error text.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "Importo;;;\r\n"
                                         "1000,25;;;\r\n"
                                         "234,5;;;\r\n"
                                         "-0,5;;;\r\n"
                                         "1234,25;2468,5;#VALORE!;0\r\n"));

    SheetControl read;
    ASSERT_TRUE(read.ReadFile(path));
    EXPECT_EQ(read.Data().KindAt(5, 1), SheetCell::Number);
    double value = 0;
    ASSERT_TRUE(read.Data().NumberAt(5, 2, value));
    // 2468.5 has an exact binary form, so plain equality holds.
    EXPECT_EQ(value, 2468.5);
}

TEST(SpreadsheetFiles, CsvOfOtherProgramsIsRead)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList cells;   // row 1 then row 2, two columns each, as shown
        int numbers;         // how many of them are numbers
    };
    // The separator changes from case to case. "12,50" in quotes is one number, shown as 12,5
    // without a format; in "1.234,5" the point groups thousands; the bytes E0 and EC are not valid
    // UTF-8 where they stand.
    const std::vector<Case> cases = {
        {"comma", "Codice,Prezzo\r\nA1,\"12,50\"\r\n", {"Codice", "Prezzo", "A1", "12,5"}, 1},
        {"tab", "Codice\tPrezzo\nA1\t3\n", {"Codice", "Prezzo", "A1", "3"}, 1},
        {"windows-1252", "Citt\xE0;Importo\nForl\xEC;1.234,5\n", {QString::fromUtf8("Città"), "Importo", QString::fromUtf8("Forlì"), "1234,5"}, 1},
        {"no final line end", "a;b\nc;d", {"a", "b", "c", "d"}, 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("%1.csv").arg(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the buffered bytes before the reader opens the file.
        file.close();
        SheetData read;
        QString error;
        ASSERT_TRUE(ReadSheetCsv(read, path, &error)) << error.toStdString();
        EXPECT_EQ(read.LastRow(), 2);
        EXPECT_EQ(read.LastCol(), 2);
        int numbers = 0;
        // i runs through 1,1 then 1,2 then 2,1 then 2,2.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read.Text(1 + i / 2, 1 + i % 2), c.cells[i]);
            numbers += read.KindAt(1 + i / 2, 1 + i % 2) == SheetCell::Number;
        }
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(SpreadsheetFiles, AFileThatCannotBeReadLeavesTheSheetAsItWas)
{
    QTemporaryDir dir;
    const QString unclosed = dir.filePath("rotto.csv");
    QFile file(unclosed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The quote opened before b is never closed, so the field runs to the end of the file.
    file.write("a;\"b\nc;d\n");
    file.close();
    const QString tooWide = dir.filePath("largo.csv");
    QFile wide(tooWide);
    ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
    // MaxCols separators make MaxCols + 1 fields, with the x one column past the limit.
    wide.write(QByteArray(SheetData::MaxCols, ';') + "x\n");
    wide.close();

    for (const QString& path : {unclosed, tooWide, dir.filePath("manca.csv"), dir.filePath("manca.xlsx")}) {
        SCOPED_TRACE(path.toStdString());
        SheetControl sheet;
        sheet.SetCellText(1, 1, "mio");
        sheet.SetSheetName("Mio");
        QString error;
        // Both the cells and the sheet's name must survive, whether the file is malformed or does
        // not exist.
        EXPECT_FALSE(sheet.ReadFile(path, nullptr, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(sheet.CellText(1, 1), "mio");
        EXPECT_EQ(sheet.SheetName(), "Mio");
    }
}

TEST(SpreadsheetFiles, SavingReplacesAFileOnlyWhenTheNewOneIsWhole)
{
    // Shared by both types: the count at the end is foglio.xlsx and foglio.csv, the two folders
    // being left out by the files filter.
    QTemporaryDir dir;
    SheetControl sheet;
    sheet.SetCellText(1, 1, "nuovo");
    for (int type : {SheetFileTypeWorkbook, SheetFileTypeCsv}) {
        SCOPED_TRACE(type);
        const QString ext = type == SheetFileTypeCsv ? ".csv" : ".xlsx";
        // A file of that name that is a folder cannot be replaced: it stays,
        // and no partial file is left beside it.
        const QString blocked = dir.filePath("cartella" + ext);
        ASSERT_TRUE(QDir().mkpath(blocked));
        QString error;
        EXPECT_FALSE(sheet.WriteFile(blocked, type, &error));
        EXPECT_TRUE(QFileInfo(blocked).isDir());

        // A file saved over an older one: one file, the new content.
        const QString path = dir.filePath("foglio" + ext);
        SheetControl older;
        older.SetCellText(1, 1, "vecchio");
        // Puts an older file under the name, so that the next save has something to replace.
        ASSERT_TRUE(older.WriteFile(path, type));
        ASSERT_TRUE(sheet.WriteFile(path, type, &error)) << error.toStdString();
        SheetControl read;
        int readType = 0;
        ASSERT_TRUE(read.ReadFile(path, &readType));
        EXPECT_EQ(readType, type);
        EXPECT_EQ(read.CellText(1, 1), "nuovo");
    }
    // Only what was saved is in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
