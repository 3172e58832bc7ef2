// A data folder two users of one group share (a setgid folder of the
// group), on the local disk and through the tests' FUSE share: whatever one
// of them does, under umask 002 or 022, the other goes on registering.
// Every file and folder the program makes there is the group's to write
// whatever the umask; every file made in the place of another keeps that
// one's group and mode, and what cannot be kept is told naming the file.
// The users are children of the test (run as root) that take ids no
// account uses.
#include "maintenance_fixture.h"

#include "admin/Backup.h"
#include "admin/ArchiveSet.h"
#include "admin/Compaction.h"
#include "admin/Duplicate.h"
#include "admin/IndexRebuild.h"
#include "admin/NewYear.h"
#include "admin/Restore.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "archive/RestoreMessages.h"
#include "common/DataFolderDoor.h"
#include "fuse_share.h"
#include "isam/vmx_vfs.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"
#include "test_watchdog.h"

#include <QDirIterator>

#include <csignal>
#include <optional>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace maint;

namespace {

constexpr gid_t kGroup = 61000;
constexpr gid_t kOtherGroup = 61005;  // the first user's alone
constexpr uid_t kFirst = 61001;
constexpr uid_t kSecond = 61002;

// Starts `work` in a child as user `uid` of the group (the first user is
// also a member of kOtherGroup) with umask `mask`; the child ends with 125
// when it could not become that user.
testsupport::Workstation StartAsUser(uid_t uid, mode_t mask, const std::function<int()>& work)
{
    return testsupport::Workstation::Fork([=] {
        const gid_t groups[] = {kGroup, kOtherGroup};
        if (::setgroups(uid == kFirst ? 2 : 1, groups) != 0 || ::setgid(kGroup) != 0 || ::setuid(uid) != 0)
            return 125;
        ::umask(mask);
        return work();
    });
}

// The same, waited for: its exit code.
int AsUser(uid_t uid, mode_t mask, const std::function<int()>& work)
{
    return testsupport::ExitCode(StartAsUser(uid, mask, work).Wait());
}

struct FileState {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// Every file beneath `folder`, by its path relative to it.
std::map<QString, FileState> FilesOf(const QString& folder)
{
    std::map<QString, FileState> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            files[path.mid(folder.size())] = FileState{st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
    }
    return files;
}

// Where the data folder lives: on the local disk, or on the tests' FUSE
// share (reached by every user, each checked by the rights the folder gives).
enum class Place { Local, Share };

class GroupShareTest : public MaintenanceTest, public ::testing::WithParamInterface<Place> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "the users of the group need a test run as root";
        if (GetParam() == Place::Share) {
            share = std::make_unique<testsupport::FuseShare>("adminB-group-share", testsupport::ShareCache::Kept,
                                                             testsupport::ShareUsers::Everyone);
            if (!share->mounted()) GTEST_SKIP() << share->why();
        }
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-group-share-out"));
        zip = out + "ab.zip";
        ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
        ASSERT_EQ(SaveWholeFile(folder + "des.dat", "Descrizione\r\n"), QString());
        for (VmxHandle* h : {&HandleDataz, &HandleCiva, &HandleCt, &HandlePc, &HandlePr}) {
            VmxClose(*h);
            *h = 0;
        }
        // The folder as the first user left it with umask 002: the folder
        // the group's (setgid), each file the first user's, 0664.
        ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(zip).constData(), 0644), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        for (const auto& [name, state] : FilesOf(folder)) {
            const QByteArray path = QFile::encodeName(folder + name);
            ASSERT_EQ(::chown(path.constData(), kFirst, kGroup), 0) << name.toStdString();
            ASSERT_EQ(::chmod(path.constData(), 0664), 0) << name.toStdString();
        }
    }

    void TearDown() override
    {
        if (::geteuid() != 0 || (share && !share->mounted())) return;
        MaintenanceTest::TearDown();
        SetFileStepHook({});
        if (share) {
            QDir(folder).removeRecursively();
            share.reset();
        }
    }

    std::string FolderFor(const std::string& name) override
    {
        if (!share) return MaintenanceTest::FolderFor(name);
        std::string at = share->path();
        for (const char c : name) at += c == '/' ? '-' : c;
        at += '/';
        ::mkdir(at.c_str(), 0777);
        return at;
    }

    // The second user's registrations in the archives of company `code`,
    // year `year`, and a save of a table file: 0 when every one was
    // written, otherwise the number refused (each named on stderr).
    static int Registrations(const QString& code, const QString& year)
    {
        int refused = 0;
        const auto check = [&](VmxStatus s, const QString& what) {
            if (s == VmxStat::Ok) return;
            std::fprintf(stderr, "not written (%d): %s\n", int(s), qPrintable(what));
            ++refused;
        };
        const auto file = [&](const char* suffix) { return ArchiveFileNameFor(QLatin1String(suffix), year, code); };
        AccountRecord account;
        account.AccountName = "Cliente del secondo utente";
        account.AccountKind = "c";
        check(admintest::PutRecord(file("pc"), "00097", account), file("pc"));
        DocumentRecord document;
        document.AccountCode = "00097";
        check(admintest::PutRecord(file("xx"), "00000097", document), file("xx"));
        ArticleRecord article;
        article.Code = "ART97";
        check(admintest::PutRecord(file("ma"), article.Code, article), file("ma"));
        check(admintest::PutRecord(file("iv"), "00000097", SalesVatRecord{}), file("iv"));
        CounterRecord counter;
        counter.Value = 97;
        check(admintest::PutRecord(file("pr"), "secondo", counter), file("pr"));
        const QString saved = SaveWholeFile(DataFolder + "des.dat", "Descrizione del secondo utente\r\n");
        if (!saved.isEmpty()) {
            std::fprintf(stderr, "not saved: %s\n", qPrintable(saved));
            ++refused;
        }
        return refused;
    }

    // Every file that stood before keeps the group and the mode it had,
    // whoever made it again; every new one is the group's to read and
    // write, whatever the umask took from the others. So is every folder.
    void ExpectGroupAndModes(const std::map<QString, FileState>& before, mode_t mask)
    {
        for (const auto& [name, state] : FilesOf(folder)) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(state.group, kGroup);
            const auto earlier = before.find(name);
            if (earlier != before.end()) EXPECT_EQ(state.mode, earlier->second.mode);
            // The workstations' lock files carry only locks, which every
            // user must be able to take: open to everyone.
            else if (name.endsWith(".lck")) EXPECT_EQ(state.mode, 0666u);
            else EXPECT_EQ(state.mode, (0666 & ~mask) | 0060);
        }
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_gid, kGroup) << path.toStdString();
            EXPECT_EQ(st.st_mode & 02070, 02070u) << path.toStdString();
        }
    }

    // The year 2018 of AB stands whole: its `ct`, the counters, the chart
    // and the articles carried.
    void ExpectWholeNewYear(const std::string& trace)
    {
        SCOPED_TRACE(trace);
        EXPECT_TRUE(YearArchivesExist("2018", "AB"));
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "ct")).size(), 1u);
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "pr")).size(), NewYearCounterNames().size());
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "pc")).size(), DumpArchive(YearFile("AB", "2017", "pc")).size());
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "ma")).size(), DumpArchive(YearFile("AB", "2017", "ma")).size());
        EXPECT_EQ(DumpArchive(YearFile("AB", "2018", "si")).size(), 1u);
    }

    // Removes every file of the data folder whose name begins with `prefix`.
    void RemoveFilesOf(const QString& prefix)
    {
        for (const auto& [name, state] : FilesOf(folder))
            if (name.startsWith(prefix)) QFile::remove(folder + name);
    }

    std::unique_ptr<testsupport::FuseShare> share;
    QString out, zip;
};

