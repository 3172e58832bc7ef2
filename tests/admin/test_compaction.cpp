// The compaction of pc, xx and ma: same records and keys afterwards; a copy
// that cannot be complete never replaces the archive; temporary archives of
// their own per company and year; a compaction killed at any point leaves
// the archive whole.
#include "maintenance_fixture.h"

#include "admin/Compaction.h"

#include <sqlite3.h>

#include <csignal>
#include <thread>

#include <sys/wait.h>

using namespace maint;

namespace {

class CompactionTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The caller (the index rebuild) has closed the archives.
        for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) VmxClose(h);
        HandleCt = HandlePc = HandlePr = 0;
    }
    void TearDown() override
    {
        OpenArchive(HandleCt, "ct", 1);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        MaintenanceTest::TearDown();
    }
};

TEST_F(CompactionTest, ArchivesKeepEveryRecordAndAnswerEveryKey)
{
    std::map<std::string, Dump> before;
    for (const char* s : {"pc", "xx", "ma"}) before[s] = DumpArchive(YearFile("AB", "2017", s));
    // A deleted record leaves room that the compaction gives back.
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "ma")), 0, 3, h, ArchivePassword), 0);
        ASSERT_EQ(VmxDelete(h, "ART3"), 0);
        VmxClose(h);
        before["ma"].erase(before["ma"].begin() + 3);
    }

    CompactArchives();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    for (const char* s : {"pc", "xx", "ma"}) {
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", s)), before[s]) << s;
        EXPECT_TRUE(QFileInfo::exists(CompactionTempName(s) + ".ISD")) << s;
        EXPECT_FALSE(QFileInfo::exists(folder + "temp" + s + ".ISD")) << s;
    }
    EXPECT_EQ(CompactionTempName("pc"), folder + "2017ABtemppc");

    // The indexes answer as before: by name (key 1), by kind and name (58),
    // and the articles by description (key 4).
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "pc")), 0, 3, h, ArchivePassword), 0);
    std::string key = "Cliente 4 s.r.l. àèé", key2, primary;
    AccountRecord account;
    EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, primary, account), 0);
    EXPECT_EQ(primary, "00055");
    EXPECT_EQ(account.DestinationName[3], "Magazzino 4");
    key = "cCliente 5 s.r.l. àèé";
    EXPECT_EQ(VmxGet(h, 58, VmxOp::Find, key, key2, primary, account), 0);
    EXPECT_EQ(primary, "00056");
    VmxClose(h);
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "ma")), 0, 3, h, ArchivePassword), 0);
    key = "Articolo 6";
    ArticleRecord article;
    EXPECT_EQ(VmxGet(h, 4, VmxOp::Find, key, key2, primary, article), 0);
    EXPECT_EQ(article.LoadValue, 1234.5678 + 6);
    VmxClose(h);

    // A second run starts from fresh temporary archives.
    CompactArchives();
    EXPECT_EQ(DumpArchive(CompactionTempName("xx")), before["xx"]);
}

TEST_F(CompactionTest, EmptyArchiveStaysUsableAndEmpty)
{
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("xx"), YearFile("AB", "2017", "xx")), 0);
    EXPECT_TRUE(CompactArchive("xx"));
    VmxStatus s = 1;
    EXPECT_TRUE(DumpArchive(YearFile("AB", "2017", "xx"), &s).empty());
    EXPECT_EQ(s, 0);
}

TEST_F(CompactionTest, RecordThatCannotBeReadLeavesTheArchiveUntouched)
{
    // One stored record whose bytes no longer decode by the archive's layout.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(YearFile("AB", "2017", "pc") + ".ISD").constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE r SET d = x'0572' WHERE rowid = (SELECT rowid FROM r ORDER BY pk LIMIT 1 OFFSET 5)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    const QByteArray before = FileBytes(YearFile("AB", "2017", "pc") + ".ISD");
    const Dump records = DumpArchive(YearFile("AB", "2017", "pc"));
    ASSERT_EQ(records.size(), 12u);

    EXPECT_FALSE(CompactArchive("pc"));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().title, "Errore (ric. indici)");
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_TRUE(messages.Last().text.contains("non è stato compattato"));
    EXPECT_EQ(FileBytes(YearFile("AB", "2017", "pc") + ".ISD"), before);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), records);
}

TEST_F(CompactionTest, DamagedFileIsReportedAndKept)
{
    const QString isd = YearFile("AB", "2017", "ma") + ".ISD";
    {
        QFile f(isd);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, 'Z'));
    }
    const QByteArray damaged = FileBytes(isd);
    EXPECT_FALSE(CompactArchive("ma"));
    EXPECT_EQ(FileBytes(isd), damaged);
    // The failed open is reported under the archive's number, then the
    // operator learns the archive was left as it was.
    ASSERT_GE(messages.Count(), 2);
    EXPECT_TRUE(messages.Texts().join("\n").contains("Archivio: magazzino"));
    EXPECT_TRUE(messages.Last().text.contains("non è stato compattato"));
}

TEST_F(CompactionTest, TemporaryArchivesBelongToTheirCompanyAndYear)
{
    const QString other = AddCompany("Rossi srl", "2018");
    CompactArchives();
    const QString own = CompactionTempName("pc");
    CompanyCode = other;
    SetWorkingYear("2018");
    EXPECT_NE(CompactionTempName("pc"), own);
    EXPECT_TRUE(CompactArchive("pc"));
    CompanyCode = "AB";
    SetWorkingYear("2017");
    // The first company's copy is still its own.
    EXPECT_EQ(DumpArchive(own), DumpArchive(YearFile("AB", "2017", "pc")));
}


TEST_F(CompactionTest, KilledAtAnyPointLeavesTheArchiveWhole)
{
    // Some thousands of documents: several groups of the copy into the
    // temporary archive, then the engine's copy and check of the replacement.
    FillDocuments(2500);
    const Dump before = DumpArchive(YearFile("AB", "2017", "xx"));
    ASSERT_GE(before.size(), 2500u);

    struct Kill {
        int phase;        // killed in this phase of the compaction
        long long at;     // phase 0: after this many records told; phase 1: so many ms after it began
    };
    const Kill kills[] = {{0, 0}, {0, 999}, {0, 1000}, {0, 1001}, {0, 2400}, {1, 0},
                          {1, 5}, {1, 20}, {1, 50}, {1, 120}, {1, 300}};
    for (const Kill& kill : kills) {
        SCOPED_TRACE("phase " + std::to_string(kill.phase) + ", at " + std::to_string(kill.at));
        auto child = testsupport::Workstation::Fork([&] {
            CompactArchive(QStringLiteral("xx"), [&](const CompactionStep& step) {
                if (step.phase != kill.phase) return;
                if (kill.phase == 0 && step.done >= kill.at) ::kill(::getpid(), SIGKILL);
                if (kill.phase == 1 && step.done == 0) {
                    std::thread([ms = kill.at] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                        ::kill(::getpid(), SIGKILL);
                    }).detach();
                }
            });
            std::this_thread::sleep_for(std::chrono::seconds(5));  // the kill lands first
            return 0;
        });
        ASSERT_TRUE(child.started());
        const int status = child.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The archive is its old self, whole, or its whole copy: the same
        // records either way.
        EXPECT_EQ(VmxVerify(EngineName(YearFile("AB", "2017", "xx"))), VmxStat::Ok);
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
    }
    // The next compaction clears what the killed ones left and completes.
    EXPECT_TRUE(CompactArchive(QStringLiteral("xx")));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
    EXPECT_FALSE(QFileInfo::exists(YearFile("AB", "2017", "xx") + ".compact.ISD"));
}

}  // namespace
