// The scanner runs in a helper process of its own for each job: a page
// comes in as the program scanned it before, a helper that hangs, dies or
// answers nonsense is ended within its limit while the window keeps
// answering, a scan can be cancelled, and hundreds of jammed or cancelled
// scans leave the program able to save a workbook after each of them.
#include "document_image_fixture.h"
#include "event_loop_gaps.h"

#include "common/WindowKit.h"
#include "office/SCANN.h"
#include "office/Scanner.h"
#include "pdf_text.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

using testsupport::DocumentImageTest;
using ScannerHelperTest = DocumentImageTest;

// A scan slow enough to be cancelled: one byte a read, a fifth of a second
// between reads.
const char* const kSlowScan =
    "read-delay true\nread-delay-duration 200000\nread-limit true\nread-limit-size 1\n";

// A stand-in for the helper: a shell script with `body`.
QString FakeHelper(const QString& folder, const QString& body)
{
    const QString path = folder + QStringLiteral("/fake-scan.sh");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST_F(ScannerHelperTest, ASuccessfulScanGivesTheSameImageAsBefore)
{
    // Pages of the test backend as the program scanned them in its own
    // process (50 dpi, "Color pattern"): the helper hands over the same
    // pixels for every depth and kind of pass.
    struct Case {
        const char* golden;
        const char* settings;
        const char* device;
        bool colour;
    };
    const Case cases[] = {
        {"scan_colour8.png", "", "test:0", true},       {"scan_grey8.png", "", "test:1", false},
        {"scan_colour16.png", "depth 16\n", "test:0", true}, {"scan_grey16.png", "depth 16\n", "test:1", false},
        {"scan_threepass.png", "three-pass true\n", "test:0", true},
    };
    for (const Case& c : cases) {
        ConfigureSane(QStringLiteral("test\n"), QString::fromLatin1(c.settings));
        QImage page;
        QString error;
        ASSERT_TRUE(ScanPage(QLatin1String(c.device), ScanSettings{50, c.colour}, page, error))
            << c.golden << ": " << error.toStdString();
        const QImage golden(GoldenFolderOf("office") + QLatin1String(c.golden));
        ASSERT_FALSE(golden.isNull()) << c.golden;
        EXPECT_EQ(page.format(), c.colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8) << c.golden;
        EXPECT_TRUE(page == golden.convertToFormat(page.format())) << c.golden;
        EXPECT_NEAR(page.dotsPerMeterX() * 0.0254, 50, 0.5) << c.golden;
    }
}

TEST_F(ScannerHelperTest, AHelperThatFailsIsEndedWithItsReason)
{
    QTemporaryDir dir;
    SetScannerTimeLimits({1500, 1500});
    struct Case {
        const char* body;  // empty: no helper at all
        const char* reason;
    };
    const Case cases[] = {
        {"exec sleep 600", "non ha risposto entro 2 secondi"},
        // What the helper started goes with it.
        {"sleep 600 & echo $! > \"$(dirname \"$0\")/started\"; wait", "non ha risposto entro 2 secondi"},
        {"kill -SEGV $$", "si è interrotto"},
        {"echo 'PAGE rgb 100000 5 50000'", "non valida"},
        {"echo 'PAGE rgb 10 10 50000'; printf 'abc'", "incompleta"},
        {"echo 'ERR Document feeder jammed'", "Document feeder jammed"},
        {"", "impossibile avviare"},
    };
    for (const Case& c : cases) {
        const QString body = QString::fromUtf8(c.body);
        SetScannerHelperProgram(body.isEmpty() ? dir.filePath("nessuno") : FakeHelper(dir.path(), body));
        QElapsedTimer clock;
        clock.start();
        QImage page;
        QString error;
        EXPECT_FALSE(ScanPage("test:0", ScanSettings{}, page, error)) << c.body;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.body << ": " << error.toStdString();
        EXPECT_TRUE(page.isNull()) << c.body;
        const ScannerListing listing = ListScanners();
        EXPECT_TRUE(listing.devices.empty()) << c.body;
        EXPECT_FALSE(listing.error.isEmpty()) << c.body;
        // The limit, the grace after the helper was told to stop, a margin.
        EXPECT_LT(clock.elapsed(), 2 * (1500 + 3000) + 2000) << c.body;
    }
    QFile started(dir.filePath("started"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    const pid_t orphan = pid_t(started.readAll().trimmed().toInt());
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(QTest::qWaitFor([orphan] { return ::kill(orphan, 0) != 0; }, 30000))
        << "the helper's own child outlived it";
}

// The capture window names a helper that is missing or fails instead of
// saying that no scanner was found, on opening and at "Acquisisce".
TEST_F(ScannerHelperTest, TheWindowNamesAMissingOrFailingHelper)
{
    QTemporaryDir dir;
    struct Case {
        QString helper;
        const char* cause;
    };
    const Case cases[] = {
        {dir.filePath("zundo8-scan"), "impossibile avviare il programma di acquisizione"},
        {FakeHelper(dir.path(), "echo 'ERR SANE non si avvia'"), "SANE non si avvia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        SetScannerHelperProgram(c.helper);
        messages->Clear();
        SCANN w;
        w.show();
        EXPECT_EQ(Field<QComboBox>(&w, "Combo1")->count(), 0);
        auto* note = Field<QLabel>(&w, "LabelNoScanner");
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith("Gli scanner non sono disponibili: ")) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(c.cause))) << note->text().toStdString();
        EXPECT_FALSE(note->text().contains("Nessuno scanner trovato"));

        messages->Answer({1, 7});  // declines the image file
        QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 2);
        EXPECT_TRUE(messages->All()[0].text.startsWith("Gli scanner non sono disponibili: "));
        EXPECT_TRUE(messages->All()[0].text.contains(QString::fromUtf8(c.cause))) << messages->All()[0].text.toStdString();
        EXPECT_EQ(messages->All()[0].style, 48);
        EXPECT_EQ(messages->All()[1].text, "Acquisire l'immagine da un file?");
        EXPECT_EQ(fileDialogs, 0);
    }
}

