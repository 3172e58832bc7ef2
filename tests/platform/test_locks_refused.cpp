// A folder whose file system refuses the locks through which workstations
// take turns (a share whose lock service is down): every save of a file or
// of a set, and every append to a log, is refused before anything moves,
// naming the folder, why told once per session; nothing is mixed, nothing
// made or removed, and leftovers no lock can tell abandoned stay. Once the
// locks work again the file saves and its leftovers go. Beside them, the
// waits and refusals of the turns told in words: the file, the holder and
// the seconds of a wait; the temporary files of eight saves running named;
// a user who may not write the folder told so; a turn's lock file removed
// only as a lock allows it.
#include <gtest/gtest.h>

#include "isam/file_door.h"
#include "platform/WholeFile.h"
#include "test_support.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FolderEntries;
using testsupport::KilledAtStep;

namespace {

QString LocksFolder(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(name));
}

QList<WholeFileContent> LockedSet(const QString& folder, const QByteArray& tag)
{
    QList<WholeFileContent> files;
    for (const char* name : {"LK1.dat", "LK2.dat", "LKG.lkg"})
        files.append({folder + name, tag + " " + name + "\r\n"});
    return files;
}

// Every lock of the file layer refused while it lives.
struct LocksRefusedHere {
    LocksRefusedHere() { DoorRefuseLocks(true); }
    ~LocksRefusedHere() { DoorRefuseLocks(false); }
};

// Whether `answer` is the refusal of a folder without locks naming
// `folder`; `explained`: with why and what a share must offer.
bool RefusedWithoutLocks(const QString& answer, const QString& folder, bool explained)
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(folder));
    const bool ok = answer.startsWith(QStringLiteral("La cartella %1 non offre i blocchi dei file (lock) tra "
                                                     "postazioni: ")
                                          .arg(native)) &&
                    answer.contains(QStringLiteral("rivolgersi a chi amministra il server")) == explained &&
                    !answer.contains(QStringLiteral("errore di sistema"));
    if (!ok) std::fprintf(stderr, "answer: %s\n", qPrintable(answer));
    return ok;
}

}  // namespace

// Two workstations save one set and one file where every lock is refused:
// both are refused, the first refusal of each explaining why, the next
// naming the folder only; the set and the file stay as they were, and the
// folder holds what it held. The log takes no entry either.
TEST(LocksRefused, SavesOfAFileAndOfASetAreRefusedBeforeAnythingMoves)
{
    const QString folder = LocksFolder("locks-refused-saves");
    const QString file = folder + "modulo.dat";
    const QString log = folder + "2024AB--.isx";
    ASSERT_EQ(SaveWholeFiles(LockedSet(folder, "vecchio")), QString());
    ASSERT_EQ(SaveWholeFile(file, "primo\r\n"), QString());
    ASSERT_EQ(AppendWholeEntry(log, "voce 1\r\n"), QString());
    const QMap<QString, QByteArray> before = FolderEntries(folder);

    std::vector<std::function<int()>> stations;
    for (const char* tag : {"A", "B"})
        stations.push_back([&, tag = QByteArray(tag)] {
            const LocksRefusedHere refused;
            int faults = 0;
            if (!RefusedWithoutLocks(SaveWholeFiles(LockedSet(folder, tag)), folder, true)) faults |= 1;
            if (!RefusedWithoutLocks(SaveWholeFile(file, tag + "\r\n"), folder, false)) faults |= 2;
            if (!RefusedWithoutLocks(AppendWholeEntry(log, "voce " + tag + "\r\n"), folder, false)) faults |= 4;
            QList<std::optional<QByteArray>> read;
            QStringList paths;
            for (const WholeFileContent& f : LockedSet(folder, tag)) paths << f.path;
            if (!ReadWholeFiles(paths, read).isEmpty()) faults |= 8;
            return faults;
        });
    for (const int status : testsupport::RunWorkstations(stations)) EXPECT_EQ(testsupport::ExitCode(status), 0);
    EXPECT_EQ(FolderEntries(folder), before) << "something was made, removed or mixed";

    QList<std::optional<QByteArray>> read;
    QStringList paths;
    for (const WholeFileContent& f : LockedSet(folder, "vecchio")) paths << f.path;
    ASSERT_EQ(ReadWholeFiles(paths, read), QString());
    for (qsizetype i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], LockedSet(folder, "vecchio")[i].bytes);
}