// The new year as one user runs it, the working year's archives open.
bool NewYear()
{
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    const bool opened = OpenNewYear("2018") == NewYearResult::Opened;
    if (!opened) std::fprintf(stderr, "not opened: %s\n", qPrintable(NewYearRefusal()));
    VmxClose(HandlePc);
    VmxClose(HandlePr);
    return opened;
}

// One user does each operation that makes or replaces archives, under
// umask 002 and 022; the other then registers in the company's archives
// (and in those the operation made, when the umask let the group write
// them).
TEST_P(GroupShareTest, WhateverOneUserDoesTheOtherGoesOnRegistering)
{
    // Some forty workstations one after another, each a process of its own:
    // long by its nature on a busy machine (under the sanitizers, beside
    // other test programs, past the default limit while still moving on).
    testsupport::AllowTestTime(std::chrono::minutes(10));
    struct Operation {
        const char* name;
        std::function<bool()> run;
        QString code, year;  // archives made by it, where the other registers too
        QString made = {};   // the names of the files it made begin so (removed for the next)
    };
    const QString nx = ArchiveFileName(QStringLiteral("nx"));
    const QString xx = YearFile("AB", "2017", "xx");
    const std::vector<Operation> operations = {
        {"registration",
         [] {
             AccountRecord a;
             a.AccountName = "Cliente del primo utente";
             return admintest::PutRecord(ArchiveFileName("pc"), "00096", a) == VmxStat::Ok;
         }},
        {"table save", [] { return SaveWholeFile(DataFolder + "des.dat", "Descrizione del primo\r\n").isEmpty(); }},
        {"rebuild", [] { return RebuildIndexes({}, {}).errors == 0 && CompactArchives() == 0; }},
        {"compaction", [] { return CompactArchive("xx"); }},
        {"new year", NewYear, "AB", "2018"},
        {"duplicate", [] { return CopyCompanyArchives("AD"); }, "AD", "2017"},
        {"restore", [this] { return RestoreBackupZip(zip, false) == 0; }},
        // The restore brings back an archive the folder no longer had.
        {"restore of a missing archive",
         [this, xx] {
             for (const char* ext : {".ISD", ".ISM", ".ISF"}) QFile::remove(xx + ext);
             return RestoreBackupZip(zip, false) == 0;
         }},
        // The company's last used values, made at its first registration.
        {"first registration",
         [nx] {
             OpenArchive(HandlePr, "pr", 1);
             CreateNxIfMissing();
             const bool made = ArchiveStatus == VmxStat::Ok;
             VmxClose(HandlePr);
             return made && admintest::PutRecord(nx, "1", LastUsedRecord{}) == VmxStat::Ok;
         },
         "", "", "ABnx"},
    };
    for (const mode_t mask : {mode_t(002), mode_t(022)}) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(op.name) + ", umask 0" + std::to_string(mask == 2 ? 2 : 22));
            const std::map<QString, FileState> before = FilesOf(folder);
            ASSERT_EQ(AsUser(kFirst, mask, [&] { return op.run() && DoorTakeUnkept().empty() ? 0 : 1; }), 0);
            ExpectGroupAndModes(before, mask);
            EXPECT_EQ(AsUser(kSecond, 002, [] { return Registrations("AB", "2017"); }), 0);
            // In what it made too, whatever the umask of its maker.
            if (!op.code.isEmpty())
                EXPECT_EQ(AsUser(kSecond, 002, [&] { return Registrations(op.code, op.year); }), 0);
            if (!op.made.isEmpty())
                EXPECT_EQ(AsUser(kSecond, 022, [&] {
                              return admintest::PutRecord(nx, "2", LastUsedRecord{}) == VmxStat::Ok ? 0 : 1;
                          }),
                          0);
            // What the operation made goes, for the next.
            if (!op.code.isEmpty()) RemoveFilesOf(op.year + op.code);
            if (!op.made.isEmpty()) RemoveFilesOf(op.made);
        }
    }
}

