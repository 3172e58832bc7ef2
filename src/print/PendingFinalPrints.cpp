#include "print/PendingFinalPrints.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The files of the company and year in use.
QStringList PendingPrintFiles()
{
    const QString prefix = WorkingYear + CompanyCode + QStringLiteral("SD-");
    QStringList out;
    for (const QString& name : QDir(DataFolder).entryList({prefix + QStringLiteral("*.DAT")}, QDir::Files, QDir::Name))
        out.append(DataFolder + name);
    return out;
}

std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path)
{
    // Read through the door: a link or a FIFO under the name is no pending
    // print, and the file is a few hundred bytes.
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(path, &bytes, 64 * 1024, &why))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    PendingFinalPrint p;
    p.kind = o.value(QStringLiteral("kind")).toString();
    p.job.queue = o.value(QStringLiteral("queue")).toString();
    p.job.id = o.value(QStringLiteral("job")).toInt();
    p.job.title = o.value(QStringLiteral("title")).toString();
    p.what = o.value(QStringLiteral("what")).toString();
    p.data = o.value(QStringLiteral("data")).toString();
    // Only a file that is what its name says counts.
    if (p.kind.isEmpty() || p.job.id <= 0 || PendingFinalPrintPath(p.job) != path)
        return std::nullopt;
    return p;
}

std::map<QString, std::function<void()>>& PendingPrintSettlers()
{
    static std::map<QString, std::function<void()>> settlers;
    return settlers;
}

bool settlingPendingPrints = false;

// The claims this process holds: for each pending file it keeps (its job
// followed here) or settles, an open description of the file holding a lock
// on the whole of it. Another process (on this workstation or another)
// finds the lock and leaves the file alone; the lock ends when the file is
// let go, and with the process: a file a program killed meanwhile left is
// free for the next to settle.
std::map<QString, int>& Claims()
{
    static std::map<QString, int> claims;
    return claims;
}

void LetGo(const QString& path)
{
    const auto it = Claims().find(path);
    if (it == Claims().end())
        return;
    ::close(it->second);
    Claims().erase(it);
}

enum class Claim { Taken, Elsewhere, Gone };

// The pending file `path` opened for reading and writing through the door
// (a plain file of its folder, reached following no link): -1 and `why`
// on a refusal.
int OpenPendingFile(const QString& path, DoorRefusal* why)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(path, &name, why);
    return folder.valid() ? DoorOpenFile(folder, name.toStdString(), O_RDWR, why) : -1;
}

// Claims the pending file `path`: Elsewhere when another process holds it,
// Gone when it is no longer there. One this process holds already is its
// own to settle (the follow that kept it shows the only window that takes
// keys, so no settlement starts here while it lasts).
Claim ClaimPendingFile(const QString& path)
{
    if (Claims().count(path))
        return Claim::Taken;
    // Through the door: never through a link, never held by a FIFO.
    DoorRefusal why;
    const int fd = OpenPendingFile(path, &why);
    if (fd < 0)
        return why.fault == DoorFault::Missing || why.fault == DoorFault::NotPlainFile ? Claim::Gone
                                                                                         : Claim::Elsewhere;
    if (LockWholeFile(fd, F_WRLCK) == WholeFileLock::HeldElsewhere) {
        ::close(fd);
        return Claim::Elsewhere;
    }
    // Any other refusal: a file system that keeps no such locks; the file
    // is settled unclaimed. Settled and removed by the holder meanwhile:
    // gone.
    if (!FileStillNamed(fd, path)) {
        ::close(fd);
        return Claim::Gone;
    }
    Claims()[path] = fd;
    return Claim::Taken;
}

}  // namespace

QString PendingFinalPrintPath(const HandedJob& job)
{
    QString printer = job.queue;
    for (QChar& c : printer)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("SD-") + printer + QLatin1Char('-') +
           QString::number(job.id) + QStringLiteral(".DAT");
}

