// BACK2: a backup restored gives back every record; the registry is kept or
// taken from the zip as chosen; a damaged zip changes nothing.
#include "maintenance_fixture.h"

#include "admin/BackupWindow.h"
#include "admin/DuplicateWindow.h"
#include "admin/RestoreWindow.h"
#include "archive/FixedAssetRecord.h"
#include "archive/LastUsedRecord.h"
#include "archive/StockMovementRecord.h"
#include "event_loop_gaps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <zip.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace maint;

namespace {

class RestoreTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-restore-out"));
    }

    QString MakeBackup(bool allArchives, const QString& name = QStringLiteral("b"))
    {
        const QString zip = out + name + ".zip";
        EXPECT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", allArchives))), 0);
        return zip;
    }

    // Runs BACK2 on `zip`, answering the confirmation with `answer`.
    BACK2* Restore(const QString& zip, bool withRegistry, int answer = MsgYes)
    {
        auto* w = Keep(new BACK2);
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(zip);
        w->findChild<QCheckBox*>("Check1")->setChecked(withRegistry);
        messages.Answer(answer);
        QTest::mouseClick(w->findChild<QPushButton*>("command2"), Qt::LeftButton);
        return w;
    }

    void ChangeAccount()
    {
        AccountRecord changed;
        changed.AccountName = "Cambiato dopo il backup";
        ASSERT_EQ(VmxPut(HandlePc, "00051", changed, VmxMode::Store), 0);
    }

    std::map<QString, QByteArray> FolderBytes() const
    {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (!name.endsWith(QLatin1String(".lck"))) bytes[name] = FileBytes(folder + name);
        return bytes;
    }

    QString out;
};

TEST_F(RestoreTest, BackupRestoredIntoAnEmptyFolderReadsBackEveryRecord)
{
    const QString zip = MakeBackup(false);
    bool ok = false;
    const QStringList members = ZipMembers(zip, &ok);
    ASSERT_TRUE(ok);
    std::map<QString, Dump> before;
    for (const QString& m : members)
        if (m.endsWith(".ISD")) before[m] = DumpArchive(folder + m.chopped(4));
    EXPECT_EQ(before["2017ABpc.ISD"].size(), 12u);
    EXPECT_EQ(before["2017ABxx.ISD"].size(), 6u);
    EXPECT_EQ(before["2017ABma.ISD"].size(), 8u);
    EXPECT_EQ(before["2017ABpr.ISD"].size(), 68u);

    const QString empty = QString::fromStdString(testsupport::FreshFolder("adminB-restore-empty"));
    DataFolder = empty;
    int lastProgress = -1;
    EXPECT_EQ(RestoreBackupZip(zip, true, [&](int p) { lastProgress = p; }), 0);
    EXPECT_EQ(lastProgress, 100);
    QStringList restored = QDir(empty).entryList(QDir::Files);
    restored.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lck")); });  // locks only
    restored.sort();
    EXPECT_EQ(restored, members);
    EXPECT_TRUE(QDir(empty).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());  // no staging left
    for (const auto& [name, dump] : before) {
        VmxStatus s = 0;
        EXPECT_EQ(DumpArchive(empty + name.chopped(4), &s), dump) << name.toStdString();
        EXPECT_EQ(s, 0);
    }
    EXPECT_EQ(FileBytes(empty + "2017AB--.isx"), FileBytes(folder + "2017AB--.isx"));
    DataFolder = folder;
}

// A file of the data folder that SQLite holds locked (a database of
// another program's, written in a transaction) keeps its lock through the
// restore's steps: none of them opens, and so closes, a file it does not
// restore.
TEST_F(RestoreTest, ALockSQLiteHoldsBesideTheRestoreStands)
{
    const QString zip = MakeBackup(false);
    const QString empty = QString::fromStdString(testsupport::FreshFolder("adminB-restore-beside-lock"));
    DataFolder = empty;
    const std::string beside = QFile::encodeName(empty + "altro-programma.db").toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(beside.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Looked at through a descriptor kept open until SQLite closes the file:
    // an open file description sees the process's own record locks.
    const int look = ::open(beside.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    const auto locked = [&] {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x40000000;  // SQLite's lock bytes
        fl.l_len = 512;
        return ::fcntl(look, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_pid == ::getpid();
    };
    ASSERT_TRUE(locked());
    EXPECT_EQ(RestoreBackupZip(zip, true, {}), 0);
    EXPECT_TRUE(locked()) << "a step of the restore let go of SQLite's lock";
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(db);
    ::close(look);
    DataFolder = folder;
}

TEST_F(RestoreTest, WindowRestoresTheArchivesKeepsASafetyCopyAndLogs)
{
    const Dump original = DumpArchive(YearFile("AB", "2017", "pc"));
    const QString zip = MakeBackup(false);
    ChangeAccount();
    ASSERT_NE(DumpArchive(YearFile("AB", "2017", "pc")), original);

    BACK2* w = Restore(zip, true);
    EXPECT_EQ(messages.Texts(), (QStringList{"Gli archivi saranno sostituiti con quelli di backup. Confermare "
                                             "l'operazione?",
                                             "Ripristino effettuato"}));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), original);
    for (const char* e : kExtensions)
        EXPECT_EQ(FileBytes(folder + "tmpdataz" + e), FileBytes(folder + "dataz" + e)) << e;
    EXPECT_EQ(LogEntriesContaining("Effettuato ripristino dati (con dataz) " + zip), 1);
    EXPECT_FALSE(w->isVisible());
    ExpectStandingArchivesOpen();
    // The open `pc` reads the restored record.
    std::string key = "00051", key2, primary;
    AccountRecord read;
    ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, primary, read), 0);
    EXPECT_NE(read.AccountName, "Cambiato dopo il backup");
    delete w;
}

