// Scanning through SANE with its "test" backend (enabled alone in the
// test's own SANE configuration): the devices are listed, a page comes in at
// the size of the backend's page at the chosen resolution, and the capture
// window stores it as an image file of that size. Without any backend no
// scanner is listed and the window says so.
#include "document_image_fixture.h"

#include "office/DocumentImageView.h"
#include "office/SCANN.h"
#include "office/Scanner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using testsupport::DocumentImageTest;
using ScannerTest = DocumentImageTest;

// The test backend's page is 80 x 100 mm: its pixels at `dpi`.
QSize TestPagePixels(int dpi)
{
    return QSize(int(80 / 25.4 * dpi), int(100 / 25.4 * dpi));
}

TEST_F(ScannerTest, TestBackendListsItsDevicesAndScansAPageOfTheExpectedSize)
{
    UseTestScanner();
    const std::vector<ScannerDevice> devices = ListScanners().devices;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "test:0");
    EXPECT_EQ(devices[1].name, "test:1");
    EXPECT_TRUE(devices[0].label.contains("test:0"));

    for (int dpi : {150, 75}) {
        QImage page;
        QString error;
        ASSERT_TRUE(ScanPage("test:0", ScanSettings{dpi, true}, page, error)) << error.toStdString();
        EXPECT_EQ(page.size(), TestPagePixels(dpi)) << dpi;
        EXPECT_EQ(page.format(), QImage::Format_RGB888);
        EXPECT_NEAR(page.dotsPerMeterX() * 0.0254, dpi, 0.5);
    }
    QImage grey;
    QString error;
    ASSERT_TRUE(ScanPage("test:1", ScanSettings{100, false}, grey, error)) << error.toStdString();
    EXPECT_EQ(grey.size(), TestPagePixels(100));
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);

    EXPECT_FALSE(ScanPage("nessuno:0", ScanSettings{}, grey, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(grey.isNull());
}

TEST_F(ScannerTest, CaptureWindowStoresTheScannedPage)
{
    UseTestScanner();
    SCANN w;
    w.show();
    auto* sources = Field<QComboBox>(&w, "Combo1");
    ASSERT_EQ(sources->count(), 2);
    EXPECT_EQ(sources->currentIndex(), 0);
    EXPECT_FALSE(Field<QLabel>(&w, "LabelNoScanner")->isVisible());
    Field<QLineEdit>(&w, "text3")->setText("25");
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    ASSERT_TRUE(w.view()->hasImage());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_EQ(w.focusWidget(), Field<QPushButton>(&w, "Command12"));
    QTest::mouseClick(Field<QPushButton>(&w, "Command12"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    const QString stored = ImagePath("2024AB-A-000025-0.jpg");
    ASSERT_TRUE(QFileInfo::exists(stored));
    EXPECT_EQ(ImageSize(stored), TestPagePixels(150));
    EXPECT_FALSE(w.view()->hasImage());
}

TEST_F(ScannerTest, AScanThatFailsIsReportedAndKeepsThePage)
{
    UseTestScanner();
    SCANN w;
    w.show();
    // The paper jams.
    UseJammingScanner();
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Si è verificato un errore nell'acquisizione dell'immagine");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "");
    EXPECT_FALSE(w.view()->hasImage());
    EXPECT_EQ(w.currentPage(), 1);
}

TEST_F(ScannerTest, WithoutScannerTheWindowSaysSoAndTakesAnImageFile)
{
    const ScannerListing listing = ListScanners();
    EXPECT_TRUE(listing.devices.empty());
    EXPECT_EQ(listing.error, "");  // asked, and none found
    SCANN w;
    w.show();
    EXPECT_EQ(Field<QComboBox>(&w, "Combo1")->count(), 0);
    EXPECT_TRUE(Field<QLabel>(&w, "LabelNoScanner")->isVisible());

    // Declined: nothing is asked of the file dialog.
    messages->Answer({1, 7});
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->All()[0].text, "Non è stato trovato un device Twain");
    EXPECT_EQ(messages->All()[0].style, 48);
    EXPECT_EQ(messages->All()[1].text, "Acquisire l'immagine da un file?");
    EXPECT_EQ(messages->All()[1].style, 36);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_FALSE(w.view()->hasImage());

    // Accepted: the chosen file is the page.
    messages->Clear();
    chosenFile = MakePicture(QString::fromStdString(folder) + "/fattura.png", 300, 420);
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(lastDialogFolder, imageFolder);
    ASSERT_TRUE(w.view()->hasImage());
    EXPECT_EQ(w.view()->image().size(), QSize(300, 420));

    // A file that is no image: "Impossibile leggere il file", nothing held.
    w.view()->clear();
    messages->Clear();
    chosenFile = QString::fromStdString(folder) + "/nota.txt";
    WriteText(chosenFile, "testo");
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Impossibile leggere il file");
    EXPECT_FALSE(w.view()->hasImage());
}

}  // namespace
