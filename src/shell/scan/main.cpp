// zundo8-scan: the scanners of the machine through SANE, one job per run,
// so that whatever SANE leaves behind dies with this process.
//
// Some SANE backends read the device in a thread of the calling process and
// stop it with asynchronous cancellation when a scan fails or is cancelled.
// A thread stopped inside the C library (a message being translated, an
// allocation, a library being loaded) never gives back the lock it held, and
// the next caller of that lock waits for ever. The program therefore never
// loads SANE itself: it starts this helper for each listing and each scan,
// reads its answer and ends it (office/Scanner.h).
//
//   zundo8-scan list
//   zundo8-scan scan <device> <dpi> <colour 0|1>
//
// The answer goes to standard output in the form office/ScanWire.h gives.
// SIGTERM cancels a scan under way (sane_cancel may be called from a signal
// handler); the helper also ends when the program that started it ends.
#include "shell/scan/ScanWire.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The device of the scan under way, for the cancellation from SIGTERM.
volatile SANE_Handle g_scanning = nullptr;
volatile std::sig_atomic_t g_cancelled = 0;

void OnTerminate(int)
{
    g_cancelled = 1;
    if (SANE_Handle handle = g_scanning)
        sane_cancel(handle);
}

// Everything written to standard output, every byte; false when the
// program stopped reading.
bool WriteAll(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteText(const std::string& text) { return WriteAll(text.data(), text.size()); }

// A text of one line: tabs and line ends become blanks.
std::string OneLine(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

int Fail(const std::string& reason)
{
    WriteText(std::string(scanwire::kError) + " " + reason + "\n");
    return 1;
}

std::string StatusText(SANE_Status status) { return OneLine(sane_strstatus(status)); }

// SANE started for the length of one job.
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
    SANE_Status open(const char* name) { return sane_open(name, &m_handle); }
    ~SaneDevice()
    {
        if (m_handle) {
            g_scanning = nullptr;
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Handle handle() const { return m_handle; }

private:
    SANE_Handle m_handle = nullptr;
};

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
            std::vector<char> value(size_t(std::max<int>(d->size, int(std::strlen(wanted)) + 1)), '\0');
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
    std::vector<unsigned char> data;
    int lines = 0;
};

// One sample of a frame, scaled to 0..255. 1-bit samples: a set bit is
// black.
int Sample(const Frame& f, int row, int index)
{
    const unsigned char* line = f.data.data() + size_t(row) * size_t(f.params.bytes_per_line);
    switch (f.params.depth) {
    case 1:
        return (line[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, line + size_t(index) * 2, 2);
        return v >> 8;
    }
    default:
        return line[index];
    }
}

bool ReadFrame(SANE_Handle handle, Frame& frame, std::string& error)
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
    if ((p.depth != 1 && p.depth != 8 && p.depth != 16) || p.bytes_per_line <= 0 || p.pixels_per_line <= 0 ||
        p.pixels_per_line > scanwire::kMaxSide) {
        error = "formato dei dati dello scanner non previsto";
        return false;
    }
    const size_t limit = size_t(scanwire::kMaxSide) * size_t(p.bytes_per_line);
    if (p.lines > 0)
        frame.data.reserve(std::min(limit, size_t(p.lines) * size_t(p.bytes_per_line)));
    std::vector<unsigned char> chunk(256 * 1024);
    for (;;) {
        if (g_cancelled) {
            error = StatusText(SANE_STATUS_CANCELLED);
            return false;
        }
        SANE_Int length = 0;
        status = sane_read(handle, chunk.data(), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            error = StatusText(status);
            return false;
        }
        if (frame.data.size() + size_t(length) > limit) {
            error = "pagina dello scanner troppo grande";
            return false;
        }
        frame.data.insert(frame.data.end(), chunk.begin(), chunk.begin() + length);
    }
    frame.lines = int(frame.data.size() / size_t(p.bytes_per_line));
    if (p.lines > 0)
        frame.lines = std::min(frame.lines, p.lines);
    if (frame.lines <= 0) {
        error = "nessun dato ricevuto dallo scanner";
        return false;
    }
    return true;
}

// The page of the frames: grey (one byte a pixel) or RGB (three).
struct Page {
    bool grey = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

Page PageOfFrames(const std::vector<Frame>& frames)
{
    const Frame& first = frames.front();
    Page page;
    page.width = first.params.pixels_per_line;
    page.height = first.lines;
    for (const Frame& f : frames)
        page.height = std::min(page.height, f.lines);
    const size_t w = size_t(page.width);
    if (first.params.format == SANE_FRAME_GRAY) {
        page.grey = true;
        page.pixels.resize(w * size_t(page.height));
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                page.pixels[size_t(y) * w + size_t(x)] = static_cast<unsigned char>(Sample(first, y, x));
        return page;
    }
    page.pixels.assign(w * 3 * size_t(page.height), 0);
    if (first.params.format == SANE_FRAME_RGB) {
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width * 3; ++x)
                page.pixels[size_t(y) * w * 3 + size_t(x)] = static_cast<unsigned char>(Sample(first, y, x));
        return page;
    }
    // Three passes, one colour each.
    for (const Frame& f : frames) {
        const int channel = f.params.format == SANE_FRAME_RED ? 0 : f.params.format == SANE_FRAME_GREEN ? 1 : 2;
        const int fw = std::min(page.width, f.params.pixels_per_line);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < fw; ++x)
                page.pixels[size_t(y) * w * 3 + size_t(x) * 3 + size_t(channel)] =
                    static_cast<unsigned char>(Sample(f, y, x));
    }
    return page;
}

