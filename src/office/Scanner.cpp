/*
 * Reaches the scanners through a separate helper program. RunHelper starts it with the command
 * "list" or "scan", gathers its standard output and passes all bytes received so far to a reader
 * function, until that reader finds the answer complete. ListScanners and ScanPage choose command,
 * reader and time limit, and turn the answer into their own results. An answer that is not
 * complete asks for more bytes; a complete one with an error text is a failure. Time limits and
 * helper path are shared by the whole process and can be replaced through the setters.
 */
#include "office/Scanner.h"

#include "shell/scan/ScanWire.h"
#include "platform/OperatorWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cmath>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

ScannerWireAnswer ErrorAnswer(const QByteArray& line)
{
    ScannerWireAnswer a;
    a.complete = true;
    a.error = QString::fromLocal8Bit(line.mid(int(std::strlen(scanwire::kError))).trimmed());
    // The text must not stay empty, because ListScanners and ScanPage recognise a failure by a
    // non-empty error.
    if (a.error.isEmpty())
        a.error = QStringLiteral("errore dello scanner");
    return a;
}

}  // namespace

// Starts again from the first byte at each call, as RunHelper passes the whole output each time.
// Only lines closed by a newline are read, so a line cut in the middle waits for the next call.
ScannerWireAnswer ReadScannerListingWire(const QByteArray& out)
{
    ScannerWireAnswer a;
    qsizetype from = 0;
    for (qsizetype end; (end = out.indexOf('\n', from)) >= 0; from = end + 1) {
        const QByteArray line = out.mid(from, end - from);
        if (line.startsWith(scanwire::kError))
            return ErrorAnswer(line);
        if (line == scanwire::kEnd) {
            a.complete = true;
            return a;
        }
        const QList<QByteArray> fields = line.split('\t');
        // A line that is not a device record of exactly four tab-separated fields is skipped
        // without ending the listing.
        if (fields.size() != 4 || fields[0] != scanwire::kDevice)
            continue;
        ScannerDevice device;
        device.name = QString::fromLocal8Bit(fields[1]);
        const QString vendor = QString::fromLocal8Bit(fields[2]);
        const QString model = QString::fromLocal8Bit(fields[3]);
        // Vendor V, model M and name n give "V M (n)". With vendor and model both empty the
        // trimmed text is empty, and the name alone serves as label.
        device.label = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
        device.label = device.label.isEmpty() ? device.name
                                              : device.label + QStringLiteral(" (") + device.name + QLatin1Char(')');
        a.devices.push_back(device);
    }
    // The end mark has not arrived, so the devices found so far are dropped: a partial list must
    // not pass for the full one.
    a.devices.clear();
    return a;
}

// Expects a header line of five fields separated by spaces (page mark, grey or colour, width,
// height, resolution in thousandths of a dpi), followed by the raw pixel rows. Until the header
// and all the pixel bytes are there, the answer stays incomplete.
ScannerWireAnswer ReadScannedPageWire(const QByteArray& out)
{
    ScannerWireAnswer a;
    const qsizetype end = out.indexOf('\n');
    if (end < 0)
        return a;
    const QByteArray line = out.left(end);
    if (line.startsWith(scanwire::kError))
        return ErrorAnswer(line);
    const QList<QByteArray> fields = line.split(' ');
    bool okW = false, okH = false, okR = false;
    const int width = fields.size() == 5 ? fields[2].toInt(&okW) : 0;
    const int height = fields.size() == 5 ? fields[3].toInt(&okH) : 0;
    const long long milliDpi = fields.size() == 5 ? fields[4].toLongLong(&okR) : 0;
    const bool grey = fields.size() == 5 && fields[1] == scanwire::kGrey;
    // A bad header counts as complete with an error, since waiting for more bytes could not mend
    // it. The limits on both sides are checked before the sizes are used to compute lengths or
    // allocate the image.
    if (fields.size() != 5 || fields[0] != scanwire::kPage || (!grey && fields[1] != scanwire::kRgb) || !okW ||
        !okH || !okR || width <= 0 || height <= 0 || width > scanwire::kMaxSide || height > scanwire::kMaxSide) {
        a.complete = true;
        a.error = QStringLiteral("risposta del programma di acquisizione non valida");
        return a;
    }
    // Computed in qsizetype so that large pages do not overflow an int. A colour page of 2480 by
    // 3508 has rows of 7440 bytes, 26,099,520 bytes in all.
    const qsizetype rowBytes = qsizetype(width) * (grey ? 1 : 3);
    if (out.size() - (end + 1) < rowBytes * height)
        return a;
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) {
        a.complete = true;
        a.error = QStringLiteral("memoria insufficiente per la pagina acquisita");
        return a;
    }
    const char* pixels = out.constData() + end + 1;
    // Copied row by row because QImage pads each row to a multiple of 4 bytes: a colour row of 5
    // pixels is 15 bytes in the answer and 16 in the image.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + qsizetype(y) * rowBytes, size_t(rowBytes));
    if (milliDpi > 0) {
        // Dots per inch become dots per metre: 300000 thousandths are 300 dpi, and 300 / 0.0254
        // rounds to 11811. A resolution of 0 or less leaves the image's default.
        const int perMetre = int(std::lround(double(milliDpi) / 1000.0 / 0.0254));
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
    }
    a.complete = true;
    a.page = image;
    return a;
}

