#pragma once
// A watch over FIFOs that a test puts where the program reads a file: from
// a thread of its own it opens each FIFO for writing as soon as a reader
// waits on it, which lets that reader go (it reads an empty file), and
// keeps the FIFO's name. A program that never opens a FIFO leaves the list
// empty; one that would wait on it forever is let go at once, so the test
// ends within its bound and fails naming the file.
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// Makes a FIFO at `path` (a file there is replaced): true when made.
inline bool MakeFifo(const QString& path)
{
    ::unlink(path.toLocal8Bit().constData());
    return ::mkfifo(path.toLocal8Bit().constData(), 0666) == 0;
}

class FifoWatch {
public:
    explicit FifoWatch(QStringList fifos) : m_fifos(std::move(fifos))
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const QString& fifo : m_fifos) {
                    // Opening for writing without waiting succeeds only while
                    // a reader has the FIFO open.
                    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd < 0) continue;
                    ::close(fd);
                    std::lock_guard lock(m_mutex);
                    if (!m_opened.contains(fifo)) m_opened << fifo;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // between looks: a reader gives no sign
            }
        });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // The FIFOs a reader opened so far.
    QStringList Opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

private:
    const QStringList m_fifos;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QStringList m_opened;
    std::thread m_thread;
};

}  // namespace testsupport
