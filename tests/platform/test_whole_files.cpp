// Sets of files saved together and the log: a save over an earlier set
// killed at any step leaves the earlier set or the new one, whole, for the
// next reading, the next save and the listing of a folder, also when the
// completion itself is killed; temporary files of killed saves are removed
// and never read, those of a running save are left alone; a reading waits
// for a switch in progress; a journal planted beside a set acts on nothing;
// a workstation without write rights reads only whole sets beside one that
// saves, and is told when a killed switch waits for one that may write; a
// failed append on a full disk keeps the entry another workstation appended
// meanwhile; a file of a set that is no plain file of it is named and never
// followed, and a journal whose temporary file is a link or a second name
// of another file is damaged; a lock file or a log that cannot be used is
// named, and nothing changes.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "fuse_share.h"
#include "isam/file_door.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"
#include "test_support.h"
#include "test_watchdog.h"
#include "whole_file_steps.h"
#include "test_watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include <unistd.h>

using testsupport::FolderFiles;
using testsupport::FolderNames;
using testsupport::KilledAtStep;
using testsupport::PutFolderFiles;

namespace {

QString SetsFolder(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(name));
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QStringList kNames = {"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"};  // the marker last

QStringList Paths(const QString& folder)
{
    QStringList paths;
    for (const QString& name : kNames) paths << folder + name;
    return paths;
}

// The listing's knowledge of the sets of `folder`: the one set above.
WholeFileSetOf SetOf(const QString& folder)
{
    return [folder](const QString& marker) { return marker == kNames.last() ? Paths(folder) : QStringList(); };
}

QList<WholeFileContent> Set(const QString& folder, const QByteArray& tag, qsizetype padding = 0)
{
    QList<WholeFileContent> files;
    for (const QString& name : kNames)
        files.append({folder + name, tag + " " + name.toLatin1() + "\r\n" + QByteArray(padding, '.')});
    return files;
}

QList<std::optional<QByteArray>> Contents(const QList<WholeFileContent>& set)
{
    QList<std::optional<QByteArray>> out;
    for (const WholeFileContent& file : set) out.append(file.bytes);
    return out;
}

// Which set the files hold as they stand: "old", "new", or what is wrong.
std::string WhichSet(const QList<std::optional<QByteArray>>& read, const QList<WholeFileContent>& earlier,
                     const QList<WholeFileContent>& later)
{
    if (read == Contents(earlier)) return "old";
    if (read == Contents(later)) return "new";
    std::string mix = "a mix:";
    for (const std::optional<QByteArray>& file : read)
        mix += " " + (file ? file->left(file->indexOf('\r')).toStdString() : "(none)");
    return mix;
}

QList<std::optional<QByteArray>> PlainRead(const QString& folder)
{
    QList<std::optional<QByteArray>> out;
    for (const QString& path : Paths(folder))
        out.append(QFile::exists(path) ? std::optional<QByteArray>(FileBytes(path)) : std::nullopt);
    return out;
}

// A save of `later` over the set `earlier` (saved), killed just before
// `file` takes its new name: true when it was.
bool KilledAtRenameOf(const QString& file, const QList<WholeFileContent>& earlier,
                      const QList<WholeFileContent>& later)
{
    // The step of that rename, counted in a save that runs to its end.
    int steps = 0, killAt = 0;
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        ++steps;
        if (QByteArray(step) == "rename" && path == file && killAt == 0) killAt = steps;
    });
    const QString saved = SaveWholeFiles(earlier);
    SetWholeFileStepHook({});
    return saved.isEmpty() && killAt > 0 && KilledAtStep(killAt, [&] { SaveWholeFiles(later); });
}

}  // namespace

