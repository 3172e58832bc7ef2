// BACK1: the zip of a company's year or of every archive, the date file, the
// log, and a failed backup that leaves nothing half-written.
#include "maintenance_fixture.h"
#include "spawned_workstation.h"

#include "admin/Backup.h"
#include "admin/BackupWindow.h"
#include "archive/FileSteps.h"
#include "common/StayAlive.h"
#include "engine_count_followed.h"
#include "event_loop_gaps.h"
#include "full_disk.h"
#include "platform/DeflateLibrary.h"
#include "test_watchdog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <functional>
#include <mutex>

using namespace maint;

namespace {

class BackupTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-backup-out"));
        // Files of the year that are no archives, and neighbours that must
        // stay out of a per-company backup.
        QFile log(folder + QStringLiteral("2017AB--.isx"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("---------------\r\n");
        log.close();
        CreateCompanyYear(QStringLiteral("AB"), QStringLiteral("2016"), false);
        other = AddCompany(QStringLiteral("Rossi srl"), QStringLiteral("2017"));
        QFile journal(folder + QStringLiteral("2017ABpc.ISD-journal"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.close();
        messages.Clear();
    }

    BACK1* OpenWindow()
    {
        auto* w = Keep(new BACK1);
        w->show();
        EXPECT_TRUE(w->EnterFolder(out));
        return w;
    }

    QString out;
    QString other;
};

TEST_F(BackupTest, CompanyYearBackupHoldsExactlyItsArchivesAndIsLogged)
{
    BACK1* w = OpenWindow();
    EXPECT_EQ(w->findChild<QComboBox*>("Combo1")->currentText(), "Azienda di prova");
    EXPECT_EQ(w->findChild<QComboBox*>("Combo2")->currentText(), "2017");
    auto* text1 = w->findChild<QLineEdit*>("Text1");
    EXPECT_EQ(text1->text(), "Backup archivi Azienda di prova 2017");

    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    EXPECT_EQ(messages.Last().style, 64);

    bool ok = false;
    const QStringList members = ZipMembers(out + "Backup archivi Azienda di prova 2017.zip", &ok);
    EXPECT_TRUE(ok);
    QStringList expected;
    for (const char* s : kYearSuffixes)
        for (const char* e : kExtensions) expected << QStringLiteral("2017AB") + s + e;
    for (const char* s : {"ba", "fx"})
        for (const char* e : kExtensions) expected << QStringLiteral("AB") + s + e;
    expected << "2017AB--.isx";
    expected.sort();
    EXPECT_EQ(members, expected);  // no ssmod, no 2016, no other company, no registry, no journal
    EXPECT_FALSE(QFileInfo::exists(out + "Backup archivi Azienda di prova 2017.zip.part"));

    EXPECT_EQ(LogEntriesContaining("Effettuato backup Azienda di prova"), 1);
    EXPECT_EQ(FileBytes(folder + "2017ABBK.DAT"), QByteArray("15/03/2017\r\n"));
    ExpectStandingArchivesOpen();
    EXPECT_TRUE(w->isVisible());
    delete w;
}

TEST_F(BackupTest, BackupOfAnotherCompanyStillDatesTheCurrentOne)
{
    BACK1* w = OpenWindow();
    auto* combo1 = w->findChild<QComboBox*>("Combo1");
    combo1->setCurrentIndex(combo1->findText("Rossi srl"));
    w->CompanyChosen();
    auto* combo2 = w->findChild<QComboBox*>("Combo2");
    EXPECT_EQ(combo2->count(), 1);
    combo2->setCurrentIndex(0);
    w->YearChosen();
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "Backup archivi Rossi srl 2017");
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    const QStringList members = ZipMembers(out + "Backup archivi Rossi srl 2017.zip");
    EXPECT_EQ(members.size(), 15 * 3 + 2 * 3);
    for (const QString& m : members) EXPECT_TRUE(m.startsWith("2017" + other) || m.startsWith(other)) << m.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "2017ABBK.DAT"));
    EXPECT_FALSE(QFileInfo::exists(folder + "2017" + other + "BK.DAT"));
    delete w;
}

