// A restore killed half-way (its journal left standing) while another
// workstation is in another year of the company: every workstation that
// chooses the company is told, naming it, and enters no year of it; no other
// restore starts over it; once the company can be taken alone the next
// choice finishes the restore and says so, and nothing is lost.
#include "maintenance_fixture.h"

#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "admin/ZipFiles.h"
#include "archive/CompanyUse.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "other_workstation.h"
#include "shell/CompanyChoice.h"
#include "shell/CompanyChoiceWindow.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace maint;

namespace {

using FilesByName = std::map<QString, QByteArray>;

// A restore of company AB carried to its end from its journal: told, with
// the folder the old files it had moved aside are kept in.
const char kCompletedKeeping[] =
    "Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) era stato interrotto prima del termine: ora "
    "il ripristino è stato completato. I file che il ripristino ha lasciato sono stati spostati nella cartella ";

// The files of the data folder (the lock files, which carry only locks,
// left out) and their bytes.
FilesByName ReadFolder(const QString& folder)
{
    FilesByName state;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!name.endsWith(QLatin1String(".lck"))) state[name] = FileBytes(folder + name);
    return state;
}

FilesByName ZipFiles(const QString& zip)
{
    FilesByName files;
    QString current;
    ZipEntryHandler h;
    h.begin = [&](const QString& name) {
        current = name;
        files[name];
        return true;
    };
    h.data = [&](const char* bytes, qint64 size) {
        files[current].append(bytes, size);
        return true;
    };
    EXPECT_EQ(ReadZipEntries(zip, h), 0);
    return files;
}

class InterruptedRestoreTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-interrupted-out"));
        SetStartupNoticeHook([](const QString&, bool) {});
        CreateCompanyYear("AB", "2016", false);
    }
    void TearDown() override
    {
        LeaveCompany();
        SetStartupNoticeHook({});
        MaintenanceTest::TearDown();
    }

    // A restore of `zip` on another workstation, killed at its first rename
    // once its journal stands and the file `aside` was moved out of the data
    // folder.
    static void RestoreKilledAtARename(const QString& zip, const QString& aside)
    {
        auto restorer = testsupport::Workstation::Fork([zip, aside] {
            SetFileStepHook([&](const char* step) {
                if (std::strcmp(step, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) &&
                    !QFileInfo::exists(aside))
                    ::kill(::getpid(), SIGKILL);
            });
            return RestoreBackupZip(zip, false);
        });
        const int status = restorer.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
    }

    // The company choice of this workstation: company and year confirmed.
    bool Choose(SCELTA& choice, const QString& year)
    {
        auto* combo2 = choice.findChild<QComboBox*>("Combo2");
        combo2->setEditText(year);
        choice.confirm();
        return choice.choiceMade();
    }

    QString out;
};

