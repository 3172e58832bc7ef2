#pragma once
// The image windows on company "AB" of 2024: an image folder in the test's
// data folder named by the parameters (JPEG unless a test says otherwise),
// SANE confined to a configuration of the test's own (no scanner, or SANE's
// "test" backend with known settings), the file dialog answered by the test.
#include "company_window_fixture.h"

#include "archive/ParameterRecord.h"
#include "common/RunState.h"
#include "office/DocumentImageView.h"
#include "office/Scanner.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>

void RegisterDocumentImageWindows();

namespace testsupport {

class DocumentImageTest : public CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartInstallation("office_images", "", {});
        imageFolder = QString::fromStdString(folder) + QStringLiteral("/Immagini");
        QDir().mkpath(imageFolder);
        ReadBufferParam.DocumentImageFolder = imageFolder.toStdString();
        ReadBufferParam.DocumentImageFormat = 1;
        ImageCaptureRequested = 0;
        DocumentImageCapture = 0;
        UseNoScanner();
        SetScannerHelperProgram(QStringLiteral(ZUNDO_SCAN_HELPER));
        SetScannerTimeLimits({});
        SetDocumentImageFileChooser([this](QWidget*, const QString& start, const QString& filter) {
            ++fileDialogs;
            lastDialogFolder = start;
            lastDialogFilter = filter;
            return chosenFile;
        });
    }

    void TearDown() override
    {
        SetDocumentImageFileChooser({});
        SetScannerHelperProgram(QString());
        SetScannerTimeLimits({});
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        ImageCaptureRequested = 0;
        DocumentImageCapture = 0;
        CompanyWindowTest::TearDown();
    }

    // SANE's configuration of the test: `backends` are the lines of its
    // dll.conf; the test backend gets known settings (two devices, an
    // 80 x 100 mm page in colour).
    // The scanner helper reads SANE_CONFIG_DIR at each job: one folder for the run,
    // whose files each test writes again.
    void ConfigureSane(const QString& backends, const QString& testSettings = QString())
    {
        static const QString dir = [] {
            const QString made = QString::fromStdString(FreshFolder("office_sane"));
            qputenv("SANE_CONFIG_DIR", made.toLocal8Bit());
            return made;
        }();
        WriteText(dir + QStringLiteral("/dll.conf"), backends);
        WriteText(dir + QStringLiteral("/test.conf"),
                  QStringLiteral("number_of_devices 2\nmode Color\ndepth 8\nresolution 50\n"
                                 "test-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n") +
                      testSettings);
    }
    void UseNoScanner() { ConfigureSane(QString()); }
    void UseTestScanner() { ConfigureSane(QStringLiteral("test\n")); }
    // The test backend with a scanner that jams on every read.
    void UseJammingScanner()
    {
        ConfigureSane(QStringLiteral("test\n"), QStringLiteral("read-status-code \"SANE_STATUS_JAMMED\"\n"));
    }

    static void WriteText(const QString& path, const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // A page image of `w` x `h` pixels written as `path` (format by its
    // extension).
    static QString MakePicture(const QString& path, int w, int h, QColor colour = Qt::darkCyan)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    QString ImagePath(const QString& name) const { return imageFolder + QLatin1Char('/') + name; }

    static QSize ImageSize(const QString& path) { return QImageReader(path).size(); }

    void OpenMain()
    {
        Dispatcher::ClearRegistrations();
        RegisterDocumentImageWindows();
        main = new MDIForm1(false);
        main->show();
    }

    template <class T = QWidget>
    static T* Field(QWidget* w, const char* name)
    {
        T* f = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    QString imageFolder;
    QString chosenFile;  // what the file dialog answers ("" = cancelled)
    int fileDialogs = 0;
    QString lastDialogFolder;
    QString lastDialogFilter;
    MDIForm1* main = nullptr;
};

}  // namespace testsupport