int List()
{
    SaneSession session;
    if (!session.ok())
        return Fail(StatusText(session.status()));
    const SANE_Device** list = nullptr;
    if (const SANE_Status status = sane_get_devices(&list, SANE_FALSE); status != SANE_STATUS_GOOD || !list)
        return Fail(StatusText(status));
    std::string answer;
    for (int i = 0; list[i]; ++i) {
        answer += scanwire::kDevice;
        answer += '\t' + OneLine(list[i]->name) + '\t' + OneLine(list[i]->vendor) + '\t' + OneLine(list[i]->model) + '\n';
    }
    answer += std::string(scanwire::kEnd) + "\n";
    return WriteText(answer) ? 0 : 1;
}

int Scan(const char* deviceName, int dpi, bool colour)
{
    SaneSession session;
    if (!session.ok())
        return Fail(StatusText(session.status()));
    SaneDevice device;
    if (const SANE_Status status = device.open(deviceName); status != SANE_STATUS_GOOD)
        return Fail(StatusText(status));
    SetMode(device.handle(), colour);
    SetResolution(device.handle(), dpi);

    g_scanning = device.handle();
    std::vector<Frame> frames;
    std::string error;
    for (int pass = 0; pass < 3; ++pass) {
        Frame frame;
        if (!ReadFrame(device.handle(), frame, error))
            return Fail(error);
        frames.push_back(std::move(frame));
        const SANE_Frame format = frames.back().params.format;
        if (frames.back().params.last_frame || format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB)
            break;
    }
    const SANE_Frame format = frames.front().params.format;
    if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && format != SANE_FRAME_RED &&
        format != SANE_FRAME_GREEN && format != SANE_FRAME_BLUE)
        return Fail("formato dei dati dello scanner non previsto");
    const Page page = PageOfFrames(frames);
    if (page.width <= 0 || page.height <= 0)
        return Fail("nessun dato ricevuto dallo scanner");
    // The page keeps its resolution, so that it prints at its real size.
    const double resolution = CurrentResolution(device.handle());
    char header[160];
    std::snprintf(header, sizeof header, "%s %s %d %d %ld\n", scanwire::kPage,
                  page.grey ? scanwire::kGrey : scanwire::kRgb, page.width, page.height,
                  resolution > 0 ? std::lround(resolution * 1000) : 0L);
    return WriteText(header) && WriteAll(page.pixels.data(), page.pixels.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Ends with the program that started it, so that no helper outlives it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction terminate {};
    terminate.sa_handler = OnTerminate;
    sigemptyset(&terminate.sa_mask);
    ::sigaction(SIGTERM, &terminate, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (argc == 2 && std::strcmp(argv[1], "list") == 0)
        return List();
    if (argc == 5 && std::strcmp(argv[1], "scan") == 0)
        return Scan(argv[2], std::atoi(argv[3]), std::strcmp(argv[4], "0") != 0);
    std::fprintf(stderr, "uso: zundo8-scan list | scan <dispositivo> <dpi> <colore 0|1>\n");
    return 2;
}
