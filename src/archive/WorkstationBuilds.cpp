// The versions' presences on the data folder: each workstation's entry
// telling the build it runs (its name, version and the format of the files
// it writes), written in a slot of the lock file and read by the others,
// and the refusals of a build of another format.
#include "archive/WorkstationBuilds.h"

#include "archive/CompanyUse.h"
#include "archive/CompanyUseState.h"
#include "archive/FolderFormat.h"
#include "isam/file_door.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace companyuse;

namespace {

// This program's entry: its format, version and name, on one line padded
// with zeros to the entry's bytes.
QByteArray EntryBytes()
{
    QByteArray name = g_stationName.toUtf8();
    if (name.size() > 100 || !DoorIsPlainName(name.toStdString())) name.clear();
    QByteArray version = g_stationVersion.toLatin1();
    if (version.isEmpty() || version.size() > 32) version = "?";
    QByteArray line = QByteArray(kEntryHead) + '\t' + QByteArray::number(g_stationFormat) + '\t' + version + '\t' +
                      name + '\n';
    line.resize(kEntryBytes, '\0');
    return line;
}

}  // namespace

namespace companyuse {

// Takes a slot no other program holds and writes this program's entry
// there. A lock file this user may only read takes no slot: the presence
// is then told without a name.
void ClaimSlot()
{
    if (g_slot >= 0) return;
    for (int i = 0; i < kSlots; ++i) {
        const int e = SetLock(F_WRLCK, kSlotMarks + i, 1);
        if (e != 0 && !Busy(e)) return;
        if (e != 0) continue;
        const QByteArray entry = EntryBytes();
        if (::pwrite(g_fd, entry.constData(), size_t(entry.size()), off_t(kEntryBytes * i)) != entry.size()) {
            SetLock(F_UNLCK, kSlotMarks + i, 1);
            return;
        }
        g_slot = i;
        return;
    }
}

}  // namespace companyuse

void SetWorkstationBuild(const QString& name, const QString& version, int format)
{
    const HeldUse useHeld(UseLock());
    g_stationName = name;
    g_stationVersion = version;
    g_stationFormat = format > 0 && format < kFormats ? format : kFolderFormat;
}

namespace {

// The entry of a slot as read from the file: a line of the shape
// EntryBytes writes, zeros after it; nothing else is taken.
std::optional<WorkstationBuild> ParseEntry(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) return std::nullopt;
    for (qsizetype i = end + 1; i < bytes.size(); ++i)
        if (bytes.at(i) != '\0') return std::nullopt;
    const QList<QByteArray> parts = bytes.left(end).split('\t');
    if (parts.size() != 4 || parts[0] != kEntryHead) return std::nullopt;
    const QByteArray& format = parts[1];
    if (format.isEmpty() || format.size() > 3) return std::nullopt;
    for (const char c : format)
        if (c < '0' || c > '9') return std::nullopt;
    const int number = format.toInt();
    if (number < 1 || number >= kFormats) return std::nullopt;
    const QByteArray& version = parts[2];
    if (version.isEmpty() || version.size() > 32) return std::nullopt;
    for (const char c : version)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '+' || c == '?'))
            return std::nullopt;
    const QByteArray& name = parts[3];
    if (name.size() > 100 || (!name.isEmpty() && !DoorIsPlainName(name.toStdString()))) return std::nullopt;
    WorkstationBuild build;
    build.format = number;
    build.version = version == "?" ? QString() : QString::fromLatin1(version);
    build.name = QString::fromUtf8(name);
    return build;
}

// Whether another program holds a read lock somewhere in the range (a
// presence; an operation's write lock is not one).
bool PresenceIn(long long start, long long length)
{
    if (length <= 0) return false;
    struct flock fl = Lock(F_WRLCK, start, length);
    return fcntl(g_fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_RDLCK;
}

}  // namespace