TEST_F(BackupTest, AllArchivesBackupHoldsEveryArchiveFileOfTheFolder)
{
    BACK1* w = OpenWindow();
    auto* check3 = w->findChild<QCheckBox*>("Check3");
    QTest::mouseClick(check3, Qt::LeftButton);
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "Backup archivi directory Zundo");
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    bool ok = false;
    const QStringList members = ZipMembers(out + "Backup archivi directory Zundo.zip", &ok);
    EXPECT_TRUE(ok);
    QStringList expected;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (WildcardMatch("*.IS?", name)) expected << name;
    expected.sort();
    EXPECT_EQ(members, expected);
    for (const char* must : {"dataz.ISD", "civa.ISD", "2016ABpc.ISD", "ABssmod.ISD"})
        EXPECT_TRUE(members.contains(QLatin1String(must))) << must;
    EXPECT_TRUE(members.contains("2017AB--.isx"));  // "IS?" takes the logs too, as it always did
    EXPECT_FALSE(members.contains("2017ABpc.ISD-journal"));

    QTest::mouseClick(check3, Qt::LeftButton);
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "Backup Azienda di prova 2017");
    delete w;
}

TEST_F(BackupTest, TheLongestNameTheFileSystemHoldsIsTaken)
{
    BACK1* w = OpenWindow();
    const QString name(kBackupNameMaxBytes, 'a');
    w->findChild<QLineEdit*>("Text1")->setText(name);
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    bool ok = false;
    EXPECT_FALSE(ZipMembers(out + name + ".zip", &ok).isEmpty());
    EXPECT_TRUE(ok);
    delete w;
}

TEST_F(BackupTest, RefusedInputsWriteNothing)
{
    BACK1* w = OpenWindow();
    auto* text1 = w->findChild<QLineEdit*>("Text1");
    struct Case {
        const char* name;
        bool messageShown;
    };
    for (const Case& c : {Case{"", false}, Case{"a.b", true}, Case{"a/b", true}, Case{"a|b", true},
                          Case{"a\"b", true}, Case{"a*b", true}}) {
        messages.Clear();
        beeps = 0;
        text1->setText(QString::fromUtf8(c.name));
        w->RunBackup();
        EXPECT_EQ(beeps, 1) << c.name;
        EXPECT_EQ(messages.Count(), c.messageShown ? 1 : 0) << c.name;
        if (c.messageShown)
            EXPECT_EQ(messages.Last().text,
                      "Nel nome del file di backup non è possibile utilizzare i seguenti caratteri:  . * ? < > / | \"");
    }
    // A name the file system cannot hold says so; the longest it holds is
    // taken (one accented letter takes two of its bytes).
    const QString tooLong =
        "Il nome del file di backup è troppo lungo: al massimo 234 caratteri (una lettera accentata ne conta due).";
    for (const QString& name : {QString(300, 'a'), QString(120, QChar(0xE8))}) {
        messages.Clear();
        text1->setText(name);
        w->RunBackup();
        EXPECT_EQ(messages.Texts(), QStringList{tooLong}) << name.size();
    }
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    // No year: a beep and nothing else.
    auto* combo2 = w->findChild<QComboBox*>("Combo2");
    combo2->setCurrentIndex(-1);
    text1->setText("valido");
    messages.Clear();
    beeps = 0;
    w->RunBackup();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    ExpectStandingArchivesOpen();
    delete w;
}

