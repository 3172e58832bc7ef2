// Links and FIFOs put in the shared data folder under the names the restore,
// the new year and the backup use (a data folder on a share is another
// computer's too): nothing they lead to is emptied, moved, read or written,
// the data folder's files stay as they were, and the operator is told the
// name.
#include "maintenance_fixture.h"

#include "admin/Backup.h"
#include "admin/NewYear.h"
#include "admin/Restore.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "shell/CompanyChoiceWindow.h"
#include "fifo_watch.h"

#include <QComboBox>

#include <QCryptographicHash>

#include <sys/stat.h>
#include <unistd.h>

using namespace maint;

namespace {

using Tree = std::map<QString, QString>;

// Every entry under `root`, walked without following a link: a file with a
// checksum of its bytes, a link with what it names, a folder.
Tree WalkFolder(const QString& root)
{
    Tree state;
    std::function<void(const QString&)> walk = [&](const QString& at) {
        const QDir dir(at);
        for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot)) {
            const QString rel = e.absoluteFilePath().mid(root.size());
            if (rel.endsWith(QLatin1String(".lck")) || rel.endsWith(QLatin1String(".ISF"))) continue;
            if (e.isSymLink()) state[rel] = QStringLiteral("link:") + e.symLinkTarget();
            else if (e.isDir()) {
                state[rel] = QStringLiteral("folder");
                walk(e.absoluteFilePath());
            } else if (e.isFile())
                state[rel] = QString::fromLatin1(
                    QCryptographicHash::hash(FileBytes(e.absoluteFilePath()), QCryptographicHash::Sha1).toHex());
            else state[rel] = QStringLiteral("other");
        }
    };
    walk(root);
    return state;
}

class DoorLinksTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        outside = QString::fromStdString(testsupport::FreshFolder("adminB-door-outside"));
        QDir().mkpath(outside + "sub");
        WriteFile(outside + "canary.txt", "the user's own file");
        WriteFile(outside + "sub/id_rsa", "a private key");
        zip = QString::fromStdString(testsupport::FreshFolder("adminB-door-zip")) + "b.zip";
        ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static void Link(const QString& target, const QString& at)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
    }
    // The data folder without what the operation itself may leave (the
    // restore's journal, the new year's archives).
    Tree DataState() const
    {
        Tree s = WalkFolder(folder);
        for (auto it = s.begin(); it != s.end();)
            it = it->first.startsWith(QLatin1String("ripristino-in-corso.jnl")) || it->first.startsWith("2018")
                     ? s.erase(it)
                     : std::next(it);
        return s;
    }

    QString outside, zip;
};

// A link named as the restore's or the new year's work folder, to the data
// folder itself or to a folder outside: the start-up (and company choice)
// settling, a restore and a new year refuse it naming it; nothing it leads
// to is emptied, and the link stays for the operator to remove.
TEST_F(DoorLinksTest, ALinkUnderAWorkFolderNameEmptiesNothing)
{
    struct Operation {
        const char* what;
        std::function<QString()> run;  // the operator's message
    };
    const std::vector<Operation> operations = {
        {"start-up", [] { return RestoreSettlingMessage(FinishInterruptedRestore()); }},
        {"restore",
         [this] {
             QString refusal;
             EXPECT_NE(RestoreBackupZip(zip, false, {}, &refusal), 0);
             return refusal;
         }},
        {"new year",
         [] {
             EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
             return NewYearRefusal();
         }},
    };
    const QString targets[] = {folder.chopped(1), outside.chopped(1)};
    CloseStandingArchives(kBackupArchivePositions);
    for (const char* name : {"ripristino-in-corso", "nuovo-anno-in-corso"}) {
        for (const QString& target : targets) {
            for (const Operation& op : operations) {
                const bool concerned = (QString(name) == "nuovo-anno-in-corso") == (QString(op.what) == "new year");
                if (!concerned) continue;
                SCOPED_TRACE(std::string(name) + " -> " + target.toStdString() + " at " + op.what);
                Link(target, folder + name);
                const Tree data = DataState();
                const Tree out = WalkFolder(outside);
                if (QString(op.what) == "new year") OpenStandingArchives(kBackupArchivePositions);
                const QString told = op.run();
                if (QString(op.what) == "new year") CloseStandingArchives(kBackupArchivePositions);
                EXPECT_TRUE(told.contains(folder + name)) << told.toStdString();
                EXPECT_TRUE(told.contains("collegamento simbolico")) << told.toStdString();
                EXPECT_EQ(DataState(), data);
                EXPECT_EQ(WalkFolder(outside), out);
                EXPECT_TRUE(QFileInfo(folder + name).isSymLink());
                ::unlink(QFile::encodeName(folder + name).constData());
                for (const char* ext : {".ISM", ".ISD", ".ISF"})
                    for (const char* s : kYearSuffixes) QFile::remove(YearFile("AB", "2018", s) + ext);
            }
        }
    }
    OpenStandingArchives(kBackupArchivePositions);
}

