#pragma once
// Work handed to the toolkit's thread pool. The hand-over goes through the
// pool's queue, under the toolkit's own lock; under ThreadSanitizer
// (scripts/sanitize.sh tsan), where the toolkit is not built with the
// checks and that lock is not seen, the hand-over is told to the checks
// here, so that what the starting thread wrote before the start counts as
// seen by the work, as it is. Elsewhere this is QThreadPool::start itself.
#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <utility>

#ifdef ZUNDO_SANITIZE_THREAD
#include <sanitizer/tsan_interface.h>
#endif

inline void StartOnPool(std::function<void()> work, QThreadPool* pool = QThreadPool::globalInstance())
{
#ifdef ZUNDO_SANITIZE_THREAD
    class Handed : public QRunnable {
    public:
        explicit Handed(std::function<void()> work) : work_(std::move(work)) {}
        void run() override
        {
            // Before the first look at the work: its own address is the
            // token of the hand-over.
            __tsan_acquire(this);
            work_();
        }

    private:
        std::function<void()> work_;
    };
    auto* handed = new Handed(std::move(work));
    __tsan_release(handed);
    pool->start(handed);
#else
    pool->start(std::move(work));
#endif
}