TEST_F(InterruptedRestoreTest, EveryChoiceIsToldUntilTheCompanyCanBeTakenAloneThenTheRestoreIsFinished)
{
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    const Dump backedUp = DumpArchive(YearFile("AB", "2017", "pc"));
    AccountRecord later;
    later.AccountName = "Dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00099", later, VmxMode::Store), 0);
    const Dump year2016 = DumpArchive(YearFile("AB", "2016", "pc"));
    // This program's archives closed, as after a program that ended.
    CloseStandingArchives(kBackupArchivePositions);
    FilesByName restored = ReadFolder(folder);
    for (const auto& [name, bytes] : ZipFiles(zip)) restored[name] = bytes;

    RestoreKilledAtARename(zip, YearFile("AB", "2017", "ct") + ".ISD");
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));

    // Another workstation is in the year before.
    testsupport::OtherWorkstation other("AB", "2016");
    ASSERT_TRUE(other.entered());

    OpenArchive(HandleDataz, "dataz", 1);
    OpenArchive(HandleCiva, "civa", 1);
    const QString waiting =
        "Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) è stato interrotto prima del termine e "
        "sarà completato appena l'azienda non sarà più in uso su altre postazioni: chiudere l'azienda su tutte le "
        "altre postazioni e scegliere di nuovo l'azienda; fino ad allora non si può lavorare in nessun anno "
        "dell'azienda.";
    SCELTA choice;
    choice.show();
    auto* combo1 = choice.findChild<QComboBox*>("Combo1");
    messages.Clear();
    combo1->setCurrentIndex(combo1->findText("Azienda di prova"));
    EXPECT_EQ(messages.Texts(), QStringList{waiting});
    EXPECT_EQ(messages.Last().style, 48);
    // The restored year lies aside meanwhile.
    auto* combo2 = choice.findChild<QComboBox*>("Combo2");
    EXPECT_EQ(combo2->findText("2017"), -1);
    for (const char* year : {"2017", "2016"}) {
        SCOPED_TRACE(year);
        messages.Clear();
        EXPECT_FALSE(Choose(choice, year));
        EXPECT_EQ(messages.Texts(), QStringList{waiting});
        EXPECT_EQ(EnteredCompanyCode(), "");
    }
    // No restore starts over the one that stands.
    QString refusal;
    EXPECT_EQ(RestoreBackupZip(zip, false, {}, &refusal), kRestoreRefused);
    EXPECT_EQ(refusal, waiting);
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_TRUE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_EQ(DumpArchive(YearFile("AB", "2016", "pc")), year2016);

    // The other closes the company: the next choice finishes the restore.
    EXPECT_EQ(other.Leave(), 0);
    messages.Clear();
    EXPECT_TRUE(Choose(choice, "2017"));
    ASSERT_GE(messages.Count(), 1);
    EXPECT_TRUE(messages.Texts().first().startsWith(QString::fromUtf8(kCompletedKeeping))) << messages.Texts().first().toStdString();
    EXPECT_EQ(messages.All().front().style, 64);
    EXPECT_EQ(EnteredCompanyCode(), "AB");
    EXPECT_EQ(EnteredCompanyYear(), "2017");
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    const FilesByName kept = TakeKeptRestoreFiles(folder);
    ASSERT_FALSE(kept.empty());
    for (const auto& [path, bytes] : kept) EXPECT_TRUE(path.startsWith("vecchi/")) << path.toStdString();
    // Nothing lost: the folder is the one before with the zip's files put in,
    // the version the choice writes apart.
    FilesByName now = ReadFolder(folder);
    for (FilesByName* s : {&now, &restored}) s->erase("2017ABpr.ISD");
    EXPECT_EQ(now, restored);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), backedUp);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2016", "pc")), year2016);
}

// A workstation alone in the company finishes the restore at its choice:
// its own presence in another year is no obstacle, and stays told.
TEST_F(InterruptedRestoreTest, AWorkstationAloneFinishesTheRestoreAtItsChoice)
{
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    CloseStandingArchives(kBackupArchivePositions);
    RestoreKilledAtARename(zip, YearFile("AB", "2017", "pc") + ".ISD");
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));

    OpenArchive(HandleDataz, "dataz", 1);
    OpenArchive(HandleCiva, "civa", 1);
    ASSERT_EQ(EnterCompany("AB", "2016"), QString());
    SCELTA choice;
    auto* combo1 = choice.findChild<QComboBox*>("Combo1");
    auto* combo2 = choice.findChild<QComboBox*>("Combo2");
    messages.Clear();
    combo1->setCurrentIndex(combo1->findText("Azienda di prova"));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Texts().first().startsWith(QString::fromUtf8(kCompletedKeeping))) << messages.Texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    // The year list holds the restored year.
    EXPECT_GE(combo2->findText("2017"), 0);
    EXPECT_EQ(EnteredCompanyCode(), "AB");
    // Its presence in the company is told to the others again.
    auto refused = testsupport::Workstation::Fork([] { return CompanyUseAlone({{"AB", ""}}).granted() ? 0 : 1; });
    EXPECT_EQ(testsupport::ExitCode(refused.Wait()), 1);
    EXPECT_EQ(SettleStandingRestore().outcome, RestoreSettling::Outcome::None);
}

