/*
 * Finds out what became of the documents printed since a watch was made, and puts the operator's
 * questions about jobs left in the queue. The constructor notes the counters and the length of the
 * job list; outcome() later follows the jobs added after that point and keeps the answer.
 * RecordStepFor turns that answer into the caller's next step. A job still queued goes to
 * AskToRecordQueuedJob, which records it, cancels it or leaves it pending.
 */
#include "print/PrintJobWatch.h"

#include "print/PendingFinalPrints.h"
#include "print/PrintJobJudge.h"

#include "common/Messages.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/OperatorWait.h"

namespace {
int g_watchesAlive = 0;
}  // namespace

PrintJobWatch::Alive::Alive()
{
    ++g_watchesAlive;
}

PrintJobWatch::Alive::Alive(const Alive&)
{
    // A copy is destroyed like the original, so it has to be counted as well: one watch and its
    // copy make 2, and both gone make 0 again.
    ++g_watchesAlive;
}

PrintJobWatch::Alive::~Alive()
{
    --g_watchesAlive;
}

bool PrintJobWatched()
{
    return g_watchesAlive > 0;
}

// Has to run before the print, or its documents count as old ones. jobs_ is a position in the
// shared list, so it holds only while that list does not shrink.
PrintJobWatch::PrintJobWatch()
    : delivered_(DeliveredDocumentCount()), refused_(RefusedDocumentCount()),
      unanswered_(UnansweredDocumentCount()), jobs_(JobsHandedOver().size())
{
}

PrintHandOff PrintJobWatch::outcome() const
{
    // The jobs are followed once, on the first call; later calls return the same answer even if a
    // job has changed since.
    if (!outcome_)
        outcome_ = followed();
    return *outcome_;
}

// Three deliveries against two jobs mean one was a file, which settles the matter without
// following anything. Otherwise the first delivered job decides, and failing that the weightiest
// of the other results.
PrintHandOff PrintJobWatch::followed() const
{
    // The jobs taken since the watch began (copied: following them turns
    // the event loop, and a print meanwhile would add to the list).
    const std::vector<HandedJob> jobs(JobsHandedOver().begin() + qsizetype(jobs_), JobsHandedOver().end());
    // A delivery that is no job (the PDF file written) is on paper already.
    if (DeliveredDocumentCount() - delivered_ > int(jobs.size()))
        return PrintHandOff::Delivered;
    bool unconfirmed = false;
    // Starting from the counters takes in documents that were refused or left unanswered and so
    // never entered the job list.
    bool unanswered = UnansweredDocumentCount() > unanswered_;
    bool refused = RefusedDocumentCount() > refused_;
    for (const HandedJob& job : jobs) {
        bool queued = false;
        const PrintHandOff followed = FollowHandedJob(job, &queued);
        // With several jobs still queued, the last one followed is kept.
        if (queued)
            stillQueued_ = job;
        switch (followed) {
        case PrintHandOff::Delivered:
            return PrintHandOff::Delivered;
        case PrintHandOff::Unconfirmed:
            unconfirmed = true;
            break;
        case PrintHandOff::NoAnswer:
            unanswered = true;
            break;
        case PrintHandOff::Refused:
            refused = true;
            break;
        case PrintHandOff::Cancelled:
            break;
        }
    }
    // A job that may have printed weighs more than a refusal of the same
    // print (the operator then hears the question).
    if (unconfirmed)
        return PrintHandOff::Unconfirmed;
    if (unanswered)
        return PrintHandOff::NoAnswer;
    if (refused)
        return PrintHandOff::Refused;
    return PrintHandOff::Cancelled;
}

std::vector<HandedJob> PrintJobWatch::handedJobs() const
{
    return std::vector<HandedJob>(JobsHandedOver().begin() + qsizetype(jobs_), JobsHandedOver().end());
}

std::optional<HandedJob> PrintJobWatch::stillQueued() const
{
    // Asking outcome() first makes sure the jobs have been followed, as that is what fills
    // stillQueued_. It also hides a queued job when another was delivered.
    if (outcome() != PrintHandOff::Unconfirmed)
        return std::nullopt;
    return stillQueued_;
}

