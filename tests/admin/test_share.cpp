// The data folder on a share as offices have one (a FUSE passthrough mount
// the test makes, fuse_share.h: renameat2's flags refused, link counts
// cached by default): a restore goes through and is told done, with and
// without the attribute cache; a compaction completes; a restore killed
// while a file stands under a second name of the door's moves is settled
// at the next start, each file whole under one name, the archives usable.
#include "maintenance_fixture.h"

#include "admin/Compaction.h"
#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "archive/RestoreJournal.h"
#include "fuse_share.h"
#include "isam/file_door.h"
#include "shell/CompanyChoice.h"
#include "test_watchdog.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <csignal>
#include <algorithm>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace maint;

namespace {

class ShareTest : public MaintenanceTest, public ::testing::WithParamInterface<testsupport::ShareCache> {
protected:
    void SetUp() override
    {
        share = std::make_unique<testsupport::FuseShare>("adminB-share", GetParam());
        if (!share->mounted()) GTEST_SKIP() << share->why();
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-share-out"));
        SetStartupNoticeHook([](const QString&, bool) {});
    }
    void TearDown() override
    {
        if (!share->mounted()) return;
        SetStartupNoticeHook({});
        MaintenanceTest::TearDown();
        DoorSetStepHook({});
        QDir(folder).removeRecursively();
        share.reset();
    }
    std::string FolderFor(const std::string& name) override
    {
        std::string at = share->path();
        for (const char c : name) at += c == '/' ? '-' : c;
        at += '/';
        ::mkdir(at.c_str(), 0777);
        return at;
    }

    // Second names left in the data folder, and files of more than one
    // name (counted past the share's cache), by path.
    QStringList SecondNamesLeft() const
    {
        QStringList left;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith(QString::fromLatin1(kDoorSecondName.data(), kDoorSecondName.size())))
                left << path;
            struct statx sx {};
            if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                        STATX_NLINK, &sx) == 0 &&
                sx.stx_nlink > 1)
                left << path + " (" + QString::number(sx.stx_nlink) + " nomi)";
        }
        return left;
    }

    std::unique_ptr<testsupport::FuseShare> share;
    QString out;
};

// The restore's window, every file moved in by the two steps of the
// share: done, told done, the open archives reading the backup's records.
TEST_P(ShareTest, ARestoreGoesThroughAndIsToldDone)
{
    const Dump original = DumpArchive(YearFile("AB", "2017", "pc"));
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    AccountRecord changed;
    changed.AccountName = "Cambiato dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00051", changed, VmxMode::Store), 0);

    auto* w = Keep(new BACK2);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText(zip);
    w->findChild<QCheckBox*>("Check1")->setChecked(false);
    messages.Answer(MsgYes);
    QTest::mouseClick(w->findChild<QPushButton*>("command2"), Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), (QStringList{"Gli archivi saranno sostituiti con quelli di backup. Confermare "
                                             "l'operazione?",
                                             "Ripristino effettuato"}));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), original);
    ExpectStandingArchivesOpen();
    std::string key = "00051", key2, primary;
    AccountRecord read;
    ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, primary, read), 0);
    EXPECT_NE(read.AccountName, "Cambiato dopo il backup");
    EXPECT_EQ(SecondNamesLeft().join(' ').toStdString(), "");
    // A registration after it.
    changed.AccountName = "Dopo il ripristino";
    EXPECT_EQ(VmxPut(HandlePc, "00051", changed, VmxMode::Store), 0);
}

// A compaction puts its copy in place on the share.
TEST_P(ShareTest, ACompactionCompletes)
{
    for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) VmxClose(h);
    HandleCt = HandlePc = HandlePr = 0;
    const Dump before = DumpArchive(YearFile("AB", "2017", "xx"));
    EXPECT_TRUE(CompactArchive(QStringLiteral("xx")));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
    EXPECT_EQ(VmxVerify(EngineName(YearFile("AB", "2017", "xx"))), VmxStat::Ok);
    EXPECT_EQ(SecondNamesLeft().join(' ').toStdString(), "");
    OpenArchive(HandleCt, "ct", 1);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
}

// A restore killed at each step of the door's moves where a file stands
// under a second name (the old archives moved aside, the new ones moved
// in): the next start's settling completes or undoes it, no second name
// is left, and the archives hold the records of before or of the backup.
TEST_P(ShareTest, ARestoreKilledBetweenTheStepsOfAMoveIsSettled)
{
    testsupport::AllowTestTime(std::chrono::seconds(240));
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    const Dump backedUp = DumpArchive(YearFile("AB", "2017", "pc"));
    AccountRecord changed;
    changed.AccountName = "Cambiato dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00051", changed, VmxMode::Store), 0);
    const Dump later = DumpArchive(YearFile("AB", "2017", "pc"));
    CloseStandingArchives(kBackupArchivePositions);
    // The steps of a restore that runs through, counted (its journal's
    // saves, the old files' moves aside, the new ones' moves in)...
    auto counted = testsupport::Workstation::Fork([zip] {
        int seen = 0;
        DoorSetStepHook([&](const char* step, const std::string&) { seen += std::strcmp(step, "link") == 0; });
        return RestoreBackupZip(zip, false) == 0 ? std::min(seen, 250) : 255;
    });
    const int countStatus = counted.Wait();
    ASSERT_TRUE(WIFEXITED(countStatus) && WEXITSTATUS(countStatus) > 6 && WEXITSTATUS(countStatus) < 250)
        << testsupport::ExitCode(countStatus);
    const int steps = WEXITSTATUS(countStatus);
    ASSERT_EQ(FinishInterruptedRestore().outcome, RestoreSettling::Outcome::None);
    TakeKeptRestoreFiles(folder);
    // ...then one killed at the first ones, in the middle and at the last.
    for (const int at : {1, 2, 3, steps / 3, steps / 2, steps / 2 + 1, steps - 1, steps}) {
        SCOPED_TRACE("killed at second name " + std::to_string(at));
        auto restorer = testsupport::Workstation::Fork([zip, at] {
            int seen = 0;
            DoorSetStepHook([&](const char* step, const std::string&) {
                if (std::strcmp(step, "link") == 0 && ++seen == at) ::kill(::getpid(), SIGKILL);
            });
            return RestoreBackupZip(zip, false);
        });
        const int status = restorer.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
        const RestoreSettling settling = FinishInterruptedRestore();
        EXPECT_TRUE(settling.outcome == RestoreSettling::Outcome::Completed ||
                    settling.outcome == RestoreSettling::Outcome::Undone)
            << int(settling.outcome) << " " << RestoreSettlingMessage(settling).toStdString();
        EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
        EXPECT_EQ(SecondNamesLeft().join(' ').toStdString(), "");
        const Dump now = DumpArchive(YearFile("AB", "2017", "pc"));
        EXPECT_TRUE(now == backedUp || now == later);
        for (const char* suffix : {"pc", "ct", "xx", "ma"})
            EXPECT_EQ(VmxVerify(EngineName(YearFile("AB", "2017", suffix))), VmxStat::Ok) << suffix;
        TakeKeptRestoreFiles(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(FuseShares, ShareTest,
                         ::testing::Values(testsupport::ShareCache::Kept, testsupport::ShareCache::None),
                         [](const ::testing::TestParamInfo<testsupport::ShareCache>& info) {
                             return std::string(testsupport::ShareCacheName(info.param));
                         });

}  // namespace