// A save over an earlier set, killed before each of its steps in turn; the
// state it leaves is then completed by a reading, by the listing of the
// folder, by the next save, and by a reading that is itself killed at each
// of its steps first.
namespace {

// Runs `save` in a child killed at the `step`-th step of the door's moves
// where a file stands under a second name (a share without renameat2's
// flags); true when it was.
bool KilledAtDoorStep(int step, const std::function<void()>& save)
{
    testsupport::Workstation child = testsupport::Workstation::Fork([&] {
        int seen = 0;
        DoorSetStepHook([&](const char* at, const std::string&) {
            if (QByteArray(at) == "link" && ++seen == step) ::kill(::getpid(), SIGKILL);
        });
        save();
        DoorSetStepHook({});
        return 0;
    });
    const int status = child.Wait();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A save over an earlier set in `folder`, killed before each of its steps
// in turn (`killedAt`: the save's own steps, or the door's); the state it
// leaves is then completed by a reading, by the listing of the folder, by
// the next save, and by a reading that is itself killed at each of its
// steps first. `least`: the kills the save must have had; `earlierToo`:
// some kills must leave the earlier set (a kill at the door's steps comes
// once the journal is written, and the save is then finished).
void ExpectEveryKilledSaveLeavesOneSetWhole(const QString& folder,
                                            const std::function<bool(int, const std::function<void()>&)>& killedAt,
                                            int least, bool earlierToo = true)
{
    const QList<WholeFileContent> earlier = Set(folder, "vecchio");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    const QList<WholeFileContent> third = Set(folder, "terzo");
    ASSERT_EQ(SaveWholeFiles(earlier), QString());
    const QMap<QString, QByteArray> before = FolderFiles(folder);
    ASSERT_EQ(FolderNames(folder), (QStringList{"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}));

    int kills = 0, olds = 0, news = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        PutFolderFiles(folder, before);
        if (!killedAt(step, [&] { SaveWholeFiles(later); })) {
            // The save ran to its end.
            EXPECT_EQ(PlainRead(folder), Contents(later));
            EXPECT_EQ(FolderNames(folder), (QStringList{"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}));
            break;
        }
        ++kills;
        const QMap<QString, QByteArray> killed = FolderFiles(folder);

        // The reading.
        QList<std::optional<QByteArray>> read;
        ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
        const std::string which = WhichSet(read, earlier, later);
        EXPECT_TRUE(which == "old" || which == "new") << which;
        (which == "old" ? olds : news) += 1;
        EXPECT_EQ(FolderNames(folder), (QStringList{"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}))
            << "leftovers after the reading";

        // The listing of the folder completes the same set.
        PutFolderFiles(folder, killed);
        FinishWholeFileSetsIn(folder, SetOf(folder));
        EXPECT_EQ(WhichSet(PlainRead(folder), earlier, later), which);

        // The next save.
        PutFolderFiles(folder, killed);
        EXPECT_EQ(SaveWholeFiles(third), QString());
        EXPECT_EQ(PlainRead(folder), Contents(third));
        EXPECT_EQ(FolderNames(folder), (QStringList{"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}))
            << "leftovers after the next save";

        // A completion killed in its turn.
        for (int again = 1; again < 50; ++again) {
            SCOPED_TRACE("completion killed before step " + std::to_string(again));
            PutFolderFiles(folder, killed);
            const bool stopped = KilledAtStep(again, [&] {
                QList<std::optional<QByteArray>> ignored;
                ReadWholeFiles(Paths(folder), ignored);
            });
            ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
            EXPECT_EQ(WhichSet(read, earlier, later), which);
            if (!stopped) break;
        }
    }
    EXPECT_GT(kills, least);
    if (earlierToo) EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

}  // namespace

TEST(WholeFileSets, KilledAtAnyStepLeavesTheOldSetOrTheNewOneWhole)
{
    ExpectEveryKilledSaveLeavesOneSetWhole(SetsFolder("platform-set-kills"), KilledAtStep, 10);
}

// The same on a share (fuse_share.h, renameat2's flags refused), with and
// without its attribute cache: killed at the save's own steps, and at each
// step of the door's moves where a file stands under a second name.
class WholeFileShare : public ::testing::TestWithParam<testsupport::ShareCache> {};

TEST_P(WholeFileShare, KilledAtAnyStepLeavesTheOldSetOrTheNewOneWhole)
{
    testsupport::AllowTestTime(std::chrono::seconds(240));
    testsupport::FuseShare share("platform-share", GetParam());
    if (!share.mounted()) GTEST_SKIP() << share.why();
    const QString folder = QString::fromStdString(share.path()) + "sets/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ExpectEveryKilledSaveLeavesOneSetWhole(folder, KilledAtStep, 10);
    ExpectEveryKilledSaveLeavesOneSetWhole(folder, KilledAtDoorStep, 2, false);
    QDir(folder).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(FuseShares, WholeFileShare,
                         ::testing::Values(testsupport::ShareCache::Kept, testsupport::ShareCache::None),
                         [](const ::testing::TestParamInfo<testsupport::ShareCache>& info) {
                             return std::string(testsupport::ShareCacheName(info.param));
                         });

// A first save into an empty folder, killed at any step: no set, or the
// whole new one.
TEST(WholeFileSets, FirstSaveKilledLeavesNoSetOrTheWholeOne)
{
    const QString folder = SetsFolder("platform-set-first");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    const QList<std::optional<QByteArray>> none(kNames.size());
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        PutFolderFiles(folder, {});
        const bool killed = KilledAtStep(step, [&] { SaveWholeFiles(later); });
        QList<std::optional<QByteArray>> read;
        ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
        EXPECT_TRUE(read == none || read == Contents(later));
        const QStringList left = FolderNames(folder);
        EXPECT_TRUE(left.isEmpty() || left == QStringList({"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}))
            << left.join(' ').toStdString();
        if (!killed) break;
    }
}

// A reading while another process is switching the set waits for the end of
// the switch and reads the new set whole. The switch is held until the
// reading's wait has begun (its mark), so the wait is proved on any machine.
TEST(WholeFileSets, ReadingWaitsForASwitchInProgress)
{
    const QString folder = SetsFolder("platform-set-turns");
    const QString waiting = folder + "lettura-in-attesa";
    const QList<WholeFileContent> earlier = Set(folder, "vecchio");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    ASSERT_EQ(SaveWholeFiles(earlier), QString());
    testsupport::Workstation saver = testsupport::Workstation::Fork([&] {
        int renames = 0;
        bool readerWaited = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "rename" && ++renames == 4) {  // the journal's, SP1's, SP2's, then SP3's
                testsupport::TellParent('w');
                readerWaited = testsupport::WaitForFile(waiting.toStdString());
            }
        });
        if (!SaveWholeFiles(later).isEmpty()) return 1;
        return readerWaited ? 0 : 3;
    });
    ASSERT_TRUE(saver.WaitForMark('w'));
    // Two files of the new set have their names, two not yet.
    SetWholeFileStepHook([&](const char* step, const QString&) {
        if (QByteArray(step) == "wait") QFile(waiting).open(QIODevice::WriteOnly);
    });
    QList<std::optional<QByteArray>> read;
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read), QString());
    SetWholeFileStepHook({});
    EXPECT_TRUE(QFileInfo::exists(waiting)) << "the reading did not wait for the switch";
    EXPECT_EQ(read, Contents(later));
    EXPECT_EQ(testsupport::ExitCode(saver.Wait()), 0) << "3: the saver never saw the reading wait";
}

// A switch that cannot be completed (a file's name taken by a folder since
// the save was killed): the reading refuses and reads nothing rather than a
// mix, and completes the new set once the name is free.
TEST(WholeFileSets, ReadingRefusesASwitchItCannotComplete)
{
    const QString folder = SetsFolder("platform-set-blocked");
    const QList<WholeFileContent> earlier = Set(folder, "vecchio");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    ASSERT_EQ(SaveWholeFiles(earlier), QString());
    // Killed at the first file's rename, right after the journal's.
    ASSERT_TRUE(KilledAtRenameOf(folder + "SP1.dat", earlier, later));
    ASSERT_TRUE(QFile::remove(folder + "SP2.dat"));
    ASSERT_TRUE(QDir(folder).mkdir("SP2.dat"));

    QList<std::optional<QByteArray>> read;
    const QString refused = ReadWholeFiles(Paths(folder), read);
    EXPECT_TRUE(refused.contains("occupato da una cartella")) << refused.toStdString();
    EXPECT_TRUE(read.isEmpty());
    EXPECT_FALSE(FinishWholeFiles(Paths(folder)).isEmpty());
    EXPECT_FALSE(SaveWholeFiles(earlier).isEmpty());

    ASSERT_TRUE(QDir(folder).rmdir("SP2.dat"));
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read), QString());
    EXPECT_EQ(read, Contents(later));
    EXPECT_EQ(FolderNames(folder), (QStringList{"SP1.dat", "SP2.dat", "SP3.dat", "SPG.spg"}));
}

// A save of a single file killed at each step up to its rename leaves the
// earlier file, with its turn's lock file and (once made) its temporary
// file beside it; the next save of the file finds both by their names and
// removes them. A save that meets another save of the same file waits for
// its turn and then saves over it: both are done, never refused, and the
// file holds the second.
TEST(WholeFileSets, LeftoversOfASingleFileGoAtItsNextSave)
{
    const QString folder = SetsFolder("platform-leftovers");
    const QString path = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());
    // The steps: the lock, the creation, the write, the forcing to the
    // disk, the rename.
    for (int step = 2; step <= 5; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        EXPECT_TRUE(KilledAtStep(step, [&] { SaveWholeFile(path, "perso\r\n"); }));
        QStringList left{".modulo.dat.lock", "modulo.dat"};
        if (step > 2) left.prepend(".modulo.dat.0.tmp");
        EXPECT_EQ(FolderNames(folder), left);
        EXPECT_EQ(FileBytes(path), "primo\r\n");
    }
    EXPECT_EQ(SaveWholeFile(path, "secondo\r\n"), QString());
    EXPECT_EQ(FileBytes(path), "secondo\r\n");
    EXPECT_EQ(FolderNames(folder), QStringList{"modulo.dat"});

    // A save of the same file that holds its turn at its rename until this
    // process's save waits for it.
    const QString waiting = QString::fromStdString(testsupport::FreshFolder("platform-leftovers-mark")) + "in-attesa";
    testsupport::Workstation running = testsupport::Workstation::Fork([&] {
        bool otherWaited = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "rename" && !otherWaited) {
                testsupport::TellParent('w');
                otherWaited = testsupport::WaitForFile(waiting.toStdString());
            }
        });
        if (!SaveWholeFile(path, "altra postazione\r\n").isEmpty()) return 1;
        return otherWaited ? 0 : 2;
    });
    ASSERT_TRUE(running.WaitForMark('w'));
    SetWholeFileStepHook([&](const char* step, const QString&) {
        if (QByteArray(step) == "wait") QFile(waiting).open(QIODevice::WriteOnly);
    });
    EXPECT_EQ(SaveWholeFile(path, "terzo\r\n"), QString());
    SetWholeFileStepHook({});
    EXPECT_EQ(testsupport::ExitCode(running.Wait()), 0) << "2: this save never waited for the other's turn";
    EXPECT_EQ(FileBytes(path), "terzo\r\n");
    EXPECT_EQ(FolderNames(folder), QStringList{"modulo.dat"});
}

// Journals planted beside a saved set, each whole but for what it names,
// or damaged: the check, the reading, the save and the listing of the set
// rename, replace and remove nothing, inside the set or outside it; the
// reading reads the earlier set and names the journal, the save and the
// check refuse naming it.
TEST(WholeFileSets, APlantedJournalActsOnNothing)
{
    // The set's own temporary names, as a save gives them.
    const auto own = [](const char* name) {
        return std::pair<QByteArray, QByteArray>(QByteArray(".") + name + ".k1.set.tmp", name);
    };
    const QByteArray whole = testsupport::JournalWith({own("SP1.dat"), own("SP2.dat"), own("SP3.dat"), own("SPG.spg")});
    QByteArray lostLines = whole;
    lostLines.remove(lostLines.indexOf(".SP2"), lostLines.indexOf("\n.SPG") - lostLines.indexOf(".SP2") + 1);
    QByteArray changed = whole;
    changed.replace("SP3.dat.k1", "SP3.dat.k2");
    const QByteArray earlierFormat = "ZUNDO CAMBIO INSIEME 1\n.SP1.dat.k1.set.tmp\tSP1.dat\n.SP2.dat.k1.set.tmp\tSP2.dat\n"
                                     ".SP3.dat.k1.set.tmp\tSP3.dat\n.SPG.spg.k1.set.tmp\tSPG.spg\nFINE\n";
    const QString root = SetsFolder("platform-set-planted");
    const QByteArray outside = (root + "fuori.dat").toUtf8();
    const struct {
        const char* name;
        QByteArray journal;
    } cases[] = {
        {"an archive of the data folder as a temporary",
         testsupport::JournalWith({{"2024ABxx.ISD", "SP1.dat"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"a file outside the set as a target",
         testsupport::JournalWith({{".SP1.dat.k1.set.tmp", "altro.dat"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"a way up", testsupport::JournalWith({{"../fuori.dat", "SP1.dat"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"the set's parent folder",
         testsupport::JournalWith({{"..", "../cartella-spostata"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"a folder beside the set's",
         testsupport::JournalWith({{"../cartella", "../cartella-spostata"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"an absolute temporary", testsupport::JournalWith({{outside, "SP1.dat"}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"an absolute target",
         testsupport::JournalWith({{".SP1.dat.k1.set.tmp", outside}, own("SP2.dat"), own("SP3.dat"), own("SPG.spg")})},
        {"a temporary of another file",
         testsupport::JournalWith({{".SP2.dat.k1.set.tmp", "SP1.dat"}, {".SP1.dat.k1.set.tmp", "SP2.dat"}, own("SP3.dat"),
                                   own("SPG.spg")})},
        {"a NUL in a name",
         testsupport::JournalWith({{QByteArray(".SP1.dat.k1.set.tmp\0/../../fuori.dat", 36), "SP1.dat"}, own("SP2.dat"),
                                   own("SP3.dat"), own("SPG.spg")})},
        {"a journal that lost two lines", lostLines},
        {"a journal made whole again without two files", testsupport::JournalWith({own("SP1.dat"), own("SPG.spg")})},
        {"a byte changed", changed},
        {"the earlier format", earlierFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        const QString folder = root + "dati/";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QList<WholeFileContent> earlier = Set(folder, "vecchio");
        ASSERT_EQ(SaveWholeFiles(earlier), QString());
        ASSERT_TRUE(QDir().mkpath(root + "cartella"));
        for (const auto& [path, bytes] : {std::pair<QString, QByteArray>{root + "fuori.dat", "fuori"},
                                          {root + "cartella/dentro.dat", "dentro"},
                                          {folder + "2024ABxx.ISD", "archivio"},
                                          {folder + "altro.dat", "altro"},
                                          {folder + ".SP1.dat.k1.set.tmp", "nuovo SP1"},
                                          {folder + ".SP2.dat.k1.set.tmp", "nuovo SP2"},
                                          {folder + ".SP3.dat.k1.set.tmp", "nuovo SP3"},
                                          {folder + ".SPG.spg.k1.set.tmp", "nuovo SPG"},
                                          {folder + ".SPG.spg.journal", c.journal}})
            ASSERT_TRUE(testsupport::PlantFile(path, bytes));
        const QMap<QString, QByteArray> planted = FolderFiles(root);
        const auto damaged = [](const QString& answer) {
            return answer.contains("SPG.spg.journal") && answer.contains("danneggiato");
        };

        EXPECT_TRUE(damaged(FinishWholeFiles(Paths(folder))));
        EXPECT_EQ(FolderFiles(root), planted) << "after the check";

        QList<std::optional<QByteArray>> read;
        QString notice;
        EXPECT_EQ(ReadWholeFiles(Paths(folder), read, &notice), QString());
        EXPECT_EQ(read, Contents(earlier));
        EXPECT_TRUE(damaged(notice)) << notice.toStdString();
        EXPECT_EQ(FolderFiles(root), planted) << "after the reading";

        const QString refused = SaveWholeFiles(Set(folder, "nuovo"));
        EXPECT_TRUE(damaged(refused)) << refused.toStdString();
        EXPECT_EQ(FolderFiles(root), planted) << "after the save";

        FinishWholeFileSetsIn(folder, SetOf(folder));
        EXPECT_EQ(FolderFiles(root), planted) << "after the listing";
        EXPECT_EQ(PlainRead(folder), Contents(earlier));
    }
}

// The listing completes only the switches of the sets it knows: a journal of
// any other name stays as it is, whole or not, with whatever it names.
TEST(WholeFileSets, TheListingLeavesAJournalOfAnotherSetAlone)
{
    const QString root = SetsFolder("platform-set-unknown");
    const QString folder = root + "dati/";
    ASSERT_TRUE(QDir().mkpath(folder + "../cartella"));
    ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
    ASSERT_TRUE(testsupport::PlantFile(folder + "altro.spg", "altro"));
    ASSERT_TRUE(testsupport::PlantFile(folder + ".altro.spg.k1.set.tmp", "nuovo altro"));
    ASSERT_TRUE(testsupport::PlantFile(folder + ".altro.spg.journal",
                                       testsupport::JournalWith({{".altro.spg.k1.set.tmp", "altro.spg"}})));
    ASSERT_TRUE(testsupport::PlantFile(folder + ".qualsiasi.journal",
                                       "ZUNDO CAMBIO INSIEME 1\n../cartella\t../cartella-spostata\nFINE\n"));
    ASSERT_TRUE(testsupport::PlantFile(root + "cartella/dentro.dat", "dentro"));
    const QMap<QString, QByteArray> planted = FolderFiles(root);
    FinishWholeFileSetsIn(folder, SetOf(folder));
    EXPECT_EQ(FolderFiles(root), planted);
}

// A workstation that may read the set's folder but not write in it reads
// beside another that saves the set over and over: every reading is one of
// the two sets whole, none is refused, and the saves all succeed.
TEST(WholeFileSets, AReaderWithoutWriteRightsReadsWholeSetsBesideASaver)
{
    if (!testsupport::CanDropWriteRights()) GTEST_SKIP() << "only root can start a workstation as another user";
    const QString folder = SetsFolder("platform-set-reader");
    // Files long enough that a reading takes a while.
    const QList<WholeFileContent> first = Set(folder, "primo", 256 * 1024);
    const QList<WholeFileContent> second = Set(folder, "secondo", 256 * 1024);
    ASSERT_EQ(SaveWholeFiles(first), QString());
    const QString done = folder + "../platform-set-reader-done";
    QFile::remove(done);

    testsupport::Workstation reader = testsupport::WithoutWriteRights([&] {
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) return 3;  // it could write after all
        int readings = 0, firsts = 0, seconds = 0;
        for (;;) {
            const bool last = QFile::exists(done);  // one more reading after the saver's end
            QList<std::optional<QByteArray>> read;
            const QString refused = ReadWholeFiles(Paths(folder), read);
            if (!refused.isEmpty()) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(refused));
                return 1;
            }
            const std::string which = WhichSet(read, first, second);
            if (which == "old") ++firsts;
            else if (which == "new") ++seconds;
            else {
                std::fprintf(stderr, "%s\n", which.c_str());
                return 2;
            }
            if (++readings == 1) testsupport::TellParent('s');
            if (last) break;
        }
        std::fprintf(stderr, "%d readings: %d of the first set, %d of the second\n", readings, firsts, seconds);
        return firsts > 0 && seconds > 0 ? 0 : 4;
    });
    ASSERT_TRUE(reader.WaitForMark('s'));
    testsupport::Workstation saver = testsupport::Workstation::Fork([&] {
        for (int round = 0; round < 300; ++round)
            if (!SaveWholeFiles(round % 2 ? first : second).isEmpty()) return 1;
        return 0;
    });
    EXPECT_EQ(testsupport::ExitCode(saver.Wait()), 0);
    ASSERT_TRUE(testsupport::PlantFile(done, {}));
    EXPECT_EQ(testsupport::ExitCode(reader.Wait()), 0);
    QFile::remove(done);
}

// A save killed once its switch began: a workstation without write rights
// cannot complete it, so its reading is refused saying so, and changes
// nothing; once a workstation that may write read the set, it reads the new
// set whole.
TEST(WholeFileSets, AKilledSwitchWaitsForAWorkstationThatMayWrite)
{
    if (!testsupport::CanDropWriteRights()) GTEST_SKIP() << "only root can start a workstation as another user";
    const QString folder = SetsFolder("platform-set-waiting");
    const QList<WholeFileContent> earlier = Set(folder, "vecchio");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    ASSERT_EQ(SaveWholeFiles(earlier), QString());
    // Killed at the second file's rename: the first has its new bytes.
    ASSERT_TRUE(KilledAtRenameOf(folder + "SP2.dat", earlier, later));
    const QMap<QString, QByteArray> killed = FolderFiles(folder);

    const auto readAsReader = [&](const QList<WholeFileContent>& expected) {
        return testsupport::ExitCode(testsupport::WithoutWriteRights([&] {
                   QList<std::optional<QByteArray>> read;
                   const QString answer = ReadWholeFiles(Paths(folder), read);
                   if (expected.isEmpty())
                       return answer.contains("postazione che può scrivere nella cartella") && read.isEmpty() ? 0 : 1;
                   return answer.isEmpty() && read == Contents(expected) ? 0 : 2;
               }).Wait());
    };
    EXPECT_EQ(readAsReader({}), 0);
    EXPECT_EQ(FolderFiles(folder), killed);

    QList<std::optional<QByteArray>> read;
    ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
    EXPECT_EQ(read, Contents(later));
    EXPECT_EQ(readAsReader(later), 0);
}

// The log on a full disk: the append that fails is cut back while a second
// workstation appends its entry; that entry, answered as written, stays.
// A disk that reports an error as a save forces its folder: the save of a
// file is told done with the error ("salvato, ma il disco ha segnalato un
// errore"), in its notice or, for a save with none, through the notice
// hook; a set's too, and its journal stays until a later forcing of the
// folder succeeds: the reading that completes it tells the error again and
// keeps it, the one after, the disk well, removes it.
TEST(WholeFileSets, AFolderTheDiskFailsToForceIsToldWithTheSaveAndKeepsTheJournal)
{
    const QString folder = SetsFolder("platform-set-sync");
    const QString file = folder + "modulo.dat";
    const QString journal = folder + ".SPG.spg.journal";
    ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
    QStringList told;
    SetWholeFileNoticeHook([&](const QString& text) { told << text; });
    DoorFailFolderSyncs(EIO);
    const QString error = QString::fromLocal8Bit(std::strerror(EIO));

    QString notice;
    EXPECT_EQ(SaveWholeFile(file, "uno", {}, &notice), QString());
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Il file %1 è stato salvato, ma il disco ha segnalato un errore: %2")
                                      .arg(QDir::toNativeSeparators(file), error)))
        << notice.toStdString();
    EXPECT_EQ(FileBytes(file), "uno");
    EXPECT_EQ(SaveWholeFile(file, "due"), QString());
    EXPECT_EQ(FileBytes(file), "due");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("è stato salvato, ma il disco ha segnalato un errore")));

    told.clear();
    EXPECT_EQ(SaveWholeFiles(Set(folder, "nuovo")), QString());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("I file di %1 sono stati salvati, ma il disco ha segnalato un errore")
                                       .arg(QDir::toNativeSeparators(folder + "SPG.spg"))))
        << told[0].toStdString();
    EXPECT_TRUE(QFile::exists(journal));

    QList<std::optional<QByteArray>> read;
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read, &notice), QString());
    EXPECT_EQ(read, Contents(Set(folder, "nuovo")));
    EXPECT_TRUE(notice.contains(QStringLiteral("è stato completato, ma il disco ha segnalato un errore")))
        << notice.toStdString();
    EXPECT_TRUE(QFile::exists(journal));

    DoorFailFolderSyncs(0);
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read, &notice), QString());
    EXPECT_EQ(read, Contents(Set(folder, "nuovo")));
    EXPECT_EQ(notice, QString());
    EXPECT_FALSE(QFile::exists(journal));
    SetWholeFileNoticeHook({});
}

// A workstation of another version arriving while a set is saved: the
// save looks for it after each file written and once more just before the
// first move, and stops there, the earlier set whole, no journal nor
// temporary left; never between two moves.
TEST(WholeFileSets, AnotherVersionArrivingDuringTheSaveStopsItBeforeTheSwitch)
{
    const QString folder = SetsFolder("platform-set-gate");
    ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
    const QString refusal = QStringLiteral("Sulla cartella dei dati è arrivata un'altra versione");
    // Asked once as the save begins, after each of the four files, and
    // before the first move.
    for (int arrivesAt = 1; arrivesAt <= 7; ++arrivesAt) {
        SCOPED_TRACE(arrivesAt);
        int asked = 0;
        SetWholeFileSaveGate([&](const QString&) { return ++asked >= arrivesAt ? refusal : QString(); });
        const QString reason = SaveWholeFiles(Set(folder, "nuovo"));
        SetWholeFileSaveGate(nullptr);
        QList<std::optional<QByteArray>> read;
        ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
        if (arrivesAt <= 6) {
            EXPECT_EQ(reason, refusal);
            EXPECT_EQ(read, Contents(Set(folder, "vecchio")));
        } else {
            EXPECT_EQ(reason, QString());
            EXPECT_EQ(read, Contents(Set(folder, "nuovo")));
            ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
        }
        for (const QString& name : FolderNames(folder))
            EXPECT_FALSE(name.endsWith(QStringLiteral(".journal")) || name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
    }
}

TEST(WholeFileLog, FailedAppendKeepsTheEntryOfAnotherWorkstation)
{
    const QString folder = SetsFolder("platform-log-turns");
    const QString log = folder + "2024AB--.isx";
    const QString paused = folder + "fermo";
    const QByteArray earlier = "---------------\r\nvoce precedente\r\n";
    const QByteArray second = "---------------\r\nvoce della seconda postazione\r\n";
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    const QString waiting = folder + "in-attesa";
    // The second workstation appends once the first is inside its append,
    // and tells when its append waits for the first's turn; the first holds
    // its append until then.
    testsupport::Workstation other = testsupport::Workstation::Fork([&] {
        if (!testsupport::WaitForFile(paused.toStdString())) return 2;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "wait") QFile(waiting).open(QIODevice::WriteOnly);
        });
        return AppendWholeEntry(log, second).isEmpty() ? 0 : 1;
    });
    const testsupport::FullDiskRun first =
        testsupport::RunWithDiskFullAt(earlier.size() + second.size() + 20, [&] {
            SetWholeFileStepHook([&](const char* step, const QString&) {
                if (QByteArray(step) != "append") return;
                QFile(paused).open(QIODevice::WriteOnly);
                testsupport::WaitForFile(waiting.toStdString());
            });
            return AppendWholeEntry(log, QByteArray(4000, 'x'));
        });
    // Only the first's turn can have kept the second waiting.
    EXPECT_TRUE(QFileInfo::exists(waiting)) << "the second append did not wait for the first";
    EXPECT_TRUE(first.ended);
    EXPECT_TRUE(first.answer.contains("Spazio su disco insufficiente")) << first.answer.toStdString();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(FileBytes(log), earlier + second);
}

// A file of a saved set that is there but is no plain file of it (a FIFO, a
// device, a folder, a link to a file elsewhere, the marker itself a link, a
// file without read rights): the reading neither blocks nor follows it, reads
// the other files, names it and changes nothing; the look before a save
// names it too; a save replaces it (a folder in the way fails, leaving all
// as it was) and never touches what a link pointed at. A file simply missing
// is named nowhere.
TEST(WholeFileSets, AFileThatIsNoPlainFileOfTheSetIsNamedAndNeverFollowed)
{
    using testsupport::OddFile;
    const QString root = SetsFolder("platform-set-odd");
    const QString folder = root + "dati/";
    const QString elsewhere = root + "altro/";
    const struct {
        const char* name;
        qsizetype file;  // in kNames
        OddFile kind;
    } cases[] = {
        {"a FIFO", 1, OddFile::Fifo},
        {"a device", 1, OddFile::Device},
        {"a folder", 2, OddFile::Folder},
        {"a link to another set's file", 1, OddFile::Link},
        {"the marker a link to another set's marker", 3, OddFile::Link},
        {"a file without read rights", 2, OddFile::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QList<WholeFileContent> earlier = Set(folder, "vecchio");
        ASSERT_EQ(SaveWholeFiles(earlier), QString());
        ASSERT_EQ(SaveWholeFiles(Set(elsewhere, "altro")), QString());
        const QString odd = Paths(folder)[c.file];
        ASSERT_TRUE(testsupport::PlantOddFile(odd, c.kind, elsewhere + kNames[c.file]));
        QList<std::optional<QByteArray>> expected = Contents(earlier);
        expected[c.file] = std::nullopt;
        const QMap<QString, QByteArray> planted = testsupport::FolderEntries(root);

        // Read as root a file without read rights is read: that row is read
        // by a workstation of another user, which root can start.
        const auto check = [&]() -> std::string {
            QList<std::optional<QByteArray>> read;
            QStringList notRead;
            const QString answer = ReadWholeFiles(Paths(folder), read, nullptr, &notRead);
            if (!answer.isEmpty()) return "refused: " + answer.toStdString();
            if (read != expected) return "read " + WhichSet(read, earlier, Set(elsewhere, "altro"));
            if (notRead != QStringList{odd}) return "named " + notRead.join(' ').toStdString();
            if (WholeFilesNotRead(Paths(folder)) != QStringList{odd}) return "not named before a save";
            return {};
        };
        if (c.kind == OddFile::Unreadable && ::geteuid() == 0) {
            testsupport::Workstation reader = testsupport::WithoutWriteRights([&] {
                const std::string failed = check();
                if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
                return failed.empty() ? 0 : 1;
            });
            EXPECT_EQ(testsupport::ExitCode(reader.Wait()), 0);
        } else {
            EXPECT_EQ(check(), "");
        }
        EXPECT_EQ(testsupport::FolderEntries(root), planted) << "after the reading";

        const QList<WholeFileContent> later = Set(folder, "nuovo");
        const QString saved = SaveWholeFiles(later);
        if (c.kind == OddFile::Folder) {
            EXPECT_TRUE(saved.contains("occupato da una cartella")) << saved.toStdString();
            EXPECT_EQ(testsupport::FolderEntries(root), planted) << "after the failed save";
            continue;
        }
        EXPECT_EQ(saved, QString());
        QList<std::optional<QByteArray>> read;
        QStringList notRead;
        EXPECT_EQ(ReadWholeFiles(Paths(folder), read, nullptr, &notRead), QString());
        EXPECT_EQ(read, Contents(later));
        EXPECT_EQ(notRead, QStringList());
        EXPECT_EQ(PlainRead(elsewhere), Contents(Set(elsewhere, "altro")));
    }

    // A file that is simply missing (a set of an earlier version) is read as
    // nothing and named nowhere.
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
    ASSERT_TRUE(QFile::remove(folder + "SP2.dat"));
    QList<std::optional<QByteArray>> read;
    QStringList notRead{"x"};
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read, nullptr, &notRead), QString());
    ASSERT_EQ(read.size(), 4);
    EXPECT_FALSE(read[1]);
    EXPECT_EQ(read[0], Contents(Set(folder, "vecchio"))[0]);
    EXPECT_EQ(notRead, QStringList());
    EXPECT_EQ(WholeFilesNotRead(Paths(folder)), QStringList());
}

// A journal whole in every line whose temporary file is not a plain file
// with that one name (a second name of a file outside the set, of another
// file beside it, a link): damaged like any other, it renames and removes
// nothing, the earlier set is read, and the linked file never becomes a file
// of the set.
TEST(WholeFileSets, AJournalWhoseTemporaryIsALinkOrASecondNameIsDamaged)
{
    const auto own = [](const char* name) {
        return std::pair<QByteArray, QByteArray>(QByteArray(".") + name + ".k1.set.tmp", name);
    };
    const QString root = SetsFolder("platform-set-linked");
    const QString folder = root + "dati/";
    const struct {
        const char* name;
        QString target;  // what the temporary of SP1.dat is another name of
        bool hard;
    } cases[] = {
        {"a second name of a file outside the set's folder", root + "fuori.dat", true},
        {"a second name of another file beside the set", folder + "altro.dat", true},
        {"a link to a file outside the set's folder", root + "fuori.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QList<WholeFileContent> earlier = Set(folder, "vecchio");
        ASSERT_EQ(SaveWholeFiles(earlier), QString());
        for (const auto& [path, bytes] : {std::pair<QString, QByteArray>{root + "fuori.dat", "fuori"},
                                          {folder + "altro.dat", "altro"},
                                          {folder + ".SP2.dat.k1.set.tmp", "nuovo SP2"},
                                          {folder + ".SP3.dat.k1.set.tmp", "nuovo SP3"},
                                          {folder + ".SPG.spg.k1.set.tmp", "nuovo SPG"},
                                          {folder + ".SPG.spg.journal",
                                           testsupport::JournalWith({own("SP1.dat"), own("SP2.dat"), own("SP3.dat"),
                                                                     own("SPG.spg")})}})
            ASSERT_TRUE(testsupport::PlantFile(path, bytes));
        const QByteArray temporary = QFile::encodeName(folder + ".SP1.dat.k1.set.tmp");
        const QByteArray target = QFile::encodeName(c.target);
        ASSERT_EQ(c.hard ? ::link(target.constData(), temporary.constData())
                         : ::symlink(target.constData(), temporary.constData()),
                  0);
        const QMap<QString, QByteArray> planted = testsupport::FolderEntries(root);
        const auto damaged = [](const QString& answer) {
            return answer.contains("SPG.spg.journal") && answer.contains("danneggiato");
        };

        EXPECT_TRUE(damaged(FinishWholeFiles(Paths(folder))));
        EXPECT_EQ(testsupport::FolderEntries(root), planted) << "after the check";
        QList<std::optional<QByteArray>> read;
        QString notice;
        EXPECT_EQ(ReadWholeFiles(Paths(folder), read, &notice), QString());
        EXPECT_EQ(read, Contents(earlier));
        EXPECT_TRUE(damaged(notice)) << notice.toStdString();
        EXPECT_EQ(testsupport::FolderEntries(root), planted) << "after the reading";
        EXPECT_TRUE(damaged(SaveWholeFiles(Set(folder, "nuovo"))));
        FinishWholeFileSetsIn(folder, SetOf(folder));
        EXPECT_EQ(testsupport::FolderEntries(root), planted) << "after the save and the listing";
    }
}

// The file through which saves of a set take turns (".<marker>.lock"), and
// the log through which appends do, found as no file that can be used (a
// folder, a file this user may not open while nobody holds it, a FIFO, a
// device, a link): the save or the append refuses at once naming that file
// itself, and nothing changes, the file in the way, the set and whatever a
// link points at included.
TEST(WholeFileSets, ALockFileThatCannotBeUsedIsNamedAndNothingChanges)
{
    using testsupport::OddFile;
    const QString root = SetsFolder("platform-set-lock");
    const QString folder = root + "dati/";
    const QString lock = folder + ".SPG.spg.lock";
    const QString log = folder + "2024AB--.isx";
    const struct {
        const char* name;
        OddFile kind;
    } cases[] = {
        {"a folder", OddFile::Folder},
        {"a file without read and write rights", OddFile::Unreadable},
        {"a FIFO", OddFile::Fifo},
        {"a device", OddFile::Device},
        {"a link to a file elsewhere", OddFile::Link},
    };
    for (const auto& c : cases) {
        for (const bool ofLog : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ofLog ? " as the log" : " as the lock of a set"));
            QDir(root).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(testsupport::PlantFile(root + "altro.dat", "altro\r\n"));
            ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
            const QString odd = ofLog ? log : lock;
            ASSERT_TRUE(testsupport::PlantOddFile(odd, c.kind, root + "altro.dat"));
            // Only the file in the way may keep another user from writing.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            const QMap<QString, QByteArray> planted = testsupport::FolderEntries(root);

            const auto refuse = [&] {
                const auto began = std::chrono::steady_clock::now();
                const QString answer = ofLog ? AppendWholeEntry(log, "---------------\r\nvoce\r\n")
                                             : SaveWholeFiles(Set(folder, "nuovo"));
                const auto took = std::chrono::steady_clock::now() - began;
                std::string failed;
                if (!answer.contains(QDir::toNativeSeparators(odd)) || !answer.contains("non può essere usato"))
                    failed += "the answer does not name the file in the way: " + answer.toStdString() + "; ";
                if (took > std::chrono::seconds(5)) failed += "it waited; ";
                if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
                return failed.empty() ? 0 : 1;
            };
            // Root opens a file without rights: another user meets it.
            testsupport::Workstation station = c.kind == OddFile::Unreadable && testsupport::CanDropWriteRights()
                                                   ? testsupport::WithoutWriteRights(refuse)
                                                   : testsupport::Workstation::Fork(refuse);
            EXPECT_EQ(testsupport::ExitCode(station.Wait(std::chrono::seconds(30))), 0);
            EXPECT_EQ(testsupport::FolderEntries(root), planted);
        }
    }
}

// A lock file that another user's save holds, which this user may not open
// (made under that user's umask), is that save's turn: the save of this
// user waits for it and then saves, rather than refusing.
TEST(WholeFileSets, ALockAnotherUserHoldsIsWaitedFor)
{
    if (!testsupport::CanDropWriteRights()) GTEST_SKIP() << "only root can start a workstation as another user";
    const QString folder = SetsFolder("platform-set-lock-held");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(SaveWholeFiles(Set(folder, "vecchio")), QString());
    const QList<WholeFileContent> later = Set(folder, "nuovo");

    const QString waiting = folder + "in-attesa";
    testsupport::Workstation holder = testsupport::Workstation::Fork([&] {
        ::umask(022);
        bool paused = false;
        bool otherWaited = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) != "create" || paused) return;
            paused = true;
            testsupport::TellParent('s');
            // The turn held until the other user's save waits for it.
            otherWaited = testsupport::WaitForFile(waiting.toStdString());
        });
        if (!SaveWholeFiles(Set(folder, "intermedio")).isEmpty()) return 1;
        return otherWaited ? 0 : 3;
    });
    ASSERT_TRUE(holder.WaitForMark('s'));
    testsupport::Workstation other = testsupport::WithoutWriteRights([&] {
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "wait") QFile(waiting).open(QIODevice::WriteOnly);
        });
        const QString answer = SaveWholeFiles(later);
        if (!answer.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(answer));
        return answer.isEmpty() ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(testsupport::ExitCode(holder.Wait()), 0) << "3: the other user's save never waited for the turn";
    QList<std::optional<QByteArray>> read;
    ASSERT_EQ(ReadWholeFiles(Paths(folder), read), QString());
    EXPECT_EQ(read, Contents(later));
}

// Beneath the data folder every folder of a saved file is reached one plain
// name at a time: a subfolder that is a link to a folder outside (or to the
// data folder itself) is refused by every save, set, append and reading,
// naming the link; nothing is written through it and the folder it leads
// to keeps its files byte for byte. Outside the data folder, or with the
// folder a real one, the same calls work.
TEST(WholeFileDoor, AFolderThatIsALinkBeneathTheDataFolderIsNeverFollowed)
{
    const QString data = SetsFolder("platform-door-data");
    const QString outside = SetsFolder("platform-door-outside");
    {
        QFile canary(outside + "canary.txt");
        ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
        canary.write("canary\n");
    }
    QDir().mkpath(data + "Real");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(data + "Out").constData()), 0);
    ASSERT_EQ(::symlink(".", QFile::encodeName(data + "Self").constData()), 0);
    SetWholeFileRoot([data] { return data; });
    const QMap<QString, QByteArray> outsideBefore = FolderFiles(outside);

    struct Road {
        const char* name;
        std::function<QString(const QString& folder)> save;
    };
    const Road roads[] = {
        {"single", [](const QString& f) { return SaveWholeFile(f + "/canary.txt", "taken\n"); }},
        {"writer",
         [](const QString& f) {
             return SaveWholeFileWith(f + "/new.txt", [](const QString&) { return QString(); });
         }},
        {"set", [](const QString& f) { return SaveWholeFiles(Set(f + "/", "new")); }},
        {"over",
         [](const QString& f) {
             return SaveWholeFilesOver(Paths(f + "/"), [](const QList<std::optional<QByteArray>>&) {
                 return std::optional<QList<QByteArray>>(QList<QByteArray>{"a", "b", "c", "d"});
             });
         }},
        {"append", [](const QString& f) { return AppendWholeEntry(f + "/canary.txt", "entry\n"); }},
    };
    for (const char* link : {"Out", "Self"}) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(link) + " " + road.name);
            const QMap<QString, QByteArray> dataBefore = FolderFiles(data);
            const QString reason = road.save(data + link);
            EXPECT_TRUE(reason.contains(QStringLiteral("collegamento"))) << reason.toStdString();
            EXPECT_TRUE(reason.contains(data + link)) << reason.toStdString();
            EXPECT_EQ(FolderFiles(outside), outsideBefore);
            EXPECT_EQ(FolderFiles(data), dataBefore);
            EXPECT_EQ(FolderNames(outside), QStringList{"canary.txt"});
        }
        QByteArray bytes;
        EXPECT_EQ(ReadPlainFile(data + link + "/canary.txt", bytes), PlainFileRead::NotPlain);
        QList<std::optional<QByteArray>> contents;
        ReadWholeFiles(Paths(data + link + "/"), contents);
        for (const std::optional<QByteArray>& file : contents) EXPECT_FALSE(file.has_value());
        RemoveWholeFileLeftovers(data + link + "/canary.txt");
        FinishWholeFileSetsIn(data + link, SetOf(data + link + "/"));
        EXPECT_EQ(FolderFiles(outside), outsideBefore);
    }

    // A real folder beneath the data folder, and the outside folder by its
    // own name: saved as always.
    for (const QString& folder : {data + "Real", outside.chopped(1)}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(SaveWholeFile(folder + "/one.txt", "one\n"), QString());
        EXPECT_EQ(SaveWholeFiles(Set(folder + "/", "new")), QString());
        EXPECT_EQ(AppendWholeEntry(folder + "/log.txt", "entry\n"), QString());
        QList<std::optional<QByteArray>> contents;
        EXPECT_EQ(ReadWholeFiles(Paths(folder + "/"), contents), QString());
        EXPECT_EQ(contents, Contents(Set(folder + "/", "new")));
        EXPECT_EQ(FileBytes(folder + "/one.txt"), "one\n");
    }
    SetWholeFileRoot({});
}