QString KeepPendingFinalPrint(const PendingFinalPrint& print)
{
    const QJsonObject o{{QStringLiteral("kind"), print.kind},   {QStringLiteral("queue"), print.job.queue},
                        {QStringLiteral("job"), print.job.id},   {QStringLiteral("title"), print.job.title},
                        {QStringLiteral("what"), print.what},    {QStringLiteral("data"), print.data}};
    const QString path = PendingFinalPrintPath(print.job);
    LetGo(path);
    // Claimed as it takes its name, so that no other workstation settles a
    // job this one follows: the file is opened before its rename, and
    // locked as the save lets go of its own lock on it (the save holds the
    // file as its own until it has its name).
    int claim = -1;
    const QString saved = SaveWholeFile(path, QJsonDocument(o).toJson(), [&claim](const QString& temporary) {
        claim = OpenPendingFile(temporary, nullptr);
        return QString();
    });
    if (!saved.isEmpty()) {
        if (claim >= 0)
            ::close(claim);
        return saved;
    }
    // Not claimed (a file system that keeps no locks): kept all the same.
    if (claim >= 0 && LockWholeFile(claim, F_WRLCK) == WholeFileLock::Claimed)
        Claims()[path] = claim;
    else if (claim >= 0)
        ::close(claim);
    return QString();
}

QString DropPendingFinalPrint(const HandedJob& job)
{
    const QString path = PendingFinalPrintPath(job);
    QString name;
    DoorRefusal why;
    // Removed before the claim is let go: the next to claim it finds it gone.
    const auto letGo = qScopeGuard([&path] { LetGo(path); });
    const DoorFolder folder = OpenDoorParent(path, &name, &why);
    if (folder.valid() && DoorRemove(folder, QFile::encodeName(name).toStdString(), &why)) return QString();
    if (why.fault == DoorFault::Missing) return QString();
    return QStringLiteral("Impossibile eliminare il file ") + path;
}

std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind)
{
    std::vector<PendingFinalPrint> out;
    for (const QString& path : PendingPrintFiles())
        if (const std::optional<PendingFinalPrint> p = ReadPendingPrintFile(path); p && p->kind == kind)
            out.push_back(*p);
    return out;
}

void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle)
{
    PendingPrintSettlers()[kind] = std::move(settle);
}

void SettleCompanyPendingFinalPrints()
{
    for (const auto& [kind, settle] : PendingPrintSettlers())
        if (settle && !PendingFinalPrints(kind).empty())
            settle();
}

void SettlePendingFinalPrints(const QString& kind, const std::function<bool(const PendingFinalPrint&)>& record)
{
    if (settlingPendingPrints)
        return;
    settlingPendingPrints = true;
    const auto done = qScopeGuard([] { settlingPendingPrints = false; });
    for (const PendingFinalPrint& p : PendingFinalPrints(kind)) {
        // One workstation settles a job: one settling it or following it
        // elsewhere has it claimed, and nothing is said here.
        const QString path = PendingFinalPrintPath(p.job);
        if (ClaimPendingFile(path) != Claim::Taken)
            continue;
        const auto letGo = qScopeGuard([&path] { LetGo(path); });
        PrintJobState now;
        {
            const AliveWhileWorking alive;
            RunBeside([&] { now = ReadPrintJob(p.job.queue, p.job.id); });
        }
        if (now.reach != PrintSystemReach::Answered)
            continue;  // asked again next time
        PrintJobJudge judge;
        const JobJudgement j = judge.judge(now);
        bool settled = true;
        switch (now.known ? j.verdict : JobVerdict::Gone) {
        case JobVerdict::Printed:
            settled = record(p);
            break;
        case JobVerdict::Failed:
            if (j.cancel) {
                const AliveWhileWorking alive;
                RunBeside([&] { CancelPrintJob(p.job.queue, p.job.id); });
            }
            ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato stampato (%3): %4 non "
                                       "è stata registrata.")
                            .arg(p.job.title, p.job.queue, j.words, p.what),
                        MsgWarning, QStringLiteral("Stampa"));
            break;
        case JobVerdict::Waiting:
            if (AskToRecordQueuedJob(p.job, p.what))
                settled = record(p);
            break;
        case JobVerdict::Gone:
            if (ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato registrato e il "
                                           "sistema di stampa non ne ha più notizia: potrebbe essere stato "
                                           "stampato.\nRegistrare %3?")
                                .arg(p.job.title, p.job.queue, p.what),
                            MsgConfirmDefaultNo, QString()) == MsgYes)
                settled = record(p);
            break;
        }
        if (settled)
            DropPendingFinalPrint(p.job);
    }
}