// The name proposed for a company whose name holds characters a backup file
// name may not hold passes the window's own check, and the backup runs
// under it; other names are proposed as they always were.
TEST_F(BackupTest, NameProposedForAnyCompanyIsTakenByOk)
{
    const struct {
        const char* company;
        const char* proposed;    // "Backup archivi " & company & " " & year, cleared
        const char* unticked;    // after ticking and unticking Check3
    } cases[] = {
        {"Rossi S.r.l.", "Backup archivi Rossi Srl 2017", "Backup Rossi Srl 2017"},
        {"Bianchi & Figli s/n", "Backup archivi Bianchi & Figli s-n 2017", "Backup Bianchi & Figli s-n 2017"},
        {"\"Il Sole\" S.a.s.", "Backup archivi Il Sole Sas 2017", "Backup Il Sole Sas 2017"},
        {"Verdi*Neri? <Nord>|Sud", "Backup archivi VerdiNeri Nord-Sud 2017", "Backup VerdiNeri Nord-Sud 2017"},
        {"Studio C:\\Conti àè", "Backup archivi Studio C:\\Conti àè 2017", "Backup Studio C:\\Conti àè 2017"},
        {"Rossi srl", "Backup archivi Rossi srl 2017", "Backup Rossi srl 2017"},
    };
    for (const auto& c : cases) {
        const QString company = QString::fromUtf8(c.company);
        SCOPED_TRACE(c.company);
        const QString code = company == "Rossi srl" ? other : AddCompany(company, QStringLiteral("2017"));
        BACK1* w = OpenWindow();
        auto* combo1 = w->findChild<QComboBox*>("Combo1");
        auto* combo2 = w->findChild<QComboBox*>("Combo2");
        auto* text1 = w->findChild<QLineEdit*>("Text1");
        auto* check3 = w->findChild<QCheckBox*>("Check3");
        ASSERT_GE(combo1->findText(company), 0);
        combo1->setCurrentIndex(combo1->findText(company));
        w->CompanyChosen();
        ASSERT_EQ(combo2->count(), 1);
        combo2->setCurrentIndex(0);
        w->YearChosen();
        EXPECT_EQ(text1->text(), QString::fromUtf8(c.proposed));
        EXPECT_FALSE(BackupNameHasForbiddenCharacters(text1->text()));
        QTest::mouseClick(check3, Qt::LeftButton);
        QTest::mouseClick(check3, Qt::LeftButton);
        EXPECT_EQ(text1->text(), QString::fromUtf8(c.unticked));
        EXPECT_FALSE(BackupNameHasForbiddenCharacters(text1->text()));

        messages.Clear();
        w->YearChosen();
        QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
        ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
        bool ok = false;
        const QStringList members = ZipMembers(out + QString::fromUtf8(c.proposed) + ".zip", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(members.size(), 15 * 3 + 2 * 3);
        for (const QString& m : members)
            EXPECT_TRUE(m.startsWith("2017" + code) || m.startsWith(code)) << m.toStdString();
        EXPECT_EQ(LogEntriesContaining("Effettuato backup " + company), 1);
        delete w;
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), std::size(cases));
}

TEST_F(BackupTest, ZipFailingHalfWayKeepsThePreviousBackup)
{
    const QString zip = out + "b.zip";
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", false));
    // Its bar, within a window kept alive: the snapshot, then the zip, never back, to the end.
    std::vector<int> percents;
    {
        AliveWhileWorking alive;
        ASSERT_EQ(WriteBackupZip(zip, files, [&](int p) { percents.push_back(p); }), 0);
    }
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    const QByteArray previous = FileBytes(zip);
    // A file that is read while the zip is written goes away meanwhile.
    const QString victim = folder + "2017AB--.isx";
    ASSERT_TRUE(files.contains("2017AB--.isx"));
    const int result = WriteBackupZip(zip, files, [&](int) { QFile::remove(victim); });
    EXPECT_NE(result, 0);
    EXPECT_EQ(FileBytes(zip), previous);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"b.zip"});
}