// What a journal left standing comes to, by its kind: one being undone
// puts the old files back; one naming the installation's files keeps every
// company closed while any other workstation runs; one that cannot be read
// is told but closes no company.
TEST_F(InterruptedRestoreTest, EachKindOfJournalIsSettledOrToldAsItMustBe)
{
    CloseStandingArchives(kBackupArchivePositions);
    OpenArchive(HandleDataz, "dataz", 1);
    const QString aside = RestoreWorkFolder() + "vecchi/";
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    using Outcome = RestoreSettling::Outcome;

    // Being undone: the old file comes back from aside; the new one, which
    // a journal of an earlier version cannot prove, is kept aside and told.
    ASSERT_TRUE(QDir().mkpath(aside));
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    const QByteArray old = FileBytes(YearFile("AB", "2017", "si") + ".ISD");
    ASSERT_TRUE(QFile::rename(YearFile("AB", "2017", "si") + ".ISD", aside + "2017ABsi.ISD"));
    write(YearFile("AB", "2017", "si") + ".ISD", "nuovo");
    write(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=annulla\nnuovo=2017ABsi.ISD\nfine\n");
    RestoreSettling settling = SettleStandingRestore();
    EXPECT_EQ(settling.outcome, Outcome::Undone);
    EXPECT_TRUE(RestoreSettlingMessage(settling).startsWith(
        "Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) non riuscito era stato interrotto "
        "prima del termine: ora gli archivi sono di nuovo quelli di prima del ripristino."))
        << RestoreSettlingMessage(settling).toStdString();
    EXPECT_TRUE(RestoreSettlingMessage(settling).contains(settling.kept));
    EXPECT_EQ(FileBytes(YearFile("AB", "2017", "si") + ".ISD"), old);
    EXPECT_EQ(FileBytes(settling.kept + "/nuovi/2017ABsi.ISD"), "nuovo");
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    ASSERT_TRUE(QDir(settling.kept).removeRecursively());

    // A restore without a journal, a hand-written journal: nothing is
    // replaced that was not set aside first.

    // The installation's files and two companies, while another workstation runs.
    const QString second = AddCompany("Seconda srl", "2017");
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    write(RestoreStagingFolder() + "civa.ISD", FileBytes(folder + "civa.ISD"));
    ASSERT_TRUE(QDir().mkpath(aside));
    ASSERT_TRUE(QFile::rename(folder + "civa.ISD", aside + "civa.ISD"));
    write(RestoreStagingFolder() + "2017ABzz.ISD", "nuovo");
    write(RestoreStagingFolder() + "2017" + second + "zz.ISD", "nuovo");
    write(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=inserisci\nnuovo=civa.ISD\nnuovo=2017ABzz.ISD\nnuovo=2017" +
                                    second.toUtf8() + "zz.ISD\nfine\n");
    {
        testsupport::OtherWorkstation other("AC", "2017");
        ASSERT_TRUE(other.entered());
        settling = SettleStandingRestore();
        EXPECT_EQ(settling.outcome, Outcome::Waiting);
        for (const QString& code : {QString("AB"), second, QString("AC")}) EXPECT_TRUE(settling.Bars(code));
        EXPECT_EQ(RestoreSettlingMessage(settling),
                  "Un ripristino degli archivi delle aziende «Azienda di prova» (AB), «Seconda srl» (" + second +
                      ") è stato interrotto prima del termine e sarà completato appena il programma non sarà più in "
                      "uso su altre postazioni: chiudere il programma su tutte le altre postazioni e scegliere di "
                      "nuovo l'azienda; fino ad allora non si può lavorare in nessuna azienda.");
        EXPECT_EQ(other.Leave(), 0);
    }
    settling = SettleStandingRestore();
    EXPECT_EQ(settling.outcome, Outcome::Completed);
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    // Its files unproved, the old ones are kept, not removed.
    EXPECT_TRUE(QFileInfo::exists(settling.kept + "/vecchi/civa.ISD"));
    QDir(settling.kept).removeRecursively();

    // A journal that cannot be read: set aside with the work folder, told,
    // closing no company.
    write(RestoreJournalPath(), "altro\n");
    settling = SettleStandingRestore();
    EXPECT_EQ(settling.outcome, Outcome::SetAside);
    EXPECT_FALSE(settling.Bars("AB"));
    EXPECT_TRUE(RestoreSettlingMessage(settling).contains("non può essere letto"));
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    QDir(settling.kept).removeRecursively();
}

// A work folder holding what a restore never makes there (a file of the
// operator's beside its folders, a folder among the unpacked files) is set
// aside whole and named, with its journal or without: never removed.
TEST_F(InterruptedRestoreTest, WhatARestoreDidNotMakeInItsWorkFolderIsSetAsideNotRemoved)
{
    CloseStandingArchives(kBackupArchivePositions);
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    using Outcome = RestoreSettling::Outcome;
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with its journal" : "without a journal");
        ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder() + "cartella"));
        write(RestoreStagingFolder() + "2017ABzz.ISD", "nuovo");
        write(RestoreStagingFolder() + "cartella/mio.txt", "mio");
        write(RestoreWorkFolder() + "appunti.txt", "appunti");
        if (journal) write(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=inserisci\nnuovo=2017ABzz.ISD\nfine\n");
        const RestoreSettling settling = FinishInterruptedRestore();
        EXPECT_EQ(settling.outcome, journal ? Outcome::Completed : Outcome::SetAside);
        ASSERT_FALSE(settling.kept.isEmpty());
        EXPECT_TRUE(RestoreSettlingMessage(settling).contains(settling.kept))
            << RestoreSettlingMessage(settling).toStdString();
        EXPECT_EQ(FileBytes(settling.kept + "/appunti.txt"), "appunti");
        EXPECT_EQ(FileBytes(settling.kept + "/nuovi/cartella/mio.txt"), "mio");
        EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
        EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
        ASSERT_TRUE(QDir(settling.kept).removeRecursively());
        QFile::remove(folder + "2017ABzz.ISD");
    }
}

}  // namespace

