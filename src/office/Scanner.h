#pragma once
// The scanners of the machine, through SANE: the list of the devices SANE
// finds and the scan of one page into an image. SANE reads its own
// configuration (SANE_CONFIG_DIR, else /etc/sane.d): which backends it loads
// decides which scanners appear.
//
// Each call starts SANE and ends it before returning, so that a scanner
// plugged in or switched on later is found by the next listing. The calls
// run on the calling thread and wait for the device.
#include <QImage>
#include <QString>
#include <vector>

struct ScannerDevice {
    QString name;   // SANE's device name, e.g. "genesys:libusb:001:004"
    QString label;  // what the operator sees: vendor, model and name
};

// The devices SANE finds (local and on the network, as configured); empty
// when there are none or SANE cannot start.
std::vector<ScannerDevice> ListScanners();

// The settings of a scan: colour when the device offers it, the resolution
// nearest `resolutionDpi` the device allows; the scan area is the device's
// own (normally the whole glass).
struct ScanSettings {
    int resolutionDpi = 150;
    bool colour = true;
};

// Scans one page from device `deviceName` into `image` (RGB, or grey for a
// grey scan); false with SANE's reason in `error` when the device cannot be
// opened or the scan fails. Grey and colour scans of 1, 8 or 16 bits per
// sample, in one pass or three, are taken.
bool ScanPage(const QString& deviceName, const ScanSettings& settings, QImage& image, QString& error);
