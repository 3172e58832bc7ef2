// What a restore tells of its outcome is what stands in the data folder: an
// undo settled from its journal names the backup's files it leaves; "not all in place" is said only when they are not;
// the folders restores set aside are listed in the restore window and
// removed there on the operator's word; a restore left half done leaves the
// company closed.
#include "maintenance_fixture.h"

#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "archive/CompanyUse.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <zlib.h>

using namespace maint;

namespace {

quint32 Crc(const QByteArray& bytes)
{
    return quint32(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                           size_t(bytes.size())));
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class RestoreOutcomeTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-restore-outcome-out"));
    }
    void TearDown() override
    {
        SetFileStepHook({});
        BACK2::SetCompanyChoiceStep({});
        LeaveCompany();
        MaintenanceTest::TearDown();
    }

    // BACK2 run on `zip`, the question answered yes; the company choice that
    // may follow counted, not shown.
    void RunWindow(const QString& zip)
    {
        BACK2::SetCompanyChoiceStep([this] { ++choices; });
        auto* w = Keep(new BACK2);
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(zip);
        messages.Clear();
        messages.Answer(MsgYes);
        w->RunRestore();
        // The choice is posted behind the window's close.
        for (int i = 0; i < 10 && choices == 0; ++i) QCoreApplication::processEvents();
    }

    QString out;
    int choices = 0;
};

// An undo read back from its journal: the old file comes back; a file of
// the backup with no old file to put back stays where it is (no file is
// taken out of the data folder on a journal's word where no old one waits)
// and is named; "di nuovo quelli di prima" is not said. Sized or of an
// earlier version, the journal is settled alike.
TEST_F(RestoreOutcomeTest, AnUndoSettledFromItsJournalNamesTheBackupsFilesItLeaves)
{
    CloseStandingArchives(kBackupArchivePositions);
    OpenArchive(HandleDataz, "dataz", 1);
    const QString replaced = "2017ABsi.ISD";
    const QString only = "2017ABzz.ISD";  // no earlier file of that name
    const QByteArray old = FileBytes(folder + replaced);
    const QByteArray fresh = "nuovo dal backup";
    const QByteArray backupOnly = "solo nel backup";
    for (const bool sized : {true, false}) {
        SCOPED_TRACE(sized ? "sized journal" : "journal of an earlier version");
        ASSERT_TRUE(QDir().mkpath(RestoreAsideFolder()));
        ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
        ASSERT_TRUE(QFile::rename(folder + replaced, RestoreAsideFolder() + replaced));
        Write(folder + replaced, fresh);
        Write(folder + only, backupOnly);
        if (sized) {
            RestoreJournalContent j;
            j.phase = kRestoreUndo;
            j.names = {replaced, only};
            j.sizes = {fresh.size(), backupOnly.size()};
            j.checksums = {Crc(fresh), Crc(backupOnly)};
            Write(RestoreJournalPath(), RestoreJournalText(j));
        } else {
            Write(RestoreJournalPath(), ("ZUNDO RIPRISTINO 1\nfase=annulla\nnuovo=" + replaced + "\nnuovo=" + only +
                                         "\nfine\n")
                                            .toUtf8());
        }
        const RestoreSettling settling = SettleStandingRestore();
        const QString told = RestoreSettlingMessage(settling);
        ASSERT_EQ(settling.outcome, RestoreSettling::Outcome::Undone) << told.toStdString();
        EXPECT_EQ(FileBytes(folder + replaced), old);
        EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
        EXPECT_EQ(settling.stayed, QStringList{only});
        EXPECT_EQ(FileBytes(folder + only), backupOnly);
        ASSERT_FALSE(settling.kept.isEmpty());
        EXPECT_EQ(FileBytes(settling.kept + "/nuovi/" + replaced), fresh);
        EXPECT_EQ(told, "Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) non riuscito era stato "
                        "interrotto prima del termine: gli archivi di prima del ripristino sono di nuovo al loro "
                        "posto, ma questi file sono rimasti nella cartella dei dati come sono nel backup, senza un "
                        "archivio di prima da rimettere al loro posto: " +
                            only +
                            ". Controllarli prima di lavorare negli archivi. I file che il ripristino ha lasciato "
                            "sono stati spostati nella cartella " +
                            settling.kept + ": possono essere eliminati quando non servono più.");
        ASSERT_TRUE(QFile::remove(folder + only));
        ASSERT_TRUE(QDir(settling.kept).removeRecursively());
    }
}

