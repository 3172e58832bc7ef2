#pragma once
// Final prints sent and not yet recorded. A caller that records a print (a
// register's final print, a final VAT settlement) keeps each job it hands
// over in a small file of the data folder, saved whole, BEFORE the document
// is sent ("being sent": the server, the queue, the title, the workstation
// and its user, and a mark made for that print alone, which the job's name
// carries), then with the job's id and job-uuid as soon as Create-Job
// answered, before the document goes. The entry
// lives until its outcome is recorded: the month recorded, the job proved
// failed or cancelled by the program, or the operator saying it did not
// print. A server that does not answer, a cancel the server refuses, a lock
// wait given up, a record refused while the job is still queued: the entry
// stays and the operator is told when it will be settled.
//
// A job is known by the server that took it and by its mark (its job-uuid
// too, once had): what a program ended meanwhile left is settled only by a
// workstation that reads that job on that same server, and only on an
// answer that carries its mark or its uuid (a job sent and not answered is
// looked for there by its mark alone). No clock is compared with another.
// The server's word decides before anything is asked, dropped or offered:
// printed, recorded; failed, cancelled or aborted, told; still in the queue
// (held, pending, printing, stopped at the printer), told where it stands
// with the choice to cancel it (NO, the default, leaves it: the entry stays
// until it prints or ends), by whoever meets it. What only the sender can
// settle (a job the server no longer knows, another server's, or one under
// its id the sender cannot identify, asked whether it came out) is settled
// by the computer, installation and user that sent it
// (print/SenderIdentity.h): any other leaves the entry to them, tells its
// operator once a session who holds it and why, asks nothing and drops
// nothing, until it has met the entry for kSenderAwayDays without its
// sender meeting it: then it is offered to that operator.
//
// An entry is a file anyone who writes the data folder may have written:
// every field is checked before any is used, and one out of shape is told
// and left where it is, never acted on. A settled entry's mark is noted
// whole before the entry goes; marks that cannot be read stop every
// settlement until they can.
//
// One workstation settles a job: the process that keeps a file (sending or
// following its job) or settles it holds a lock on it from before the file
// takes its name (the save's own descriptor and lock carried over) to its
// end; another finds it held and leaves it without a word. The lock ends
// with the process, so a file a program killed meanwhile left is free for
// the next to settle. One job is one entry: copies of an entry (a restored
// backup, a copied data folder) carry the same mark and are settled as one,
// and dropped with it.
#include "print/PrintHooks.h"
#include "print/SenderIdentity.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct PendingFinalPrint {
    QString kind;    // whose print ("regiv1": the sales register)
    HandedJob job;   // its id 0 while being sent
    QString what;    // what recording it records: "la stampa definitiva di dicembre"
    QString data;    // what the caller needs to record it, in its own words
    QString workstation;  // the workstation that sent it (ThisWorkstationName)
    bool sending = false;  // sent, the server's answer not had
    QString token;   // names its file: made once, on its first keeping
    QString user;    // the user that sent it (ThisUserName)
    QString installation;  // the installation that sent it (ThisInstallationIdentity)
    QString computer;      // the computer that sent it (SenderIdentity::computer)
    qint64 seen = 0;  // when its sender last met it (its own clock, seconds since 1970)
};

// The name of this workstation, as the operator knows it (the machine's).
QString ThisWorkstationName();
// The system user this program runs as (the print jobs' owner).
QString ThisUserName();
// A new mark for a final print's job: no other print has it.
QString NewFinalPrintMark();
// Whether `mark` is of the shape NewFinalPrintMark makes ("Z8-" and 16
// capital hexadecimal digits).
bool IsFinalPrintMark(const QString& mark);

// The identity of this installation of the program on this computer
// (print/SenderIdentity.h): empty where none can be kept, and the sender is
// known by its computer, host and user.
QString ThisInstallationIdentity();

// The days after which an entry whose sender has not met it again (its
// workstation retired, renamed, reinstalled) is offered to any other
// workstation's operator: counted on that workstation's own clock from when
// it first met the entry (kept in its own notes), never against the
// sender's clock, and never while the print server still holds its job.
constexpr int kSenderAwayDays = 30;

// An entry's file as the program reads it, `token` the one its name
// carries: every field of the shape and range this program writes (the
// mark, the job's id, the times, the names shown to the operator without a
// line end, a control or a direction mark). Nothing when any field is out
// of shape: such an entry is never acted on.
std::optional<PendingFinalPrint> ParsePendingFinalPrint(const QByteArray& bytes, const QString& token);
// The settled marks' file as the program reads it: the marks it holds,
// every line out of the mark's shape skipped.
QStringList ParseSettledMarks(const QByteArray& bytes);

// The file of one entry: DataFolder + WorkingYear + CompanyCode + "SD-" +
// its token + ".DAT". The token is made of letters, digits, '-' and '_'.
QString PendingFinalPrintPath(const PendingFinalPrint& print);
// Saves the entry whole (a token made for it when it has none, and a mark
// for its job): empty on success, else the reason. The process keeps it as
// its own, from before it takes its name, until dropped or let go.
QString KeepPendingFinalPrint(PendingFinalPrint& print);
QString DropPendingFinalPrint(const PendingFinalPrint& print);
std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind);

// What the caller's record of a final print came to.
enum class FinalRecord {
    Recorded,     // recorded (or recorded already, or nothing to record)
    Unreadable,   // nothing recorded: the entry holds no words of this program (told, dropped)
    Changed,      // refused: the archives no longer give what was printed (told)
    NotRecorded,  // the lock not had (the wait given up too) or the write failed
};
// What becomes of a final print's entry after its print or its settlement.
// The warning for an entry whose words the program cannot read: nothing
// was recorded of it.
QString FinalPrintUnreadableMessage(const QString& what);
enum class FinalPrintFate {
    Settled,  // its outcome is recorded: the entry goes
    Kept,     // the entry stays (the operator told when it will be settled)
};

