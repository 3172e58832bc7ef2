// The print window driven offscreen: controls, page navigation, zoom,
// printing, printer choice, "Crea PDF" and unloading.
#include "print/ReportPrint.h"
#include "common/WindowKit.h"
#include "print/PrintHooks.h"
#include "print_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Builds a report of exactly the given number of pages. The heading takes one of the ten rows,
// leaving nine for data: 4 pages need 36 rows, so "riga 36" is the last row of page 4.
void PrintPages(int pages)
{
    PrintRowsPerPage = 10;
    ReportPrint report(true, [](int page) { return QStringList{QString("INTESTAZIONE Pag. %1").arg(page)}; });
    for (int i = 1; i <= pages * 9; ++i)
        report.AddRow(QString("riga %1").arg(i));
    // Finishing the report leads to the runModal hook, which only counts here, so control comes
    // back with the print window still in existence.
    report.Finish();
}

// The lookup is itself a check: a control that is not found records a failure with its name. It
// uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
template <class T>
T* Child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QString LabelText(QWidget* w, const char* name)
{
    QLabel* l = Child<QLabel>(w, name);
    // The placeholder matches no expected text, so a missing label fails the comparison instead of
    // dereferencing null.
    return l ? l->text() : QString("<missing>");
}

}  // namespace

class AntepTest : public PrintTest {
protected:
    ANTEP* w = nullptr;
    void SetUp() override
    {
        PrintTest::SetUp();
        // Set before the report is printed, because a new window takes its zoom from these
        // settings when it is created.
        RunPrintSettings().PreviewZoom = "50";
        PrintPages(4);
        w = ANTEP::Existing();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use w
        // without checking it.
        ASSERT_NE(w, nullptr);
        w->show();
    }
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(w, button), Qt::LeftButton); }
    void Arrow(const char* spinner, bool up)
    {
        auto* s = Child<ZSpinner>(w, spinner);
        QTest::mouseClick(up ? s->upButton() : s->downButton(), Qt::LeftButton);
    }
    // Delivers the pending deletions before looking, so it does more than ask. Once it returns
    // true, w points to a destroyed window and must not be used again.
    bool Unloaded()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ANTEP::Existing() == nullptr;
    }
};

TEST_F(AntepTest, ControlsAndStartingState)
{
    EXPECT_EQ(w->windowTitle(), "Anteprima di stampa");
    for (const char* name : {"Label5", "Label4", "Label1", "Label2", "Label3", "Image1"})
        Child<QLabel>(w, name);
    for (const char* name : {"Spin", "Spin2", "Spin3"})
        Child<ZSpinner>(w, name);
    EXPECT_EQ(Child<QPushButton>(w, "command1")->text(), "&Stampa");
    EXPECT_EQ(Child<QPushButton>(w, "command3")->text(), "&Annulla");
    EXPECT_EQ(Child<QPushButton>(w, "Command2")->text(), "S&tampante");
    EXPECT_EQ(Child<QPushButton>(w, "Commad5")->text(), "&Crea PDF");
    EXPECT_NE(w->findChild<PreviewView*>("VSPrinter"), nullptr);
    EXPECT_NE(w->findChild<PdfConverter*>("VSPDF"), nullptr);
    EXPECT_NE(w->findChild<PdfSaveDialog*>("CommonDialog1"), nullptr);
    EXPECT_EQ(LabelText(w, "Label4"), "Pagina");
    EXPECT_EQ(LabelText(w, "Label2"), "Zoom");
    EXPECT_EQ(LabelText(w, "Label5"), "1/4");
    EXPECT_EQ(LabelText(w, "Label1"), "1");
    EXPECT_EQ(LabelText(w, "Label3"), "50");
    EXPECT_EQ(w->ShownPage(), 1);
    // The one modal show comes from finishing the report in SetUp; the plain show() there does not
    // pass through the hook.
    EXPECT_EQ(cap.modalShows, 1);
}

