#include "office/Scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <cmath>
#include <cstring>

namespace scanner_sane {
namespace {

// SANE started for the length of one call, ended by the destructor (also
// when the call returns early).
class SaneSession {
public:
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    ~SaneSession()
    {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool ok() const { return m_status == SANE_STATUS_GOOD; }
    SANE_Status status() const { return m_status; }

private:
    SANE_Status m_status;
};

// An open device, closed by the destructor; a scan under way is cancelled
// first.
class SaneDevice {
public:
    SANE_Status open(const QString& name)
    {
        const QByteArray raw = name.toLocal8Bit();
        return sane_open(raw.constData(), &m_handle);
    }
    ~SaneDevice()
    {
        if (m_handle) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Handle handle() const { return m_handle; }

private:
    SANE_Handle m_handle = nullptr;
};

QString StatusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// The number of the option named `name`, -1 when the device has none that
// can be set now.
int SettableOption(SANE_Handle handle, const char* name)
{
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) ? i : -1;
    }
}

void SetMode(SANE_Handle handle, bool colour)
{
    const int option = SettableOption(handle, SANE_NAME_SCAN_MODE);
    if (option < 0)
        return;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return;
    const char* wanted = colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item) {
        if (std::strcmp(*item, wanted) == 0) {
            QByteArray value(std::max<int>(d->size, int(std::strlen(wanted)) + 1), '\0');
            std::memcpy(value.data(), wanted, std::strlen(wanted));
            sane_control_option(handle, option, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            return;
        }
    }
}

void SetResolution(SANE_Handle handle, int dpi)
{
    const int option = SettableOption(handle, SANE_NAME_SCAN_RESOLUTION);
    if (option < 0)
        return;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    const auto toWord = [fixed](double v) { return fixed ? SANE_FIX(v) : SANE_Word(std::lround(v)); };
    double chosen = dpi;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = d->constraint.range;
        const double lo = toDouble(r->min), hi = toDouble(r->max), quant = toDouble(r->quant);
        chosen = std::clamp(chosen, lo, hi);
        if (quant > 0)
            chosen = lo + std::round((chosen - lo) / quant) * quant;
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = d->constraint.word_list;  // list[0] = count
        double best = -1;
        for (int i = 1; i <= list[0]; ++i) {
            const double v = toDouble(list[i]);
            if (best < 0 || std::fabs(v - dpi) < std::fabs(best - dpi))
                best = v;
        }
        if (best < 0)
            return;
        chosen = best;
    }
    SANE_Word value = toWord(chosen);
    sane_control_option(handle, option, SANE_ACTION_SET_VALUE, &value, nullptr);
}

// The resolution the device scans at, 0 when it does not say.
double CurrentResolution(SANE_Handle handle)
{
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d)
            return 0;
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0)
            continue;
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || d->size != sizeof(SANE_Word) ||
            (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
            return 0;
        SANE_Word value = 0;
        if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : double(value);
    }
}

struct Frame {
    SANE_Parameters params{};
    QByteArray data;
    int lines = 0;
};

// One sample of a frame, scaled to 0..255. 1-bit samples: a set bit is
// black.
int Sample(const Frame& f, int row, int index)
{
    const char* line = f.data.constData() + qsizetype(row) * f.params.bytes_per_line;
    switch (f.params.depth) {
    case 1: {
        const unsigned char byte = static_cast<unsigned char>(line[index / 8]);
        return (byte >> (7 - index % 8)) & 1 ? 0 : 255;
    }
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, line + qsizetype(index) * 2, 2);
        return v >> 8;
    }
    default:
        return static_cast<unsigned char>(line[index]);
    }
}

