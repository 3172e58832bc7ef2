// The spreadsheet window "Foglio" opened from its menu key and driven as the
// operator does; the list copies of other windows landing in it; its dialogs.
#include "company_window_fixture.h"

#include "accounts/SearchLists.h"
#include "archive/Archives.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/SheetExport.h"
#include "office/Foglio.h"
#include "office/FoglioDialogs.h"
#include "platform/SheetControl.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "warehouse/MovementSheet.h"
#include "warehouse/SpreadsheetWindowCopy.h"
#include "event_loop_gaps.h"
#include "test_watchdog.h"
#include "wheel_turning.h"

#include <xlsxwriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

class FoglioWindowTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        CompanyWindowTest::SetUp();
        StartCompany("foglio", "15/03/2024");
        if (HasFatalFailure()) return;
        Dispatcher::ClearRegistrations();
        RegisterSpreadsheetWindows();
        main = new MDIForm1(false);
        main->show();
        QCoreApplication::processEvents();
        SheetControl::SetFileDialog([this](bool save, const QString& title, const QString& proposed)
                                        -> std::optional<SheetFileChoice> {
            dialogs.push_back({save, title, proposed});
            if (chosenPath.isEmpty()) return std::nullopt;
            return SheetFileChoice{chosenPath, chosenType};
        });
        SetSpreadsheetLauncher([this](const QString&, const QString& file) {
            launched << file;
            return true;
        });
    }

    void TearDown() override
    {
        // Close without questions.
        if (Foglio* w = Window()) w->findChild<SheetControl*>()->ClearSheet();
        if (messages) messages->Answer({MsgYes, MsgYes, MsgYes});
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        CloseWindows();
        SheetControl::SetFileDialog({});
        SetSpreadsheetLauncher({});
        SetSheetWindowProvider({});
        Foglio::SetColourChooser({});
        ReadBufferParam.UseExcel = 0;
        ExcelProgramPath.clear();
        CompanyWindowTest::TearDown();
    }

    static Foglio* Window() { return qobject_cast<Foglio*>(Dispatcher::Instance(QStringLiteral("Foglio"))); }

    Foglio* OpenFromMenu()
    {
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("v3b")));
        Foglio* w = Window();
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    template <class T = QWidget>
    static T* Control(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static void Trigger(Foglio* w, const char* key)
    {
        QAction* action = w->findChild<QAction*>(QLatin1String(key));
        ASSERT_NE(action, nullptr) << key;
        action->trigger();
        QCoreApplication::processEvents();
    }

    // The operator types `entry` into a cell of the sheet and presses Enter.
    static void TypeIntoCell(Foglio* w, int row, int col, const QString& entry)
    {
        SheetControl* sheet = w->sheet();
        sheet->SetActiveCell(row, col);
        sheet->setFocus();
        QTest::keyClicks(sheet, entry.left(1));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, sheet);
        QTest::keyClicks(editor, entry.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static bool FrameVisible(Foglio* w)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        return w->isVisible() && (!frame || frame->isVisible());
    }

    // The copy of stock movements into the spreadsheet, as its window makes it.
    static bool CopyMovements(const std::vector<MovementSheetRow>& rows)
    {
        SheetControl* sheet = BeginSpreadsheetCopy();
        if (!sheet) return false;
        WriteMovementSheet(*sheet, rows);
        EndSpreadsheetCopy();
        return true;
    }

    static std::vector<MovementSheetRow> Movements()
    {
        MovementSheetRow row;
        row.type = "CA";
        row.date = "05/03/2024";
        row.documentNumber = 12;
        row.accountName = "ROSSI MARIO SRL";
        row.articleCode = "A1";
        row.description = "VITE";
        row.quantity = 3;
        row.value = 1234.5;
        return {row};
    }

    struct DialogCall {
        bool save;
        QString title;
        QString proposed;
    };
    MDIForm1* main = nullptr;
    std::vector<DialogCall> dialogs;
    QString chosenPath;
    int chosenType = SheetFileTypeWorkbook;
    QStringList launched;
};

// A desktop without a program for spreadsheets: the platform's own launcher
// in use, and a PATH where xdg-mime (which names the desktop's programs) is
// not found. The earlier PATH comes back at the end.
class NoSpreadsheetProgram {
public:
    NoSpreadsheetProgram() : saved_(qgetenv("PATH"))
    {
        SetSpreadsheetLauncher({});
        qputenv("PATH", QFile::encodeName(empty_.path()));
    }
    ~NoSpreadsheetProgram() { qputenv("PATH", saved_); }

private:
    QTemporaryDir empty_;
    QByteArray saved_;
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(FoglioWindowTest, OpensFromItsMenuKeyAsLoaded)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "Foglio");
    EXPECT_EQ(w->windowTitle(), "Foglio elettronico");
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget()) != nullptr);   // inside the main window
    auto* zoom = Control<QComboBox>(w, "Combo1");
    ASSERT_EQ(zoom->count(), 11);
    EXPECT_EQ(zoom->currentText(), "100");
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), "Foglio1");
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->toolTip(), "Nome del foglio");
    EXPECT_FALSE(Control<QFrame>(w, "Frame1")->isVisible());
    SheetControl* sheet = Control<SheetControl>(w, "F1Book1");
    EXPECT_EQ(sheet->SheetName(), "Foglio1");
    EXPECT_EQ(sheet->Data().defaultFont.family().toLower(), "arial");
    EXPECT_EQ(sheet->PrintHeader(), "&A");
    EXPECT_EQ(sheet->PrintFooter(), "Pag. &P");
    EXPECT_FALSE(w->sheetModified());
    EXPECT_TRUE(w->gridShown());
    QStringList keys;
    for (QAction* a : Control<QToolBar>(w, "Toolbar1")->actions())
        if (!a->isSeparator()) keys << a->objectName() + "=" + a->toolTip();
    EXPECT_EQ(keys.join(','), "p1=Nuovo,p2=Apri,p3=Salva,p4=Stampa,p5=Taglia,p6=Copia,p7=Incolla,p8=Ordina,"
                              "p9=Ordina,p10=Font,p11=Colore sfondo,p12=Allinea a sinistra,p13=Centra,"
                              "p14=Allinea a destra,p15=Centra fra le celle,p16=Griglia,p17=Bordi,p19=Excel");
    // The main window stays usable: the menu key again brings the same window.
    EXPECT_TRUE(Dispatcher::Open(QStringLiteral("v3b")));
    EXPECT_EQ(Window(), w);
    // Zoom 200.
    zoom->setCurrentIndex(zoom->findText("200"));
    EXPECT_EQ(sheet->Zoom(), 200);
}

