#pragma once
// The print system (CUPS) as the program asks it, through libcups, every
// call within a bound.
//
// Each call opens a connection of its own to the print server (the one the
// desktop names: CUPS_SERVER, the client configuration, the local socket).
// Every call is bounded by one deadline for the whole of it
// (`PrintSystemAnswerBoundMs`: the name look-up, the connection with an
// encrypted one's handshake, the request and its whole answer, however
// slowly the server trickles it): past it, or when the caller gives it up,
// the connection is shut and the call told as a silent server. The server's
// name is looked up beside (and abandoned past the deadline), and a
// connection the server closed is made again within it before the next
// request (never by libcups with its own 30 s). A server that asks for a
// password gets none at once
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
// read and used only through the calls below. The toolkit asks the server as
// a QPrinter is made: every QPrinter is made after a call to it on its
// thread.
//
// libcups is loaded at the first of these calls, not at the program's start
// (platform/CupsLibrary.h); where it cannot be loaded, each call is told as
// one the print system did not answer, naming why.
#include <QByteArray>
#include <QString>
#include <QStringList>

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
// `giveUp` gives the call up at once.
PrintQueues ReadPrintQueues(const std::atomic<bool>* giveUp = nullptr);

struct PrintJobOrder {
    QString queue;
    QString title;    // the name the job is listed under (job-name; a final
                      // print's carries its mark, print/PendingFinalPrints.h)
    QByteArray pdf;   // the document, a PDF file whole
    int copies = 1;
    // The paper the pages were composed on (mm, either way round); 0: none
    // named. The job names it and asks the printer to fit the page to its
    // own paper, never to cut it.
    double paperWidthMm = 0, paperHeightMm = 0;
    // Called as soon as the server answered Create-Job, before the document
    // goes, with the job's id and job-uuid (empty where the server gives
    // none): the caller notes them at once. It runs on the call's own thread
    // while the caller waits.
    std::function<void(int jobId, const QString& uuid)> created;
};

enum class PrintJobOutcome {
    Accepted,      // the server took the job with its document
    NotAccepting,  // the queue does not accept jobs
    NoSuchQueue,   // the queue is not (or no longer) there
    Refused,       // refused for another reason
    NeedsPassword, // the server asked for a password (none is given)
    NoServer,      // no print server there
    NoAnswer,      // the server did not answer within the bound
    Unsure,        // the answer to Create-Job was lost and more than one job
                   // of the user could be the one made: none is cancelled,
                   // `reason` names them (or a job the caller gave up could
                   // not be cancelled)
    GivenUp,       // the caller gave the submission up (`giveUp`): the job
                   // made, if any, is cancelled
};

struct PrintJobAnswer {
    PrintJobOutcome outcome = PrintJobOutcome::NoServer;
    int jobId = 0;
    QString jobUuid;  // job-uuid, as Create-Job's answer (or the job) gives it
    // The job is proved to print nothing: none was made, or the one made was
    // cancelled and read back cancelled (a send that stopped).
    bool provedNotPrinting = false;
    QString reason;  // the print system's words in Italian (or the connection's)
    // The printer's reasons as they stood before the job was sent (what an
    // earlier job left on it).
    QStringList printerReasonsBefore;
};

// Hands the PDF to the queue as one job named after its title with the
// copies asked and the queue's saved options (those of the user's saved
// instance too). Each request has a whole-call deadline, but for the
// document's: its deadline follows the sending (a document that moves goes
// on, one that stands still for the bound is given up). `giveUp` gives it
// up at once, and the job made is cancelled. A connection broken before the
// answer is told as such, never with libcups' status of nothing. An answer lost on the way back is checked before it is told:
// the job made is read by its id (a job with its document is taken); where
// no id came back, the user's jobs of that name without a document are
// looked for (a name that carries a mark by that name alone; any other made
// since the server's own clock read before the send): one alone is
// cancelled, several are left as they are (Unsure). A send that stands
// still is cut (the connection reset, not closed cleanly, so that the server
// gets no more of it) and the job cancelled and read back cancelled
// (`provedNotPrinting`); where that cannot be proved (the line still
// stopped), Unsure: the document may still print. Once the connection has
// passed the whole document on (nothing of it waits in the connection's
// queue), the send is over: the answer is waited for within the bound, and
// a job found still receiving it (a proxy that buffered the upload passes
// it on at the line's pace) is Accepted, to be followed, never cancelled.
// Nothing is followed here: where the job goes is read with `ReadPrintJob`.
PrintJobAnswer SubmitPrintJob(const PrintJobOrder& order, const std::atomic<bool>* giveUp = nullptr);