bool ReadFrame(SANE_Handle handle, Frame& frame, QString& error)
{
    SANE_Status status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) {
        error = StatusText(status);
        return false;
    }
    status = sane_get_parameters(handle, &frame.params);
    if (status != SANE_STATUS_GOOD) {
        error = StatusText(status);
        return false;
    }
    const SANE_Parameters& p = frame.params;
    if ((p.depth != 1 && p.depth != 8 && p.depth != 16) || p.bytes_per_line <= 0 || p.pixels_per_line <= 0) {
        error = QStringLiteral("formato dei dati dello scanner non previsto");
        return false;
    }
    if (p.lines > 0)
        frame.data.reserve(qsizetype(p.lines) * p.bytes_per_line);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, reinterpret_cast<SANE_Byte*>(chunk.data()), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            error = StatusText(status);
            return false;
        }
        frame.data.append(chunk.constData(), length);
    }
    frame.lines = int(frame.data.size() / p.bytes_per_line);
    if (p.lines > 0)
        frame.lines = std::min(frame.lines, p.lines);
    if (frame.lines <= 0) {
        error = QStringLiteral("nessun dato ricevuto dallo scanner");
        return false;
    }
    return true;
}

QImage ImageOfFrames(const std::vector<Frame>& frames)
{
    const Frame& first = frames.front();
    const int width = first.params.pixels_per_line;
    int height = first.lines;
    for (const Frame& f : frames)
        height = std::min(height, f.lines);
    if (first.params.format == SANE_FRAME_GRAY) {
        QImage image(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = uchar(Sample(first, y, x));
        }
        return image;
    }
    QImage image(width, height, QImage::Format_RGB888);
    if (first.params.format == SANE_FRAME_RGB) {
        for (int y = 0; y < height; ++y) {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = uchar(Sample(first, y, x * 3 + c));
        }
        return image;
    }
    // Three passes, one colour each.
    image.fill(Qt::black);
    for (const Frame& f : frames) {
        const int channel = f.params.format == SANE_FRAME_RED ? 0 : f.params.format == SANE_FRAME_GREEN ? 1 : 2;
        const int w = std::min(width, f.params.pixels_per_line);
        for (int y = 0; y < height; ++y) {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x * 3 + channel] = uchar(Sample(f, y, x));
        }
    }
    return image;
}

}  // namespace
}  // namespace scanner_sane


std::vector<ScannerDevice> ListScanners()
{
    std::vector<ScannerDevice> devices;
    scanner_sane::SaneSession session;
    if (!session.ok())
        return devices;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return devices;
    for (int i = 0; list[i]; ++i) {
        ScannerDevice device;
        device.name = QString::fromLocal8Bit(list[i]->name);
        const QString vendor = QString::fromLocal8Bit(list[i]->vendor ? list[i]->vendor : "");
        const QString model = QString::fromLocal8Bit(list[i]->model ? list[i]->model : "");
        device.label = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
        device.label = device.label.isEmpty() ? device.name : device.label + QStringLiteral(" (") + device.name + QLatin1Char(')');
        devices.push_back(device);
    }
    return devices;
}

bool ScanPage(const QString& deviceName, const ScanSettings& settings, QImage& image, QString& error)
{
    image = QImage();
    scanner_sane::SaneSession session;
    if (!session.ok()) {
        error = scanner_sane::StatusText(session.status());
        return false;
    }
    scanner_sane::SaneDevice device;
    if (const SANE_Status status = device.open(deviceName); status != SANE_STATUS_GOOD) {
        error = scanner_sane::StatusText(status);
        return false;
    }
    scanner_sane::SetMode(device.handle(), settings.colour);
    scanner_sane::SetResolution(device.handle(), settings.resolutionDpi);

    std::vector<scanner_sane::Frame> frames;
    for (int pass = 0; pass < 3; ++pass) {
        scanner_sane::Frame frame;
        if (!scanner_sane::ReadFrame(device.handle(), frame, error))
            return false;
        frames.push_back(std::move(frame));
        const SANE_Frame format = frames.back().params.format;
        if (frames.back().params.last_frame || format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB)
            break;
    }
    const SANE_Frame format = frames.front().params.format;
    if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && format != SANE_FRAME_RED &&
        format != SANE_FRAME_GREEN && format != SANE_FRAME_BLUE) {
        error = QStringLiteral("formato dei dati dello scanner non previsto");
        return false;
    }
    image = scanner_sane::ImageOfFrames(frames);
    // The page keeps its resolution, so that it prints at its real size.
    if (const double dpi = scanner_sane::CurrentResolution(device.handle()); dpi > 0) {
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    }
    return !image.isNull();
}
