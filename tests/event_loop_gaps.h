#pragma once
// The longest time the window's thread went without turning its event loop
// while a piece of work ran on it: a timer of that thread ticks every
// twentieth of a second, and the longest time between two of its ticks (or
// from the start to the first, from the last to the end) is measured. Each
// tick may look at the windows too (`onTick`).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace testsupport {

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
        m_last = 0;
        m_timer.start();
        work();
        Mark();
        m_timer.stop();
    }

    qint64 LongestMs() const { return m_longest; }
    qint64 TotalMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    int Ticks() const { return m_ticks; }

private:
    void Mark()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    std::function<void()> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

}  // namespace testsupport
