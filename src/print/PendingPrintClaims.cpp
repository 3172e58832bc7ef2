#include "print/PendingPrintClaims.h"

#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"
#include "print/SenderIdentity.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QUuid>

#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The claims this process holds: for each pending file it keeps (its job
// sent or followed here) or settles, an open description of the file
// holding a lock on the whole of it. Another process (on this workstation
// or another) finds the lock and leaves the file alone; the lock ends when
// the file is let go, and with the process: a file a program killed
// meanwhile left is free for the next to settle. A file a print in progress
// keeps (`busy`) is not settled here either.
struct HeldClaim {
    int fd = -1;
    bool busy = false;
};

std::map<QString, HeldClaim>& Claims()
{
    static std::map<QString, HeldClaim> claims;
    return claims;
}

// The pending file `path` opened for reading and writing through the door
// (a plain file of its folder, reached following no link): -1 and `why`
// on a refusal.
int OpenPendingFile(const QString& path, DoorRefusal* why)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(path, &name, why);
    return folder.valid() ? DoorOpenFile(folder, name.toStdString(), O_RDWR, why) : -1;
}

}  // namespace

// The claims and the entries a print keeps are brought up to date from the
// submission's own thread too (Create-Job's answer, FinalPrintKeeping::
// Created): one at a time.
std::recursive_mutex& PendingClaimsMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void LetGoPendingFile(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    const auto it = Claims().find(path);
    if (it == Claims().end())
        return;
    ::close(it->second.fd);
    Claims().erase(it);
}

// Claims the pending file `path`: Elsewhere when another process holds it,
// or a print in progress here keeps it; Gone when it is no longer there.
PendingClaim ClaimPendingFile(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    if (const auto it = Claims().find(path); it != Claims().end())
        return it->second.busy ? PendingClaim::Elsewhere : PendingClaim::Taken;
    // Through the door: never through a link, never held by a FIFO.
    DoorRefusal why;
    const int fd = OpenPendingFile(path, &why);
    if (fd < 0)
        return why.fault == DoorFault::Missing || why.fault == DoorFault::NotPlainFile ? PendingClaim::Gone
                                                                                         : PendingClaim::Elsewhere;
    if (LockWholeFile(fd, F_WRLCK) == WholeFileLock::HeldElsewhere) {
        ::close(fd);
        return PendingClaim::Elsewhere;
    }
    // Any other refusal: a file system that keeps no such locks; the file
    // is settled unclaimed. Settled and removed by the holder meanwhile:
    // gone.
    if (!FileStillNamed(fd, path)) {
        ::close(fd);
        return PendingClaim::Gone;
    }
    Claims()[path] = HeldClaim{fd, false};
    return PendingClaim::Taken;
}

void MarkPendingFileBusy(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    if (const auto it = Claims().find(path); it != Claims().end())
        it->second.busy = true;
}

// Notes the mark of an entry whose outcome is settled, then drops it:
// killed in between, the entry left is dropped as settled. A mark that
// cannot be noted leaves the entry where it is (its record is found made
// at its next settlement): the reason, or empty once dropped.
QString DropSettledPendingPrint(const PendingFinalPrint& p)
{
    if (!p.job.mark.isEmpty()) {
        if (!IsFinalPrintMark(p.job.mark))
            return QStringLiteral("il contrassegno della stampa non è valido");
        if (const QString why = AppendWholeEntry(SettledMarksPath(), p.job.mark.toLatin1() + '\n'); !why.isEmpty())
            return why;
    }
    return DropPendingFinalPrint(p);
}

QString KeepPendingFinalPrint(PendingFinalPrint& print)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    if (!IsPendingPrintToken(print.token))
        print.token = QUuid::createUuid().toString(QUuid::Id128);
    if (print.job.mark.isEmpty())
        print.job.mark = NewFinalPrintMark();
    if (print.user.isEmpty())
        print.user = ThisUserName();
    if (print.installation.isEmpty() && print.computer.isEmpty() && print.workstation == ThisWorkstationName()) {
        const SenderIdentity me = ThisSender();
        print.installation = me.installation;
        print.computer = me.computer;
    }
    if (print.seen <= 0)
        print.seen = print.job.sentAt > 0 ? print.job.sentAt : QDateTime::currentSecsSinceEpoch();
    QJsonObject o{{QStringLiteral("kind"), print.kind},
                        {QStringLiteral("queue"), print.job.queue},
                        {QStringLiteral("job"), print.job.id},
                        {QStringLiteral("title"), print.job.title},
                        {QStringLiteral("server"), print.job.server},
                        {QStringLiteral("sent"), double(print.job.sentAt)},
                        {QStringLiteral("mark"), print.job.mark},
                        {QStringLiteral("uuid"), print.job.uuid},
                        {QStringLiteral("user"), print.user},
                        {QStringLiteral("workstation"), print.workstation},
                        {QStringLiteral("sending"), print.sending},
                        {QStringLiteral("what"), print.what},
                        {QStringLiteral("data"), print.data},
                        {QStringLiteral("seen"), double(print.seen)}};
    if (!print.installation.isEmpty())
        o.insert(QStringLiteral("installation"), print.installation);
    if (!print.computer.isEmpty())
        o.insert(QStringLiteral("computer"), print.computer);
    const QString path = PendingFinalPrintPath(print);
    // Held from before it takes its name, so that no other workstation
    // settles a job this one sends or follows: the save's own descriptor,
    // locked before the file was written, becomes the claim. An earlier
    // claim of the entry holds the file it replaces until then.
    int claim = -1;
    const QString saved = SaveWholeFileHeld(path, QJsonDocument(o).toJson(), &claim);
    if (!saved.isEmpty())
        return saved;
    const bool busy = Claims().count(path) && Claims()[path].busy;
    LetGoPendingFile(path);
    // Not locked (a file system that keeps no locks): kept all the same.
    if (claim >= 0)
        Claims()[path] = HeldClaim{claim, busy};
    return QString();
}

QString DropPendingFinalPrint(const PendingFinalPrint& print)
{
    const QString path = PendingFinalPrintPath(print);
    QString name;
    DoorRefusal why;
    // Removed before the claim is let go: the next to claim it finds it gone.
    const auto letGo = qScopeGuard([&path] { LetGoPendingFile(path); });
    const DoorFolder folder = OpenDoorParent(path, &name, &why);
    if (folder.valid() && DoorRemove(folder, QFile::encodeName(name).toStdString(), &why)) return QString();
    if (why.fault == DoorFault::Missing) return QString();
    return QStringLiteral("Impossibile eliminare il file ") + path;
}
