#include "print/PendingPrintSettlement.h"

#include "print/FinalPrintKeeping.h"
#include "print/PendingPrintClaims.h"
#include "print/PrintJobJudge.h"
#include "print/SenderIdentity.h"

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

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace {

std::map<QString, std::function<void()>>& PendingPrintSettlers()
{
    static std::map<QString, std::function<void()>> settlers;
    return settlers;
}

bool settlingPendingPrints = false;
// The settled marks' files told unreadable this session.
std::set<QString>& ToldMarksUnreadable()
{
    static std::set<QString> told;
    return told;
}

// The entries told unreadable this session, by file: each once.
void TellUnreadableEntry(const QString& path)
{
    static std::set<QString> told;
    if (!told.insert(path).second)
        return;
    ShowMessage(QStringLiteral("Il file %1, che tiene nota di una stampa definitiva inviata e non ancora registrata, "
                               "non è leggibile: la stampa non può essere registrata da questo file, che resta dov'è.")
                    .arg(ShownFileName(QFile::encodeName(QDir::toNativeSeparators(path)))),
                MsgWarning, QStringLiteral("Stampa"));
}

enum class Unproved {
    OtherServer,  // sent to a print server this workstation does not ask
    Forgotten,    // the server does not know it (or its id is another job now)
    Several,      // more than one job with its mark
    Unmarked,     // an entry of an earlier version: its job carries no mark
    Hidden,       // the server keeps the name of the job under its id from this user
};

// "il 15/03/2024 alle 10:20 (ora della postazione che l'ha inviata)", or
// nothing when the time is not known. The time is the sender's clock.
QString SentWhen(qint64 sentAt)
{
    if (sentAt <= 0)
        return QString();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(sentAt);
    return QStringLiteral(" il %1 alle %2 (ora della postazione che l'ha inviata)")
        .arg(at.toString(QStringLiteral("dd/MM/yyyy")), at.toString(QStringLiteral("HH:mm")));
}

FinalPrintFate FateOfRecord(FinalRecord record, const PendingFinalPrint& p, const HandedJob* stillQueued)
{
    switch (record) {
    case FinalRecord::Recorded:
        return FinalPrintFate::Settled;
    case FinalRecord::Unreadable:
        // Words its owner does not read: nothing recorded, and the entry
        // stays where it is.
        ShowMessage(FinalPrintUnreadableMessage(p.what), MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Kept;
    case FinalRecord::Changed:
        // Told by the caller; a job still queued must not print as final.
        return stillQueued ? CancelUnrecordedJob(*stillQueued) : FinalPrintFate::Settled;
    case FinalRecord::NotRecorded:
        break;
    }
    ShowMessage(FinalPrintKeptMessage(p.what), MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// Whether this computer, installation and user sent the entry's job: the
// one that may be asked what its server cannot say. The host and the user
// always match; an entry names its computer (never another's, however the
// program folder was copied or shared) and its installation (this one, or
// one this computer and user had before). An entry of the previous version
// names its installation alone: the installation of that version's file
// here, with the host and user. One of an earlier version still, by its
// host and user.
bool SentHere(const PendingFinalPrint& p)
{
    const SenderIdentity me = ThisSender();
    if ((!p.user.isEmpty() && p.user != me.user) || p.workstation != me.host)
        return false;
    const bool ours =
        !p.installation.isEmpty() && (p.installation == me.installation || me.earlier.contains(p.installation));
    if (!p.computer.isEmpty())
        return p.computer == me.computer && (ours || p.installation.isEmpty());
    if (!p.installation.isEmpty())
        return ours;
    return true;
}

// This workstation's own notes of the entries of other senders it met, a
// line each: "<mark> <when first met> <the sender's stamp then>", on its own
// clock. The days an entry's sender has been away are counted from when
// this workstation first met it, and start again when the sender's stamp
// changes (it met the entry since): no clock of one machine is compared
// with another's.
QString MetNotesPath()
{
    const QString own = OwnNotesFolder();
    return own.isEmpty() ? QString() : own + QStringLiteral("zundo-incontri-%1.txt").arg(ComputerTag());
}

// Whether the entry's sender has not met it for kSenderAwayDays as this
// workstation counts them (see above).
bool SenderAway(const PendingFinalPrint& p)
{
    const QString path = MetNotesPath();
    if (path.isEmpty())
        return false;
    const QString key = p.job.mark.isEmpty() ? QStringLiteral("T-") + p.token : p.job.mark;
    QByteArray bytes;
    DoorRefusal why;
    if (!ReadOutsideFile(path, &bytes, 1024 * 1024, &why) && why.fault != DoorFault::Missing)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 first = 0;
    bool sameStamp = false;
    QStringList kept;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() != 3)
            continue;
        if (fields[0] == key) {
            first = fields[1].toLongLong();
            sameStamp = fields[2].toLongLong() == p.seen;
            continue;
        }
        kept << line;
    }
    if (first > 0 && sameStamp)
        return now - first > qint64(kSenderAwayDays) * 24 * 3600;
    // First met here, or met by its sender since: counted from now.
    while (kept.size() >= 500)
        kept.removeFirst();
    kept << QStringLiteral("%1 %2 %3").arg(key).arg(now).arg(p.seen);
    MakeFolderWithParents(OwnNotesFolder());
    SaveWholeFile(path, kept.join(QLatin1Char('\n')).toLatin1() + '\n');
    return false;
}

// "dalla postazione «cassa» (utente «mario»)".
QString SentBy(const PendingFinalPrint& p)
{
    return p.user.isEmpty() ? QStringLiteral("dalla postazione «%1»").arg(p.workstation)
                            : QStringLiteral("dalla postazione «%1» (utente «%2»)").arg(p.workstation, p.user);
}

// " attraverso il server di stampa «ufficio:631»": where its job was sent,
// as its sender named the server.
QString SentThrough(const PendingFinalPrint& p)
{
    return p.job.server.isEmpty() ? QString()
                                  : QStringLiteral(" attraverso il server di stampa «%1»").arg(p.job.server);
}

// The entries another workstation holds told this session, by mark (or
// file): each once.
std::set<QString>& ToldHeldElsewhere()
{
    static std::set<QString> told;
    return told;
}

FinalPrintFate AskUnproved(const PendingFinalPrint& p, Unproved why,
                           const std::function<FinalRecord(const PendingFinalPrint&)>& record);

// The key of an entry in the messages told once a session: its mark, or
// its file, as this computer met it.
QString EntryKey(const PendingFinalPrint& p)
{
    return ComputerTag() + DataFolder + PendingPrintFilePrefix() + (p.job.mark.isEmpty() ? p.token : p.job.mark);
}

// What this workstation read of a job only its sender can settle.
QString BecauseOf(Unproved why)
{
    switch (why) {
    case Unproved::OtherServer:
        return QStringLiteral("il sistema di stampa che l'ha ricevuta non è quello di questa postazione, che non può "
                              "leggerne l'esito");
    case Unproved::Forgotten:
        return QStringLiteral("il sistema di stampa non ne ha più notizia");
    case Unproved::Several:
        return QStringLiteral("il sistema di stampa ha più lavori con il suo contrassegno");
    case Unproved::Unmarked:
        return QStringLiteral("la sua nota, scritta da una versione precedente del programma, non permette di "
                              "riconoscerne il lavoro nel sistema di stampa");
    case Unproved::Hidden:
        return QStringLiteral("il sistema di stampa tiene sotto il suo numero un lavoro di cui non mostra il nome (il "
                              "server potrebbe essere stato reinstallato)");
    }
    return QString();
}

// An entry only its sender can settle: left to it, its operator told why
// and who holds it, once a session. Nothing asked, nothing dropped. One
// whose sender has not come back for kSenderAwayDays, as this workstation
// counts them, is offered to this operator instead, unless the print
// server may still hold its job (`mayOffer` false).
FinalPrintFate LeaveToSender(const PendingFinalPrint& p,
                             const std::function<FinalRecord(const PendingFinalPrint&)>& record, const QString& because,
                             bool mayOffer)
{
    if (mayOffer && SenderAway(p)) {
        const QString question =
            QStringLiteral("%1 è stata inviata alla stampante «%2» %3%4 e non è ancora registrata: %5; quella "
                           "postazione non l'ha più ripresa da quando questa l'ha incontrata, oltre %6 giorni fa.\nIl "
                           "lavoro «%7» è uscito dalla stampante? (SI: la stampa viene registrata; NO: la nota resta "
                           "alla postazione che l'ha inviata, nel file %8)")
                .arg(CapitalisedFinalPrintWhat(p.what), p.job.queue, SentBy(p) + SentThrough(p), SentWhen(p.job.sentAt),
                     because)
                .arg(kSenderAwayDays)
                .arg(p.job.title, ShownFileName(QFile::encodeName(QDir::toNativeSeparators(PendingFinalPrintPath(p)))));
        // Asked once a session. NO drops nothing: its job may still wait
        // where this workstation cannot look (the sender's own queue), and
        // print once released.
        if (!ToldHeldElsewhere().insert(EntryKey(p) + QStringLiteral(" proposta")).second)
            return FinalPrintFate::Kept;
        if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
            return FinalPrintFate::Kept;
        return FateOfRecord(record(p), p, nullptr);
    }
    if (!ToldHeldElsewhere().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    ShowMessage(QStringLiteral("%1 è stata inviata alla stampante «%2» %3%4 e non è ancora registrata: %5. Il suo esito "
                               "sarà registrato dalla postazione che l'ha inviata.%6")
                    .arg(CapitalisedFinalPrintWhat(p.what), p.job.queue, SentBy(p) + SentThrough(p), SentWhen(p.job.sentAt), because,
                         mayOffer ? QStringLiteral(" Se quella postazione non la riprende, la stampa sarà proposta "
                                                   "qui dopo %1 giorni.")
                                        .arg(kSenderAwayDays)
                                  : QString()),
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
        return LeaveToSender(p, record, BecauseOf(why), why != Unproved::Hidden);
    const QString by = p.workstation.isEmpty() ? QString() : QStringLiteral(" dalla postazione «%1»").arg(p.workstation);
    const QString question = QStringLiteral("%1 non è stata registrata e %2.\nIl lavoro «%3», inviato a «%4»%5%6: è "
                                            "uscito dalla stampante?")
                                 .arg(CapitalisedFinalPrintWhat(p.what), BecauseOf(why), p.job.title, p.job.queue, by,
                                      SentWhen(p.job.sentAt));
    // NO: the operator says it did not print.
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Settled;
    return FateOfRecord(record(p), p, nullptr);
}

// The entries whose job was told still in the queue this session: each
// once.
std::set<QString>& ToldStillQueued()
{
    static std::set<QString> told;
    return told;
}

// Where a job still in the print server's queue stands: "è ancora in coda
// su «Ufficio» (…): rilasciarlo, annullarlo o attendere", or printing.
QString WhereItStands(const HandedJob& job, const PrintJobState& now)
{
    PrintJobJudge judge;
    const QString words = judge.judge(now).words;
    const QString said = words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words);
    if (now.state == kFinalJobPending || now.state == kFinalJobHeld)
        return QStringLiteral("è ancora in coda su «%1»%2: rilasciarlo, annullarlo o attendere").arg(job.queue, said);
    return QStringLiteral("è ancora in stampa su «%1»%2: attendere che sia stampato o annullarlo").arg(job.queue, said);
}

// The job of an entry cancelled through its server at the operator's word,
// told: Settled once it is proved cancelled (or ended unprinted), or
// printed before it could be (then recorded, with `record`); Kept, told,
// when the server refuses.
FinalPrintFate CancelQueuedEntryJob(const PendingFinalPrint& p, const HandedJob& job, const QString& at,
                                    const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    const QString cancelled =
        QStringLiteral("Il lavoro «%1» è stato annullato su «%2»: %3 non è stata registrata.").arg(job.title, job.queue, p.what);
    if (CancelFinalPrintJobBeside(job, at)) {
        ShowMessage(cancelled, MsgInformation, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    const PrintJobState now = ReadFinalPrintJobBeside(job, at);
    if (now.reach == PrintSystemReach::Answered && now.known && now.state == kFinalJobCompleted) {
        if (!record)
            return FinalPrintFate::Settled;
        ShowMessage(QStringLiteral("Il lavoro «%1» è stato stampato su «%2» prima che fosse annullato: %3 viene "
                                   "registrata.")
                        .arg(job.title, job.queue, p.what),
                    MsgInformation, QStringLiteral("Stampa"));
        return FateOfRecord(record(p), p, nullptr);
    }
    if (now.reach == PrintSystemReach::Answered && now.known && now.state >= kFinalJobCanceled) {
        ShowMessage(cancelled, MsgInformation, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    ShowMessage(QStringLiteral("Non è stato possibile annullare il lavoro «%1» su «%2»: %3. La nota della stampa resta "
                               "e sarà ripresa %4.")
                    .arg(job.title, job.queue, CancelRefusedWhy(now), FinalPrintSettledWhen()),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// A job still in the print server's queue (held, pending, printing,
// stopped at the printer): never taken for printed nor for lost, whoever
// meets it. Told where it stands, once a session, with the choice to cancel
// it through the server (NO, the default, leaves it: the entry stays and
// the month is recorded once the job prints).
FinalPrintFate TellStillQueued(const PendingFinalPrint& p, const HandedJob& job, const PrintJobState& now,
                               const QString& at, const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    if (!ToldStillQueued().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    const QString question =
        QStringLiteral("Il lavoro «%1» (%2), inviato %3%4, %5. %6 sarà registrata quando il lavoro risulterà "
                       "stampato.\nAnnullare il lavoro? (SI: il lavoro viene annullato e la stampa non viene "
                       "registrata; NO: il lavoro resta in coda)")
            .arg(job.title, p.what, SentBy(p), SentWhen(p.job.sentAt), WhereItStands(job, now), CapitalisedFinalPrintWhat(p.what));
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Kept;
    return CancelQueuedEntryJob(p, job, at, record);
}

// The sender's entry whose job was sent to a server it does not reach now
// (another server chosen since, one gone away): the job may wait there and
// print once it is released, so nothing is asked and nothing dropped. Told
// once a session, with where its note is.
FinalPrintFate TellItsServerAway(const PendingFinalPrint& p)
{
    if (!ToldHeldElsewhere().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    ShowMessage(QStringLiteral("%1 è stata inviata alla stampante «%2»%3%4 e non è ancora registrata: quel server di "
                               "stampa non risponde a questa postazione, e il lavoro «%5» potrebbe essere ancora in "
                               "coda. La stampa sarà registrata quando il server risponderà e il lavoro risulterà "
                               "stampato. Se il server non c'è più, la nota della stampa è nel file %6.")
                    .arg(CapitalisedFinalPrintWhat(p.what), p.job.queue, SentThrough(p), SentWhen(p.job.sentAt),
                         p.job.title, ShownFileName(QFile::encodeName(QDir::toNativeSeparators(PendingFinalPrintPath(p))))),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// The print server did not answer in time: the entry stays, told.
FinalPrintFate TellServerLate(const PendingFinalPrint& p, const QString& reason)
{
    ShowMessage(QStringLiteral("Il sistema di stampa non ha risposto in tempo sul lavoro «%1» (%2): %3 non è stata "
                               "registrata e lo sarà %4.")
                    .arg(p.job.title, reason.isEmpty() ? QStringLiteral("nessuna spiegazione") : reason, p.what,
                         FinalPrintSettledWhen()),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// What the print servers say of an entry's job, read before anything is
// asked, dropped or offered.
struct EntryJob {
    enum Kind {
        Read,         // its job, read on a server (`now`, at `at`)
        OtherServer,  // sent to a server this workstation cannot ask (another
                      // computer's own)
        Late,         // its server did not answer within the bound (`reason`)
        NotReached,   // its server is not there now: asked again next time
        Unmarked,     // an entry of an earlier version: no mark to know it by
        Forgotten,    // its server does not know it (or its id is another job)
        Several,      // more than one job with its mark
        HiddenFound,  // not found, but the server hides some jobs' names
        Hidden,       // the job under its id has a name kept from this user
        NotThere,     // a server other than its own answered without it
    } kind = Read;
    HandedJob job;
    PrintJobState now;
    QString reason;
    QString at;  // the server's address (empty: the one the desktop names)
};

// The entry's job looked for on the server at `at`: on `itsServer` (the
// server it was sent to, under the name it was sent to) by its id, else by
// its marked name; on any other server by its id and its marked name alike,
// and only a job proved by its uuid or its mark counts there.
EntryJob LookOn(const PendingFinalPrint& p, const QString& at, bool itsServer)
{
    EntryJob out;
    out.job = p.job;
    out.at = at;
    if (!itsServer && out.job.id > 0) {
        EntryJob byId = out;
        byId.now = ReadFinalPrintJobBeside(out.job, at);
        if (byId.now.reach != PrintSystemReach::Answered) {
            out.kind = byId.now.reach == PrintSystemReach::NoAnswer ? EntryJob::Late : EntryJob::NotReached;
            return out;
        }
        if (byId.now.known && IsThatJob(out.job, byId.now.name, byId.now.uuid))
            return byId;
    }
    if (out.job.id <= 0 || !itsServer) {
        // Sent and not answered (or sent to another server): the job made
        // then, looked for by its mark.
        if (out.job.mark.isEmpty()) {
            out.kind = itsServer ? EntryJob::Unmarked : EntryJob::NotThere;
            return out;
        }
        PrintJobsFound found;
        {
            const AliveWhileWorking alive;
            RunBeside([&] { found = FindPrintJobsAt(at, out.job.queue, JobNameOf(out.job)); });
        }
        if (found.reach == PrintSystemReach::NoAnswer) {
            out.kind = EntryJob::Late;  // within one bound; asked again next time
            out.reason = found.reason;
            return out;
        }
        if (found.reach != PrintSystemReach::Answered) {
            out.kind = EntryJob::NotReached;
            return out;
        }
        if (!itsServer && found.ids.size() != 1) {
            out.kind = EntryJob::NotThere;
            return out;
        }
        if (found.ids.empty() && found.hidden > 0) {
            out.kind = EntryJob::HiddenFound;  // its name may be among those kept from this user
            return out;
        }
        if (found.ids.size() != 1) {
            out.kind = found.ids.empty() ? EntryJob::Forgotten : EntryJob::Several;
            return out;
        }
        out.job.id = found.ids.front();
    }
    out.now = ReadFinalPrintJobBeside(out.job, at);
    if (out.now.reach != PrintSystemReach::Answered)
        out.kind = EntryJob::NotReached;
    else if (!out.now.known)
        out.kind = itsServer ? EntryJob::Forgotten : EntryJob::NotThere;
    else if (!IsThatJob(out.job, out.now.name, out.now.uuid))
        // Another job under that id (the server installed again, its ids
        // started over), or one whose name the server keeps from this user.
        out.kind = !itsServer                                       ? EntryJob::NotThere
                   : out.job.mark.isEmpty() && out.job.uuid.isEmpty() ? EntryJob::Unmarked
                   : out.now.name.isEmpty()                         ? EntryJob::Hidden
                                                                    : EntryJob::Forgotten;
    return out;
}

// Whether the entry was sent from this computer: its server's socket or
// "localhost" then is this machine's now, whatever the machine is called
// since. An entry without its computer, by the host that named its server.
bool MadeOnThisComputer(const PendingFinalPrint& p, const PrintServerNamed& named)
{
    const SenderIdentity me = ThisSender();
    if (!p.computer.isEmpty() && !me.computer.isEmpty())
        return p.computer == me.computer;
    return named.machine == me.host;
}

// The print servers this workstation reaches: the one the desktop names
// now, and the machine's own.
struct ServersHere {
    QString current;
    QString machine;
};

// The entry's job, looked for on every print server this workstation can
// reach: the one it was sent to, under the name it was sent to (a server
// of another computer's own excepted), the one the desktop names now and
// this machine's own. It is known by its uuid and its mark, never by the
// name a server is reached under: a renamed computer, a server reached
// under another name, another server chosen since, each finds it where it
// is. Where none has it, what its own server said (OtherServer where it
// could not be asked).
EntryJob ReadEntryJob(const PendingFinalPrint& p, const ServersHere& here)
{
    const PrintServerNamed named = PrintServerNamedBy(p.job.server);
    QStringList addresses;
    const bool itsAsked = !named.address.isEmpty() && (named.machine.isEmpty() || MadeOnThisComputer(p, named));
    if (itsAsked)
        addresses << named.address;
    for (const QString& more : {here.current, here.machine})
        if (!more.isEmpty() && !addresses.contains(more))
            addresses << more;
    EntryJob its;
    its.kind = EntryJob::OtherServer;
    its.job = p.job;
    for (qsizetype n = 0; n < addresses.size(); ++n) {
        const bool itsServer = itsAsked && n == 0;
        EntryJob look = LookOn(p, addresses[n], itsServer);
        if (look.kind == EntryJob::Read)
            return look;
        if (itsServer)
            its = look;
    }
    return its;
}

// Its document never reached the server whole (the program ended while
// sending it): it will never print.
bool DocumentIncomplete(const PrintJobState& now)
{
    return (now.state == kFinalJobPending || now.state == kFinalJobHeld) && now.jobReasons.contains(QStringLiteral("job-incoming"));
}

// The job read is still in the queue: held, pending, printing, or stopped
// at the printer.
bool StillInQueue(const EntryJob& e)
{
    return e.kind == EntryJob::Read && e.now.state >= kFinalJobPending && e.now.state < kFinalJobCanceled &&
           !DocumentIncomplete(e.now);
}

// One entry of a program ended meanwhile, claimed, its job read (see the
// header).
FinalPrintFate SettleOne(const PendingFinalPrint& p, const EntryJob& e, const ServersHere& here,
                         const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    const bool sender = SentHere(p);
    switch (e.kind) {
    case EntryJob::Read:
        break;
    case EntryJob::OtherServer:
        // Its job may wait where this workstation cannot look (another
        // computer's own server): never asked about, never dropped here.
        if (sender && p.job.server.isEmpty())
            return AskUnproved(p, Unproved::OtherServer, record);
        return LeaveToSender(p, record, BecauseOf(Unproved::OtherServer), true);
    case EntryJob::Late:
        return TellServerLate(p, e.reason);
    case EntryJob::NotThere:
    case EntryJob::NotReached:
        // Its server is not there now. The one the desktop names: asked
        // again next time, as a print system away. Another (a server chosen
        // since, one of another computer): its job may wait there, and
        // nobody is asked whether it printed.
        if (e.at.isEmpty() || e.at == here.current)
            return FinalPrintFate::Kept;
        if (!sender)
            return LeaveToSender(p, record,
                                 QStringLiteral("il server di stampa che l'ha ricevuta non risponde a questa postazione"),
                                 true);
        return TellItsServerAway(p);
    case EntryJob::Unmarked:
        return AskUnproved(p, Unproved::Unmarked, record);
    case EntryJob::Forgotten:
        return AskUnproved(p, Unproved::Forgotten, record);
    case EntryJob::Several:
        return AskUnproved(p, Unproved::Several, record);
    case EntryJob::HiddenFound:
        return sender ? AskUnproved(p, Unproved::Forgotten, record)
                      : LeaveToSender(p, record,
                                      QStringLiteral("il sistema di stampa non mostra a questo utente il nome dei "
                                                     "lavori di altri utenti"),
                                      false);
    case EntryJob::Hidden:
        return AskUnproved(p, Unproved::Hidden, record);
    }
    const HandedJob& job = e.job;
    const PrintJobState& now = e.now;
    if (DocumentIncomplete(now)) {
        if (!CancelFinalPrintJobBeside(job, e.at))
            return sender ? FinalPrintFate::Kept  // asked again next time
                          : LeaveToSender(p, record,
                                          QStringLiteral("il suo documento non è giunto per intero alla stampante e "
                                                         "questo utente non può annullarne il lavoro"),
                                          false);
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
        if (j.cancel && !CancelFinalPrintJobBeside(job, e.at) && !sender)
            return LeaveToSender(p, record,
                                 QStringLiteral("il suo lavoro si è fermato (%1) e questo utente non può annullarlo")
                                     .arg(j.words),
                                 false);
        ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato stampato (%3): %4 non "
                                   "è stata registrata.")
                        .arg(job.title, job.queue, j.words, p.what),
                    MsgWarning, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    case JobVerdict::Waiting:
        // Never taken for printed nor for lost, by its sender or another.
        return TellStillQueued(p, job, now, e.at, record);
    case JobVerdict::Gone:
        break;
    }
    return AskUnproved(p, Unproved::Forgotten, record);
}

// An entry with nothing to record (its month printed and recorded again)
// whose job is still in the queue: its pages would print as a final print
// that is none. Told, once a session, with the choice to cancel it; the
// entry stays until the job is cancelled or ends.
FinalPrintFate TellStaleQueued(const PendingFinalPrint& p, const EntryJob& e, const QString& why)
{
    if (!ToldStillQueued().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    const QString question =
        QStringLiteral("%1, inviata alla stampante «%2» %3%4, non è più da registrare: %5. Il suo lavoro «%6» %7: se "
                       "viene stampato, le sue pagine non valgono come stampa definitiva.\nAnnullare il lavoro? (SI: "
                       "il lavoro viene annullato; NO: il lavoro resta in coda)")
            .arg(CapitalisedFinalPrintWhat(p.what), p.job.queue, SentBy(p), SentWhen(p.job.sentAt), why, e.job.title,
                 WhereItStands(e.job, e.now));
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Kept;
    return CancelQueuedEntryJob(p, e.job, e.at, {});
}

// An entry with nothing to record whose job this workstation cannot read
// (see above): told, once a session; nothing dropped.
void TellStaleUnseen(const PendingFinalPrint& p, const QString& why)
{
    if (!ToldStillQueued().insert(EntryKey(p)).second)
        return;
    ShowMessage(QStringLiteral("%1, inviata alla stampante «%2» %3%4%5, non è più da registrare: %6. Il suo lavoro «%7» "
                               "potrebbe essere ancora in coda su un sistema di stampa che questa postazione non può "
                               "leggere: se viene stampato, le sue pagine non valgono come stampa definitiva. La sua "
                               "nota resta finché la postazione che l'ha inviata, o una che ne legge il lavoro, non "
                               "la chiude.")
                    .arg(CapitalisedFinalPrintWhat(p.what), p.job.queue, SentBy(p), SentThrough(p), SentWhen(p.job.sentAt),
                         why, p.job.title),
                MsgInformation, QStringLiteral("Stampa"));
}

}  // namespace

void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle)
{
    PendingPrintSettlers()[kind] = std::move(settle);
}

void SettleCompanyPendingFinalPrints()
{
    // Without an entry, nothing to settle and nothing to tell: the folder
    // read once, not once for each kind.
    if (PendingPrintFiles().isEmpty())
        return;
    for (const auto& [kind, settle] : PendingPrintSettlers())
        if (settle && !PendingFinalPrints(kind).empty())
            settle();
    // An entry that cannot be read is never settled: told, naming its file.
    for (const QString& path : PendingPrintFiles())
        if (!ReadPendingPrintFile(path))
            TellUnreadableEntry(path);
}

void SettlePendingFinalPrints(const QString& kind, const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    SettlePendingFinalPrints(kind, PendingFinalPrintOwner{{}, {}, record});
}

void SettlePendingFinalPrints(const QString& kind, const PendingFinalPrintOwner& owner)
{
    if (settlingPendingPrints)
        return;
    TellSenderIdentityNews();
    settlingPendingPrints = true;
    const auto done = qScopeGuard([] { settlingPendingPrints = false; });
    const std::vector<PendingFinalPrint> pending = PendingFinalPrints(kind);
    if (pending.empty())
        return;
    // Without the settled marks no copy of a settled entry can be told from
    // a print still pending: nothing is settled until they can be read.
    DoorRefusal marksRefused;
    const std::optional<QStringList> settled = SettledMarks(&marksRefused);
    if (!settled) {
        if (ToldMarksUnreadable().insert(SettledMarksPath()).second) {
            ShowMessage(QStringLiteral("Il file %1, che tiene nota delle stampe definitive già registrate, non è "
                                       "leggibile: le stampe definitive in sospeso non sono state registrate e lo "
                                       "saranno quando il file sarà di nuovo leggibile.")
                            .arg(ShownFileName(QFile::encodeName(QDir::toNativeSeparators(SettledMarksPath())))),
                        MsgWarning, QStringLiteral("Stampa"));
        }
        return;
    }
    ServersHere here;
    {
        const AliveWhileWorking alive;
        RunBeside([&] { here.current = PrintServerAddress(); });
        here.machine = MachinePrintServerAddress();
    }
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
    const std::function<FinalRecord(const PendingFinalPrint&)>& record = owner.record;
    for (const std::vector<PendingFinalPrint>& copies : jobs) {
        // One workstation settles a job: one settling it or following it
        // elsewhere has it (or a copy of it) claimed, and nothing is said here.
        std::vector<QString> claimed;
        const auto letGo = qScopeGuard([&claimed] {
            for (const QString& path : claimed)
                LetGoPendingFile(path);
        });
        bool elsewhere = false;
        std::vector<PendingFinalPrint> now;
        for (const PendingFinalPrint& p : copies) {
            const QString path = PendingFinalPrintPath(p);
            const PendingClaim claim = ClaimPendingFile(path);
            elsewhere = elsewhere || claim == PendingClaim::Elsewhere;
            if (claim != PendingClaim::Taken)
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
        if (!now.front().job.mark.isEmpty() && settled->contains(now.front().job.mark)) {
            for (const PendingFinalPrint& p : now)
                DropPendingFinalPrint(p);
            continue;
        }
        // Words its owner does not read: never acted on, told once.
        if (owner.readable && !owner.readable(now.front().data)) {
            for (const PendingFinalPrint& p : now)
                TellUnreadableEntry(PendingFinalPrintPath(p));
            continue;
        }
        // The copy that knows most of its job (its id had) is settled, its
        // job read first: the server's word decides before anything is
        // asked, dropped or offered.
        const auto best = std::max_element(now.begin(), now.end(), [](const PendingFinalPrint& a, const PendingFinalPrint& b) {
            return (a.job.id > 0) < (b.job.id > 0);
        });
        const EntryJob read = ReadEntryJob(*best, here);
        // Its month printed and recorded again since: nothing to record. A
        // job still in the queue is told first, and the entry stays until
        // it is cancelled or ends.
        if (owner.superseded) {
            if (const QString why = owner.superseded(*best); !why.isEmpty()) {
                if (read.kind == EntryJob::Late ||
                    (read.kind == EntryJob::NotReached && (read.at.isEmpty() || read.at == here.current)))
                    continue;  // asked again next time
                // Its job may still wait where this workstation cannot look
                // (another computer's own server, one it does not reach):
                // its pages would print as a final print that is none. The
                // entry stays for whoever reads the job; told once a session.
                if (read.kind == EntryJob::OtherServer || read.kind == EntryJob::NotReached) {
                    TellStaleUnseen(*best, why);
                    continue;
                }
                if (StillInQueue(read) && TellStaleQueued(*best, read, why) == FinalPrintFate::Kept)
                    continue;
                QString notDropped;
                for (const PendingFinalPrint& p : now)
                    if (const QString failed = DropSettledPendingPrint(p); !failed.isEmpty())
                        notDropped = failed;
                if (StillInQueue(read))
                    continue;  // told with its job
                ShowMessage(QStringLiteral("%1, inviata alla stampante «%2» %3%4, non è più da registrare: %5.%6")
                                .arg(CapitalisedFinalPrintWhat(best->what), best->job.queue, SentBy(*best),
                                     SentWhen(best->job.sentAt), why,
                                     notDropped.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" La sua nota resta (%1) e sarà tolta %2.")
                                               .arg(notDropped, FinalPrintSettledWhen())),
                            MsgInformation, QStringLiteral("Stampa"));
                continue;
            }
        }
        const FinalPrintFate fate = SettleOne(*best, read, here, record);
        if (fate == FinalPrintFate::Settled) {
            QString notDropped;
            for (const PendingFinalPrint& p : now)
                if (const QString failed = DropSettledPendingPrint(p); !failed.isEmpty())
                    notDropped = failed;
            if (!notDropped.isEmpty())
                TellFinalPrintNotDropped(*best, notDropped);
        } else if (SentHere(*best)) {
            // Met by its sender: when it was last met, for the other
            // workstations to know it has not gone away.
            PendingFinalPrint seen = *best;
            if (std::llabs(QDateTime::currentSecsSinceEpoch() - seen.seen) > 3600) {
                seen.seen = QDateTime::currentSecsSinceEpoch();
                KeepPendingFinalPrint(seen);
            }
        }
    }
}
