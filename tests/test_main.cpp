// Entry point shared by every test executable: a QApplication on the
// offscreen platform, so that window tests and plain tests run alike, and a
// watchdog over each test case.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#ifdef ZUNDO_SANITIZE_THREAD
#include <sched.h>
#endif

#include "isam/vmx.h"
#include "platform/CNumbers.h"
#include "test_support.h"
#include "test_watchdog.h"
#ifdef ZUNDO_TEST_MESSAGES
#include "common/Messages.h"
#endif

namespace {

// A program run as one shard of its cases (GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX, read by GoogleTest before the program starts) keeps
// the shard to itself: the test programs its cases start run their own
// filter whole.
class ShardStaysHere : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

// Every lock waited for follows the one order of the locks
// (archive/LockSet.h): the engine records a wait asked against it, and the
// program fails naming the test and the locks.
bool g_lockOrderBroken = false;
class LockOrderChecked : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        for (const std::string& fault : VmxTakeLockOrderFaults()) {
            g_lockOrderBroken = true;
            std::fprintf(stderr, "LOCK ORDER BROKEN in %s.%s: %s\n", test.test_suite_name(), test.name(),
                         fault.c_str());
        }
    }
};

// The offscreen platform says at every window shown that it cannot raise
// it or pass its size hints on: hundreds of lines a program, between which
// a failure's own lines got lost. Those two are dropped; every other
// message goes where it went.
QtMessageHandler g_toolkitMessages = nullptr;
void DropOffscreenChatter(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support ")) &&
        (text.endsWith(QLatin1String("raise()")) || text.endsWith(QLatin1String("propagateSizeHints()"))))
        return;
    if (g_toolkitMessages) g_toolkitMessages(type, context, text);
}

}  // namespace

#ifdef ZUNDO_SANITIZE_THREAD
// ThreadSanitizer (scripts/sanitize.sh tsan): the tests play another
// workstation in a forked child of this process, which has threads of its
// own by then (the watchdog's, the toolkit's), and the child starts threads
// as the program does (the copy forced to the disk beside its check, a long
// call beside the window). The runtime stops such a child at its first
// thread by default, as a lock held by a thread the fork left behind could
// stop it; it takes its own locks across the fork, and the children here
// are the plain build's, which run them as they are. Their threads are
// checked as any other. Only the test programs fork without exec, so only
// they say so; TSAN_OPTIONS in the environment still has the last word.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    g_toolkitMessages = qInstallMessageHandler(DropOffscreenChatter);
    testsupport::KeepTestFoldersInMemory();
    testsupport::KeepUserDataOwn();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardStaysHere);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LockOrderChecked);
    testsupport::InstallTestWatchdog();
    // Nothing that waits on a file, the print system or the operator runs
    // while a lock or a write group is held (a log entry, a print).
    VmxSetWorkUnderLockWatch([](const std::string& work) {
        const std::string held = testsupport::HeldAsMessageShown();
        if (!held.empty()) ADD_FAILURE() << "WORK UNDER A LOCK: " << work << " while holding " << held;
    });
#ifdef ZUNDO_TEST_MESSAGES
    // Nothing is shown to the operator while a lock or a write group is
    // held: the other workstation would wait on the operator's reading.
    SetMessageWatch([](const QString& text) {
        const std::string held = testsupport::HeldAsMessageShown();
        if (!held.empty())
            ADD_FAILURE() << "message shown while holding " << held << ": " << text.toStdString();
    });
#endif
    QApplication app(argc, argv);
    // As the program starts: Qt has set the C library's locale from the
    // environment, its numbers go back to the decimal point.
    KeepCNumbers();
    const int result = RUN_ALL_TESTS() != 0 || g_lockOrderBroken ? 1 : 0;
    if (result == 0) testsupport::RemoveFreshFolders();
    return result;
}
