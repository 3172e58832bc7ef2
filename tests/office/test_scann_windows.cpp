// The capture window SCANN and the viewer SCANN1 from their menu keys and
// from the windows that open them for a document: the pages stored under
// their names, the checks and their messages, the requested capture that
// closes after its last page, the viewer paging through a stored document.
#include "document_image_fixture.h"

#include "common/DirectoryPicker.h"
#include "common/SharedRoutines.h"
#include "office/DocumentImageView.h"
#include "office/SCANN.h"
#include "office/SCANN1.h"
#include "print/PrintHooks.h"
#include "shell/Installation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

using testsupport::DocumentImageTest;

// Drives the real capture window by its widget names. The window opened from the menu is modal and
// blocks the caller, so the test's steps have to be queued with WhenCaptureOpen before the call
// that opens it. StorePage then plays one page through the two buttons that take it and store it.
class ScannWindowTest : public DocumentImageTest {
protected:
    // Runs `step` on the modal capture window once it is open.
    void WhenCaptureOpen(std::function<void(SCANN&)> step)
    {
        // On the heap with no parent, because the timer must go on after this function returns:
        // the window opens later, in the caller's next calls.
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
            // Null while no modal window is up or when the active one is of another class; the
            // next tick, 20 ms later, tries again.
            auto* w = qobject_cast<SCANN*>(QApplication::activeModalWidget());
            if (!w)
                return;
            // Stopped before the step runs, so that events handled inside the step cannot start it
            // a second time. The deletion is deferred because this code, and the step it holds,
            // belong to a connection of the timer itself.
            timer->stop();
            timer->deleteLater();
            step(*w);
        });
        timer->start();
    }

    // One page taken from an image file (no scanner here) and stored.
    void StorePage(SCANN& w, int width)
    {
        // The width goes into the file name and into the picture, so a stored page can later be
        // told from the others by its size: width 100 gives p100.png, 100 x 50.
        chosenFile = MakePicture(QString::fromStdString(folder) + QStringLiteral("/p%1.png").arg(width), width, 50);
        // Both answers are queued ahead, since the messages come up inside the clicks below and
        // nobody is there to reply. The 6 is the "SI" of a question.
        messages->Answer({1, 6});
        // Taking comes before storing: Command12 refuses when the view holds no image.
        QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
        QTest::mouseClick(Field<QPushButton>(&w, "Command12"), Qt::LeftButton);
    }
};

TEST_F(ScannWindowTest, CaptureFromTheMenuStoresADocumentAndPreparesTheNext)
{
    OpenMain();
    // The checks live in a step that runs only if the window opens. Without this flag a window
    // that never came up would skip them and the test would still pass.
    bool looked = false;
    WhenCaptureOpen([&](SCANN& w) {
        looked = true;
        EXPECT_EQ(w.windowTitle(), "Acquisizione immagine");
        EXPECT_TRUE(Field<QRadioButton>(&w, "Option1")->isChecked());
        EXPECT_EQ(Field<QLineEdit>(&w, "Text1")->text(), imageFolder);
        EXPECT_EQ(Field<QComboBox>(&w, "Combo2")->currentText(), "1");
        EXPECT_EQ(Field<QComboBox>(&w, "Combo2")->count(), 99);
        EXPECT_EQ(Field<QLabel>(&w, "Label4")->text(), "Pagina 1");
        // A document of two pages on the sales side.
        Field<QRadioButton>(&w, "Option2")->click();
        auto* number = Field<QLineEdit>(&w, "text3");
        number->setFocus();
        QTest::keyClicks(number, "7");
        // The list starts at "1", so index 1 is a document of two pages. The number of pages has
        // to be chosen before the first store, which decides whether the window goes on to page 2
        // or starts a new document.
        Field<QComboBox>(&w, "Combo2")->setCurrentIndex(1);
        StorePage(w, 100);
        EXPECT_EQ(Field<QLabel>(&w, "Label4")->text(), "Pagina 2");
        EXPECT_EQ(w.currentPage(), 2);
        // The focus is back on the button that takes a page, ready for page 2; after the last page
        // it goes to the number field instead.
        EXPECT_EQ(w.focusWidget(), Field<QPushButton>(&w, "Command13"));
        StorePage(w, 110);
        // The next document: page 1, no number, one page, same side and folder.
        EXPECT_EQ(w.currentPage(), 1);
        EXPECT_EQ(Field<QLabel>(&w, "Label4")->text(), "Pagina 1");
        EXPECT_EQ(number->text(), "");
        EXPECT_EQ(Field<QComboBox>(&w, "Combo2")->currentText(), "1");
        EXPECT_TRUE(Field<QRadioButton>(&w, "Option2")->isChecked());
        EXPECT_EQ(w.focusWidget(), number);
        EXPECT_TRUE(w.isVisible());
        // Closing the window ends the modal loop; otherwise the Open below would not return.
        QTest::mouseClick(Field<QPushButton>(&w, "Command1"), Qt::LeftButton);
    });
    // Returns only when the window has closed, so the locals that the step captured by reference
    // are still alive while it runs.
    EXPECT_TRUE(Dispatcher::Open("v12a"));
    EXPECT_TRUE(looked);
    // The name carries the side (V for sales, A for the other), the number padded to six digits
    // and the page: number 7, page 1 gives V-000007-1. The widths 100 and 110 show that the pages
    // were stored in the order taken.
    EXPECT_EQ(ImageSize(ImagePath("2024AB-V-000007-1.jpg")), QSize(100, 50));
    EXPECT_EQ(ImageSize(ImagePath("2024AB-V-000007-2.jpg")), QSize(110, 50));
    EXPECT_EQ(QDir(imageFolder).entryList(QDir::Files).size(), 2);
}

