// Saves of the program that meet each other: workstations saving one file
// and files beside it round after round, one of them killed at any moment,
// are ordered (every save told done holds its bytes as it takes the name,
// nothing is lost, nothing refused); a save that another saved over right
// after is told so, naming that workstation; a set killed at any step of
// its save or of its completion reads whole to another workstation; and a
// killed save's leftovers are found by their names in a folder of twenty
// thousand files.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "platform/WholeFile.h"
#include "test_support.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <csignal>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace saves_meeting {

QString MeetingFolder(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(name));
}

QByteArray BytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray RoundText(int worker, int round)
{
    return "p" + QByteArray::number(worker) + " r" + QByteArray::number(round) + "\r\n";
}

// The hidden names of `folder`: what the saves left beside the files.
QStringList HiddenNames(const QString& folder)
{
    QStringList hidden;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.startsWith(u'.')) hidden << name;
    return hidden;
}

// A workstation saving "comune.dat" and then its own "vicino<N>.dat",
// round after round. Each round's outcome goes to "esiti<N>" once both
// saves answered: "<round> S" done, "<round> N" done and saved over right
// after, "<round> R <reason>" refused; "<round> W" when, its turn still held
// once its file took the name, the file did not hold its bytes.
int SavingWorkstation(const QString& folder, int worker, int rounds)
{
    SetWholeFileWorkstationName(QStringLiteral("postazione %1").arg(worker));
    const QString common = folder + "comune.dat";
    const QString mine = folder + QStringLiteral("vicino%1.dat").arg(worker);
    const QByteArray outcomes = QFile::encodeName(folder + QStringLiteral("esiti%1").arg(worker));
    const int log = ::open(outcomes.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return 3;
    QByteArray text;
    bool heldOther = false;
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        if (QByteArray(step) == "unlock" && path.endsWith(QStringLiteral("/.comune.dat.lock")))
            heldOther = heldOther || BytesOf(common) != text;
    });
    testsupport::TellParent('s');
    for (int round = 0; round < rounds; ++round) {
        text = RoundText(worker, round);
        heldOther = false;
        QString notice;
        const QString common_reason = SaveWholeFile(common, text, {}, &notice);
        const QString mine_reason = SaveWholeFile(mine, text);
        QByteArray line = QByteArray::number(round);
        if (!common_reason.isEmpty()) line += " R " + common_reason.toUtf8();
        else if (!mine_reason.isEmpty()) line += " R " + mine_reason.toUtf8();
        else if (heldOther) line += " W";
        else line += notice.isEmpty() ? " S" : " N";
        line += '\n';
        if (::write(log, line.constData(), size_t(line.size())) != line.size()) return 3;
    }
    ::close(log);
    return 0;
}

struct WorkstationLog {
    int lastRound = -1;  // the last round answered
    QStringList wrong;   // refusals, and files that did not hold their save's bytes
    int savedOver = 0;
};

WorkstationLog ReadWorkstationLog(const QString& folder, int worker)
{
    WorkstationLog log;
    const QList<QByteArray> lines = BytesOf(folder + QStringLiteral("esiti%1").arg(worker)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> parts = line.split(' ');
        log.lastRound = parts[0].toInt();
        if (parts.value(1) == "N") ++log.savedOver;
        else if (parts.value(1) != "S") log.wrong << QString::fromUtf8(line);
    }
    return log;
}