TEST_F(AntepTest, PageNavigation)
{
    auto* spin = Child<ZSpinner>(w, "Spin");
    // Kept as the reference image: page 2 must differ from it, and going back to the first page
    // must reproduce it exactly.
    const QImage page1 = w->preview()->shownImage();
    ASSERT_FALSE(page1.isNull());
    Arrow("Spin", true);
    EXPECT_EQ(w->ShownPage(), 2);
    EXPECT_EQ(LabelText(w, "Label1"), "2");
    EXPECT_NE(w->preview()->shownImage(), page1);
    Arrow("Spin", true);
    Arrow("Spin", true);
    Arrow("Spin", true);  // the maximum is the page count
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(spin->maximum(), 4);
    EXPECT_EQ(w->ShownPage(), 4);
    // Spin3 jumps to either end and must carry the value of Spin along with it. Otherwise the
    // single step down at the end of this test would start from an old page instead of going from
    // 4 to 3.
    Arrow("Spin3", false);  // first page
    EXPECT_EQ(w->ShownPage(), 1);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(LabelText(w, "Label1"), "1");
    EXPECT_EQ(w->preview()->shownImage(), page1);
    Arrow("Spin3", true);  // last page
    EXPECT_EQ(w->ShownPage(), 4);
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(LabelText(w, "Label1"), "4");
    Arrow("Spin", false);
    EXPECT_EQ(w->ShownPage(), 3);
}

TEST_F(AntepTest, ZoomBySteps)
{
    const QSize at50 = w->preview()->shownImage().size();
    Arrow("Spin2", true);
    EXPECT_EQ(w->Zoom(), 55);
    EXPECT_EQ(LabelText(w, "Label3"), "55");
    // Each step is 5, so nine more take 55 to 100.
    for (int i = 0; i < 9; ++i)
        Arrow("Spin2", true);
    EXPECT_EQ(LabelText(w, "Label3"), "100");
    const QSize at100 = w->preview()->shownImage().size();
    // The image should double in width from 50 to 100; the tolerance leaves room for rounding to
    // whole pixels.
    EXPECT_NEAR(double(at100.width()) / at50.width(), 2.0, 0.02);
    // Forty steps down from 100 would reach -100 without a limit; the zoom stops at 10 after
    // eighteen of them.
    for (int i = 0; i < 40; ++i)
        Arrow("Spin2", false);
    EXPECT_EQ(w->Zoom(), 10);  // the surface keeps a least zoom
    EXPECT_EQ(LabelText(w, "Label3"), "10");
}

TEST_F(AntepTest, CreaPdfWritesWhereTheDialogSaysAndStaysOpen)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print-antep-pdf"));
    QString asked;
    // The hook reads asked by reference, so each part below changes only the variable to script
    // the next answer.
    PrintOutputHooks().askPdfFileName = [&](QWidget*) { return asked; };

    asked.clear();  // cancelled: nothing written, nothing shown
    Click("Commad5");
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.Count() == 0);

    asked = folder + "report";  // no extension: ".pdf" is added
    Click("Commad5");
    ASSERT_TRUE(QFile::exists(folder + "report.pdf"));
    const QString text = PdfText(folder + "report.pdf");
    // The extracted text is split at form feeds, one piece per page; empty pieces, such as one
    // after a closing form feed, are not counted.
    EXPECT_EQ(text.split(QChar('\f'), Qt::SkipEmptyParts).size(), 4);
    EXPECT_TRUE(text.contains("INTESTAZIONE Pag. 4"));
    // The last row of the last page, which shows that the document was written to its end.
    EXPECT_TRUE(text.contains("riga 36"));
    EXPECT_FALSE(Unloaded());
    EXPECT_TRUE(messages.Count() == 0);

    asked = folder + "nofolder/x.pdf";  // a failure is told, not hidden
    Click("Commad5");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.startsWith("Impossibile creare il file PDF"));
    EXPECT_EQ(messages.Last().style, 48);
    // Creating a PDF does not go through the print hook, whether it succeeds or fails.
    EXPECT_EQ(cap.prints, 0);
}

TEST_F(AntepTest, StampaPrintsOnceAndUnloads)
{
    Click("command1");
    EXPECT_EQ(cap.prints, 1);
    // The plain print button passes no printer to the hook, unlike the printer choice, which hands
    // over the one confirmed.
    EXPECT_FALSE(cap.lastWithPrinter);
    EXPECT_EQ(cap.lastPageCount, 4);
    EXPECT_TRUE(Unloaded());
}

TEST_F(AntepTest, StampanteCancelledStaysConfirmedPrintsAndUnloads)
{
    bool confirm = false;
    PrintOutputHooks().choosePrinter = [&](QPrinter&, QWidget*) { return confirm; };
    Click("Command2");
    EXPECT_EQ(cap.prints, 0);
    EXPECT_FALSE(Unloaded());
    // Cancelling must leave the document whole, since the second click prints from this same
    // window.
    EXPECT_EQ(w->surface().PageCount(), 4);
    confirm = true;
    Click("Command2");
    EXPECT_EQ(cap.prints, 1);
    EXPECT_TRUE(cap.lastWithPrinter);
    EXPECT_TRUE(Unloaded());
}

