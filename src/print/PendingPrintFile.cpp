#include "print/PendingPrintFile.h"

#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <pwd.h>
#include <unistd.h>

namespace {

// Words of an entry shown to the operator: at most `most` characters, each
// shown as it is (a file name's rule: no line end, no control character,
// no direction mark or override).
bool ShownAsIs(const QString& text, int most)
{
    return text.size() <= most && ShownFileName(text.toUtf8()) == text;
}

// A text field: missing only when `optional` (then empty), otherwise a
// string within `most` characters shown as it is.
bool TextField(const QJsonObject& o, const char* key, int most, bool optional, QString* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return optional;
    if (!v.isString())
        return false;
    *out = v.toString();
    return ShownAsIs(*out, most);
}

// A whole number field within [lowest, highest]: a JSON number that is a
// whole number in range, never cast out of it.
bool NumberField(const QJsonObject& o, const char* key, double lowest, double highest, bool optional, qint64* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return optional;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < lowest || d > highest || std::floor(d) != d)
        return false;
    *out = qint64(d);
    return true;
}

// A time of a sender's clock: 0 (not known), or from 2000 to 9999.
bool TimeField(const QJsonObject& o, const char* key, bool optional, qint64* out)
{
    if (!NumberField(o, key, 0, 253402300799.0, optional, out))
        return false;
    return *out == 0 || *out >= 946684800;
}

// A print queue's name the job's address can carry: printable, without
// '/', '\\', '?', a quote or '#'.
bool QueueName(const QString& queue)
{
    if (queue.isEmpty() || !ShownAsIs(queue, 127))
        return false;
    for (const QChar c : queue)
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'\'' || c == u'"' || c == u'#')
            return false;
    return true;
}

// A job-uuid as the print server gives it: "urn:uuid:" and a UUID.
bool JobUuid(const QString& uuid)
{
    static const QRegularExpression shape(
        QStringLiteral("^urn:uuid:[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return uuid.isEmpty() || shape.match(uuid).hasMatch();
}

// An installation's identity as ThisInstallationIdentity makes it.
bool InstallationIdentity(const QString& identity)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    return shape.match(identity).hasMatch();
}

}  // namespace

QString PendingPrintFilePrefix()
{
    return WorkingYear + CompanyCode + QStringLiteral("SD-");
}

// A token names a file of the data folder: plain characters only.
bool IsPendingPrintToken(const QString& token)
{
    if (token.isEmpty() || token.size() > 100)
        return false;
    for (const QChar c : token)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

// The files of the company and year in use.
QStringList PendingPrintFiles()
{
    // The names "<prefix>*.DAT" in any case of letters, told apart as the
    // folder is read: the data folder's other files (thousands, with other
    // companies and years) are passed over, none of them kept.
    const QString prefix = PendingPrintFilePrefix();
    const QString suffix = QStringLiteral(".DAT");
    QStringList out = ListDoorFolder(DataFolder, DoorKind::File, [&prefix, &suffix](const QString& name) {
        return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
               name.endsWith(suffix, Qt::CaseInsensitive);
    });
    std::sort(out.begin(), out.end());
    for (QString& name : out) name.prepend(DataFolder);
    return out;
}

// The marks of the final prints settled in the company and year, one a
// line: a copy of a settled entry that turns up later (a restored backup, a
// copied data folder) is dropped as settled.
QString SettledMarksPath()
{
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("SDF.DAT");
}

// The settled marks, read through the door: none when the file is not
// there; nothing at all when it cannot be read (then no copy can be told
// from a print still pending, and nothing is settled).
std::optional<QStringList> SettledMarks(DoorRefusal* why)
{
    QByteArray bytes;
    if (!DoorReadFile(SettledMarksPath(), &bytes, 4 * 1024 * 1024, why))
        return why->fault == DoorFault::Missing ? std::optional<QStringList>(QStringList()) : std::nullopt;
    return ParseSettledMarks(bytes);
}

std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path)
{
    // The entry's token is its file's name: only a plain one counts.
    const QString name = path.mid(DataFolder.size());
    const QString prefix = PendingPrintFilePrefix();
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".DAT")))
        return std::nullopt;
    const QString token = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    if (!IsPendingPrintToken(token))
        return std::nullopt;
    // Read through the door: a link or a FIFO under the name is no pending
    // print, and the file is a few hundred bytes.
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(path, &bytes, 64 * 1024, &why))
        return std::nullopt;
    return ParsePendingFinalPrint(bytes, token);
}

