#pragma once
// The print system (CUPS) as the program asks it, through libcups, every
// call within a bound.
//
// Each call opens a connection of its own to the print server (the one the
// desktop names: CUPS_SERVER, the client configuration, the local socket),
// gives up connecting after a few seconds and gives up waiting for an answer
// once the server has been silent for as long (`PrintSystemAnswerBoundMs`),
// and runs on a thread of its own, so that what libcups keeps for a thread
// never mixes with the toolkit's. The call itself waits for that thread:
// a window keeps its event loop turning by running it beside
// (`RunBeside`, common/StayAlive.h).
//
// The toolkit's own print support (QPrinter, QPrinterInfo, QPrintDialog)
// asks the same server on the window's thread and waits as long as the
// server makes it; `KeepToolkitOffPrintServer` points libcups, on the thread
// that calls it, at a server that cannot exist, so the toolkit sees no
// printer there and keeps to its PDF writer, and the program's printers are
// read and used only through the calls below.
#include <QByteArray>
#include <QString>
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
};

struct PrintQueues {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    std::vector<PrintQueue> queues;  // sorted by name
    QString defaultQueue;            // empty: no default
    QString reason;                  // why it was not answered
};

// The print server's queues and its (or the user's) default queue.
PrintQueues ReadPrintQueues();

struct PrintJobOrder {
    QString queue;
    QString title;    // the name the job is listed under
    QByteArray pdf;   // the document, a PDF file whole
    int copies = 1;
};

enum class PrintJobOutcome {
    Accepted,      // the server took the job (and did not stop it at once)
    NotAccepting,  // the queue does not accept jobs
    NoSuchQueue,   // the queue is not (or no longer) there
    Refused,       // refused for another reason
    Stopped,       // taken, then stopped, cancelled or aborted at once
    NoServer,      // no print server there
    NoAnswer,      // the server did not answer within the bound
};

struct PrintJobAnswer {
    PrintJobOutcome outcome = PrintJobOutcome::NoServer;
    int jobId = 0;
    QString reason;  // the print system's words (or the connection's)
};

// Hands the PDF to the queue as one job named after its title with the
// copies asked, then follows the job's state for about two seconds (while it
// is pending or processing) to tell a job stopped at once.
PrintJobAnswer SubmitPrintJob(const PrintJobOrder& order);

// What the server says of a job, for whoever must look at one afterwards.
struct PrintJobState {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    int state = 0;  // IPP job-state: 3 pending … 9 completed
    QString name;
    int copies = 0;
    QString reasons;
};
PrintJobState ReadPrintJob(int jobId);

// The longest the program waits for the print server's next word.
int PrintSystemAnswerBoundMs();
// The time it follows a job's state after submitting it.
int PrintJobFollowMs();

// Points the toolkit's print support, on the calling thread, away from the
// print server (see above). Idempotent.
void KeepToolkitOffPrintServer();