// On a data folder prepared by the set-up tool, "Percorso" proposes the
// data folder's "Immagini" and a page is stored there straight away.
TEST_F(ScannWindowTest, AFreshInstallationProposesItsImageFolder)
{
    // The closing slash matters, as the names below are joined straight onto this path.
    const QString fresh = QString::fromStdString(folder) + QStringLiteral("/fresh/");
    ASSERT_TRUE(CreateInstallation(fresh, QStringLiteral("2024")).ok());
    // The folder has to be there before the store, which refuses a path that does not exist.
    QDir(fresh).mkpath(QStringLiteral("Immagini"));
    {
        // Loads record "1" of the new installation into the shared ReadBufferParam, so that the
        // window works from these settings and not from those of the fixture. The handle is closed
        // before the window opens.
        VmxHandle param = 0;
        ASSERT_EQ(VmxOpen(EngineName(fresh + QStringLiteral("param")), 0, 3, param, ArchivePassword), VmxStat::Ok);
        std::string key = "1", key2, primary;
        ASSERT_EQ(VmxGet(param, 0, VmxOp::Find, key, key2, primary, ReadBufferParam), VmxStat::Ok);
        VmxClose(param);
    }
    OpenMain();
    // Copied out while the window is open, to be compared after it has closed.
    QString proposed;
    WhenCaptureOpen([&](SCANN& w) {
        proposed = Field<QLineEdit>(&w, "Text1")->text();
        auto* number = Field<QLineEdit>(&w, "text3");
        number->setFocus();
        QTest::keyClicks(number, "5");
        StorePage(w, 90);
        QTest::mouseClick(Field<QPushButton>(&w, "Command1"), Qt::LeftButton);
    });
    messages->Clear();
    EXPECT_TRUE(Dispatcher::Open("v12a"));
    EXPECT_EQ(proposed, fresh + QStringLiteral("Immagini"));
    EXPECT_FALSE(messages->Contains("Non è stato indicato il percorso"));
    // A document of one page.
    EXPECT_EQ(ImageSize(fresh + QStringLiteral("Immagini/2024AB-A-000005-0.jpg")), QSize(90, 50));
}

