#pragma once
// Work of the start done on a thread of the toolkit's pool while the start
// goes on: the pictures of the splash, of the toolbar and of the main
// window's background (painted into images, which any thread may paint),
// and the check that a printer is there. What it makes is taken where it
// is first needed.
//
// Taking one that the thread has not begun does it at once where it is
// taken (the thread then leaves it alone); one under way is waited for, for
// at most a few seconds, after which it is done where it is taken and the
// thread's result is thrown away. So nothing waits on the pool without a
// bound, and the result is always the one the same function makes.
#include "platform/PoolWork.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace beside {
// Counts the work under way on the pool now.
void Begin();
void End();
}  // namespace beside

template <class Result>
class Beside {
public:
    using Work = std::function<Result()>;

    // Starts the work on the pool; when the pool has no thread to give, it
    // is done where it is taken. `whenDone`, when given, is called on the
    // pool's thread once the result is there to take (never when the work
    // was done where it was taken).
    static std::shared_ptr<Beside> Start(Work work, std::function<void()> whenDone = {})
    {
        std::shared_ptr<Beside> beside(new Beside(std::move(work), std::move(whenDone)));
        std::weak_ptr<Beside> weak = beside;
        StartOnPool([weak] {
            if (const std::shared_ptr<Beside> self = weak.lock())
                self->doBeside();
        });
        return beside;
    }

    // The result, taken once: the thread's when it has done the work
    // (waited for while under way), else made here.
    Result take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_state == State::Waiting) {
            m_state = State::TakenHere;
            lock.unlock();
            return m_work();
        }
        if (m_state == State::UnderWay &&
            !m_done.wait_for(lock, kLongestWait, [this] { return m_state == State::Done; })) {
            lock.unlock();
            return m_work();
        }
        m_state = State::TakenHere;
        return std::move(*m_result);
    }

    // The result, taken, when the thread has done the work; nothing, and
    // the work left to the thread, while it has not.
    std::optional<Result> takeIfDone()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != State::Done)
            return std::nullopt;
        m_state = State::TakenHere;
        std::optional<Result> result = std::move(m_result);
        m_result.reset();
        return result;
    }

    // Whether the thread has begun it (for the tests).
    bool begunBeside() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_state == State::UnderWay || m_state == State::Done;
    }

private:
    enum class State { Waiting, UnderWay, Done, TakenHere };
    static constexpr std::chrono::seconds kLongestWait{10};

    Beside(Work work, std::function<void()> whenDone) : m_work(std::move(work)), m_whenDone(std::move(whenDone)) {}

    void doBeside()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state != State::Waiting)
                return;
            m_state = State::UnderWay;
        }
        beside::Begin();
        Result result = m_work();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_result = std::move(result);
            m_state = State::Done;
        }
        m_done.notify_all();
        if (m_whenDone)
            m_whenDone();
        beside::End();
    }

    const Work m_work;
    const std::function<void()> m_whenDone;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Waiting;
    std::optional<Result> m_result;
};

// One piece of the start's work, started beside at most once and taken
// once, where first needed (on the window thread); taken when it was never
// started, it is done there.
template <class Result>
class StartedBeside {
public:
    void Start(typename Beside<Result>::Work work, std::function<void()> whenDone = {})
    {
        if (!m_started)
            m_started = Beside<Result>::Start(std::move(work), std::move(whenDone));
    }
    bool Started() const { return m_started != nullptr; }
    // The result when the pool has done it; nothing while it is under way
    // or waiting for a thread (it stays started), or when never started.
    std::optional<Result> TakeIfDone()
    {
        if (!m_started)
            return std::nullopt;
        std::optional<Result> result = m_started->takeIfDone();
        if (result)
            m_started.reset();
        return result;
    }
    Result Take(const typename Beside<Result>::Work& here)
    {
        const std::shared_ptr<Beside<Result>> started = std::exchange(m_started, nullptr);
        return started ? started->take() : here();
    }
    // Taken as by Take when `waitForIt`, else as by TakeIfDone.
    std::optional<Result> Take(const typename Beside<Result>::Work& here, bool waitForIt)
    {
        return waitForIt ? std::optional<Result>(Take(here)) : TakeIfDone();
    }

private:
    std::shared_ptr<Beside<Result>> m_started;
};

// Waits, for at most a few seconds, for the work done beside the start
// (this work, the image format plugins' load, fontconfig's start, which
// it waits for): called before the program ends without leaving the
// toolkit's event loop, which would take the libraries and the fonts away
// from under the thread.
void WaitWorkBeside();

// Fontconfig's own start (its configuration and its cache of the installed
// fonts read, 8 to 12 ms in a fresh process), begun on a thread of its own
// at the top of main, beside the application's construction. Work that is
// the first to read fonts waits for it (WaitFontsBeside), so that the
// toolkit does not make the same start again at the same time; fontconfig's
// start is safe from any thread, so a reader that does not wait only
// repeats it. Waited for, at the latest, as it goes (it must go before
// the application, whose end takes fontconfig's configuration away), or by
// WaitWorkBeside; a program ended by exit() before either leaves it be.
class FontsBeside {
public:
    FontsBeside();
    ~FontsBeside();
    FontsBeside(const FontsBeside&) = delete;
    FontsBeside& operator=(const FontsBeside&) = delete;
    // Waits for the start, for at most a few seconds (left to end alone
    // when it has not); again, nothing.
    void Join();
};

// Waits, for at most a few seconds, for the fontconfig start a FontsBeside
// has begun; at once when none is under way. From any thread.
void WaitFontsBeside();

// The toolkit's pool during the start: its threads paint the start's
// pictures beside it, then seldom work again before the program would end
// (a bench's start ends it at once), so an idle thread ends at once rather
// than waiting half a minute for more, and the end does not wait for each
// in turn. Once the start is over (End, or the scope's end) the pool keeps
// its idle threads as the toolkit does: its own drawing splits a picture's
// scaling, conversion or fill over the pool, so that every window opened
// asks for threads, and a thread made for each piece costs more than the
// piece (the opening and closing of a window three times its processor time).
class StartPoolThreads {
public:
    StartPoolThreads();
    ~StartPoolThreads();
    StartPoolThreads(const StartPoolThreads&) = delete;
    StartPoolThreads& operator=(const StartPoolThreads&) = delete;
    // The pool's idle threads kept again as before the start; again, nothing.
    void End();

private:
    std::optional<int> m_expiry;  // the pool's own expiry, until given back
};
