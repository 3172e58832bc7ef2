#include "archive/FileSteps.h"

#include "common/DataFolderDoor.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

bool StepMoveAt(const DoorFolder& fromFolder, const QString& from, const DoorFolder& toFolder, const QString& to,
                QString* refusal)
{
    FileStep("rename");
    DoorRefusal why;
    if (DoorMove(fromFolder, QFile::encodeName(from).toStdString(), toFolder, QFile::encodeName(to).toStdString(),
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
    return SaveWholeFile(path, bytes, [](const QString&, const QByteArray&) {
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

namespace {

const char kWorkCopyPrefix[] = "zundo8-copie-";

}  // namespace

WorkCopyFolder::WorkCopyFolder() : m_base(QDir::tempPath())
{
    RemoveWorkCopyLeftovers();
    QByteArray pattern = QFile::encodeName(m_base) + '/' + kWorkCopyPrefix + QByteArray::number(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    const QByteArray name = pattern.mid(pattern.lastIndexOf('/') + 1);
    // Held while it is in use: a folder whose lock can be taken is a
    // leftover.
    const DoorFolder base = DoorOpenFolder(QFile::encodeName(m_base).toStdString(), "", nullptr);
    DoorFolder own = base.valid() ? DoorOpenSub(base, name.toStdString(), nullptr) : DoorFolder();
    if (!own.valid() || ::flock(own.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (base.valid()) DoorRemoveFolder(base, name.toStdString(), nullptr);
        return;
    }
    m_held = std::move(own);
    m_name = QFile::decodeName(name);
}

WorkCopyFolder::~WorkCopyFolder()
{
    if (m_name.isEmpty()) return;
    const DoorFolder base = DoorOpenFolder(QFile::encodeName(m_base).toStdString(), "", nullptr);
    if (base.valid()) DoorRemoveFolder(base, QFile::encodeName(m_name).toStdString(), nullptr);
}

QString WorkCopyFolder::path() const
{
    return m_name.isEmpty() ? QString() : m_base + QLatin1Char('/') + m_name;
}

void RemoveWorkCopyLeftovers()
{
    const DoorFolder base = DoorOpenFolder(QFile::encodeName(QDir::tempPath()).toStdString(), "", nullptr);
    const int fd = base.valid() ? ::fcntl(base.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::string_view(e->d_name).substr(0, sizeof kWorkCopyPrefix - 1) == kWorkCopyPrefix)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        // A folder of this user (a link under the name is refused) whose
        // lock nobody holds: the process that made it is gone.
        const DoorFolder left = DoorOpenSub(base, name, nullptr);
        struct stat st {};
        if (!left.valid() || ::fstat(left.fd(), &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(left.fd(), LOCK_EX | LOCK_NB) != 0)
            continue;
        DoorRemoveFolder(base, name, nullptr);
    }
}
