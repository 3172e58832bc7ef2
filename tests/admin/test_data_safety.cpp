// Restore, new year and backup under faults: the process killed at every
// file step leaves the old state or the new one (or a state the next start
// or the next run settles), a backup taken while another process registers
// restores to archives that are whole and agree, incomplete zips are
// refused before anything changes, and a full disk is reported as such.
#include "maintenance_fixture.h"
#include "spawned_workstation.h"
#include "test_watchdog.h"

#include "admin/ArchiveSet.h"
#include "admin/BackupWindow.h"
#include "admin/NewYear.h"
#include "admin/RestoreWindow.h"
#include "admin/ZipFiles.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "common/DirectoryPicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTest>

#include <zip.h>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace maint;

namespace {

using State = std::map<QString, QByteArray>;

// The files of a folder (top level) and their bytes.
State ReadState(const QString& folder)
{
    State state;
    // The lock files the workstations signal one another through carry no data.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!name.endsWith(QLatin1String(".lck"))) state[name] = FileBytes(folder + name);
    return state;
}

QStringList SubFolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Puts the folder back to `state` exactly.
void WriteState(const QString& folder, const State& state)
{
    for (const QString& sub : SubFolders(folder)) QDir(folder + sub).removeRecursively();
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!name.endsWith(QLatin1String(".lck"))) QFile::remove(folder + name);
    for (const auto& [name, bytes] : state) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
}

// The entries of a zip and their bytes.
State ZipContents(const QString& zip)
{
    State out;
    QString current;
    ZipEntryHandler h;
    h.begin = [&](const QString& name) {
        current = name;
        out[name];
        return true;
    };
    h.data = [&](const char* bytes, qint64 size) {
        out[current].append(bytes, size);
        return true;
    };
    EXPECT_EQ(ReadZipEntries(zip, h), 0);
    return out;
}

// Writes a zip of `entries` (name, bytes).
void WriteZip(const QString& zip, const std::vector<std::pair<std::string, QByteArray>>& entries)
{
    QFile::remove(zip);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    std::vector<QByteArray> keep;
    keep.reserve(entries.size());
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* src = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Runs `body` in a child process that dies at file step `step` (1 for the
// first). Answers the child's exit code; 77 when it died at the step.
int RunKilledAt(int step, const std::function<int()>& body)
{
    auto child = testsupport::Workstation::Fork([&] {
        int count = 0;
        SetFileStepHook([&](const char*) {
            if (++count == step) ::kill(::getpid(), SIGKILL);
        });
        return body();
    });
    if (!child.started()) return 100;
    const int status = child.Wait();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 77;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class DataSafetyTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-safety-out"));
        QFile log(folder + QStringLiteral("2017AB--.isx"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("---------------\r\n");
    }

    QString MakeBackup(const QString& name = QStringLiteral("b"))
    {
        const QString zip = out + name + ".zip";
        EXPECT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
        return zip;
    }

    void CloseYear()
    {
        for (VmxHandle* h : {&HandleCt, &HandlePc, &HandlePr}) {
            VmxClose(*h);
            *h = 0;
        }
    }

    QString out;
};

// A restore killed at every step, in shares: share k of kRestoreShares
// kills at steps k, k + kRestoreShares, k + 2 * kRestoreShares... until a
// restore goes through, so that every step is killed in one share and each
// share stays short on a busy machine (each restore is a process, and where
// every write goes to a busy disk they take minutes together).
constexpr int kRestoreShares = 4;
// A share's time: each restore is a process of its own, and under
// AddressSanitizer each starts and runs several times slower (a share took
// up to four minutes on a busy machine there).
#ifdef ZUNDO_SANITIZE
constexpr std::chrono::minutes kRestoreShareTime{10};
#else
constexpr std::chrono::minutes kRestoreShareTime{5};
#endif

class RestoreKilledTest : public DataSafetyTest, public ::testing::WithParamInterface<int> {};

TEST_P(RestoreKilledTest, RestoreKilledAtEveryStepLeavesTheOldSetOrTheNewOne)
{
    testsupport::AllowTestTime(kRestoreShareTime);
    const QString zip = MakeBackup();
    // The data changes after the backup: another account, another document.
    AccountRecord changed;
    changed.AccountName = "Dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00099", changed, VmxMode::Store), 0);
    ASSERT_EQ(PutRecord(YearFile("AB", "2017", "xx"), "00000099", DocumentRecord{}), 0);
    CloseYear();

    const State before = ReadState(folder);
    State after = before;
    for (const auto& [name, bytes] : ZipContents(zip)) after[name] = bytes;
    ASSERT_NE(before, after);

    int oldSeen = 0, newSeen = 0;
    for (int step = GetParam();; step += kRestoreShares) {
        ASSERT_LT(step, 2000);
        const int code = RunKilledAt(step, [&] { return RestoreBackupZip(zip, true) == 0 ? 0 : 1; });
        ASSERT_TRUE(code == 77 || code == 0) << "step " << step << " exit " << code;
        // What the next start does first.
        // (a restore killed before its journal left only what it unpacked,
        // cleared and told).
        const bool journal = QFileInfo::exists(RestoreJournalPath());
        const bool unpacked = QFileInfo::exists(RestoreWorkFolder());
        const RestoreSettling settling = FinishInterruptedRestore();
        EXPECT_EQ(settling.outcome, journal    ? RestoreSettling::Outcome::Completed
                                    : unpacked ? RestoreSettling::Outcome::Abandoned
                                               : RestoreSettling::Outcome::None)
            << step;
        // Carried on from its journal, the restore keeps the old files it had
        // moved aside (a journal read back proves nothing): each the old
        // set's own.
        for (const auto& [path, bytes] : TakeKeptRestoreFiles(folder)) {
            EXPECT_TRUE(journal && path.startsWith("vecchi/")) << step << " " << path.toStdString();
            const auto old = before.find(path.mid(7));
            EXPECT_TRUE(old != before.end() && old->second == bytes) << step << " " << path.toStdString();
        }
        const State now = ReadState(folder);
        EXPECT_TRUE(SubFolders(folder).isEmpty()) << step;
        if (now == before) ++oldSeen;
        else if (now == after) ++newSeen;
        else ADD_FAILURE() << "step " << step << ": neither the old set nor the new one";
        if (code == 0) {
            EXPECT_EQ(now, after);
            break;
        }
        WriteState(folder, before);
    }
    // Each share meets steps before the journal and after it (the set is
    // put in place file by file, each in several steps).
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 1);  // killed after the journal was written: finished at the next start

    // The restored archives read back.
    VmxStatus s = 0;
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc"), &s).size(), 12u);
    EXPECT_EQ(s, 0);
}

