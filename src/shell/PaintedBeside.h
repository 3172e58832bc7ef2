#pragma once
// Pictures of the start painted on a thread of the toolkit's pool while the
// start goes on (the splash, the toolbar's icons, the main window's
// background): the thread paints into images, which the window that shows
// them takes when it first needs them. Painting into an image is allowed
// on any thread; the fonts have their own locks.
//
// Taking one that the thread has not begun paints it at once where it is
// taken (the thread then leaves it alone); one being painted is waited for,
// for at most a few seconds, after which it is painted where it is taken
// and the thread's picture is thrown away. So nothing waits on the pool
// without a bound, and a picture is always the one painted by the same
// function.
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace painted_beside {
// Counts the pictures being painted on the pool now.
void Begin();
void End();
}  // namespace painted_beside

template <class Picture>
class PaintedBeside : public std::enable_shared_from_this<PaintedBeside<Picture>> {
public:
    using Paint = std::function<Picture()>;

    // Starts painting on the pool; when the pool has no thread to give, the
    // picture is painted where it is taken.
    static std::shared_ptr<PaintedBeside> Start(Paint paint)
    {
        std::shared_ptr<PaintedBeside> beside(new PaintedBeside(std::move(paint)));
        std::weak_ptr<PaintedBeside> weak = beside;
        QThreadPool::globalInstance()->start([weak] {
            if (const std::shared_ptr<PaintedBeside> self = weak.lock())
                self->paintBeside();
        });
        return beside;
    }

    // The picture, taken once: the thread's when it has painted it (waited
    // for while it paints), else painted here.
    Picture take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_state == State::Waiting) {
            m_state = State::TakenHere;
            lock.unlock();
            return m_paint();
        }
        if (m_state == State::Painting &&
            !m_done.wait_for(lock, kLongestWait, [this] { return m_state == State::Painted; })) {
            lock.unlock();
            return m_paint();
        }
        m_state = State::TakenHere;
        return std::move(*m_picture);
    }

    // Whether the thread has begun it (for the tests).
    bool begunBeside() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_state == State::Painting || m_state == State::Painted;
    }

private:
    enum class State { Waiting, Painting, Painted, TakenHere };
    static constexpr std::chrono::seconds kLongestWait{10};

    explicit PaintedBeside(Paint paint) : m_paint(std::move(paint)) {}

    void paintBeside()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state != State::Waiting)
                return;
            m_state = State::Painting;
        }
        painted_beside::Begin();
        Picture picture = m_paint();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_picture = std::move(picture);
            m_state = State::Painted;
        }
        m_done.notify_all();
        painted_beside::End();
    }

    const Paint m_paint;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Waiting;
    std::optional<Picture> m_picture;
};

// Waits, for at most a few seconds, for the work the pool does beside the
// start (these pictures, the image format plugins' load): called before the
// program ends without leaving the toolkit's event loop, which would take
// the libraries and the fonts away from under the thread.
void WaitWorkBeside();
