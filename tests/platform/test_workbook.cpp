// The sheet written as an .xlsx workbook and read back.
#include <gtest/gtest.h>

#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"
#include "platform/WholeFile.h"
#include "platform/WorkbookLibrary.h"
#include "platform/ZipLibrary.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>
#include <unistd.h>
#include <zip.h>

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

// The library writes its workbook to a name it opens again by path: the
// name it is handed lies outside the target's folder, in a folder of this
// process's own (mode 0700), and reaches the file made there whatever is
// put under its name. A link to a file outside put under that name as the
// library opens it: nothing outside is written, the workbook is saved.
TEST(Workbook, TheNameTheLibraryWritesIsTheProgramsOwn)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("workbook-own-name"));
    const QString canary = folder + "fuori.txt";
    {
        QFile f(canary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fuori");
    }
    QString handed, made;
    QFile::Permissions privateRights;
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        if (QByteArray(step) != "writer") return;
        handed = path;
        made = QFileInfo(path).symLinkTarget();  // the file the descriptor names
        privateRights = QFileInfo(QFileInfo(made).absolutePath()).permissions();
        // Whatever stands under the file's name is replaced by a link out.
        QFile::remove(made);
        QFile::link(canary, made);
    });
    const QString target = folder + "dati/Temp/Foglio1.xlsx";
    ASSERT_TRUE(QDir().mkpath(folder + "dati/Temp"));
    QString error;
    const bool written = WriteSheetWorkbook(SampleSheet(), target, &error);
    SetWholeFileStepHook({});
    EXPECT_TRUE(written) << error.toStdString();
    ASSERT_FALSE(handed.isEmpty());
    EXPECT_FALSE(made.startsWith(folder + "dati/")) << made.toStdString();
    // A file of the process's memory: no name on any disk, nothing left
    // after a crash. Where the system has none, a file of a private folder.
    if (!made.startsWith("/memfd:")) {
        EXPECT_EQ(privateRights & QFile::Permissions(0x0077), QFile::Permissions()) << made.toStdString();
        EXPECT_TRUE(privateRights & QFile::WriteOwner);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(made).absolutePath())) << "the private folder is removed";
    }
    QFile outside(canary);
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "fuori");
    SheetData back;
    ASSERT_TRUE(ReadSheetWorkbook(back, target, &error)) << error.toStdString();
    EXPECT_EQ(back.Text(1, 1), "Articolo");
    EXPECT_EQ(QDir(folder + "dati/Temp").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Foglio1.xlsx"});
}

namespace {

// The numbers of a workbook as a second reader, openpyxl, sees them (cached
// values of the formulas): "B2" -> 1234.56, and "width", "height", "left"
// for column A, row 1 and the left page margin. Records a failure and
// answers nothing when openpyxl is missing or refuses the file.
std::map<QString, double> OpenpyxlNumbers(const QString& path)
{
    static const char* kScript = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = book.worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
            print("%s=%r" % (c.coordinate, float(c.value)))
print("width=%r" % ws.column_dimensions["A"].width)
print("height=%r" % ws.row_dimensions[1].height)
print("left=%r" % ws.page_margins.left)
)";
    // Debian's own interpreter first: the one python3-openpyxl installs into.
    QString python;
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import openpyxl"});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty()) {
        ADD_FAILURE() << "openpyxl is missing: Debian package python3-openpyxl (scripts/deps.sh installs it)";
        return {};
    }
    QProcess reader;
    reader.start(python, {"-c", kScript, path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl refuses " << path.toStdString() << ":\n"
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    std::map<QString, double> numbers;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString name = line.section('=', 0, 0);
        bool ok = false;
        const double value = line.section('=', 1).toDouble(&ok);
        EXPECT_TRUE(ok) << line.toStdString();
        numbers[name] = value;
    }
    return numbers;
}

}  // namespace

