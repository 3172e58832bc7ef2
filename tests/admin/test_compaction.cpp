// The compaction of pc, xx and ma: same records and keys afterwards; a copy
// that cannot be complete never replaces the archive; temporary archives of
// their own per company and year, gone when the compaction ends; about what
// the archive holds written; the event loop turned only between groups and
// never on the shared handles; a compaction killed at any point leaves the
// archive whole, and the next entry into the year says so in one line.
#include "maintenance_fixture.h"
#include "spawned_workstation.h"

#include "admin/Compaction.h"
#include "archive/InterruptedWork.h"
#include "common/StayAlive.h"
#include "test_watchdog.h"

#include <sqlite3.h>

#include <QTimer>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/wait.h>

using namespace maint;

namespace {

// What the temporary archive of `suffix` left in the data folder, by file
// ("" when nothing).
std::string TempFilesOf(const QString& suffix)
{
    QStringList left;
    for (const char* ext : {".ISD", ".ISD-journal", ".ISM", ".ISF", ".ISD.new"})
        if (QFileInfo::exists(CompactionTempName(suffix) + QLatin1String(ext))) left << CompactionTempName(suffix) + ext;
    return left.join(' ').toStdString();
}

// Bytes this process has handed to the system to write so far.
long long BytesHandedToWrite()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return -1;
}

struct CompactionKill;

class CompactionTest : public MaintenanceTest {
protected:
    void KillAtEach(std::initializer_list<CompactionKill> kills);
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
        // The copy is in the archive's place: nothing of it stays behind.
        EXPECT_EQ(TempFilesOf(s), "") << s;
        EXPECT_FALSE(QFileInfo::exists(folder + "temp" + s + ".ISD")) << s;
        EXPECT_FALSE(QFileInfo::exists(YearFile("AB", "2017", s) + ".compact.ISD")) << s;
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

    // A second run over the compacted archives, the same.
    CompactArchives();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    for (const char* s : {"pc", "xx", "ma"}) {
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", s)), before[s]) << s;
        EXPECT_EQ(TempFilesOf(s), "") << s;
    }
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
    // The incomplete copy is not kept.
    EXPECT_EQ(TempFilesOf("pc"), "");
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
    const QString own = CompactionTempName("pc");
    // What a killed compaction of the first company left.
    ASSERT_TRUE(QFile::copy(YearFile("AB", "2017", "pc") + ".ISD", own + ".ISD"));
    CompanyCode = other;
    SetWorkingYear("2018");
    EXPECT_NE(CompactionTempName("pc"), own);
    EXPECT_EQ(CompactionTempName("pc"), folder + "2018" + other + "temppc");
    EXPECT_TRUE(CompactArchive("pc"));
    EXPECT_EQ(TempFilesOf("pc"), "");
    CompanyCode = "AB";
    SetWorkingYear("2017");
    // The first company's leftover is still there, for its own year to settle.
    EXPECT_TRUE(QFileInfo::exists(own + ".ISD"));
}

TEST_F(CompactionTest, WritesAboutWhatTheArchiveHolds)
{
    // Enough documents that the archive outweighs what any compaction
    // writes besides its records.
    FillDocuments(2500);
    const QString isd = YearFile("AB", "2017", "xx") + ".ISD";
    const long long before = BytesHandedToWrite();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(CompactArchive(QStringLiteral("xx")));
    const long long written = BytesHandedToWrite() - before;
    const double size = double(QFileInfo(isd).size());
    ASSERT_GT(size, 10e6);
    // The records are written once, with what their groups journal: not
    // once more for a copy of the copy.
    EXPECT_LT(double(written), 1.4 * size) << written << " bytes written for an archive of " << size;
}

TEST_F(CompactionTest, EventLoopTurnsBetweenGroupsOnTheCompactionsOwnHandles)
{
    FillDocuments(2500);
    const Dump accounts = DumpArchive(YearFile("AB", "2017", "pc"));
    // What runs while the window is kept alive (a timer) walks an archive on
    // a handle of its own and writes another in groups of its own.
    VmxHandle walk = 0, write = 0;
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "pc")), 0, 3, walk, ArchivePassword), 0);
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "iv")), 0, 3, write, ArchivePassword), 0);
    ASSERT_EQ(VmxBOF(walk, 0), 0);
    int ticks = 0, inGroup = 0, refused = 0, sharedOpen = 0;
    std::vector<std::string> walked;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (VmxInGroup()) ++inGroup;
        for (VmxHandle shared : {HandlePc, HandleXx, HandleMa})
            if (VmxLayoutOf(shared)) ++sharedOpen;  // open: the compaction's
        if (VmxBeginGroup({write}) != VmxStat::Ok) {
            ++refused;
        } else {
            SalesVatRecord row;
            const std::string key = "9" + EightDigitKey(ticks).right(7).toStdString();
            if (VmxPut(write, key, row, VmxMode::Insert) != VmxStat::Ok) ++refused;
            if (VmxCommitGroup() != VmxStat::Ok) ++refused;
        }
        std::string key, key2, primary, record;
        if (VmxGetEncoded(walk, 0, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok) walked.push_back(primary);
    });
    {
        AliveWhileWorking alive;
        timer.start();
        EXPECT_TRUE(CompactArchive(QStringLiteral("xx")));
        timer.stop();
    }
    VmxClose(walk);
    VmxClose(write);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(inGroup, 0) << "of " << ticks << " turns";
    EXPECT_EQ(refused, 0) << "of " << ticks << " turns";
    EXPECT_EQ(sharedOpen, 0) << "of " << ticks << " turns";
    // The timer's own walk went on from where it was, record after record.
    ASSERT_LE(walked.size(), accounts.size());
    for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], accounts[i].first) << i;
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
}