std::vector<WorkstationBuild> WorkstationsOfOtherFormat()
{
    const HeldUse useHeld(UseLock());
    std::vector<WorkstationBuild> found;
    if (!EnsureOpen().isEmpty()) return found;
    // The build before: its presence on byte 0, which no later build holds.
    if (PresenceIn(kInstallationByte, 1)) {
        WorkstationBuild earlier;
        earlier.format = kEarlierFolderFormat;
        earlier.earlier = true;
        found.push_back(earlier);
    }
    const int mine = g_stationFormat;
    if (!PresenceIn(kFormatMarks + 1, mine - 1) && !PresenceIn(kFormatMarks + mine + 1, kFormats - mine - 1))
        return found;
    std::vector<int> formats;
    for (int f = 1; f < kFormats; ++f)
        if (f != mine && PresenceIn(kFormatMarks + f, 1)) formats.push_back(f);
    std::vector<int> named;
    for (int i = 0; i < kSlots; ++i) {
        short held = F_UNLCK;
        if (i == g_slot || !HeldByOther(F_RDLCK, kSlotMarks + i, &held) || held != F_WRLCK) continue;
        QByteArray bytes(kEntryBytes, '\0');
        if (::pread(g_fd, bytes.data(), size_t(bytes.size()), off_t(kEntryBytes * i)) != bytes.size()) continue;
        const std::optional<WorkstationBuild> entry = ParseEntry(bytes);
        if (!entry || std::find(formats.begin(), formats.end(), entry->format) == formats.end()) continue;
        found.push_back(*entry);
        named.push_back(entry->format);
    }
    for (const int f : formats)
        if (std::find(named.begin(), named.end(), f) == named.end()) {
            WorkstationBuild unnamed;
            unnamed.format = f;
            found.push_back(unnamed);
        }
    return found;
}

namespace {

// "la postazione «cassa 1»", "un'altra postazione".
QString WhoText(const WorkstationBuild& other)
{
    return other.name.isEmpty() ? QStringLiteral("un'altra postazione")
                                : QStringLiteral("la postazione «%1»").arg(other.name);
}

// "su «cassa 1»", "su quella postazione".
QString WhereText(const WorkstationBuild& other)
{
    return other.name.isEmpty() ? QStringLiteral("su quella postazione") : QStringLiteral("su «%1»").arg(other.name);
}

// "una versione precedente del programma", "la versione 8.0.20 del
// programma (formato 4)".
QString BuildText(const WorkstationBuild& other)
{
    if (other.earlier) return QStringLiteral("una versione precedente del programma");
    return QStringLiteral("%1 (formato %2)").arg(
        other.version.isEmpty() ? QStringLiteral("un'altra versione del programma")
                                : QStringLiteral("la versione %1 del programma").arg(other.version),
        QString::number(other.format));
}

QString MineText()
{
    return g_stationVersion.isEmpty() ? QStringLiteral("di questa postazione")
                                      : QStringLiteral("%1 di questa postazione").arg(g_stationVersion);
}

QString Capitalized(QString text)
{
    if (!text.isEmpty()) text[0] = text.at(0).toUpper();
    return text;
}

}  // namespace

QString OtherFormatEntryRefusal(const std::vector<WorkstationBuild>& others)
{
    const HeldUse useHeld(UseLock());
    QStringList lines;
    for (const WorkstationBuild& other : others) {
        const bool newer = !other.earlier && other.format > g_stationFormat;
        const QString todo =
            newer ? QStringLiteral("Aggiornare il programma su questa postazione%1, oppure chiudere il programma %2.")
                        .arg(other.version.isEmpty() ? QString()
                                                     : QStringLiteral(" alla versione %1").arg(other.version),
                             WhereText(other))
                  : QStringLiteral("Aggiornare il programma %1 alla versione %2, oppure chiuderlo là, e avviare di "
                                   "nuovo il programma su questa postazione.")
                        .arg(WhereText(other), MineText());
        lines << QStringLiteral("%1 usa %2, che scrive i file della cartella dei dati in un altro formato: due "
                                "versioni del programma di formati diversi non possono lavorare insieme sulla "
                                "stessa cartella dei dati. %3")
                     .arg(Capitalized(WhoText(other)), BuildText(other), todo);
    }
    return lines.join(u'\n');
}

QString OtherFormatSaveRefusal(const QString& path, const std::vector<WorkstationBuild>& others)
{
    const HeldUse useHeld(UseLock());
    QStringList lines;
    lines << QStringLiteral("Il file %1 non è stato salvato e resta com'era.").arg(QDir::toNativeSeparators(path));
    for (const WorkstationBuild& other : others) {
        const bool newer = !other.earlier && other.format > g_stationFormat;
        const QString update = newer ? QStringLiteral("o aggiornare il programma su questa postazione")
                                     : QStringLiteral("o aggiornarlo alla versione %1").arg(MineText());
        lines << QStringLiteral("Sulla cartella dei dati è arrivata %1 con %2, che salva i file in un altro formato: "
                                "finché quel programma resta aperto, questa postazione non salva file. Chiuderlo %3 "
                                "(%4) e riprovare.")
                     .arg(WhoText(other), BuildText(other), WhereText(other), update);
    }
    return lines.join(u'\n');
}
