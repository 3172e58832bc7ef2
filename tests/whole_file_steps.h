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
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// Every entry under `folder`, hidden ones included, as it stands, without
// following a link or opening anything but a regular file: its kind, its
// inode and its number of names, and the bytes of a regular file or the
// target of a link. Two snapshots are equal only when nothing was replaced,
// renamed, written or removed, FIFOs, devices, links and folders included.
inline QMap<QString, QByteArray> FolderEntries(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) continue;
        QByteArray entry = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' ' +
                           QByteArray::number(qulonglong(st.st_nlink)) + ' ';
        if (S_ISLNK(st.st_mode)) {
            entry += "-> ";
            char target[4096];
            const ssize_t n = ::readlink(native.constData(), target, sizeof target);
            entry += QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) entry += QByteArray(buffer, int(n));
            if (fd >= 0) ::close(fd);
        }
        entries.insert(path.mid(root.size()), entry);
    }
    return entries;
}

// A file of a saved set that is there but is no plain file of it.
enum class OddFile { Fifo, Device, Folder, Link, Unreadable };

// Puts such a file under `path`, in place of whatever was there: a link
// points at `elsewhere`; a device is the null device (made when the system
// allows, else a link to /dev/null); an unreadable file keeps `bytes`
// without read rights (which root does not need). False when it could not.
inline bool PlantOddFile(const QString& path, OddFile kind, const QString& elsewhere = {},
                         const QByteArray& bytes = "non letto\r\n")
{
    const QByteArray native = QFile::encodeName(path);
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
    else ::unlink(native.constData());
    switch (kind) {
    case OddFile::Fifo: return ::mkfifo(native.constData(), 0644) == 0;
    case OddFile::Device:
        return ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 || ::symlink("/dev/null", native.constData()) == 0;
    case OddFile::Folder: return QDir().mkdir(path);
    case OddFile::Link: return ::symlink(QFile::encodeName(elsewhere).constData(), native.constData()) == 0;
    case OddFile::Unreadable: return PlantFile(path, bytes) && ::chmod(native.constData(), 0) == 0;
    }
    return false;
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
