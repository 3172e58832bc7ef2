// The start's own steps timed for the developer: with ZUNDO_START_TIMES set
// to the launch time, the marks passed go to the standard error in the
// order passed, the window thread's and another thread's alike; unset, or
// set to what is no time, nothing is written. Each case runs in a process
// of its own (a death test re-executes the test program), started with the
// switch as the case sets it.
#include "shell/StartTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string NowNanosecondsText()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// The lines PrintStartMarks writes, read back from the standard error.
std::string PrintedMarks()
{
    std::fflush(stderr);
    const int kept = dup(2);
    FILE* sink = std::tmpfile();
    if (kept < 0 || !sink)
        return "no sink";
    dup2(fileno(sink), 2);
    PrintStartMarks();
    std::fflush(stderr);
    dup2(kept, 2);
    close(kept);
    std::string text;
    std::rewind(sink);
    for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink))
        text += char(c);
    std::fclose(sink);
    return text;
}

TEST(StartTimes, TheMarksGoToTheStandardErrorOnlyWhenAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::string value;
        const char* expected;  // what the marks printed must match
    };
    const Case cases[] = {
        {NowNanosecondsText(),
         "marks <start +[0-9.]+ ms \\(\\+ *[0-9.]+\\) cpu +[0-9.]+ ms \\(\\+ *[0-9.]+\\) static initialisation\n"
         "(.|\n)*start [^\n]* first step\n"
         "start [^\n]* \\[beside\\] a thread's step\n"
         "start [^\n]* second step\n>"},
        {"", "marks <>"},
        {"not a time", "marks <>"},
        {"-5", "marks <>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("ZUNDO_START_TIMES", c.value.c_str(), 1);
        EXPECT_EXIT(
            {
                StartMark("first step");
                std::thread([] { StartMark("a thread's step"); }).join();
                StartMark("second step");
                const std::string printed = PrintedMarks();
                std::fprintf(stderr, "marks <%s>\n", printed.c_str());
                std::fflush(stderr);
                _exit(0);
            },
            testing::ExitedWithCode(0), c.expected);
    }
    unsetenv("ZUNDO_START_TIMES");
}

}  // namespace
