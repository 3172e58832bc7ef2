#include "archive/FileSteps.h"

#include "common/DataFolderDoor.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const char*)>& Hook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

}  // namespace

void SetFileStepHook(std::function<void(const char* step)> hook)
{
    Hook() = std::move(hook);
}

void FileStep(const char* step)
{
    if (Hook()) Hook()(step);
}

bool SyncPath(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/')) name.chop(1);
    // Looked at before it is opened, and opened without waiting: only a
    // plain file or a folder is forced, a FIFO or a device never opened, a
    // link never followed.
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0 || !(S_ISREG(seen.st_mode) || S_ISDIR(seen.st_mode))) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino &&
                    ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool StepRename(const QString& from, const QString& to)
{
    FileStep("rename");
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
    SyncPath(QFileInfo(to).absolutePath());
    return true;
}

bool StepRenameAt(const DoorFolder& fromFolder, const QString& from, const DoorFolder& toFolder, const QString& to,
                  QString* refusal)
{
    FileStep("rename");
    DoorRefusal why;
    if (DoorRename(fromFolder, QFile::encodeName(from).toStdString(), toFolder, QFile::encodeName(to).toStdString(),
                   &why))
        return true;
    if (refusal) *refusal = DoorRefusalText(why);
    return false;
}

bool StepRemove(const QString& path)
{
    FileStep("unlink");
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) return false;
    return true;
}

bool StepWriteFile(const QString& path, const QByteArray& bytes)
{
    FileStep("write");
    // The rename's step comes once the file is whole on the disk.
    return SaveWholeFile(path, bytes, [](const QString&) {
               FileStep("rename");
               return QString();
           })
        .isEmpty();
}

bool StepRemoveFolder(const QString& path, QString* refusal)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    FileStep("unlink");
    // Walked by its descriptors from the data folder: a link under its name
    // (or under a folder's name within it) is never followed, and one under
    // the name itself, or a file, is refused and left as it is.
    DoorRefusal why;
    if (DoorRemoveFolderAt(path, &why)) return true;
    if (refusal) *refusal = DoorRefusalText(why);
    return false;
}
