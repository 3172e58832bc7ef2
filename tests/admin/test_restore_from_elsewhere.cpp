// A restore fed with files someone else made: a journal in the data folder
// that names files outside it, a zip that declares or inflates past the
// disk, a large entry unpacked while the window stays alive, and a restore
// killed during its check. Each leaves the data as they were and tells the
// operator what happened, naming the file to look at.
#include "maintenance_fixture.h"

#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "event_loop_gaps.h"
#include "other_workstation.h"
#include "test_watchdog.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>

using namespace maint;

namespace {

class RestoreFromElsewhereTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-elsewhere-out"));
    }
    void TearDown() override
    {
        SetRestoreFreeSpaceProbe({});
        MaintenanceTest::TearDown();
    }

    QString MakeBackup(const QString& name = QStringLiteral("b"))
    {
        const QString zip = out + name + ".zip";
        EXPECT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
        return zip;
    }

    // Every file of the data folder (the lock files left out) with a
    // checksum of its bytes, and the folders in it.
    std::map<std::string, std::string> FolderState() const
    {
        std::map<std::string, std::string> state;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(QLatin1String(".lck")) && !name.endsWith(QLatin1String(".ISF")) &&
                folder + name != RestoreJournalPath())
                state[name.toStdString()] =
                    QCryptographicHash::hash(FileBytes(folder + name), QCryptographicHash::Sha1).toHex().toStdString();
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            state[name.toStdString() + '/'];
        return state;
    }

    // Runs the restore window on `zip`, confirmed.
    void RunWindow(const QString& zip)
    {
        auto* w = Keep(new BACK2);
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(zip);
        messages.Answer(MsgYes);
        w->RunRestore();
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QString out;
};