INSTANTIATE_TEST_SUITE_P(Shares, RestoreKilledTest, ::testing::Range(1, kRestoreShares + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "from_step_" + std::to_string(info.param);
                         });

TEST_F(DataSafetyTest, AnInterruptedRestoreIsFinishedByTheNextRestore)
{
    const QString zip = MakeBackup();
    ASSERT_EQ(PutRecord(YearFile("AB", "2017", "xx"), "00000099", DocumentRecord{}), 0);
    CloseYear();
    // Killed right after the first file of the old set went aside.
    int steps = 0;
    const int code = RunKilledAt(0, [&] {
        SetFileStepHook([&](const char*) {
            if (QFileInfo::exists(RestoreJournalPath()) && ++steps == 3) ::kill(::getpid(), SIGKILL);
        });
        return RestoreBackupZip(zip, true);
    });
    ASSERT_EQ(code, 77);
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    // An archive of the set is missing now, until the journal is carried on.
    const QStringList present = QDir(folder).entryList(QDir::Files);
    int missing = 0;
    for (const QString& name : ZipMembers(zip)) missing += present.contains(name) ? 0 : 1;
    EXPECT_GT(missing, 0);

    // A damaged zip is refused, but the restore that was interrupted is done.
    WriteZip(out + "empty.zip", {{"nota.txt", "x"}});
    QString refusal;
    EXPECT_EQ(RestoreBackupZip(out + "empty.zip", true, {}, &refusal), kRestoreRefused);
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_FALSE(TakeKeptRestoreFiles(folder).empty());
    EXPECT_TRUE(SubFolders(folder).isEmpty());
    for (const auto& [name, bytes] : ZipContents(zip)) EXPECT_EQ(FileBytes(folder + name), bytes) << name.toStdString();
}

