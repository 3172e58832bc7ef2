// Nothing is shown to the operator while this process holds a lock or a
// write group: a message with one button (an archive failure among them) is
// kept and shown, in order, once the last lock is let go or the group is
// over; another workstation can take the lock while the operator reads.
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kKeptPassword = "ZUNDOARCHIVIO2026XY";

struct KeptArchive {
    std::string name;
    VmxHandle h = 0;
    explicit KeptArchive(const char* folder)
    {
        name = testsupport::FreshFolder(folder) + "prova_kept";  // outside the catalogue
        EXPECT_EQ(VmxCreate(name, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
        EXPECT_EQ(VmxOpen(name, 0, 3, h, kKeptPassword), VmxStat::Ok);
    }
    ~KeptArchive() { VmxClose(h); }
};

// What another process is answered when it tries `key` of `name` at once.
int LockTriedInAChild(const std::string& name, const std::string& key)
{
    const pid_t pid = fork();
    if (pid == 0) {
        VmxHandle c = 0;
        if (VmxOpen(name, 0, 3, c, kKeptPassword) != 0) _exit(90);
        _exit(VmxLock(c, key));
    }
    const int status = testsupport::WaitForChild(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Records each message with what this process held and what another
// process was answered for `key` as it was shown.
struct Shown {
    QString text;
    std::string held;
    int otherAnswered = -1;
};

}  // namespace

TEST(KeptMessages, AreShownInOrderOnceTheLastLockIsLetGoWithTheLockFreeForTheOthers)
{
    KeptArchive a("kept_messages_lock");
    std::vector<Shown> shown;
    const MessageResponder previous = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int, const QString&) {
        shown.push_back({text, VmxHeldLockName(), LockTriedInAChild(a.name, "A001")});
        return MsgOk;
    });
    ASSERT_EQ(VmxLockWait(a.h, "A001", 0), VmxStat::Ok);
    ASSERT_EQ(VmxLockWait(a.h, "A002", 0), VmxStat::Ok);
    EXPECT_EQ(ShowMessage(QStringLiteral("primo"), MsgWarning, QString()), MsgOk);
    EXPECT_EQ(ShowMessage(QStringLiteral("secondo"), MsgStop, QString()), MsgOk);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(VmxUnlock(a.h, "A001"), VmxStat::Ok);
    EXPECT_TRUE(shown.empty()) << "A002 is still held";
    EXPECT_EQ(VmxUnlock(a.h, "A002"), VmxStat::Ok);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "primo");
    EXPECT_EQ(shown[1].text, "secondo");
    for (const Shown& s : shown) {
        EXPECT_EQ(s.held, "");
        EXPECT_EQ(s.otherAnswered, VmxStat::Ok);
    }

    // Closing the handle that holds the lock lets it go as well.
    shown.clear();
    ASSERT_EQ(VmxLockWait(a.h, "A001", 0), VmxStat::Ok);
    ShowMessage(QStringLiteral("terzo"), MsgInformation, QString());
    EXPECT_TRUE(shown.empty());
    VmxClose(a.h);
    a.h = 0;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].otherAnswered, VmxStat::Ok);
    SetMessageResponder(previous);
}

TEST(KeptMessages, AnArchiveFailureInAGroupIsToldAfterTheRollbackAndTheCallerKeepsItsStatus)
{
    KeptArchive a("kept_messages_group");
    ScriptedMessages messages;
    {
        VmxGroup group({a.h});
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        ArchiveStatus = 14;
        ReportArchiveError(ArchiveOp::Write, 1, 4242);
        EXPECT_EQ(messages.Count(), 0);
    }
    EXPECT_EQ(ArchiveStatus, 14);
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.All()[0].text, "ERRORE DISCO");
    EXPECT_TRUE(messages.All()[1].text.contains("4242")) << messages.All()[1].text.toStdString();
    ArchiveStatus = 0;
}

TEST(KeptMessages, AHoldKeptWhileTheOperatorWorksDoesNotKeepThemAndAQuestionIsAskedAtOnce)
{
    KeptArchive a("kept_messages_hold");
    ScriptedMessages messages;
    VmxHandle hold = 0;
    ASSERT_EQ(VmxOpen(a.name, 0, 3, hold, kKeptPassword), VmxStat::Ok);
    VmxMarkHold(hold);
    ASSERT_EQ(VmxLock(hold, "00000001"), VmxStat::Ok);
    EXPECT_EQ(VmxHeldLockName(), "");
    ShowMessage(QStringLiteral("sotto revisione"), MsgWarning, QString());
    EXPECT_EQ(messages.Count(), 1);

    // A lock of the code tested is counted even on a key the hold has too.
    ASSERT_EQ(VmxLockWait(a.h, "00000001", 0), VmxStat::Ok);
    EXPECT_NE(VmxHeldLockName(), "");
    {
        // (This process plays the holder here: the question is the point.)
        testsupport::OtherStationLocks played;
        messages.Answer(MsgNo);
        EXPECT_EQ(ShowMessage(QStringLiteral("domanda?"), MsgQuestionYesNo, QString()), MsgNo);
        EXPECT_EQ(messages.Count(), 2);
    }
    VmxUnlock(a.h, "00000001");
    VmxClose(hold);
}

// The log entry of a failure under a lock is kept with its message and
// written once the lock is let go (the log's turn may be waited for across
// workstations): dated when it was reported, written once.
TEST(KeptMessages, TheLogEntryOfAFailureUnderALockIsWrittenOnceTheLockIsLetGo)
{
    KeptArchive a("kept_messages_log");
    ScriptedMessages messages;
    const QString folder = QString::fromStdString(testsupport::FreshFolder("kept_messages_log_folder"));
    const QString oldFolder = DataFolder, oldYear = WorkingYear, oldCompany = CompanyCode;
    DataFolder = folder;
    WorkingYear = QStringLiteral("2024");
    CompanyCode = QStringLiteral("AB");
    SetLogClock([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0)); });
    const auto logged = [] {
        QFile f(LogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_EQ(VmxLockWait(a.h, "00000001"), VmxStat::Ok);
    ArchiveStatus = 14;
    ReportArchiveError(ArchiveOp::Write, 1, 4343);
    SetLogClock([] { return QDateTime(QDate(2024, 3, 15), QTime(11, 0, 0)); });
    EXPECT_EQ(logged(), QString()) << "the log written under the lock";
    VmxUnlock(a.h, "00000001");
    const QString log = logged();
    EXPECT_EQ(log.count(QStringLiteral("Posizione:  4343")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("15/03/2024 10:30:00"))) << log.toStdString();
    EXPECT_EQ(messages.Count(), 2);
    SetLogClock({});
    DataFolder = oldFolder;
    WorkingYear = oldYear;
    CompanyCode = oldCompany;
    ArchiveStatus = 0;
}
