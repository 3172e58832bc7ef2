#pragma once
// The points where printing meets the operator or the machine: sending a
// document to a printer, the printer choice, the save dialog of "Crea PDF"
// and the modal preview. Each has a default; tests (and any
// caller that must not block) put their own function in its place.
#include "print/PageModel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;
class ANTEP;

struct PrintHooks {
    // Sends a composed document to a printer; nullptr: the current printer.
    // Default: the document composed as its PDF and handed to the user's
    // default queue (or the queue chosen) through libcups, the
    // print system's answer read (see SendToPrinter); the printer choice
    // when the system has no default queue or no server (there the PDF file
    // is offered). A hook that answers false notes its own outcome.
    std::function<bool(const PageDocument&, QPrinter*)> print;
    // The printer choice: true when the operator confirms; the printer is
    // then set up as chosen. Default: the choice "Stampa"
    // (print/PrinterChoice.h) over the queues read within the bound.
    std::function<bool(QPrinter&, QWidget* parent)> choosePrinter;
    // The save dialog of "Crea PDF": the chosen file name, empty when the
    // operator cancels. Default: QFileDialog titled "Salva", filter "*.pdf".
    std::function<QString(QWidget* parent)> askPdfFileName;
    // Shows the print window modally; returns when the operator is done.
    // Default: the window's exec().
    std::function<void(ANTEP&)> runModal;
    // The longest a print whose outcome is recorded waits for its jobs to
    // be printed (print/PrintJobWatch.h); 0: the program's own limit.
    int jobWaitLimitMs = 0;
};

// The hooks of the run; members left empty use the default.
PrintHooks& PrintOutputHooks();

// The calls through the hooks.
//
// SendToPrinter: true only when the print system accepted the job (and did
// not fail it within about two seconds: a printer that needs a hand fails
// nothing, print/PrintJobJudge.h) or the PDF file chosen as printer
// was written whole. A printer set up by ChoosePrinter is used as chosen:
// its queue (or PDF file), its copies and its page range (only those pages
// are composed into the job). A refusal (the queue not accepting jobs, gone,
// asking for a password, the server down, the job held or stopped at once)
// and a print system that does not
// answer within the bound are told to the operator, naming the printer and
// the print system's reason, and noted (NoteHandOff) before it returns. The
// hand-over shows "Annulla" once it lasts (a long document on a slow line):
// given up, nothing is told and it counts as cancelled.
// Every wait for the print system runs beside the window's thread (its
// event loop turns) and is bounded (platform/PrintSystem.h).
bool SendToPrinter(const PageDocument& doc, QPrinter* printer);
// The same, with nothing noted.
bool SendToPrinterUncounted(const PageDocument& doc, QPrinter* printer);

// How many documents the run has delivered: sent to a printer that accepted
// them, or written as a PDF file. A caller that must know whether its
// document really left the program compares the count before and after.
int DeliveredDocumentCount();
void NoteDocumentDelivered();

// What became of the hand-offs to the print system. A document refused (the
// queue not accepting jobs, gone, the server down) or left without an answer
// within the bound has been told to the operator already; the counts let a
// caller that records a print tell the three cases apart (compare before and
// after, as with the delivered count).
enum class PrintHandOff {
    Delivered,  // the print system took the job, or the PDF file was written
    Refused,    // the print system refused it: told, not printed
    NoAnswer,   // the print system did not answer within the bound: told
    Cancelled,  // the operator cancelled the printer choice
    Unconfirmed,  // taken, not yet printed when the operator stopped waiting
                  // (print/PrintJobWatch.h)
};
int RefusedDocumentCount();
int UnansweredDocumentCount();
void NoteHandOff(PrintHandOff outcome);
// The jobs the print system took, in the order handed over (a caller that
// records a print follows those handed over since its watch began).
// A job is known by the server that took it and its id (ids start again on
// every server, so an id alone names nobody's job); a final print's job
// also by the mark made for it, which its name carries (no other print has
// it), and by its job-uuid once the server gave it.
struct HandedJob {
    QString queue;
    int id = 0;  // 0: not yet answered
    QString title;
    QStringList printerReasonsBefore;  // what the printer showed as it was sent
    QString server;    // PrintServerIdentity() as it was sent
    qint64 sentAt = 0;  // when it was sent, this workstation's clock (seconds
                        // since 1970): told to the operator, never compared
    QString mark;  // a final print's own mark; empty: none
    QString uuid;  // job-uuid; empty: not had
};
// The name the job is listed under on its server: its title, with its mark
// where it has one ("Registro IVA vendite marzo 2024 [Z8-…]").
QString JobNameOf(const HandedJob& job);
// Whether a reading of the job `job.id` (its name and job-uuid as the
// server told them) is that job: the same job-uuid, or the name that
// carries its mark. A job with neither is never proved; no clock is
// compared.
bool IsThatJob(const HandedJob& job, const QString& name, const QString& uuid);
const std::vector<HandedJob>& JobsHandedOver();
// Follows a job the print system took until it is printed (see
// print/PrintJobWatch.h, the rules in print/PrintJobJudge.h): Delivered once
// printed; Refused when the print system failed it (told with the reason);
// Unconfirmed when still pending, held or printing (a printer that needs a
// hand) as the operator stops waiting or when it has not moved for the
// limit, never cancelled then, or no longer known to the print system
// (told);
// NoAnswer when the print system stopped answering (told).
// `stillQueued` is set when the job was left in the print system (the
// operator stopped waiting, or it did not move within the limit).
PrintHandOff FollowHandedJob(const HandedJob& job, bool* stillQueued = nullptr);
// The longest FollowHandedJob waits for a job that does not move (its
// state, its pages and the printer's message the same;
// PrintHooks::jobWaitLimitMs, else two minutes).
int PrintJobWaitLimitMs();
// The printer choice: false when the operator cancels (noted Cancelled) or
// the print system does not answer within the bound (told, noted NoAnswer).
bool ChoosePrinter(QPrinter& printer, QWidget* parent);
QString AskPdfFileName(QWidget* parent);
// Messages of the print engine go through the program's ShowMessage.
int PrintMessage(const QString& text, int style, const QString& title);

// The PDF writer counts as an installed printer, so a printer is always
// available to the program.
bool AnyPrinterInstalled();
