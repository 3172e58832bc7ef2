/*
 * Maps the share done of a long call onto a slice of a progress bar, in whole percentages.
 * RunEngineCallBeside feeds the engine's own counters into RunCountedCallBeside, which runs the
 * call beside the window or in place and uses one report function for both.
 */
#include "admin/EngineProgress.h"

#include "common/StayAlive.h"
#include "isam/vmx.h"

#include <algorithm>

double EngineShareDone()
{
    const long long total = VmxWorkTotal();  // before the work done: see VmxWorkTotal
    if (total <= 0) return 0.0;
    return std::clamp(double(VmxWorkDone()) / double(total), 0.0, 1.0);
}

void RunCountedCallBeside(const std::function<void(const std::function<void()>& counted)>& call,
                          const std::function<double()>& shareDone, int from, int to,
                          const std::function<void(int)>& progress, int& shown)
{
    const std::function<void()> report = [&] {
        if (!progress) return;
        const double share = shareDone();
        if (share < 0) return;
        // From 20 to 60 with a share of 0.5 gives 40; the cast drops any fraction.
        const int percent = from + int(double(to - from) * std::min(share, 1.0));
        if (percent > shown) progress(shown = percent);
    };
    if (!RunsBeside()) {
        call(report);
        return;
    }
    // The call gets an empty function here, since RunBeside itself invokes report; this keeps
    // `shown` and `progress` out of the call's thread.
    RunBeside([&] { call({}); }, report);
}

void RunEngineCallBeside(const std::function<void()>& call, int from, int to,
                         const std::function<void(int)>& progress, int& shown)
{
    // EngineShareDone answers 0 for work not yet counted, which would already show `from`; -1
    // makes report wait.
    RunCountedCallBeside([&](const std::function<void()>&) { call(); },
                         [] { return VmxWorkTotal() <= 0 ? -1.0 : EngineShareDone(); }, from, to, progress, shown);
}
