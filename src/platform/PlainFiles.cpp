/*
 * Reads plain files through the door layer, and judges or displays file names that come from
 * outside. Reading goes from ReadSmallPlainFile to ReadPlainFile, which splits the path with
 * PlaceOf and hands folder and name to ReadPlainIn. The name rules build on DoorIsPlainName;
 * IsOutsideRawName adds the program's reserved names.
 */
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
    std::string read;
    const DoorPlainRead got = DoorReadPlain(folder, name, &read, limit);
    bytes = QByteArray::fromStdString(read);
    return got;
}

PlainFileRead ReadPlainFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        // Without its folder the file cannot be there either, so both faults count as Missing and
        // not as a failed read.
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
    // An unpaired surrogate would become a replacement character in UTF-8 and could pass as a
    // different name, so it is refused first.
    return QStringView(name).isValidUtf16() && DoorIsPlainName(name.toUtf8().toStdString());
}

bool IsOutsideRawName(const QByteArray& name)
{
    if (!DoorIsPlainName(name.toStdString()) || name.contains('\\')) return false;
    // Folded once, so the lower-case lists below also catch "X.TMP" or "Ripristino".
    const QString n = QString::fromUtf8(name).toCaseFolded();
    static const char* const starts[] = {".", "ripristino", "nuovo-anno-in-corso"};
    for (const char* start : starts)
        if (n.startsWith(QLatin1String(start))) return false;
    static const char* const ends[] = {".lck", ".lock", ".jnl", ".journal", "-journal", "-wal", "-shm", ".new", ".tmp"};
    for (const char* end : ends)
        if (n.endsWith(QLatin1String(end))) return false;
    // "2026ABtemp1" is folded to "2026abtemp1" and matches; the pattern has no end anchor, so
    // whatever follows is covered.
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
        // The lead byte gives the length: 0xc3 takes 2 bytes, 0xe2 takes 3.
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        const QByteArray character = name.mid(i, length);
        if (lead < 0x80 ? lead >= 0x20 && lead != 0x7f : DoorIsPlainName(character.toStdString())) {
            shown += QString::fromUtf8(character);
            i += length;
        } else {
            // One byte is escaped and reading resumes at the next, so a bad byte does not swallow
            // the good characters after it; a line feed shows as \x0A.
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
