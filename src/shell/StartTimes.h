#pragma once
// The start's own steps timed, for the developer who looks for where the
// start spends its time. With ZUNDO_START_TIMES set to the launch time in
// nanoseconds since the epoch (`ZUNDO_START_TIMES=$(date +%s%N) zundo8`),
// each mark notes how long after the launch it was passed, and the marks go
// to the standard error once the program's event loop has ended. Unset,
// a mark costs a test of one flag.

// Notes that the start has passed `step` (a text that lives as long as the
// program, as a literal does); from any thread.
void StartMark(const char* step);

// Writes the marks noted to the standard error, one a line with the
// milliseconds since the launch; nothing when the switch is unset.
void PrintStartMarks();