// While it lives, each job the print system is handed (print/PrintHooks.h)
// is kept as a pending final print of `kind` before its document is sent,
// and its entry brought up to date with the server's answer: a refusal
// drops it, a job taken gets its id, a server that did not answer leaves it
// being sent. Its end lets go of what it kept (see `settle`).
class FinalPrintKeeping {
public:
    FinalPrintKeeping(QString kind, QString what, QString data);
    ~FinalPrintKeeping();
    FinalPrintKeeping(const FinalPrintKeeping&) = delete;
    FinalPrintKeeping& operator=(const FinalPrintKeeping&) = delete;

    // Whether an entry is kept (a job sent or being sent).
    bool any() const { return !kept_.empty(); }
    // The outcome of the print: Settled drops every entry kept, Kept leaves
    // them for the next settlement (at the next entry into the company, or
    // when the caller's window opens again, on this workstation or another).
    void settle(FinalPrintFate fate);

    // The print layer's steps (SendToPrinter): before the document is sent
    // (empty, or why it cannot be kept: then nothing is sent; `job.mark` set
    // to the mark its name must carry), as soon as Create-Job answered (the
    // job's id and uuid; called on the submission's own thread), and once
    // the server answered: `taken`, `refused` when no job with the document
    // can be there (or it is proved cancelled), otherwise unanswered.
    static QString BeforeSend(HandedJob& job);
    static void Created(const HandedJob& job);
    enum class Answer { Taken, Refused, Unanswered };
    static void Answered(const HandedJob& job, Answer answer);

private:
    PendingFinalPrint base_;
    std::vector<PendingFinalPrint> kept_;
    FinalPrintKeeping* outer_ = nullptr;
    bool settled_ = false;
};

// The endings of a settlement or of a print told to the operator, where
// the entry stays: "<What> non è stata registrata: sarà registrata al
// prossimo ingresso nell'azienda o alla prossima apertura della sua
// finestra."
QString FinalPrintKeptMessage(const QString& what);
// The print system did not say whether the job printed.
QString FinalPrintUnansweredMessage(const HandedJob& job, const QString& what);
// When an entry left is settled: "al prossimo ingresso nell'azienda o alla
// prossima apertura della sua finestra".
QString FinalPrintSettledWhen();

// Tells the operator that `what` stays pending because the print system
// did not answer about the last job `handed` (or none was handed): the
// entry is Kept.
FinalPrintFate TellFinalPrintKept(const std::vector<HandedJob>& handed, const QString& what);
// Asks about a job of `what` still in the print system (NO cancels it, so
// that no final page comes out unrecorded): nothing when the operator
// chose to record it, else what becomes of the entry.
std::optional<FinalPrintFate> AskAboutQueuedFinalPrint(const HandedJob& job, const QString& what);

// What becomes of a final print once its print is done (a register's month,
// a final settlement): the one decision both make. Printed (or a PDF file
// written), recorded; refused by the print system, nothing; a job the
// print system stopped answering about while an entry is kept, left to the
// entry (told); a job still queued, asked about (NO cancels it); nothing
// handed to a printer, `unprintedQuestion` asked (NO: not printed), unless
// there is `nothingToRecord`. `record` writes the record (it tells a
// Changed itself); one refused cancels a job still queued; one not written
// leaves the entry, told, or, with no entry kept, tells to print again.
class PrintJobWatch;
FinalPrintFate DecideFinalPrint(const PrintJobWatch& handOff, bool kept, const QString& what,
                                const QString& unprintedQuestion, bool nothingToRecord,
                                const std::function<FinalRecord()>& record);

// A job still in the print system whose print was not recorded (the archives
// changed meanwhile, the operator declined the record): cancelled, so that
// no final page comes out unrecorded. Settled when cancelled or ended
// already; Kept (told) when the server refuses the cancel.
FinalPrintFate CancelUnrecordedJob(const HandedJob& job);

// Settles the pending prints of `kind` (see above): `record` records one
// (FinalRecord; it tells a Changed itself). An entry the print system does
// not answer about stays, said nothing; one not recorded stays, told.
// While one settlement runs (its questions open), another asked meanwhile
// (a window opened under the question) does nothing; a file held by another
// process or by a print in progress here is left alone.
void SettlePendingFinalPrints(const QString& kind, const std::function<FinalRecord(const PendingFinalPrint&)>& record);

// What a kind's owner knows of its entries: whether their words (`data`)
// are its own, each within the limits of the window that made them
// (checked before anything of the entry is used: one that is not is told as
// unreadable and left where it is); empty, or why an entry needs no record
// any more (its month printed and recorded again since: dropped, told in
// these words); and the record itself.
struct PendingFinalPrintOwner {
    std::function<bool(const QString& data)> readable;
    std::function<QString(const PendingFinalPrint&)> superseded;
    std::function<FinalRecord(const PendingFinalPrint&)> record;
};
void SettlePendingFinalPrints(const QString& kind, const PendingFinalPrintOwner& owner);

// The settlement of the kinds whose owner does it outside its window: the
// owner's folder installs it once (its window registrations), and the entry
// into a company and year runs each one that has a print pending
// (SettleCompanyPendingFinalPrints), with no lock held.
void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle);
void SettleCompanyPendingFinalPrints();