// An archive the user may not write (made by another user under umask 022
// by a build that did not give it to the group) is refused naming the file,
// its owner, group and mode, and the user, in place of the disk's error.
TEST_P(GroupShareTest, AnArchiveRefusedForTheRightsIsNamedWithItsOwnerAndMode)
{
    const QString pc = YearFile("AB", "2017", "pc");
    ASSERT_EQ(::chmod(QFile::encodeName(pc + ".ISD").constData(), 0644), 0);
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  messages.Clear();
                  AccountRecord account;
                  account.AccountName = "Cliente";
                  ArchiveStatus = admintest::PutRecord(pc, "00098", account);
                  if (ArchiveStatus == VmxStat::Ok) return 1;
                  ReportArchiveError(ArchiveOp::Write, AccountRecord::kArchiveNumber, 1);
                  const QStringList told = messages.Texts();
                  const QString expected = QStringLiteral("Il file «%1.ISD» è dell'utente «%2» e del gruppo «%3», con "
                                                          "i permessi 644: l'utente «%4» non può scriverlo.")
                                               .arg(pc)
                                               .arg(kFirst)
                                               .arg(kGroup)
                                               .arg(kSecond);
                  if (told.isEmpty() || told.first() != expected) {
                      std::fprintf(stderr, "told: %s\n", qPrintable(told.join(" | ")));
                      return 2;
                  }
                  return 0;
              }),
              0);
    // A save in a folder of the other user's he may not write: the folder named.
    const QString images = folder + "Immagini";
    ASSERT_TRUE(QDir().mkpath(images));
    ASSERT_EQ(::chown(QFile::encodeName(images).constData(), kFirst, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(images).constData(), 0755), 0);
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  const QString refused = SaveWholeFile(images + "/nota.dat", "x");
                  const QString expected = QStringLiteral("Accesso negato al file %1/nota.dat: la cartella «%1» è "
                                                          "dell'utente «%2» e del gruppo «%3», con i permessi 755: "
                                                          "l'utente «%4» non può crearvi né rimuovervi file")
                                               .arg(images)
                                               .arg(kFirst)
                                               .arg(kGroup)
                                               .arg(kSecond);
                  if (refused != expected) std::fprintf(stderr, "refused: %s\n", qPrintable(refused));
                  return refused == expected ? 0 : 1;
              }),
              0);
}

