#pragma once
// What a job's state means for the print, the program's rules over the
// print system's words (platform/PrintSystem.h reads them, this decides).
//
// - The job fails when the job says so: stopped, cancelled, aborted, held
//   for a reason other than a hold of the queue's policy or of the operator
//   (both waited for, as a pending job), or completed with errors.
// - A stopped printer (a disabled queue) fails the job it holds.
// - The printer's reasons count only at "-error" severity (or none, which
//   IPP reads as an error; the states of the work CUPS names so aside), only
//   when they appeared after the job was sent, and only while the job is the
//   one the printer works on: a jam an earlier job left on an idle printer
//   is no fault of this job until it is cleared and comes back. "-warning"
//   and "-report" reasons (toner low, paper out warned) are shown beside
//   where the job stands, never a reason to fail it.
// - A job moves while its pages, its state or the printer's message change:
//   the follow's limit counts from its last move.
#include "platform/PrintSystem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class JobVerdict {
    Printed,  // completed
    Failed,   // it will not print (cancel it when `cancel`)
    Waiting,  // pending, held by policy, or printing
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
    // The printer's reasons as they stood when the job was sent.
    explicit PrintJobJudge(const QStringList& printerReasonsBefore = {});
    JobJudgement judge(const PrintJobState& reading);

private:
    QStringList stale_;  // reasons seen while the job was not the printer's
    bool first_ = true;
    int state_ = 0;
    int impressions_ = -1;
    QString message_;
};

// True for a printer reason that tells a fault (see above).
bool IsPrinterFault(const QString& keyword);
// The words of a job held by its queue's policy.
QString PolicyHoldWords();

// How a follow of a job ended.
enum class FollowEnd { Printed, Failed, Waiting, Gone, NoServer, NoAnswer };
struct JobFollow {
    FollowEnd end = FollowEnd::NoServer;
    QString words;
};
// Follows the job until it is printed or fails, `giveUp` is set, it has
// not moved for `stillLimitMs`, or (`untilMs` > 0) that long has passed; a
// failed job is cancelled. `standing` gets
// where it stands in words at each reading (on the calling thread).
JobFollow FollowJob(const QString& queue, int jobId, const QStringList& printerReasonsBefore, int stillLimitMs,
                    const std::atomic<bool>& giveUp, const std::function<void(const QString&)>& standing = {},
                    int untilMs = 0);
