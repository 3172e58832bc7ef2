#include "platform/NamedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return QStringLiteral("una FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("un dispositivo");
    if (S_ISDIR(mode)) return QStringLiteral("una cartella");
    if (S_ISSOCK(mode)) return QStringLiteral("un socket");
    if (S_ISLNK(mode)) return QStringLiteral("un collegamento a un altro collegamento");
    return QStringLiteral("un file speciale");
}

QString NotPlain(const QString& path, const QString& kind)
{
    return QStringLiteral("Il file %1 non è un file normale (è %2): non è stato aperto.").arg(Shown(path), kind);
}

}  // namespace

int OpenNamedPlainFile(const QString& path, qint64 maxBytes, qint64& size, QString& reason)
{
    size = 0;
    const QByteArray name = QFile::encodeName(path);
    QByteArray target = name;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        reason = QStringLiteral("Impossibile aprire il file %1: %2").arg(Shown(path), QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    if (S_ISLNK(st.st_mode)) {
        // Resolved once, relative to the link's own folder.
        std::vector<char> buffer(4096);
        const ssize_t n = ::readlink(name.constData(), buffer.data(), buffer.size());
        if (n <= 0 || std::size_t(n) >= buffer.size()) {
            reason = QStringLiteral("Impossibile aprire il file %1: collegamento non leggibile").arg(Shown(path));
            return -1;
        }
        target = QByteArray(buffer.data(), int(n));
        if (!target.startsWith('/'))
            target = QFile::encodeName(QFileInfo(path).absolutePath()) + '/' + target;
    }
    const int fd = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP) {
            reason = NotPlain(path, KindOf(S_IFLNK));
        } else {
            reason = QStringLiteral("Impossibile aprire il file %1: %2").arg(Shown(path), QString::fromLocal8Bit(std::strerror(e)));
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = NotPlain(path, KindOf(st.st_mode));
        ::close(fd);
        return -1;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        const QLocale italian(QLocale::Italian);
        reason = QStringLiteral("Il file %1 è troppo grande per il foglio elettronico (%2 MB, al massimo %3 MB): non "
                                "è stato aperto.")
                     .arg(Shown(path), italian.toString(qlonglong((st.st_size + (1 << 20) - 1) >> 20)),
                          italian.toString(qlonglong(maxBytes >> 20)));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = qint64(st.st_size);
    return fd;
}