// Temporary files a save left where no lock could tell them abandoned (a
// build that went on without locks, killed eight times) are never removed
// while the locks are refused, and the refusal says why, not "errore di
// sistema 17"; saves killed meanwhile at each step leave nothing more. Once
// the locks work again the file saves and its leftovers go.
TEST(LocksRefused, LeftoversStayUntilALockTellsThemAbandoned)
{
    const QString folder = LocksFolder("locks-refused-leftovers");
    const QString file = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(file, "primo\r\n"), QString());
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        ASSERT_TRUE(testsupport::PlantFile(folder + QStringLiteral(".modulo.dat.%1.tmp").arg(slot), "perso\r\n"));
    const QMap<QString, QByteArray> left = FolderEntries(folder);
    {
        const LocksRefusedHere refused;
        for (int step = 1; step < 20; ++step) {
            SCOPED_TRACE("killed before step " + std::to_string(step));
            const bool killed = KilledAtStep(step, [&] { SaveWholeFile(file, "ucciso\r\n"); });
            EXPECT_EQ(FolderEntries(folder), left);
            if (!killed) break;
        }
        EXPECT_TRUE(RefusedWithoutLocks(SaveWholeFile(file, "rifiutato\r\n"), folder, true));
        EXPECT_EQ(FolderEntries(folder), left);
    }
    EXPECT_EQ(SaveWholeFile(file, "secondo\r\n"), QString());
    EXPECT_EQ(testsupport::FolderNames(folder), QStringList{"modulo.dat"});
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "secondo\r\n");
}

// Eight saves of one file running at once hold every temporary name: a
// ninth is refused naming them, in words.
TEST(LocksRefused, EightHeldTemporariesAreToldByName)
{
    const QString folder = LocksFolder("locks-eight-held");
    const QString file = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(file, "primo\r\n"), QString());
    std::vector<int> held;
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot) {
        const QString name = folder + QStringLiteral(".modulo.dat.%1.tmp").arg(slot);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(DoorLock(fd, F_WRLCK), 0);  // a write running, as each holds its own
        held.push_back(fd);
    }
    const QString answer = SaveWholeFile(file, "nono\r\n");
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Il file %1 non è stato salvato ed è rimasto com'era: i file "
                                                 "temporanei")
                                      .arg(QDir::toNativeSeparators(file))))
        << answer.toStdString();
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot)
        EXPECT_TRUE(answer.contains(QStringLiteral(".modulo.dat.%1.tmp").arg(slot))) << slot;
    EXPECT_FALSE(answer.contains(QStringLiteral("errore di sistema")));
    for (const int fd : held) ::close(fd);
    EXPECT_EQ(SaveWholeFile(file, "decimo\r\n"), QString());
    EXPECT_EQ(testsupport::FolderNames(folder), QStringList{"modulo.dat"});
}

// A save that waits for another workstation's turn tells the wait window
// the file, the workstation its lock file names and the seconds waited.
TEST(LocksRefused, AWaitForATurnNamesTheFileAndItsHolder)
{
    const QString folder = LocksFolder("locks-wait-named");
    const QString file = folder + "modulo.dat";
    const QString go = folder + "avanti";
    ASSERT_EQ(SaveWholeFile(file, "primo\r\n"), QString());
    testsupport::Workstation holder = testsupport::Workstation::Fork([&] {
        SetWholeFileWorkstationName(QStringLiteral("cassa 1"));
        bool waited = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            if (QByteArray(step) != "create" || waited) return;
            testsupport::TellParent('s');
            waited = testsupport::WaitForFile(go.toStdString());
        });
        return SaveWholeFile(file, "cassa 1\r\n").isEmpty() && waited ? 0 : 1;
    });
    ASSERT_TRUE(holder.WaitForMark('s'));
    QStringList told;
    SetWholeFileWaitHook([&](int, bool ended, const QString& waitedFor) {
        if (!ended && !waitedFor.isEmpty() && (told.isEmpty() || told.last() != waitedFor)) told << waitedFor;
        if (!ended && waitedFor.contains(QStringLiteral("«cassa 1»"))) testsupport::PlantFile(go, {});
        return true;
    });
    EXPECT_EQ(SaveWholeFile(file, "cassa 2\r\n"), QString());
    SetWholeFileWaitHook({});
    EXPECT_EQ(testsupport::ExitCode(holder.Wait()), 0);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first(), QStringLiteral("la postazione «cassa 1» sta salvando il file %1 da 1 secondo.")
                               .arg(QDir::toNativeSeparators(file)));
}

