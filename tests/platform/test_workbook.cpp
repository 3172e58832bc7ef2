// The sheet written as an .xlsx workbook and read back.
#include <gtest/gtest.h>

#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QString Unzip(const QStringList& args)
{
    QProcess unzip;
    unzip.start("unzip", args);
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

SheetData SampleSheet()
{
    SheetData s;
    s.sheetName = "Movimenti";
    s.SetText(1, 1, "Articolo");
    s.SetText(1, 2, "Importo");
    s.SetText(2, 1, QString::fromUtf8("Caffè & latte <bio>"));
    s.SetNumber(2, 2, 1234.5);
    s.SetText(3, 1, "Zucchero");
    s.SetNumber(3, 2, 10.25);
    s.SetFormula(4, 2, "Sum(B2:B3)");
    s.SetNumberFormat({2, 2, 4, 2}, "#.##0,00");
    SheetFont bold;
    bold.name = "Arial";
    bold.size = 10;
    bold.bold = true;
    s.SetFont({1, 1, 1, 2}, bold);
    s.SetFill({1, 1, 1, 2}, QColor(255, 255, 0));
    s.SetAlignment({1, 2, 1, 2}, HAlignRight, false, VAlignCenter, 0);
    s.SetBorders({4, 2, 4, 2}, BorderUnchanged, BorderUnchanged, BorderDouble, BorderUnchanged);
    s.SetColWidth(1, 1, 3000);
    s.SetRowHeight(1, 1, 400);
    s.printHeader = "&A";
    s.printFooter = "Pag. &P";
    s.landscape = true;
    return s;
}

TEST(Workbook, WrittenFileIsAnXlsxWithTheValues)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("workbook"));
    const QString path = folder + "Foglio1.xlsx";
    QString error;
    ASSERT_TRUE(WriteSheetWorkbook(SampleSheet(), path, &error)) << error.toStdString();

    const QString listing = Unzip({"-l", path});
    EXPECT_TRUE(listing.contains("xl/worksheets/sheet1.xml")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("xl/workbook.xml"));
    EXPECT_TRUE(listing.contains("[Content_Types].xml"));

    const QString sheetXml = Unzip({"-p", path, "xl/worksheets/sheet1.xml"});
    EXPECT_TRUE(sheetXml.contains("<v>1234.5</v>")) << sheetXml.toStdString();
    EXPECT_TRUE(sheetXml.contains("<f>SUM(B2:B3)</f><v>1244.75</v>"));
    EXPECT_TRUE(sheetXml.contains("orientation=\"landscape\""));
    EXPECT_TRUE(sheetXml.contains("<oddHeader>&amp;A</oddHeader>"));
    const QString strings = Unzip({"-p", path, "xl/sharedStrings.xml"});
    EXPECT_TRUE(strings.contains("Articolo"));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("Caffè &amp; latte &lt;bio&gt;")));
    const QString workbook = Unzip({"-p", path, "xl/workbook.xml"});
    EXPECT_TRUE(workbook.contains("name=\"Movimenti\""));
    const QString styles = Unzip({"-p", path, "xl/styles.xml"});
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\""));
    // Nothing but the workbook is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Foglio1.xlsx"});
}

TEST(Workbook, ReadBackGivesTheSameSheet)
{
    const QString path = QString::fromStdString(testsupport::FreshFolder("workbook-read")) + "giro.xlsx";
    const SheetData original = SampleSheet();
    ASSERT_TRUE(WriteSheetWorkbook(original, path));
    SheetData read;
    QString error;
    ASSERT_TRUE(ReadSheetWorkbook(read, path, &error)) << error.toStdString();
    EXPECT_EQ(read.sheetName, "Movimenti");
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(read.Text(r, c), original.Text(r, c)) << r << "," << c;
    EXPECT_EQ(read.Text(2, 2), "1.234,50");
    EXPECT_EQ(read.Formula(4, 2), "SUM(B2:B3)");
    EXPECT_EQ(read.Text(4, 2), "1.244,75");
    EXPECT_TRUE(read.EffectiveFont(1, 1).bold);
    EXPECT_EQ(read.Format(1, 1).fill, QColor(255, 255, 0));
    EXPECT_EQ(read.Format(1, 2).hAlign, HAlignRight);
    EXPECT_EQ(read.Format(4, 2).border[2], BorderDouble);
    EXPECT_NEAR(read.ColWidth(1), 3000, 15);
    EXPECT_EQ(read.RowHeight(1), 400);
    EXPECT_TRUE(read.landscape);
    EXPECT_EQ(read.printFooter, "Pag. &P");
}

TEST(Workbook, FailuresLeaveEverythingAsItWas)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("workbook-fail"));
    QString error;
    EXPECT_FALSE(WriteSheetWorkbook(SampleSheet(), folder + "manca/Foglio1.xlsx", &error));
    EXPECT_FALSE(error.isEmpty());

    // A file that is not a workbook: the sheet keeps its content.
    QFile junk(folder + "rotto.xlsx");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("non un file zip");
    junk.close();
    SheetData sheet = SampleSheet();
    EXPECT_FALSE(ReadSheetWorkbook(sheet, folder + "rotto.xlsx", &error));
    EXPECT_EQ(sheet.Text(1, 1), "Articolo");
    EXPECT_FALSE(ReadSheetWorkbook(sheet, folder + "assente.xlsx"));

    // A read-only target folder: the older file stays whole.
    const QString older = folder + "vecchio.xlsx";
    ASSERT_TRUE(WriteSheetWorkbook(SampleSheet(), older));
    const QByteArray before = [&] { QFile f(older); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    SheetData other;
    other.SetText(1, 1, "nuovo");
    const bool written = WriteSheetWorkbook(other, older);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written) {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

TEST(Workbook, WorksheetNamesAreMadeAcceptable)
{
    EXPECT_EQ(WorksheetName("Foglio1"), "Foglio1");
    EXPECT_EQ(WorksheetName("a/b\\c:d*e?f[g]"), "a_b_c_d_e_f_g_");
    EXPECT_EQ(WorksheetName("  "), "Foglio1");
    EXPECT_EQ(WorksheetName("'citato'"), "citato");
    EXPECT_EQ(WorksheetName(QString(40, 'x')).size(), 31);

    // Such a name still gives a workbook.
    SheetData s;
    s.sheetName = "../../etc/passwd: [prova]";
    s.SetText(1, 1, "x");
    const QString path = QString::fromStdString(testsupport::FreshFolder("workbook-name")) + "n.xlsx";
    ASSERT_TRUE(WriteSheetWorkbook(s, path));
    SheetData read;
    ASSERT_TRUE(ReadSheetWorkbook(read, path));
    EXPECT_EQ(read.sheetName, ".._.._etc_passwd_ _prova_");
}

} // namespace