TEST_F(FoglioWindowTest, AnEditSavedAndOpenedAgain)
{
    QTemporaryDir dir;
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TypeIntoCell(w, 2, 1, "Viti");
    TypeIntoCell(w, 2, 2, "1234,5");
    EXPECT_TRUE(w->sheetModified());
    w->sheet()->SetSelection(2, 2, 2, 2);
    w->sheet()->SetSelectionNumberFormat("#.##0,00");
    auto* name = Control<QLineEdit>(w, "Text1");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Listino");
    w->sheet()->setFocus();   // leaving the name names the sheet
    QCoreApplication::processEvents();
    EXPECT_EQ(w->sheet()->SheetName(), "Listino");

    for (int type : {SheetFileTypeWorkbook, SheetFileTypeCsv}) {
        SCOPED_TRACE(type);
        chosenType = type;
        chosenPath = dir.filePath(type == SheetFileTypeCsv ? "Listino.csv" : "Listino.xlsx");
        dialogs.clear();
        Trigger(w, "p3");   // "Salva"
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(dialogs[0].save);
        EXPECT_EQ(dialogs[0].title, "Salva");
        EXPECT_EQ(dialogs[0].proposed, "Listino");
        ASSERT_TRUE(QFileInfo::exists(chosenPath));
        EXPECT_TRUE(w->sheetModified());   // saving leaves the flag

        // "Nuovo": the question, then an empty sheet without a name.
        messages->Clear();
        messages->Answer(MsgYes);
        Trigger(w, "p1");
        EXPECT_EQ(messages->Last().text, "Cancellare il foglio Listino");
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_EQ(w->sheet()->LastRow(), 0);
        EXPECT_EQ(name->text(), "");
        EXPECT_FALSE(w->sheetModified());

        // "Apri" reads it back.
        Trigger(w, "p2");
        EXPECT_EQ(w->sheet()->CellText(2, 1), "Viti");
        double value = 0;
        ASSERT_TRUE(w->sheet()->Data().NumberAt(2, 2, value));
        EXPECT_DOUBLE_EQ(value, 1234.5);
        if (type == SheetFileTypeWorkbook) EXPECT_EQ(w->sheet()->CellText(2, 2), "1.234,50");
        EXPECT_EQ(name->text(), "Listino");
        EXPECT_FALSE(w->sheetModified());
        TypeIntoCell(w, 3, 1, "x");   // edited again, then emptied by the program
        w->sheet()->SetCellText(3, 1, QString());
    }

    // A file that cannot be written is said, not passed over.
    chosenType = SheetFileTypeWorkbook;
    chosenPath = dir.filePath("manca/Listino.xlsx");
    messages->Clear();
    Trigger(w, "p3");
    EXPECT_TRUE(messages->Last().text.startsWith("Impossibile salvare il foglio nel file ")) << messages->Last().text.toStdString();

    // A cancelled dialog: nothing.
    chosenPath.clear();
    messages->Clear();
    Trigger(w, "p3");
    Trigger(w, "p2");
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(w->sheet()->CellText(2, 1), "Viti");
}