TEST_F(ScannerHelperTest, AHelperThatNeverAnswersLeavesTheWindowAnswering)
{
    UseTestScanner();
    SCANN w;
    w.show();
    ASSERT_EQ(Field<QComboBox>(&w, "Combo1")->count(), 2);
    QTemporaryDir dir;
    SetScannerHelperProgram(FakeHelper(dir.path(), QStringLiteral("exec sleep 600")));
    SetScannerTimeLimits({1000, 1000});

    // While the window waits, its events go on: the wait is shown, its
    // caption whole, and timers fire all along (the window's thread never
    // goes long without turning its loop, the time the machine kept it from
    // a core left out).
    bool waitShown = false;
    bool captionWhole = false;
    testsupport::EventLoopGaps gaps([&] {
        if (auto* d = w.findChild<QDialog*>(QStringLiteral("ScanWaitDialog")); d && d->isVisible()) {
            waitShown = true;
            captionWhole = d->width() >= CaptionWidth(d);
        }
    });
    QElapsedTimer clock;
    clock.start();
    gaps.Measure([&] { QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton); });
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_LT(gaps.LongestMs(), 500) << "the window did not turn its event loop for " << gaps.LongestMs()
                                     << " ms (" << gaps.LongestWallMs() << " ms by the clock)";
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(captionWhole);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Si è verificato un errore nell'acquisizione dell'immagine");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_FALSE(w.view()->hasImage());
    EXPECT_EQ(w.focusWidget(), Field<QPushButton>(&w, "Command12"));

    // The window takes keys again, and the next scan starts a fresh helper.
    auto* number = Field<QLineEdit>(&w, "text3");
    number->setFocus();
    QTest::keyClicks(number, "41");
    EXPECT_EQ(number->text(), "41");
    // The real helper under the jobs' own limits: the short ones above were
    // for the helper that never answers, and a slow start (a busy machine,
    // the sanitizers) must not be taken for it.
    SetScannerHelperProgram(QStringLiteral(ZUNDO_SCAN_HELPER));
    SetScannerTimeLimits({});
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_TRUE(w.view()->hasImage());
}

