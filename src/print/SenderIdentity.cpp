#include "print/SenderIdentity.h"

#include "print/PendingFinalPrints.h"

#include "common/DataFolderDoor.h"
#include "isam/file_write.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <mutex>
#include <optional>
#include <string_view>

namespace {

const QString kFirstName = QStringLiteral("zundo-installazione.id");

struct Settings {
    QString programFolder;  // empty: the executable's
    QString ownFolder;      // empty: the user's data folder
    QString machineId;      // empty: the system's
};

std::mutex& IdentityMutex()
{
    static std::mutex mutex;
    return mutex;
}

Settings& TheSettings()
{
    static Settings settings;
    return settings;
}

std::optional<SenderIdentity>& Found()
{
    static std::optional<SenderIdentity> found;
    return found;
}

QStringList& News()
{
    static QStringList news;
    return news;
}

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool Hex32(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    return shape.match(text).hasMatch();
}

QString Shown(const QString& path)
{
    return ShownFileName(QFile::encodeName(QDir::toNativeSeparators(path)));
}

QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Digest(const QString& text, int digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(digits));
}

// The tests' word for a system that keeps no machine identity.
const QString kNoSystemMachineId = QStringLiteral("-");

// The machine identity as the system keeps it: 32 hexadecimal digits;
// empty where it keeps none.
QString SystemMachineIdLocked()
{
    if (TheSettings().machineId == kNoSystemMachineId)
        return QString();
    if (!TheSettings().machineId.isEmpty())
        return TheSettings().machineId;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QByteArray bytes;
        DoorRefusal why;
        if (!ReadOutsideFile(QString::fromLatin1(path), &bytes, 256, &why))
            continue;
        const QString id = QString::fromLatin1(bytes.trimmed()).toLower();
        if (Hex32(id))
            return id;
    }
    return QString();
}

QString ComputerOf(const QString& machineId)
{
    return machineId.isEmpty() ? QString() : Digest(QStringLiteral("zundo-postazione:") + machineId, 32);
}

QString TagOf(const QString& computer, const QString& host)
{
    return Digest(QStringLiteral("zundo-postazione:") + computer + QLatin1Char('\n') + host, 16);
}

QString OwnFolderLocked()
{
    if (!TheSettings().ownFolder.isEmpty())
        return TheSettings().ownFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/zundo/");
}

// An identity file as read.
struct IdentityFile {
    enum State { Missing, Unreadable, Ours, Others, Earlier } state = Missing;
    QString installation;
    QString host;    // the host that made it (Others)
    bool sameComputer = false;  // Others made by this computer under another host name
    QString reason;  // why it cannot be read (Unreadable)
};

IdentityFile ReadIdentity(const QString& path, const QString& computer, const QString& host)
{
    IdentityFile out;
    QByteArray bytes;
    DoorRefusal why;
    if (!ReadOutsideFile(path, &bytes, 4096, &why)) {
        if (why.fault == DoorFault::Missing)
            return out;
        out.state = IdentityFile::Unreadable;
        out.reason = DoorRefusalText(why, Shown(path));
        return out;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    const QString id = QString::fromLatin1(lines.value(0).trimmed());
    if (!Hex32(id)) {
        out.state = IdentityFile::Unreadable;
        out.reason = QStringLiteral("il file %1 non contiene un'identità valida").arg(Shown(path));
        return out;
    }
    out.installation = id;
    QString madeBy, madeOn;
    bool named = false;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines[n]);
        if (line.startsWith(QLatin1String("postazione="))) {
            madeBy = line.mid(11);
            named = true;
        } else if (line.startsWith(QLatin1String("host="))) {
            madeOn = line.mid(5);
            named = true;
        }
    }
    if (!named) {
        // An earlier version's: no computer named, taken by no one.
        out.state = IdentityFile::Earlier;
        return out;
    }
    out.host = madeOn;
    out.state = madeBy == computer && madeOn == host ? IdentityFile::Ours : IdentityFile::Others;
    out.sameComputer = !computer.isEmpty() && madeBy == computer;
    return out;
}

// Makes `path` once, whole (the one way to write a file, its name given
// only where none stands). False with `why` (Exists: another process made
// it first).
bool MakeIdentity(const QString& path, const QByteArray& bytes, DoorRefusal* why)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(path, &name, why);
    if (!folder.valid())
        return false;
    DoorWholeWrite write(folder, QFile::encodeName(name).toStdString());
    return write.Create(why, 0644) && write.Write(std::string_view(bytes.constData(), size_t(bytes.size())), why) &&
           write.Sync(why) && write.NameNew(why);
}

