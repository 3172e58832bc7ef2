#pragma once
// The print system (CUPS) as the program asks it, through libcups, every
// call within a bound.
//
// Each call opens a connection of its own to the print server (the one the
// desktop names: CUPS_SERVER, the client configuration, the local socket).
// Every wait on it is bounded by `PrintSystemAnswerBoundMs`: the server's
// name is looked up beside (and abandoned past the bound), the connection
// (with an encrypted one's handshake) is made within it, a connection the
// server closed is made again within it before the next request (never by
// libcups with its own 30 s), and an answer is given up once the server has
// been silent as long. A server that asks for a password gets none at once
// (no prompt on any terminal): the call is told so. Each call runs on a
// thread of its own, so that what libcups keeps for a thread never mixes
// with the toolkit's. The call itself waits for that thread: a window keeps
// its event loop turning by running it beside (`RunBeside`,
// common/StayAlive.h).
//
// The default printer is the user's own: the one chosen with `lpoptions -d`
// (what the desktop's printer settings write; LPDEST and PRINTER too), else
// the server's default; the options saved for a queue with lpoptions go with
// every job to it.
//
// The toolkit's own print support (QPrinter, QPrinterInfo, QPrintDialog)
// asks the same server on the window's thread and waits as long as the
// server makes it; `KeepToolkitOffPrintServer` points libcups, on the thread
// that calls it, at a server that cannot exist, so the toolkit sees no
// printer there and keeps to its PDF writer, and the program's printers are
// read and used only through the calls below.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// How far the print system was reached.
enum class PrintSystemReach {
    Answered,  // the server answered
    NoServer,  // no print server there (refused, no socket, name unknown)
    NoAnswer,  // a server is there but did not answer within the bound
};

struct PrintQueue {
    QString name;         // the queue's name ("Ufficio")
    QString description;  // its description, empty when it has none
    bool accepting = true;
    bool stopped = false;  // disabled, or its printer stopped
    QString why;           // the reason of a refusing or stopped queue, in words
    // The queue's paper (its default media), mm; 0: not told.
    double paperWidthMm = 0, paperHeightMm = 0;
};

struct PrintQueues {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    std::vector<PrintQueue> queues;  // sorted by name
    QString defaultQueue;            // empty: no default
    QString reason;                  // why it was not answered
};

// The print server's queues and the user's default queue (see above).
PrintQueues ReadPrintQueues();

struct PrintJobOrder {
    QString queue;
    QString title;    // the name the job is listed under
    QByteArray pdf;   // the document, a PDF file whole
    int copies = 1;
    // The paper the pages were composed on (mm, either way round); 0: none
    // named. The job names it and asks the printer to fit the page to its
    // own paper, never to cut it.
    double paperWidthMm = 0, paperHeightMm = 0;
};

enum class PrintJobOutcome {
    Accepted,      // the server took the job (and did not stop it at once)
    NotAccepting,  // the queue does not accept jobs
    NoSuchQueue,   // the queue is not (or no longer) there
    Refused,       // refused for another reason
    Stopped,       // taken, then held, stopped, cancelled or aborted at once, or
                   // its printer stopped or reporting a problem (the job is
                   // then cancelled: it will not print later)
    NeedsPassword, // the server asked for a password (none is given)
    NoServer,      // no print server there
    NoAnswer,      // the server did not answer within the bound
};

struct PrintJobAnswer {
    PrintJobOutcome outcome = PrintJobOutcome::NoServer;
    int jobId = 0;
    QString reason;  // the print system's words in Italian (or the connection's)
};

// Hands the PDF to the queue as one job named after its title with the
// copies asked and the queue's saved options, then follows the job's state
// for about two seconds (while it is pending or processing) to tell a job
// stopped at once. An answer lost on the way back is checked before it is
// told: the user's jobs of that name are read, and a job there with its
// document is followed as any other (one without it is cancelled).
PrintJobAnswer SubmitPrintJob(const PrintJobOrder& order);

// Where a job stands after following it.
enum class PrintJobEnd {
    Completed,  // the print system says it is printed
    Failed,     // held, stopped, cancelled, aborted, or its printer stopped or
                // reporting a problem: the job is cancelled, `reason` says why
    Waiting,    // still pending or printing when the follow ended (the limit,
                // or `giveUp` set): `reason` says where it stands
    Gone,       // the server no longer knows the job (a server that keeps no
                // history of ended jobs): it may have printed
    NoServer,   // the server went away
    NoAnswer,   // the server did not answer within the bound
};
struct PrintJobFollow {
    PrintJobEnd end = PrintJobEnd::NoServer;
    QString reason;
};
// Follows the job until it ends, `limitMs` have passed or `giveUp` is set
// (checked every twentieth of a second). `standing` is called with where
// the job stands in words each time it is read, on the thread that follows
// the job (not the caller's).
PrintJobFollow FollowPrintJob(const QString& queue, int jobId, int limitMs, const std::atomic<bool>& giveUp,
                              const std::function<void(const QString&)>& standing);

// What the server says of a job, for whoever must look at one afterwards.
struct PrintJobState {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    int state = 0;  // IPP job-state: 3 pending … 9 completed
    QString name;
    int copies = 0;
    QString reasons;
    QString media;    // the paper the job names
    QString scaling;  // how the page is fitted to the printer's paper
};
PrintJobState ReadPrintJob(int jobId);

// The longest the program waits for the print server's next word.
int PrintSystemAnswerBoundMs();
// The time it follows a job's state after submitting it.
int PrintJobFollowMs();

// Points the toolkit's print support, on the calling thread, away from the
// print server (see above). Idempotent.
void KeepToolkitOffPrintServer();