// A journal left in the data folder (a shared folder anyone may write) that
// names anything but plain names of the data folder, or that does not read
// whole, moves and deletes nothing it names: the file beside the data
// folder and the data files stay; the journal and the work folder are set
// aside whole in a folder named to the operator.
TEST_F(RestoreFromElsewhereTest, AJournalNamingFilesOutsideTheDataFolderMovesNothingAndIsNamed)
{
    const QString canary = QDir::cleanPath(folder + "../canary.txt");
    const QString above = QDir::cleanPath(folder + "../../evil.txt");
    const QString dataFile = YearFile("AB", "2017", "si") + ".ISD";
    struct Case {
        const char* what;
        QByteArray journal;
    };
    const Case cases[] = {
        {"a way up", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=../canary.txt\nfine\n"},
        {"two ways up", "ZUNDO RIPRISTINO 1\nfase=inserisci\nnuovo=../../evil.txt\nfine\n"},
        {"an absolute name", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=" + canary.toUtf8() + "\nfine\n"},
        {"an empty name", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=2017ABsi.ISD\nnuovo=\nfine\n"},
        {"the folder itself", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=..\nfine\n"},
        {"a name twice", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=2017ABsi.ISD\nvia=2017ABsi.ISD\nfine\n"},
        {"cut short", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=2017ABsi.ISD\nvia=2017AB"},
        {"without its end", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=2017ABsi.ISD\n"},
        {"an unknown line", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=2017ABsi.ISD\ncancella=tutto\nfine\n"},
    };
    CloseStandingArchives(kBackupArchivePositions);
    Write(canary, "canarino");
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    Write(RestoreStagingFolder() + "../../evil.txt", "dal backup");
    const auto before = FolderState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(RestoreJournalPath(), c.journal);
        const RestoreSettling settling = FinishInterruptedRestore();
        // Set aside whole with the work folder, named to the operator.
        EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::SetAside);
        EXPECT_FALSE(settling.Bars("AB"));
        EXPECT_TRUE(RestoreSettlingMessage(settling).contains(settling.kept))
            << RestoreSettlingMessage(settling).toStdString();
        EXPECT_EQ(FileBytes(settling.kept + "/ripristino-in-corso.jnl"), c.journal);
        EXPECT_EQ(FileBytes(canary), "canarino");
        EXPECT_FALSE(QFileInfo::exists(above));
        EXPECT_TRUE(QFileInfo::exists(dataFile));
        ASSERT_TRUE(QDir(settling.kept).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
        EXPECT_EQ(FolderState(), before);
    }
    QFile::remove(RestoreJournalPath());
    QFile::remove(canary);
    OpenStandingArchives(kBackupArchivePositions);
}

// A zip that declares more than the data folder's file system has free is
// refused before anything is unpacked, saying why under the usual code; the
// data as they were, no work folder left.
TEST_F(RestoreFromElsewhereTest, ABackupDeclaringMoreThanTheFreeSpaceIsRefusedBeforeUnpacking)
{
    const QString zip = MakeBackup();
    quint64 declared = 0;
    {
        zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, nullptr);
        ASSERT_NE(za, nullptr);
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(za, zip_uint64_t(i), 0, &st), 0);
            if (!QByteArray(st.name).endsWith("-journal") && !QByteArray(st.name).startsWith("dataz.") &&
                !QByteArray(st.name).startsWith("tmpdataz."))
                declared += st.size;
        }
        zip_discard(za);
    }
    SaveRegistrySafetyCopy();  // what every confirmed restore does first
    const auto before = FolderState();
    bool unpacked = false;
    SetFileStepHook([&](const char* step) {
        unpacked = unpacked || (std::strcmp(step, "write") == 0 && QFileInfo::exists(RestoreStagingFolder()));
    });
    SetRestoreFreeSpaceProbe([&](const QString& asked) {
        EXPECT_EQ(QDir::cleanPath(asked), QDir::cleanPath(folder));
        return qint64(declared);  // the files alone, no room to work
    });
    messages.Clear();
    RunWindow(zip);
    SetFileStepHook({});
    EXPECT_EQ(messages.Last().text,
              "Il ripristino non è stato effettuato  6: spazio su disco insufficiente per il ripristino");
    EXPECT_FALSE(unpacked);
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_EQ(FolderState(), before);
    ExpectStandingArchivesOpen();

    // With room enough, the same zip is restored.
    SetRestoreFreeSpaceProbe([&](const QString&) { return qint64(declared) * 2 + 64 * 1024 * 1024; });
    messages.Clear();
    RunWindow(zip);
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
}

// An entry that inflates past the size it declares is stopped there: no
// more than it declared is written, and the restore leaves the data as
// they were.
TEST_F(RestoreFromElsewhereTest, AnEntryInflatingPastItsDeclaredSizeIsStopped)
{
    const QString zip = MakeBackup();
    const QByteArray inflated(4 * 1024 * 1024, 'x');
    constexpr quint32 kDeclared = 100;
    {
        zip_t* za = zip_open(QFile::encodeName(zip).constData(), 0, nullptr);
        ASSERT_NE(za, nullptr);
        zip_source_t* src = zip_source_buffer(za, inflated.constData(), zip_uint64_t(inflated.size()), 0);
        const zip_int64_t index = zip_file_add(za, "2017ABBK.DAT", src, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        ASSERT_EQ(zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    // Its size in the local header and in the central directory says 100.
    QByteArray bytes = FileBytes(zip);
    int patched = 0;
    for (const auto& [signature, offset] : {std::pair{QByteArray("PK\x03\x04", 4), 22}, std::pair{QByteArray("PK\x01\x02", 4), 24}})
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 1)) {
            const int nameLength = quint8(bytes[at + (offset == 22 ? 26 : 28)]) | quint8(bytes[at + (offset == 22 ? 27 : 29)]) << 8;
            if (bytes.mid(at + (offset == 22 ? 30 : 46), nameLength) != "2017ABBK.DAT") continue;
            for (int i = 0; i < 4; ++i) bytes[at + offset + i] = char((kDeclared >> (8 * i)) & 0xFF);
            ++patched;
        }
    ASSERT_EQ(patched, 2);
    Write(zip, bytes);

    const auto before = FolderState();
    qint64 largest = 0;
    SetFileStepHook([&](const char*) {
        const QString staged = RestoreStagingFolder() + "2017ABBK.DAT";
        largest = std::max(largest, QFileInfo(staged).size());
    });
    const int result = RestoreBackupZip(zip, false);
    SetFileStepHook({});
    EXPECT_NE(result, ZIP_ER_OK);  // libzip's own check, or the restore's
    EXPECT_LE(largest, qint64(kDeclared));
    EXPECT_EQ(FolderState(), before);
}

// A large entry (a gigabyte unpacked) with the window's timer ticking every
// twentieth of a second: the unpacking runs beside the window's thread,
// which never goes a second without a turn of its event loop.
TEST_F(RestoreFromElsewhereTest, UnpackingALargeEntryKeepsTheWindowAlive)
{
    testsupport::AllowTestTime(std::chrono::minutes(5));
    const QString zip = MakeBackup();
    // A stale journal in the zip: unpacked and read through, never put in
    // place (nor counted against the free space).
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED, compresslevel=1)\n"
                             "with z.open('2017ABmm.ISD-journal', 'w', force_zip64=True) as f:\n"
                             "    block = bytes(1 << 20)\n"
                             "    for _ in range(1024): f.write(block)\n"
                             "z.close()\n",
                             zip});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    testsupport::EventLoopGaps gaps;
    messages.Clear();
    gaps.Measure([&] { RunWindow(zip); });
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the restore";
    EXPECT_FALSE(QFileInfo::exists(folder + "2017ABmm.ISD-journal"));
}

// A restore killed during its check (another workstation's, or this one's
// before a crash) left the archives it unpacked and no journal: the next
// start clears them and says so in one line; the data as they were.
TEST_F(RestoreFromElsewhereTest, ARestoreKilledDuringItsCheckIsClearedAndToldAtTheNextStart)
{
    const QString zip = MakeBackup();
    AccountRecord changed;
    changed.AccountName = "Cambiato dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00051", changed, VmxMode::Store), 0);
    CloseStandingArchives(kBackupArchivePositions);
    const auto before = FolderState();
    auto restorer = testsupport::Workstation::Fork([zip] {
        return RestoreBackupZip(zip, false, [](int percent) {
            // Past the unpacking: an archive has been checked.
            if (percent > 25) ::kill(::getpid(), SIGKILL);
        });
    });
    const int status = restorer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
    ASSERT_TRUE(QFileInfo::exists(RestoreStagingFolder()));
    ASSERT_FALSE(QFileInfo::exists(RestoreJournalPath()));

    const RestoreSettling settling = FinishInterruptedRestore();
    EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Abandoned);
    EXPECT_EQ(RestoreSettlingMessage(settling),
              "Trovato un ripristino degli archivi dell'azienda «Azienda di prova» (AB) interrotto mentre estraeva o "
              "controllava il file di backup: i file estratti sono stati rimossi, gli archivi sono quelli di prima "
              "del ripristino.");
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_EQ(FolderState(), before);
    EXPECT_EQ(FinishInterruptedRestore().outcome, RestoreSettling::Outcome::None);  // told once
    OpenStandingArchives(kBackupArchivePositions);
}

}  // namespace
