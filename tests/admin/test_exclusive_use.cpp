// The maintenance operations and another workstation on the same data
// folder: what replaces, deletes or copies into a company's files is refused
// while another workstation is in it, with one message and nothing changed,
// and runs once it has closed the company or died; what works inside the
// files the others hold (the installation's archives in the index rebuild,
// the backup) runs beside them, and they go on reading and writing the same
// files.
#include "maintenance_fixture.h"
#include "spawned_workstation.h"

#include "admin/ChartCopyWindow.h"
#include "admin/DeleteArchivesWindow.h"
#include "admin/DuplicateWindow.h"
#include "admin/IndexRebuild.h"
#include "admin/IndexRebuildWindow.h"
#include "admin/NewCompany.h"
#include "admin/NewCompanyWindow.h"
#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "archive/CompanyUse.h"
#include "archive/Counters.h"
#include "archive/RestoreJournal.h"
#include "message_probe.h"
#include "other_workstation.h"
#include "test_watchdog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace {

using namespace maint;
using namespace std::chrono_literals;
using testsupport::OtherWorkstation;

class ExclusiveUseTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-exclusive-out"));
        ASSERT_EQ(EnterInstallation(), QString());
        ASSERT_EQ(EnterCompany("AB", "2017"), QString());
    }
    void TearDown() override
    {
        LeaveCompany();
        LeaveInstallation();
        SetIndexRebuildTools({});
        MaintenanceTest::TearDown();
    }

    // Another workstation in `code`, `year`, forked while this program's
    // archives are closed, so that it holds none of this program's files.
    std::unique_ptr<OtherWorkstation> Other(const QString& code, const QString& year, std::function<bool()> step = {})
    {
        CloseStandingArchives(kBackupArchivePositions);
        auto other = std::make_unique<OtherWorkstation>(code, year, std::move(step));
        OpenStandingArchives(kBackupArchivePositions);
        EXPECT_TRUE(other->entered());
        return other;
    }

    // The data files and their bytes (the lock files, which only carry
    // locks, left out).
    std::map<QString, QByteArray> FolderBytes() const
    {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(QLatin1String(".lck"))) bytes[name] = FileBytes(folder + name);
        return bytes;
    }

    static ino_t Inode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // The files of the data folder this program holds open though they were
    // deleted or renamed over.
    std::vector<std::string> OwnDeletedFilesHeld() const
    {
        std::vector<std::string> held;
        const std::string dir = QDir(folder).absolutePath().toStdString();
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files)) {
            char target[4096];
            const ssize_t n = ::readlink(fd.absoluteFilePath().toLocal8Bit().constData(), target, sizeof target - 1);
            if (n <= 0) continue;
            const std::string link(target, static_cast<std::size_t>(n));
            if (link.rfind(dir, 0) == 0 && link.find(" (deleted)") != std::string::npos) held.push_back(link);
        }
        return held;
    }

    // A next number of the counter "conto", as every registration takes it.
    static int TakeNumber()
    {
        std::int32_t value = 0;
        return TakeCounterNumber("conto", 1, 1, value) ? value : -1;
    }

public:
    // What the table of operations reaches.
    using MaintenanceTest::folder;
    using MaintenanceTest::Keep;
    using MaintenanceTest::messages;
    using MaintenanceTest::YearFile;
    QString AddCompanyYear(const QString& name, const QString& year) { return AddCompany(name, year); }
    QString out;
};

// One operation driven through its window, against a workstation in `scope`.
struct Operation {
    const char* name;
    // Prepares a run; answers the scope the other workstation sits in.
    std::function<CompanyUseScope(ExclusiveUseTest&)> prepare;
    std::function<void(ExclusiveUseTest&)> run;
    // True when the operation took effect.
    std::function<bool(ExclusiveUseTest&)> done;
    // The scope the refusal names (the other's own, or every year of its company).
    bool wholeCompany;
};

}  // namespace

