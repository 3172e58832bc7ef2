/*
 * Translates between the program's full paths and the door, which works on an open folder and
 * names within it. RootOf splits a path into the root to start from and the rest; OpenDoorFolder
 * and OpenDoorParent open it, and reading, listing and removing build on these two. A refusal
 * travels back as a DoorRefusal, has its name completed to a full path where the door gave a
 * shorter one, and becomes the operator's words in DoorRefusalText. Names are QString on this side
 * and encoded bytes on the door's, with Native and Shown converting between them.
 */
#include "common/DataFolderDoor.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "platform/FileRights.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// No picture the program shows is larger than this.
constexpr qint64 kPictureLimit = 64 * 1024 * 1024;

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Shown(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// The root the path is reached from and the folders beneath it.
void RootOf(const QString& path, QString* root, QString* rel)
{
    // Final slashes are dropped from both paths, so that either spelling of a folder compares
    // equal. With DataFolder "/dati/", the path "/dati/Stampe/A/" gives root "/dati" and rel
    // "Stampe/A".
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    QString data = DataFolder;
    while (data.size() > 1 && data.endsWith(u'/')) data.chop(1);
    // The slash is part of the comparison, or "/dati2/x" would pass for a path beneath "/dati".
    // DataFolder itself gives an empty rel.
    if (!data.isEmpty() && (p == data || p.startsWith(data + u'/'))) {
        *root = data;
        *rel = p.mid(data.size() + 1);
        return;
    }
    // Outside DataFolder the parent is the root and the last name the rest: "/tmp/x" gives "/tmp"
    // and "x", and "/x" gives "/" and "x".
    const qsizetype slash = p.lastIndexOf(u'/');
    *root = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    *rel = p.mid(slash + 1);
}

// Puts the root before a name given relative to it. A name already starting with "/" is left
// alone, so that the root is not added twice, and `why` may be null.
void NameFully(DoorRefusal* why, const QString& root)
{
    if (why && why->refused() && !why->name.empty() && why->name.front() != '/')
        why->name = Native(root + u'/' + Shown(why->name));
}

}  // namespace

QString DoorRefusalText(const DoorRefusal& why, const QString& shown)
{
    const QString name = shown.isEmpty() ? Shown(why.name) : shown;
    switch (why.fault) {
    case DoorFault::None: return QString();
    case DoorFault::NotPlainName:
        return QStringLiteral("Il nome «%1» non è il nome di un file della sua cartella: non è stato usato.").arg(name);
    case DoorFault::Link:
        return QStringLiteral("«%1» è un collegamento simbolico: non è stato seguito e nulla è stato cambiato.")
            .arg(name);
    case DoorFault::NotPlainFile:
        return QStringLiteral("«%1» non è un file normale (è una cartella, una FIFO, un dispositivo o un secondo "
                              "nome di un altro file): non è stato usato.")
            .arg(name);
    case DoorFault::NotFolder:
        return QStringLiteral("«%1» non è una cartella: non è stato usato.").arg(name);
    case DoorFault::Missing: return QStringLiteral("«%1» non esiste.").arg(name);
    case DoorFault::Exists: return QStringLiteral("«%1» esiste già: non è stato sovrascritto.").arg(name);
    case DoorFault::TooLarge: return QStringLiteral("Il file «%1» è troppo grande: non è stato letto.").arg(name);
    case DoorFault::TooDeep:
        return QStringLiteral("La cartella «%1» contiene cartelle annidate più in profondità di quanto il "
                              "programma percorra: nulla è stato cambiato.")
            .arg(name);
    case DoorFault::OtherMount:
        return QStringLiteral("La cartella «%1» è su un altro file system o è un punto di montaggio: non è stata "
                              "seguita e nulla è stato rimosso.")
            .arg(name);
    case DoorFault::Failed:
        // A failure that carries no error number is worded as an input/output error, as
        // strerror(0) would describe a success.
        return QStringLiteral("«%1» non può essere usato: %2.")
            .arg(name, QString::fromLocal8Bit(std::strerror(why.error ? why.error : EIO)));
    }
    return QString();
}

QString UnkeptFilesText(const std::vector<DoorUnkept>& unkept)
{
    QStringList lines;
    for (const DoorUnkept& u : unkept) {
        const QString group = GroupNameOf(u.group);
        // The mode is written in octal, as chmod takes it: 432 shows as 660. The four texts go in
        // with a single arg call, so that a "%1" inside a file name is not taken for a place to
        // fill.
        lines << QStringLiteral("Il file «%1» ha preso il posto di un file del gruppo «%2» con i permessi %3, ma non "
                                "ha potuto riceverli (%4): gli altri utenti del gruppo potrebbero non poterlo usare. "
                                "L'amministratore del sistema può ridarglieli.")
                     .arg(Shown(u.name), group, QString::number(u.mode, 8),
                          QString::fromLocal8Bit(std::strerror(u.error)));
    }
    return lines.join(QStringLiteral("\n"));
}

