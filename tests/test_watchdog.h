#pragma once
// A watchdog over each test case of a test program. A case that runs past
// its limit is named, the stacks of every thread of the program and the
// child processes it has are printed, the children are killed and the
// program ends with a failure: a hang fails within minutes and says where,
// whatever the length of the rest of the program.
#include <sys/types.h>

#include <chrono>

namespace testsupport {

// The limit of a test case unless it declares its own: 300 s, or the
// seconds of the environment variable ZUNDO_TEST_CASE_LIMIT.
std::chrono::seconds DefaultTestCaseLimit();

// Starts the watchdog (once, from the test main, after GoogleTest's set-up).
void InstallTestWatchdog();

// Called first in a test case known to be long: its limit, counted from
// the start of the case, instead of the default one.
void AllowTestTime(std::chrono::seconds limit);

// While the object lives, the watchdog's report names `pid` as the child
// the test is waiting for.
class WaitingForChild {
public:
    explicit WaitingForChild(pid_t pid);
    ~WaitingForChild();
    WaitingForChild(const WaitingForChild&) = delete;
    WaitingForChild& operator=(const WaitingForChild&) = delete;

private:
    pid_t previous_;
};

}