// The same links found at the company choice: the work folder itself a
// link (to the data folder, to a folder outside), or its "vecchi" or
// "nuovi" a link under a journal standing. Told by name as a warning, the
// link and the journal left, nothing they lead to emptied or moved, the
// data folder as it was. A link with no journal keeps no company closed
// (nothing was followed or moved): the company's years are offered.
TEST_F(DoorLinksTest, ALinkUnderTheRestoreWorkFolderIsToldAtTheCompanyChoice)
{
    struct Case {
        const char* linked;  // under the data folder
        bool outsideTarget;
        bool journal;
    };
    const Case cases[] = {{"ripristino-in-corso", false, false},
                          {"ripristino-in-corso", true, false},
                          {"ripristino-in-corso/vecchi", true, true},
                          {"ripristino-in-corso/nuovi", false, true}};
    CloseStandingArchives(kBackupArchivePositions);
    OpenArchive(HandleDataz, "dataz", 1);
    OpenArchive(HandleCiva, "civa", 1);
    WriteFile(folder + "evil.desktop", "[Desktop Entry]");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linked) + (c.outsideTarget ? " -> outside" : " -> the data folder"));
        const QString link = folder + c.linked;
        if (c.journal) {
            QDir().mkpath(folder + "ripristino-in-corso/vecchi");
            QDir().mkpath(folder + "ripristino-in-corso/nuovi");
            QDir(link).removeRecursively();
            WriteFile(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=sposta\nnuovo=id_rsa\nnuovo=evil.desktop\nfine\n");
        }
        Link(c.outsideTarget ? outside.chopped(1) : folder.chopped(1), link);
        const Tree data = DataState();
        const Tree out = WalkFolder(outside);
        {
            SCELTA choice;
            messages.Clear();
            auto* combo1 = choice.findChild<QComboBox*>("Combo1");
            combo1->setCurrentIndex(combo1->findText("Azienda di prova"));
            const QString told = messages.Texts().join(u'\n');
            EXPECT_TRUE(told.contains(link)) << told.toStdString();
            if (!c.journal) {
                EXPECT_TRUE(told.contains("collegamento simbolico")) << told.toStdString();
                EXPECT_GE(choice.findChild<QComboBox*>("Combo2")->findText("2017"), 0);
            }
        }
        EXPECT_EQ(DataState(), data);
        EXPECT_EQ(WalkFolder(outside), out);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo::exists(RestoreJournalPath()), c.journal);
        QFile::remove(RestoreJournalPath());
        ::unlink(QFile::encodeName(link).constData());
        QDir(folder + "ripristino-in-corso").removeRecursively();
    }
    CloseStandingArchives(kBackupArchivePositions);
    OpenStandingArchives(kBackupArchivePositions);
}

