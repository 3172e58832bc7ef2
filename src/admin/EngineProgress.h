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

// The same for a call that counts its own work: `shareDone` answers the
// share of it done so far (0..1; below 0 while it has not yet counted its
// work), which the call updates from its own thread. Beside the window the
// bar reads it from the window's thread; where the call runs in place (no
// window kept alive), the call calls the `counted` it is handed (never empty
// then) each time its count moves, and the bar follows from there.
void RunCountedCallBeside(const std::function<void(const std::function<void()>& counted)>& call,
                          const std::function<double()>& shareDone, int from, int to,
                          const std::function<void(int)>& progress, int& shown);
