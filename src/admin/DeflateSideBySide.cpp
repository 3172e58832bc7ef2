#include "admin/DeflateSideBySide.h"

#include <QFile>

#include <zlib.h>

#include <sched.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;  // the bytes of a file compressed as one piece
constexpr std::size_t kWindowBytes = 32768;   // deflate's window: what primes the next piece

struct Piece {
    std::size_t file = 0;
    std::vector<unsigned char> input;  // the window before the piece, then its bytes
    std::size_t primed = 0;            // how many of `input` are the window
    std::size_t length = 0;            // the piece's own bytes
    bool last = false;                 // the file's last piece: the stream ends with it
    std::vector<unsigned char> output;
    std::size_t deflated = 0;
    uLong crc = 0;
    bool failed = false;  // zlib refused (out of memory)
    bool done = false;
};

// Compresses `p` with the stream `z` (reset for it): Z_SYNC_FLUSH ends a
// piece that is not the last on a byte boundary, leaving the stream open.
void Compress(z_stream& z, Piece& p)
{
    p.crc = crc32(crc32(0, nullptr, 0), p.input.data() + p.primed, uInt(p.length));
    if (deflateReset(&z) != Z_OK ||
        (p.primed && deflateSetDictionary(&z, p.input.data(), uInt(p.primed)) != Z_OK)) {
        p.failed = true;
        return;
    }
    const std::size_t bound = deflateBound(&z, uLong(p.length)) + 64;
    if (p.output.size() < bound) p.output.resize(bound);
    z.next_in = p.input.data() + p.primed;
    z.avail_in = uInt(p.length);
    z.next_out = p.output.data();
    z.avail_out = uInt(p.output.size());
    const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) {
            p.failed = true;
            return;
        }
        const bool finished = p.last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0);
        if (finished) break;
        // More room than the bound said: grow and go on.
        const std::size_t used = p.output.size() - z.avail_out;
        p.output.resize(p.output.size() * 2);
        z.next_out = p.output.data() + used;
        z.avail_out = uInt(p.output.size() - used);
    }
    p.deflated = p.output.size() - z.avail_out;
}

// The threads that compress the pieces handed to them, in any order.
class Compressors {
public:
    explicit Compressors(int threads)
    {
        for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~Compressors()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wanted.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    void Hand(Piece* p)
    {
        {
            std::lock_guard lock(m_mutex);
            p->done = false;
            m_queue.push_back(p);
        }
        m_wanted.notify_one();
    }
    void WaitFor(Piece* p)
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [p] { return p->done; });
    }

private:
    void Work()
    {
        z_stream z{};
        const bool ready = deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            Piece* p = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wanted.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) break;
                p = m_queue.front();
                m_queue.pop_front();
            }
            if (ready) Compress(z, *p);
            else p->failed = true;
            {
                std::lock_guard lock(m_mutex);
                p->done = true;
            }
            m_finished.notify_all();
        }
        if (ready) deflateEnd(&z);
    }

    std::mutex m_mutex;
    std::condition_variable m_wanted, m_finished;
    std::deque<Piece*> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Reads up to `size` bytes, fewer only at the end of the file. -1 with errno
// on a failure.
ssize_t ReadFully(int fd, unsigned char* into, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

bool WriteFully(int fd, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

int DeflateThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = int(std::thread::hardware_concurrency());
    return std::clamp(n, 1, 16);
}

int DeflateFiles(const QStringList& paths, const DeflateSourceOpener& openSource, const QString& spool, int threads,
                 std::vector<DeflatedFile>& files, std::atomic<qint64>& bytesRead,
                 const std::function<void()>& counted, QString* failedPath)
{
    files.assign(std::size_t(paths.size()), DeflatedFile{});
    const int out = ::open(QFile::encodeName(spool).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        if (failedPath) *failedPath = spool;
        return errno;
    }
    threads = std::max(1, threads);
    // The pieces in memory: those being read or compressed, and those
    // compressed and waiting for their turn to be written.
    const std::size_t inFlight = std::size_t(threads) * 2;
    std::vector<std::unique_ptr<Piece>> pieces;
    std::vector<Piece*> free;
    std::deque<Piece*> order;  // handed to the compressors, in the order of the spool
    int error = 0;
    QString failed;

    Compressors compressors(threads);
    // Writes the oldest piece once compressed, and makes it free again.
    auto writeOldest = [&] {
        Piece* p = order.front();
        order.pop_front();
        compressors.WaitFor(p);
        if (!error && p->failed) {
            error = ENOMEM;
            failed = paths[qsizetype(p->file)];
        }
        if (!error) {
            if (!WriteFully(out, p->output.data(), p->deflated)) {
                error = errno ? errno : EIO;
                failed = spool;
            } else {
                DeflatedFile& f = files[p->file];
                f.crc = quint32(crc32_combine(uLong(f.crc), p->crc, z_off_t(p->length)));
                f.size += qint64(p->length);
                f.deflatedSize += qint64(p->deflated);
            }
        }
        free.push_back(p);
    };
    auto takePiece = [&]() -> Piece* {
        if (free.empty() && pieces.size() < inFlight) {
            pieces.push_back(std::make_unique<Piece>());
            pieces.back()->input.resize(kWindowBytes + kPieceBytes);
            return pieces.back().get();
        }
        while (free.empty()) writeOldest();
        Piece* p = free.back();
        free.pop_back();
        return p;
    };

    std::vector<unsigned char> window(kWindowBytes);
    for (std::size_t i = 0; i < files.size() && !error; ++i) {
        const QString& path = paths[qsizetype(i)];
        const int fd = openSource(path);
        if (fd < 0) {
            error = errno ? errno : EIO;
            failed = path;
            break;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0) files[i].modified = st.st_mtime;
        std::size_t primed = 0;
        for (;;) {
            Piece* p = takePiece();
            if (error) {
                free.push_back(p);
                break;
            }
            p->file = i;
            p->primed = primed;
            std::memcpy(p->input.data(), window.data(), primed);
            const ssize_t n = ReadFully(fd, p->input.data() + primed, kPieceBytes);
            if (n < 0) {
                error = errno ? errno : EIO;
                failed = path;
                free.push_back(p);
                break;
            }
            p->length = std::size_t(n);
            p->last = p->length < kPieceBytes;
            bytesRead.fetch_add(n);
            if (counted) counted();
            // The window of the next piece: the last 32 KB of this one and
            // of the window before it.
            const std::size_t all = primed + p->length;
            primed = std::min(kWindowBytes, all);
            std::memcpy(window.data(), p->input.data() + all - primed, primed);
            order.push_back(p);
            compressors.Hand(p);
            if (p->last) break;
        }
        ::close(fd);
    }
    while (!order.empty()) writeOldest();
    // Each file's offset: the streams lie in the spool in the files' order.
    qint64 at = 0;
    for (DeflatedFile& f : files) {
        f.offset = at;
        at += f.deflatedSize;
    }
    if (::close(out) != 0 && !error) {
        error = errno;
        failed = spool;
    }
    if (error && failedPath) *failedPath = failed;
    return error;
}
