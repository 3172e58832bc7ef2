#pragma once
// The longest time the window's thread went without turning its event loop
// while a piece of work ran on it: a timer of that thread ticks every
// twentieth of a second, and the longest time between two of its ticks (or
// from the start to the first, from the last to the end) is measured. Each
// tick may look at the windows too (`onTick`).
//
// A gap counts what the program did on that thread (running, or blocked in
// a call of its own), not the time the thread stood ready while the machine
// gave its cores to other processes (the kernel's run-queue wait of the
// thread, /proc/thread-self/schedstat): on a busy machine a thread waits
// for a core for a second at times, whatever the program does. Where the
// kernel keeps no such count the gap is the plain time.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace testsupport {

// The time the calling thread has stood ready for a core (ms; the kernel's
// run-queue wait, /proc/thread-self/schedstat), or 0 where the kernel does
// not tell it: a deadline measured by the clock on a busy machine is
// measured net of it.
inline qint64 ThreadReadyWaitMs()
{
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long running = 0, waiting = 0;
    const bool read = std::fscanf(f, "%llu %llu", &running, &waiting) == 2;
    std::fclose(f);
    return read ? qint64(waiting / 1000000) : 0;
}

class EventLoopGaps {
public:
    explicit EventLoopGaps(std::function<void()> onTick = {}) : m_onTick(std::move(onTick))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            Mark();
            ++m_ticks;
            if (m_onTick) m_onTick();
        });
    }

    // Runs `work` with the timer ticking.
    void Measure(const std::function<void()>& work)
    {
        m_clock.start();
        m_waitedTotal = 0;
        m_last = 0;
        m_lastWaited = ReadyWaitMs();
        m_timer.start();
        work();
        Mark();
        m_timer.stop();
    }

    // The longest gap, the time the machine kept the thread from a core left
    // out; the longest gap by the clock alone.
    qint64 LongestMs() const { return m_longest; }
    qint64 LongestWallMs() const { return m_longestWall; }
    // When the longest gap began, from the start of the measure (ms).
    qint64 LongestFromMs() const { return m_longestFrom; }
    // The time since the start of the measure (ms); read while the work
    // runs, it marks the work's own steps that a failure names beside the gap.
    qint64 TotalMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // The time the machine kept the thread from a core over the whole
    // measure: what a bound measured by the clock is allowed past it.
    qint64 ReadyWaitTotalMs() const { return m_waitedTotal; }
    int Ticks() const { return m_ticks; }

private:
    // The time this thread has stood ready for a core (ms), or 0 where the
    // kernel does not tell it.
    static qint64 ReadyWaitMs()
    {
        std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
        if (!f) return 0;
        unsigned long long running = 0, waiting = 0;
        const bool read = std::fscanf(f, "%llu %llu", &running, &waiting) == 2;
        std::fclose(f);
        return read ? qint64(waiting / 1000000) : 0;
    }

    void Mark()
    {
        const qint64 now = m_clock.elapsed();
        const qint64 waited = ReadyWaitMs();
        m_longestWall = std::max(m_longestWall, now - m_last);
        const qint64 gap = now - m_last - std::max<qint64>(0, waited - m_lastWaited);
        if (gap > m_longest) {
            m_longest = gap;
            m_longestFrom = m_last;
        }
        m_waitedTotal += std::max<qint64>(0, waited - m_lastWaited);
        m_last = now;
        m_lastWaited = waited;
    }

    qint64 m_waitedTotal = 0;
    std::function<void()> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastWaited = 0;
    qint64 m_longest = 0;
    qint64 m_longestFrom = 0;
    qint64 m_longestWall = 0;
    int m_ticks = 0;
};

}  // namespace testsupport
