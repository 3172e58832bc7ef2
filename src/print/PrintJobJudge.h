#pragma once
// What a job's state means for the print, the program's rules over the
// print system's words (platform/PrintSystem.h reads them, this decides).
//
// A job fails only when the print system says so:
// - aborted, cancelled (by anyone but the program, which cancels only what
//   the operator chose), or completed with errors;
// - stopped for a reason of its own that nobody at the printer can mend (the
//   document's format, a filter that failed): cancelled, so that it never
//   prints later.
// Everything else is a printer that needs a hand, and the job is waited for,
// the follow saying where it stands in words: paper out ("la stampante
// chiede carta"), a door open, a sheet awaited in the manual feed, a jam, a
// queue stopped or paused by the administrator, a job held until a time (the
// user's own hold or the queue's: "in attesa fino a stanotte"), until it is
// released, for a password or for the print system's next try. What the
// printer reports is shown beside, never a reason to fail the job.
// - A job moves while its pages, its state, the printer's reasons or its
//   message change: the follow's limit counts from its last move.
#include "platform/PrintSystem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class JobVerdict {
    Printed,  // completed
    Failed,   // it will not print (cancel it when `cancel`)
    Waiting,  // pending, held, printing, or waiting for a hand at the printer
    Gone,     // the server no longer knows it: it may have printed
};

struct JobJudgement {
    JobVerdict verdict = JobVerdict::Waiting;
    QString words;        // where it stands, or why it failed, in words
    bool cancel = false;  // a failed job still in the queue: cancel it
    bool moved = false;   // changed since the reading before
};

class PrintJobJudge {
public:
    // The printer's reasons as they stood when the job was sent (kept for
    // the callers; no reason of the printer fails a job).
    explicit PrintJobJudge(const QStringList& printerReasonsBefore = {});
    JobJudgement judge(const PrintJobState& reading);

private:
    bool first_ = true;
    int state_ = 0;
    int impressions_ = -1;
    QString message_;
    QStringList printerReasons_;
};

// The words of a job held by its queue's policy or the operator until it
// is released.
QString PolicyHoldWords();
// Where a held job stands, in words, from its job-hold-until and reasons
// ("in attesa fino a stanotte"); a time of the day is told in local time.
QString HoldWords(const PrintJobState& reading);

// How a follow of a job ended.
enum class FollowEnd { Printed, Failed, Waiting, Gone, NoServer, NoAnswer };
struct JobFollow {
    FollowEnd end = FollowEnd::NoServer;
    QString words;
};
// Follows the job until it is printed or fails, `giveUp` is set, it has
// not moved for `stillLimitMs`, or (`untilMs` > 0) that long has passed; a
// failed job is cancelled where it still stands (see above). `standing` gets
// where it stands in words at each reading (on the calling thread).
JobFollow FollowJob(const QString& queue, int jobId, const QStringList& printerReasonsBefore, int stillLimitMs,
                    const std::atomic<bool>& giveUp, const std::function<void(const QString&)>& standing = {},
                    int untilMs = 0);

// The first sentence that tells a failed job (`words`: its judgement's, led
// by its state's words): "La stampante «Ufficio» ha interrotto il lavoro
// «…»: …" for one the printer or the print system stopped; "Il lavoro «…»
// su «Ufficio» è stato annullato: …" for one somebody cancelled (at the
// printer, from the queue), never told as stopped by the printer.
QString FailedJobSentence(const QString& queue, const QString& title, const QString& words);
