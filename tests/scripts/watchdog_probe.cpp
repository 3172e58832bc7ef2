// Test cases for the check of the watchdog (test_watchdog.sh): one that
// hangs waiting for a child, with a second thread asleep beside it, and one
// that declares a longer limit than the default.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "test_support.h"
#include "test_watchdog.h"

namespace {

[[gnu::noinline]] void SleepingBeside()
{
    std::this_thread::sleep_for(std::chrono::hours(1));  // a second thread whose stack the watchdog shows
}

}  // namespace

TEST(WatchdogProbe, HangsWaitingForAChild)
{
    std::thread(SleepingBeside).detach();
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    ASSERT_GT(child, 0);
    testsupport::WaitForChild(child, std::chrono::hours(1));
}

TEST(WatchdogProbe, LongCaseDeclaresItsTime)
{
    testsupport::AllowTestTime(std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // time itself: past the 1 s limit the script sets
}
