#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace whole_file {
namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes every byte, going on after a short write; false with errno set.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

void SyncFolderOf(const QString& path)
{
    const int fd = ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A temporary file beside the target, hidden, with the target's permissions
// (those a new file gets when there is no target yet).
class Staged {
public:
    explicit Staged(QString target) : m_target(std::move(target)) {}
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    Staged(Staged&& other) noexcept
        : m_target(std::move(other.m_target)), m_temporary(std::move(other.m_temporary)), m_fd(other.m_fd)
    {
        other.m_fd = -1;
        other.m_temporary.clear();
    }
    ~Staged() { Discard(); }

    const QString& temporary() const { return m_temporary; }

    // Creates the temporary file, left open.
    QString Create()
    {
        const QFileInfo info(m_target);
        struct stat st {};
        const bool existing = ::stat(Native(m_target).constData(), &st) == 0 && S_ISREG(st.st_mode);
        const mode_t mode = existing ? (st.st_mode & 07777) : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                 QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36) +
                                 QStringLiteral(".tmp");
            const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return DiskWriteFailure(errno, m_target);
            }
            m_fd = fd;
            m_temporary = name;
            if (existing) ::fchmod(fd, mode);
            return {};
        }
        return DiskWriteFailure(EEXIST, m_target);
    }

    QString Write(const QByteArray& bytes)
    {
        if (!WriteAll(m_fd, bytes)) return DiskWriteFailure(errno, m_target);
        return {};
    }

    // Forces the file to the disk and closes it.
    QString Sync()
    {
        if (m_fd < 0) {
            m_fd = ::open(Native(m_temporary).constData(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) return DiskWriteFailure(errno, m_target);
        }
        const int synced = ::fsync(m_fd);
        const int syncError = errno;
        const int closed = ::close(m_fd);
        const int closeError = errno;
        m_fd = -1;
        if (synced != 0) return DiskWriteFailure(syncError, m_target);
        if (closed != 0) return DiskWriteFailure(closeError, m_target);
        return {};
    }

    void CloseForWriter()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    QString Rename()
    {
        if (std::rename(Native(m_temporary).constData(), Native(m_target).constData()) != 0)
            return DiskWriteFailure(errno, m_target);
        m_temporary.clear();
        SyncFolderOf(m_target);
        return {};
    }

    void Discard()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (!m_temporary.isEmpty()) ::unlink(Native(m_temporary).constData());
        m_temporary.clear();
    }

private:
    QString m_target;
    QString m_temporary;
    int m_fd = -1;
};

QString Finish(Staged& staged, const SavedFileCheck& check)
{
    QString reason = staged.Sync();
    if (reason.isEmpty() && check) reason = check(staged.temporary());
    if (reason.isEmpty()) reason = staged.Rename();
    return reason;
}

}  // namespace
}  // namespace whole_file

using namespace whole_file;

QString DiskWriteFailure(int error, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("Spazio su disco insufficiente per il file %1").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("Accesso negato al file %1").arg(name);
    case EROFS:
        return QStringLiteral("Il file %1 si trova su un disco in sola lettura").arg(name);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("La cartella del file %1 non esiste").arg(name);
    case EISDIR:
        return QStringLiteral("Il nome del file %1 è occupato da una cartella").arg(name);
    case EIO:
        return QStringLiteral("Errore di scrittura sul disco per il file %1").arg(name);
    default:
        return QStringLiteral("Impossibile scrivere il file %1 (errore di sistema %2)").arg(name).arg(error);
    }
}

QString SaveWholeFile(const QString& path, const QByteArray& bytes, const SavedFileCheck& check)
{
    Staged staged(path);
    QString reason = staged.Create();
    if (reason.isEmpty()) reason = staged.Write(bytes);
    if (reason.isEmpty()) reason = Finish(staged, check);
    return reason;
}

QString SaveWholeFileWith(const QString& path, const SavedFileWriter& write, const SavedFileCheck& check)
{
    Staged staged(path);
    QString reason = staged.Create();
    if (!reason.isEmpty()) return reason;
    staged.CloseForWriter();
    reason = write(staged.temporary());
    if (reason.isEmpty()) reason = Finish(staged, check);
    return reason;
}

QString SaveWholeFiles(const QList<WholeFileContent>& files)
{
    std::vector<Staged> staged;
    staged.reserve(size_t(files.size()));
    for (const WholeFileContent& file : files) {
        staged.emplace_back(file.path);
        QString reason = staged.back().Create();
        if (reason.isEmpty()) reason = staged.back().Write(file.bytes);
        if (reason.isEmpty()) reason = staged.back().Sync();
        if (!reason.isEmpty()) return reason;
    }
    for (Staged& file : staged) {
        const QString reason = file.Rename();
        if (!reason.isEmpty()) return reason;
    }
    return {};
}

void RemoveWholeFileLeftovers(const QString& path)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QString prefix = u'.' + info.fileName() + u'.';
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix) && name.endsWith(QLatin1String(".tmp")) && name.size() > prefix.size() + 4)
            folder.remove(name);
}

QString AppendWholeEntry(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return DiskWriteFailure(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return DiskWriteFailure(error, path);
    }
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int error = errno;
    if (!written && ::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written) return DiskWriteFailure(error, path);
    if (!closed) return DiskWriteFailure(closeError, path);
    return {};
}
