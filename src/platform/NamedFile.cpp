/*
 * Opens a file chosen by the operator, or explains in Italian why it was not opened.
 * DoorOpenOutside does the opening and the checks; the size is then taken from the descriptor, and
 * a failure is turned into a sentence by its DoorFault. The stat calls made after a refusal serve
 * the wording, not the decision.
 */
#include "platform/NamedFile.h"

#include "isam/file_door.h"
#include "platform/ItalianCount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    // Reached only through the Link case, which passes S_IFLNK itself: the stat used elsewhere
    // follows links.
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
    DoorRefusal why;
    const int fd = DoorOpenOutside(name.toStdString(), &why, maxBytes >= 0 ? off_t(maxBytes) : off_t(-1));
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            size = qint64(st.st_size);
            return fd;
        }
        // errno is stored before close, which may change it; the switch then words this like a
        // failed opening.
        why = DoorRefusal{name.toStdString(), DoorFault::Failed, errno};
        ::close(fd);
    }
    struct stat st {};
    switch (why.fault) {
    case DoorFault::Link:
        reason = NotPlain(path, KindOf(S_IFLNK));
        break;
    case DoorFault::NotPlainFile:
        // What stands there, named for the operator: stat waits on nothing.
        reason = NotPlain(path, ::stat(name.constData(), &st) == 0 ? KindOf(st.st_mode) : KindOf(0));
        break;
    case DoorFault::TooLarge: {
        const qint64 bytes = ::stat(name.constData(), &st) == 0 ? qint64(st.st_size) : maxBytes;
        // The size is rounded up to whole MB and the limit down: 20971521 bytes against 20971520
        // read as 21 and 20, not both as 20.
        reason = QStringLiteral("Il file %1 è troppo grande per il foglio elettronico (%2 MB, al massimo %3 MB): non "
                                "è stato aperto.")
                     .arg(Shown(path), ItalianCount((bytes + (1 << 20) - 1) >> 20), ItalianCount(maxBytes >> 20));
        break;
    }
    default:
        reason = why.error ? QStringLiteral("Impossibile aprire il file %1: %2")
                                 .arg(Shown(path), QString::fromLocal8Bit(std::strerror(why.error)))
                           : QStringLiteral("Impossibile aprire il file %1: collegamento non leggibile").arg(Shown(path));
    }
    return -1;
}
