/*
 * Keeps a saved entry for each job of a final print, from just before its document is sent until
 * the print is settled. A living keeping registers itself in one pointer, through which the static
 * steps BeforeSend, Created and Answered reach it; with none alive they do nothing. BeforeSend
 * comes first and gives the job a mark, by which the other two find its entry. The claims mutex
 * guards the list of entries, because Created runs on the submission's own thread.
 */
#include "print/FinalPrintKeeping.h"

#include "print/PendingPrintClaims.h"
#include "print/SenderIdentity.h"

#include "common/Messages.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The innermost keeping alive; null while no final print is being kept.
FinalPrintKeeping* g_keeping = nullptr;

}  // namespace

// What the identity's making left to tell (print/SenderIdentity.h).
void TellSenderIdentityNews()
{
    ThisSender();
    for (const QString& news : TakeSenderIdentityNews())
        ShowMessage(news, MsgInformation, QStringLiteral("Stampa"));
}

// The keeping found in place is remembered in `outer_` and put back at the end, so nested keepings
// must end in the reverse order of their making.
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
    // Gathered under the lock and told after it, so that no message waits for the operator while
    // another thread needs the mutex.
    std::vector<std::pair<PendingFinalPrint, QString>> notDropped;
    {
        const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
        for (const PendingFinalPrint& p : kept_) {
            if (fate == FinalPrintFate::Settled)
                if (const QString why = DropSettledPendingPrint(p); !why.isEmpty())
                    notDropped.emplace_back(p, why);
            LetGoPendingFile(PendingFinalPrintPath(p));
        }
        kept_.clear();
        settled_ = true;
    }
    // Its mark not noted: the entry stays, and its next settlement finds
    // the record made.
    for (const auto& [p, why] : notDropped)
        TellFinalPrintNotDropped(p, why);
}

QString FinalPrintKeeping::BeforeSend(HandedJob& job)
{
    if (!g_keeping)
        return QString();
    PendingFinalPrint p = g_keeping->base_;
    p.job = job;
    // Until Created or Answered fills in the id and uuid, the new mark alone ties the entry to its
    // job.
    p.job.id = 0;
    p.job.uuid.clear();
    p.job.mark = NewFinalPrintMark();
    p.sending = true;
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    // Saved before `job` or the list is touched: on a failure the caller gets the reason and
    // nothing counts as kept.
    if (const QString why = KeepPendingFinalPrint(p); !why.isEmpty())
        return why;
    job.mark = p.job.mark;
    MarkPendingFileBusy(PendingFinalPrintPath(p));
    g_keeping->kept_.push_back(p);
    // A further job reopens a keeping already settled, so the destructor lets go of this entry
    // too.
    g_keeping->settled_ = false;
    return QString();
}

void FinalPrintKeeping::Created(const HandedJob& job)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
    if (!g_keeping || job.mark.isEmpty() || job.id <= 0)
        return;
    auto& kept = g_keeping->kept_;
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&job](const PendingFinalPrint& p) { return p.sending && p.job.mark == job.mark; });
    if (it == kept.end())
        return;
    // Changed in a copy, so that memory takes the id only once the file has it. `sending` stays
    // true, or Answered would not find the entry.
    PendingFinalPrint p = *it;
    p.job.id = job.id;
    p.job.uuid = job.uuid;
    // Not saved: the entry being sent stays, its job found by its mark.
    if (KeepPendingFinalPrint(p).isEmpty())
        *it = p;
}

void FinalPrintKeeping::Answered(const HandedJob& job, Answer answer)
{
    const std::lock_guard<std::recursive_mutex> lock(PendingClaimsMutex());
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
        // Goes on only for an id the entry lacks, such as 57 where Created could not save it and
        // left 0.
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
