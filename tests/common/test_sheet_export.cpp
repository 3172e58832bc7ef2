// Export of the spreadsheet window to the outside program, and AutoSum.
#include <gtest/gtest.h>

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SheetExport.h"
#include "platform/SheetControl.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Stands in for the spreadsheet window and records what was done to it.
class FakeSheetWindow : public SheetWindowHost {
public:
    SheetControl* Sheet() override { return &sheet; }
    QString SheetNameText() const override { return name; }
    void LoadHidden() override { calls << "hidden"; }
    void ShowRestored() override { calls << "restored"; }
    void Unload() override { calls << "unload"; }

    SheetControl sheet;
    QString name = "Foglio1";
    QStringList calls;
};

class SheetExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFolder = QString::fromStdString(testsupport::FreshFolder("sheet-export"));
        QDir(DataFolder).mkpath("Temp");
        ExcelProgramPath = "/opt/calc/bin/calc";
        SetSheetWindowProvider([this] { return &window; });
        SetSpreadsheetLauncher([this](const QString& program, const QString& file) {
            launched << program + "|" + file;
            return launchWorks;
        });
        window.sheet.SetCellText(1, 1, "Articolo");
        window.sheet.SetCellNumber(2, 1, 12.5);
    }
    void TearDown() override
    {
        SetSheetWindowProvider({});
        SetSpreadsheetLauncher({});
        ExcelProgramPath.clear();
    }
    QString SheetXml(const QString& path)
    {
        QProcess unzip;
        unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
        unzip.waitForFinished(30000);
        return QString::fromUtf8(unzip.readAllStandardOutput());
    }

    FakeSheetWindow window;
    QStringList launched;
    bool launchWorks = true;
    ScriptedMessages messages;
};

TEST_F(SheetExport, ListExportWritesFoglio1StartsTheProgramAndUnloads)
{
    LoadSheetForm();
    EXPECT_EQ(window.calls, QStringList{"hidden"});
    ExportSheetToExcel();
    const QString file = DataFolder + "Temp/Foglio1.xlsx";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(SheetXml(file).contains("<v>12.5</v>"));
    EXPECT_EQ(launched, QStringList{"/opt/calc/bin/calc|" + file});
    EXPECT_EQ(window.calls, (QStringList{"hidden", "unload"}));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(SheetExport, ListExportFallsBackToTheWindow)
{
    // The program does not start: the file stays, the window shows the list
    // and the operator is told where the file is.
    launchWorks = false;
    ExportSheetToExcel();
    EXPECT_TRUE(QFile::exists(DataFolder + "Temp/Foglio1.xlsx"));
    EXPECT_EQ(window.calls, QStringList{"restored"});
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, SpreadsheetNotOpenedMessage(DataFolder + "Temp/Foglio1.xlsx", ExcelProgramPath));
    EXPECT_EQ(messages.Last().style, MsgWarning);
    messages.Clear();

    // The file cannot be written: the program is not started.
    launched.clear();
    window.calls.clear();
    launchWorks = true;
    DataFolder = "/proc/nessuna/";
    ExportSheetToExcel();
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(window.calls, QStringList{"restored"});
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(SheetExport, NoConfiguredProgramUsesTheDesktopOpener)
{
    ExcelProgramPath = "  ";
    ExportSheetToExcel();
    EXPECT_EQ(launched, QStringList{"|" + DataFolder + "Temp/Foglio1.xlsx"});
}

TEST_F(SheetExport, NamedExportUsesTheSheetNameAndKeepsTheWindow)
{
    window.name = "  Listino  prezzi 2024 ";
    ExportNamedSheetToExcel();
    const QString file = DataFolder + "Temp/Listino__prezzi_2024.xlsx";
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(launched, QStringList{"/opt/calc/bin/calc|" + file});
    EXPECT_TRUE(window.calls.isEmpty());

    // Nothing opens it: said, with the file's place.
    launched.clear();
    launchWorks = false;
    ExportNamedSheetToExcel();
    EXPECT_EQ(launched, QStringList{"/opt/calc/bin/calc|" + file});
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, SpreadsheetNotOpenedMessage(file, ExcelProgramPath));
    messages.Clear();
    launchWorks = true;

    // A name that cannot be written is reported, and no older file is opened.
    launched.clear();
    DataFolder = "/proc/nessuna/";
    ExportNamedSheetToExcel();
    EXPECT_TRUE(launched.isEmpty());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.startsWith("Impossibile scrivere il file "));
    EXPECT_EQ(messages.Last().style, 48);
}