// The new year one user (umask 022) began, killed at each of its steps and
// inside the commit of the records it carries, is opened whole by the next
// try, by the same user or by the other; the other then registers in it.
TEST_P(GroupShareTest, ANewYearKilledAtEveryStepIsOpenedByTheNextTryOfEitherUser)
{
    testsupport::AllowTestTime(std::chrono::minutes(10));
    // Step 0: inside the carried records' commit, its journal beside a data
    // file half written.
    int kills = 0;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 200);
        const int code = AsUser(kFirst, 022, [step] {
            int count = 0;
            bool committing = false;
            SetFileStepHook([&](const char* name) {
                if (step == 0 && std::strcmp(name, "commit") == 0) committing = true;
                if (step > 0 && ++count == step) ::kill(::getpid(), SIGKILL);
            });
            EngineSetDataWriteHook([&] {
                if (committing) ::kill(::getpid(), SIGKILL);
            });
            return NewYear() ? 0 : 1;
        });
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
        if (code == 0) {
            ASSERT_GT(step, 0) << "the commit wrote nothing to its data files";
            ExpectWholeNewYear("not killed");
            break;
        }
        ++kills;
        if (step == 0) {
            bool journal = false;
            for (const auto& [name, state] : FilesOf(folder)) journal = journal || name.endsWith(".ISD-journal");
            ASSERT_TRUE(journal) << "killed inside the commit, a journal stands";
        }
        // Tried again by the other user, or by the same.
        const bool other = step % 2 == 0;
        if (!YearArchivesExist("2018", "AB"))
            ASSERT_EQ(AsUser(other ? kSecond : kFirst, other ? 002 : 022, [] { return NewYear() ? 0 : 1; }), 0);
        ExpectWholeNewYear(other ? "tried again by the other user" : "tried again by the same user");
        EXPECT_EQ(AsUser(other ? kFirst : kSecond, 022, [] { return Registrations("AB", "2018"); }), 0);
        RemoveFilesOf("2018AB");
        QDir(folder + "nuovo-anno-in-corso").removeRecursively();
    }
    EXPECT_GT(kills, 10);
}