TEST_F(CompactionTest, ArchiveWrittenBetweenTheGroupsIsNotReplaced)
{
    // A write into the archive itself while the window is kept alive, behind
    // the copy's walk: the copy no longer holds it, so it replaces nothing.
    FillDocuments(2500);
    bool written = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (written) return;
        DocumentRecord d;
        d.AccountCode = "00099";
        written = PutRecord(YearFile("AB", "2017", "xx"), "00000000", d) == VmxStat::Ok;
    });
    {
        AliveWhileWorking alive;
        timer.start();
        EXPECT_FALSE(CompactArchive(QStringLiteral("xx")));
        timer.stop();
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")).front().first, "00000000");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.contains("non è stato compattato"));
    EXPECT_EQ(TempFilesOf("xx"), "");
}

// What the next entry into the year says after a compaction killed.
enum class KillTold { Found, Nothing };
struct CompactionKill {
    int phase;         // killed in this phase of the compaction (2: at a step of the putting in place)
    long long at;      // phase 0: after this many records told; phase 1: once the check's count reached
                       // this share of it, in hundredths (0: at its first move), short of its end
    const char* step;  // phase 2: the step
    KillTold told;     // what the next entry into the year says
};

// Some thousands of documents (several groups of the copy into the
// temporary archive, then the engine's check of the copy and its steps into
// the archive's place), a compaction killed at each of `kills` in a process
// of its own: the archive is left whole, the next entry tells it, and the
// next compaction completes. In shares, each under a minute on a busy
// machine.
void CompactionTest::KillAtEach(std::initializer_list<CompactionKill> kills)
{
    testsupport::AllowTestTime(std::chrono::seconds(240));
    FillDocuments(2500);
    const Dump before = DumpArchive(YearFile("AB", "2017", "xx"));
    ASSERT_GE(before.size(), 2500u);
    using Told = KillTold;
    for (const CompactionKill& kill : kills) {
        SCOPED_TRACE("phase " + std::to_string(kill.phase) + ", at " + std::to_string(kill.at) + " " + kill.step);
        // Each kill at a mark the compaction gives at its step; one whose
        // mark never came ends the child by itself, and the test fails.
        // The compaction's check starts threads: the workstation is this
        // program started again (spawned_workstation.h).
        auto child = admintest::StartWorkstation(folder, "compaction|" + std::to_string(kill.phase) + "|" +
                                                             std::to_string(kill.at) + "|" + kill.step);
        ASSERT_TRUE(child.started());
        const int status = child.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << (WIFEXITED(status) && WEXITSTATUS(status) == 3 ? "the compaction ended and its mark never came"
                                                              : "the child ended by itself");
        // The archive is its old self, whole, or its whole copy: the same
        // records either way.
        EXPECT_EQ(VmxVerify(EngineName(YearFile("AB", "2017", "xx"))), VmxStat::Ok);
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);

        // The next entry into the year removes what was left and says so,
        // in one line.
        const QString told = SettleInterruptedWork("AB", "2017");
        const QString found = "Trovata una compattazione interrotta dell'archivio documenti dell'azienda "
                              "«Azienda di prova» (AB), anno 2017: l'archivio è integro, la copia temporanea è stata "
                              "rimossa.";
        switch (kill.told) {
        case Told::Found: EXPECT_EQ(told, found); break;
        case Told::Nothing: EXPECT_EQ(told, QString()); break;
        }
        EXPECT_FALSE(told.contains('\n'));
        EXPECT_EQ(TempFilesOf("xx"), "");
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
        EXPECT_EQ(SettleInterruptedWork("AB", "2017"), QString());
    }
    // The next compaction completes.
    EXPECT_TRUE(CompactArchive(QStringLiteral("xx")));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
    EXPECT_EQ(TempFilesOf("xx"), "");
    EXPECT_FALSE(QFileInfo::exists(YearFile("AB", "2017", "xx") + ".compact.ISD"));
}

TEST_F(CompactionTest, KilledWhileCopyingLeavesTheArchiveWholeAndTheNextEntryTellsIt)
{
    KillAtEach({{0, 0, "", KillTold::Found},
                {0, 999, "", KillTold::Found},
                {0, 1000, "", KillTold::Found},
                {0, 1001, "", KillTold::Found},
                {0, 2400, "", KillTold::Found}});
}

TEST_F(CompactionTest, KilledWhileCheckingTheCopyLeavesTheArchiveWholeAndTheNextEntryTellsIt)
{
    KillAtEach({{1, 0, "", KillTold::Found},
                {1, 25, "", KillTold::Found},
                {1, 50, "", KillTold::Found},
                {1, 90, "", KillTold::Found}});
}

TEST_F(CompactionTest, KilledWhilePuttingTheCopyInPlaceLeavesTheArchiveWholeAndTheNextEntryTellsIt)
{
    KillAtEach({{2, 0, "checked", KillTold::Found},
                {2, 0, "data in place", KillTold::Found},
                {2, 0, "descriptor in place", KillTold::Found},
                {2, 0, "done", KillTold::Nothing}});
}

}  // namespace
