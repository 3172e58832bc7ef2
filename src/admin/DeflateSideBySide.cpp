#include "admin/DeflateSideBySide.h"

#include "admin/DeflateBlocks.h"

#include <QFile>

#include <libdeflate.h>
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
// An empty stored block: what ends a piece that is not its file's last, on a
// byte boundary, as a sync flush of zlib would.
constexpr unsigned char kEmptyStoredBlock[] = {0x00, 0x00, 0xff, 0xff};

struct Piece {
    std::size_t file = 0;
    std::vector<unsigned char> input;  // the piece's bytes
    std::size_t length = 0;            // how many of `input` are used
    bool last = false;                 // the file's last piece: the stream ends with it
    std::vector<unsigned char> output;
    std::size_t deflated = 0;
    uLong crc = 0;          // of the piece's bytes
    uLong deflatedCrc = 0;  // of its deflated bytes, as they go into the spool
    bool failed = false;    // out of memory, or the stream did not give the bytes back
    bool done = false;
};

// What one compressing thread holds: the compressor, and the decompressor
// with its room that read each piece back.
struct Compressor {
    libdeflate_compressor* deflater = nullptr;
    libdeflate_decompressor* inflater = nullptr;
    std::vector<unsigned char> back;  // a piece inflated back, and one byte more
    Compressor()
    {
        deflater = libdeflate_alloc_compressor(kDeflateLevel);
        inflater = libdeflate_alloc_decompressor();
        back.resize(kPieceBytes + 1);
    }
    ~Compressor()
    {
        if (deflater) libdeflate_free_compressor(deflater);
        if (inflater) libdeflate_free_decompressor(inflater);
    }
    bool Ready() const { return deflater && inflater; }
};

// An empty block of fixed codes marked the last: what ends a stream.
constexpr unsigned char kEmptyLastBlock[] = {0x03, 0x00};

// Compresses `p` into one raw stream. A piece that is not its file's last
// is then made to run on into the next: its last block, found by walking
// the stream's blocks, is no longer marked the last, and an empty stored
// block brings it to a byte boundary. The bytes that go into the spool are
// then inflated back whole (followed, for such a piece, by an empty last
// block) and must give the piece's bytes again, every byte of them read.
void Compress(Compressor& c, Piece& p)
{
    p.crc = crc32(crc32(0, nullptr, 0), p.input.data(), uInt(p.length));
    // Room for the stored block and the empty last block after the stream.
    const std::size_t bound = libdeflate_deflate_compress_bound(c.deflater, p.length) + 8;
    if (p.output.size() < bound) p.output.resize(bound);
    unsigned char* out = p.output.data();
    std::size_t size = libdeflate_deflate_compress(c.deflater, p.input.data(), p.length, out, bound - 8);
    if (size == 0) {
        p.failed = true;
        return;
    }
    // The bytes inflated back: those that go into the spool, and for a piece
    // that runs on, an empty last block after them.
    std::size_t proved = size;
    if (!p.last) {
        DeflateEnd end;
        if (!FindDeflateEnd(out, size, end)) {
            p.failed = true;
            return;
        }
        out[end.lastHeader / 8] &= static_cast<unsigned char>(~(1u << (end.lastHeader % 8)));
        const int unused = int((8 - end.endBit % 8) % 8);
        out[size - 1] &= static_cast<unsigned char>((0x100u >> unused) - 1);  // the bits after the end clear
        // The stored block's three header bits: in the last byte when it has
        // room for them, else spilling into one byte more.
        if (unused < 3) out[size++] = 0;
        std::memcpy(out + size, kEmptyStoredBlock, sizeof kEmptyStoredBlock);
        size += sizeof kEmptyStoredBlock;
        std::memcpy(out + size, kEmptyLastBlock, sizeof kEmptyLastBlock);
        proved = size + sizeof kEmptyLastBlock;
    }
    std::size_t read = 0, produced = 0;
    if (libdeflate_deflate_decompress_ex(c.inflater, out, proved, c.back.data(), c.back.size(), &read, &produced) !=
            LIBDEFLATE_SUCCESS ||
        read != proved || produced != p.length || std::memcmp(c.back.data(), p.input.data(), p.length) != 0) {
        p.failed = true;
        return;
    }
    p.deflated = size;
    p.deflatedCrc = crc32(crc32(0, nullptr, 0), out, uInt(size));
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
        Compressor c;
        const bool ready = c.Ready();
        for (;;) {
            Piece* p = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wanted.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) break;
                p = m_queue.front();
                m_queue.pop_front();
            }
            if (ready) Compress(c, *p);
            else p->failed = true;
            {
                std::lock_guard lock(m_mutex);
                p->done = true;
            }
            m_finished.notify_all();
        }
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
            error = EIO;
            failed = paths[qsizetype(p->file)];
        }
        if (!error) {
            if (!WriteFully(out, p->output.data(), p->deflated)) {
                error = errno ? errno : EIO;
                failed = spool;
            } else {
                DeflatedFile& f = files[p->file];
                f.crc = quint32(crc32_combine(uLong(f.crc), p->crc, z_off_t(p->length)));
                f.deflatedCrc = quint32(crc32_combine(uLong(f.deflatedCrc), p->deflatedCrc, z_off_t(p->deflated)));
                f.size += qint64(p->length);
                f.deflatedSize += qint64(p->deflated);
            }
        }
        free.push_back(p);
    };
    auto takePiece = [&]() -> Piece* {
        if (free.empty() && pieces.size() < inFlight) {
            pieces.push_back(std::make_unique<Piece>());
            pieces.back()->input.resize(kPieceBytes);
            return pieces.back().get();
        }
        while (free.empty()) writeOldest();
        Piece* p = free.back();
        free.pop_back();
        return p;
    };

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
        for (;;) {
            Piece* p = takePiece();
            if (error) {
                free.push_back(p);
                break;
            }
            p->file = i;
            const ssize_t n = ReadFully(fd, p->input.data(), kPieceBytes);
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