TEST_F(DataSafetyTest, NewYearKilledAtEveryStepIsWholeOrCanBeRedone)
{
    const State before = ReadState(folder);
    auto expectWholeYear = [&](int step) {
        std::string key = "1", key2, primary;
        YearStatusRecord status;
        VmxHandle ct = 0;
        ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2018", "ct")), 0, 3, ct, ArchivePassword), 0) << step;
        EXPECT_EQ(VmxGet(ct, 0, VmxOp::Find, key, key2, primary, status), 0) << step;
        VmxClose(ct);
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "pr")).size(), NewYearCounterNames().size()) << step;
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "pc")).size(), 12u) << step;
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "ma")).size(), 8u) << step;
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "si")).size(), 1u) << step;
    };
    int redone = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 500);
        const int code = RunKilledAt(step, [] {
            OpenArchive(HandleCt, "ct", 1);
            OpenArchive(HandlePc, "pc", 1);
            OpenArchive(HandlePr, "pr", 1);
            return OpenNewYear(QStringLiteral("2018")) == NewYearResult::Opened ? 0 : 1;
        });
        ASSERT_TRUE(code == 77 || code == 0) << "step " << step << " exit " << code;
        if (!YearArchivesExist(QStringLiteral("2018"), QStringLiteral("AB"))) {
            ASSERT_EQ(code, 77);
            // Not opened: the operation runs again from the start.
            ASSERT_EQ(OpenNewYear(QStringLiteral("2018")), NewYearResult::Opened) << step;
            ++redone;
        }
        expectWholeYear(step);
        if (code == 0) break;
        WriteState(folder, before);
    }
    EXPECT_GT(redone, 10);
}

TEST_F(DataSafetyTest, BackupKilledAtEveryStepKeepsThePreviousZip)
{
    const QString zip = out + "b.zip";
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", false));
    ASSERT_EQ(WriteBackupZip(zip, files), 0);
    const QByteArray previous = FileBytes(zip);
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        // Its compression starts threads: the workstation is this program
        // started again (spawned_workstation.h).
        auto child = admintest::StartWorkstation(folder, "backup|" + zip.toStdString() + "|" + std::to_string(step));
        ASSERT_TRUE(child.started());
        const int status = child.Wait();
        const int code = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 77 : testsupport::ExitCode(status);
        ASSERT_TRUE(code == 77 || code == 0) << "step " << step << " exit " << code;
        if (code == 0) {
            bool ok = false;
            QStringList expected = files;
            expected.sort();
            EXPECT_EQ(ZipMembers(zip, &ok), expected);
            EXPECT_TRUE(ok);
            EXPECT_FALSE(QFileInfo::exists(zip + ".part"));
            break;
        }
        EXPECT_EQ(FileBytes(zip), previous) << step;
    }
}