// A restore started over a journal a crash left standing, with nobody in
// its company, first finishes that one: the operator is told so before the
// question of the new restore, which then runs.
// A restore killed once it moved the new files in, its journal then gone,
// and something else than a folder put under "nuovi" (a link to a folder, a
// FIFO, a file: anyone who may write the share can): its work folder does
// not open as the program made it, and is never taken for an unpacking
// killed early. The old archives come back where nothing stands, the rest
// is set aside whole, and the old archive a file of the backup stands in
// the place of is named there, its bytes kept.
TEST_F(InterruptedRestoreTest, AWorkFolderThatDoesNotOpenAsMadeIsSetAsideWholeWithItsOldArchives)
{
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    AccountRecord later;
    later.AccountName = "Dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00099", later, VmxMode::Store), 0);
    CloseStandingArchives(kBackupArchivePositions);
    const QString pc = QFileInfo(YearFile("AB", "2017", "pc")).fileName() + ".ISD";
    const FilesByName before = ReadFolder(folder);
    const QString elsewhere = out + "altrove/";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    using Outcome = RestoreSettling::Outcome;
    for (const char* kind : {"link", "fifo", "file"}) {
        SCOPED_TRACE(kind);
        // Killed at a move once the backup's pc stands in the data folder.
        auto restorer = testsupport::Workstation::Fork([&] {
            SetFileStepHook([&](const char* step) {
                if (std::strcmp(step, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) &&
                    !QFileInfo::exists(RestoreStagingFolder() + pc))
                    ::kill(::getpid(), SIGKILL);
            });
            return RestoreBackupZip(zip, false);
        });
        const int status = restorer.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
        ASSERT_TRUE(QFile::exists(RestoreAsideFolder() + pc));
        ASSERT_TRUE(QFile::remove(RestoreJournalPath()));
        ASSERT_TRUE(QDir(RestoreStagingFolder()).removeRecursively());
        const QByteArray staging = QFile::encodeName(RestoreStagingFolder().chopped(1));
        if (std::strcmp(kind, "link") == 0) ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), staging), 0);
        else if (std::strcmp(kind, "fifo") == 0) ASSERT_EQ(::mkfifo(staging.constData(), 0644), 0);
        else {
            QFile planted(QFile::decodeName(staging));
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        }

        const RestoreSettling settling = FinishInterruptedRestore();
        ASSERT_EQ(settling.outcome, Outcome::SetAside) << RestoreSettlingMessage(settling).toStdString();
        EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
        // The old pc kept whole where the message says; every other old file
        // back in the data folder.
        EXPECT_EQ(FileBytes(settling.kept + "/vecchi/" + pc), before.at(pc));
        EXPECT_TRUE(RestoreSettlingMessage(settling).contains(pc)) << RestoreSettlingMessage(settling).toStdString();
        EXPECT_TRUE(RestoreSettlingMessage(settling).contains(settling.kept + "/vecchi"));
        const FilesByName now = ReadFolder(folder);
        for (const auto& [name, bytes] : before) {
            if (name == pc) continue;
            const auto found = now.find(name);
            ASSERT_NE(found, now.end()) << name.toStdString();
        }
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        // The next restore runs, over the backup's pc.
        ASSERT_EQ(RestoreBackupZip(zip, false), 0);
        ASSERT_TRUE(QDir(settling.kept).removeRecursively());
        // The old pc back for the next kind.
        QFile::remove(folder + pc);
        QFile f(folder + pc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before.at(pc));
    }
}

