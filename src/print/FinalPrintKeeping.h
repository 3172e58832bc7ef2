#pragma once
// The keeping of the jobs of a final print while it is sent and followed
// (print/PendingFinalPrints.h): each one an entry of the data folder,
// saved before its document goes and brought up to date with the print
// server's answers.
#include "print/FinalPrintDecision.h"
#include "print/PendingPrintFile.h"
#include "print/PrintHooks.h"

#include <QString>

#include <vector>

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

// What the making of this sender's identity left to tell the operator
// (print/SenderIdentity.h), told now.
void TellSenderIdentityNews();