// A workbook written on an Italian desktop, where the C library's locale
// prints 0.5 as "0,5": every number of the file keeps the decimal point, so
// the program and another reader (openpyxl) read back the same numbers.
TEST(Workbook, OnAnItalianDesktopTheNumbersKeepTheDecimalPoint)
{
    const QString path = QString::fromStdString(testsupport::FreshFolder("workbook-italian")) + "Foglio1.xlsx";
    SheetData sheet;
    sheet.SetText(1, 1, "Articolo");
    sheet.SetText(1, 2, "Importo");
    const std::vector<double> amounts{1234.56, -0.75, 0.001, 1e-7, 98765432.1};
    for (int i = 0; i < int(amounts.size()); ++i) {
        sheet.SetText(i + 2, 1, QStringLiteral("Riga %1").arg(i + 1));
        sheet.SetNumber(i + 2, 2, amounts[std::size_t(i)]);
    }
    const int sumRow = int(amounts.size()) + 2;
    sheet.SetFormula(sumRow, 2, QStringLiteral("Sum(B2:B%1)").arg(sumRow - 1));
    double sum = 0;
    ASSERT_TRUE(sheet.NumberAt(sumRow, 2, sum));
    SheetFont font;
    font.name = "Arial";
    font.size = 10.5;
    sheet.SetFont({2, 2, sumRow, 2}, font);
    sheet.SetNumberFormat({2, 2, sumRow, 2}, "#.##0,00");
    sheet.SetColWidth(1, 1, 2000);  // 19 characters and a fraction
    sheet.SetRowHeight(1, 1, 250);  // 12,5 points

    {
        testsupport::ItalianCLocale italian;
        ASSERT_TRUE(italian.active());
        QString error;
        ASSERT_TRUE(WriteSheetWorkbook(sheet, path, &error)) << error.toStdString();
    }

    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/styles.xml"}) {
        const std::string xml = Unzip({"-p", path, part}).toStdString();
        ASSERT_FALSE(xml.empty()) << part;
        EXPECT_EQ(testsupport::DecimalCommaNumbers(xml), std::vector<std::string>{}) << part;
    }
    const QString sheetXml = Unzip({"-p", path, "xl/worksheets/sheet1.xml"});
    EXPECT_TRUE(sheetXml.contains("<v>1234.56</v>")) << sheetXml.toStdString();
    EXPECT_TRUE(sheetXml.contains("<pageMargins left=\"0.7\"")) << sheetXml.toStdString();
    EXPECT_TRUE(sheetXml.contains("ht=\"12.5\"")) << sheetXml.toStdString();
    EXPECT_TRUE(Unzip({"-p", path, "xl/styles.xml"}).contains("<sz val=\"10.5\"/>"));

    // The program's own reader, under the Italian desktop as well.
    SheetData read;
    {
        testsupport::ItalianCLocale italian;
        QString error;
        ASSERT_TRUE(ReadSheetWorkbook(read, path, &error)) << error.toStdString();
    }
    for (int i = 0; i < int(amounts.size()); ++i) {
        double value = 0;
        ASSERT_TRUE(read.NumberAt(i + 2, 2, value)) << "row " << i + 2;
        EXPECT_EQ(value, amounts[std::size_t(i)]) << "row " << i + 2;
    }
    double readSum = 0;
    ASSERT_TRUE(read.NumberAt(sumRow, 2, readSum));
    EXPECT_EQ(readSum, sum);
    EXPECT_EQ(read.Text(2, 2), "1.234,56");
    EXPECT_EQ(read.RowHeight(1), 250);
    EXPECT_NEAR(read.ColWidth(1), 2000, 15);
    EXPECT_EQ(read.EffectiveFont(2, 2).size, 10.5);

    // openpyxl reads the same numbers.
    const std::map<QString, double> numbers = OpenpyxlNumbers(path);
    ASSERT_FALSE(numbers.empty());
    for (int i = 0; i < int(amounts.size()); ++i) {
        const QString cell = QStringLiteral("B%1").arg(i + 2);
        ASSERT_TRUE(numbers.count(cell)) << cell.toStdString();
        EXPECT_EQ(numbers.at(cell), amounts[std::size_t(i)]) << cell.toStdString();
    }
    const QString sumCell = QStringLiteral("B%1").arg(sumRow);
    ASSERT_TRUE(numbers.count(sumCell));
    EXPECT_EQ(numbers.at(sumCell), sum);
    EXPECT_EQ(numbers.size(), amounts.size() + 4);  // the amounts, the sum, width, height, margin
    EXPECT_EQ(numbers.at("height"), 12.5);
    EXPECT_NEAR(numbers.at("width"), 2000 / 15.0 / 7.0, 0.2);
    EXPECT_EQ(numbers.at("left"), 0.7);
}