QString ThisWorkstationName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("senza nome") : name;
}

QString ThisUserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

QString NewFinalPrintMark()
{
    return QStringLiteral("Z8-") + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
}

bool IsFinalPrintMark(const QString& mark)
{
    static const QRegularExpression shape(QStringLiteral("^Z8-[0-9A-F]{16}$"));
    return shape.match(mark).hasMatch();
}

std::optional<PendingFinalPrint> ParsePendingFinalPrint(const QByteArray& bytes, const QString& token)
{
    if (!IsPendingPrintToken(token))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    PendingFinalPrint p;
    p.token = token;
    qint64 id = 0;
    // The fields an entry of an earlier version lacks (its mark, the job's
    // uuid, the user, the installation, when its sender last met it,
    // whether it was being sent) may be missing; none may be of another
    // shape than this program writes.
    if (!TextField(o, "kind", 16, false, &p.kind) || !TextField(o, "queue", 127, false, &p.job.queue) ||
        !NumberField(o, "job", 0, 2147483647.0, false, &id) || !TextField(o, "title", 255, false, &p.job.title) ||
        !TextField(o, "server", 300, false, &p.job.server) || !TimeField(o, "sent", false, &p.job.sentAt) ||
        !TextField(o, "mark", 19, true, &p.job.mark) || !TextField(o, "uuid", 45, true, &p.job.uuid) ||
        !TextField(o, "user", 255, true, &p.user) || !TextField(o, "workstation", 255, false, &p.workstation) ||
        !TextField(o, "installation", 32, true, &p.installation) || !TextField(o, "computer", 32, true, &p.computer) ||
        !TimeField(o, "seen", true, &p.seen) ||
        !TextField(o, "what", 200, false, &p.what))
        return std::nullopt;
    const QJsonValue data = o.value(QLatin1String("data"));
    const QJsonValue sending = o.value(QLatin1String("sending"));
    if (!data.isString() || data.toString().size() > 16 * 1024 || (!sending.isUndefined() && !sending.isBool()))
        return std::nullopt;
    p.data = data.toString();
    p.sending = sending.toBool();
    p.job.id = int(id);
    static const QRegularExpression kindShape(QStringLiteral("^[a-z0-9]+$"));
    if (!kindShape.match(p.kind).hasMatch() || !QueueName(p.job.queue) || p.job.title.isEmpty() ||
        p.what.isEmpty() || (o.contains(QLatin1String("mark")) && !IsFinalPrintMark(p.job.mark)) ||
        !JobUuid(p.job.uuid) || (!p.installation.isEmpty() && !InstallationIdentity(p.installation)) ||
        (!p.computer.isEmpty() && !InstallationIdentity(p.computer)) ||
        (p.job.id == 0 && !p.sending))
        return std::nullopt;
    return p;
}

QStringList ParseSettledMarks(const QByteArray& bytes)
{
    QStringList marks;
    for (const QByteArray& line : bytes.split('\n')) {
        const QString mark = QString::fromLatin1(line);
        if (IsFinalPrintMark(mark))
            marks.append(mark);
    }
    return marks;
}

QString JobNameOf(const HandedJob& job)
{
    return job.mark.isEmpty() ? job.title : job.title + QStringLiteral(" [") + job.mark + QLatin1Char(']');
}

bool IsThatJob(const HandedJob& job, const QString& name, const QString& uuid)
{
    if (!job.uuid.isEmpty() && !uuid.isEmpty())
        return job.uuid == uuid;
    return !job.mark.isEmpty() && name == JobNameOf(job);
}

QString PendingFinalPrintPath(const PendingFinalPrint& print)
{
    return DataFolder + PendingPrintFilePrefix() + print.token + QStringLiteral(".DAT");
}

std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind)
{
    std::vector<PendingFinalPrint> out;
    for (const QString& path : PendingPrintFiles())
        if (const std::optional<PendingFinalPrint> p = ReadPendingPrintFile(path); p && p->kind == kind)
            out.push_back(*p);
    return out;
}