// The zip is read back from the disk before it takes its name: one damaged
// after it was written (a byte changed among the deflated data or in its
// directory, the file cut short) is no backup, and the previous zip stays.
TEST_F(DataSafetyTest, AZipDamagedOnTheDiskBeforeItsCheckIsNoBackup)
{
    const QString zip = out + "b.zip";
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", false));
    ASSERT_EQ(WriteBackupZip(zip, files), 0);
    const QByteArray previous = FileBytes(zip);
    auto flip = [](QFile& f, qint64 at) {
        char c = 0;
        ASSERT_TRUE(f.seek(at));
        ASSERT_TRUE(f.getChar(&c));
        ASSERT_TRUE(f.seek(at));
        ASSERT_TRUE(f.putChar(char(c ^ 0x5a)));
    };
    struct Case {
        const char* what;
        std::function<void(QFile&)> damage;
    };
    const Case cases[] = {
        {"a byte amid the data", [&](QFile& f) { flip(f, f.size() / 2); }},
        {"a byte of the first entry's data",
         [&](QFile& f) {
             // After the local header (30 bytes), its name and its extra field.
             ASSERT_TRUE(f.seek(26));
             const QByteArray lengths = f.read(4);
             ASSERT_EQ(lengths.size(), 4);
             const auto u16 = [&](int i) { return qint64(quint8(lengths[i])) | qint64(quint8(lengths[i + 1])) << 8; };
             flip(f, 30 + u16(0) + u16(2) + 3);
         }},
        {"a byte of the directory", [&](QFile& f) { flip(f, f.size() - 22 - 30); }},
        // A bit of an entry's flags: libzip's own check lets it pass, another
        // unpacker reads the entry as encrypted, or its name as another.
        {"a bit of the first entry's flags",
         [&](QFile& f) {
             ASSERT_TRUE(f.seek(6));
             char c = 0;
             ASSERT_TRUE(f.getChar(&c));
             ASSERT_TRUE(f.seek(6));
             ASSERT_TRUE(f.putChar(char(c ^ 0x01)));
         }},
        {"a bit of the directory's flags",
         [&](QFile& f) {
             // The directory's offset, in its end record (no comment).
             ASSERT_TRUE(f.seek(f.size() - 22 + 16));
             const QByteArray at = f.read(4);
             ASSERT_EQ(at.size(), 4);
             qint64 offset = 0;
             for (int i = 3; i >= 0; --i) offset = offset << 8 | quint8(at[i]);
             ASSERT_TRUE(f.seek(offset + 9));
             char c = 0;
             ASSERT_TRUE(f.getChar(&c));
             ASSERT_TRUE(f.seek(offset + 9));
             ASSERT_TRUE(f.putChar(char(c ^ 0x08)));
         }},
        {"the last kilobyte cut", [&](QFile& f) { ASSERT_TRUE(f.resize(f.size() - 1024)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool damaged = false;
        SetFileStepHook([&](const char* step) {
            if (std::strcmp(step, "check") != 0) return;
            QFile f(zip + ".part");
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.damage(f);
            damaged = true;
        });
        const int result = WriteBackupZip(zip, files);
        SetFileStepHook({});
        EXPECT_TRUE(damaged);
        EXPECT_NE(result, 0);
        EXPECT_EQ(FileBytes(zip), previous);
        EXPECT_FALSE(QFileInfo::exists(zip + ".part"));
    }
}

TEST_F(DataSafetyTest, BackupWhileAnotherProcessRegistersGivesWholeArchivesThatAgree)
{
    // The other workstation: each registration writes a document, its VAT
    // row and the counter in one group.
    auto writer = testsupport::Workstation::Fork([this] {
        VmxHandle pr = 0, xx = 0, iv = 0;
        if (VmxOpen(EngineName(YearFile("AB", "2017", "pr")), 0, 3, pr, ArchivePassword) ||
            VmxOpen(EngineName(YearFile("AB", "2017", "xx")), 0, 3, xx, ArchivePassword) ||
            VmxOpen(EngineName(YearFile("AB", "2017", "iv")), 0, 3, iv, ArchivePassword))
            return 1;
        for (;;) {
            VmxGroup group({pr, xx, iv});
            if (group.Status() != 0) continue;
            std::string key = "zz", key2, primary;
            CounterRecord counter;
            if (VmxGet(pr, 0, VmxOp::Find, key, key2, primary, counter) != 0) counter.Value = 0;
            ++counter.Value;
            const std::string number = "9" + QStringLiteral("%1").arg(counter.Value, 7, 10, QLatin1Char('0')).toStdString();
            DocumentRecord document;
            document.NumberSlot1 = number;
            document.NoteLine = std::string(2000, 'n');  // a few pages per registration
            if (VmxPut(xx, number, document, VmxMode::Insert) != 0) continue;
            if (VmxPut(iv, number, SalesVatRecord{}, VmxMode::Insert) != 0) continue;
            if (VmxPut(pr, "zz", counter, VmxMode::Store) != 0) continue;
            if (group.Commit() == VmxStat::Ok) testsupport::TellParent('w');
        }
    });
    // (A failed assertion leaves the writer to the helper, which kills it.)
    ASSERT_TRUE(writer.started());
    auto registered = [&] {
        const Dump counters = DumpArchive(YearFile("AB", "2017", "pr"));
        for (const auto& [key, record] : counters)
            if (key == "zz") return true;
        return false;
    };
    ASSERT_TRUE(writer.WaitForMark('w', std::chrono::seconds(60))) << "the writer registered nothing";
    ASSERT_TRUE(registered());

    QStringList zips;
    for (int i = 0; i < 12; ++i) {
        zips << out + QStringLiteral("c%1.zip").arg(i);
        ASSERT_EQ(WriteBackupZip(zips.last(), SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0) << i;
    }
    writer.KillAfter(std::chrono::milliseconds(0));

    auto countNines = [](const QString& archive) {
        int n = 0;
        for (const auto& [key, record] : DumpArchive(archive))
            if (key.size() == 8 && key[0] == '9') ++n;
        return n;
    };
    std::set<int> counts;
    for (const QString& zip : zips) {
        const QString restored =
            QString::fromStdString(testsupport::FreshFolder("adminB-safety-restored-" + QFileInfo(zip).baseName().toStdString()));
        DataFolder = restored;
        ASSERT_EQ(RestoreBackupZip(zip, true), 0) << zip.toStdString();
        for (const QString& name : QDir(restored).entryList({"*.ISD"}, QDir::Files))
            EXPECT_EQ(VmxVerify(EngineName(restored + name.chopped(4))), 0) << name.toStdString();
        std::int32_t counter = 0;
        {
            VmxHandle pr = 0;
            ASSERT_EQ(VmxOpen(EngineName(restored + "2017ABpr"), 0, 3, pr, ArchivePassword), 0);
            std::string key = "zz", key2, primary;
            CounterRecord c;
            ASSERT_EQ(VmxGet(pr, 0, VmxOp::Find, key, key2, primary, c), 0);
            counter = c.Value;
            VmxClose(pr);
        }
        EXPECT_EQ(countNines(restored + "2017ABxx"), counter) << zip.toStdString();
        EXPECT_EQ(countNines(restored + "2017ABiv"), counter) << zip.toStdString();
        counts.insert(counter);
    }
    DataFolder = folder;
    EXPECT_GT(counts.size(), 1u);  // the registrations went on between the backups
}

TEST_F(DataSafetyTest, IncompleteOrAmbiguousZipIsRefusedBeforeAnythingChanges)
{
    const QString zip = MakeBackup();
    const State full = ZipContents(zip);
    auto without = [&](const std::function<bool(const QString&)>& dropped) {
        std::vector<std::pair<std::string, QByteArray>> entries;
        for (const auto& [name, bytes] : full)
            if (!dropped(name)) entries.emplace_back(name.toStdString(), bytes);
        return entries;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, QByteArray>> entries;
        QString message;
    };
    const std::vector<Case> cases = {
        {"only pr", without([](const QString& n) { return !n.startsWith("2017ABpr."); }),
         "Il file di backup non è completo, mancano gli archivi: 2017ABct, 2017ABpc, 2017ABiv, 2017ABia, "
         "2017ABic, 2017ABtt, 2017ABsi, 2017ABsd, 2017ABma, 2017ABmm, 2017ABxx, 2017ABsf. Il ripristino non è "
         "stato effettuato."},
        {"no si data", without([](const QString& n) { return n == "2017ABsi.ISD"; }),
         "Il file di backup non è completo, mancano gli archivi: 2017ABsi. Il ripristino non è stato effettuato."},
        {"no xx descriptor", without([](const QString& n) { return n == "2017ABxx.ISM"; }),
         "Il file di backup non è completo, mancano gli archivi: 2017ABxx. Il ripristino non è stato effettuato."},
        {"no archives", {{"leggimi.txt", "x"}, {"2017ABBK.DAT", "01/01/2017\r\n"}},
         "Il file scelto non contiene archivi di un'azienda: il ripristino non è stato effettuato."},
        {"same file twice", [&] {
             auto e = without([](const QString&) { return false; });
             e.emplace_back("2017abPC.isd", full.at("2017ABpc.ISD"));
             return e;
         }(),
         "Il file di backup contiene due volte il file 2017ABpc.ISD: il ripristino non è stato effettuato."},
    };
    CloseYear();
    const State before = ReadState(folder);
    for (const Case& c : cases) {
        WriteZip(out + "x.zip", c.entries);
        QString refusal;
        EXPECT_EQ(RestoreBackupZip(out + "x.zip", true, {}, &refusal), kRestoreRefused) << c.what;
        EXPECT_EQ(refusal, c.message) << c.what;
        EXPECT_EQ(ReadState(folder), before) << c.what;
        EXPECT_TRUE(SubFolders(folder).isEmpty()) << c.what;
    }

    // A zip whose archive is damaged inside is refused too.
    auto damaged = without([](const QString&) { return false; });
    for (auto& [name, bytes] : damaged)
        if (name == "2017ABma.ISD")
            for (qsizetype i = 1024; i < bytes.size(); i += 7) bytes[i] = char(bytes[i] ^ 0x33);
    WriteZip(out + "x.zip", damaged);
    QString refusal;
    EXPECT_EQ(RestoreBackupZip(out + "x.zip", true, {}, &refusal), kRestoreRefused);
    EXPECT_EQ(refusal, "L'archivio 2017ABma del file di backup è danneggiato: il ripristino non è stato effettuato.");
    EXPECT_EQ(ReadState(folder), before);

    // The window shows the refusal and logs nothing.
    OpenArchive(HandleCt, "ct", 1);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    WriteZip(out + "x.zip", cases[0].entries);
    auto* w = Keep(new BACK2);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText(out + "x.zip");
    messages.Answer(MsgYes);
    w->RunRestore();
    EXPECT_EQ(messages.Last().text, cases[0].message);
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(LogEntriesContaining("Effettuato ripristino"), 0);
    ExpectStandingArchivesOpen();
}

// The archives a company or year makes on first use (`cc` and `cx` of the
// year, `ba`, `fx` and `nx` of the company) may be missing from a zip: it is
// restored, and those of the data folder go with it, so that the company is
// back as the backup found it and makes them anew at their first use.
TEST_F(DataSafetyTest, AZipWithoutTheArchivesMadeOnFirstUseIsRestoredWithout)
{
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("nx"), folder + "ABnx"), 0);
    const QString zip = MakeBackup();
    const State full = ZipContents(zip);
    ASSERT_TRUE(full.count("ABnx.ISD"));
    CloseYear();
    const State before = ReadState(folder);
    const std::vector<QStringList> dropped = {
        {"2017ABcc", "2017ABcx"}, {"2017ABcx"}, {"ABba"}, {"ABfx"}, {"ABnx"},
        {"2017ABcc", "2017ABcx", "ABba", "ABfx", "ABnx"},
    };
    for (const QStringList& archives : dropped) {
        SCOPED_TRACE(archives.join(' ').toStdString());
        std::vector<std::pair<std::string, QByteArray>> entries;
        for (const auto& [name, bytes] : full)
            if (!archives.contains(name.left(name.lastIndexOf('.')))) entries.emplace_back(name.toStdString(), bytes);
        WriteZip(out + "x.zip", entries);
        // A journal of former data beside an archive that goes, goes too.
        QFile journal(folder + archives.first() + ".ISD-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.close();

        QString refusal;
        ASSERT_EQ(RestoreBackupZip(out + "x.zip", true, {}, &refusal), 0) << refusal.toStdString();
        State expected = before;
        for (auto it = expected.begin(); it != expected.end();)
            it = archives.contains(it->first.left(it->first.lastIndexOf('.'))) ? expected.erase(it) : std::next(it);
        for (const auto& [name, bytes] : entries) expected[QString::fromStdString(name)] = bytes;
        EXPECT_EQ(ReadState(folder), expected);
        EXPECT_TRUE(SubFolders(folder).isEmpty());
        WriteState(folder, before);
    }
}

TEST_F(DataSafetyTest, EntryNamesInAnotherCaseGoUnderTheNamesTheBackupWrites)
{
    struct Case {
        const char* entry;
        const char* name;
    };
    for (const Case& c : {Case{"2017abPC.isd", "2017ABpc.ISD"}, Case{"2017AbSsMoD.ISM", "2017AbSsMoD.ISM"},
                          Case{"abfx.isf", "ABfx.ISF"}, Case{"ABSSMOD.ISD", "ABssmod.ISD"},
                          Case{"DATAZ.isd", "dataz.ISD"}, Case{"2017ab--.ISX", "2017AB--.isx"},
                          Case{"2017abbk.dat", "2017ABBK.DAT"}, Case{"leggimi.TXT", "leggimi.TXT"},
                          Case{"2017ABmc.isd", "2017ABmc.ISD"}})
        EXPECT_EQ(BackupFileName(c.entry), c.name) << c.entry;

    const QString zip = MakeBackup();
    std::vector<std::pair<std::string, QByteArray>> entries;
    for (const auto& [name, bytes] : ZipContents(zip)) {
        QString stored = name;
        if (name.startsWith("2017AB")) stored = "2017ab" + name.mid(6).toUpper();
        else if (name.startsWith("AB")) stored = name.toLower();
        entries.emplace_back(stored.toStdString(), bytes);
    }
    WriteZip(out + "case.zip", entries);
    ASSERT_EQ(PutRecord(YearFile("AB", "2017", "xx"), "00000099", DocumentRecord{}), 0);
    CloseYear();
    auto dataFiles = [this] {
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lck")); });  // locks only
        return files;
    };
    QStringList names = dataFiles();
    ASSERT_EQ(RestoreBackupZip(out + "case.zip", true), 0);
    EXPECT_EQ(dataFiles(), names);  // no stray file
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")).size(), 6u);
}

TEST_F(DataSafetyTest, BackupOntoAFullDiskIsReportedAsDiskFull)
{
    // A small disk of its own, seen by this test's thread only (a mount
    // namespace of its own), taken away again at the end. No child process:
    // a forked copy of a process that has painted cannot paint again.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(out).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    struct Unmount {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(out)};

    OpenArchive(HandleCiva, "civa", 1);
    OpenArchive(HandleDataz, "dataz", 1);
    OpenArchive(HandleCt, "ct", 1);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    const QByteArray previous = FileBytes(zip);
    {
        // The disk all but full.
        QFile filler(out + "riempitivo");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (QStorageInfo(out).bytesAvailable() > 8 * 1024 && filler.write(block) == block.size()) filler.flush();
    }
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", true));
    EXPECT_EQ(WriteBackupZip(zip, files), kBackupDiskFull);
    EXPECT_EQ(FileBytes(zip), previous);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"b.zip", "riempitivo"}));

    // The window says so.
    messages.Clear();
    BACK1 window;
    window.show();
    ASSERT_TRUE(window.EnterFolder(out));
    window.findChild<QCheckBox*>("Check3")->setChecked(true);
    window.findChild<QLineEdit*>("Text1")->setText("b");
    window.RunBackup();
    EXPECT_EQ(messages.Texts(), (QStringList{"DISCO PIENO", "Il backup non è stato effettuato"}));
    ASSERT_FALSE(messages.All().empty());
    EXPECT_EQ(messages.All().front().style, MsgStop);
    EXPECT_EQ(messages.All().front().title, "Errore");
    EXPECT_EQ(FileBytes(zip), previous);
}