// The machine identity: the system's; where it keeps none, the program's
// own for this computer, made once, whole, in the user's own folder
// ("zundo-macchina.id"), so that two computers without one are never one
// sender because they share a host name. Empty where none can be kept.
QString MachineIdLocked()
{
    const QString system = SystemMachineIdLocked();
    if (!system.isEmpty())
        return system;
    const QString own = OwnFolderLocked();
    if (own.isEmpty())
        return QString();
    const QString path = own + QStringLiteral("zundo-macchina.id");
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray bytes;
        DoorRefusal why;
        if (ReadOutsideFile(path, &bytes, 256, &why)) {
            const QString id = QString::fromLatin1(bytes.trimmed()).toLower();
            return Hex32(id) ? id : QString();
        }
        if (why.fault != DoorFault::Missing)
            return QString();
        MakeFolderWithParents(own);
        const QString made = QUuid::createUuid().toString(QUuid::Id128);
        DoorRefusal refused;
        if (MakeIdentity(path, made.toLatin1() + '\n', &refused))
            return made;
        if (refused.fault != DoorFault::Exists)
            return QString();
        // Made meanwhile by another process of this computer: its own read.
    }
    return QString();
}

QByteArray IdentityBytes(const QString& installation, const QString& computer, const QString& host)
{
    return installation.toLatin1() + "\npostazione=" + computer.toLatin1() + "\nhost=" + host.toUtf8() + '\n';
}

