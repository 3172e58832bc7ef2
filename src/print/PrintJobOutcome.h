#pragma once
// What became of the documents a caller handed to the print system, for the
// callers that record a print (a register's final print, a final VAT
// settlement, a document's print in the window that issued it). The watch
// is made before the print (the preview included) and asked after it.
//
//   const PrintJobWatch watch;
//   ... compose, end the document, show the preview ...
//   switch (RecordStepFor(watch.outcome())) { ... }
#include "print/PrintHooks.h"

class PrintJobWatch {
public:
    PrintJobWatch();
    // Delivered when at least one document was delivered since the watch
    // was made (a printer took it, or a PDF file was written); otherwise
    // NoAnswer when the print system left one without an answer; otherwise
    // Refused when it refused one; otherwise Cancelled: nothing was handed
    // over (the printer choice cancelled, the preview closed unprinted).
    PrintHandOff outcome() const;
    bool delivered() const { return outcome() == PrintHandOff::Delivered; }

private:
    int delivered_;
    int refused_;
    int unanswered_;
};

// What a caller that records a print does after it.
enum class PrintRecordStep {
    Record,  // the print system took the job, or the PDF file was written
    Ask,     // the print system could not be asked, or nothing was handed over:
             // the caller's question for a print that reached no printer
    Skip,    // the print system refused the job: the operator has been told,
             // nothing is recorded and nothing asked; he can print again
};
PrintRecordStep RecordStepFor(PrintHandOff outcome);