// "Salva" asks before replacing a file, about the name the file will have:
// the dialog proposes "Foglio1" and the operator keeps it, the extension
// comes with the file type. "NO" (or closing the question) keeps the file
// byte for byte; "SI" replaces it.
TEST_F(FoglioWindowTest, SaveAsksBeforeReplacingTheFileTheNameWillHave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SheetControl older;
    older.SetCellText(1, 1, "vecchio");
    ASSERT_TRUE(older.WriteFile(dir.filePath("Foglio1.xlsx"), SheetFileTypeWorkbook));
    ASSERT_TRUE(older.WriteFile(dir.filePath("Foglio1.csv"), SheetFileTypeCsv));

    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TypeIntoCell(w, 1, 1, "nuovo");
    for (int type : {SheetFileTypeWorkbook, SheetFileTypeCsv}) {
        const QString file = type == SheetFileTypeCsv ? "Foglio1.csv" : "Foglio1.xlsx";
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = FileBytes(dir.filePath(file));
        ASSERT_FALSE(before.isEmpty());
        chosenType = type;
        // Typed without the extension, then with it: the same question.
        for (const QString& typed : {QStringLiteral("Foglio1"), file}) {
            SCOPED_TRACE(typed.toStdString());
            chosenPath = dir.filePath(typed);
            for (int answer : {MsgNo, MsgClosed}) {
                messages->Clear();
                messages->Answer(answer);
                dialogs.clear();
                Trigger(w, "p3");
                ASSERT_EQ(dialogs.size(), 1u);
                EXPECT_EQ(dialogs[0].proposed, "Foglio1");
                ASSERT_EQ(messages->Count(), 1);
                EXPECT_EQ(messages->Last().text, file + " esiste già.\nVuoi sostituirlo?");
                EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
                EXPECT_EQ(messages->Last().title, "Salva");
                EXPECT_EQ(FileBytes(dir.filePath(file)), before);
            }
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Foglio1")));

        // "SI": the file holds the sheet.
        chosenPath = dir.filePath("Foglio1");
        messages->Clear();
        messages->Answer(MsgYes);
        Trigger(w, "p3");
        EXPECT_EQ(messages->Count(), 1);
        SheetControl read;
        ASSERT_TRUE(read.ReadFile(dir.filePath(file)));
        EXPECT_EQ(read.CellText(1, 1), "nuovo");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A name no file has: saved without a question.
    chosenType = SheetFileTypeWorkbook;
    chosenPath = dir.filePath("Listino");
    messages->Clear();
    Trigger(w, "p3");
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Listino.xlsx")));
}

TEST_F(FoglioWindowTest, TheCloseQuestionKeepsTheSheetUnlessAnsweredYes)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TypeIntoCell(w, 1, 1, "mio");
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    for (int answer : {MsgNo, MsgClosed, MsgNo}) {
        SCOPED_TRACE(answer);
        messages->Clear();
        messages->Answer(answer);
        EXPECT_FALSE(frame->close());   // the frame's close button
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Last().text, "Uscire senza registrare il foglio Foglio1");
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_EQ(messages->Last().title, "");
        ASSERT_EQ(Window(), w);
        EXPECT_EQ(w->sheet()->CellText(1, 1), "mio");
    }
    messages->Clear();
    messages->Answer(MsgYes);
    QPointer<Foglio> gone = w;
    frame->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(messages->Count(), 1);   // asked once

    // An untouched sheet closes without a question.
    w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    messages->Clear();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(FoglioWindowTest, TheMovementCopyLandsInTheWindow)
{
    ASSERT_EQ(Window(), nullptr);
    ASSERT_TRUE(CopyMovements(Movements()));
    Foglio* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(FrameVisible(w));
    EXPECT_FALSE(w->sheetModified());   // the copy is no edit of the operator
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ListExportPath()));
    const int last = w->sheet()->LastRow();
    ASSERT_GE(last, 2);
    bool found = false;
    for (int r = 1; r <= last; ++r)
        for (int c = 1; c <= w->sheet()->LastCol(); ++c)
            found = found || w->sheet()->CellText(r, c) == "ROSSI MARIO SRL";
    EXPECT_TRUE(found);

    // A second copy over an untouched sheet: a fresh window, no question.
    messages->Clear();
    ASSERT_TRUE(CopyMovements(Movements()));
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->sheet()->LastRow(), last);

    // The operator's edits: the copy asks; "NO" (or closing the question)
    // keeps the operator's sheet and writes nothing over it.
    w = Window();
    TypeIntoCell(w, 1, 1, "mio");
    TypeIntoCell(w, last + 5, 1, "nota");
    for (int answer : {MsgNo, MsgClosed}) {
        SCOPED_TRACE(answer);
        messages->Clear();
        messages->Answer(answer);
        EXPECT_FALSE(CopyMovements(Movements()));
        EXPECT_EQ(messages->Last().text, "Uscire senza registrare il foglio Foglio1");
        ASSERT_EQ(Window(), w);
        EXPECT_TRUE(FrameVisible(w));
        EXPECT_EQ(w->sheet()->CellText(1, 1), "mio");
        EXPECT_EQ(w->sheet()->CellText(last + 5, 1), "nota");
        EXPECT_TRUE(w->sheetModified());
    }
    // "SI": the sheet goes, the copy comes into a fresh one.
    messages->Clear();
    messages->Answer(MsgYes);
    EXPECT_TRUE(CopyMovements(Movements()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Window(), nullptr);
    EXPECT_NE(Window()->sheet()->CellText(1, 1), "mio");
    EXPECT_EQ(Window()->sheet()->CellText(last + 5, 1), "");
    EXPECT_FALSE(Window()->sheetModified());
}

TEST_F(FoglioWindowTest, WithTheOutsideProgramTheCopyGoesThroughAHiddenWindow)
{
    ReadBufferParam.UseExcel = 1;
    ASSERT_TRUE(CopyMovements(Movements()));
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0], ListExportPath());
    QCoreApplication::processEvents();
    EXPECT_EQ(Window(), nullptr);   // unloaded after the export
    SheetControl read;
    ASSERT_TRUE(read.ReadFile(ListExportPath()));
    EXPECT_GE(read.LastRow(), 2);

    // The program cannot start: the window shows the copy instead, and the
    // operator is told where the file is and that nothing opens it.
    SetSpreadsheetLauncher([](const QString&, const QString&) { return false; });
    messages->Clear();
    ASSERT_TRUE(CopyMovements(Movements()));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(FrameVisible(Window()));
    EXPECT_GE(Window()->sheet()->LastRow(), 2);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, SpreadsheetNotOpenedMessage(ListExportPath(), ExcelProgramPath));
    EXPECT_EQ(messages->Last().style, MsgWarning);
}