TEST_F(RestoreTest, RegistryComesFromTheZipOnlyWhenAsked)
{
    // An old safety copy lies in the folder and goes into the zip.
    SaveRegistrySafetyCopy();
    const QString zip = MakeBackup(true);
    ASSERT_TRUE(ZipMembers(zip).contains("tmpdataz.ISD"));
    ASSERT_TRUE(ZipMembers(zip).contains("dataz.ISD"));
    AddCompany("Nuova spa", "2017");
    const QByteArray registryNow = FileBytes(folder + "dataz.ISD");

    BACK2* w = Restore(zip, false);
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
    EXPECT_TRUE(CompanyNames().contains("Nuova spa"));
    EXPECT_EQ(FileBytes(folder + "dataz.ISD"), registryNow);
    EXPECT_EQ(FileBytes(folder + "tmpdataz.ISD"), registryNow);  // the zip's old copy is not put back
    EXPECT_EQ(LogEntriesContaining("Effettuato ripristino dati (senza dataz) "), 1);
    delete w;

    messages.Clear();
    w = Restore(zip, true);
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
    EXPECT_FALSE(CompanyNames().contains("Nuova spa"));
    EXPECT_TRUE(CompanyNames().contains("Azienda di prova"));
    EXPECT_EQ(FileBytes(folder + "tmpdataz.ISD"), registryNow);
    delete w;
}

TEST_F(RestoreTest, DamagedOrMissingZipChangesNothing)
{
    const QString zip = MakeBackup(false);
    QByteArray bytes = FileBytes(zip);
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
    const QString damaged = out + "damaged.zip";
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ChangeAccount();
    QFile::remove(folder + "2017AB--.isx");
    SaveRegistrySafetyCopy();  // what every confirmed restore does first
    const auto before = FolderBytes();

    for (const QString& path : {damaged, out + "missing.zip"}) {
        messages.Clear();
        BACK2* w = Restore(path, true);
        ASSERT_EQ(messages.Count(), 2);
        EXPECT_TRUE(messages.Last().text.startsWith("Il ripristino non è stato effettuato  ")) << path.toStdString();
        EXPECT_NE(messages.Last().text, "Il ripristino non è stato effettuato  0");
        EXPECT_EQ(messages.Last().style, 48);
        auto after = FolderBytes();
        after.erase("2017AB--.isx");  // archive errors may not be logged either
        EXPECT_EQ(after, before) << path.toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(LogEntriesContaining("Effettuato ripristino"), 0);
        EXPECT_FALSE(w->isVisible());
        ExpectStandingArchivesOpen();
        delete w;
    }
    EXPECT_EQ(messages.Last().text, "Il ripristino non è stato effettuato  " + QString::number(ZIP_ER_NOENT));
}

TEST_F(RestoreTest, EntriesLandUnderTheirPlainNamesAndStaleJournalsGo)
{
    // A whole backup with a few more entries stored under folder paths.
    const QString zip = MakeBackup(false, "paths");
    for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) VmxClose(h);
    {
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(zip).constData(), 0, &err);
        ASSERT_NE(za, nullptr);
        for (const char* name : {"../escape.txt", "sub/dir/2017ABBK.DAT", "/abs.txt", "folder/"}) {
            static const char data[] = "01/01/2017\r\n";
            zip_source_t* src = zip_source_buffer(za, data, sizeof data - 1, 0);
            ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_OVERWRITE), 0);
        }
        ASSERT_EQ(zip_close(za), 0);
    }
    EXPECT_EQ(RestoreBackupZip(zip, true), 0);
    EXPECT_EQ(FileBytes(folder + "escape.txt"), QByteArray("01/01/2017\r\n"));
    EXPECT_EQ(FileBytes(folder + "2017ABBK.DAT"), QByteArray("01/01/2017\r\n"));
    EXPECT_TRUE(QFileInfo::exists(folder + "abs.txt"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder + "../escape.txt").absoluteFilePath()));

    // A journal of former data next to an archive that comes back is removed.
    const QString backup = zip;
    const Dump original = DumpArchive(YearFile("AB", "2017", "xx"));
    {
        QFile journal(folder + "2017ABxx.ISD-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(4096, 'x'));
    }
    EXPECT_EQ(RestoreBackupZip(backup, true), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "2017ABxx.ISD-journal"));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), original);
    OpenArchive(HandleCt, "ct", 1);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
}