// A company of a busy shop's size (its documents archive a quarter of a
// gigabyte, which compresses well): the zip is written, read back and
// flushed with the window turning its event loop throughout, its bar moving
// with the bytes compressed, followed in twentieths of their count.
TEST_F(BackupTest, TheWindowStaysDrawnThroughTheZipOfALargeCompany)
{
    testsupport::AllowTestTime(std::chrono::minutes(5));
    FillDocuments(15000);
    const qint64 archiveBytes = QFileInfo(YearFile("AB", "2017", "xx") + ".ISD").size();
    ASSERT_GT(archiveBytes, 200LL * 1024 * 1024);
    BACK1* w = OpenWindow();
    auto* bar = w->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    std::atomic<int> shown{-1};
    testsupport::EventLoopGaps gaps([&] { shown = bar->value(); });
    {
        // The bar follows the compression's own count (the bytes read and
        // compressed), in twentieths, whatever the machine's speed.
        testsupport::EngineCountFollowed follow([](long long) { return true; }, [](long long total) { return total; },
                                                shown, 10, [](auto hook) {
                                                    if (hook) SetBackupCompressionHook(std::move(hook));
                                                    else SetBackupCompressionHook(nullptr);
                                                });
        gaps.Measure([&] { QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton); });
        EXPECT_TRUE(follow.seen) << "the compression counted no work";
        EXPECT_EQ(follow.reached, follow.kSteps - 1)
            << "the count reached " << follow.reached << " twentieths one by one (" << follow.skipped << " in a jump)";
        EXPECT_EQ(follow.moved, follow.reached)
            << "the bar took a value of its own at " << follow.moved << " of the " << follow.reached
            << " twentieths of the bytes compressed";
        for (int value : follow.bars) EXPECT_LT(value, 80);  // short of the compression's end
    }

    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the backup";
    RecordProperty("longest_gap_ms", int(gaps.LongestMs()));
    RecordProperty("backup_ms", int(gaps.TotalMs()));
    RecordProperty("archive_mb", int(archiveBytes / (1024 * 1024)));
    EXPECT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    bool ok = false;
    EXPECT_TRUE(ZipMembers(out + "Backup archivi Azienda di prova 2017.zip", &ok).contains("2017ABxx.ISD"));
    EXPECT_TRUE(ok);
}

// The check of the archives' copies runs beside their compression: the
// bar goes by the bytes both went through. Followed in twentieths of the
// check's count (engine_count_followed.h), the bar moves at each, and stays
// short of the compression's end until the check has ended, whichever of the
// two ends first.
TEST_F(BackupTest, BarFollowsTheCheckOfTheCopies)
{
    testsupport::AllowTestTime(std::chrono::minutes(3));
    FillDocuments(5000);
    const qint64 archiveBytes = QFileInfo(YearFile("AB", "2017", "xx") + ".ISD").size();
    BACK1* w = OpenWindow();
    auto* bar = w->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    std::atomic<int> shown{-1};
    testsupport::EventLoopGaps gaps([&] { shown = bar->value(); });
    constexpr int kCompressionEnds = 80;  // the bar at the end of the compression and the check
    // Where a long gap fell, told by the backup's own steps.
    std::string steps;
    std::mutex stepsMutex;
    SetFileStepHook([&](const char* step) {
        std::lock_guard lock(stepsMutex);
        steps += std::string(step) + " " + std::to_string(gaps.TotalMs()) + " ms, ";
    });
    {
        // The check counts the bytes of the copies (the snapshot counts
        // their pages, thousands of times fewer).
        testsupport::EngineCountFollowed follow([&](long long total) { return total >= archiveBytes; },
                                                [](long long total) { return total; }, shown, 10);
        gaps.Measure([&] { QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton); });
        EXPECT_TRUE(follow.seen) << "the check counted no work";
        EXPECT_EQ(follow.reached, follow.kSteps - 1)
            << "the count reached " << follow.reached << " twentieths one by one (" << follow.skipped << " in a jump)";
        EXPECT_EQ(follow.moved, follow.reached)
            << "the bar moved at " << follow.moved << " of the " << follow.reached << " twentieths";
        for (int value : follow.bars) EXPECT_LT(value, kCompressionEnds);
    }
    SetFileStepHook({});
    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms from " << gaps.LongestFromMs() << " ms on; the backup's steps began at "
                                      << steps;
    EXPECT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
}