// What a restore stopped short says of the files of before: each sentence
// only where it holds.
TEST_F(RestoreOutcomeTest, WhatARestoreStoppedShortSaysOfTheFilesOfBefore)
{
    struct Case {
        RestoreStop stop;
        const char* told;
    };
    const Case cases[] = {
        {{"il file X non può essere spostato", true, true, false, {}, {}},
         "il file X non può essere spostato. Gli archivi di prima del ripristino non sono ancora tutti al loro posto: "
         "lo saranno alla prossima scelta dell'azienda."},
        {{"il file X non può essere spostato", true, true, true, {}, {}},
         "il file X non può essere spostato. Gli archivi di prima del ripristino sono di nuovo al loro posto; il "
         "ripristino sarà chiuso alla prossima scelta dell'azienda."},
        {{"", true, false, false, {}, {}},
         "Il ripristino sarà ripreso alla prossima scelta dell'azienda: sarà completato se i file del backup potranno "
         "essere messi al loro posto, altrimenti gli archivi di prima saranno rimessi al loro posto."},
        {{"il file X non ha i dati del file di backup.", false, false, false, {}, {}},
         "il file X non ha i dati del file di backup. Gli archivi sono quelli di prima del ripristino."},
        {{"il file X non ha i dati del file di backup", false, false, false, {"2017ABzz.ISD"}, "/dati/tenuti"},
         "il file X non ha i dati del file di backup. Gli archivi di prima del ripristino sono di nuovo al loro posto, "
         "ma questi file sono rimasti nella cartella dei dati come sono nel backup, senza un archivio di prima da "
         "rimettere al loro posto: 2017ABzz.ISD. Controllarli prima di lavorare negli archivi. I file che il "
         "ripristino ha lasciato (gli "
         "archivi sostituiti e quelli estratti dal backup) sono stati spostati nella cartella /dati/tenuti: possono "
         "essere eliminati quando non servono più."},
    };
    for (const Case& c : cases) EXPECT_EQ(RestoreStopMessage(c.stop), QString::fromUtf8(c.told));
}

// The folders restores set aside are listed in the window, oldest first,
// and one is removed only on a "SI"; a link or a file under such a name is
// neither listed nor followed.
TEST_F(RestoreOutcomeTest, TheWindowListsTheSetAsideFoldersAndRemovesOneOnlyOnYes)
{
    {
        auto* none = Keep(new BACK2);
        none->show();
        EXPECT_FALSE(none->findChild<QListWidget*>("List1")->isVisible());
        EXPECT_FALSE(none->findChild<QPushButton*>("Command4")->isVisible());
        EXPECT_FALSE(none->findChild<QLabel*>("Label3")->isVisible());
        none->close();
    }
    const QString older = "ripristino-non-concluso-20260101-100000";
    const QString newer = "ripristino-non-concluso-20260102-090000";
    for (const QString& name : {older, newer}) {
        ASSERT_TRUE(QDir().mkpath(folder + name + "/vecchi"));
        Write(folder + name + "/vecchi/2017ABpc.ISD", "vecchio");
    }
    const QString elsewhere = out + "altrove/";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    Write(elsewhere + "da-non-toccare", "resta");
    ASSERT_TRUE(QFile::link(elsewhere, folder + "ripristino-non-concluso-collegamento"));
    Write(folder + "ripristino-non-concluso-file", "un file");

    auto* w = Keep(new BACK2);
    w->show();
    auto* list = w->findChild<QListWidget*>("List1");
    auto* remove = w->findChild<QPushButton*>("Command4");
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(remove->isVisible());
    auto listed = [list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    };
    EXPECT_EQ(listed(), QStringList({older, newer}));

    list->setCurrentRow(1);
    messages.Clear();
    messages.Answer(MsgNo);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "La cartella " + folder + newer +
                                        " sarà eliminata con tutti i file che contiene, che non potranno più essere "
                                        "recuperati. Confermare l'operazione?");
    EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
    EXPECT_TRUE(QFileInfo::exists(folder + newer));

    list->setCurrentRow(1);
    messages.Clear();
    messages.Answer(MsgYes);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(messages.Count(), 1) << messages.Texts().join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + newer));
    EXPECT_EQ(FileBytes(folder + older + "/vecchi/2017ABpc.ISD"), "vecchio");
    EXPECT_EQ(listed(), QStringList{older});

    // Not while a restore runs on another workstation; no other name taken.
    {
        RestoreRunLock running;
        ASSERT_TRUE(running.granted());
        auto other = testsupport::Workstation::Fork([older] {
            return RemoveSetAsideRestoreFolder(older) ==
                           "Su un'altra postazione è in corso un ripristino degli archivi: riprovare al suo termine."
                       ? 0
                       : 1;
        });
        EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    }
    EXPECT_FALSE(RemoveSetAsideRestoreFolder("ripristino-in-corso").isEmpty());
    EXPECT_FALSE(RemoveSetAsideRestoreFolder("ripristino-non-concluso-collegamento").isEmpty());
    EXPECT_EQ(FileBytes(elsewhere + "da-non-toccare"), "resta");
    EXPECT_TRUE(QFileInfo::exists(folder + older));

    // The last one removed, the list goes and the window gives back its
    // room: no rows spread over the empty height.
    const int tall = w->window()->height();
    list->setCurrentRow(0);
    messages.Clear();
    messages.Answer(MsgYes);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(folder + older));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(remove->isVisible());
    EXPECT_LT(w->window()->height(), tall);
    EXPECT_LE(w->height(), w->sizeHint().height());
}