TEST_F(ScannWindowTest, RequestedCaptureClosesAfterItsLastPageAndAnAbortClearsTheFlag)
{
    OpenMain();
    DocumentImageCapture = 2;  // sales invoices, without asking
    WhenCaptureOpen([&](SCANN& w) {
        // The side and the number come from the arguments of AcquireDocumentImage below: 2 selects
        // the sales side, 31 fills the number field.
        EXPECT_TRUE(Field<QRadioButton>(&w, "Option2")->isChecked());
        EXPECT_EQ(Field<QLineEdit>(&w, "text3")->text(), "31");
        EXPECT_EQ(ImageCaptureRequested, 1);
        // Index 2 means three pages, so the third store is the one that ends the request.
        Field<QComboBox>(&w, "Combo2")->setCurrentIndex(2);
        StorePage(w, 101);
        StorePage(w, 102);
        EXPECT_TRUE(w.isVisible());
        // The step must not touch the window after this call, since it closes itself here.
        StorePage(w, 103);  // the last: the window closes by itself
    });
    AcquireDocumentImage(2, 31);
    EXPECT_EQ(ImageCaptureRequested, 0);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(ImageSize(ImagePath(QStringLiteral("2024AB-V-000031-%1.jpg").arg(page))), QSize(100 + page, 50));
    // The closed window is destroyed by a deferred delete, which waits for an event loop. None is
    // running here, so the event is delivered by hand before checking that the dispatcher has let
    // go of the instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("SCANN"), nullptr);

    // Closed before its last page: the request is over with the window.
    bool aborted = false;
    // The flag is 1 while the window is open and must fall back to 0 even when no page was stored,
    // or a later capture would still count as requested.
    WhenCaptureOpen([&](SCANN& w) {
        aborted = true;
        EXPECT_EQ(ImageCaptureRequested, 1);
        QTest::mouseClick(Field<QPushButton>(&w, "Command1"), Qt::LeftButton);
    });
    AcquireDocumentImage(2, 32);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ImageCaptureRequested, 0);
    EXPECT_FALSE(QFileInfo::exists(ImagePath("2024AB-V-000032-0.jpg")));
}

