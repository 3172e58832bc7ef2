#include "print/PendingFinalPrints.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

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
    // The names "<prefix>*.DAT" in any case of letters, told apart as the
    // folder is read: the data folder's other files (thousands, with other
    // companies and years) are passed over, none of them kept.
    const QString prefix = FilePrefix();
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

// Notes the mark of an entry whose outcome is settled, then drops it:
// killed in between, the entry left is dropped as settled. A mark that
// cannot be noted leaves the entry where it is (its record is found made
// at its next settlement): the reason, or empty once dropped.
QString DropSettled(const PendingFinalPrint& p)
{
    if (!p.job.mark.isEmpty()) {
        if (!IsFinalPrintMark(p.job.mark))
            return QStringLiteral("il contrassegno della stampa non è valido");
        if (const QString why = AppendWholeEntry(SettledMarksPath(), p.job.mark.toLatin1() + '\n'); !why.isEmpty())
            return why;
    }
    return DropPendingFinalPrint(p);
}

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

std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path)
{
    // The entry's token is its file's name: only a plain one counts.
    const QString name = path.mid(DataFolder.size());
    const QString prefix = FilePrefix();
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".DAT")))
        return std::nullopt;
    const QString token = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    if (!PlainToken(token))
        return std::nullopt;
    // Read through the door: a link or a FIFO under the name is no pending
    // print, and the file is a few hundred bytes.
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(path, &bytes, 64 * 1024, &why))
        return std::nullopt;
    return ParsePendingFinalPrint(bytes, token);
}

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

constexpr int kJobPending = 3, kJobHeld = 4, kJobCanceled = 7, kJobCompleted = 9;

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

