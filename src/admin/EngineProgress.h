#pragma once
// A bar that moves while one of the engine's long calls runs beside the
// window (common/StayAlive.h): the engine counts the work of its call in
// progress (VmxWorkDone over VmxWorkTotal, isam/vmx.h), read from the
// window's thread while the call runs on its own.

#include <functional>

// The share of the engine's long call in progress done so far, 0..1; 0
// while no such call runs or it has not yet counted its work.
double EngineShareDone();

// Runs `call` (one long engine call on closed archives, touching no window)
// through RunBeside while `progress` receives the percentages from `from` to
// `to` in proportion to the share of it the engine has done. `shown` is the
// last percentage handed to `progress` (-1 for none yet): a percentage is
// handed on only above it, so the bar never goes back. `progress` may be
// empty.
void RunEngineCallBeside(const std::function<void()>& call, int from, int to,
                         const std::function<void(int)>& progress, int& shown);