TEST_F(RestoreTest, NoToTheQuestionOrNoPathDoesNothing)
{
    const QString zip = MakeBackup(false);
    ChangeAccount();
    const Dump changed = DumpArchive(YearFile("AB", "2017", "pc"));
    BACK2* w = Restore(zip, true, MsgNo);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), changed);
    EXPECT_FALSE(QFileInfo::exists(folder + "tmpdataz.ISD"));

    messages.Clear();
    beeps = 0;
    w->findChild<QLineEdit*>("Text1")->clear();
    w->RunRestore();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(w->isVisible());
    delete w;
}

// A company made by "Duplica archivi" has no asset archive nor last-used
// values until it is first opened: its backup, alone and with the whole
// folder, is restored all the same, and gives the company back as it was
// backed up (the asset archive made after the backup goes with the restore,
// or the restored counter of the assets would give its numbers again).
TEST_F(RestoreTest, ADuplicatedCompanyNeverOpenedIsBackedUpAndRestored)
{
    {
        auto* duplicate = Keep(new DUPLICA);
        duplicate->show();
        messages.Answer(MsgYes);
        duplicate->RunDuplicate();
        delete duplicate;
    }
    const QString code = "AD";
    ASSERT_TRUE(QFileInfo::exists(YearFile(code, "2017", "pc") + ".ISD"));
    for (const char* absent : {"ADba", "ADnx"}) ASSERT_FALSE(QFileInfo::exists(folder + absent + ".ISD")) << absent;
    const Dump chart = DumpArchive(YearFile(code, "2017", "pc"));
    const Dump counters = DumpArchive(YearFile(code, "2017", "pr"));

    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "whole folder" : "company alone");
        // The backup, through its window, of the new company's year.
        auto* backup = Keep(new BACK1);
        backup->show();
        ASSERT_TRUE(backup->EnterFolder(out));
        auto* combo1 = backup->findChild<QComboBox*>("Combo1");
        combo1->setCurrentIndex(combo1->findText("COPIA Azienda di prova"));
        backup->CompanyChosen();
        backup->findChild<QComboBox*>("Combo2")->setCurrentIndex(0);
        backup->YearChosen();
        backup->findChild<QCheckBox*>("Check3")->setChecked(wholeFolder);
        backup->findChild<QLineEdit*>("Text1")->setText(wholeFolder ? "tutto" : "copia");
        messages.Clear();
        backup->RunBackup();
        ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
        delete backup;
        const QString zip = out + (wholeFolder ? "tutto.zip" : "copia.zip");
        EXPECT_FALSE(ZipMembers(zip).contains("ADba.ISD"));

        // The company is then opened and worked in: an asset, the last-used
        // values, another account.
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("ba"), folder + code + "ba"), 0);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("nx"), folder + code + "nx"), 0);
        FixedAssetRecord asset;
        asset.Description = "Furgone";
        ASSERT_EQ(PutRecord(folder + code + "ba", "00001", asset), 0);
        ASSERT_EQ(PutRecord(folder + code + "nx", "1", LastUsedRecord{}), 0);
        AccountRecord later;
        later.AccountName = "Dopo il backup";
        ASSERT_EQ(PutRecord(YearFile(code, "2017", "pc"), "00099", later), 0);

        messages.Clear();
        BACK2* w = Restore(zip, true);
        EXPECT_EQ(messages.Texts(), (QStringList{"Gli archivi saranno sostituiti con quelli di backup. Confermare "
                                                 "l'operazione?",
                                                 "Ripristino effettuato"}));
        EXPECT_EQ(DumpArchive(YearFile(code, "2017", "pc")), chart);
        EXPECT_EQ(DumpArchive(YearFile(code, "2017", "pr")), counters);
        for (const char* gone : {"ADba", "ADnx"})
            for (const char* e : kExtensions)
                EXPECT_FALSE(QFileInfo::exists(folder + gone + e)) << gone << e;
        EXPECT_TRUE(CompanyNames().contains("COPIA Azienda di prova"));
        EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        ExpectStandingArchivesOpen();
        delete w;
    }
}