void TellUnkeptFiles()
{
    const QString text = UnkeptFilesText(DoorTakeUnkept());
    if (!text.isEmpty()) ShowMessage(text, MsgWarning, QStringLiteral("Attenzione"));
}

void TellSaveNotice(const QString& text)
{
    if (text.isEmpty()) return;
    // The text is captured by copy because a queued call runs after this function has returned,
    // when the caller's string may be gone.
    const auto show = [text] { ShowMessage(text, MsgWarning, QStringLiteral("Attenzione")); };
    QCoreApplication* app = QCoreApplication::instance();
    // Windows may be shown only from the application's thread. The call is queued and not waited
    // for, so the saving thread goes on at once; with no application object the message is shown
    // directly.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

void InstallSaveNotices()
{
    SetWholeFileNoticeHook(TellSaveNotice);
}

DoorFolder OpenDoorFolder(const QString& path, DoorRefusal* why, bool make)
{
    QString root, rel;
    RootOf(path, &root, &rel);
    DoorFolder folder = DoorOpenFolder(Native(root), Native(rel), why, make);
    if (!folder.valid()) NameFully(why, root);
    return folder;
}

DoorFolder OpenDoorParent(const QString& path, QString* name, DoorRefusal* why, bool make)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString last = path.mid(slash + 1);
    // The last name is checked before any folder is opened or made, so a bad name leaves nothing
    // behind even with `make`.
    if (!DoorIsPlainName(Native(last))) {
        if (why) *why = DoorRefusal{Native(path), DoorFault::NotPlainName, 0};
        return {};
    }
    if (name) *name = last;
    // For a file directly under "/" the slash is at position 0; taking at least one character
    // keeps "/" as the folder and not an empty path.
    return OpenDoorFolder(slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1)), why, make);
}

QStringList ListDoorFolder(const QString& path, DoorKind kind, const std::function<bool(const QString& name)>& wanted,
                           DoorRefusal* why)
{
    const DoorFolder folder = OpenDoorFolder(path, why);
    std::vector<std::string> names;
    if (!folder.valid() ||
        !DoorListNamed(
            folder, kind,
            [&wanted](std::string_view name) {
                // fromRawData borrows the door's bytes without copying them, and decodeName makes
                // the QString that `wanted` sees, so nothing of the borrowed view outlives the
                // call.
                return wanted(QFile::decodeName(QByteArray::fromRawData(name.data(), qsizetype(name.size()))));
            },
            &names, why))
        return {};
    // Reached only when the whole listing succeeded; after a failure midway the names already
    // gathered are dropped and the answer is empty.
    QStringList out;
    out.reserve(qsizetype(names.size()));
    for (const std::string& name : names) out << QFile::decodeName(QByteArray::fromStdString(name));
    return out;
}