// With no program for spreadsheets on the desktop, "Excel" and the copies
// handed to the outside program write the file and say where it is and
// where the program is set, instead of nothing visible happening.
TEST_F(FoglioWindowTest, WhenNothingOpensTheWorkbookTheOperatorIsTold)
{
    NoSpreadsheetProgram desktop;
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    w->sheet()->SetCellText(1, 1, "Articolo");
    const QString named = NamedSheetExportPath("Foglio1");
    messages->Clear();
    Trigger(w, "p19");
    ASSERT_TRUE(QFileInfo::exists(named));
    ASSERT_EQ(messages->Count(), 1);
    const QString said = messages->Last().text;
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(named))) << said.toStdString();
    EXPECT_TRUE(said.contains("nessun programma lo apre")) << said.toStdString();
    EXPECT_TRUE(said.contains("\"Percorso completo del programma Excel.exe\"")) << said.toStdString();
    EXPECT_TRUE(said.contains("scheda \"Excel\"")) << said.toStdString();
    EXPECT_EQ(messages->Last().style, MsgWarning);
    EXPECT_EQ(Window(), w);

    // A configured program that is not there: named too.
    ExcelProgramPath = "/opt/nessuno/calc";
    messages->Clear();
    Trigger(w, "p19");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QDir::toNativeSeparators(named)));
    EXPECT_TRUE(messages->Last().text.contains("/opt/nessuno/calc"));

    // The list copy with "Carica dati in Excel al posto del foglio
    // elettronico di Zundo": the same message, and the copy in the window.
    ExcelProgramPath.clear();
    ReadBufferParam.UseExcel = 1;
    messages->Clear();
    ASSERT_TRUE(CopyMovements(Movements()));
    ASSERT_TRUE(QFileInfo::exists(ListExportPath()));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QDir::toNativeSeparators(ListExportPath())));
    EXPECT_TRUE(messages->Last().text.contains("nessun programma lo apre"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(FrameVisible(Window()));
    EXPECT_GE(Window()->sheet()->LastRow(), 2);
}

TEST_F(FoglioWindowTest, ToolbarGridBordersSortAndColour)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetControl* sheet = w->sheet();
    sheet->SetCellText(1, 1, "b");
    sheet->SetCellText(2, 1, "a");
    sheet->SetCellNumber(3, 1, 5);
    sheet->SetSelection(1, 1, 3, 1);
    Trigger(w, "p8");
    EXPECT_EQ(sheet->CellText(1, 1), "5");
    EXPECT_EQ(sheet->CellText(2, 1), "a");
    Trigger(w, "p9");
    EXPECT_EQ(sheet->CellText(1, 1), "b");
    sheet->SetSelection(2, 1, 2, 1);
    Trigger(w, "p8");   // one cell: nothing
    EXPECT_EQ(sheet->CellText(2, 1), "a");

    // "Griglia" twice: both settings on again, whatever the print settings said.
    sheet->SetGridPrinted(false);
    Trigger(w, "p16");
    EXPECT_FALSE(sheet->GridShown());
    EXPECT_FALSE(sheet->GridPrinted());
    Trigger(w, "p16");
    EXPECT_TRUE(sheet->GridShown());
    EXPECT_TRUE(sheet->GridPrinted());

    // The border bar.
    Trigger(w, "p17");
    EXPECT_TRUE(Control<QFrame>(w, "Frame1")->isVisible());
    sheet->SetSelection(2, 2, 2, 2);
    Control<QAbstractButton>(w, "bordo_10")->click();
    EXPECT_EQ(sheet->Data().Format(2, 2).border[3], BorderDouble);
    EXPECT_EQ(sheet->Data().Format(2, 2).border[0], BorderNone);
    Control<QAbstractButton>(w, "bordo_5")->click();
    EXPECT_EQ(sheet->Data().Format(2, 2).border[0], BorderMedium);
    EXPECT_EQ(sheet->Data().Format(2, 2).border[3], BorderDouble);
    Control<QAbstractButton>(w, "bordo_0")->click();
    for (int side = 0; side < 4; ++side) EXPECT_EQ(sheet->Data().Format(2, 2).border[side], BorderNone);
    Trigger(w, "p17");
    EXPECT_FALSE(Control<QFrame>(w, "Frame1")->isVisible());

    // "Colore sfondo": the colour chosen; a cancelled dialog changes nothing.
    Foglio::SetColourChooser([](QWidget*) { return QColor(255, 255, 0); });
    Trigger(w, "p11");
    EXPECT_EQ(sheet->Data().Format(2, 2).fill, QColor(255, 255, 0));
    Foglio::SetColourChooser([](QWidget*) { return QColor(); });
    Trigger(w, "p11");
    EXPECT_EQ(sheet->Data().Format(2, 2).fill, QColor(255, 255, 0));

    // "Excel": the named sheet in the Temp folder, the window stays.
    Control<QLineEdit>(w, "Text1")->setText("  Listino marzo ");
    Trigger(w, "p19");
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(QFileInfo(launched[0]).fileName(), "Listino_marzo.xlsx");
    EXPECT_EQ(Window(), w);
}