// A file of a group the user who makes it again is no member of keeps the
// mode, and the operation tells the operator that its group could not be
// kept, naming the file.
TEST_P(GroupShareTest, AGroupTheUserMayNotGiveIsToldNamingTheFile)
{
    const QString xx = YearFile("AB", "2017", "xx") + ".ISD";
    ASSERT_EQ(::chown(QFile::encodeName(xx).constData(), kFirst, kOtherGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(xx).constData(), 0666), 0);
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  if (!CompactArchive("xx")) return 1;
                  messages.Clear();
                  TellUnkeptFiles();
                  const QStringList told = messages.Texts();
                  if (told.size() != 1 || !told.first().contains("«" + xx + "»") ||
                      !told.first().contains(QStringLiteral("del gruppo «%1»").arg(kOtherGroup)) ||
                      !told.first().contains("permessi 666")) {
                      std::fprintf(stderr, "told: %s\n", qPrintable(told.join(" | ")));
                      return 2;
                  }
                  return 0;
              }),
              0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(xx).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kSecond);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A save over a file of a group the user is no member of is done and says
// so at once, naming the file, the group and the user: the note is the
// save's, not left for a later operation to tell. A save over a file of
// the user's own group says nothing.
TEST_P(GroupShareTest, ASaveOverAFileOfAnotherGroupTellsTheGroupNotKept)
{
    const QString other = folder + "altro.csv";
    const QString own = folder + "proprio.csv";
    ASSERT_EQ(SaveWholeFile(other, "prima\r\n"), QString());
    ASSERT_EQ(SaveWholeFile(own, "prima\r\n"), QString());
    ASSERT_EQ(::chown(QFile::encodeName(other).constData(), kFirst, kOtherGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0664), 0);
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kFirst, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0664), 0);
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  QString notice;
                  const QString reason = SaveWholeFile(other, "dopo\r\n", {}, &notice);
                  const bool named = notice.contains("«" + other + "» è stato salvato") &&
                                     notice.contains(QStringLiteral("gruppo «%1»").arg(kOtherGroup)) &&
                                     notice.contains(QStringLiteral("l'utente «%1»").arg(kSecond));
                  const std::vector<DoorUnkept> left = DoorTakeUnkept();
                  QString ownNotice;
                  const QString ownReason = SaveWholeFile(own, "dopo\r\n", {}, &ownNotice);
                  if (!reason.isEmpty() || !named || !left.empty() || !ownReason.isEmpty() || !ownNotice.isEmpty() ||
                      !DoorTakeUnkept().empty()) {
                      std::fprintf(stderr, "answer: %s | notice: %s | left: %zu | own: %s | %s\n", qPrintable(reason),
                                   qPrintable(notice), left.size(), qPrintable(ownReason), qPrintable(ownNotice));
                      return 2;
                  }
                  return 0;
              }),
              0);
    for (const QString& path : {other, own}) {
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("dopo\r\n")) << path.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, kGroup) << path.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0664u) << path.toStdString();
    }
}