// A workbook this program wrote on an Italian desktop before its numbers were
// kept in "C" holds decimal commas: the program reads its numbers back.
TEST(Workbook, AnEarlierWorkbookWithDecimalCommasKeepsItsNumbers)
{
    const std::string folder = testsupport::FreshFolder("workbook-commas");
    const QString path = QString::fromStdString(folder) + "vecchio.xlsx";
    SheetData sheet;
    sheet.SetText(1, 1, "Importo");
    sheet.SetNumber(2, 1, 1234.56);
    sheet.SetNumber(3, 1, -0.75);
    sheet.SetRowHeight(1, 1, 250);
    ASSERT_TRUE(WriteSheetWorkbook(sheet, path));

    // The sheet's XML as the earlier program wrote it.
    const QString unpacked = QString::fromStdString(folder) + "parts";
    QProcess unzip;
    unzip.start("unzip", {"-q", path, "-d", unpacked});
    ASSERT_TRUE(unzip.waitForFinished(30000) && unzip.exitCode() == 0);
    const QString sheetPath = unpacked + "/xl/worksheets/sheet1.xml";
    QFile part(sheetPath);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    QByteArray xml = part.readAll();
    part.close();
    ASSERT_TRUE(xml.contains("<v>1234.56</v>") && xml.contains("ht=\"12.5\""));
    xml.replace("<v>1234.56</v>", "<v>1234,56</v>").replace("<v>-0.75</v>", "<v>-0,75</v>");
    xml.replace("ht=\"12.5\"", "ht=\"12,5\"");
    ASSERT_TRUE(part.open(QIODevice::WriteOnly | QIODevice::Truncate));
    part.write(xml);
    part.close();
    const QString commas = QString::fromStdString(folder) + "virgole.xlsx";
    QProcess zip;
    zip.setWorkingDirectory(unpacked);
    zip.start("zip", {"-q", "-r", "-X", commas, "."});
    ASSERT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0);

    SheetData read;
    QString error;
    ASSERT_TRUE(ReadSheetWorkbook(read, commas, &error)) << error.toStdString();
    double value = 0;
    ASSERT_TRUE(read.NumberAt(2, 1, value));
    EXPECT_EQ(value, 1234.56);
    ASSERT_TRUE(read.NumberAt(3, 1, value));
    EXPECT_EQ(value, -0.75);
    EXPECT_EQ(read.RowHeight(1), 250);
    EXPECT_EQ(read.Text(1, 1), "Importo");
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

namespace {

// A formula of `levels` nested parentheses around 1.
QString NestedFormula(int levels)
{
    return QString(levels, u'(') + u'1' + QString(levels, u')');
}

// A workbook of one sheet made by hand, as another program may write it:
// the workbook part and the sheet's XML, nothing else.
void WriteHandMadeWorkbook(const QString& path, const QString& sheetXml)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    auto add = [&](const char* name, const QByteArray& text) {
        auto* copy = static_cast<char*>(std::malloc(size_t(text.size())));
        std::memcpy(copy, text.constData(), size_t(text.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(text.size()), 1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_OVERWRITE), 0);
    };
    add("xl/workbook.xml", "<workbook><sheets><sheet name=\"Foglio1\"/></sheets></workbook>");
    add("xl/worksheets/sheet1.xml", sheetXml.toUtf8());
    ASSERT_EQ(zip_close(zip), 0);
}

}  // namespace