TEST_F(FoglioWindowTest, PopupEntriesAndDialogsActOnTheSelection)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetControl* sheet = w->sheet();

    // "Ordinamento" on C3:E10.
    sheet->SetSelection(3, 3, 10, 5);
    {
        fogliod3 d(*sheet, w);
        auto* keys = Control<QComboBox>(&d, "combo1");
        ASSERT_EQ(keys->count(), 5);
        EXPECT_EQ(keys->itemText(0), " 1");
        EXPECT_EQ(keys->itemText(4), " 5");
        EXPECT_TRUE(Control<QRadioButton>(&d, "Option1")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(&d, "Option3")->isChecked());
        Control<QRadioButton>(&d, "Option1")->click();
        ASSERT_EQ(keys->count(), 3);
        EXPECT_EQ(keys->itemText(0), " 3");
        Control<QRadioButton>(&d, "Option2")->click();
        ASSERT_EQ(keys->count(), 8);
        EXPECT_EQ(keys->itemText(7), " 10");
    }
    for (int r = 1; r <= 3; ++r) sheet->SetCellNumber(r, 4, r * 10);
    sheet->SetSelection(1, 3, 3, 4);
    {
        fogliod3 d(*sheet, w);
        Control<QComboBox>(&d, "combo1")->setCurrentIndex(3);   // " 4"
        Control<QRadioButton>(&d, "Option4")->setChecked(true);
        Control<QPushButton>(&d, "command1")->click();
    }
    EXPECT_EQ(sheet->CellText(1, 4), "30");
    EXPECT_EQ(sheet->CellText(3, 4), "10");

    // "Larghezza colonna" with 50000 typed: 32000.
    sheet->SetSelection(2, 2, 7, 4);
    {
        fogliod1 d(*sheet, SheetSizeDialogMode::ColumnWidth, w);
        EXPECT_EQ(d.windowTitle(), "Larghezza colonna");
        auto* value = Control<QLineEdit>(&d, "Text1");
        EXPECT_EQ(value->text(), QString::number(sheet->ColWidth(2)));
        value->setText("50000");
        Control<QPushButton>(&d, "command1")->click();
        EXPECT_EQ(value->text(), "32000");
    }
    EXPECT_EQ(sheet->ColWidth(2), 32000);
    EXPECT_EQ(sheet->ColWidth(4), 32000);
    // "Altezza riga": rows 2 to 7; a value the sheet cannot take changes nothing.
    {
        fogliod1 d(*sheet, SheetSizeDialogMode::RowHeight, w);
        EXPECT_EQ(d.windowTitle(), "Altezza riga");
        EXPECT_EQ(Control<QLabel>(&d, "Label1")->text(), " Altezza");
        Control<QLineEdit>(&d, "Text1")->setText("400,5");
        Control<QPushButton>(&d, "command1")->click();
    }
    EXPECT_EQ(sheet->RowHeight(2), 400);   // halves to the even neighbour
    EXPECT_EQ(sheet->RowHeight(7), 400);
    for (const char* bad : {"-5", "abc"}) {
        fogliod1 d(*sheet, SheetSizeDialogMode::RowHeight, w);
        Control<QLineEdit>(&d, "Text1")->setText(bad);
        Control<QPushButton>(&d, "command1")->click();
        EXPECT_EQ(sheet->RowHeight(2), 400) << bad;
    }
    EXPECT_EQ(SheetSizeFromText("401,5").value_or(-1), 402);

    // "Formato numero".
    sheet->SetCellNumber(9, 1, 1234.5);
    sheet->SetSelection(9, 1, 9, 1);
    {
        fogliod2 d(*sheet, w);
        auto* list = Control<QListWidget>(&d, "LIst1");
        ASSERT_EQ(list->count(), 8);
        EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text(), "general");
        QListWidgetItem* item = list->findItems("#.##0,00", Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text(), "#.##0,00");
        Control<QPushButton>(&d, "command1")->click();
    }
    EXPECT_EQ(sheet->CellText(9, 1), "1.234,50");

    // "Impostazioni stampa": the sheet's settings; "&Annulla" changes nothing.
    {
        FOGLIO2 d(*sheet, w);
        EXPECT_EQ(Control<QLineEdit>(&d, "Text1")->text(), "&A");
        EXPECT_EQ(Control<QLineEdit>(&d, "text2")->text(), "Pag. &P");
        EXPECT_TRUE(Control<QRadioButton>(&d, "Option8")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(&d, "Check1")->isChecked());
        Control<QLineEdit>(&d, "Text1")->setText("altro");
        Control<QRadioButton>(&d, "Option7")->setChecked(true);
        Control<QPushButton>(&d, "Command2")->click();
    }
    EXPECT_EQ(sheet->PrintHeader(), "&A");
    EXPECT_FALSE(sheet->Landscape());
    {
        FOGLIO2 d(*sheet, w);
        Control<QLineEdit>(&d, "text2")->setText("Pagina &P");
        Control<QRadioButton>(&d, "Option7")->setChecked(true);
        Control<QCheckBox>(&d, "Check1")->setChecked(false);
        Control<QPushButton>(&d, "command1")->click();
    }
    EXPECT_EQ(sheet->PrintFooter(), "Pagina &P");
    EXPECT_TRUE(sheet->Landscape());
    EXPECT_FALSE(sheet->GridPrinted());
    EXPECT_TRUE(sheet->GridShown());

    // The popup's structure and sum entries.
    sheet->ClearSheet();
    sheet->SetCellNumber(1, 1, 2);
    sheet->SetCellNumber(2, 1, 3);
    sheet->SetSelection(1, 1, 2, 1);
    ASSERT_TRUE(RunPopupCommand("pop3p"));
    double sum = 0;
    ASSERT_TRUE(sheet->Data().NumberAt(3, 1, sum));
    EXPECT_DOUBLE_EQ(sum, 5);
    sheet->SetSelection(1, 1, 1, 1);
    ASSERT_TRUE(RunPopupCommand("pop3c"));   // "Inserisci riga"
    EXPECT_EQ(sheet->CellText(2, 1), "2");
    ASSERT_TRUE(RunPopupCommand("pop3g"));   // "Elimina riga"
    EXPECT_EQ(sheet->CellText(1, 1), "2");
}