namespace {

QString CodeOf(const QString& name)
{
    QString code;
    FindCompanyByName(name, code);
    ReadCurrentCompanyAgain();
    return code;
}

QString NextFreeCode()
{
    int count = 0;
    const QString code = FindFreeCompanyCode(count);
    ReadCurrentCompanyAgain();
    return code;
}

int g_run = 0;  // names made unique across runs

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> table = {
        {"index rebuild",
         [](ExclusiveUseTest&) { return CompanyUseScope{"AB", "2017"}; },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new VALL2);
             w->show();
             w->RunRebuild();
         },
         [](ExclusiveUseTest& t) {
             return t.messages.Contains(
                 "La ricostruzione degli indici è stata effettuata");
         },
         false},
        {"restore",
         [](ExclusiveUseTest& t) {
             auto& f = t;
             EXPECT_EQ(WriteBackupZip(f.out + "b.zip", SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
             // Another year of the company: its own archives come back too.
             return CompanyUseScope{"AB", "2016"};
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new BACK2);
             w->show();
             w->findChild<QLineEdit*>("Text1")->setText(f.out + "b.zip");
             w->findChild<QCheckBox*>("Check1")->setChecked(false);
             f.messages.Answer(MsgYes);
             QTest::mouseClick(w->findChild<QPushButton*>("command2"), Qt::LeftButton);
         },
         [](ExclusiveUseTest& t) {
             return t.messages.Contains("Ripristino effettuato");
         },
         true},
        {"archive deletion",
         [](ExclusiveUseTest& t) {
             auto& f = t;
             const QString code = f.AddCompanyYear(QStringLiteral("Da cancellare %1").arg(++g_run), "2017");
             return CompanyUseScope{code, "2017"};
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new cancella);
             w->show();
             auto* combo1 = w->findChild<QComboBox*>("Combo1");
             combo1->setCurrentIndex(combo1->findText(QStringLiteral("Da cancellare %1").arg(g_run)));
             w->CompanyChosen();
             w->findChild<QComboBox*>("Combo2")->setEditText("2017");
             f.messages.Answer({MsgYes, MsgYes});
             QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             return CodeOf(QStringLiteral("Da cancellare %1").arg(g_run)).isEmpty();
         },
         true},
        {"duplication",
         [](ExclusiveUseTest&) {
             ++g_run;
             // A workstation left in the code the duplicate is given.
             return CompanyUseScope{NextFreeCode(), "2017"};
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new DUPLICA);
             w->show();
             w->findChild<QLineEdit*>("Text1")->setText(QStringLiteral("Copia %1").arg(g_run));
             f.messages.Answer(MsgYes);
             QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             const QString code = CodeOf(QStringLiteral("Copia %1").arg(g_run));
             return !code.isEmpty() && DumpArchive(f.YearFile(code, "2017", "pc")).size() == 12u;
         },
         true},
        {"new company",
         [](ExclusiveUseTest&) {
             ++g_run;
             return CompanyUseScope{NextFreeCode(), "2020"};
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new APRIAZ);
             w->show();
             w->findChild<QLineEdit*>("Text1")->setText(QStringLiteral("Nuova %1").arg(g_run));
             w->findChild<QLineEdit*>("text5")->setText("2017");
             QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             const QString code = CodeOf(QStringLiteral("Nuova %1").arg(g_run));
             return !code.isEmpty() && QFileInfo::exists(f.YearFile(code, "2017", "pc") + ".ISD");
         },
         true},
        {"chart copy",
         [](ExclusiveUseTest& t) {
             auto& f = t;
             const QString code = f.AddCompanyYear(QStringLiteral("Destinazione %1").arg(++g_run), "2017");
             return CompanyUseScope{code, "2017"};
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             auto* w = f.Keep(new copiapc);
             w->show();
             auto* companies = w->findChild<QComboBox*>("Combo1");
             companies->setCurrentIndex(companies->findText(QStringLiteral("Destinazione %1").arg(g_run)));
             w->aggiornaAnni();
             auto* years = w->findChild<QComboBox*>("Combo2");
             years->setCurrentIndex(years->findText("2017"));
             QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
         },
         [](ExclusiveUseTest& t) {
             auto& f = t;
             const QString code = CodeOf(QStringLiteral("Destinazione %1").arg(g_run));
             return DumpArchive(f.YearFile(code, "2017", "ma")).size() == 8u;
         },
         false},
    };
    return table;
}

}  // namespace