// The entries whose mark could not be noted, their record made: told once
// the settlement is over.
void TellNotDropped(const PendingFinalPrint& p, const QString& why)
{
    ShowMessage(QStringLiteral("%1 è stata registrata, ma la sua nota di stampa in sospeso non è stata tolta (%2): "
                               "sarà tolta %3.")
                    .arg(Capitalised(p.what), why, kSettledWhen),
                MsgWarning, QStringLiteral("Stampa"));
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

// What the identity's making left to tell (print/SenderIdentity.h).
void TellSenderIdentityNews()
{
    ThisSender();
    for (const QString& news : TakeSenderIdentityNews())
        ShowMessage(news, MsgInformation, QStringLiteral("Stampa"));
}

// "dalla postazione «cassa» (utente «mario»)".
QString SentBy(const PendingFinalPrint& p)
{
    return p.user.isEmpty() ? QStringLiteral("dalla postazione «%1»").arg(p.workstation)
                            : QStringLiteral("dalla postazione «%1» (utente «%2»)").arg(p.workstation, p.user);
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
    return ComputerTag() + DataFolder + FilePrefix() + (p.job.mark.isEmpty() ? p.token : p.job.mark);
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
                           "lavoro «%7» è uscito dalla stampante? (SI: la stampa viene registrata; NO: viene "
                           "considerata non stampata)")
                .arg(Capitalised(p.what), p.job.queue, SentBy(p), SentWhen(p.job.sentAt), because)
                .arg(kSenderAwayDays)
                .arg(p.job.title);
        if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
            return FinalPrintFate::Settled;
        return FateOfRecord(record(p), p, nullptr);
    }
    if (!ToldHeldElsewhere().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    ShowMessage(QStringLiteral("%1 è stata inviata alla stampante «%2» %3%4 e non è ancora registrata: %5. Il suo esito "
                               "sarà registrato dalla postazione che l'ha inviata.%6")
                    .arg(Capitalised(p.what), p.job.queue, SentBy(p), SentWhen(p.job.sentAt), because,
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
                                 .arg(Capitalised(p.what), BecauseOf(why), p.job.title, p.job.queue, by,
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
    if (now.state == kJobPending || now.state == kJobHeld)
        return QStringLiteral("è ancora in coda su «%1»%2: rilasciarlo, annullarlo o attendere").arg(job.queue, said);
    return QStringLiteral("è ancora in stampa su «%1»%2: attendere che sia stampato o annullarlo").arg(job.queue, said);
}

// The job of an entry cancelled through its server at the operator's word,
// told: Settled once it is proved cancelled (or ended unprinted), or
// printed before it could be (then recorded, with `record`); Kept, told,
// when the server refuses.
FinalPrintFate CancelQueuedEntryJob(const PendingFinalPrint& p, const HandedJob& job,
                                    const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    const QString cancelled =
        QStringLiteral("Il lavoro «%1» è stato annullato su «%2»: %3 non è stata registrata.").arg(job.title, job.queue, p.what);
    if (CancelBeside(job)) {
        ShowMessage(cancelled, MsgInformation, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    const PrintJobState now = ReadBeside(job);
    if (now.reach == PrintSystemReach::Answered && now.known && now.state == kJobCompleted) {
        if (!record)
            return FinalPrintFate::Settled;
        ShowMessage(QStringLiteral("Il lavoro «%1» è stato stampato su «%2» prima che fosse annullato: %3 viene "
                                   "registrata.")
                        .arg(job.title, job.queue, p.what),
                    MsgInformation, QStringLiteral("Stampa"));
        return FateOfRecord(record(p), p, nullptr);
    }
    if (now.reach == PrintSystemReach::Answered && now.known && now.state >= kJobCanceled) {
        ShowMessage(cancelled, MsgInformation, QStringLiteral("Stampa"));
        return FinalPrintFate::Settled;
    }
    ShowMessage(QStringLiteral("Non è stato possibile annullare il lavoro «%1» su «%2»: %3. La nota della stampa resta "
                               "e sarà ripresa %4.")
                    .arg(job.title, job.queue,
                         now.reasons.isEmpty() ? QStringLiteral("nessuna spiegazione") : now.reasons, kSettledWhen),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// A job still in the print server's queue (held, pending, printing,
// stopped at the printer): never taken for printed nor for lost, whoever
// meets it. Told where it stands, once a session, with the choice to cancel
// it through the server (NO, the default, leaves it: the entry stays and
// the month is recorded once the job prints).
FinalPrintFate TellStillQueued(const PendingFinalPrint& p, const HandedJob& job, const PrintJobState& now,
                               const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    if (!ToldStillQueued().insert(EntryKey(p)).second)
        return FinalPrintFate::Kept;
    const QString question =
        QStringLiteral("Il lavoro «%1» (%2), inviato %3%4, %5. %6 sarà registrata quando il lavoro risulterà "
                       "stampato.\nAnnullare il lavoro? (SI: il lavoro viene annullato e la stampa non viene "
                       "registrata; NO: il lavoro resta in coda)")
            .arg(job.title, p.what, SentBy(p), SentWhen(p.job.sentAt), WhereItStands(job, now), Capitalised(p.what));
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Kept;
    return CancelQueuedEntryJob(p, job, record);
}

// The print server did not answer in time: the entry stays, told.
FinalPrintFate TellServerLate(const PendingFinalPrint& p, const QString& reason)
{
    ShowMessage(QStringLiteral("Il sistema di stampa non ha risposto in tempo sul lavoro «%1» (%2): %3 non è stata "
                               "registrata e lo sarà %4.")
                    .arg(p.job.title, reason.isEmpty() ? QStringLiteral("nessuna spiegazione") : reason, p.what,
                         kSettledWhen),
                MsgWarning, QStringLiteral("Stampa"));
    return FinalPrintFate::Kept;
}

// What the print server says of an entry's job, read before anything is
// asked, dropped or offered.
struct EntryJob {
    enum Kind {
        Read,         // its job, read on its server (`now`)
        OtherServer,  // sent to a server this workstation does not ask
        Late,         // the server did not answer within the bound (`reason`)
        NotReached,   // no server there now: asked again next time
        Unmarked,     // an entry of an earlier version: no mark to know it by
        Forgotten,    // the server does not know it (or its id is another job)
        Several,      // more than one job with its mark
        HiddenFound,  // not found, but the server hides some jobs' names
        Hidden,       // the job under its id has a name kept from this user
    } kind = Read;
    HandedJob job;
    PrintJobState now;
    QString reason;
};

EntryJob ReadEntryJob(const PendingFinalPrint& p, const QString& here)
{
    EntryJob out;
    out.job = p.job;
    if (p.job.server.isEmpty() || p.job.server != here) {
        out.kind = EntryJob::OtherServer;
        return out;
    }
    if (out.job.id <= 0) {
        // Sent and not answered: the job made then, looked for by its mark.
        if (out.job.mark.isEmpty()) {
            out.kind = EntryJob::Unmarked;
            return out;
        }
        PrintJobsFound found;
        {
            const AliveWhileWorking alive;
            RunBeside([&] { found = FindPrintJobs(out.job.queue, JobNameOf(out.job)); });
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
    out.now = ReadBeside(out.job);
    if (out.now.reach != PrintSystemReach::Answered)
        out.kind = EntryJob::NotReached;
    else if (!out.now.known)
        out.kind = EntryJob::Forgotten;
    else if (!IsThatJob(out.job, out.now.name, out.now.uuid))
        // Another job under that id (the server installed again, its ids
        // started over), or one whose name the server keeps from this user.
        out.kind = out.job.mark.isEmpty() && out.job.uuid.isEmpty() ? EntryJob::Unmarked
                   : out.now.name.isEmpty()                         ? EntryJob::Hidden
                                                                    : EntryJob::Forgotten;
    return out;
}

// Its document never reached the server whole (the program ended while
// sending it): it will never print.
bool DocumentIncomplete(const PrintJobState& now)
{
    return (now.state == kJobPending || now.state == kJobHeld) && now.jobReasons.contains(QStringLiteral("job-incoming"));
}

// The job read is still in the queue: held, pending, printing, or stopped
// at the printer.
bool StillInQueue(const EntryJob& e)
{
    return e.kind == EntryJob::Read && e.now.state >= kJobPending && e.now.state < kJobCanceled &&
           !DocumentIncomplete(e.now);
}

// One entry of a program ended meanwhile, claimed, its job read (see the
// header).
FinalPrintFate SettleOne(const PendingFinalPrint& p, const EntryJob& e,
                         const std::function<FinalRecord(const PendingFinalPrint&)>& record)
{
    const bool sender = SentHere(p);
    switch (e.kind) {
    case EntryJob::Read:
        break;
    case EntryJob::OtherServer:
        return AskUnproved(p, Unproved::OtherServer, record);
    case EntryJob::Late:
        return TellServerLate(p, e.reason);
    case EntryJob::NotReached:
        return FinalPrintFate::Kept;  // asked again next time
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
        if (!CancelBeside(job))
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
        if (j.cancel && !CancelBeside(job) && !sender)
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
        return TellStillQueued(p, job, now, record);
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
            .arg(Capitalised(p.what), p.job.queue, SentBy(p), SentWhen(p.job.sentAt), why, e.job.title,
                 WhereItStands(e.job, e.now));
    if (ShowMessage(question, MsgConfirmDefaultNo, QStringLiteral("Stampa")) != MsgYes)
        return FinalPrintFate::Kept;
    return CancelQueuedEntryJob(p, e.job, {});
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

bool IsFinalPrintMark(const QString& mark)
{
    static const QRegularExpression shape(QStringLiteral("^Z8-[0-9A-F]{16}$"));
    return shape.match(mark).hasMatch();
}

std::optional<PendingFinalPrint> ParsePendingFinalPrint(const QByteArray& bytes, const QString& token)
{
    if (!PlainToken(token))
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
    const SenderIdentity me = ThisSender();
    base_.installation = me.installation;
    base_.computer = me.computer;
    base_.user = me.user;
    TellSenderIdentityNews();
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
    std::vector<std::pair<PendingFinalPrint, QString>> notDropped;
    {
        const std::lock_guard<std::recursive_mutex> lock(ClaimsMutex());
        for (const PendingFinalPrint& p : kept_) {
            if (fate == FinalPrintFate::Settled)
                if (const QString why = DropSettled(p); !why.isEmpty())
                    notDropped.emplace_back(p, why);
            LetGo(PendingFinalPrintPath(p));
        }
        kept_.clear();
        settled_ = true;
    }
    // Its mark not noted: the entry stays, and its next settlement finds
    // the record made.
    for (const auto& [p, why] : notDropped)
        TellNotDropped(p, why);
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
    QString here;
    {
        const AliveWhileWorking alive;
        RunBeside([&] { here = PrintServerIdentity(); });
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
                if (read.kind == EntryJob::Late || read.kind == EntryJob::NotReached)
                    continue;  // asked again next time
                if (StillInQueue(read) && TellStaleQueued(*best, read, why) == FinalPrintFate::Kept)
                    continue;
                QString notDropped;
                for (const PendingFinalPrint& p : now)
                    if (const QString failed = DropSettled(p); !failed.isEmpty())
                        notDropped = failed;
                if (StillInQueue(read))
                    continue;  // told with its job
                ShowMessage(QStringLiteral("%1, inviata alla stampante «%2» %3%4, non è più da registrare: %5.%6")
                                .arg(Capitalised(best->what), best->job.queue, SentBy(*best),
                                     SentWhen(best->job.sentAt), why,
                                     notDropped.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" La sua nota resta (%1) e sarà tolta %2.")
                                               .arg(notDropped, kSettledWhen)),
                            MsgInformation, QStringLiteral("Stampa"));
                continue;
            }
        }
        const FinalPrintFate fate = SettleOne(*best, read, record);
        if (fate == FinalPrintFate::Settled) {
            QString notDropped;
            for (const PendingFinalPrint& p : now)
                if (const QString failed = DropSettled(p); !failed.isEmpty())
                    notDropped = failed;
            if (!notDropped.isEmpty())
                TellNotDropped(*best, notDropped);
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
