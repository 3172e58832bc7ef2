#pragma once
// Saves killed at each of their steps: a save runs in a child process that
// the step hook of platform/WholeFile.h ends with SIGKILL just before its
// n-th step (a file created, written, forced to the disk, renamed or
// removed, a lock taken or let go), and the folder is put back as it was
// before each try.
#include "full_disk.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>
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

}  // namespace testsupport