// `count` workstations save as above for `rounds` rounds; with `kill`, one
// of them chosen at random is killed at a random moment. Then: no save was
// refused, every save held its bytes as it took the name, the common file
// holds the last save of one of them and each one's own file its last save
// (for the killed one, the last it answered or the one it was making, or
// the earlier file when it was killed before its first save answered), and
// the next save of each file leaves nothing beside it.
void SaveTogether(const char* name, int count, int rounds, bool kill)
{
    const QString folder = MeetingFolder(name);
    std::random_device seed;
    const unsigned drawn = seed();
    SCOPED_TRACE("seed " + std::to_string(drawn));
    std::mt19937 random(drawn);
    const int victim = kill ? int(random() % unsigned(count)) : -1;
    std::vector<testsupport::Workstation> workstations;
    for (int worker = 0; worker < count; ++worker)
        workstations.push_back(
            testsupport::Workstation::Fork([&, worker] { return SavingWorkstation(folder, worker, rounds); }));
    for (testsupport::Workstation& workstation : workstations) ASSERT_TRUE(workstation.WaitForMark('s'));
    bool killed = false;
    for (int worker = 0; worker < count; ++worker) {
        if (worker == victim) {
            const int status = workstations[size_t(worker)].KillAfter(std::chrono::milliseconds(1 + random() % 150));
            killed = WIFSIGNALED(status);
            if (!killed) EXPECT_EQ(testsupport::ExitCode(status), 0);
        } else {
            EXPECT_EQ(testsupport::ExitCode(workstations[size_t(worker)].Wait()), 0);
        }
    }

    QList<QByteArray> lastOfEach;  // what the common file may hold
    int savedOver = 0;
    for (int worker = 0; worker < count; ++worker) {
        SCOPED_TRACE("workstation " + std::to_string(worker));
        const WorkstationLog log = ReadWorkstationLog(folder, worker);
        EXPECT_EQ(log.wrong, QStringList());
        savedOver += log.savedOver;
        const QString ownPath = folder + QStringLiteral("vicino%1.dat").arg(worker);
        const QByteArray own = BytesOf(ownPath);
        if (worker == victim && killed) {
            // Killed in a round it had not answered: its own file holds the
            // last round answered or the one it was making. Killed before
            // its first round was answered, it may have made none: its own
            // file is then the earlier one, here none at all.
            const bool earlierKept = log.lastRound < 0 && !QFileInfo::exists(ownPath);
            EXPECT_TRUE(earlierKept || own == RoundText(worker, log.lastRound + 1) ||
                        (log.lastRound >= 0 && own == RoundText(worker, log.lastRound)))
                << own.toStdString() << " after round " << log.lastRound;
            if (log.lastRound >= 0) lastOfEach << RoundText(worker, log.lastRound);
            lastOfEach << RoundText(worker, log.lastRound + 1);
        } else {
            EXPECT_EQ(log.lastRound, rounds - 1);
            EXPECT_EQ(own, RoundText(worker, rounds - 1));
            lastOfEach << RoundText(worker, rounds - 1);
        }
    }
    const QByteArray common = BytesOf(folder + "comune.dat");
    EXPECT_TRUE(lastOfEach.contains(common)) << "the common file holds " << common.toStdString();
    ::testing::Test::RecordProperty("saved_over_right_after", savedOver);

    // The next save of each file removes what the killed one left.
    for (int worker = 0; worker < count; ++worker)
        EXPECT_EQ(SaveWholeFile(folder + QStringLiteral("vicino%1.dat").arg(worker), "fine\r\n"), QString());
    EXPECT_EQ(SaveWholeFile(folder + "comune.dat", "fine\r\n"), QString());
    EXPECT_EQ(HiddenNames(folder), QStringList());
}

}  // namespace saves_meeting

using namespace saves_meeting;

// Two workstations, then three with one killed at random, saving one file
// and their files beside it round after round.
TEST(SavesMeeting, TwoAndThreeWorkstationsSavingOneFileAreOrderedAndNeverRefused)
{
    SaveTogether("saves-meeting-two", 2, 1500, false);
    SaveTogether("saves-meeting-three", 3, 1000, true);
}