// What the operator reads when nothing opens a written workbook: the file,
// and where the program is set, for the desktop's program and for a
// configured one.
TEST_F(SheetExport, TheMessageWhenNothingOpensTheFile)
{
    const QString file = DataFolder + "Temp/Foglio1.xlsx";
    EXPECT_EQ(SpreadsheetNotOpenedMessage(file, " "),
              "Il foglio è stato scritto nel file " + file +
                  ", ma nessun programma lo apre: sul sistema non è impostato un programma per i fogli "
                  "elettronici. Indicarne uno in \"Percorso completo del programma Excel.exe\" in \"Parametri "
                  "gestione\" (menu Varie, voce \"Parametri\"), scheda \"Excel\", oppure impostare un programma "
                  "predefinito del sistema per i file .xlsx.");
    EXPECT_EQ(SpreadsheetNotOpenedMessage(file, " /opt/calc/bin/calc "),
              "Il foglio è stato scritto nel file " + file +
                  ", ma non è stato possibile avviare il programma /opt/calc/bin/calc che deve aprirlo. Controllare "
                  "il programma indicato in \"Percorso completo del programma Excel.exe\" in \"Parametri "
                  "gestione\" (menu Varie, voce \"Parametri\"), scheda \"Excel\".");
}

// The platform's own launcher: a configured program that is not there, or
// no program on the desktop (no xdg-mime to name one on the PATH), starts
// nothing and the operator is told.
TEST_F(SheetExport, ThePlatformLauncherSaysWhenNothingStarts)
{
    SetSpreadsheetLauncher({});
    QTemporaryDir empty;
    struct PathBack {
        QByteArray saved = qgetenv("PATH");
        ~PathBack() { qputenv("PATH", saved); }
    } pathBack;
    qputenv("PATH", QFile::encodeName(empty.path()));
    const QString file = DataFolder + "Temp/Foglio1.xlsx";
    for (const QString& program : {QStringLiteral("/opt/nessuno/calc"), QStringLiteral("nessuncalc --view"),
                                   QString()}) {
        SCOPED_TRACE(program.toStdString());
        ExcelProgramPath = program;
        messages.Clear();
        window.calls.clear();
        ExportSheetToExcel();
        EXPECT_EQ(window.calls, QStringList{"restored"});
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text, SpreadsheetNotOpenedMessage(file, program));
    }
}

TEST_F(SheetExport, SheetNamesNeverLeaveTheTempFolder)
{
    const std::pair<const char*, const char*> names[] = {
        {"Foglio1", "Foglio1.xlsx"}, {" a b ", "a_b.xlsx"}, {"", ".xlsx"},
        {"../../etc/passwd", ".._.._etc_passwd.xlsx"}, {"..\\win", ".._win.xlsx"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.xlsx"}, {"riga\nnuova", "riga_nuova.xlsx"},
    };
    for (const auto& [name, file] : names) {
        EXPECT_EQ(SheetExportFileName(name), file) << name;
        EXPECT_EQ(NamedSheetExportPath(name), DataFolder + "Temp/" + file);
    }
    EXPECT_LE(SheetExportFileName(QString(300, QChar(0xE8))).toUtf8().size(), 255);

    window.name = "../fuori";
    ExportNamedSheetToExcel();
    EXPECT_TRUE(QFile::exists(DataFolder + "Temp/.._fuori.xlsx"));
    EXPECT_FALSE(QFile::exists(DataFolder + "fuori.xlsx"));
}

TEST_F(SheetExport, AutoSumAfterARowOrAColumn)
{
    SheetControl& s = window.sheet;
    s.ClearSheet();
    for (int i = 1; i <= 5; ++i) {
        s.SetCellNumber(i, 1, i);       // A1:A5
        s.SetCellNumber(1, i + 1, 10);  // B1:F1
    }
    s.SetCellText(6, 1, "sovrascritto");
    s.SetSelection(1, 1, 5, 1);
    AutoSumSelection();
    EXPECT_EQ(s.CellFormula(6, 1), "Sum(A1:A5)");
    EXPECT_EQ(s.CellText(6, 1), "15");

    s.SetSelection(1, 2, 1, 6);
    AutoSumSelection(s);
    EXPECT_EQ(s.CellFormula(1, 7), "Sum(B1:F1)");
    EXPECT_EQ(s.CellText(1, 7), "50");

    // A single cell or a block writes nothing.
    const auto before = s.Data().Cells().size();
    s.SetSelection(3, 3, 3, 3);
    AutoSumSelection(s);
    s.SetSelection(1, 1, 2, 2);
    AutoSumSelection(s);
    EXPECT_EQ(s.Data().Cells().size(), before);
    // At the edge of the sheet there is no cell to write into.
    s.SetSelection(1, SheetData::MaxCols - 1, 1, SheetData::MaxCols);
    AutoSumSelection(s);
    EXPECT_EQ(s.Data().Cells().size(), before);
}

} // namespace
