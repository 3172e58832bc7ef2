/*
 * Reads, judges and writes the small text file that records a data folder's format.
 * LookAtFolderFormat reads it through ReadFolderFormat and turns the outcome into a step and, for
 * Move and Refused, an Italian message; it changes nothing on disk, so recording the new format
 * takes a separate call to WriteFolderFormat. Reader and writer share the heading, the line order
 * and the version check, and must change together. The folder comes from the global DataFolder,
 * which must be set first.
 */
#include "archive/FolderFormat.h"

#include "archive/Archives.h"
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace {

constexpr char kHead[] = "ZUNDO FORMATO CARTELLA DATI";
// Ample for a valid file: the longest one accepted takes 82 bytes (28 for the heading line, 12 for
// "formato 255", 42 for a version of 32 characters).
constexpr qint64 kMostBytes = 512;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A version as a format file may tell it: 1 to 32 letters, digits, dots,
// dashes or pluses.
bool IsVersionText(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '+'))
            return false;
    return true;
}

}  // namespace

QString FolderFormatFileName()
{
    // Plain concatenation: DataFolder has to end with its separator.
    return DataFolder + QStringLiteral(".zundo-formato");
}

bool FolderHoldsRegistry()
{
    DoorRefusal why;
    const DoorFolder folder = OpenDoorFolder(DataFolder, &why);
    // A folder that cannot be opened counts as one without a registry.
    if (!folder.valid()) return false;
    const QString registry = ArchiveFileName(ArchiveScope::Installation, QStringLiteral("dataz"));
    // Only the part after the last "/" is kept, since the door takes a name within the open
    // folder; with no "/" lastIndexOf gives -1 and the whole name stays.
    const QString name = registry.mid(registry.lastIndexOf(u'/') + 1) + QStringLiteral(".ISD");
    return DoorKindOf(folder, QFile::encodeName(name).toStdString()) == DoorKind::File;
}

FolderFormatRead ReadFolderFormat()
{
    FolderFormatRead read;
    QByteArray bytes;
    switch (ReadPlainFile(FolderFormatFileName(), bytes, kMostBytes)) {
    case PlainFileRead::Missing: return read;
    case PlainFileRead::Read: break;
    // Present but not readable as a plain file is kept apart from Missing, which would let the
    // folder pass as new or as one to move.
    default: read.state = FolderFormatRead::Damaged; return read;
    }
    // Set before the checks, so that each early return below reports Damaged, with format still 0
    // and version empty.
    read.state = FolderFormatRead::Damaged;
    const QList<QByteArray> lines = bytes.split('\n');
    // Three lines each ended by a newline split into four parts, the last one empty: a missing
    // final newline or an extra line is refused.
    if (lines.size() != 4 || !lines[3].isEmpty() || lines[0] != kHead) return read;
    if (!lines[1].startsWith("formato ") || !lines[2].startsWith("versione ")) return read;
    const QByteArray number = lines[1].mid(8);
    // At most three digits, so toInt cannot overflow; the range is checked below, where 0 and 256
    // are refused.
    if (number.isEmpty() || number.size() > 3) return read;
    for (const char c : number)
        if (c < '0' || c > '9') return read;
    const int format = number.toInt();
    const QByteArray version = lines[2].mid(9);
    if (format < 1 || format > 255 || !IsVersionText(version)) return read;
    read.state = FolderFormatRead::Read;
    read.format = format;
    read.version = QString::fromLatin1(version);
    return read;
}

QString FormatName(int format, const QString& version)
{
    return version.isEmpty() ? QStringLiteral("formato %1").arg(format)
                             : QStringLiteral("versione %1, formato %2").arg(version).arg(format);
}

FolderFormatLook LookAtFolderFormat(bool hasArchives, const QString& version)
{
    FolderFormatLook look;
    const FolderFormatRead read = ReadFolderFormat();
    const QString folder = Shown(DataFolder);
    switch (read.state) {
    case FolderFormatRead::Damaged:
        look.step = FolderFormatLook::Refused;
        look.message = QStringLiteral("Il file %1, che indica il formato dei file della cartella dei dati, non è "
                                      "leggibile o non è scritto come lo scrive il programma: il programma non "
                                      "può sapere quale versione ha scritto la cartella dei dati %2 e non la usa. "
                                      "Verificare il file (o ripristinare un backup) prima di avviare di nuovo il "
                                      "programma.")
                           .arg(Shown(FolderFormatFileName()), folder);
        return look;
    case FolderFormatRead::Missing:
        // hasArchives counts only here: without a format file it alone tells a new folder from one
        // written earlier.
        if (!hasArchives) {
            look.step = FolderFormatLook::New;
            return look;
        }
        look.step = FolderFormatLook::Move;
        look.message =
            QStringLiteral("La cartella dei dati %1 è stata scritta da una versione precedente del programma. Questa "
                           "versione (%2) scrive i file della cartella in un altro formato: da ora la cartella "
                           "passa al nuovo formato, e le versioni precedenti non potranno più lavorarvi finché il "
                           "programma non sarà aggiornato su tutte le postazioni.\n"
                           "Per tornare alla versione precedente servirà il backup fatto prima del passaggio. "
                           "Effettuare ora il backup degli archivi? (Si apre la finestra del backup dopo la scelta "
                           "dell'azienda)")
                .arg(folder, FormatName(kFolderFormat, version));
        return look;
    case FolderFormatRead::Read: break;
    }
    // The version named to the operator is the one in the file, already checked by
    // ReadFolderFormat.
    if (read.format > kFolderFormat) {
        look.step = FolderFormatLook::Refused;
        look.message = QStringLiteral("La cartella dei dati %1 è stata scritta dalla versione %2 del programma, nel "
                                      "formato %3, che questa versione (%4) non conosce. Aggiornare il programma su "
                                      "questa postazione alla versione %2 o successiva.")
                           .arg(folder, read.version)
                           .arg(read.format)
                           .arg(FormatName(kFolderFormat, version));
        return look;
    }
    if (read.format < kFolderFormat) {
        look.step = FolderFormatLook::Move;
        look.message =
            QStringLiteral("La cartella dei dati %1 è stata scritta dalla versione %2 del programma (formato %3). "
                           "Questa versione (%4) scrive i file della cartella in un altro formato: da ora la "
                           "cartella passa al nuovo formato, e la versione %2 non potrà più lavorarvi finché il "
                           "programma non sarà aggiornato su tutte le postazioni.\n"
                           "Per tornare alla versione precedente servirà il backup fatto prima del passaggio. "
                           "Effettuare ora il backup degli archivi? (Si apre la finestra del backup dopo la scelta "
                           "dell'azienda)")
                .arg(folder, read.version)
                .arg(read.format)
                .arg(FormatName(kFolderFormat, version));
        return look;
    }
    // Equal formats: step keeps its initial Current and the message stays empty.
    return look;
}

QString WriteFolderFormat(const QString& version)
{
    // A version that IsVersionText refuses, an empty one included, is written as "0", so that
    // ReadFolderFormat accepts the file afterwards.
    const QByteArray text = QByteArray(kHead) + "\nformato " + QByteArray::number(kFolderFormat) + "\nversione " +
                            (IsVersionText(version.toLatin1()) ? version.toLatin1() : QByteArray("0")) + '\n';
    return SaveWholeFile(FolderFormatFileName(), text);
}