TEST_F(ScannerHelperTest, EscCancelsAScanUnderWay)
{
    ConfigureSane(QStringLiteral("test\n"), QString::fromLatin1(kSlowScan));
    SCANN w;
    w.show();
    ASSERT_EQ(Field<QComboBox>(&w, "Combo1")->count(), 2);
    // The slow scan would run for many minutes: a limit far beyond any
    // machine's pace ends it, and fails the test by name, should the Esc
    // not cancel it.
    SetScannerTimeLimits({30000, 30000});
    // The keys go in once the wait is shown and is the active window, as
    // the operator sees it (not after a time: on a slow machine the wait may
    // not be there yet); the window stays while its scan runs, and Esc on
    // the wait cancels it.
    bool closeRefused = false;
    bool escPressed = false;
    QTimer act;
    act.setInterval(20);
    QObject::connect(&act, &QTimer::timeout, [&] {
        auto* d = w.findChild<QDialog*>(QStringLiteral("ScanWaitDialog"));
        if (escPressed || !d || !d->isVisible() || QApplication::activeWindow() != d) return;
        escPressed = true;
        closeRefused = !w.close();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    act.start();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    const qint64 took = clock.elapsed();
    act.stop();
    ASSERT_TRUE(escPressed) << "the wait was never shown as the active window";
    EXPECT_LT(took, 5000);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Si è verificato un errore nell'acquisizione dell'immagine");
    EXPECT_FALSE(w.view()->hasImage());

    UseTestScanner();
    SetScannerTimeLimits({});
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(&w, "Command13"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_TRUE(w.view()->hasImage());
}

// The child's work: `rounds` jammed scans and a tenth as many cancelled
// ones, each followed by the save of a workbook, in this one process.
const char* const kStressVariable = "ZUNDO_SCAN_STRESS";

int RunStress(const QString& folder, int rounds)
{
    const QString config = folder + QStringLiteral("/sane");
    QDir().mkpath(config);
    qputenv("SANE_CONFIG_DIR", config.toLocal8Bit());
    SetScannerHelperProgram(QStringLiteral(ZUNDO_SCAN_HELPER));
    auto configure = [&](const char* settings) {
        QFile dll(config + QStringLiteral("/dll.conf"));
        QFile test(config + QStringLiteral("/test.conf"));
        if (!dll.open(QIODevice::WriteOnly | QIODevice::Truncate) || !test.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        dll.write("test\n");
        test.write(QByteArray("number_of_devices 1\nmode Color\ndepth 8\nresolution 50\n"
                              "tl_x 0.0\ntl_y 0.0\nbr_x 20.0\nbr_y 20.0\n") +
                   settings);
        return true;
    };
    SheetData sheet;
    sheet.sheetName = QStringLiteral("Prova");
    sheet.SetText(1, 1, QStringLiteral("Importo"));
    sheet.SetNumber(2, 1, 1234.5);
    sheet.SetNumberFormat(SheetRange{2, 1, 2, 1}, QStringLiteral("#.##0,00"));
    const QString book = folder + QStringLiteral("/prova.xlsx");
    auto save = [&] {
        QString error;
        return WriteSheetWorkbook(sheet, book, &error);
    };
    testsupport::TellParent('s');
    if (!configure("read-status-code \"SANE_STATUS_JAMMED\"\n"))
        return 2;
    for (int i = 0; i < rounds; ++i) {
        QImage page;
        QString error;
        if (ScanPage(QStringLiteral("test:0"), ScanSettings{50, true}, page, error))
            return 3;
        if (!save())
            return 4;
        // A mark for each tenth of the rounds: the test bounds each stretch,
        // not the whole run, whose length is the machine's and the build's.
        if ((i + 1) % (rounds / 10) == 0) testsupport::TellParent(char('A' + (i + 1) / (rounds / 10) - 1));
    }
    if (!configure(kSlowScan))
        return 2;
    for (int i = 0; i < rounds / 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        ScanWait wait;
        wait.cancelled = [&clock, i] { return clock.elapsed() > 20 + i % 7 * 15; };
        QImage page;
        QString error;
        if (ScanPage(QStringLiteral("test:0"), ScanSettings{50, true}, page, error, wait))
            return 5;
        if (!save())
            return 6;
    }
    SheetData read;
    QString error;
    double value = 0;
    if (!ReadSheetWorkbook(read, book, &error) || !read.NumberAt(2, 1, value) || value != 1234.5)
        return 7;
    testsupport::TellParent('w');
    return 0;
}

TEST(ScannerStressChild, Run)
{
    const char* folder = std::getenv(kStressVariable);
    if (!folder)
        return;  // only as the started child
    std::_Exit(RunStress(QString::fromLocal8Bit(folder), 200));
}

TEST(ScannerStress, JammedAndCancelledScansNeverStopTheProgram)
{
    // A child of its own, so that a hang fails here, by name, within the
    // bound, instead of stopping the whole test program.
    const std::string folder = testsupport::FreshFolder("office_scan_stress");
    testsupport::Workstation child =
        testsupport::Workstation::Spawn("ScannerStressChild.Run", {std::string(kStressVariable) + "=" + folder});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('s', std::chrono::seconds(30))) << "the child did not start";
    // Twenty jammed scans, each with a workbook save, then the cancelled ones:
    // each stretch within its bound, or something hangs.
    for (char mark = 'A'; mark <= 'J'; ++mark)
        ASSERT_TRUE(child.WaitForMark(mark, std::chrono::seconds(60)))
            << "the jammed scans " << (mark - 'A') * 20 + 1 << " to " << (mark - 'A' + 1) * 20
            << ", with a workbook save after each, did not end within 60 s: something hangs";
    ASSERT_TRUE(child.WaitForMark('w', std::chrono::seconds(60)))
        << "20 cancelled scans with a workbook save after each did not end within 60 s: something hangs";
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