// A cell nested past any sheet a person writes (60,000 parentheses), read
// from a CSV file and from a workbook: the cell shows the sheet's error
// value, its neighbours their values, and nothing overflows; a formula as
// deep as people write still computes. The sheet does not save such a cell
// in a workbook (the formula it cannot compute would go as its text, and the
// text is longer than a workbook's text holds): the save is refused naming
// the cell, and the workbook read is one that holds the formula as such.
TEST(Workbook, AFormulaNestedTooDeepIsAnErrorOfItsCell)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("workbook-deep"));
    SheetData written;
    written.SetFormula(1, 1, NestedFormula(60000));
    written.SetFormula(2, 1, "-" + NestedFormula(60) + "*2");
    written.SetNumber(3, 1, 4);
    QString why;
    EXPECT_FALSE(WriteSheetWorkbook(written, folder + "profonda.xlsx", &why));
    EXPECT_TRUE(why.contains("la formula della cella A1, che il foglio non calcola")) << why.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    ASSERT_NO_FATAL_FAILURE(WriteHandMadeWorkbook(
        folder + "profonda.xlsx",
        "<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><f>" + NestedFormula(60000) + "</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>-" + NestedFormula(60) + "*2</f><v>-2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>4</v></c></row>"
        "</sheetData></worksheet>"));
    {
        QFile csv(folder + "profonda.csv");
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(("=" + NestedFormula(60000) + ";=-" + NestedFormula(60) + "*2;4\r\n").toUtf8());
    }
    SheetData fromWorkbook, fromCsv;
    ASSERT_TRUE(ReadSheetWorkbook(fromWorkbook, folder + "profonda.xlsx"));
    ASSERT_TRUE(ReadSheetCsv(fromCsv, folder + "profonda.csv"));
    for (const auto& [sheet, deep, usual, plain] :
         {std::tuple{&fromWorkbook, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}},
          std::tuple{&fromCsv, std::pair{1, 1}, std::pair{1, 2}, std::pair{1, 3}}}) {
        EXPECT_EQ(sheet->Text(deep.first, deep.second), "#VALORE!");
        EXPECT_EQ(sheet->Formula(deep.first, deep.second).size(), 120001);
        EXPECT_EQ(sheet->Text(usual.first, usual.second), "-2");
        EXPECT_EQ(sheet->Text(plain.first, plain.second), "4");
    }
}

// libxlsxwriter and libzip are loaded at their first call. Where one cannot
// be loaded, the write and the read fail naming why, the file in place and
// the sheet stay as they were, and nothing crashes. Each case runs in a
// process of its own (a death test re-executes the test program), since a
// process loads each library at most once.
TEST(Workbook, AMissingLibraryIsToldAndLeavesEverythingAsItWas)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = QString::fromStdString(testsupport::FreshFolder("workbook-missing"));
    const QString path = folder + "Foglio1.xlsx";
    // Written without the libraries: the child runs this again before its
    // case, and must not load them here.
    const QByteArray before("PK\x03\x04 una cartella di lavoro di prima");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(before), before.size());
    file.close();

    const struct {
        const char* what;
        void (*name)(const char*);
        const char* missing;
        bool write;
    } cases[] = {
        {"writer", SetWorkbookLibraryFile, "libxlsxwriter-assente.so.4", true},
        {"zip", SetZipLibraryFile, "libzip-assente.so.4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.name(c.missing);
                QString error;
                bool done = false;
                SheetData sheet;
                sheet.SetText(1, 1, "Intatto");
                if (c.write) {
                    SheetData other;
                    other.SetText(1, 1, "Nuovo");
                    done = WriteSheetWorkbook(other, path, &error);
                } else {
                    done = ReadSheetWorkbook(sheet, path, &error);
                }
                QFile after(path);
                const bool same = after.open(QIODevice::ReadOnly) && after.readAll() == before;
                const bool told = error.contains(QStringLiteral("non è disponibile")) &&
                                  error.contains(QLatin1String(c.missing)) && error.contains(path);
                std::fprintf(stderr, "done %d same %d sheet %s told %d: %s\n", done, same,
                             sheet.Text(1, 1).toUtf8().constData(), told, error.toUtf8().constData());
                std::fflush(stderr);
                _exit(!done && same && sheet.Text(1, 1) == "Intatto" && told ? 0 : 1);
            },
            testing::ExitedWithCode(0), "done 0 same 1 sheet Intatto told 1");
    }
}

