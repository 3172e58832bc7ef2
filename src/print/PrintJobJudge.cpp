#include "print/PrintJobJudge.h"

#include "platform/PrintSystemWords.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

constexpr int kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7, kAborted = 8, kCompleted = 9;
constexpr int kPrinterStopped = 5;
constexpr int kPollMs = 300;

bool HeldByPolicyOrOperator(const PrintJobState& r)
{
    const QString& until = r.holdUntil;
    if (until.isEmpty() || until == QLatin1String("no-hold"))
        return false;
    if (!r.queueHoldDefault.isEmpty() && until == r.queueHoldDefault)
        return true;  // the queue holds every job
    // The operator's hold ("lp -H hold"): until released.
    return until == QLatin1String("indefinite") && r.jobReasons.contains(QStringLiteral("job-hold-until-specified"));
}

}  // namespace

QString PolicyHoldWords()
{
    return QStringLiteral("in attesa di rilascio alla stampante");
}

bool IsPrinterFault(const QString& keyword)
{
    const QString word = keyword.trimmed();
    switch (PrintReasonSeverityOf(word)) {
    case PrintReasonSeverity::Error:
        return true;
    case PrintReasonSeverity::Warning:
    case PrintReasonSeverity::Report:
        return false;
    case PrintReasonSeverity::Unmarked:
        break;
    }
    // CUPS names states of the work without a severity.
    static const QStringList work = {QStringLiteral("none"),          QStringLiteral("connecting-to-device"),
                                     QStringLiteral("paused"),        QStringLiteral("moving-to-paused"),
                                     QStringLiteral("processing-to-stop-point"), QStringLiteral("stopping"),
                                     QStringLiteral("stopped-partly"), QStringLiteral("printer-stopped-partly")};
    return !word.isEmpty() && !work.contains(word) && !word.startsWith(QLatin1String("cups-"));
}

PrintJobJudge::PrintJobJudge(const QStringList& printerReasonsBefore) : stale_(printerReasonsBefore) {}

JobJudgement PrintJobJudge::judge(const PrintJobState& r)
{
    JobJudgement out;
    out.moved = !first_ && (r.state != state_ || r.impressions != impressions_ || r.printerMessage != message_);
    first_ = false;
    state_ = r.state;
    impressions_ = r.impressions;
    message_ = r.printerMessage;

    if (!r.known) {
        out.verdict = JobVerdict::Gone;
        out.words = r.reasons;
        return out;
    }
    const QString stateWords = PrintJobStateWords(r.state);
    auto failed = [&](bool cancel, const QString& words) {
        out.verdict = JobVerdict::Failed;
        out.cancel = cancel;
        out.words = words;
        return out;
    };
    switch (r.state) {
    case kCompleted:
        if (r.jobReasons.contains(QStringLiteral("job-completed-with-errors")))
            return failed(false, PrintReasonText(stateWords, r.jobReasons, r.jobMessages));
        out.verdict = JobVerdict::Printed;
        return out;
    case kCanceled:
    case kAborted:
        return failed(false, PrintReasonText(stateWords, r.jobReasons, r.jobMessages));
    case kStopped:
        return failed(true, PrintReasonText(stateWords, r.jobReasons, r.jobMessages));
    case kHeld:
        if (!r.jobReasons.contains(QStringLiteral("job-incoming")) && !HeldByPolicyOrOperator(r))
            return failed(true, PrintReasonText(stateWords, r.jobReasons, r.jobMessages));
        break;
    default:
        break;
    }
    // Pending, printing, or held by the queue or the operator: the printer.
    if (r.printerState == kPrinterStopped)
        return failed(true, PrintReasonText(QStringLiteral("la stampante è ferma"), r.printerReasons,
                                            {r.printerMessage}));
    // A reason that went away is stale no more: if it comes back, it is new.
    QStringList stillStale;
    for (const QString& reason : stale_)
        if (r.printerReasons.contains(reason))
            stillStale << reason;
    stale_ = stillStale;
    QStringList faults;
    QStringList notices;
    for (const QString& reason : r.printerReasons) {
        if (!IsPrinterFault(reason)) {
            const PrintReasonSeverity severity = PrintReasonSeverityOf(reason);
            if (severity == PrintReasonSeverity::Warning || severity == PrintReasonSeverity::Report)
                notices << reason;
        } else if (r.state == kProcessing && !stale_.contains(reason)) {
            faults << reason;
        }
    }
    if (!faults.isEmpty())
        return failed(true, PrintReasonText(QStringLiteral("la stampante segnala un problema"), faults,
                                            {r.printerMessage}));
    // What the printer shows while another job is its own is no fault of
    // this one, now or while it stays.
    if (r.state != kProcessing)
        for (const QString& reason : r.printerReasons)
            if (!stale_.contains(reason))
                stale_ << reason;
    out.verdict = JobVerdict::Waiting;
    const bool policy = r.state == kHeld && !r.jobReasons.contains(QStringLiteral("job-incoming"));
    QStringList messages = r.jobMessages;
    if (!r.printerMessage.isEmpty() && !messages.contains(r.printerMessage))
        messages << r.printerMessage;
    out.words = PrintReasonText(policy ? PolicyHoldWords() : (r.state == kPending ? stateWords : stateWords),
                                notices, policy ? QStringList() : messages);
    return out;
}

JobFollow FollowJob(const QString& queue, int jobId, const QStringList& printerReasonsBefore, int stillLimitMs,
                    const std::atomic<bool>& giveUp, const std::function<void(const QString&)>& standing, int untilMs)
{
    JobFollow out;
    PrintJobJudge judge(printerReasonsBefore);
    QElapsedTimer still;
    still.start();
    QElapsedTimer whole;
    whole.start();
    while (true) {
        const PrintJobState reading = ReadPrintJob(queue, jobId, &giveUp);
        if (reading.reach != PrintSystemReach::Answered) {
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
        out.end = FollowEnd::Waiting;
        if (standing)
            standing(j.words);
        if (j.moved)
            still.restart();
        if (still.elapsed() >= stillLimitMs || (untilMs > 0 && whole.elapsed() >= untilMs))
            return out;
        for (int slept = 0; slept < kPollMs; slept += 50) {
            if (giveUp.load() || (untilMs > 0 && whole.elapsed() >= untilMs))
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}
