#pragma once
// The scanners of the machine, through SANE: the list of the devices SANE
// finds and the scan of one page into an image. SANE reads its own
// configuration (SANE_CONFIG_DIR, else /etc/sane.d): which backends it loads
// decides which scanners appear.
//
// SANE never runs inside the program: each listing and each scan starts the
// helper zundo8-scan (beside the program) for that one job, reads its answer
// and ends it. A backend that leaves the C library's locks held when its
// reading thread is stopped (a jammed or cancelled scan) leaves them in the
// helper, which dies with them. The call waits for the helper within a time
// limit, handling the program's events meanwhile, so that its windows keep
// painting and, where the caller allows it, answer the operator's keys; a
// helper that fails, hangs past the limit or dies is killed and the call
// answers false with the reason. The next job starts a fresh helper.
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

struct ScannerDevice {
    QString name;   // SANE's device name, e.g. "genesys:libusb:001:004"
    QString label;  // what the operator sees: vendor, model and name
};

// The helper's answer as read so far from its output: complete once its
// last line (listing, failure) or its last pixel (page) is in. The output
// is read as it comes, and a helper (or a SANE backend in it) may print
// anything: a line that does not hold together is an error, never a crash.
struct ScannerWireAnswer {
    bool complete = false;
    QString error;                       // "ERR" line
    std::vector<ScannerDevice> devices;  // listing
    QImage page;                         // scan
};
ScannerWireAnswer ReadScannerListingWire(const QByteArray& out);
ScannerWireAnswer ReadScannedPageWire(const QByteArray& out);

// How a call waits for the helper.
struct ScanWait {
    // The longest the job may take, in milliseconds; 0: the job's own limit
    // (ScannerTimeLimits).
    int limitMs = 0;
    // Asked a few times a second while the job runs: true cancels it (the
    // helper is asked to stop the scan, then ended).
    std::function<bool()> cancelled;
    // Whether the operator's keys and clicks are handled meanwhile (false:
    // only painting, timers and the like; the input waits for the end).
    bool userInput = true;
};

// The limits of the jobs, in milliseconds: the listing of the devices and
// the scan of a page (a slow scanner at a high resolution takes minutes).
struct ScannerLimits {
    int listMs = 30000;
    int scanMs = 300000;
};
ScannerLimits ScannerTimeLimits();
void SetScannerTimeLimits(const ScannerLimits& limits);

// The helper program: "zundo8-scan" in the program's own folder, unless set.
QString ScannerHelperProgram();
void SetScannerHelperProgram(const QString& path);

// The devices SANE finds (local and on the network, as configured), or why
// they could not be asked for: the helper cannot be started, fails, dies or
// does not answer within the limit. No devices and no error: SANE found none.
struct ScannerListing {
    std::vector<ScannerDevice> devices;
    QString error;  // in Italian, e.g. "impossibile avviare il programma di acquisizione …"
};
ScannerListing ListScanners(const ScanWait& wait = {});

// The settings of a scan: colour when the device offers it, the resolution
// nearest `resolutionDpi` the device allows; the scan area is the device's
// own (normally the whole glass).
struct ScanSettings {
    int resolutionDpi = 150;
    bool colour = true;
};

// Scans one page from device `deviceName` into `image` (RGB, or grey for a
// grey scan); false with the reason in `error` when the device cannot be
// opened, the scan fails or is cancelled, or the helper fails, dies or does
// not answer within the limit. Grey and colour scans of 1, 8 or 16 bits per
// sample, in one pass or three, are taken.
bool ScanPage(const QString& deviceName, const ScanSettings& settings, QImage& image, QString& error,
              const ScanWait& wait = {});
