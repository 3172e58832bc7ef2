#pragma once
// A watch over FIFOs that a test puts where the program reads a file. Every
// opening of a FIFO is seen through inotify, even one that lasts an instant
// (a reader that opens without waiting and closes at once). From a thread
// of its own the watch also opens each FIFO for writing as soon as a reader
// waits on it, which lets that reader go (it reads an empty file); that
// opening succeeds only while someone else has the FIFO open, so it is
// never counted as the program's. A program that never opens a FIFO leaves
// the list empty; one that would wait on it forever is let go at once, so
// the test ends within its bound and fails naming the file.
#include <QString>
#include <QStringList>

#include <map>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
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
        m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& fifo : m_fifos) {
            const int wd = m_notify < 0 ? -1 : ::inotify_add_watch(m_notify, fifo.toLocal8Bit().constData(), IN_OPEN);
            if (wd >= 0) m_watched[wd] = fifo;
        }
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
        if (m_notify >= 0) ::close(m_notify);
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // The FIFOs a reader opened so far.
    QStringList Opened() const
    {
        std::lock_guard lock(m_mutex);
        Drain();
        return m_opened;
    }

private:
    // Takes the openings inotify saw; called with the mutex held.
    void Drain() const
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = m_notify < 0 ? -1 : ::read(m_notify, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const auto found = m_watched.find(event->wd);
                if ((event->mask & IN_OPEN) && found != m_watched.end() && !m_opened.contains(found->second))
                    m_opened << found->second;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    const QStringList m_fifos;
    int m_notify = -1;
    std::map<int, QString> m_watched;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable QStringList m_opened;
    std::thread m_thread;
};

}  // namespace testsupport