// A volume mounted under a long path (a desktop's share, a disk's label)
// is offered among the drives without widening the window past the screen.
TEST_F(BackupTest, AVolumeUnderALongPathLeavesTheWindowAsWide)
{
    const int width = OpenWindow()->sizeHint().width();
    auto* w = Keep(new BACK1);
    auto* drives = w->findChild<QComboBox*>("Drive1");
    const QString mounted = "/run/user/1000/gvfs/smb-share:server=server-ufficio.studio.local,share=contabilita-"
                            "clienti-archivi-zundo";
    drives->addItem(mounted, mounted);
    w->show();
    EXPECT_EQ(w->sizeHint().width(), width);
}

// A zip the restore would refuse is no backup: the window names what is
// missing, and the backup of the same name made before stays as it was.
TEST_F(BackupTest, AZipTheRestoreWouldRefuseIsAnErrorNamingWhatIsMissing)
{
    BACK1* w = OpenWindow();
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    const QString zip = out + "Backup archivi Azienda di prova 2017.zip";
    const QByteArray previous = FileBytes(zip);
    QFile::remove(folder + "2017ABBK.DAT");
    const int logged = LogEntriesContaining("Effettuato backup");

    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        const char* message;
    };
    const QString si = folder + "2017ABsi.ISD",
                  siAside = QString::fromStdString(testsupport::FreshFolder("adminB-backup-aside")) + "si.ISD";
    // An archive copied in under another case, its three files.
    auto twins = [&](bool make) {
        for (const char* e : {"ISD", "ISM", "ISF"}) {
            const QString twin = folder + "2017abpc." + e;
            ASSERT_TRUE(make ? QFile::copy(folder + "2017ABpc." + e, twin) : QFile::remove(twin)) << e;
        }
    };
    const Case cases[] = {
        {"an archive of the year missing", [&] { ASSERT_TRUE(QFile::rename(si, siAside)); },
         [&] { ASSERT_TRUE(QFile::rename(siAside, si)); },
         "Il backup non è stato effettuato: nella cartella dei dati mancano gli archivi: 2017ABsi. Senza di essi il "
         "file di backup non potrebbe essere ripristinato."},
        {"one file twice in another case", [&] { twins(true); }, [&] { twins(false); },
         "Il backup non è stato effettuato: la cartella dei dati contiene due volte il file 2017ABpc.ISD (scritto "
         "con maiuscole e minuscole diverse) e il file di backup non potrebbe essere ripristinato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        for (const bool wholeFolder : {false, true}) {
            w->findChild<QCheckBox*>("Check3")->setChecked(wholeFolder);
            w->findChild<QLineEdit*>("Text1")->setText("Backup archivi Azienda di prova 2017");
            messages.Clear();
            w->RunBackup();
            EXPECT_EQ(messages.Texts().join('\n').toStdString(), c.message);
            EXPECT_EQ(messages.Last().style, 48);
            EXPECT_EQ(FileBytes(zip), previous);
            EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"Backup archivi Azienda di prova 2017.zip"});
            EXPECT_FALSE(QFileInfo::exists(folder + "2017ABBK.DAT"));
            EXPECT_EQ(LogEntriesContaining("Effettuato backup"), logged);
            ExpectStandingArchivesOpen();
        }
        c.mend();
    }
    w->findChild<QCheckBox*>("Check3")->setChecked(false);
    messages.Clear();
    w->RunBackup();
    EXPECT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
}

TEST_F(BackupTest, FailedBackupWritesNoDateAndNoLog)
{
    BACK1* w = OpenWindow();
    ASSERT_TRUE(QDir(out).removeRecursively());  // the chosen folder is gone
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Il backup non è stato effettuato"});
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_FALSE(QFileInfo::exists(folder + "2017ABBK.DAT"));
    EXPECT_EQ(LogEntriesContaining("Effettuato backup"), 0);
    ExpectStandingArchivesOpen();
    EXPECT_TRUE(w->isVisible());
}

