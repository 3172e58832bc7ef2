// The document images in the whole program: the document view's image
// command opens the image viewer on the sales document shown, which looks
// its stored pages up at once; a registration that asks for the image opens
// the capture window on the document just registered.
#include "program_fixture.h"

#include "archive/ParameterRecord.h"
#include "common/SharedRoutines.h"
#include "documents/DocumentViewWindows.h"
#include "office/DocumentImageFiles.h"
#include "office/DocumentImageView.h"
#include "office/SCANN.h"
#include "office/SCANN1.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using DocumentImagesTest = ProgramTest;

TEST_F(DocumentImagesTest, DocumentViewOpensTheViewerOnItsSalesDocument)
{
    const QString images = dataFolder + QStringLiteral("Immagini");
    QDir().mkpath(images);
    ReadBufferParam.DocumentImageFolder = images.toStdString();
    ReadBufferParam.DocumentImageFormat = 1;
    const QString base = DocumentImageBaseName(images, WorkingYear, CompanyCode, true, 7);
    for (int page = 1; page <= 2; ++page) {
        QImage image(60 + page, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(WriteDocumentImage(image, base + QString::number(page) + ".jpg", 1));
    }

    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("q3")));
    Settle();
    auto* view = qobject_cast<VISDOC*>(Dispatcher::Instance(QStringLiteral("VISDOC")));
    ASSERT_NE(view, nullptr);
    view->findChild<QRadioButton*>(QStringLiteral("Option9"))->click();
    view->findChild<QLineEdit*>(QStringLiteral("text3"))->setText(QStringLiteral("7"));
    view->openDocumentImage();
    Settle();
    auto* viewer = qobject_cast<SCANN1*>(Dispatcher::Instance(QStringLiteral("SCANN1")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
    EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("text3"))->text(), "7");
    EXPECT_EQ(viewer->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "1/2");
    EXPECT_EQ(viewer->view()->image().size(), QSize(61, 40));
    EXPECT_EQ(ImageCaptureRequested, 0);

    // Opened again from the document view: a fresh viewer on the document.
    view->openDocumentImage();
    Settle();
    auto* again = qobject_cast<SCANN1*>(Dispatcher::Instance(QStringLiteral("SCANN1")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "1/2");
}

TEST_F(DocumentImagesTest, ARegistrationAskingForTheImageOpensTheCapture)
{
    DocumentImageCapture = 1;  // purchase invoices
    QString number;
    bool side = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* w = qobject_cast<SCANN*>(QApplication::activeModalWidget());
        if (!w)
            return;
        look.stop();
        number = w->findChild<QLineEdit*>(QStringLiteral("text3"))->text();
        side = w->findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked();
        w->close();
    });
    look.start();
    AcquireDocumentImage(1, 44);
    DocumentImageCapture = 0;
    EXPECT_EQ(number, "44");
    EXPECT_TRUE(side);
    EXPECT_EQ(ImageCaptureRequested, 0);
}

}  // namespace
