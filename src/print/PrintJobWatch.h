#pragma once
// What became of the documents a caller handed to the print system, for the
// callers that record a print (a register's final print, a final VAT
// settlement, a document's print in the window that issued it). The watch
// is made before the print (the preview included) and asked after it.
//
//   const PrintJobWatch watch;
//   ... compose, end the document, show the preview ...
//   switch (RecordStepFor(watch.outcome())) { ... }
//
// Asked the first time, it follows the jobs the print system took since it
// was made until the print system says they are printed: the windows stay
// alive, and a small window ("PrintJobWait") says where the job stands
// ("In stampa su «Ufficio»: …") with "Non attendere" (`FollowHandedJob`,
// print/PrintHooks.h). A job the print system fails (aborted, cancelled at
// the printer, stopped for a reason of its own: print/PrintJobJudge.h) is
// told with the printer's reason and counts as refused; a job still pending,
// held or printing, or waiting for a hand at the printer, when the operator
// stops waiting or at the limit for a job that does not move
// (`PrintJobWaitLimitMs`), counts as unconfirmed: the caller's question
// decides, and the program cancels nothing the operator did not choose.
// Every wait is bounded.
#include "print/PrintHooks.h"

#include <optional>

class PrintJobWatch {
public:
    PrintJobWatch();
    // Delivered when at least one document was delivered since the watch
    // was made (a PDF file was written, or a job the print system took is
    // printed); otherwise Unconfirmed when one was taken and not yet printed
    // (see above); otherwise NoAnswer when the print system left one
    // without an answer; otherwise Refused when it refused or failed one;
    // otherwise Cancelled: nothing was handed over (the printer choice
    // cancelled, the preview closed unprinted). Asked again, it answers the
    // same without following anything.
    PrintHandOff outcome() const;
    bool delivered() const { return outcome() == PrintHandOff::Delivered; }
    // The jobs the print system took since the watch was made (nothing
    // followed).
    std::vector<HandedJob> handedJobs() const;
    // The job left in the print system, when the outcome is Unconfirmed
    // because the operator stopped waiting or the job did not move within
    // the limit (not one the server forgot).
    std::optional<HandedJob> stillQueued() const;

private:
    PrintHandOff followed() const;

    // Counts the watches alive (see PrintJobWatched).
    struct Alive {
        Alive();
        Alive(const Alive&);
        Alive& operator=(const Alive&) { return *this; }
        ~Alive();
    } alive_;

    int delivered_;
    int refused_;
    int unanswered_;
    size_t jobs_;
    mutable std::optional<PrintHandOff> outcome_;
    mutable std::optional<HandedJob> stillQueued_;
};

// True while a watch is alive: it may follow the jobs handed over since it
// was made, so the follow beside the windows (print/JobFollowBeside.h)
// keeps what it found to tell until the watch is gone or took the job.
bool PrintJobWatched();

// The question for a recorded print whose job is still in the print system:
// "Il lavoro «…» è ancora in coda su «…»: registrare <what>?" (NO the
// default). NO cancels the job, so that it cannot print later unrecorded;
// a job the print system printed meanwhile is recorded (told so).
enum class QueuedJobAnswer {
    Record,       // SI, or printed before it could be cancelled
    NotRecorded,  // NO: the job cancelled (or ended unprinted)
    StillQueued,  // NO, and the server refused the cancel: told; the job's
                  // pending final print stays (print/PendingFinalPrints.h)
};
QueuedJobAnswer AskToRecordQueuedJob(const HandedJob& job, const QString& what);

// Before a document is printed again after its earlier job was left in the
// print system: a job still there, or printed meanwhile, is named and the
// operator asked whether to print another copy (NO the default). True: print.
bool MayPrintAgain(const HandedJob& left);

// What a caller that records a print does after it.
enum class PrintRecordStep {
    Record,  // the print system printed the job, or the PDF file was written
    Ask,     // the print system could not be asked, the job is not yet printed,
             // or nothing was handed over: the caller's question for a print
             // that reached no printer
    Skip,    // the print system refused or failed the job: the operator has
             // been told, nothing is recorded and nothing asked; he can print
             // again
};
PrintRecordStep RecordStepFor(PrintHandOff outcome);
