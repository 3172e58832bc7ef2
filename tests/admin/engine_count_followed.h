#pragma once
// A bar proved to follow one long engine call's count in steps, whatever
// the machine's speed: the call's count (VmxSetWorkHook, on the engine's
// thread, or another work's own count through its hook) is followed in twentieths of a part of it, and at each the call
// waits (bounded) until the window has shown a bar above the one it showed
// at the twentieth before. A bar that follows the count moves at every
// twentieth; one that does not stands still at some, or passes them in a
// jump.
#include "isam/vmx.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class EngineCountFollowed {
public:
    static constexpr int kSteps = 20;

    // `followed(total)`: whether a count of that total is the call's;
    // `span(total)`: the part of its count followed, from 0 (the whole: the
    // total); `shown`: the bar as the window's thread last saw it;
    // `barBefore`: the bar as the part begins.
    // `setHook`: installs the hook that tells the count's moves (the
    // engine's VmxSetWorkHook by default; another work's own count, such as
    // the backup's compression, through its hook); called with an empty
    // hook at the end.
    using CountHookSetter = std::function<void(std::function<void(long long done, long long total)>)>;
    EngineCountFollowed(std::function<bool(long long total)> followed, std::function<long long(long long total)> span,
                        const std::atomic<int>& shown, int barBefore,
                        CountHookSetter setHook = [](auto hook) { VmxSetWorkHook(std::move(hook)); })
        : followed_(std::move(followed)), span_(std::move(span)), shown_(shown), bar_(barBefore),
          setHook_(std::move(setHook))
    {
        setHook_([this](long long done, long long total) { Moved(done, total); });
    }
    ~EngineCountFollowed() { setHook_(nullptr); }
    EngineCountFollowed(const EngineCountFollowed&) = delete;
    EngineCountFollowed& operator=(const EngineCountFollowed&) = delete;

    bool seen = false;      // the call counted
    int reached = 0;        // twentieths the count reached one by one
    int skipped = 0;        // passed in a jump of more than one
    int moved = 0;          // the bar above the one before at a twentieth
    std::vector<int> bars;  // the bar at each twentieth reached

private:
    void Moved(long long done, long long total)
    {
        // The checks of several archives side by side tell from their threads.
        std::lock_guard lock(mutex_);
        if (over_ || total <= 0 || !followed_(total)) return;
        if (total_ == 0) total_ = total;
        if (total != total_) return;
        seen = true;
        const long long span = std::max(1LL, span_(total));
        const int step = int(std::min(done, span) * kSteps / span);
        if (step < next_) return;
        if (step >= kSteps) {
            // The part's end (a call's answer counts it whole).
            skipped += kSteps - next_;
            over_ = true;
            return;
        }
        skipped += step - next_;
        next_ = step + 1;
        ++reached;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stalled_ && shown_.load() <= bar_) {
            if (std::chrono::steady_clock::now() >= until) stalled_ = true;  // no more waits
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the bar
        }
        if (shown_.load() > bar_) ++moved;
        bar_ = shown_.load();
        bars.push_back(bar_);
    }

    std::function<bool(long long)> followed_;
    std::function<long long(long long)> span_;
    const std::atomic<int>& shown_;
    std::mutex mutex_;
    long long total_ = 0;
    int next_ = 1;  // the twentieth to come
    int bar_;
    bool over_ = false;
    bool stalled_ = false;
    CountHookSetter setHook_;
};

}  // namespace testsupport