TEST_F(ExclusiveUseTest, EachOperationIsRefusedWhileAnotherWorkstationIsInAndRunsOnceItLeftOrDied)
{
    testsupport::AllowTestTime(std::chrono::minutes(5));
    for (const Operation& op : Operations()) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + (killed ? ", the other killed" : ", the other closed"));
            const CompanyUseScope scope = op.prepare(*this);
            auto other = Other(scope.code, scope.year);
            ASSERT_TRUE(other->entered());
            const auto before = FolderBytes();
            const ino_t pcBefore = Inode(YearFile("AB", "2017", "pc") + ".ISD");
            messages.Clear();
            op.run(*this);

            // One message, naming why; nothing changed, the window stays.
            ASSERT_FALSE(messages.All().empty());
            const ScriptedMessages::Shown refusal = messages.Last();
            EXPECT_EQ(refusal.text, CompanyInUseMessage({scope.code, op.wholeCompany ? QString() : scope.year}, false));
            EXPECT_EQ(refusal.style, MsgWarning);
            EXPECT_EQ(refusal.title, "Attenzione");
            for (const QString& text : messages.Texts()) {
                EXPECT_FALSE(text.contains("ERRORE", Qt::CaseInsensitive)) << text.toStdString();
                EXPECT_FALSE(text.contains("non è stato")) << text.toStdString();
            }
            EXPECT_EQ(beeps, 0);
            EXPECT_TRUE(FolderBytes() == before);
            EXPECT_EQ(Inode(YearFile("AB", "2017", "pc") + ".ISD"), pcBefore);
            EXPECT_FALSE(op.done(*this));
            ASSERT_FALSE(windows.empty());
            EXPECT_TRUE(windows.back() && windows.back()->isVisible());
            EXPECT_TRUE(other->DeletedFilesHeld().empty());
            delete windows.back().data();

            // Gone from the company, the operation runs.
            if (killed) other->Kill();
            else EXPECT_EQ(other->Leave(), 0);
            messages.Clear();
            op.run(*this);
            EXPECT_TRUE(op.done(*this)) << messages.Texts().join(" | ").toStdString();
            beeps = 0;
            ExpectStandingArchivesOpen();
        }
    }
}