SenderIdentity FindLocked()
{
    SenderIdentity me;
    me.host = ThisWorkstationName();
    me.user = ThisUserName();
    me.computer = ComputerOf(MachineIdLocked());
    const QString tag = TagOf(me.computer, me.host);
    QString program = TheSettings().programFolder;
    // A program whose own file it cannot name (deleted under it, or not
    // readable through /proc) has no folder of its own: never the root.
    if (program.isEmpty() && QCoreApplication::instance())
        program = WithSlash(QCoreApplication::applicationDirPath());
    const QString own = OwnFolderLocked();
    const QString mine = QStringLiteral("zundo-installazione-%1.id").arg(tag);

    // The first one made beside the programs, then this computer's there
    // (the first another computer's, or another user's that this user may
    // not read), then this computer's in the user's own folder.
    QStringList places;
    if (!program.isEmpty())
        places << program + kFirstName << program + mine;
    if (!own.isEmpty())
        places << own + mine;
    QString othersFile, othersHost, keptIn;
    bool othersOurs = false;
    QStringList unreadable;
    for (const QString& path : places) {
        const IdentityFile read = ReadIdentity(path, me.computer, me.host);
        if (read.state == IdentityFile::Ours) {
            me.installation = read.installation;
            keptIn = path;
            break;
        }
        if (read.state == IdentityFile::Others && othersFile.isEmpty()) {
            othersFile = path;
            othersHost = read.host;
            othersOurs = read.sameComputer;
        }
        if (read.state == IdentityFile::Earlier)
            me.earlier << read.installation;
        if (read.state == IdentityFile::Unreadable)
            unreadable << read.reason;
    }
    // The user's own folder kept an earlier version's too.
    if (!own.isEmpty()) {
        const IdentityFile earlier = ReadIdentity(own + kFirstName, me.computer, me.host);
        if (earlier.state == IdentityFile::Earlier)
            me.earlier << earlier.installation;
    }

    if (me.installation.isEmpty()) {
        // None of this computer's: made, the first one beside the programs
        // where none stands, else this computer's beside them, else in the
        // user's own folder.
        const QString made = QUuid::createUuid().toString(QUuid::Id128);
        const QByteArray bytes = IdentityBytes(made, me.computer, me.host);
        QStringList targets;
        if (!program.isEmpty())
            targets << program + kFirstName << program + mine;
        if (!own.isEmpty())
            targets << own + mine;
        QString refusal;
        for (const QString& path : targets) {
            if (path.startsWith(own) && !own.isEmpty())
                MakeFolderWithParents(own);
            DoorRefusal why;
            if (MakeIdentity(path, bytes, &why)) {
                me.installation = made;
                keptIn = path;
                break;
            }
            // Made meanwhile by another process: its identity stands when
            // it is this computer's.
            if (why.fault == DoorFault::Exists) {
                const IdentityFile read = ReadIdentity(path, me.computer, me.host);
                if (read.state == IdentityFile::Ours) {
                    me.installation = read.installation;
                    keptIn = path;
                    break;
                }
                continue;
            }
            if (refusal.isEmpty())
                refusal = DoorRefusalText(why, Shown(path));
        }
        if (!othersFile.isEmpty() && !me.installation.isEmpty() && othersOurs)
            News() << QStringLiteral("Il file %1, che identifica l'installazione del programma, è stato creato da "
                                     "questo computer quando si chiamava «%2» (o da una sua copia): con il nuovo nome "
                                     "(«%3») ne è stato creato uno suo, e le stampe definitive inviate prima del cambio "
                                     "di nome sono riconosciute dal loro lavoro nel sistema di stampa.")
                          .arg(Shown(othersFile), ShownFileName(othersHost.toUtf8()), me.host);
        else if (!othersFile.isEmpty() && !me.installation.isEmpty())
            News() << QStringLiteral("Il file %1, che identifica l'installazione del programma, è stato creato da "
                                     "un'altra postazione («%2»): questa postazione («%3») ne ha creato uno suo, e le "
                                     "stampe definitive dell'una non sono prese per quelle dell'altra.")
                          .arg(Shown(othersFile), ShownFileName(othersHost.toUtf8()), me.host);
        if (me.installation.isEmpty())
            News() << QStringLiteral("Non è stato possibile registrare l'identità di questa installazione del "
                                     "programma (%1): le stampe definitive inviate da qui sono riconosciute dalla "
                                     "postazione e dall'utente.")
                          .arg(refusal.isEmpty() ? unreadable.value(0, QStringLiteral("nessuna cartella adatta"))
                                                 : refusal);
    }

    // The identities this computer and user have had, each with the file
    // that kept it: one whose folder now holds another (its file replaced,
    // the program installed again) is told once, and the earlier stays this
    // sender's, as does another installation's on this computer.
    if (!own.isEmpty() && !me.installation.isEmpty()) {
        const QString notes = own + QStringLiteral("zundo-identita-%1.txt").arg(tag);
        QByteArray bytes;
        DoorRefusal why;
        bool noted = false, changed = false;
        if (ReadOutsideFile(notes, &bytes, 256 * 1024, &why))
            for (const QByteArray& line : bytes.split('\n')) {
                const QString text = QString::fromUtf8(line);
                const QString id = text.left(32);
                if (!Hex32(id) || text.size() < 34 || text.at(32) != QLatin1Char('\t'))
                    continue;
                const QString path = text.mid(33);
                if (id == me.installation) {
                    noted = noted || path == keptIn;
                    continue;
                }
                changed = changed || FolderOf(path) == FolderOf(keptIn);
                if (!me.earlier.contains(id))
                    me.earlier << id;
            }
        if (!noted) {
            if (changed)
                News() << QStringLiteral("L'identità di questa installazione del programma è cambiata (il file che la "
                                         "tiene nella cartella %1 è stato sostituito o il programma reinstallato): le "
                                         "stampe definitive inviate prima da questa postazione restano sue.")
                              .arg(Shown(FolderOf(keptIn)));
            MakeFolderWithParents(own);
            AppendWholeEntry(notes, me.installation.toLatin1() + '\t' + keptIn.toUtf8() + '\n');
        }
    }
    return me;
}

}  // namespace

SenderIdentity ThisSender()
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    if (!Found())
        Found() = FindLocked();
    return *Found();
}

QStringList TakeSenderIdentityNews()
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    QStringList news;
    news.swap(News());
    return news;
}

QString OwnNotesFolder()
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    return OwnFolderLocked();
}

QString ComputerTag()
{
    const SenderIdentity me = ThisSender();
    return TagOf(me.computer, me.host);
}

QString ThisInstallationIdentity()
{
    return ThisSender().installation;
}

void SetInstallationFolder(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    TheSettings().programFolder = WithSlash(folder);
    Found().reset();
}

void SetOwnNotesFolder(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    TheSettings().ownFolder = WithSlash(folder);
    Found().reset();
}

void SetMachineIdentity(const QString& machineId)
{
    const std::lock_guard<std::mutex> lock(IdentityMutex());
    TheSettings().machineId = machineId.toLower();
    Found().reset();
}