// A journal of plain names over a work folder whose "vecchi" or "nuovi" is
// a link (to a folder outside, to the data folder): nothing is moved through
// them, the settling is refused naming the link, the journal stays.
TEST_F(DoorLinksTest, AJournalOverLinkedWorkFoldersMovesNothing)
{
    CloseStandingArchives(kBackupArchivePositions);
    WriteFile(folder + "evil.desktop", "[Desktop Entry]");
    for (const char* linked : {"vecchi", "nuovi"}) {
        for (const QString& target : {outside.chopped(1), folder.chopped(1)}) {
            SCOPED_TRACE(std::string(linked) + " -> " + target.toStdString());
            QDir(folder + "ripristino-in-corso").removeRecursively();
            QDir().mkpath(folder + "ripristino-in-corso");
            const QString other = QString(linked) == QLatin1String("vecchi") ? "nuovi" : "vecchi";
            QDir().mkpath(folder + "ripristino-in-corso/" + other);
            Link(target, folder + "ripristino-in-corso/" + linked);
            WriteFile(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=sposta\nnuovo=id_rsa\nnuovo=evil.desktop\nfine\n");
            const Tree data = DataState();
            const Tree out = WalkFolder(outside);
            const RestoreSettling settling = FinishInterruptedRestore();
            EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Failed);
            const QString told = RestoreSettlingMessage(settling);
            EXPECT_TRUE(told.contains(folder + "ripristino-in-corso/" + linked)) << told.toStdString();
            EXPECT_EQ(DataState(), data);
            EXPECT_EQ(WalkFolder(outside), out);
            EXPECT_TRUE(QFileInfo::exists(RestoreJournalPath()));
            QFile::remove(RestoreJournalPath());
            ::unlink(QFile::encodeName(folder + "ripristino-in-corso/" + linked).constData());
        }
    }
    OpenStandingArchives(kBackupArchivePositions);
}

// A link put under the name of every entry the restore has not unpacked
// yet, by another process while the restore unpacks: the restore marks the
// instant of its second entry with a file, the other process plants the
// links and marks back. Each entry is made new and refuses the link; the
// file it leads to keeps its bytes, the data folder its files, and the
// operator is told the name.
TEST_F(DoorLinksTest, ALinkPlantedUnderTheNextEntryIsNeverWrittenThrough)
{
    CloseStandingArchives(kBackupArchivePositions);
    const Tree data = DataState();
    const Tree out = WalkFolder(outside);
    const QString marks = QString::fromStdString(testsupport::FreshFolder("adminB-door-marks"));
    const QString unpacking = marks + "unpacking", planted = marks + "planted";
    const QStringList names = SelectBackupFiles(BackupPatterns("2017", "AB", false));
    const QString staging = RestoreStagingFolder();
    const QString canary = outside + "canary.txt";

    auto planter = testsupport::Workstation::Fork([&] {
        if (!testsupport::WaitForFile(unpacking.toStdString())) return 2;
        int links = 0;
        for (const QString& name : names) {
            const QString at = staging + name;
            if (!QFileInfo::exists(at) &&
                ::symlink(QFile::encodeName(canary).constData(), QFile::encodeName(at).constData()) == 0)
                ++links;
        }
        QFile mark(planted);
        mark.open(QIODevice::WriteOnly);
        return links > 0 ? 0 : 3;
    });
    int writes = 0;
    bool answered = false;
    SetFileStepHook([&](const char* step) {
        if (std::strcmp(step, "write") != 0 || ++writes != 2) return;
        QFile mark(unpacking);
        mark.open(QIODevice::WriteOnly);
        mark.close();
        answered = testsupport::WaitForFile(planted.toStdString());
    });
    QString refusal;
    const int result = RestoreBackupZip(zip, false, {}, &refusal);
    SetFileStepHook({});
    EXPECT_TRUE(answered);
    EXPECT_EQ(testsupport::ExitCode(planter.Wait()), 0);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(refusal.contains("collegamento simbolico") || refusal.contains("esiste già"))
        << refusal.toStdString();
    EXPECT_EQ(FileBytes(canary), "the user's own file");
    EXPECT_EQ(DataState(), data);
    EXPECT_EQ(WalkFolder(outside), out);
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    OpenStandingArchives(kBackupArchivePositions);
}