// A save that another workstation saved over right after it took the name
// (the other's turn still held as the first looks) is done, and told so
// naming that workstation; the other's save is done and told nothing more.
TEST(SavesMeeting, ASaveSavedOverRightAfterIsToldSoAndByWhom)
{
    const QString folder = MeetingFolder("saves-meeting-told");
    const QString marks = MeetingFolder("saves-meeting-told-marks");
    const QString path = folder + "modulo.dat";
    const QString overwritten = marks + "sovrascritto";
    const QString told = marks + "detto";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());

    testsupport::Workstation first = testsupport::Workstation::Fork([&] {
        SetWholeFileWorkstationName(QStringLiteral("cassa 1"));
        bool looked = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) != "told" || looked) return;
            testsupport::TellParent('w');
            looked = testsupport::WaitForFile(overwritten.toStdString());
        });
        QString notice;
        const QString reason = SaveWholeFile(path, "dalla cassa\r\n", {}, &notice);
        QFile out(told);
        if (!out.open(QIODevice::WriteOnly) || out.write(notice.toUtf8()) < 0) return 3;
        return reason.isEmpty() && looked ? 0 : 1;
    });
    ASSERT_TRUE(first.WaitForMark('w'));

    SetWholeFileWorkstationName(QStringLiteral("ufficio"));
    bool firstLooked = false;
    SetWholeFileStepHook([&](const char* step, const QString&) {
        if (QByteArray(step) != "unlock" || firstLooked) return;
        QFile(overwritten).open(QIODevice::WriteOnly);
        firstLooked = testsupport::WaitForFile(told.toStdString());
    });
    QString notice;
    EXPECT_EQ(SaveWholeFile(path, "dall'ufficio\r\n", {}, &notice), QString());
    SetWholeFileStepHook({});
    SetWholeFileWorkstationName(QSysInfo::machineHostName());
    EXPECT_TRUE(firstLooked);
    EXPECT_EQ(notice, QString());
    EXPECT_EQ(testsupport::ExitCode(first.Wait()), 0);
    EXPECT_EQ(QString::fromUtf8(BytesOf(told)),
              "Il file " + QDir::toNativeSeparators(path) +
                  " è stato salvato, ma subito dopo la postazione «ufficio» vi ha salvato sopra i suoi dati: il file "
                  "contiene ora quelli");
    EXPECT_EQ(BytesOf(path), "dall'ufficio\r\n");
    EXPECT_EQ(HiddenNames(folder), QStringList());
}

// A save whose earlier file went with its move, and that another
// workstation saved over right after: the earlier file is held open until
// the save's last look at the name, so no file of the other save can take
// its device and inode and be taken for it put back. The save is told done
// and saved over, never "not saved".
TEST(SavesMeeting, TheNextSavesFileIsNeverTakenForTheEarlierOnePutBack)
{
    const QString folder = MeetingFolder("saves-meeting-number");
    const QString path = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());
    struct stat earlier {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &earlier), 0);
    bool numberTaken = false;
    SetWholeFileStepHook([&](const char* step, const QString&) {
        if (QByteArray(step) != "told") return;
        // The other workstation's save: files made until one gets the
        // earlier file's number (where the file system gives numbers
        // back), the last one moved over the name.
        QString last;
        for (int i = 0; i < 64 && !numberTaken; ++i) {
            last = folder + QStringLiteral(".altra.%1").arg(i);
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("dall'altra\r\n");
            f.close();
            struct stat made {};
            ASSERT_EQ(::stat(QFile::encodeName(last).constData(), &made), 0);
            numberTaken = made.st_dev == earlier.st_dev && made.st_ino == earlier.st_ino;
        }
        ASSERT_EQ(::rename(QFile::encodeName(last).constData(), QFile::encodeName(path).constData()), 0);
    });
    QString notice;
    EXPECT_EQ(SaveWholeFile(path, "secondo\r\n", {}, &notice), QString());
    SetWholeFileStepHook({});
    EXPECT_FALSE(numberTaken);
    EXPECT_TRUE(notice.contains(QStringLiteral("vi ha salvato sopra i suoi dati"))) << notice.toStdString();
    EXPECT_EQ(BytesOf(path), "dall'altra\r\n");
}

