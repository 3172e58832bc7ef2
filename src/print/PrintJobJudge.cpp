/*
 * Turns readings of a print job into a verdict with Italian words, and polls the print system
 * until the job comes to an end. FollowJob takes a reading, hands it to its one PrintJobJudge and
 * acts on the verdict: it returns, cancels the job, or sleeps and reads again. The judge remembers
 * the reading before, so one judge serves one job and must get its readings in order.
 * FailedJobSentence takes a failed job's words apart by their lead, so it depends on judge()
 * putting the state's words first.
 */
#include "print/PrintJobJudge.h"

#include "platform/PrintSystemWords.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include <chrono>
#include <thread>

namespace {

constexpr int kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7, kAborted = 8, kCompleted = 9;
// The printer's state has its own scale: 5 is stopped here, while a job state of 5 is processing,
// so the two sets of constants must not be mixed.
constexpr int kPrinterStopped = 5;
constexpr int kPollMs = 300;

// A stopped job whose reasons are only these waits for the printer: the
// print system goes on with it once someone mends what stopped it.
bool StoppedForAHand(const QStringList& jobReasons)
{
    // One reason outside this list is enough to fail the job: "printer-stopped" alone is waited
    // for, "printer-stopped" with a filter's error is not. An empty list passes too, so a job
    // stopped without reasons is waited for.
    static const QStringList hands = {
        QStringLiteral("none"),          QStringLiteral("printer-stopped"),   QStringLiteral("printer-stopped-partly"),
        QStringLiteral("resources-are-not-ready"), QStringLiteral("processing-to-stop-point"),
        QStringLiteral("job-printing"),  QStringLiteral("job-queued"),        QStringLiteral("queued-in-device"),
        QStringLiteral("job-hold-until-specified")};
    for (const QString& reason : jobReasons)
        if (!hands.contains(reason.trimmed()))
            return false;
    return true;
}

// The printer's reasons worth telling beside where the job stands: every
// one but "none" and the print system's own inner states it has no words for.
QStringList ReasonsShown(const QStringList& printerReasons)
{
    QStringList shown;
    for (const QString& reason : printerReasons) {
        const QString word = reason.trimmed();
        if (word.isEmpty() || word == QLatin1String("none"))
            continue;
        // PrintReasonWords giving the word back unchanged is taken as having no translation.
        // Unknown reasons without the "cups-" prefix are kept and shown as they are.
        if (word.startsWith(QLatin1String("cups-")) && PrintReasonWords(word) == word)
            continue;
        shown << word;
    }
    return shown;
}

QString LocalTimeOf(const QString& utc)
{
    // Both forms are tried, with seconds and without. An empty result tells HoldWords that the
    // text is no time of day, so it goes on to its later cases.
    QTime time = QTime::fromString(utc, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(utc, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return QString();
    // The date matters only for the offset: today's decides between summer and winter time.
    // "14:30" becomes "15:30" where local time is one hour ahead of UTC.
    const QDateTime at(QDateTime::currentDateTimeUtc().date(), time, QTimeZone::utc());
    return at.toLocalTime().toString(QStringLiteral("HH:mm"));
}

}  // namespace

QString PolicyHoldWords()
{
    return QStringLiteral("in attesa di rilascio alla stampante");
}

QString HoldWords(const PrintJobState& r)
{
    // The order of the tests decides what is told when several apply: a job whose document is
    // still arriving says so even if it also has a hold time, and the named periods are tried
    // before the text is parsed as a time.
    const QString until = r.holdUntil.trimmed();
    if (r.jobReasons.contains(QStringLiteral("job-incoming")))
        return QStringLiteral("in attesa del documento");
    if (until == QLatin1String("auth-info-required") || r.jobReasons.contains(QStringLiteral("cups-held-for-authentication")))
        return QStringLiteral("in attesa di una password nel sistema di stampa");
    if (until == QLatin1String("indefinite"))
        return PolicyHoldWords();
    static const struct {
        const char* period;
        const char* words;
    } periods[] = {
        {"night", "in attesa fino a stanotte"},
        {"evening", "in attesa fino a stasera"},
        {"day-time", "in attesa fino al mattino"},
        {"second-shift", "in attesa fino alle 16 (secondo turno)"},
        {"third-shift", "in attesa fino a mezzanotte (terzo turno)"},
        {"weekend", "in attesa fino al fine settimana"},
    };
    for (const auto& p : periods)
        if (until == QLatin1String(p.period))
            return QString::fromUtf8(p.words);
    const QString local = LocalTimeOf(until);
    if (!local.isEmpty())
        return QStringLiteral("in attesa fino alle ") + local;
    // Reached only when the hold is neither a known word nor a time, so a retry of the print
    // system never hides a set release time.
    if (r.jobReasons.contains(QStringLiteral("resources-are-not-ready")))
        return QStringLiteral("in attesa di un nuovo tentativo del sistema di stampa");
    // A hold word not known here is shown raw rather than lost; "no-hold" or an empty one falls to
    // the general words for a held job.
    if (!until.isEmpty() && until != QLatin1String("no-hold"))
        return QStringLiteral("in attesa fino a ") + until;
    return PrintJobStateWords(kHeld);
}

// The argument has no effect on the judging: the first reading given to judge() is the baseline
// for `moved`.
PrintJobJudge::PrintJobJudge(const QStringList&) {}

JobJudgement PrintJobJudge::judge(const PrintJobState& r)
{
    JobJudgement out;
    // Must be worked out before the fields below are overwritten, or nothing would ever seem to
    // move. The first reading is no move; impressions going from 3 to 4 is one. Changed job
    // reasons alone do not count.
    out.moved = !first_ && (r.state != state_ || r.impressions != impressions_ || r.printerMessage != message_ ||
                            r.printerReasons != printerReasons_);
    first_ = false;
    state_ = r.state;
    impressions_ = r.impressions;
    message_ = r.printerMessage;
    printerReasons_ = r.printerReasons;

    // Comes before the state is looked at, since a job the server does not know has no state to
    // judge.
    if (!r.known) {
        out.verdict = JobVerdict::Gone;
        out.words = r.reasons;
        return out;
    }
    const QString stateWords = PrintJobStateWords(r.state);
    // Fills the shared `out`, so `moved` is kept. Only the stopped case passes true: the
    // cancelled, aborted and completed ones have already ended and leave nothing to cancel.
    auto failed = [&](bool cancel) {
        out.verdict = JobVerdict::Failed;
        out.cancel = cancel;
        out.words = PrintReasonText(stateWords, r.jobReasons, r.jobMessages);
        return out;
    };
    switch (r.state) {
    case kCompleted:
        // Completed is not enough for Printed: this reason turns it into a failure, so it has to
        // be tested first.
        if (r.jobReasons.contains(QStringLiteral("job-completed-with-errors")))
            return failed(false);
        out.verdict = JobVerdict::Printed;
        return out;
    case kCanceled:
    case kAborted:
        return failed(false);
    case kStopped:
        if (!StoppedForAHand(r.jobReasons))
            return failed(true);
        break;
    default:
        break;
    }

    // Waiting: where it stands, and what the printer asks for.
    out.verdict = JobVerdict::Waiting;
    QString lead;
    QStringList reasons = ReasonsShown(r.printerReasons);
    if (r.state == kHeld) {
        lead = HoldWords(r);
    } else {
        lead = stateWords;
        if (r.printerState == kPrinterStopped)
            lead += QStringLiteral(", la stampante è ferma");
    }
    // Completed where it was sent, it waits where that server handed it.
    if (!r.forwardedTo.isEmpty())
        lead += QStringLiteral(" su ") + r.forwardedTo;
    // The printer's message is added only if no job message is identical to it, so the same
    // sentence is not told twice.
    QStringList messages = r.jobMessages;
    if (!r.printerMessage.isEmpty() && !messages.contains(r.printerMessage))
        messages << r.printerMessage;
    // A hold of the queue's own until it is released says no more.
    const bool policy = r.state == kHeld && r.holdUntil == QLatin1String("indefinite") &&
                        !r.queueHoldDefault.isEmpty() && r.holdUntil == r.queueHoldDefault;
    // With both the job's hold and the queue's default at "indefinite" the messages are dropped,
    // but the printer's reasons still show. The same hold on a queue whose default is "no-hold"
    // keeps its messages.
    out.words = PrintReasonText(lead, reasons, policy ? QStringList() : messages);
    return out;
}

QString FailedJobSentence(const QString& queue, const QString& title, const QString& words)
{
    const QString cancelled = PrintJobStateWords(kCanceled);
    // The words lead with the state's (PrintReasonText): "annullato: …".
    if (words == cancelled || words.startsWith(cancelled + QLatin1Char(':'))) {
        // For "annullato: annullato sulla stampante" this leaves ": annullato sulla stampante";
        // the loop strips the colon and blank, and the sentence ends "è stato annullato sulla
        // stampante".
        QString rest = words.mid(cancelled.size());
        while (!rest.isEmpty() && (rest.front() == QLatin1Char(':') || rest.front() == QLatin1Char(' ')))
            rest.remove(0, 1);
        // "annullato: annullato sulla stampante": said once.
        if (rest.startsWith(cancelled + QLatin1Char(' ')))
            return QStringLiteral("Il lavoro «%1» su «%2» è stato %3").arg(title, queue, rest);
        return rest.isEmpty() ? QStringLiteral("Il lavoro «%1» su «%2» è stato annullato").arg(title, queue)
                              : QStringLiteral("Il lavoro «%1» su «%2» è stato annullato: %3").arg(title, queue, rest);
    }
    // The queue comes first here and the title second, the reverse of the sentences above. The
    // arguments go in with one arg() call, so a "%1" inside a title is not replaced in turn.
    return QStringLiteral("La stampante «%1» ha interrotto il lavoro «%2»: %3").arg(queue, title, words);
}

JobFollow FollowJob(const QString& queue, int jobId, const QStringList& printerReasonsBefore, int stillLimitMs,
                    const std::atomic<bool>& giveUp, const std::function<void(const QString&)>& standing, int untilMs)
{
    JobFollow out;
    PrintJobJudge judge(printerReasonsBefore);
    // Restarted at each move, while `whole` never is: a printer that keeps printing pages can
    // outlast stillLimitMs but not untilMs.
    QElapsedTimer still;
    still.start();
    QElapsedTimer whole;
    whole.start();
    while (true) {
        const PrintJobState reading = ReadPrintJob(queue, jobId, &giveUp);
        if (reading.reach != PrintSystemReach::Answered) {
            // A reading broken off because of `giveUp` is reported as Waiting, not as a print
            // system that failed to answer.
            if (giveUp.load()) {
                out.end = FollowEnd::Waiting;
                return out;
            }
            out.end = reading.reach == PrintSystemReach::NoAnswer ? FollowEnd::NoAnswer : FollowEnd::NoServer;
            out.words = reading.reasons;
            return out;
        }
        const JobJudgement j = judge.judge(reading);
        out.words = j.words;
        switch (j.verdict) {
        case JobVerdict::Printed:
            out.end = FollowEnd::Printed;
            return out;
        case JobVerdict::Failed:
            // The result of the cancelling is not looked at: the follow ends as Failed either way.
            if (j.cancel)
                CancelPrintJob(queue, jobId);
            out.end = FollowEnd::Failed;
            return out;
        case JobVerdict::Gone:
            out.end = FollowEnd::Gone;
            return out;
        case JobVerdict::Waiting:
            break;
        }
        // Set before the exits below, which return `out` as it is, with the words of the latest
        // reading.
        out.end = FollowEnd::Waiting;
        // Calling an empty std::function throws, and the parameter is empty by default.
        if (standing)
            standing(j.words);
        if (j.moved)
            still.restart();
        // Tested after the reading, so even with a stillLimitMs of 0 the job is read and judged
        // once.
        if (still.elapsed() >= stillLimitMs || (untilMs > 0 && whole.elapsed() >= untilMs))
            return out;
        // The 300 ms pause is slept in six slices of 50, so that giving up or reaching untilMs is
        // noticed within about one slice.
        for (int slept = 0; slept < kPollMs; slept += 50) {
            if (giveUp.load() || (untilMs > 0 && whole.elapsed() >= untilMs))
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}
