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

void RunEngineCallBeside(const std::function<void()>& call, int from, int to,
                         const std::function<void(int)>& progress, int& shown)
{
    RunBeside(call, [&] {
        if (!progress || VmxWorkTotal() <= 0) return;
        const int percent = from + int(double(to - from) * EngineShareDone());
        if (percent > shown) progress(shown = percent);
    });
}