// Another workstation settling an interrupted restore at its company choice
// holds the restore's lock with its mark: a restore is told that, not that
// another restore runs; one held by a restore is told as before.
TEST_F(InterruptedRestoreTest, ARestoreMeetingASettlingIsNotToldThatAnotherRestoreRuns)
{
    const QString done = out + "fatto";
    for (const bool settling : {true, false}) {
        SCOPED_TRACE(settling ? "a settling" : "a restore");
        auto holder = testsupport::Workstation::Fork([&] {
            RestoreRunLock held(settling);
            if (!held.granted()) return 1;
            testsupport::TellParent('h');
            return testsupport::WaitForFile(done.toStdString()) ? 0 : 2;
        });
        ASSERT_TRUE(holder.WaitForMark('h'));
        {
            const RestoreRunLock refused;
            EXPECT_FALSE(refused.granted());
            EXPECT_EQ(refused.refusal(),
                      settling ? "Su un'altra postazione si sta completando, alla scelta dell'azienda, un ripristino "
                                 "interrotto: riprovare tra qualche istante."
                               : "Su un'altra postazione è in corso un ripristino degli archivi: riprovare al suo "
                                 "termine.");
        }
        QFile(done).open(QIODevice::WriteOnly);
        EXPECT_EQ(testsupport::ExitCode(holder.Wait()), 0);
        QFile::remove(done);
    }
}

// A folder mounted inside a folder a restore set aside is refused naming
// that folder, where it is mounted, not the one the operator chose. Run in
// a child with a mount namespace of its own, so that no mount outlives it.
TEST_F(InterruptedRestoreTest, ABindMountInASetAsideFolderIsRefusedNamingItself)
{
    const QString kept = "ripristino-non-concluso-20260101-120000";
    ASSERT_TRUE(QDir().mkpath(folder + kept + "/vecchi"));
    const QString elsewhere = out + "altrove";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QFile mark(elsewhere + "/resta.txt");
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    auto child = testsupport::Workstation::Fork([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder + kept + "/vecchi").constData(),
                    nullptr, MS_BIND, nullptr) != 0)
            return 77;
        const QString told = RemoveSetAsideRestoreFolder(kept);
        const QString expected = "La cartella " + folder + kept + " non è stata eliminata: La cartella «" + folder +
                                 kept + "/vecchi» è su un altro file system o è un punto di montaggio: non è stata "
                                        "seguita e nulla è stato rimosso.";
        if (told != expected) std::fprintf(stderr, "told: %s\n", qPrintable(told));
        return told == expected ? 0 : 1;
    });
    const int code = testsupport::ExitCode(child.Wait());
    if (code == 77) GTEST_SKIP() << "this process may not mount a folder";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/resta.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + kept + "/vecchi"));
}