namespace saves_meeting {

const QStringList kFormNames = {"FE1.dat", "FE2.dat", "FEM.spg"};  // the marker last

QStringList FormPaths(const QString& folder)
{
    QStringList paths;
    for (const QString& name : kFormNames) paths << folder + name;
    return paths;
}

QList<WholeFileContent> FormSet(const QString& folder, const QByteArray& tag)
{
    QList<WholeFileContent> files;
    for (const QString& name : kFormNames) files.append({folder + name, tag + " " + name.toLatin1() + "\r\n"});
    return files;
}

// What another workstation reads of the set: 0 the earlier set, 1 the new
// one, 2 a mix, 3 a refusal.
int OtherReads(const QString& folder)
{
    testsupport::Workstation reader = testsupport::Workstation::Fork([&] {
        QList<std::optional<QByteArray>> read;
        if (!ReadWholeFiles(FormPaths(folder), read).isEmpty()) return 3;
        int old = 0, now = 0;
        for (int i = 0; i < read.size(); ++i) {
            old += read[i] == FormSet(folder, "vecchio")[i].bytes;
            now += read[i] == FormSet(folder, "nuovo")[i].bytes;
        }
        return old == read.size() ? 0 : now == read.size() ? 1 : 2;
    });
    return testsupport::ExitCode(reader.Wait());
}

}  // namespace saves_meeting

// A set saved over an earlier one, killed before each step of its save
// (within each move too, once the names are exchanged and the earlier file
// not yet removed), then read by another workstation: the earlier set or
// the new one, whole. So too when the completion of each such state is
// itself killed at each of its steps before another workstation reads.
TEST(SavesMeeting, ASetKilledAtEachStepReadsWholeToAnotherWorkstation)
{
    const QString folder = MeetingFolder("saves-meeting-set");
    ASSERT_EQ(SaveWholeFiles(FormSet(folder, "vecchio")), QString());
    const QMap<QString, QByteArray> before = testsupport::FolderFiles(folder);
    int kills = 0, exchanges = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("save killed before step " + std::to_string(step));
        testsupport::PutFolderFiles(folder, before);
        // The name of that step, from a save that runs to its end here.
        QByteArray stepName;
        {
            int seen = 0;
            SetWholeFileStepHook([&](const char* name, const QString&) {
                if (++seen == step) stepName = name;
            });
            ASSERT_EQ(SaveWholeFiles(FormSet(folder, "nuovo")), QString());
            SetWholeFileStepHook({});
            testsupport::PutFolderFiles(folder, before);
        }
        if (!testsupport::KilledAtStep(step, [&] { SaveWholeFiles(FormSet(folder, "nuovo")); })) break;
        ++kills;
        exchanges += stepName == "exchanged";
        const QMap<QString, QByteArray> killed = testsupport::FolderFiles(folder);
        const int first = OtherReads(folder);
        EXPECT_TRUE(first == 0 || first == 1) << "read as " << first << " (2: a mix, 3: refused)";

        for (int again = 1; again < 100; ++again) {
            SCOPED_TRACE("completion killed before step " + std::to_string(again));
            testsupport::PutFolderFiles(folder, killed);
            const bool stopped = testsupport::KilledAtStep(again, [&] {
                QList<std::optional<QByteArray>> ignored;
                ReadWholeFiles(FormPaths(folder), ignored);
            });
            EXPECT_EQ(OtherReads(folder), first);
            if (!stopped) break;
        }
    }
    EXPECT_GT(kills, 15);
    EXPECT_EQ(exchanges, int(kFormNames.size())) << "a kill within each move that replaces a file";
}