// A restore that stops short: undone whole, the company opens again on the
// archives of before; left half done (its journal standing, an old file
// unable to come back), the company is not opened on it, and the company
// choice follows.
TEST_F(RestoreOutcomeTest, ARestoreLeftHalfDoneLeavesTheCompanyClosed)
{
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    AccountRecord later;
    later.AccountName = "Dopo il backup";
    ASSERT_EQ(VmxPut(HandlePc, "00099", later, VmxMode::Store), 0);
    ASSERT_EQ(EnterCompany("AB", "2017"), QString());

    // Each case changes, at a move of the restore, the first file that
    // stands where `where` says: a staged copy before it moves in (the
    // restore is undone whole), or a file moved in (its old file cannot come
    // back over it).
    struct Case {
        const char* what;
        bool movedIn;
    };
    for (const Case& c : {Case{"a staged copy changed", false}, Case{"a file moved in changed", true}}) {
        SCOPED_TRACE(c.what);
        choices = 0;
        QString changed;
        SetFileStepHook([&](const char* step) {
            if (!changed.isEmpty() || std::strcmp(step, "rename") != 0) return;
            RestoreJournalContent j;
            if (!ParseRestoreJournal(FileBytes(RestoreJournalPath()), j)) return;
            if (j.phase != (c.movedIn ? kRestoreMoveIn : kRestoreMoveAside)) return;
            for (const QString& n : j.names) {
                const QString at = (c.movedIn ? folder : RestoreStagingFolder()) + n;
                if (QFileInfo::exists(at) && (!c.movedIn || !QFileInfo::exists(RestoreStagingFolder() + n))) {
                    QFile f(at);
                    if (f.open(QIODevice::ReadWrite)) f.write("cambiato");
                    changed = n;
                    return;
                }
            }
        });
        RunWindow(zip);
        SetFileStepHook({});
        ASSERT_FALSE(changed.isEmpty());
        const QString told = messages.Texts().join(" | ");
        EXPECT_TRUE(told.contains("Il ripristino non è stato effettuato  2: il file " + folder + changed))
            << told.toStdString();
        if (!c.movedIn) {
            EXPECT_TRUE(told.endsWith("Gli archivi sono quelli di prima del ripristino.")) << told.toStdString();
            EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
            ExpectStandingArchivesOpen();
            EXPECT_EQ(EnteredCompanyCode(), "AB");
            EXPECT_EQ(choices, 0);
            continue;
        }
        EXPECT_TRUE(told.endsWith("Gli archivi di prima del ripristino non sono ancora tutti al loro posto: lo "
                                  "saranno alla prossima scelta dell'azienda. L'azienda è stata chiusa: sceglierla "
                                  "di nuovo."))
            << told.toStdString();
        EXPECT_TRUE(QFileInfo::exists(RestoreJournalPath()));
        for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) EXPECT_EQ(h, 0);
        VmxArchiveInfo info;
        EXPECT_EQ(VmxInfo(HandleDataz, info), 0);
        EXPECT_EQ(EnteredCompanyCode(), "");
        EXPECT_EQ(choices, 1);
    }
}

}  // namespace
