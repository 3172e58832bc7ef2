#include "print/PendingFinalPrints.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QString FilePrefix()
{
    return WorkingYear + CompanyCode + QStringLiteral("SD-");
}

// A token names a file of the data folder: plain characters only.
bool PlainToken(const QString& token)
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
    QStringList out;
    for (const QString& name : QDir(DataFolder).entryList({FilePrefix() + QStringLiteral("*.DAT")}, QDir::Files, QDir::Name))
        out.append(DataFolder + name);
    return out;
}

// The marks of the final prints settled in the company and year, one a
// line: a copy of a settled entry that turns up later (a restored backup, a
// copied data folder) is dropped as settled.
QString SettledMarksPath()
{
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("SDF.DAT");
}

QStringList SettledMarks()
{
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(SettledMarksPath(), &bytes, 4 * 1024 * 1024, &why))
        return {};
    return QString::fromLatin1(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Drops an entry whose outcome is settled, its mark noted first: killed in
// between, the entry left is dropped as settled.
void DropSettled(const PendingFinalPrint& p)
{
    if (!p.job.mark.isEmpty())
        AppendWholeEntry(SettledMarksPath(), p.job.mark.toLatin1() + '\n');
    DropPendingFinalPrint(p);
}

std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path)
{
    // The entry's token is its file's name: only a plain one counts.
    const QString name = path.mid(DataFolder.size());
    const QString prefix = FilePrefix();
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".DAT")))
        return std::nullopt;
    PendingFinalPrint p;
    p.token = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    if (!PlainToken(p.token))
        return std::nullopt;
    // Read through the door: a link or a FIFO under the name is no pending
    // print, and the file is a few hundred bytes.
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(path, &bytes, 64 * 1024, &why))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    p.kind = o.value(QStringLiteral("kind")).toString();
    p.job.queue = o.value(QStringLiteral("queue")).toString();
    p.job.id = o.value(QStringLiteral("job")).toInt();
    p.job.title = o.value(QStringLiteral("title")).toString();
    p.job.server = o.value(QStringLiteral("server")).toString();
    p.job.sentAt = qint64(o.value(QStringLiteral("sent")).toDouble());
    p.job.mark = o.value(QStringLiteral("mark")).toString();
    p.job.uuid = o.value(QStringLiteral("uuid")).toString();
    p.user = o.value(QStringLiteral("user")).toString();
    p.what = o.value(QStringLiteral("what")).toString();
    p.data = o.value(QStringLiteral("data")).toString();
    p.workstation = o.value(QStringLiteral("workstation")).toString();
    p.sending = o.value(QStringLiteral("sending")).toBool();
    if (p.kind.isEmpty() || p.job.queue.isEmpty() || (p.job.id <= 0 && !p.sending) || p.job.id < 0)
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

