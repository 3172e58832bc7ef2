// Sets of files saved together and the log: a save over an earlier set
// killed at any step leaves the earlier set or the new one, whole, for the
// next reading, the next save and the listing of a folder, also when the
// completion itself is killed; temporary files of killed saves are removed
// and never read, those of a running save are left alone; a reading waits
// for a switch in progress; a failed append on a full disk keeps the entry
// another workstation appended meanwhile.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "platform/WholeFile.h"
#include "test_support.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <chrono>
#include <csignal>
#include <thread>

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

QList<WholeFileContent> Set(const QString& folder, const QByteArray& tag)
{
    QList<WholeFileContent> files;
    for (const QString& name : kNames) files.append({folder + name, tag + " " + name.toLatin1() + "\r\n"});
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
    for (const std::optional<QByteArray>& file : read) mix += " " + (file ? file->trimmed().toStdString() : "(none)");
    return mix;
}

QList<std::optional<QByteArray>> PlainRead(const QString& folder)
{
    QList<std::optional<QByteArray>> out;
    for (const QString& path : Paths(folder))
        out.append(QFile::exists(path) ? std::optional<QByteArray>(FileBytes(path)) : std::nullopt);
    return out;
}

}  // namespace

// A save over an earlier set, killed before each of its steps in turn; the
// state it leaves is then completed by a reading, by the listing of the
// folder, by the next save, and by a reading that is itself killed at each
// of its steps first.
TEST(WholeFileSets, KilledAtAnyStepLeavesTheOldSetOrTheNewOneWhole)
{
    const QString folder = SetsFolder("platform-set-kills");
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
        if (!KilledAtStep(step, [&] { SaveWholeFiles(later); })) {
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
    EXPECT_GT(kills, 10);
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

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
// the switch and reads the new set whole.
TEST(WholeFileSets, ReadingWaitsForASwitchInProgress)
{
    const QString folder = SetsFolder("platform-set-turns");
    const QList<WholeFileContent> earlier = Set(folder, "vecchio");
    const QList<WholeFileContent> later = Set(folder, "nuovo");
    ASSERT_EQ(SaveWholeFiles(earlier), QString());
    testsupport::Workstation saver = testsupport::Workstation::Fork([&] {
        int renames = 0;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "rename" && ++renames == 4) {  // the journal's, SP1's, SP2's, then SP3's
                testsupport::TellParent('w');
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        return SaveWholeFiles(later).isEmpty() ? 0 : 1;
    });
    ASSERT_TRUE(saver.WaitForMark('w'));
    // Two files of the new set have their names, two not yet.
    QList<std::optional<QByteArray>> read;
    EXPECT_EQ(ReadWholeFiles(Paths(folder), read), QString());
    EXPECT_EQ(read, Contents(later));
    EXPECT_EQ(testsupport::ExitCode(saver.Wait()), 0);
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
    int killAt = 0;
    {
        int steps = 0;
        SetWholeFileStepHook([&](const char* step, const QString& path) {
            ++steps;
            if (QByteArray(step) == "rename" && path == folder + "SP1.dat" && killAt == 0) killAt = steps;
        });
        ASSERT_EQ(SaveWholeFiles(earlier), QString());
        SetWholeFileStepHook({});
    }
    ASSERT_GT(killAt, 0);
    ASSERT_TRUE(KilledAtStep(killAt, [&] { SaveWholeFiles(later); }));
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

// Temporary files that a killed save of a single file left are removed by
// the next save of that file; the temporary file of a save still running is
// left alone, and that save ends well.
TEST(WholeFileSets, LeftoversOfASingleFileGoAtItsNextSave)
{
    const QString folder = SetsFolder("platform-leftovers");
    const QString path = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());
    // Killed after the creation, the write and the forcing to the disk: a
    // temporary file stays beside the file, which keeps its bytes (each save
    // removes what the one before left).
    for (int step = 2; step <= 4; ++step) {
        EXPECT_TRUE(KilledAtStep(step, [&] { SaveWholeFile(path, "perso\r\n"); }));
        EXPECT_EQ(FolderNames(folder).size(), 2);
    }
    EXPECT_EQ(FileBytes(path), "primo\r\n");
    EXPECT_EQ(SaveWholeFile(path, "secondo\r\n"), QString());
    EXPECT_EQ(FileBytes(path), "secondo\r\n");
    EXPECT_EQ(FolderNames(folder), QStringList{"modulo.dat"});

    // A save of the same file that is still running: its temporary file is
    // locked and stays.
    testsupport::Workstation running = testsupport::Workstation::Fork([&] {
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) == "rename") {
                testsupport::TellParent('w');
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
        });
        return SaveWholeFile(path, "altra postazione\r\n").isEmpty() ? 0 : 1;
    });
    ASSERT_TRUE(running.WaitForMark('w'));
    EXPECT_EQ(SaveWholeFile(path, "terzo\r\n"), QString());
    EXPECT_EQ(FolderNames(folder).size(), 2) << FolderNames(folder).join(' ').toStdString();
    EXPECT_EQ(testsupport::ExitCode(running.Wait()), 0);
    EXPECT_EQ(FileBytes(path), "altra postazione\r\n");
    EXPECT_EQ(FolderNames(folder), QStringList{"modulo.dat"});
}

// The log on a full disk: the append that fails is cut back while a second
// workstation appends its entry; that entry, answered as written, stays.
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
    // The second workstation appends once the first is inside its append.
    testsupport::Workstation other = testsupport::Workstation::Fork([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!QFile::exists(paused)) {
            if (std::chrono::steady_clock::now() > until) return 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return AppendWholeEntry(log, second).isEmpty() ? 0 : 1;
    });
    const testsupport::FullDiskRun first =
        testsupport::RunWithDiskFullAt(earlier.size() + second.size() + 20, [&] {
            SetWholeFileStepHook([&](const char* step, const QString&) {
                if (QByteArray(step) != "append") return;
                QFile(paused).open(QIODevice::WriteOnly);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            });
            return AppendWholeEntry(log, QByteArray(4000, 'x'));
        });
    EXPECT_TRUE(first.ended);
    EXPECT_TRUE(first.answer.contains("Spazio su disco insufficiente")) << first.answer.toStdString();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(FileBytes(log), earlier + second);
}
