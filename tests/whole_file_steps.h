#pragma once
// Saves killed at each of their steps: a save runs in a child process that
// the step hook of platform/WholeFile.h ends with SIGKILL just before its
// n-th step (a file created, written, forced to the disk, renamed or
// removed, a lock taken or let go), and the folder is put back as it was
// before each try.
#include "full_disk.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>

#include <csignal>
#include <functional>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs `save` in a child killed just before its `step`-th step (from 1).
// True when the child was killed there, false when the save ended first
// (the save has fewer steps).
inline bool KilledAtStep(int step, const std::function<void()>& save)
{
    Workstation child = Workstation::Fork([&] {
        int seen = 0;
        SetWholeFileStepHook([&](const char*, const QString&) {
            if (++seen == step) ::kill(::getpid(), SIGKILL);
        });
        save();
        SetWholeFileStepHook({});
        return 0;
    });
    const int status = child.Wait();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Puts `folder` back to `files` (as FolderFiles gave them): every other file
// is removed.
inline void PutFolderFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
    for (auto it = files.begin(); it != files.end(); ++it) {
        QDir().mkpath(QFileInfo(root + it.key()).absolutePath());
        QFile file(root + it.key());
        if (file.open(QIODevice::WriteOnly)) file.write(it.value());
    }
}

// The names of the files in `folder`, hidden ones included, sorted.
inline QStringList FolderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A journal of a set's switch as a save writes it, whole (its count and
// checksum hold), with the moves "temporary, target" given as raw names:
// a planted journal that only its names can give away.
inline QByteArray JournalWith(const QList<std::pair<QByteArray, QByteArray>>& moves)
{
    QByteArray text = "ZUNDO CAMBIO INSIEME 2\n" + QByteArray::number(moves.size()) + "\n";
    for (const auto& [temporary, target] : moves) text += temporary + '\t' + target + '\n';
    return text + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\nFINE\n";
}

// Writes `bytes` as the file `path` (created or replaced).
inline bool PlantFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the tests can start a workstation without write rights (they run
// as root, which may leave its rights).
inline bool CanDropWriteRights()
{
    return ::geteuid() == 0;
}

// A workstation that may read the test's folders but not write in them: a
// child that becomes the user "nobody" (65534), whose folders created by
// root (mode 755) are read-only to it, before `work`. It ends with 125 when
// it cannot leave root.
inline Workstation WithoutWriteRights(const std::function<int()>& work)
{
    return Workstation::Fork([work] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 125;
        return work();
    });
}

}  // namespace testsupport