namespace {

ScannerLimits& Limits()
{
    static ScannerLimits limits;
    return limits;
}

QString& HelperOverride()
{
    static QString path;
    return path;
}

// After its answer, or after being asked to stop, the helper gets this long
// to close the device and end by itself before it is killed.
constexpr int kGraceMs = 3000;
// How often the wait looks at the cancellation and the clock.
constexpr int kTickMs = 50;

// Runs the helper with `arguments` until `read` finds its answer complete,
// within the limit; the helper is always ended before this returns.
ScannerWireAnswer RunHelper(const QStringList& arguments, int limitMs, const ScanWait& wait,
                       ScannerWireAnswer (*read)(const QByteArray&))
{
    // The helper and the scanner are waited for: never under a lock.
    NoteWaitingStep(QStringLiteral("scanner helper"));
    QProcess helper;
    helper.setProgram(ScannerHelperProgram());
    helper.setArguments(arguments);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that a kill also ends whatever it started (a
    // backend may read the device in a process of its own).
    helper.setChildProcessModifier([] { ::setpgid(0, 0); });
    auto killGroup = [&helper] {
        // A negative pid addresses the whole process group, whose id equals the helper's pid
        // through the setpgid above. The test for a positive pid matters: kill with 0 would signal
        // this program's own group.
        if (const qint64 pid = helper.processId(); pid > 0)
            ::kill(pid_t(-pid), SIGKILL);
        helper.kill();
    };

    QEventLoop loop;
    QByteArray out;
    ScannerWireAnswer answer;
    bool failedToStart = false;
    bool timedOut = false;
    bool cancelled = false;
    QElapsedTimer clock;
    qint64 stopAsked = -1;  // when the helper was answered or asked to stop
    // A gentle stop is sent only once, and only if the grace period is not running yet; a kill
    // goes through each time. stopAsked keeps the first moment, so repeated calls do not extend
    // the grace period.
    auto stopHelper = [&](bool kill) {
        if (helper.state() == QProcess::NotRunning)
            return;
        if (kill)
            killGroup();
        else if (stopAsked < 0)
            helper.terminate();
        if (stopAsked < 0)
            stopAsked = clock.elapsed();
    };
    QObject::connect(&helper, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += helper.readAllStandardOutput();
        // Once the answer is complete, later output is still drained but no longer parsed.
        if (!answer.complete) {
            answer = read(out);
            if (answer.complete && stopAsked < 0)
                stopAsked = clock.elapsed();  // it has said all: it may end by itself
        }
    });
    QObject::connect(&helper, &QProcess::finished, &loop, &QEventLoop::quit);
    // A helper that fails to start never emits finished, so this is what ends the loop in that
    // case.
    QObject::connect(&helper, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (helper.state() == QProcess::NotRunning && !failedToStart) {
            loop.quit();
            return;
        }
        // Cancelling asks the helper to end by itself, which leaves it time to close the device,
        // while passing the limit kills it at once. Neither applies once the answer is complete;
        // then only the grace period below counts.
        if (!answer.complete && !cancelled && wait.cancelled && wait.cancelled()) {
            cancelled = true;
            stopHelper(false);
        }
        if (!answer.complete && !cancelled && !timedOut && clock.elapsed() > limitMs) {
            timedOut = true;
            stopHelper(true);
        }
        if (stopAsked >= 0 && clock.elapsed() - stopAsked > kGraceMs)
            stopHelper(true);
    });
    clock.start();
    helper.start();
    tick.start();
    // The start can fail before the loop runs, and a quit issued then would be lost, leaving the
    // loop waiting. User input is held back unless the caller allows it.
    if (!failedToStart)
        loop.exec(wait.userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    tick.stop();
    if (helper.state() != QProcess::NotRunning) {
        killGroup();
        helper.waitForFinished(kGraceMs);
    }
    // The last bytes may still be unread when the process ends, so the output is parsed once more
    // before the run counts as failed.
    if (!answer.complete) {
        out += helper.readAllStandardOutput();
        answer = read(out);
    }
    // A cancellation outweighs even a complete answer, but a complete answer outweighs a timeout.
    if (answer.complete && !cancelled)
        return answer;
    // The order of the tests matters: a helper killed for the timeout also reports a crash exit,
    // so the known causes come first. The seconds are rounded up, so a limit of 1500 ms is
    // reported as 2.
    ScannerWireAnswer failed;
    failed.complete = true;
    if (failedToStart)
        failed.error = QStringLiteral("impossibile avviare il programma di acquisizione %1").arg(helper.program());
    else if (cancelled)
        failed.error = QStringLiteral("acquisizione annullata");
    else if (timedOut)
        failed.error = QStringLiteral("lo scanner non ha risposto entro %1 secondi").arg((limitMs + 999) / 1000);
    else if (helper.exitStatus() == QProcess::CrashExit)
        failed.error = QStringLiteral("il programma di acquisizione si è interrotto");
    else
        failed.error = QStringLiteral("risposta del programma di acquisizione incompleta");
    return failed;
}

}  // namespace