namespace {

// The cells of a written worksheet as the file holds them, by reference
// ("B2"): its type attribute, its formula if it has one and its value, a
// shared text's ("s") or an inline text's taken from where the file keeps it.
struct StoredCell {
    QString type;
    bool hasFormula = false;
    QString formula;
    QString value;
};

std::map<QString, StoredCell> StoredCells(const QString& sheetXml, const QString& sharedXml)
{
    QStringList shared;
    {
        QXmlStreamReader r(sharedXml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"si") shared << QString();
            else if (r.isStartElement() && r.name() == u"t" && !shared.isEmpty()) shared.last() += r.readElementText();
        }
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    }
    std::map<QString, StoredCell> cells;
    QXmlStreamReader r(sheetXml);
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == u"c") {
            ref = r.attributes().value(QLatin1String("r")).toString();
            cells[ref].type = r.attributes().value(QLatin1String("t")).toString();
        } else if (r.name() == u"f") {
            cells[ref].hasFormula = true;
            cells[ref].formula = r.readElementText();
        } else if (r.name() == u"v") {
            cells[ref].value = r.readElementText();
            if (cells[ref].type == u"s") {
                const int index = cells[ref].value.toInt();
                cells[ref].value = index >= 0 && index < shared.size() ? shared[index] : QStringLiteral("?");
            }
        } else if (r.name() == u"t") {
            cells[ref].value += r.readElementText();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return cells;
}

}  // namespace

// Formulas as an Italian user writes them. What the sheet computes is stored
// as a formula in the file's notation with its value. What it shows as
// "#VALORE!" is no formula of the file, which a reader would compute its own
// way (MEDIA is no function there, "1,22" two arguments, a stored value 0):
// it is a text cell holding the formula as typed, so no reader makes a
// number of it. Read back by the program, each is the formula typed again
// and shows what the sheet showed.
TEST(Workbook, AFormulaTheSheetCannotComputeIsNotStoredAsANumber)
{
    SheetData sheet;
    sheet.SetNumber(2, 5, 100);
    sheet.SetNumber(2, 6, 30);
    struct Case {
        const char* ref;
        int col;
        const char* typed;
        const char* formula;  // the file's formula, none for a text cell
        const char* value;    // its value, a text cell's text
    };
    const std::vector<Case> cases = {
        {"G2", 7, "=ARROTONDA(F2/3;2)", "", "=ARROTONDA(F2/3;2)"},
        {"H2", 8, "=E2*1,22", "", "=E2*1,22"},
        {"I2", 9, "=MEDIA(E2:F2)", "", "=MEDIA(E2:F2)"},
        {"J2", 10, "=se(E2>0;\"sì; no\";0)", "", "=se(E2>0;\"sì; no\";0)"},
        {"K2", 11, "=E2/0", "", "=E2/0"},
        {"L2", 12, "=SOMMA(G2:K2)", "", "=SOMMA(G2:K2)"},
        {"M2", 13, "=somma (E2;F2)", "SUM(E2,F2)", "130"},
        {"N2", 14, "=E2*1.22+F2/4", "E2*1.22+F2/4", "129.5"},
        {"O2", 15, "=MAX(E2;F2)", "", "=MAX(E2;F2)"},
        {"P2", 16, "=G2+1", "", "=G2+1"},
    };
    for (const Case& c : cases) sheet.SetEntry(2, c.col, QString::fromUtf8(c.typed));
    const QString path = QString::fromStdString(testsupport::FreshFolder("workbook-errors")) + "errori.xlsx";
    QString error;
    ASSERT_TRUE(WriteSheetWorkbook(sheet, path, &error)) << error.toStdString();

    const std::map<QString, StoredCell> cells = StoredCells(Unzip({"-p", path, "xl/worksheets/sheet1.xml"}),
                                                            Unzip({"-p", path, "xl/sharedStrings.xml"}));
    SheetData read;
    ASSERT_TRUE(ReadSheetWorkbook(read, path, &error)) << error.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(cells.count(c.ref));
        const StoredCell& cell = cells.at(c.ref);
        const bool computed = *c.formula != 0;
        if (!computed) EXPECT_EQ(sheet.Text(2, c.col), "#VALORE!");
        EXPECT_EQ(cell.hasFormula, computed);
        EXPECT_EQ(cell.formula, QString::fromUtf8(c.formula));
        EXPECT_EQ(cell.value, QString::fromUtf8(c.value));
        if (computed)
            EXPECT_EQ(cell.type, "");
        else
            EXPECT_TRUE(cell.type == "s" || cell.type == "inlineStr") << cell.type.toStdString();
        EXPECT_EQ(read.KindAt(2, c.col), SheetCell::Formula);
        EXPECT_EQ(read.Text(2, c.col), sheet.Text(2, c.col));
        if (!computed) EXPECT_EQ(read.Entry(2, c.col), QString::fromUtf8(c.typed));
    }
}