// A save that has no notice of its own (a set, as the e-invoice's saved
// data; a setting, as the program's own files) over files of a group the
// user is no member of tells it at that save, one warning naming each file
// and the group, and leaves nothing for a later operation to tell. Over
// the group's own files it says nothing.
TEST_P(GroupShareTest, ASaveWithNoNoticeOfItsOwnTellsTheGroupNotKeptAtOnce)
{
    const QString member = folder + "dati1.spg";
    const QString marker = folder + "dati.spg";
    const QString setting = folder + "impostazioni.dat";
    for (const QString& path : {member, marker, setting}) {
        ASSERT_EQ(SaveWholeFile(path, "prima\r\n"), QString());
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kFirst, kOtherGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    }
    const struct {
        const char* name;
        std::function<QString()> save;
        QStringList files;
    } saves[] = {
        {"a set", [&] { return SaveWholeFiles({{member, "dopo\r\n"}, {marker, "dopo\r\n"}}); }, {member, marker}},
        {"a setting", [&] { return SaveWholeFile(setting, "dopo\r\n"); }, {setting}},
        {"the set again, its files now the group's own",
         [&] { return SaveWholeFiles({{member, "ancora\r\n"}, {marker, "ancora\r\n"}}); }, {}},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(AsUser(kSecond, 002, [&] {
                      InstallSaveNotices();
                      messages.Clear();
                      const QString reason = s.save();
                      const QStringList told = messages.Texts();
                      bool named = s.files.isEmpty() ? told.isEmpty() : told.size() == 1;
                      for (const QString& file : s.files)
                          named = named && told.first().contains("«" + file + "» è stato salvato") &&
                                  told.first().contains(QStringLiteral("gruppo «%1»").arg(kOtherGroup));
                      if (!reason.isEmpty() || !named || !DoorTakeUnkept().empty()) {
                          std::fprintf(stderr, "answer: %s | told: %s\n", qPrintable(reason),
                                       qPrintable(told.join(" | ")));
                          return 2;
                      }
                      return 0;
                  }),
                  0);
    }
    for (const QString& path : {member, marker, setting}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, kGroup) << path.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0664u) << path.toStdString();
    }
}

// With no notice hook installed (a program that shows no save notices, as
// the setup), what a set or a setting could not keep of the group's files
// stays for the next operation that tells it: none of it is dropped.
TEST_P(GroupShareTest, WithNoNoticeHookTheGroupNotKeptWaitsForTheNextTeller)
{
    const QString member = folder + "resta1.spg";
    const QString marker = folder + "resta.spg";
    const QString setting = folder + "resta.dat";
    for (const QString& path : {member, marker, setting}) {
        ASSERT_EQ(SaveWholeFile(path, "prima\r\n"), QString());
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kFirst, kOtherGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    }
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  SetWholeFileNoticeHook({});
                  const QString setReason = SaveWholeFiles({{member, "dopo\r\n"}, {marker, "dopo\r\n"}});
                  const QString settingReason = SaveWholeFile(setting, "dopo\r\n");
                  messages.Clear();
                  TellUnkeptFiles();
                  const QStringList told = messages.Texts();
                  bool named = told.size() == 1;
                  for (const QString& file : {member, marker, setting})
                      named = named && told.first().contains("«" + file + "»") &&
                              told.first().contains(QStringLiteral("del gruppo «%1»").arg(kOtherGroup));
                  if (!setReason.isEmpty() || !settingReason.isEmpty() || !named) {
                      std::fprintf(stderr, "answers: %s | %s | told: %s\n", qPrintable(setReason),
                                   qPrintable(settingReason), qPrintable(told.join(" | ")));
                      return 2;
                  }
                  return 0;
              }),
              0);
}