TEST_F(ScannWindowTest, StoreChecksInTheirOrderAndTheirMessages)
{
    // Built directly and shown without a modal loop, so the test can click and check in line, with
    // no timer.
    SCANN w;
    w.show();
    auto* number = Field<QLineEdit>(&w, "text3");
    auto* folderField = Field<QLineEdit>(&w, "Text1");
    auto* store = Field<QPushButton>(&w, "Command12");
    // Expects exactly one message for a click: the first check that fails ends the store. The test
    // then mends one fault at a time, so each call reaches the next check. A failed ASSERT leaves
    // only this lambda, and the test goes on.
    const auto refused = [&](const char* expected) {
        messages->Clear();
        QTest::mouseClick(store, Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 1) << expected;
        EXPECT_EQ(messages->Last().text, QString::fromUtf8(expected));
        EXPECT_EQ(messages->Last().style, 48);
        EXPECT_EQ(messages->Last().title, "");
    };
    refused("Non esiste l'immagine da registrare");
    QImage page(60, 40, QImage::Format_RGB32);
    page.fill(Qt::gray);
    // Put straight into the view, without going through the capture button and its questions.
    w.view()->setImage(page);
    folderField->clear();
    // The number is still empty too, which shows that the folder is checked before it.
    refused("Non è stato indicato il percorso");
    folderField->setText(imageFolder);
    // The same check on the number, worded by side: an invoice for Option2, a protocol for
    // Option1.
    Field<QRadioButton>(&w, "Option2")->click();
    refused("Non è stato inserito il numero della fattura");
    Field<QRadioButton>(&w, "Option1")->click();
    refused("Non è stato inserito il numero del protocollo");
    number->setText("12");
    folderField->setText(imageFolder + "/manca");
    refused("Il percorso non esiste");
    folderField->setText(imageFolder);
    // An image format outside JPEG, BMP and TIF: refused with a message.
    ReadBufferParam.DocumentImageFormat = 5;
    refused("Il formato delle immagini indicato nei parametri non è valido: scegliere JPEG, BMP o TIF nei "
            "parametri di gestione.");
    // After all the refusals nothing has been written, and the image and number are still there,
    // so the operator can correct the fault and store again.
    EXPECT_TRUE(QDir(imageFolder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(w.view()->hasImage());
    EXPECT_EQ(number->text(), "12");

    // BMP: stored under ".bmp".
    ReadBufferParam.DocumentImageFormat = 2;
    messages->Clear();
    QTest::mouseClick(store, Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(ImageSize(ImagePath("2024AB-A-000012-0.bmp")), QSize(60, 40));

    // The same page again: answered "NO", nothing written, the image stays.
    number->setText("12");
    QImage second(30, 30, QImage::Format_RGB32);
    second.fill(Qt::red);
    w.view()->setImage(second);
    messages->Clear();
    messages->Answer(7);
    QTest::mouseClick(store, Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il file già esiste. Registrare lo stesso?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(ImageSize(ImagePath("2024AB-A-000012-0.bmp")), QSize(60, 40));
    EXPECT_TRUE(w.view()->hasImage());
    EXPECT_EQ(number->text(), "12");
    // "SI": replaced.
    messages->Answer(6);
    QTest::mouseClick(store, Qt::LeftButton);
    EXPECT_EQ(ImageSize(ImagePath("2024AB-A-000012-0.bmp")), QSize(30, 30));
    EXPECT_FALSE(w.view()->hasImage());

    // A write that fails: message, image and page kept.
    number->setText("13");
    w.view()->setImage(second);
    // A folder bearing the very name of the file makes the write fail. As the name already exists,
    // a 6 is queued for the overwrite question.
    QDir().mkpath(ImagePath("2024AB-A-000013-0.bmp"));  // a folder in the file's way
    messages->Clear();
    messages->Answer(6);
    QTest::mouseClick(store, Qt::LeftButton);
    // Only the fixed opening and the file name are compared, as the reason given in between can
    // vary.
    EXPECT_TRUE(messages->Last().text.startsWith("Si è verificato un errore nella scrittura del file:\n"))
        << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.contains("2024AB-A-000013-0.bmp"));
    EXPECT_TRUE(w.view()->hasImage());
    // A failed write must not advance the page or clear the number, so that the same page can be
    // tried again.
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(number->text(), "13");
}

TEST_F(ScannWindowTest, FolderPickerRotationAndZoom)
{
    SCANN w;
    w.show();
    // Stands in for the folder dialog; an empty path is what a cancelled choice returns.
    ScriptedFolderPicker cancelled([] { return QString(); });
    QTest::mouseClick(Field<QPushButton>(&w, "command11"), Qt::LeftButton);
    EXPECT_EQ(Field<QLineEdit>(&w, "Text1")->text(), "");
    QImage page(60, 40, QImage::Format_RGB32);
    page.fill(Qt::gray);
    w.view()->setImage(page);
    QTest::mouseClick(Field<QPushButton>(&w, "Command9"), Qt::LeftButton);
    // A quarter turn swaps the sides: 60 x 40 becomes 40 x 60.
    EXPECT_EQ(w.view()->image().size(), QSize(40, 60));
    auto* zoom = Field<QSpinBox>(&w, "CSSpin1");
    EXPECT_EQ(zoom->value(), 100);
    zoom->stepUp();
    EXPECT_EQ(w.view()->zoom(), 110);
    // Steps of 10 from 110 reach 10 after ten of the twenty; the rest must stop at that minimum
    // and not go to zero or below.
    for (int i = 0; i < 20; ++i) zoom->stepDown();
    EXPECT_EQ(w.view()->zoom(), 10);
}

class ViewerTest : public DocumentImageTest {
protected:
    // Unlike the capture window, the viewer does not block: Open returns with it on screen, so it
    // is fetched from the dispatcher and used directly. The result is null if it did not open,
    // hence the callers' ASSERT_NE. EXPECT is used here because ASSERT cannot be used in a
    // function that returns a value.
    SCANN1* OpenViewer()
    {
        OpenMain();
        EXPECT_TRUE(Dispatcher::Open("v12b"));
        auto* w = qobject_cast<SCANN1*>(Dispatcher::Instance("SCANN1"));
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_F(ViewerTest, FromTheMenuPagesThroughAStoredTiffDocument)
{
    ReadBufferParam.DocumentImageFormat = 3;
    for (int page = 1; page <= 3; ++page)
        MakePicture(ImagePath(QStringLiteral("2024AB-V-000012-%1.tif").arg(page)), 100 + page, 70);
    // Page 4 is missing, so this page 5 must not be counted: pages are counted up to the first
    // gap, which gives 3.
    MakePicture(ImagePath("2024AB-V-000012-5.tif"), 105, 70);
    SCANN1* w = OpenViewer();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Immagine");
    EXPECT_TRUE(Field<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), imageFolder);
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "1/1");

    const auto refused = [&](const char* expected) {
        messages->Clear();
        QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 1) << expected;
        EXPECT_EQ(messages->Last().text, QString::fromUtf8(expected));
        EXPECT_EQ(messages->Last().style, 48);
    };
    refused("Non è stato inserito il numero del protocollo");
    Field<QRadioButton>(w, "Option2")->click();
    refused("Non è stato inserito il numero della fattura");
    Field<QLineEdit>(w, "text3")->setText("12");
    Field<QLineEdit>(w, "Text1")->clear();
    refused("Non è stato indicato il percorso");
    Field<QLineEdit>(w, "Text1")->setText(imageFolder);

    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(w->pageCount(), 3);
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "1/3");
    EXPECT_EQ(w->view()->image().size(), QSize(101, 70));
    auto* spin = Field<QSpinBox>(w, "Spin2");
    EXPECT_EQ(spin->maximum(), 3);
    // Moving the spin box loads that page from its file; the width 103 is page 3's, and the kept
    // picture follows the one shown.
    spin->setValue(3);
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "3/3");
    EXPECT_EQ(w->view()->image().size(), QSize(103, 70));
    EXPECT_EQ(w->keptPicture().size(), QSize(103, 70));

    // A page file that cannot be read: the page shown stays.
    QFile::remove(ImagePath("2024AB-V-000012-2.tif"));
    // The file exists under the right name but holds plain text, so it is found and then fails to
    // load as an image.
    WriteText(ImagePath("2024AB-V-000012-2.tif"), "rotto");
    spin->setValue(2);
    EXPECT_EQ(messages->Last().text, "Impossibile leggere il file");
    // The label follows the spin box to page 2, while the picture is still page 3's, 103 wide.
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "2/3");
    EXPECT_EQ(w->view()->image().size(), QSize(103, 70));

    // A document not stored: the view empties, the earlier count stays.
    Field<QLineEdit>(w, "text3")->setText("13");
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il file non risulta registrato. Verificare il percorso.");
    EXPECT_FALSE(w->view()->hasImage());
    EXPECT_EQ(spin->maximum(), 3);

    // Nothing is printed from an empty view.
    int printed = 0;
    // The hook takes the place of the real output, so a print would be counted without a printer.
    PrintOutputHooks().print = [&](const PageDocument&, QPrinter*) { ++printed; return true; };
    QTest::mouseClick(Field<QPushButton>(w, "Command4"), Qt::LeftButton);
    EXPECT_EQ(printed, 0);
    // The hook outlives the test and captured a local by reference, so it has to be taken off
    // before that local goes.
    PrintOutputHooks().print = nullptr;
}