// The claims and the entries a print keeps are brought up to date from the
// submission's own thread too (Create-Job's answer, FinalPrintKeeping::
// Created): one at a time.
std::recursive_mutex& ClaimsMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void LetGo(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    const auto it = Claims().find(path);
    if (it == Claims().end())
        return;
    ::close(it->second.fd);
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
// or a print in progress here keeps it; Gone when it is no longer there.
Claim ClaimPendingFile(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    if (const auto it = Claims().find(path); it != Claims().end())
        return it->second.busy ? Claim::Elsewhere : Claim::Taken;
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
    Claims()[path] = HeldClaim{fd, false};
    return Claim::Taken;
}

// The print system's answers, read beside the window's thread (bounded).
PrintJobState ReadBeside(const HandedJob& job)
{
    PrintJobState now;
    const AliveWhileWorking alive;
    RunBeside([&] { now = ReadPrintJob(job.queue, job.id); });
    return now;
}

bool CancelBeside(const HandedJob& job)
{
    bool cancelled = false;
    const AliveWhileWorking alive;
    RunBeside([&] { cancelled = CancelPrintJob(job.queue, job.id); });
    return cancelled;
}

constexpr int kJobPending = 3, kJobHeld = 4, kJobCanceled = 7;

QString Capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// When an entry left is settled.
const QString kSettledWhen =
    QStringLiteral("al prossimo ingresso nell'azienda o alla prossima apertura della sua finestra");

enum class Unproved {
    OtherServer,  // sent to a print server this workstation does not ask
    Forgotten,    // the server does not know it (or its id is another job now)
    Several,      // more than one job with its mark
};

// "il 15/03/2024 alle 10:20", or nothing when the time is not known.
QString SentWhen(qint64 sentAt)
{
    if (sentAt <= 0)
        return QString();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(sentAt);
    return QStringLiteral(" il %1 alle %2")
        .arg(at.toString(QStringLiteral("dd/MM/yyyy")), at.toString(QStringLiteral("HH:mm")));
}

FinalPrintFate FateOfRecord(FinalRecord record, const PendingFinalPrint& p, const HandedJob* stillQueued)
{
    switch (record) {
    case FinalRecord::Recorded:
        return FinalPrintFate::Settled;
    case FinalRecord::Unreadable:
        ShowMessage(FinalPrintUnreadableMessage(p.what), MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    case FinalRecord::Changed:
        // Told by the caller; a job still queued must not print as final.
        return stillQueued ? CancelUnrecordedJob(*stillQueued) : FinalPrintFate::Settled;
    case FinalRecord::NotRecorded:
        break;
    }
    ShowMessage(FinalPrintKeptMessage(p.what), MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// Whether this workstation and user sent the entry's job: the one that may
// be asked what its server cannot say.
bool SentHere(const PendingFinalPrint& p)
{
    return p.workstation == ThisWorkstationName() && (p.user.isEmpty() || p.user == ThisUserName());
}

// An entry only its sender can settle: left to it, its operator told who
// holds it. Nothing asked, nothing dropped.
FinalPrintFate LeaveToSender(const PendingFinalPrint& p)
{
    const QString who = p.user.isEmpty() ? QStringLiteral("dalla postazione «%1»").arg(p.workstation)
                                         : QStringLiteral("dalla postazione «%1» (utente «%2»)").arg(p.workstation, p.user);
    ShowMessage(QStringLiteral("%1 è stata inviata alla stampante «%2» %3%4 e non è ancora registrata: questa "
                               "postazione non può leggerne l'esito, che sarà registrato dalla postazione che l'ha "
                               "inviata.")
                    .arg(Capitalised(p.what), p.job.queue, who, SentWhen(p.job.sentAt)),
                MsgInformation, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// A print whose job its sender's server cannot say about (another server,
// a job it no longer knows): the sender's operator says whether it came out
// of the printer, and nothing is cancelled; any other workstation leaves it
// to the sender.
FinalPrintFate AskUnproved(const PendingFinalPrint& p, Unproved why,
                           const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    if (!SentHere(p))
        return LeaveToSender(p);
    QString because;
    switch (why) {
    case Unproved::OtherServer:
        because = QStringLiteral("il sistema di stampa che l'ha ricevuta non è quello di questa postazione");
        break;
    case Unproved::Forgotten:
        because = QStringLiteral("il sistema di stampa non ne ha più notizia");
        break;
    case Unproved::Several:
        because = QStringLiteral("il sistema di stampa ha più lavori con il suo contrassegno");
        break;
    }
    const QString by = p.workstation.isEmpty() ? QString() : QStringLiteral(" dalla postazione «%1»").arg(p.workstation);
    const QString question = QStringLiteral("%1 non è stata registrata e %2.\nIl lavoro «%3», inviato a «%4»%5%6: è "
                                            "uscito dalla stampante?")
                                 .arg(Capitalised(p.what), because, p.job.title, p.job.queue, by, SentWhen(p.job.sentAt));
    // NO: the operator says it did not print.
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Settled;
    return FateOfRecord(record(p), p, nullptr);
}

// One entry of a program ended meanwhile, claimed (see the header).
FinalPrintFate SettleOne(const PendingFinalPrint& p, const QString& here,
                         const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    if (p.job.server.isEmpty() || p.job.server != here)
        return AskUnproved(p, Unproved::OtherServer, record);
    const bool sender = SentHere(p);
    HandedJob job = p.job;
    if (job.id <= 0) {
        // Sent and not answered: the job made then, looked for by its mark.
        if (job.mark.isEmpty())
            return AskUnproved(p, Unproved::Forgotten, record);
        PrintJobsFound found;
        {
            const AliveWhileWorking alive;
            RunBeside([&] { found = FindPrintJobs(job.queue, JobNameOf(job)); });
        }
        if (found.reach != PrintSystemReach::Answered)
            return FinalPrintFate::Kept;  // asked again next time
        if (found.ids.empty() && found.hidden > 0 && !sender)
            return LeaveToSender(p);  // its name may be among those kept from this user
        if (found.ids.size() != 1)
            return AskUnproved(p, found.ids.empty() ? Unproved::Forgotten : Unproved::Several, record);
        job.id = found.ids.front();
    }
    const PrintJobState now = ReadBeside(job);
    if (now.reach != PrintSystemReach::Answered)
        return FinalPrintFate::Kept;  // asked again next time
    if (!now.known)
        return AskUnproved(p, Unproved::Forgotten, record);
    if (!IsThatJob(job, now.name, now.uuid)) {
        // Another job under that id, or one whose name the server keeps from
        // this user: only its sender can know.
        return sender && !now.name.isEmpty() ? AskUnproved(p, Unproved::Forgotten, record) : LeaveToSender(p);
    }
    // Its document never reached the server whole (the program ended while
    // sending it): it will never print.
    if ((now.state == kJobPending || now.state == kJobHeld) && now.jobReasons.contains(QStringLiteral("job-incoming"))) {
        if (!CancelBeside(job))
            return sender ? FinalPrintFate::Kept : LeaveToSender(p);  // asked again next time
        ShowMessage(QStringLiteral("Il documento del lavoro «%1» non è giunto per intero alla stampante «%2» e il "
                                   "lavoro è stato annullato: %3 non è stata registrata.")
                        .arg(job.title, job.queue, p.what),
                    MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    PrintJobJudge judge;
    const JobJudgement j = judge.judge(now);
    switch (j.verdict) {
    case JobVerdict::Printed:
        return FateOfRecord(record(p), p, nullptr);
    case JobVerdict::Failed:
        // A job stopped that might go on is cancelled first: another user's
        // is left to its sender when its server refuses.
        if (j.cancel && !CancelBeside(job) && !sender)
            return LeaveToSender(p);
        ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato stampato (%3): %4 non "
                                   "è stata registrata.")
                        .arg(job.title, job.queue, j.words, p.what),
                    MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    case JobVerdict::Waiting:
        if (!sender)
            return LeaveToSender(p);
        switch (AskToRecordQueuedJob(job, p.what)) {
        case QueuedJobAnswer::Record:
            return FateOfRecord(record(p), p, &job);
        case QueuedJobAnswer::NotRecorded:
            return FinalPrintFate::Settled;
        case QueuedJobAnswer::StillQueued:
            return FinalPrintFate::Kept;
        }
        break;
    case JobVerdict::Gone:
        break;
    }
    return AskUnproved(p, Unproved::Forgotten, record);
}

FinalPrintKeeping* g_keeping = nullptr;

}  // namespace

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
    return DataFolder + FilePrefix() + print.token + QStringLiteral(".DAT");
}

QString KeepPendingFinalPrint(PendingFinalPrint& print)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    if (!PlainToken(print.token))
        print.token = QUuid::createUuid().toString(QUuid::Id128);
    if (print.job.mark.isEmpty())
        print.job.mark = NewFinalPrintMark();
    if (print.user.isEmpty())
        print.user = ThisUserName();
    const QJsonObject o{{QStringLiteral("kind"), print.kind},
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
                        {QStringLiteral("data"), print.data}};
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
    LetGo(path);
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

QString FinalPrintUnreadableMessage(const QString& what)
{
    return Capitalised(what) + QStringLiteral(" in sospeso non contiene dati leggibili da questo programma: non è "
                                              "stata registrata. Ripetere la stampa definitiva se necessario.");
}

QString FinalPrintKeptMessage(const QString& what)
{
    return QStringLiteral("%1 non è stata registrata: sarà registrata %2.").arg(Capitalised(what), kSettledWhen);
}

QString FinalPrintUnansweredMessage(const HandedJob& job, const QString& what)
{
    return QStringLiteral("Il sistema di stampa non ha detto se il lavoro «%1» è uscito dalla stampante «%2»: %3 "
                          "sarà registrata quando lo dirà, %4.")
        .arg(job.title, job.queue, what, kSettledWhen);
}

QString FinalPrintSettledWhen()
{
    return kSettledWhen;
}

FinalPrintFate TellFinalPrintKept(const std::vector<HandedJob>& handed, const QString& what)
{
    ShowMessage(handed.empty() ? FinalPrintKeptMessage(what) : FinalPrintUnansweredMessage(handed.back(), what),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

std::optional<FinalPrintFate> AskAboutQueuedFinalPrint(const HandedJob& job, const QString& what)
{
    switch (AskToRecordQueuedJob(job, what)) {
    case QueuedJobAnswer::Record:
        return std::nullopt;
    case QueuedJobAnswer::NotRecorded:
        return FinalPrintFate::Settled;
    case QueuedJobAnswer::StillQueued:
        return FinalPrintFate::Kept;
    }
    return FinalPrintFate::Kept;
}

FinalPrintFate DecideFinalPrint(const PrintJobWatch& handOff, bool kept, const QString& what,
                                const QString& unprintedQuestion, bool nothingToRecord,
                                const std::function<FinalRecord()>& record)
{
    const std::optional<HandedJob> queued = handOff.stillQueued();
    const PrintRecordStep step = RecordStepFor(handOff.outcome());
    switch (step) {
    case PrintRecordStep::Skip:
        // Pages the print system refused are no final print: told already.
        return FinalPrintFate::Settled;
    case PrintRecordStep::Ask:
        // A job the print system took and then stopped answering about (a
        // server restarted, a slow line): settled once it says.
        if (handOff.outcome() == PrintHandOff::NoAnswer && kept && !queued)
            return TellFinalPrintKept(handOff.handedJobs(), what);
        // A job still in the print system is named: NO cancels it, so that
        // no final page comes out unrecorded.
        if (queued) {
            if (const std::optional<FinalPrintFate> fate = AskAboutQueuedFinalPrint(*queued, what))
                return *fate;
            if (nothingToRecord)
                return FinalPrintFate::Settled;
            break;
        }
        if (nothingToRecord)
            return FinalPrintFate::Settled;
        if (ShowMessage(unprintedQuestion, MsgConfirmDefaultNo, QString()) != MsgYes)
            return FinalPrintFate::Settled;  // the operator: not printed
        break;
    case PrintRecordStep::Record:
        break;
    }
    switch (record()) {
    case FinalRecord::Recorded:
        return FinalPrintFate::Settled;
    case FinalRecord::Unreadable:
        ShowMessage(FinalPrintUnreadableMessage(what), MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    case FinalRecord::Changed:
        // A job still queued would print pages that are no final print.
        return queued && step == PrintRecordStep::Ask ? CancelUnrecordedJob(*queued) : FinalPrintFate::Settled;
    case FinalRecord::NotRecorded:
        break;
    }
    // The lock not had (the wait given up: nothing said yet) or the write
    // failed (told): settled later while an entry is kept.
    if (!kept) {
        ShowMessage(Capitalised(what) + QStringLiteral(" non è stata registrata: ripetere la stampa."), MsgWarning,
                    QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    ShowMessage(FinalPrintKeptMessage(what), MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

FinalPrintFate CancelUnrecordedJob(const HandedJob& job)
{
    if (CancelBeside(job))
        return FinalPrintFate::Settled;
    // Ended meanwhile (printed, cancelled, forgotten): nothing more comes
    // out of it.
    const PrintJobState now = ReadBeside(job);
    if (now.reach == PrintSystemReach::Answered && (!now.known || now.state >= kJobCanceled))
        return FinalPrintFate::Settled;
    ShowMessage(QStringLiteral("Non è stato possibile annullare il lavoro «%1» su «%2»: %3. Le sue pagine non valgono "
                               "come stampa definitiva: se viene stampato, ripetere la stampa.")
                    .arg(job.title, job.queue,
                         now.reasons.isEmpty() ? QStringLiteral("nessuna spiegazione") : now.reasons),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

FinalPrintKeeping::FinalPrintKeeping(QString kind, QString what, QString data) : outer_(g_keeping)
{
    base_.kind = std::move(kind);
    base_.what = std::move(what);
    base_.data = std::move(data);
    base_.workstation = ThisWorkstationName();
    g_keeping = this;
}

FinalPrintKeeping::~FinalPrintKeeping()
{
    // Not settled by the caller: what is kept stays for the next settlement.
    if (!settled_)
        settle(FinalPrintFate::Kept);
    g_keeping = outer_;
}

void FinalPrintKeeping::settle(FinalPrintFate fate)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    for (const PendingFinalPrint& p : kept_) {
        if (fate == FinalPrintFate::Settled)
            DropSettled(p);
        else
            LetGo(PendingFinalPrintPath(p));
    }
    kept_.clear();
    settled_ = true;
}

QString FinalPrintKeeping::BeforeSend(HandedJob& job)
{
    if (!g_keeping)
        return QString();
    PendingFinalPrint p = g_keeping->base_;
    p.job = job;
    p.job.id = 0;
    p.job.uuid.clear();
    p.job.mark = NewFinalPrintMark();
    p.sending = true;
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    if (const QString why = KeepPendingFinalPrint(p); !why.isEmpty())
        return why;
    job.mark = p.job.mark;
    if (const auto it = Claims().find(PendingFinalPrintPath(p)); it != Claims().end())
        it->second.busy = true;
    g_keeping->kept_.push_back(p);
    g_keeping->settled_ = false;
    return QString();
}

void FinalPrintKeeping::Created(const HandedJob& job)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    if (!g_keeping || job.mark.isEmpty() || job.id <= 0)
        return;
    auto& kept = g_keeping->kept_;
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&job](const PendingFinalPrint& p) { return p.sending && p.job.mark == job.mark; });
    if (it == kept.end())
        return;
    PendingFinalPrint p = *it;
    p.job.id = job.id;
    p.job.uuid = job.uuid;
    // Not saved: the entry being sent stays, its job found by its mark.
    if (KeepPendingFinalPrint(p).isEmpty())
        *it = p;
}

void FinalPrintKeeping::Answered(const HandedJob& job, Answer answer)
{
    const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
    if (!g_keeping || job.mark.isEmpty())
        return;
    auto& kept = g_keeping->kept_;
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&job](const PendingFinalPrint& p) { return p.sending && p.job.mark == job.mark; });
    if (it == kept.end())
        return;
    switch (answer) {
    case Answer::Refused:
        DropPendingFinalPrint(*it);
        kept.erase(it);
        return;
    case Answer::Taken:
        it->sending = false;
        break;
    case Answer::Unanswered:
        if (job.id <= 0 || job.id == it->job.id)
            return;  // found by its mark (or its id) when settled
        break;
    }
    it->job.id = job.id;
    if (!job.uuid.isEmpty())
        it->job.uuid = job.uuid;
    // Not saved: the entry stays as it was, its job found by its mark.
    KeepPendingFinalPrint(*it);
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
    // An entry that cannot be read is never settled: told, naming its file.
    for (const QString& path : PendingPrintFiles())
        if (!ReadPendingPrintFile(path))
            ShowMessage(QStringLiteral("Il file %1, che tiene nota di una stampa definitiva inviata e non ancora "
                                       "registrata, non è leggibile: la stampa non può essere registrata da questo "
                                       "file, che resta dov'è.")
                            .arg(QDir::toNativeSeparators(path)),
                        MsgWarning, QStringLiteral("Stampa"));
}

void SettlePendingFinalPrints(const QString& kind, const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    if (settlingPendingPrints)
        return;
    settlingPendingPrints = true;
    const auto done = qScopeGuard([] { settlingPendingPrints = false; });
    const std::vector<PendingFinalPrint> pending = PendingFinalPrints(kind);
    if (pending.empty())
        return;
    QString here;
    {
        const AliveWhileWorking alive;
        RunBeside([&] { here = PrintServerIdentity(); });
    }
    const QStringList settled = SettledMarks();
    // One job is one entry: the copies of an entry (its mark the same) are
    // settled together, once.
    std::vector<std::vector<PendingFinalPrint>> jobs;
    for (const PendingFinalPrint& p : pending) {
        const auto same = std::find_if(jobs.begin(), jobs.end(), [&p](const std::vector<PendingFinalPrint>& j) {
            return !p.job.mark.isEmpty() && j.front().job.mark == p.job.mark;
        });
        if (same == jobs.end())
            jobs.push_back({p});
        else
            same->push_back(p);
    }
    for (const std::vector<PendingFinalPrint>& copies : jobs) {
        // One workstation settles a job: one settling it or following it
        // elsewhere has it (or a copy of it) claimed, and nothing is said here.
        std::vector<QString> claimed;
        const auto letGo = qScopeGuard([&claimed] {
            for (const QString& path : claimed)
                LetGo(path);
        });
        bool elsewhere = false;
        std::vector<PendingFinalPrint> now;
        for (const PendingFinalPrint& p : copies) {
            const QString path = PendingFinalPrintPath(p);
            const Claim claim = ClaimPendingFile(path);
            elsewhere = elsewhere || claim == Claim::Elsewhere;
            if (claim != Claim::Taken)
                continue;
            claimed.push_back(path);
            // Read again under the claim: a workstation may have settled it,
            // or brought it up to date, between the listing and the claim.
            if (std::optional<PendingFinalPrint> read = ReadPendingPrintFile(path); read && read->kind == kind)
                now.push_back(*read);
        }
        if (elsewhere || now.empty())
            continue;
        // A copy of an entry settled already: dropped as settled.
        if (!now.front().job.mark.isEmpty() && settled.contains(now.front().job.mark)) {
            for (const PendingFinalPrint& p : now)
                DropPendingFinalPrint(p);
            continue;
        }
        // The copy that knows most of its job (its id had) is settled.
        const auto best = std::max_element(now.begin(), now.end(), [](const PendingFinalPrint& a, const PendingFinalPrint& b) {
            return (a.job.id > 0) < (b.job.id > 0);
        });
        if (SettleOne(*best, here, record) == FinalPrintFate::Settled)
            for (const PendingFinalPrint& p : now)
                DropSettled(p);
    }
}