// The turn of a save of one file, or of a set, is a lock file beside it,
// which a save killed holding it leaves behind. Under umask 022 on the
// group's folder, neither a save of one user killed once it took the turn
// (nor such a lock file as the build before left it, his alone to write)
// nor a save of his still holding the turn keeps the other user from
// saving the same files: the other takes the turn (after the save still
// running) and saves, and nothing is left beside the files.
TEST_P(GroupShareTest, OneUsersTurnLeftOrHeldNeverStopsTheOthersSave)
{
    const QString single = DataFolder + "des.dat";
    const QString member = DataFolder + "turno1.dat";
    const QString marker = DataFolder + "turno.spg";
    const auto save = [&](bool ofSet, const QByteArray& bytes) {
        return ofSet ? SaveWholeFiles({{member, bytes}, {marker, bytes}}) : SaveWholeFile(single, bytes);
    };
    // What stands beside the saved files: their temporaries, journals and
    // lock files.
    const auto beside = [&] {
        QStringList names;
        for (const QString& name : QDir(DataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.startsWith(u'.') && (name.contains("des.dat") || name.contains("turno"))) names << name;
        return names;
    };
    const QString marks = QString::fromStdString(testsupport::FreshFolder("adminB-group-turn-marks"));
    ASSERT_EQ(::chmod(QFile::encodeName(marks).constData(), 0777), 0);
    const struct {
        const char* name;
        bool ofSet;
        const char* killedAt;  // the first user's save killed just before this step; none: held
        bool earlierBuild;     // its lock file left as the build before made it: 0644
    } cases[] = {
        {"a save killed once it took the turn", false, "create", false},
        {"a save killed at its rename", false, "rename", false},
        {"a set's save killed once it took the turn", true, "create", false},
        {"a set's save killed at its switch", true, "rename", false},
        {"a lock file the build before left", false, "create", true},
        {"a set's lock file the build before left", true, "create", true},
        {"a save holding the turn until the other waits", false, nullptr, false},
        {"a set's save holding the turn until the other waits", true, nullptr, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray first = QByteArray("primo utente ") + c.name + "\r\n";
        const QByteArray second = QByteArray("secondo utente ") + c.name + "\r\n";
        const QString lock = DataFolder + (c.ofSet ? ".turno.spg.lock" : ".des.dat.lock");
        std::optional<testsupport::Workstation> holder;
        const QString waited = marks + "atteso-" + QString::number(++n);
        if (c.killedAt) {
            EXPECT_EQ(AsUser(kFirst, 022, [&] {
                          SetWholeFileStepHook([&](const char* step, const QString&) {
                              if (std::strcmp(step, c.killedAt) == 0) ::kill(::getpid(), SIGKILL);
                          });
                          save(c.ofSet, first);
                          return 0;
                      }),
                      128 + SIGKILL);
            ASSERT_TRUE(QFileInfo::exists(lock)) << "the killed save left no lock file";
            if (c.earlierBuild) ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
        } else {
            holder.emplace(StartAsUser(kFirst, 022, [&] {
                bool otherWaited = false;
                SetWholeFileStepHook([&](const char* step, const QString&) {
                    if (std::strcmp(step, "create") != 0 || otherWaited) return;
                    testsupport::TellParent('s');
                    otherWaited = testsupport::WaitForFile(waited.toStdString());
                });
                if (!save(c.ofSet, first).isEmpty()) return 1;
                return otherWaited ? 0 : 2;
            }));
            ASSERT_TRUE(holder->WaitForMark('s'));
        }
        EXPECT_EQ(AsUser(kSecond, 022, [&] {
                      SetWholeFileStepHook([&](const char* step, const QString&) {
                          if (std::strcmp(step, "wait") == 0) QFile(waited).open(QIODevice::WriteOnly);
                      });
                      const QString answer = save(c.ofSet, second);
                      if (!answer.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(answer));
                      return answer.isEmpty() ? 0 : 1;
                  }),
                  0);
        if (holder)
            EXPECT_EQ(testsupport::ExitCode(holder->Wait()), 0) << "2: the other user's save never waited for the turn";
        if (c.ofSet) {
            QList<std::optional<QByteArray>> read;
            ASSERT_EQ(ReadWholeFiles({member, marker}, read), QString());
            EXPECT_EQ(read, (QList<std::optional<QByteArray>>{second, second}));
        } else {
            QByteArray bytes;
            ASSERT_EQ(ReadPlainFile(single, bytes), PlainFileRead::Read);
            EXPECT_EQ(bytes, second);
        }
        EXPECT_EQ(beside(), QStringList());
    }
}

// A restore one user's workstation left half way (killed at a move) is
// settled by the other user's, whatever the umask of the first: its work
// folders are the group's. The other then registers.
TEST_P(GroupShareTest, ARestoreOneUserLeftIsSettledByTheOtherWhoMayWriteItsFolders)
{
    const QString aside = YearFile("AB", "2017", "pc") + ".ISD";
    for (const mode_t mask : {mode_t(002), mode_t(022)}) {
        SCOPED_TRACE("umask 0" + std::to_string(mask == 2 ? 2 : 22));
        EXPECT_EQ(AsUser(kFirst, mask, [&] {
                      SetFileStepHook([&](const char* step) {
                          if (std::strcmp(step, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) &&
                              !QFileInfo::exists(aside))
                              ::kill(::getpid(), SIGKILL);
                      });
                      return RestoreBackupZip(zip, false);
                  }),
                  128 + SIGKILL);
        ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
        EXPECT_EQ(AsUser(kSecond, 002, [&] {
                      const RestoreSettling settled = SettleStandingRestore();
                      if (settled.outcome == RestoreSettling::Outcome::Completed) return 0;
                      std::fprintf(stderr, "told: %s\n", qPrintable(RestoreSettlingMessage(settled)));
                      return 1;
                  }),
                  0);
        EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
        EXPECT_EQ(AsUser(kSecond, 002, [] { return Registrations("AB", "2017"); }), 0);
    }
}

// A restore killed at a move whose work folders the other user may not
// write (as a build that did not give them to the group left them): the
// other is told that he may not complete it, naming the file, the folder
// and the user who can, and changes nothing of it, its journal to the
// byte; the user who started it then completes it as it stood.
TEST_P(GroupShareTest, ARestoreTheOtherMayNotFinishIsLeftAsItStoodForItsStarter)
{
    const QString aside = YearFile("AB", "2017", "pc") + ".ISD";
    EXPECT_EQ(AsUser(kFirst, 022, [&] {
                  SetFileStepHook([&](const char* step) {
                      if (std::strcmp(step, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) &&
                          !QFileInfo::exists(aside))
                          ::kill(::getpid(), SIGKILL);
                  });
                  return RestoreBackupZip(zip, false);
              }),
              128 + SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(RestoreJournalPath()));
    for (const QString& work : {RestoreWorkFolder(), RestoreAsideFolder(), RestoreStagingFolder()})
        ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0755), 0) << work.toStdString();
    const QByteArray journal = FileBytes(RestoreJournalPath());
    EXPECT_EQ(AsUser(kSecond, 002, [&] {
                  const RestoreSettling settled = SettleStandingRestore();
                  const QString told = RestoreSettlingMessage(settled);
                  const bool named = settled.outcome == RestoreSettling::Outcome::Failed && settled.denied &&
                                     told.contains("questo utente non può completarlo: il file «" + DataFolder) &&
                                     told.contains("perché questo utente non può scrivere nella cartella «" +
                                                   RestoreWorkFolder()) &&
                                     told.contains(QStringLiteral("Il ripristino è rimasto com'era. Lo può "
                                                                  "completare l'utente «%1»")
                                                       .arg(kFirst)) &&
                                     !told.contains("Rimuoverlo");
                  if (!named) std::fprintf(stderr, "told: %s\n", qPrintable(told));
                  return named ? 0 : 1;
              }),
              0);
    EXPECT_EQ(FileBytes(RestoreJournalPath()), journal);
    EXPECT_EQ(AsUser(kFirst, 022, [] {
                  const RestoreSettling settled = SettleStandingRestore();
                  if (settled.outcome == RestoreSettling::Outcome::Completed) return 0;
                  std::fprintf(stderr, "told: %s\n", qPrintable(RestoreSettlingMessage(settled)));
                  return 1;
              }),
              0);
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_EQ(AsUser(kSecond, 002, [] { return Registrations("AB", "2017"); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, GroupShareTest, ::testing::Values(Place::Local, Place::Share),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             return info.param == Place::Local ? "local" : "fuse_share";
                         });

}  // namespace