// A user who may not write the folder is told so, whatever stands under
// the turn's name (nothing, or a lock file of another user's killed
// save), and never told to remove the lock file; nothing changes.
TEST(LocksRefused, AUserWhoMayNotWriteTheFolderIsToldSo)
{
    if (!testsupport::CanDropWriteRights()) GTEST_SKIP() << "only root can start a workstation as another user";
    const QString folder = LocksFolder("locks-folder-denied");
    const QString file = folder + "modulo.dat";
    ASSERT_EQ(SaveWholeFile(file, "primo\r\n"), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    for (const bool lockFile : {false, true}) {
        SCOPED_TRACE(lockFile ? "a lock file left" : "no lock file");
        if (lockFile) ASSERT_TRUE(testsupport::PlantFile(folder + ".modulo.dat.lock", "cassa 1"));
        const QMap<QString, QByteArray> before = FolderEntries(folder);
        testsupport::Workstation other = testsupport::WithoutWriteRights([&] {
            const QString answer = SaveWholeFile(file, "altro\r\n");
            const bool ok =
                answer.startsWith(QStringLiteral("Accesso negato al file %1: la cartella «%2» è dell'utente «")
                                      .arg(QDir::toNativeSeparators(file),
                                           QDir::toNativeSeparators(QDir::cleanPath(folder)))) &&
                answer.endsWith(QStringLiteral("non può crearvi né rimuovervi file")) &&
                !answer.contains(QStringLiteral("eliminato"));
            if (!ok) std::fprintf(stderr, "answer: %s\n", qPrintable(answer));
            return ok ? 0 : 1;
        });
        EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
        EXPECT_EQ(FolderEntries(folder), before);
    }
}

// The removal of a turn's lock file nobody holds: refused while a taker
// holds it or where locks are refused, saying which; a file this user may
// only read goes where its lock may be taken all the same (a local disk).
TEST(LocksRefused, AnUnheldLockFileGoesOnlyUnderItsLocks)
{
    const QString folder = LocksFolder("locks-remove-unheld");
    DoorRefusal why;
    const DoorFolder at = DoorOpenFolder(QFile::encodeName(folder).toStdString(), "", &why);
    ASSERT_TRUE(at.valid());
    const QString lock = folder + ".modulo.dat.lock";
    const std::string name = ".modulo.dat.lock";

    ASSERT_TRUE(testsupport::PlantFile(lock, "cassa 1"));
    const int taker = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(taker, 0);
    ASSERT_EQ(DoorLock(taker, F_WRLCK), 0);
    EXPECT_FALSE(DoorRemoveUnheld(at, name, &why));
    EXPECT_EQ(why.error, EAGAIN);
    ::close(taker);
    {
        const LocksRefusedHere refused;
        EXPECT_FALSE(DoorRemoveUnheld(at, name, &why));
        EXPECT_EQ(why.error, ENOLCK);
    }
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(DoorRemoveUnheld(at, name, &why));
    EXPECT_FALSE(QFile::exists(lock));

    if (!testsupport::CanDropWriteRights()) return;
    ASSERT_TRUE(testsupport::PlantFile(lock, "cassa 1"));
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    testsupport::Workstation other = testsupport::WithoutWriteRights([&] {
        DoorRefusal refusal;
        const DoorFolder there = DoorOpenFolder(QFile::encodeName(folder).toStdString(), "", &refusal);
        return there.valid() && DoorRemoveUnheld(there, name, &refusal) ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_FALSE(QFile::exists(lock));
}