// The new year's work folder swapped for a link to a folder outside after
// the door checked it: as the archive is made ("create"), or once it is
// made and open ("write", the checked folder moved aside within the data
// folder). Nothing outside is written, no archive of the new year takes its
// place, the year is not opened and the operator is told.
TEST_F(DoorLinksTest, TheNewYearsWorkFolderSwappedAfterItsCheckWritesNothingOutside)
{
    const QString work = folder + "nuovo-anno-in-corso";
    const QString aside = folder + "spostata";
    for (const char* at : {"create", "write"}) {
        SCOPED_TRACE(at);
        const Tree out = WalkFolder(outside);
        bool swapped = false;
        SetFileStepHook([&](const char* step) {
            // Only once the work folder stands (the other archives are made
            // at "create" before it).
            const QFileInfo standing(work);
            if (swapped || std::strcmp(step, at) != 0 || !standing.isDir() || standing.isSymLink()) return;
            swapped = true;
            ASSERT_TRUE(QDir().rename(work, aside));
            Link(outside.chopped(1), work);
        });
        EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
        SetFileStepHook({});
        EXPECT_TRUE(swapped);
        EXPECT_EQ(WalkFolder(outside), out);
        EXPECT_TRUE(QFileInfo(work).isSymLink());
        for (const char* ext : {".ISM", ".ISD", ".ISF"})
            EXPECT_FALSE(QFileInfo::exists(YearFile("AB", "2018", "ct") + ext)) << ext;
        // Told: the engine refuses the path through the link, or fails its
        // write there.
        EXPECT_FALSE(messages.Texts().isEmpty() && NewYearRefusal().isEmpty());
        messages.Clear();
        ::unlink(QFile::encodeName(work).constData());
        QDir(aside).removeRecursively();
        for (const char* ext : {".ISM", ".ISD", ".ISF"})
            for (const char* s : kYearSuffixes) QFile::remove(YearFile("AB", "2018", s) + ext);
    }
}

// The forcing of a staged file or folder to the disk opens nothing that
// could wait: a FIFO under the name is answered at once, never opened; a
// link is not followed.
TEST(SyncPathDoor, AFifoOrALinkIsAnsweredAtOnce)
{
    const QString dir = QString::fromStdString(testsupport::FreshFolder("adminB-sync-fifo"));
    const QString fifo = dir + "2026ABma.ISD";
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(dir + "via.ISD").constData()), 0);
    testsupport::FifoWatch watch({fifo});
    EXPECT_FALSE(SyncPath(fifo));
    EXPECT_FALSE(SyncPath(dir + "via.ISD"));
    EXPECT_TRUE(watch.Opened().isEmpty());
    QFile plain(dir + "piano.ISD");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(SyncPath(dir + "piano.ISD"));
    EXPECT_TRUE(SyncPath(dir));
}

// A link under a name the backup takes, archive descriptor or any other
// file of the company, or a FIFO under an archive's descriptor: the backup
// is refused naming it, no zip is written, nothing of what it leads to is
// read. A FIFO under another name is no file of the company: left out of
// the zip, never opened.
TEST_F(DoorLinksTest, ALinkUnderANameTheBackupTakesRefusesTheBackup)
{
    struct Case {
        const char* name;
        bool fifo;
        bool refused;
    };
    const Case cases[] = {{"2017ABzz.txt", false, true}, {"2017ABzz.txt", true, false}, {"ABzz.dat", false, true},
                          {"2017ABma.ISM", false, true}, {"2017ABma.ISM", true, true},   {"2017ABxx.ISM", false, true}};
    CloseStandingArchives(kBackupArchivePositions);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " link"));
        const QString at = folder + c.name;
        const QByteArray kept = FileBytes(at);
        QFile::remove(at);
        if (c.fifo) ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
        else Link(outside + "sub/id_rsa", at);
        const QString target = QFileInfo(zip).absolutePath() + "/refused.zip";
        QFile::remove(target);
        QString refusal;
        const int result = WriteBackupZip(target, SelectBackupFiles(BackupPatterns("2017", "AB", false)), {}, &refusal);
        if (c.refused) {
            EXPECT_EQ(result, kBackupRefused);
            EXPECT_TRUE(refusal.contains(QString(c.name).left(8))) << refusal.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            EXPECT_EQ(result, 0) << refusal.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
        QFile::remove(at);
        if (!kept.isEmpty()) WriteFile(at, kept);
    }
    OpenStandingArchives(kBackupArchivePositions);
}

}  // namespace