QString FindDoorEntryAnyCase(const QString& path, const QString& name, DoorKind kind)
{
    QStringList found =
        ListDoorFolder(path, kind, [&name](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
    if (found.isEmpty()) return QString();
    // Sorting makes the choice independent of the order in which the folder is read: with
    // "foto.jpg" and "FOTO.JPG" present, the capitals come first and are chosen. A folder that
    // cannot be opened answers "" just as no match does.
    std::sort(found.begin(), found.end());
    return found.first();
}

bool MakeDoorFolder(const QString& path, QString* refusal)
{
    DoorRefusal why;
    if (OpenDoorFolder(path, &why, true).valid()) return true;
    if (refusal) *refusal = DoorRefusalText(why);
    return false;
}

bool MakeFolderWithParents(const QString& path, QString* failure)
{
    QString root, rel;
    RootOf(path, &root, &rel);
    QString data = DataFolder;
    while (data.size() > 1 && data.endsWith(u'/')) data.chop(1);
    QString refusal;
    // RootOf answers the data folder as root only for paths at or beneath it, so this comparison
    // decides between the door and a plain mkpath. Only the door supplies a reason, so elsewhere
    // `failure` has just the general sentence.
    const bool made = !data.isEmpty() && root == data ? MakeDoorFolder(path, &refusal) : QDir().mkpath(path);
    if (!made && failure) {
        *failure = QStringLiteral("Impossibile creare la cartella ") + QDir::toNativeSeparators(path);
        if (!refusal.isEmpty()) *failure += QStringLiteral(": ") + refusal;
    }
    return made;
}

bool DoorReadFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(path, &name, why);
    if (!folder.valid()) return false;
    std::string read;
    if (!DoorReadWhole(folder, Native(name), &read, off_t(maxSize), why)) {
        // The door was given only the file's name within its folder; the full path is put back for
        // the message. `bytes` is left untouched on a failure.
        if (why) why->name = Native(path);
        return false;
    }
    if (bytes) *bytes = QByteArray::fromStdString(read);
    return true;
}

bool DoorRemoveFolderAt(const QString& path, DoorRefusal* why)
{
    // A final slash would make the last name empty, and the parent would be taken for the folder
    // itself.
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    QString name;
    DoorRefusal parent;
    const DoorFolder folder = OpenDoorParent(p, &name, &parent);
    if (!folder.valid()) {
        // The folder it would stand in is not there: nor is it.
        if (parent.fault == DoorFault::Missing) return true;
        if (why) *why = parent;
        return false;
    }
    if (!DoorRemoveFolder(folder, Native(name), why)) {
        // The refused entry may lie deeper than the folder asked for, so the door's name is joined
        // to the parent's path: for "/dati/A/B", a refusal of "B/C" is told as "/dati/A/B/C".
        if (why) why->name = Native(p.left(p.size() - name.size()) + Shown(why->name));
        return false;
    }
    return true;
}

bool ReadNamedDataFile(const QString& folder, const QString& name, QByteArray* bytes, qint64 maxSize,
                       DoorRefusal* why)
{
    // A backslash is an ordinary character in a Linux file name, so it is refused here by a test
    // of its own.
    if (!DoorIsPlainName(Native(name)) || name.contains(u'\\')) {
        if (why) *why = DoorRefusal{Native(name), DoorFault::NotPlainName, 0};
        return false;
    }
    // DataFolder is joined to `folder` with no separator between them, so it must end with "/"
    // here, although RootOf accepts it either way.
    return DoorReadFile(DataFolder + folder + u'/' + name, bytes, maxSize, why);
}

bool ReadOutsideFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why)
{
    std::string read;
    if (!DoorReadOutside(Native(path), &read, off_t(maxSize), why)) return false;
    if (bytes) *bytes = QByteArray::fromStdString(read);
    return true;
}

namespace {

QImage Decoded(const QByteArray& bytes, QString* refusal)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader works on the buffer and not on a copy, so the buffer is declared first and
    // destroyed last. With no file name to go by, the format is found from the bytes, whatever the
    // extension says.
    QImageReader reader(&buffer);
    // The orientation noted in a photograph is not applied: the pixels come out as they are
    // stored.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull() && refusal) *refusal = reader.errorString();
    return image;
}

// A plain prefix test, which relies on the final "/" of DataFolder to keep a sibling such as
// "/dati2" apart from "/dati/". With DataFolder empty no path is beneath it, and reads go to
// ReadOutsideFile.
bool UnderDataFolder(const QString& path)
{
    return !DataFolder.isEmpty() && path.startsWith(DataFolder);
}

}  // namespace

bool ReadAnyFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why)
{
    return UnderDataFolder(path) ? DoorReadFile(path, bytes, maxSize, why)
                                 : ReadOutsideFile(path, bytes, maxSize, why);
}

QImage ReadPictureFile(const QString& path, QString* refusal)
{
    QByteArray bytes;
    DoorRefusal why;
    const bool read = UnderDataFolder(path) ? DoorReadFile(path, &bytes, kPictureLimit, &why)
                                            : ReadOutsideFile(path, &bytes, kPictureLimit, &why);
    if (!read) {
        // The path is given as `shown`, so the operator reads the name that was asked for whatever
        // name the refusal carries.
        if (refusal) *refusal = DoorRefusalText(why, path);
        return QImage();
    }
    return Decoded(bytes, refusal);
}

QImage ReadNamedPicture(const QString& folder, const QString& name, QString* refusal)
{
    QByteArray bytes;
    DoorRefusal why;
    if (!ReadNamedDataFile(folder, name, &bytes, kPictureLimit, &why)) {
        // The picture is named by its folder and name alone, without the path of the data folder.
        if (refusal) *refusal = DoorRefusalText(why, folder + u'/' + name);
        return QImage();
    }
    return Decoded(bytes, refusal);
}
