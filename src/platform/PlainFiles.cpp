#include "platform/PlainFiles.h"

#include "isam/file_door.h"
#include "isam/file_write.h"
#include "platform/WholeFileSteps.h"

#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace whole_file;

PlainFileRead whole_file::ReadPlainIn(const DoorFolder& folder, const std::string& name, QByteArray& bytes,
                                      qint64 limit)
{
    bytes.clear();
    if (!DoorIsPlainName(name)) return PlainFileRead::Missing;
    // A move of the door killed half way at the name (a share without
    // renameat2's flags) is finished or undone before the file is read.
    DoorSettle(folder, name);
    struct stat named {};
    if (const int error = DoorStatOf(folder, name, &named); error != 0)
        return error == ENOENT || error == ENOTDIR ? PlainFileRead::Missing : PlainFileRead::Failed;
    if (!S_ISREG(named.st_mode)) return PlainFileRead::NotPlain;
    DoorRefusal why;
    const int fd = DoorOpenFile(folder, name, O_RDONLY, &why);
    if (fd < 0) {
        switch (why.fault) {
        case DoorFault::Missing: return PlainFileRead::Missing;
        case DoorFault::Link:
        case DoorFault::NotPlainFile: return PlainFileRead::NotPlain;
        default: return PlainFileRead::Failed;
        }
    }
    struct stat st {};
    PlainFileRead got = PlainFileRead::Read;
    if (::fstat(fd, &st) != 0) got = PlainFileRead::Failed;
    else if (!DoorSameFile(st, named)) got = PlainFileRead::NotPlain;
    else if (limit >= 0 && st.st_size > limit) got = PlainFileRead::TooLarge;
    char buffer[65536];
    while (got == PlainFileRead::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) got = PlainFileRead::Failed;
        if (n <= 0) break;
        bytes.append(buffer, n);
        if (limit >= 0 && bytes.size() > limit) got = PlainFileRead::TooLarge;
    }
    ::close(fd);
    if (got != PlainFileRead::Read) bytes.clear();
    return got;
}

PlainFileRead ReadPlainFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        switch (place.why.fault) {
        case DoorFault::Missing:
        case DoorFault::NotFolder: return PlainFileRead::Missing;
        case DoorFault::Link: return PlainFileRead::NotPlain;
        default: return PlainFileRead::Failed;
        }
    }
    return ReadPlainIn(place.folder, place.name, bytes, limit);
}


bool IsPlainFileName(const QString& name)
{
    return QStringView(name).isValidUtf16() && DoorIsPlainName(name.toUtf8().toStdString());
}

bool IsOutsideRawName(const QByteArray& name)
{
    if (!DoorIsPlainName(name.toStdString()) || name.contains('\\')) return false;
    const QString n = QString::fromUtf8(name).toCaseFolded();
    static const char* const starts[] = {".", "ripristino", "nuovo-anno-in-corso"};
    for (const char* start : starts)
        if (n.startsWith(QLatin1String(start))) return false;
    static const char* const ends[] = {".lck", ".lock", ".jnl", ".journal", "-journal", "-wal", "-shm", ".new", ".tmp"};
    for (const char* end : ends)
        if (n.endsWith(QLatin1String(end))) return false;
    static const QRegularExpression compaction(QStringLiteral("^[0-9]{4}[a-z]{2}temp"));
    return !n.contains(QLatin1String(".compact.")) && !compaction.match(n).hasMatch();
}

bool IsOutsideFileName(const QString& name)
{
    return QStringView(name).isValidUtf16() && IsOutsideRawName(name.toUtf8());
}

QString ShownFileName(const QByteArray& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        // One character at a time: printable ones as they are.
        const auto lead = quint8(name.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        const QByteArray character = name.mid(i, length);
        if (lead < 0x80 ? lead >= 0x20 && lead != 0x7f : DoorIsPlainName(character.toStdString())) {
            shown += QString::fromUtf8(character);
            i += length;
        } else {
            shown += QStringLiteral("\\x") + QStringLiteral("%1").arg(lead, 2, 16, QLatin1Char('0')).toUpper();
            ++i;
        }
    }
    return shown;
}

std::optional<QByteArray> ReadSmallPlainFile(const QString& path, qint64 limit)
{
    QByteArray bytes;
    if (ReadPlainFile(path, bytes, limit) != PlainFileRead::Read) return std::nullopt;
    return bytes;
}