TEST_F(DataSafetyTest, FolderListStartsAtHomeAndFollowsTypingAndEnter)
{
    const QString root = QString::fromStdString(testsupport::FreshFolder("adminB-safety-folders"));
    for (const char* sub : {"Alfa", "Beta", "Bravo", "Charlie"}) ASSERT_TRUE(QDir(root).mkdir(sub));

    auto* w = Keep(new BACK1);
    w->show();
    EXPECT_EQ(w->Folder(), CleanFolderPath(QDir::homePath()));
    auto* dir1 = w->findChild<FolderList*>("Dir1");
    ASSERT_NE(dir1, nullptr);
    EXPECT_EQ(dir1->SelectedPath(), CleanFolderPath(QDir::homePath()));

    ASSERT_TRUE(w->EnterFolder(root));
    dir1->setFocus();
    // Two letters typed together, within the keyboard's interval however
    // long a busy machine keeps the thread between the two.
    const int interval = QApplication::keyboardInputInterval();
    const auto intervalBack = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
    QApplication::setKeyboardInputInterval(60000);
    QTest::keyClicks(dir1, "br");
    EXPECT_EQ(dir1->currentItem()->text().trimmed(), "Bravo");
    // Time itself: a letter typed past the keyboard's interval starts a new search.
    QApplication::setKeyboardInputInterval(interval);
    QTest::qWait(interval + 50);
    QTest::keyClicks(dir1, "c");
    EXPECT_EQ(dir1->currentItem()->text().trimmed(), "Charlie");
    QTest::keyClick(dir1, Qt::Key_Return);
    EXPECT_EQ(w->Folder(), root + "Charlie");
    EXPECT_TRUE(w->isVisible());

    // In the directory picker Enter opens the folder and keeps the window.
    SCANN2 picker;
    picker.show();
    ASSERT_TRUE(picker.EnterFolder(root));
    auto* list = picker.findChild<FolderList*>("Dir1");
    list->setFocus();
    QTest::keyClicks(list, "a");
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(picker.OpenFolder(), root + "Alfa");
    EXPECT_TRUE(picker.isVisible());
}

}  // namespace