TEST_F(ViewerTest, OnePageDocumentOpenFilePrintAndABadFormat)
{
    // With both page 0 and page 1 on disk, page 0 wins: the document counts as a single page and
    // the 96 x 192 picture is shown, not the 50 x 50 one.
    MakePicture(ImagePath("2024AB-A-000004-0.jpg"), 96, 192);
    MakePicture(ImagePath("2024AB-A-000004-1.jpg"), 50, 50);
    SCANN1* w = OpenViewer();
    ASSERT_NE(w, nullptr);
    Field<QLineEdit>(w, "text3")->setText("4");
    QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(w->pageCount(), 1);
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "1/1");
    EXPECT_EQ(Field<QSpinBox>(w, "Spin2")->maximum(), 1);
    EXPECT_EQ(w->view()->image().size(), QSize(96, 192));

    // Printed at its own size (96 pixels an inch) at the page's corner.
    std::vector<PageDocument> printed;
    PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) { printed.push_back(doc); return true; };
    QTest::mouseClick(Field<QPushButton>(w, "Command4"), Qt::LeftButton);
    // Taken off before the ASSERTs, since a failing one would leave the test with the hook still
    // pointing at the local list.
    PrintOutputHooks().print = nullptr;
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed[0].pages.size(), 1u);
    ASSERT_EQ(printed[0].pages[0].items.size(), 1u);
    const auto& picture = std::get<PagePictureItem>(printed[0].pages[0].items[0]);
    // At 96 pixels an inch, 96 pixels are one inch, 25.4 mm, and 192 pixels are two, 50.8 mm.
    EXPECT_NEAR(picture.width, 25.4, 0.01);
    EXPECT_NEAR(picture.height, 50.8, 0.01);
    EXPECT_NEAR(picture.x, 0.88, 0.01);

    // "Apri": any image, filtered by the configured extension.
    chosenFile = MakePicture(QString::fromStdString(folder) + "/altro.tif", 33, 44);
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    EXPECT_EQ(lastDialogFilter, "*.jpg (*.jpg);;*.* (*)");
    EXPECT_EQ(w->view()->image().size(), QSize(33, 44));
    EXPECT_EQ(w->keptPicture().size(), QSize(33, 44));
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "1/1");
    chosenFile.clear();  // cancelled: nothing changes, nothing said
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    EXPECT_EQ(w->view()->image().size(), QSize(33, 44));
    EXPECT_EQ(messages->Count(), 0);

    // A format setting outside JPEG, BMP and TIF: said, nothing looked up.
    ReadBufferParam.DocumentImageFormat = 0;
    QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il formato delle immagini indicato nei parametri non è valido: scegliere JPEG, "
                                     "BMP o TIF nei parametri di gestione.");
    // Unlike a cancelled "Apri", a lookup refused for its format also empties the view.
    EXPECT_FALSE(w->view()->hasImage());
}