ScannerLimits ScannerTimeLimits() { return Limits(); }

void SetScannerTimeLimits(const ScannerLimits& limits) { Limits() = limits; }

QString ScannerHelperProgram()
{
    if (!HelperOverride().isEmpty())
        return HelperOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zundo8-scan");
}

void SetScannerHelperProgram(const QString& path) { HelperOverride() = path; }

ScannerListing ListScanners(const ScanWait& wait)
{
    // A positive limit from the caller replaces the shared one for this call only.
    const int limit = wait.limitMs > 0 ? wait.limitMs : Limits().listMs;
    ScannerWireAnswer answer = RunHelper({QStringLiteral("list")}, limit, wait, &ReadScannerListingWire);
    if (!answer.error.isEmpty())
        return {{}, answer.error};
    // An empty list with an empty error is a valid result: the helper answered and named no
    // device.
    return {std::move(answer.devices), QString()};
}

bool ScanPage(const QString& deviceName, const ScanSettings& settings, QImage& image, QString& error,
              const ScanWait& wait)
{
    // Both outputs are reset first, so a failed scan leaves a null image and never the caller's
    // earlier page.
    image = QImage();
    error.clear();
    const int limit = wait.limitMs > 0 ? wait.limitMs : Limits().scanMs;
    ScannerWireAnswer answer =
        RunHelper({QStringLiteral("scan"), deviceName, QString::number(settings.resolutionDpi),
                   settings.colour ? QStringLiteral("1") : QStringLiteral("0")},
                  limit, wait, &ReadScannedPageWire);
    if (!answer.error.isEmpty() || answer.page.isNull()) {
        error = answer.error.isEmpty() ? QStringLiteral("nessun dato ricevuto dallo scanner") : answer.error;
        return false;
    }
    image = std::move(answer.page);
    return true;
}