// libdeflate is loaded at the first backup. Where it cannot be loaded, the
// backup is refused naming why: no zip, no date, no log line, and nothing
// crashes. In a process of its own (a death test re-executes the test
// program), since a process loads the library at most once.
TEST_F(BackupTest, WithoutItsCompressionLibraryTheBackupIsRefusedNamingWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* missing = "libdeflate-assente.so.0";
            SetDeflateLibraryFile(missing);
            BACK1* w = OpenWindow();
            w->RunBackup();
            const QStringList texts = messages.Texts();
            const QString told = texts.size() == 1 ? texts.front() : texts.join('\n');
            const bool refused = told.startsWith("La compressione dei file non è disponibile (") &&
                                 told.contains(QLatin1String(missing)) &&
                                 told.endsWith("). Il backup non è stato effettuato.");
            const bool nothing = QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty() &&
                                 !QFileInfo::exists(folder + "2017ABBK.DAT") &&
                                 LogEntriesContaining("Effettuato backup") == 0 && w->isVisible();
            std::fprintf(stderr, "refused %d nothing %d: %s\n", refused, nothing, told.toUtf8().constData());
            std::fflush(stderr);
            _exit(refused && nothing ? 0 : 1);
        },
        testing::ExitedWithCode(0), "refused 1 nothing 1");
}

TEST_F(BackupTest, FullDiskKeepsThePreviousBackupAndTheDateFile)
{
    BACK1* w = OpenWindow();
    w->RunBackup();
    ASSERT_EQ(messages.Texts(), QStringList{"Operazione effettuata"});
    ASSERT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
    // The window's backup starts threads (its compression, its check, the
    // work beside the window): it runs in this program started again
    // (spawned_workstation.h) from the child whose files cannot grow, which
    // it inherits; its messages come back through a file outside `out`.
    const QString answer = QString::fromStdString(testsupport::FreshFolder("adminB-backup-answer")) + "messages";
    const testsupport::FullDiskCase cases[] = {
        {"backup zip", out, 1000,
         [&] {
             auto child = admintest::StartWorkstation(folder, "backupwindow|" + out.toStdString() + "|" +
                                                                  answer.toStdString());
             const int code = testsupport::ExitCode(child.Wait());
             return QString::fromUtf8(FileBytes(answer)) + (code == 0 ? "" : "\nexit " + QString::number(code));
         },
         "DISCO PIENO\nIl backup non è stato effettuato"},
        {"date of the last backup", folder, 2, [] { return WriteBackupDateFile(); }},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
}

TEST(BackupRules, WildcardsAndZipNames)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    for (const Case& c : {Case{"2017AB??.*", "2017ABpc.ISD", true}, Case{"2017AB??.*", "2017ABBK.DAT", true},
                          Case{"2017AB??.*", "2017AB--.isx", true}, Case{"2017AB??.*", "2017ABtemppc.ISD", false},
                          Case{"AB??.*", "ABssmod.ISD", false}, Case{"AB??.*", "abfx.isd", true},
                          Case{"*.IS?", "dataz.ISM", true}, Case{"*.IS?", "2017ABpc.ISD-journal", false},
                          Case{"*.IS?", "2017AB--.isx", true}, Case{"*.IS?", "x.zip", false}})
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(BackupZipPath("/", "B"), "/B.zip");
    EXPECT_EQ(BackupZipPath("/home/x", "B c"), "/home/x/B c.zip");
    EXPECT_EQ(BackupZipPath("/home/x/", "B"), "/home/x/B.zip");
    EXPECT_FALSE(BackupNameHasForbiddenCharacters("C\\a: b"));
    for (const char* name : {"Backup archivi Azienda di prova 2017", "Backup archivi directory Zundo", "C\\a: b", ""})
        EXPECT_EQ(BackupNameWithoutForbiddenCharacters(QString::fromUtf8(name)), QString::fromUtf8(name));
    EXPECT_EQ(BackupNameWithoutForbiddenCharacters(".\"*?<>/|"), "--");
    EXPECT_EQ(WriteBackupZip("/nonexistent-folder/x.zip", {}), ZIP_ER_NOENT);
}

}  // namespace