// A save killed after its temporary file was written, in a folder of
// twenty thousand other files: the next save of that file finds the
// temporary file and the turn's lock file by their names and removes them.
// So too for a set killed within one of its moves, at its next reading.
TEST(SavesMeeting, AKilledSavesLeftoversGoInAFolderOfTwentyThousandFiles)
{
    const QString folder = MeetingFolder("saves-meeting-crowded");
    for (int i = 0; i < 20000; ++i) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("altro%1.dat").arg(i, 5, 10, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QString path = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());
    testsupport::Workstation killed = testsupport::Workstation::Fork([&] {
        SetWholeFileStepHook([](const char* step, const QString&) {
            if (QByteArray(step) == "rename") ::kill(::getpid(), SIGKILL);
        });
        SaveWholeFile(path, "perso\r\n");
        return 1;
    });
    const int status = killed.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(HiddenNames(folder), (QStringList{".modulo.dat.0.tmp", ".modulo.dat.lock"}));
    EXPECT_EQ(SaveWholeFile(path, "secondo\r\n"), QString());
    EXPECT_EQ(BytesOf(path), "secondo\r\n");
    EXPECT_EQ(HiddenNames(folder), QStringList());

    ASSERT_EQ(SaveWholeFiles(FormSet(folder, "vecchio")), QString());
    testsupport::Workstation set = testsupport::Workstation::Fork([&] {
        SetWholeFileStepHook([](const char* step, const QString&) {
            if (QByteArray(step) == "exchanged") ::kill(::getpid(), SIGKILL);
        });
        SaveWholeFiles(FormSet(folder, "nuovo"));
        return 1;
    });
    ASSERT_TRUE(WIFSIGNALED(set.Wait()));
    EXPECT_FALSE(HiddenNames(folder).isEmpty());
    QList<std::optional<QByteArray>> read;
    ASSERT_EQ(ReadWholeFiles(FormPaths(folder), read), QString());
    for (int i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], FormSet(folder, "nuovo")[i].bytes);
    EXPECT_EQ(HiddenNames(folder), QStringList());
}

// A save that meets another workstation's turn waits as every wait does:
// the wait hook (the program's wait window) is called while it waits, and
// "Annulla" there gives the save up, nothing written, the answer saying
// so; once the other is done, the next save saves.
TEST(SavesMeeting, ASaveWaitingForTheTurnIsGivenUpThroughTheWaitWindow)
{
    const QString folder = MeetingFolder("saves-meeting-annulla");
    const QString marks = MeetingFolder("saves-meeting-annulla-marks");
    const QString path = folder + "modulo.dat";
    const QString givenUp = marks + "annullato";
    ASSERT_EQ(SaveWholeFile(path, "primo\r\n"), QString());
    testsupport::Workstation holder = testsupport::Workstation::Fork([&] {
        bool released = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) != "rename" || released) return;
            testsupport::TellParent('w');
            released = testsupport::WaitForFile(givenUp.toStdString());
        });
        return SaveWholeFile(path, "dell'altra postazione\r\n").isEmpty() && released ? 0 : 1;
    });
    ASSERT_TRUE(holder.WaitForMark('w'));
    int ticks = 0, ends = 0;
    SetWholeFileWaitHook([&](int, bool ended, const QString&) {
        (ended ? ends : ticks) += 1;
        return ticks < 3;  // "Annulla" at the third tick
    });
    const QString answer = SaveWholeFile(path, "annullato\r\n");
    SetWholeFileWaitHook({});
    EXPECT_EQ(answer, "Il salvataggio del file " + QDir::toNativeSeparators(path) +
                          " è stato annullato mentre attendeva il turno di un'altra postazione: il file è rimasto "
                          "com'era");
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(BytesOf(path), "primo\r\n");
    QFile(givenUp).open(QIODevice::WriteOnly);
    EXPECT_EQ(testsupport::ExitCode(holder.Wait()), 0);
    EXPECT_EQ(BytesOf(path), "dell'altra postazione\r\n");
    EXPECT_EQ(SaveWholeFile(path, "terzo\r\n"), QString());
    EXPECT_EQ(BytesOf(path), "terzo\r\n");
    EXPECT_EQ(HiddenNames(folder), QStringList());
}