namespace {

// The job's state now, read beside the window's thread (bounded).
PrintJobState ReadJobBeside(const HandedJob& job)
{
    PrintJobState state;
    const AliveWhileWorking alive;
    // The lambda writes into a local variable by reference, so RunBeside must not return before it
    // has finished.
    RunBeside([&] { state = ReadPrintJob(job.queue, job.id); });
    return state;
}

bool CancelJobBeside(const HandedJob& job)
{
    bool cancelled = false;
    const AliveWhileWorking alive;
    RunBeside([&] { cancelled = CancelPrintJob(job.queue, job.id); });
    return cancelled;
}

constexpr int kJobCanceled = 7, kJobCompleted = 9;

}  // namespace

QueuedJobAnswer AskToRecordQueuedJob(const HandedJob& job, const QString& what)
{
    NoteWaitingStep(QStringLiteral("queued print job asked about"));
    // Every answer but yes goes on to cancel the job, and no is the default.
    if (ShowMessage(QStringLiteral("Il lavoro «%1» è ancora in coda su «%2»: registrare %3?").arg(job.title, job.queue, what),
                    MsgConfirmDefaultNo, QString()) == MsgYes)
        return QueuedJobAnswer::Record;
    if (CancelJobBeside(job))
        return QueuedJobAnswer::NotRecorded;
    // Not cancelled: it may have printed meanwhile; what is on paper is
    // recorded.
    const PrintJobState now = ReadJobBeside(job);
    // Tested before the wider check below, which a completed job (9) would pass too, ending as not
    // recorded.
    if (now.reach == PrintSystemReach::Answered && now.known && now.state == kJobCompleted) {
        ShowMessage(QStringLiteral("Il lavoro «%1» è stato stampato su «%2» prima che fosse annullato: la stampa viene "
                                   "registrata.")
                        .arg(job.title, job.queue),
                    MsgInformation, QStringLiteral("Stampa"));
        return QueuedJobAnswer::Record;
    }
    // Ended unprinted meanwhile (cancelled or aborted elsewhere). One the
    // server forgot may have printed: its pending print asks later.
    if (now.reach == PrintSystemReach::Answered && now.known && now.state >= kJobCanceled)
        return QueuedJobAnswer::NotRecorded;
    // Left here are a job still active, one the server no longer knows and a reading that failed:
    // none proves that the paper will not come out.
    ShowMessage(QStringLiteral("Non è stato possibile annullare il lavoro «%1» su «%2»: %3. Se viene stampato, %4 "
                               "sarà registrata %5.")
                    .arg(job.title, job.queue, CancelRefusedWhy(now), what, FinalPrintSettledWhen()),
                MsgWarning, QStringLiteral("Stampa"));
    return QueuedJobAnswer::StillQueued;
}

bool MayPrintAgain(const HandedJob& left)
{
    const PrintJobState now = ReadJobBeside(left);
    // Without a reading there is nothing to warn about, so the new print goes ahead unasked.
    if (now.reach != PrintSystemReach::Answered || !now.known)
        return true;
    // A new judge is enough for a single reading: only `moved` needs an earlier one, and it is not
    // used here.
    PrintJobJudge judge;
    const JobJudgement j = judge.judge(now);
    QString text;
    if (j.verdict == JobVerdict::Printed)
        text = QStringLiteral("Il lavoro «%1» è già stato stampato su «%2»: stampare un'altra copia?").arg(left.title, left.queue);
    else if (j.verdict == JobVerdict::Waiting)
        text = QStringLiteral("Il lavoro «%1» è ancora nel sistema di stampa su «%2» (%3): stampare un'altra copia?")
                   .arg(left.title, left.queue, j.words);
    else
        return true;
    return ShowMessage(text, MsgConfirmDefaultNo, QStringLiteral("Stampa")) == MsgYes;
}

PrintRecordStep RecordStepFor(PrintHandOff outcome)
{
    // There is no default case, so a compiler that checks enum switches can point out a new
    // outcome; until handled, it would end in Ask.
    switch (outcome) {
    case PrintHandOff::Delivered:
        return PrintRecordStep::Record;
    case PrintHandOff::Refused:
        return PrintRecordStep::Skip;
    case PrintHandOff::NoAnswer:
    case PrintHandOff::Unconfirmed:
    case PrintHandOff::Cancelled:
        break;
    }
    return PrintRecordStep::Ask;
}