// Once its work is done, an operation lets the others in before its final
// message: another workstation may enter the company while the operator
// reads how it went.
TEST_F(ExclusiveUseTest, TheOthersMayEnterWhileTheFinalMessageIsShown)
{
    ASSERT_EQ(WriteBackupZip(out + "b.zip", SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    struct Run {
        const char* name;
        const char* message;
        std::function<void()> run;
    };
    const Run runs[] = {
        {"index rebuild", "La ricostruzione degli indici è stata effettuata",
         [this] {
             auto* w = Keep(new VALL2);
             w->show();
             w->RunRebuild();
         }},
        {"restore", "Ripristino effettuato",
         [this] {
             auto* w = Keep(new BACK2);
             w->show();
             w->findChild<QLineEdit*>("Text1")->setText(out + "b.zip");
             w->findChild<QCheckBox*>("Check1")->setChecked(false);
             messages.Answer(MsgYes);
             QTest::mouseClick(w->findChild<QPushButton*>("command2"), Qt::LeftButton);
         }},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        messages.Clear();
        std::optional<bool> mayEnter;
        {
            testsupport::MessageProbe probe([&](const QString& text, int) {
                if (text == QString::fromUtf8(r.message)) mayEnter = testsupport::AnotherMayEnter("AB", "2017");
            });
            r.run();
        }
        ASSERT_TRUE(mayEnter.has_value()) << messages.Texts().join(" | ").toStdString();
        EXPECT_TRUE(*mayEnter);
        ExpectStandingArchivesOpen();
    }
}

TEST_F(ExclusiveUseTest, TheRebuildWorksInsideTheInstallationArchivesAnotherCompanyUses)
{
    // The other workstation is in another company, and writes the VAT codes
    // and reads what this one wrote there.
    const QString code = AddCompany("Altra azienda", "2017");
    int pokes = 0;
    auto other = Other(code, "2017", [&pokes] {
        // Kept open from the first poke on, as the program keeps it.
        static VmxHandle civa = 0;
        if (!civa && VmxOpen(EngineName(DataFolder + "civa"), 0, 3, civa, ArchivePassword) != VmxStat::Ok) return false;
        VatCodeRecord mine;
        mine.Description = "Altra " + std::to_string(++pokes);
        const bool wrote = VmxPut(civa, "A" + std::to_string(pokes), mine, VmxMode::Store) == VmxStat::Ok;
        // What this workstation wrote after the rebuild, from the second poke.
        bool read = true;
        if (pokes > 1) {
            std::string key = "Z1", key2, primary;
            VatCodeRecord theirs;
            read = VmxGet(civa, 0, VmxOp::Find, key, key2, primary, theirs) == VmxStat::Ok &&
                   theirs.Description == "Questa";
        }
        return wrote && read;
    });
    ASSERT_TRUE(other->Poke());
    const ino_t civaBefore = Inode(folder + "civa.ISD");

    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    EXPECT_TRUE(messages.Contains("La ricostruzione degli indici è stata effettuata")) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(Inode(folder + "civa.ISD"), civaBefore);  // rebuilt in place
    EXPECT_TRUE(other->DeletedFilesHeld().empty());

    VatCodeRecord ours;
    ours.Description = "Questa";
    ASSERT_EQ(VmxPut(HandleCiva, "Z1", ours, VmxMode::Store), 0);
    EXPECT_TRUE(other->Poke());
    std::string key = "A2", key2, primary;
    VatCodeRecord theirs;
    ASSERT_EQ(VmxGet(HandleCiva, 0, VmxOp::Find, key, key2, primary, theirs), 0);
    EXPECT_EQ(theirs.Description, "Altra 2");
    EXPECT_EQ(other->Leave(), 0);
}

TEST_F(ExclusiveUseTest, ASecondRebuildStartedWhileOneRunsIsToldWhyOnce)
{
    // The first rebuild, on another workstation (outside the company, as its
    // operator chose it), stops after its first archive until told to go on.
    const QString go = folder + "avanti";
    LeaveCompany();
    CloseStandingArchives(kBackupArchivePositions);
    // A rebuild beside its window starts threads: the workstation is this
    // program started again (spawned_workstation.h).
    auto first = admintest::StartWorkstation(folder, "rebuild|" + go.toStdString());
    ASSERT_TRUE(first.started());
    // This process keeps the year's archives closed while the first rebuild
    // runs: it could not put its compacted copies in place beside them.
    ASSERT_TRUE(first.WaitForMark('r', 60s));

    // This operator starts the rebuild too.
    messages.Clear();
    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    EXPECT_EQ(messages.Texts(), QStringList{CompanyInUseMessage({"AB", "2017"}, true)});
    // The operation running there is named.
    EXPECT_TRUE(messages.Last().text.contains("anno 2017 (ricostruzione indici) che ne richiede l'uso esclusivo"))
        << messages.Last().text.toStdString();
    EXPECT_EQ(messages.Last().title, "Attenzione");
    EXPECT_TRUE(w->isVisible());

    {
        QFile mark(go);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(testsupport::ExitCode(first.Wait(120s)), 0);
    OpenStandingArchives(kBackupArchivePositions);
    messages.Clear();
    w->RunRebuild();
    EXPECT_TRUE(messages.Contains("La ricostruzione degli indici è stata effettuata"));
}

TEST_F(ExclusiveUseTest, AfterARefusedAndAFinishedRestoreTwoWorkstationsTakeTwoNumbers)
{
    ASSERT_EQ(WriteBackupZip(out + "b.zip", SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    auto takes = [](const QString& file) {
        return [file] {
            QFile f(file);
            return f.open(QIODevice::Append) && f.write(QByteArray::number(TakeNumber()) + "\n") > 0;
        };
    };
    auto restore = [&] {
        auto* w = Keep(new BACK2);
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(out + "b.zip");
        w->findChild<QCheckBox*>("Check1")->setChecked(false);
        messages.Answer(MsgYes);
        QTest::mouseClick(w->findChild<QPushButton*>("command2"), Qt::LeftButton);
    };
    // Both take a number, one after the other, then compare with the counter.
    auto twoNumbers = [&](OtherWorkstation& other, const QString& file) {
        const int mine = TakeNumber();
        ASSERT_TRUE(other.Poke());
        const int theirs = QString::fromLatin1(FileBytes(file)).split('\n', Qt::SkipEmptyParts).last().toInt();
        EXPECT_GT(mine, 0);
        EXPECT_NE(mine, theirs);
        std::string key = "conto", key2, primary;
        CounterRecord counter;
        ASSERT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primary, counter), 0);
        EXPECT_EQ(counter.Value, std::max(mine, theirs));
    };

    {
        auto other = Other("AB", "2017", takes(folder + "numeri-1"));
        restore();
        EXPECT_EQ(messages.Last().text, CompanyInUseMessage({"AB", ""}, false));
        EXPECT_TRUE(other->DeletedFilesHeld().empty());
        twoNumbers(*other, folder + "numeri-1");
        EXPECT_EQ(other->Leave(), 0);
    }
    messages.Clear();
    restore();
    ASSERT_TRUE(messages.Contains("Ripristino effettuato")) << messages.Texts().join(" | ").toStdString();
    // This workstation's archives are the restored files.
    EXPECT_TRUE(OwnDeletedFilesHeld().empty());
    auto other = Other("AB", "2017", takes(folder + "numeri-2"));
    twoNumbers(*other, folder + "numeri-2");
    EXPECT_TRUE(other->DeletedFilesHeld().empty());
    EXPECT_EQ(other->Leave(), 0);
}

TEST_F(ExclusiveUseTest, AStartUpNeverSettlesTheRestoreOfAnotherWorkstation)
{
    // A restore on another workstation, between the unpacking and the end.
    const QString staged = RestoreStagingFolder() + "2017ABzz.ISD";
    auto settle = [] {
        auto child = testsupport::Workstation::Fork([] {
            LeaveCompany();
            using Outcome = RestoreSettling::Outcome;
            const Outcome outcome = FinishInterruptedRestore().outcome;
            return outcome == Outcome::None || outcome == Outcome::Undone ? 0 : 1;
        });
        return testsupport::ExitCode(child.Wait(60s));
    };
    {
        RestoreRunLock running;
        ASSERT_TRUE(running.granted());
        ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
        {
            QFile file(staged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(settle(), 0);
        EXPECT_TRUE(QFileInfo::exists(staged));  // its work stays
        // A second restore is refused at once.
        auto second = testsupport::Workstation::Fork([this] {
            LeaveCompany();
            QString why;
            return RestoreBackupZip(out + "b.zip", false, {}, &why) == kRestoreRefused &&
                           why.contains("in corso un ripristino")
                       ? 0
                       : 1;
        });
        EXPECT_EQ(testsupport::ExitCode(second.Wait(60s)), 0);
    }
    // The restore died with a journal: the next start settles it, but only
    // once nobody is in the companies it names.
    QFile journal(RestoreJournalPath());
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("ZUNDO RIPRISTINO 1\nfase=annulla\nnuovo=2017ABzz.ISD\nfine\n");
    journal.close();
    EXPECT_EQ(settle(), 1);  // this workstation is in AB
    EXPECT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    LeaveCompany();
    EXPECT_EQ(settle(), 0);
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
}

TEST_F(ExclusiveUseTest, TheBackupRunsBesideAWorkstationThatWrites)
{
    int written = 0;
    auto other = Other("AB", "2017", [&written] {
        AccountRecord a;
        a.AccountName = "Dall'altra " + std::to_string(++written);
        return VmxPut(HandlePc, QStringLiteral("%1").arg(800 + written, 5, 10, QLatin1Char('0')).toStdString(), a,
                      VmxMode::Store) == VmxStat::Ok;
    });
    ASSERT_TRUE(other->Poke());
    const QString zip = out + "accanto.zip";
    EXPECT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    EXPECT_TRUE(other->Poke());
    EXPECT_TRUE(ZipMembers(zip).contains("2017ABpc.ISD"));
    EXPECT_TRUE(other->DeletedFilesHeld().empty());
    // Both accounts the other wrote are read here.
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")).size(), 14u);
    EXPECT_EQ(other->Leave(), 0);
}