// What the server says of a job and of its printer at one reading, as the
// print system words it (what it means for the print is the program's
// rule, print/PrintJobJudge.h).
struct PrintJobState {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    bool known = false;  // false: the server no longer knows the job
    int state = 0;       // IPP job-state: 3 pending … 9 completed
    QString name;     // job-name; empty where the server keeps it from this user
    QString uuid;     // job-uuid; empty: not told
    qint64 createdAt = 0;      // time-at-creation, the server's clock (seconds
                               // since 1970); 0: not told
    int copies = 0;
    QStringList jobReasons;    // job-state-reasons
    QStringList jobMessages;   // the job's and its printer's messages
    QString holdUntil;         // job-hold-until ("no-hold", "indefinite", …)
    int impressions = -1;      // job-impressions-completed; -1: not told
    QString media;    // the paper the job names
    QString scaling;  // how the page is fitted to the printer's paper
    int printerState = 0;          // 3 idle, 4 processing, 5 stopped; 0: not read
    QStringList printerReasons;    // printer-state-reasons
    QString printerMessage;
    QString queueHoldDefault;      // the queue's job-hold-until-default
    // Where a job the queue handed on to another CUPS server was followed
    // ("«Ufficio» del server di stampa office:631"): its state, reasons and
    // printer above are that server's. Empty: read where it was sent.
    QString forwardedTo;
    QString reasons;  // the job's reasons and messages in words, or why it
                      // was not answered
};
// With the queue named, its printer is read too; and a job the queue says
// completed is followed where the queue handed it on, when its device is
// another CUPS server (ipp, ipps, http, https to a queue "/printers/…" or
// "/classes/…" there): the desktop's own server calls a job completed once
// that server took it, even while it holds it there. The job is found there
// by its job-uuid (which the print system's ipp backend passes on), else by
// its name, and that server's word on it stands for the job's. A server
// there that cannot be read makes the reading one not answered (the job not
// proved printed); one that does not know the job, a job not known. The
// whole reading, the follow too, keeps within the call's one bound.
PrintJobState ReadPrintJob(const QString& queue, int jobId, const std::atomic<bool>* giveUp = nullptr);
PrintJobState ReadPrintJob(int jobId);
// The same on the server at `server` (an address as PrintServerAddress
// gives it; empty: the one the desktop names now).
PrintJobState ReadPrintJobAt(const QString& server, const QString& queue, int jobId,
                             const std::atomic<bool>* giveUp = nullptr);

// Cancels the job (the program's own, known by its id); false when the
// server did not take the cancellation.
bool CancelPrintJob(const QString& queue, int jobId);
bool CancelPrintJobAt(const QString& server, const QString& queue, int jobId);

// The jobs of the queue named exactly `jobName` (a final print's, which its
// mark makes its own), whatever their state (those the server still keeps
// in its history too), as the requesting user sees them. A job the list
// names without its name (a job just completed) is read by itself
// (Get-Job-Attributes); one whose name the server keeps from this user (the
// default privacy of another user's job) is counted in `hidden`. One bound
// holds for the whole call, the list and every job read by itself: past it,
// nothing is found and the call is told as a silent server (NoAnswer).
struct PrintJobsFound {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    std::vector<int> ids;
    int hidden = 0;
    QString reason;  // why it was not answered
};
PrintJobsFound FindPrintJobs(const QString& queue, const QString& jobName);
PrintJobsFound FindPrintJobsAt(const QString& server, const QString& queue, const QString& jobName);

// The print server this workstation asks (the one the calls above reach
// now): its name and port, or its socket; a server on this machine (a
// socket, "localhost") with the machine's name before it, since every
// workstation has its own. Empty where libcups cannot be loaded. No call
// reaches the server.
QString PrintServerIdentity();

// The address the calls above reach now ("office:631", a socket's path):
// what libcups is told to ask the same server again. Empty where libcups
// cannot be loaded.
QString PrintServerAddress();
// The address of this machine's own print server (the desktop's, whatever
// the program is pointed at now).
QString MachinePrintServerAddress();
// The tests' hook: another address stands for the machine's own server
// (empty: the machine's).
void SetMachinePrintServerAddress(const QString& address);

// The server a PrintServerIdentity names, as another call can reach it:
// its address, and the machine it belongs to where it is a server on the
// machine that named it (its socket, "localhost"): such a one is reached
// only from that machine. A name is only a way to reach a server: two
// names may reach one server, and one name another server later. A job
// is known by its uuid and its mark, wherever it is read.
struct PrintServerNamed {
    QString address;  // empty: none named
    QString machine;  // the host of a server on its machine; empty: the network's
};
PrintServerNamed PrintServerNamedBy(const QString& identity);

// The longest one call to the print server lasts (the connection, the
// request and its whole answer).
int PrintSystemAnswerBoundMs();
// The time a print that records nothing follows its job after submitting it.
int PrintJobFollowMs();

// Points the toolkit's print support, on the calling thread, away from the
// print server (see above). Idempotent.
void KeepToolkitOffPrintServer();