TEST_F(ViewerTest, TheDocumentViewHandsTheDocumentAndTheViewerLooksItUp)
{
    MakePicture(ImagePath("2024AB-V-000021-1.jpg"), 80, 60);
    MakePicture(ImagePath("2024AB-V-000021-2.jpg"), 81, 60);
    OpenMain();
    // As the document view does for a sales invoice or a credit note.
    ImageCaptureRequested = 1;
    // Side 2 and number 21 travel with the call. The viewer fills its fields from them and looks
    // the document up by itself: Command2 is not clicked here, and page 1, 80 wide, is already
    // shown.
    ASSERT_TRUE(Dispatcher::OpenWithValue(QStringLiteral("v12b"), DocumentImageRequest{2, 21}));
    auto* w = qobject_cast<SCANN1*>(Dispatcher::Instance("SCANN1"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ImageCaptureRequested, 0);
    EXPECT_TRUE(Field<QRadioButton>(w, "Option2")->isChecked());
    EXPECT_EQ(Field<QLineEdit>(w, "text3")->text(), "21");
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "1/2");
    EXPECT_EQ(w->view()->image().size(), QSize(80, 60));
    EXPECT_EQ(messages->Count(), 0);
}

}  // namespace

// The number field says which rule refused a character: a sixth digit is
// one too many, a letter is no digit.
TEST_F(ScannWindowTest, TheNumberFieldNamesTheRuleThatRefuses)
{
    SCANN w;
    w.show();
    auto* number = Field<QLineEdit>(&w, "text3");
    struct Case {
        const char* typed;
        const char* shown;
        const char* message;
    } cases[] = {
        {"999999", "99999", "Il numero ha al massimo 5 cifre: \"9\" non è accettato."},
        {"12a", "12", "Il numero si scrive con le sole cifre: \"a\" non è accettato."},
    };
    for (const Case& c : cases) {
        messages->Clear();
        number->clear();
        number->setFocus();
        // Typed key by key, because the rule is applied to the character being entered. Of
        // "999999" five digits go in and the sixth is refused; of "12a" the "12" stays. The list
        // of messages must hold that one refusal and nothing for the accepted digits.
        QTest::keyClicks(number, QString::fromUtf8(c.typed));
        EXPECT_EQ(number->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
    }
}