TEST_F(FoglioWindowTest, KeysF5AndTheKeypadDecimal)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetControl* sheet = w->sheet();

    // The keypad's decimal key writes the decimal comma.
    sheet->SetActiveCell(1, 1);
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_1);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, sheet);
    QTest::keyClick(editor, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(editor, Qt::Key_5);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    double value = 0;
    ASSERT_TRUE(sheet->Data().NumberAt(1, 1, value));
    EXPECT_DOUBLE_EQ(value, 1.5);

    // F5 on B3: the cell's text to the account list, the active cell one row
    // down; Esc in the list leaves B3 empty.
    QString searched;
    QStringList shown;
    ScriptedModals modals([&](QDialog& dialog) {
        searched = SearchText;
        shown << dialog.objectName();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    sheet->SetCellText(3, 2, "ROSSI");
    sheet->SetActiveCell(3, 2);
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList({"ricerca1"}));
    EXPECT_EQ(searched, "ROSSI");
    EXPECT_EQ(sheet->CellText(3, 2), "");
    EXPECT_EQ(sheet->ActiveRow(), 4);
    EXPECT_EQ(sheet->ActiveCol(), 2);

    // Whichever control of the window has the focus.
    sheet->SetCellText(4, 2, "VERDI");
    Control<QLineEdit>(w, "Text1")->setFocus();
    QTest::keyClick(Control<QLineEdit>(w, "Text1"), Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(searched, "VERDI");
    EXPECT_EQ(sheet->ActiveRow(), 5);
    EXPECT_EQ(sheet->CellText(4, 2), "");
}

// Enter confirms the cell and moves to the one below, Tab to the one on the
// right, whether the cell was being typed or not; Shift goes the other way;
// the keypad's Enter is Enter. The next cell is not opened for typing. At
// the edge of the sheet the active cell stays.
TEST_F(FoglioWindowTest, EnterMovesDownAndTabRight)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetControl* sheet = w->sheet();

    // Types `typed` where the focus is ("." is the keypad's decimal key),
    // then presses `key`.
    auto typeAndPress = [](const QString& typed, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        for (const QChar c : typed) {
            if (c == QLatin1Char('.'))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    };
    struct Step {
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row, col;  // the active cell after the key
    };
    const Step steps[] = {
        {"12,5", Qt::Key_Return, Qt::NoModifier, 2, 1},
        {"3", Qt::Key_Return, Qt::NoModifier, 3, 1},
        {"7.25", Qt::Key_Enter, Qt::KeypadModifier, 4, 1},
        {"-1", Qt::Key_Return, Qt::NoModifier, 5, 1},
        {"", Qt::Key_Return, Qt::NoModifier, 6, 1},
        {"", Qt::Key_Enter, Qt::KeypadModifier, 7, 1},
        {"", Qt::Key_Return, Qt::ShiftModifier, 6, 1},
        {"40", Qt::Key_Return, Qt::ShiftModifier, 5, 1},
        {"", Qt::Key_Tab, Qt::NoModifier, 5, 2},
        {"Pane", Qt::Key_Tab, Qt::NoModifier, 5, 3},
        {"2", Qt::Key_Tab, Qt::NoModifier, 5, 4},
        {"Olio", Qt::Key_Backtab, Qt::ShiftModifier, 5, 3},
        {"", Qt::Key_Backtab, Qt::ShiftModifier, 5, 2},
    };
    sheet->SetActiveCell(1, 1);
    sheet->setFocus();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.typed) + " " + QKeySequence(step.key | step.modifiers).toString().toStdString());
        typeAndPress(QString::fromLatin1(step.typed), step.key, step.modifiers);
        EXPECT_EQ(sheet->ActiveRow(), step.row);
        EXPECT_EQ(sheet->ActiveCol(), step.col);
        EXPECT_EQ(QApplication::focusWidget(), sheet);  // no cell left open
    }
    const struct {
        int row, col;
        const char* text;
    } cells[] = {
        {1, 1, "12,5"}, {2, 1, "3"}, {3, 1, "7,25"}, {4, 1, "-1"}, {5, 1, ""}, {6, 1, "40"}, {7, 1, ""},
        {5, 2, "Pane"}, {5, 3, "2"}, {5, 4, "Olio"},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(sheet->CellText(cell.row, cell.col), cell.text) << cell.row << "," << cell.col;
    double value = 0;
    ASSERT_TRUE(sheet->Data().NumberAt(3, 1, value));
    EXPECT_DOUBLE_EQ(value, 7.25);
    EXPECT_TRUE(w->sheetModified());

    // The last row and the last column: the entry is kept, the cell stays.
    sheet->SetActiveCell(SheetData::MaxRows, 1);
    typeAndPress("9", Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(sheet->CellText(SheetData::MaxRows, 1), "9");
    EXPECT_EQ(sheet->ActiveRow(), SheetData::MaxRows);
    typeAndPress("", Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(sheet->ActiveRow(), SheetData::MaxRows);
    sheet->SetActiveCell(1, SheetData::MaxCols);
    typeAndPress("8", Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(sheet->CellText(1, SheetData::MaxCols), "8");
    EXPECT_EQ(sheet->ActiveRow(), 1);
    EXPECT_EQ(sheet->ActiveCol(), SheetData::MaxCols);
    sheet->SetActiveCell(1, 1);
    typeAndPress("", Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(sheet->ActiveRow(), 1);
}


// The wheel scrolls the sheet and only looks: the next key brings the
// active cell back into view before it takes the key, whether the cell was
// idle or being typed (its editor scrolled away with it), and the key goes
// into that cell.
TEST_F(FoglioWindowTest, AKeyAfterTheWheelBringsTheActiveCellIntoView)
{
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetControl* sheet = w->sheet();
    const auto inView = [sheet](QWidget* editor) {
        const QRect shown = sheet->viewport()->rect();
        const QRect cell = sheet->visualRect(sheet->currentIndex());
        return shown.contains(cell) && (!editor || editor == sheet || shown.contains(editor->geometry()));
    };
    struct Case {
        int row;
        const char* before;  // typed into the cell before the wheel
        const char* after;   // typed after it
        const char* cell;    // what the cell holds after Enter
    } cases[] = {{3, "", "7", "7"}, {5, "4", "2", "42"}, {2, "Olio", " extra", "Olio extra"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        sheet->SetActiveCell(c.row, 2);
        sheet->verticalScrollBar()->setValue(0);
        sheet->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        // Each key to where the focus is: the first opens the cell's editor.
        const auto type = [](const char* text) {
            for (const QChar ch : QString::fromUtf8(text)) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        };
        type(c.before);
        QWidget* typingIn = QApplication::focusWidget();
        ASSERT_TRUE(inView(typingIn));
        testsupport::TurnWheelOver(sheet->viewport(), -10);
        ASSERT_GT(sheet->verticalScrollBar()->value(), 0);
        ASSERT_FALSE(inView(nullptr));
        type(c.after);
        QCoreApplication::processEvents();
        QWidget* editor = QApplication::focusWidget();
        EXPECT_NE(editor, sheet);
        EXPECT_TRUE(editor && editor->isVisible());
        EXPECT_TRUE(inView(editor));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->CellText(c.row, 2), QString::fromUtf8(c.cell));
        EXPECT_EQ(sheet->ActiveRow(), c.row + 1);
    }
}

// "Salva" of a full sheet (16.384 rows), then "Apri" of the file into an
// empty sheet, in either file type: the window turns its event loop
// throughout, its toolbar drawn disabled, and the sheet read back holds the
// last row and its number format.
TEST_F(FoglioWindowTest, SavingAndOpeningAFullSheetKeepTheWindowAlive)
{
    testsupport::AllowTestTime(std::chrono::minutes(3));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    SheetData& data = w->sheet()->Data();
    constexpr int kRows = SheetData::MaxRows;
    constexpr int kColumns = 12;
    for (int row = 1; row <= kRows; ++row) {
        data.SetText(row, 1, QStringLiteral("Articolo numero %1 con descrizione lunga").arg(row));
        for (int col = 2; col <= kColumns; ++col) data.SetNumber(row, col, row * 1.25 + col);
    }
    data.SetNumberFormat(SheetRange{1, 2, kRows, kColumns}, "#.##0,00");
    w->sheet()->Refresh();
    QToolBar* toolbar = Control<QToolBar>(w, "Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    QWidget* save = toolbar->widgetForAction(w->findChild<QAction*>("p3"));
    ASSERT_NE(save, nullptr);

    for (int type : {SheetFileTypeWorkbook, SheetFileTypeCsv}) {
        SCOPED_TRACE(type);
        chosenType = type;
        chosenPath = dir.filePath(type == SheetFileTypeCsv ? "Pieno.csv" : "Pieno.xlsx");
        int ticks = 0, enabledTicks = 0;
        testsupport::EventLoopGaps gaps([&] {
            ++ticks;
            if (save->isEnabled()) ++enabledTicks;
        });
        messages->Clear();
        gaps.Measure([&] { w->findChild<QAction*>("p3")->trigger(); });
        EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                          << " ms of the " << gaps.TotalMs() << " ms of the save";
        RecordProperty(type == SheetFileTypeCsv ? "csv_longest_gap_ms" : "xlsx_longest_gap_ms", int(gaps.LongestMs()));
        RecordProperty(type == SheetFileTypeCsv ? "csv_save_ms" : "xlsx_save_ms", int(gaps.TotalMs()));
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(enabledTicks, 0) << "\"Salva\" was drawn enabled while the sheet was written";
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(messages->Count(), 0);

        w->sheet()->ClearSheet();
        ticks = enabledTicks = 0;
        testsupport::EventLoopGaps opening([&] {
            ++ticks;
            if (save->isEnabled()) ++enabledTicks;
        });
        opening.Measure([&] { w->findChild<QAction*>("p2")->trigger(); });
        EXPECT_LT(opening.LongestMs(), 1000) << "the window did not turn its event loop for " << opening.LongestMs()
                                             << " ms of the " << opening.TotalMs() << " ms of the opening";
        RecordProperty(type == SheetFileTypeCsv ? "csv_open_longest_gap_ms" : "xlsx_open_longest_gap_ms",
                       int(opening.LongestMs()));
        RecordProperty(type == SheetFileTypeCsv ? "csv_open_ms" : "xlsx_open_ms", int(opening.TotalMs()));
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(enabledTicks, 0) << "the toolbar was drawn enabled while the file was read";
        EXPECT_EQ(messages->Count(), 0);
        const SheetControl& read = *w->sheet();
        EXPECT_EQ(read.LastRow(), kRows);
        EXPECT_EQ(read.CellText(kRows, 1), QStringLiteral("Articolo numero %1 con descrizione lunga").arg(kRows));
        double last = 0;
        ASSERT_TRUE(read.Data().NumberAt(kRows, kColumns, last));
        EXPECT_DOUBLE_EQ(last, kRows * 1.25 + kColumns);
        if (type == SheetFileTypeWorkbook) EXPECT_EQ(read.Data().NumberFormat(kRows, kColumns), "#.##0,00");
    }
}

// A workbook longer than the sheet (20,000 rows, made by another program):
// "Apri" tells how many rows are left out and opens the part or nothing;
// "Salva" of that part over its file asks first, naming what would be lost,
// and "NO" leaves the file byte for byte.
TEST_F(FoglioWindowTest, AFileLongerThanTheSheetIsOpenedInPartOnlyAtTheOperatorsWord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lungo.xlsx");
    {
        lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
        ASSERT_NE(book, nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(book, "Lungo");
        for (int row = 0; row < 20000; ++row) worksheet_write_number(ws, lxw_row_t(row), 0, row + 1, nullptr);
        worksheet_write_string(ws, 0, 299, "ultima", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    const QByteArray before = FileBytes(path);
    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TypeIntoCell(w, 1, 1, "mio");
    const QString expected = QStringLiteral(
        "Il foglio elettronico contiene al massimo 16.384 righe e 256 colonne: del file %1 saranno aperte solo le "
        "prime 16.384 righe su 20.000 (3.616 righe escluse) e le prime 256 colonne su 300 (44 colonne "
        "escluse).\n\nAprire la parte del file che il foglio contiene?")
                                 .arg(QDir::toNativeSeparators(path));

    // "NO": nothing opened, nothing said after the question.
    chosenPath = path;
    messages->Clear();
    messages->Answer(MsgNo);
    Trigger(w, "p2");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, expected) << messages->Last().text.toStdString();
    EXPECT_EQ(messages->Last().title, "Apri");
    EXPECT_EQ(w->sheet()->CellText(1, 1), "mio");
    EXPECT_FALSE(w->sheet()->PartOfFile());

    // "SI": the rows and columns that fit.
    messages->Clear();
    messages->Answer(MsgYes);
    Trigger(w, "p2");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(w->sheet()->LastRow(), 16384);
    EXPECT_EQ(w->sheet()->CellText(16384, 1), "16384");
    ASSERT_TRUE(w->sheet()->PartOfFile());

    // Saved over its file: the question names the loss; "NO" keeps the file.
    const QString loss = QStringLiteral("Il foglio contiene solo una parte del file %1: salvandolo su quel file "
                                        "andranno perse 3.616 righe e 44 colonne che il foglio non ha aperto.\n\n"
                                        "Sostituire il file con la parte aperta?")
                             .arg(QDir::toNativeSeparators(path));
    chosenType = SheetFileTypeWorkbook;
    for (const int answer : {MsgNo, 0}) {
        messages->Clear();
        messages->Answer(answer);
        Trigger(w, "p3");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, loss) << messages->Last().text.toStdString();
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_EQ(FileBytes(path), before);
    }
    // Under another name the part is saved as any sheet.
    chosenPath = dir.filePath("parte.xlsx");
    messages->Clear();
    Trigger(w, "p3");
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(QFileInfo::exists(chosenPath));
    // "SI" over the file: the part replaces it, as the operator chose.
    chosenPath = path;
    messages->Clear();
    messages->Answer(MsgYes);
    Trigger(w, "p3");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_NE(FileBytes(path), before);
    // A new sheet forgets the part.
    messages->Answer(MsgYes);
    Trigger(w, "p1");
    EXPECT_FALSE(w->sheet()->PartOfFile());
}

// "Apri" of a FIFO, a device, a link to either, or a link to a link: told in
// Italian at once (nothing waits on the FIFO), the sheet left as it was. A
// link to a plain file is opened.
TEST_F(FoglioWindowTest, OpenRefusesWhatIsNoPlainFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("tubo.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = dir.filePath("vero.csv");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a;b\n");
    }
    auto link = [&](const QString& name, const QString& target) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    };
    const QString toFifo = link("al-tubo.csv", fifo);
    const QString toDevice = link("al-dispositivo.csv", "/dev/zero");
    const QString toLink = link("al-collegamento.csv", toFifo);
    const QString toPlain = link("al-vero.csv", "vero.csv");   // relative to its folder

    Foglio* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TypeIntoCell(w, 1, 1, "mio");
    const struct {
        QString path;
        const char* kind;
    } refused[] = {{fifo, "una FIFO"}, {toFifo, "una FIFO"}, {toDevice, "un dispositivo"},
                   {toLink, "un collegamento a un altro collegamento"}, {QStringLiteral("/dev/null"), "un dispositivo"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        chosenPath = c.path;
        messages->Clear();
        Trigger(w, "p2");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, QStringLiteral("Il file %1 non è un file normale (è %2): non è stato aperto.")
                                             .arg(QDir::toNativeSeparators(c.path), QString::fromUtf8(c.kind)));
        EXPECT_EQ(w->sheet()->CellText(1, 1), "mio");
    }
    chosenPath = toPlain;
    messages->Clear();
    Trigger(w, "p2");
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(w->sheet()->CellText(1, 2), "b");
}

}  // namespace