// A long operation that shows its preview, asks for a printer or for the
// PDF file's name keeps no hourglass over the window that waits for the
// operator, and has it again once the operator is done.
TEST_F(AntepTest, NoHourglassOverWhatWaitsForTheOperator)
{
    std::vector<std::string> waits;
    // Adds a suffix when an override cursor is active at the moment a hook runs. Comparing the
    // collected list at the end therefore checks both the order of the calls and that none of them
    // saw the hourglass.
    auto cursor = [] { return QApplication::overrideCursor() ? std::string(" under the hourglass") : std::string(); };
    PrintOutputHooks().runModal = [&](ANTEP&) { waits.push_back("preview" + cursor()); };
    PrintOutputHooks().choosePrinter = [&](QPrinter&, QWidget*) {
        waits.push_back("printer choice" + cursor());
        return false;
    };
    PrintOutputHooks().askPdfFileName = [&](QWidget*) {
        waits.push_back("file name" + cursor());
        return QString();
    };
    {
        // Stands for the long operation. Its hourglass lasts until the end of this block, so the
        // checks inside see it restored after the questions, and the one after the block sees it
        // gone.
        WaitCursor operation;
        w->ShowModal();
        QPrinter printer;
        EXPECT_FALSE(ChoosePrinter(printer, nullptr));
        EXPECT_TRUE(AskPdfFileName(nullptr).isEmpty());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(waits, (std::vector<std::string>{"preview", "printer choice", "file name"}));
}

TEST_F(AntepTest, AnnullaDiscardsWindowDocumentAndSettings)
{
    // Preview on and zoom at 55 are both different from what a fresh window has, so anything
    // carried over would show up below.
    w->surface().SetPreview(true);
    Arrow("Spin2", true);
    Click("command3");
    EXPECT_EQ(cap.prints, 0);
    EXPECT_TRUE(Unloaded());
    // The next touch finds a fresh window: preview off, zoom from the
    // parameters, no document.
    RunPrintSettings().PreviewZoom = "75";
    // Instance creates a window when there is none, whereas Existing only reports one; hence the
    // check that the old window is gone comes first.
    ANTEP* fresh = ANTEP::Instance();
    EXPECT_FALSE(fresh->surface().Preview());
    EXPECT_EQ(fresh->Zoom(), 75);
    EXPECT_EQ(fresh->surface().PageCount(), 0);
    // The label reads "1/1" even though the page count is 0.
    EXPECT_EQ(LabelText(fresh, "Label5"), "1/1");
}

TEST_F(AntepTest, BackgroundStyleColoursTheWindow)
{
    EXPECT_FALSE(w->autoFillBackground());
    // The window from SetUp was created with style 0, so it is discarded and a new one made under
    // the changed style.
    Click("command3");
    ASSERT_TRUE(Unloaded());
    WindowBackgroundStyle = 2;
    ANTEP* fresh = ANTEP::Instance();
    EXPECT_EQ(fresh->palette().color(QPalette::Window), QColor(189, 211, 255));
}

TEST_F(AntepTest, ClosingTheWindowUnloadsIt)
{
    // Closing by the window frame must end like "Annulla": unloaded, with nothing printed.
    w->close();
    EXPECT_TRUE(Unloaded());
    EXPECT_EQ(cap.prints, 0);
}

TEST_F(AntepTest, UnregisteredDocumentOnlyPreviews)
{
    // Only the three ways of output are switched off; leaving and turning pages must go on
    // working.
    w->DisableOutputButtons();
    EXPECT_FALSE(Child<QPushButton>(w, "command1")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(w, "Command2")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(w, "Commad5")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(w, "command3")->isEnabled());
    Arrow("Spin", true);
    EXPECT_EQ(w->ShownPage(), 2);
}

TEST_F(AntepTest, ModalPreviewReturnsWhenTheOperatorCancels)
{
    // The real modal loop, ended by the operator's "Annulla".
    PrintOutputHooks().runModal = nullptr;
    // SetUp showed the window as a plain one, and Qt applies a change of modality only once a
    // visible window has been hidden.
    w->hide();
    // Queued before ShowModal because that call blocks. The timer fires only when the modal loop
    // processes events, so the click arrives inside the loop and ends it.
    QTimer::singleShot(0, [] {
        if (ANTEP* a = ANTEP::Existing())
            QTest::mouseClick(a->findChild<QPushButton*>("command3"), Qt::LeftButton);
    });
    w->ShowModal();
    EXPECT_TRUE(Unloaded());
}