TEST_F(InterruptedRestoreTest, ANewRestoreTellsTheInterruptedOneItFinished)
{
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    CloseStandingArchives(kBackupArchivePositions);
    RestoreKilledAtARename(zip, YearFile("AB", "2017", "pc") + ".ISD");
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    OpenStandingArchives(kBackupArchivePositions);

    auto* w = Keep(new BACK2);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText(zip);
    messages.Clear();
    messages.Answer(MsgOk);
    messages.Answer(MsgYes);
    w->RunRestore();
    ASSERT_GE(messages.Count(), 3) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.Texts().first().startsWith(QString::fromUtf8(kCompletedKeeping))) << messages.Texts().first().toStdString();
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_EQ(ReadFolder(folder).count(QFileInfo(YearFile("AB", "2017", "pc")).fileName() + ".ISD"), 1u);
}

namespace {

// A copy of the backup `from` with `count` more files of names `length`
// characters long (notes a program beside this one left in the data folder).
void AddLongNames(const QString& zipPath, int count, int length)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), 0, &error);
    ASSERT_NE(zip, nullptr);
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("nota-%1-").arg(i, 5, 10, QLatin1Char('0'));
        name += QString(length - name.size() - 4, QLatin1Char('x')) + QStringLiteral(".txt");
        zip_source_t* source = zip_source_buffer(zip, "n", 1, 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, 0);
        ASSERT_GE(index, 0);
        // Stored, not deflated: a compressor set up and torn down for each
        // one-byte note made the fixture itself take minutes where each
        // allocation is watched (AddressSanitizer).
        ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

}  // namespace

// A backup of 32,000 files of long names: its journal would be longer than
// the settling reads after a kill, and it is refused before anything is
// unpacked, the data folder as it was.
TEST_F(InterruptedRestoreTest, ABackupWhoseListCannotBeJournaledIsRefusedBeforeUnpacking)
{
        const QString zip = out + "lunghi.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    AddLongNames(zip, 32000, 240);
    CloseStandingArchives(kBackupArchivePositions);
    const FilesByName before = ReadFolder(folder);
    QString refusal;
    EXPECT_EQ(RestoreBackupZip(zip, false, {}, &refusal), kRestoreRefused);
    EXPECT_TRUE(refusal.startsWith("Il file di backup contiene troppi file (32.0")) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(") o nomi troppo lunghi: il loro elenco supera gli 8 MB che il ripristino può "
                                 "annotare. Il ripristino non è stato effettuato."))
        << refusal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_EQ(ReadFolder(folder), before);
}

// A backup whose journal is as long as a restore may write (30,000 names of
// 240 characters, about 7.7 MB), killed once its journal stands: the next
// settling reads the journal and completes the restore.
TEST_F(InterruptedRestoreTest, TheLongestJournalARestoreWritesIsSettledAfterAKill)
{
        const QString zip = out + "quasi.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    AddLongNames(zip, 30000, 240);
    CloseStandingArchives(kBackupArchivePositions);
    RestoreKilledAtARename(zip, YearFile("AB", "2017", "pc") + ".ISD");
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_GT(QFileInfo(RestoreJournalPath()).size(), 7500000);
    const RestoreSettling settling = SettleStandingRestore();
    EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Completed) << RestoreSettlingMessage(settling).toStdString();
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_TRUE(QFileInfo::exists(YearFile("AB", "2017", "pc") + ".ISD"));
    int notes = 0;
    for (QDirIterator it(folder, {QStringLiteral("nota-*.txt")}, QDir::Files); it.hasNext(); it.next()) ++notes;
    EXPECT_EQ(notes, 30000);
}