// A shop's stock movements, put in through the engine in groups. The check
// of the unpacked movements is followed in twentieths of the engine's count
// of it: at each the engine waits (on its own thread, bounded) until the
// window has shown a bar above the one it showed at the twentieth before.
// The bar moves at every one only when it follows the records the engine
// has checked and the window turns its event loop meanwhile, whatever the
// machine's speed; a check the bar does not follow passes its twentieths
// in a jump.
TEST_F(RestoreTest, WindowTurnsItsEventLoopThroughTheCheckAndThePuttingInPlace)
{
    constexpr int kMovements = 50000;
    VmxHandle mm = 0;
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "mm")), 0, 3, mm, ArchivePassword), 0);
    for (int n = 1; n <= kMovements;) {
        VmxGroup group({mm});
        for (int end = std::min(kMovements, n + 9999); n <= end; ++n) {
            StockMovementRecord m;
            m.MovementType = n % 3 ? "sc" : "ca";
            m.MovementDate = "2017" + QStringLiteral("%1%2").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0')).toStdString();
            m.ArticleCode = "ART" + std::to_string(n % 25000);
            m.AccountCode = QStringLiteral("%1").arg(n % 500, 5, 10, QLatin1Char('0')).toStdString();
            m.Quantity = n % 7 + 1;
            m.Value = m.Quantity * 2.5;
            ASSERT_EQ(VmxPut(mm, EightDigitKey(n).toStdString(), m, VmxMode::Insert), 0);
        }
        ASSERT_EQ(group.Commit(), 0);
    }
    VmxClose(mm);
    const QString zip = MakeBackup(false);
    const Dump movements = DumpArchive(YearFile("AB", "2017", "mm"));
    ASSERT_EQ(movements.size(), std::size_t(kMovements));
    ChangeAccount();

    auto* w = Keep(new BACK2);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText(zip);
    auto* bar = w->findChild<QProgressBar*>("ProgressBar1");
    // The bar while the unpacked archives are checked: between the unpacking
    // and the putting in place. `shown` is the bar as the window's thread
    // last saw it, for the engine's thread.
    std::set<int> checking;
    std::atomic<int> shown{-1};
    testsupport::EventLoopGaps gaps([&] {
        shown = bar->value();
        if (bar->value() > 25 && bar->value() < 98) checking.insert(bar->value());
    });
    // The engine's count of the movements' check (the one call counting more
    // than the movements), on its thread.
    constexpr int kSteps = 20;
    struct {
        long long total = 0;
        int next = 1;       // the twentieth to come
        int reached = 0;    // twentieths the count reached one by one
        int skipped = 0;    // passed in a jump of more than one
        int moved = 0;      // the bar above the one before at a twentieth
        int bar = 25;       // the bar at the twentieth before: the check begins at 25
        bool over = false;
        bool stalled = false;  // a wait ran out: no more waits
    } follow;
    VmxSetWorkHook([&](long long done, long long total) {
        if (follow.over || total <= kMovements) return;
        if (follow.total == 0) follow.total = total;
        if (total != follow.total) return;
        const int step = int(done * kSteps / total);
        if (step < follow.next) return;
        if (step >= kSteps) {
            // The call's own end (its answer counts the whole).
            follow.skipped += kSteps - follow.next;
            follow.over = true;
            return;
        }
        follow.skipped += step - follow.next;
        follow.next = step + 1;
        ++follow.reached;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!follow.stalled && shown.load() <= follow.bar) {
            if (std::chrono::steady_clock::now() >= until) follow.stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the bar
        }
        if (shown.load() > follow.bar) ++follow.moved;
        follow.bar = shown.load();
    });
    messages.Answer(MsgYes);
    gaps.Measure([&] { w->RunRestore(); });
    VmxSetWorkHook(nullptr);

    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the restore";
    EXPECT_GT(follow.total, kMovements) << "the check of the movements counted no work";
    EXPECT_EQ(follow.reached, kSteps - 1) << "the check's count reached " << follow.reached << " of its "
                                          << kSteps - 1 << " twentieths one by one (" << follow.skipped
                                          << " in a jump)";
    EXPECT_EQ(follow.moved, follow.reached) << "the bar moved at " << follow.moved << " of the " << follow.reached
                                            << " twentieths of the check";
    EXPECT_GE(checking.size(), std::size_t(kSteps - 1))
        << "the bar took " << checking.size() << " values while the archives were checked";
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "mm")), movements);
    ExpectStandingArchivesOpen();
    std::string key = "00051", key2, primary;
    AccountRecord read;
    ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, primary, read), 0);
    EXPECT_NE(read.AccountName, "Cambiato dopo il backup");
}

}  // namespace
