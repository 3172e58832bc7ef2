#include "platform/PrintSystem.h"

#include "platform/PrintSystemWords.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kAnswerBoundMs = 5000;
constexpr int kJobFollowMs = 2000;
constexpr int kJobPollMs = 150;

// A server name no machine has: a socket under a device file.
constexpr const char* kNoPrintServer = "/dev/null/no-print-server";

// Runs the libcups work on a thread of its own: libcups keeps its server,
// connection, password callback and last error per thread, and this
// thread's are fresh (the server the desktop names, whatever the caller's
// thread was pointed at).
template <class Work>
auto OnOwnThread(Work work) -> decltype(work())
{
    decltype(work()) result{};
    std::thread worker([&] { result = work(); });
    worker.join();
    return result;
}

QString LastCupsError()
{
    const char* text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text) : QString::fromUtf8(ippErrorString(cupsLastError()));
}

// The server's addresses, looked up on a thread beside within `boundMs`: a
// name service that does not answer is abandoned (the look-up ends on its
// own later and frees what it found). Null when none was found in time.
http_addrlist_t* AddressesWithin(const char* host, int port, int boundMs, bool* timedOut)
{
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        http_addrlist_t* list = nullptr;
    };
    auto lookup = std::make_shared<Lookup>();
    const std::string name = host ? host : "";
    const std::string service = std::to_string(port);
    std::thread([lookup, name, service] {
        http_addrlist_t* list = httpAddrGetList(name.c_str(), AF_UNSPEC, service.c_str());
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            httpAddrFreeList(list);
            return;
        }
        lookup->list = list;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        *timedOut = true;
        return nullptr;
    }
    return lookup->list;
}

// The password callback: none, at once, and the connection notes it asked.
const char* NoPassword(const char*, http_t*, const char*, const char*, void* asked)
{
    if (asked)
        *static_cast<bool*>(asked) = true;
    return nullptr;
}

QString SilentServer(const QString& server)
{
    return QStringLiteral("il server di stampa %1 non ha risposto entro %2 secondi").arg(server).arg(kAnswerBoundMs / 1000);
}

// One connection to the print server, every wait on it bounded.
class ServerConnection {
public:
    ServerConnection()
    {
        cupsSetPasswordCB2(NoPassword, &passwordAsked_);
        const char* server = cupsServer();
        server_ = QString::fromUtf8(server ? server : "");
        QElapsedTimer elapsed;
        elapsed.start();
        bool lookupTimedOut = false;
        http_addrlist_t* addresses = AddressesWithin(server, ippPort(), kAnswerBoundMs, &lookupTimedOut);
        if (!addresses) {
            reach_ = lookupTimedOut ? PrintSystemReach::NoAnswer : PrintSystemReach::NoServer;
            reason_ = lookupTimedOut
                          ? QStringLiteral("il nome del server di stampa %1 non è stato risolto entro %2 secondi")
                                .arg(server_)
                                .arg(kAnswerBoundMs / 1000)
                          : QStringLiteral("nessun server di stampa raggiungibile a %1 (nome sconosciuto)").arg(server_);
            return;
        }
        // Made without connecting, so that the bound on every wait is set
        // before the connection (and an encrypted one's handshake) starts.
        http_ = httpConnect2(server, ippPort(), addresses, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        httpAddrFreeList(addresses);
        if (!http_) {
            reason_ = QStringLiteral("nessun server di stampa raggiungibile a %1 (%2)").arg(server_, LastCupsError());
            return;
        }
        httpSetTimeout(http_, kAnswerBoundMs / 1000.0, &ServerConnection::GiveUp, this);
        const int left = std::max(1, int(kAnswerBoundMs - elapsed.elapsed()));
        if (!connect(left)) {
            // The reason is read before the connection is closed.
            const int error = httpError(http_);
            if (error == ETIMEDOUT || timedOut_ || elapsed.elapsed() >= kAnswerBoundMs - 50) {
                reach_ = PrintSystemReach::NoAnswer;
                reason_ = SilentServer(server_);
            } else {
                reach_ = PrintSystemReach::NoServer;
                reason_ = QStringLiteral("nessun server di stampa raggiungibile a %1 (%2)")
                              .arg(server_, error ? QString::fromLocal8Bit(std::strerror(error)) : LastCupsError());
            }
            httpClose(http_);
            http_ = nullptr;
            return;
        }
        reach_ = PrintSystemReach::Answered;
    }
    ~ServerConnection()
    {
        if (http_)
            httpClose(http_);
        cupsSetPasswordCB2(NoPassword, nullptr);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The connection for the next request: made again, within the bound,
    // when the server closed it (libcups would make it again itself, with a
    // wait of its own of 30 s). Null when that failed.
    http_t* http()
    {
        if (!http_)
            return nullptr;
        const char* connection = httpGetField(http_, HTTP_FIELD_CONNECTION);
        if (httpGetFd(http_) < 0 || (connection && !strcasecmp(connection, "close"))) {
            httpClearFields(http_);
            if (!connect(kAnswerBoundMs))
                return http_;  // the request fails at once on the closed connection
        }
        return http_;
    }
    bool open() const { return http_ != nullptr; }
    bool timedOut() const { return timedOut_; }
    bool passwordAsked() const { return passwordAsked_; }
    PrintSystemReach reach() const { return reach_; }
    QString reason() const { return reason_; }

    // After a request that got no answer: why.
    PrintSystemReach failedReach() const
    {
        return timedOut_ ? PrintSystemReach::NoAnswer : PrintSystemReach::NoServer;
    }
    QString failedReason() const
    {
        if (timedOut_)
            return SilentServer(server_);
        return LastCupsError();
    }

private:
    bool connect(int boundMs)
    {
        cancel_ = 0;
        errno = 0;
        return httpReconnect2(http_, boundMs, &cancel_) == 0;
    }

    // The wait for the server's next word has lasted the bound: give up.
    static int GiveUp(http_t*, void* self)
    {
        static_cast<ServerConnection*>(self)->timedOut_ = true;
        return 0;
    }

    http_t* http_ = nullptr;
    QString server_;
    PrintSystemReach reach_ = PrintSystemReach::NoServer;
    QString reason_;
    bool timedOut_ = false;
    bool passwordAsked_ = false;
    int cancel_ = 0;
};

QString AttributeText(ipp_attribute_t* attr)
{
    return attr ? QString::fromUtf8(ippGetString(attr, 0, nullptr)) : QString();
}

QStringList Keywords(ipp_attribute_t* attr)
{
    QStringList words;
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        words << QString::fromUtf8(ippGetString(attr, i, nullptr));
    return words;
}

QByteArray PrinterUri(const QString& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    return QByteArray(uri);
}

// What a stopped or troubled printer tells, in words; empty when it works.
QString PrinterTrouble(int state, const QStringList& reasons, const QString& message)
{
    QStringList problems;
    for (const QString& r : reasons)
        if (IsPrinterProblem(r) || (state == IPP_PSTATE_STOPPED && r == QLatin1String("paused")))
            problems << r;
    if (state != IPP_PSTATE_STOPPED && problems.isEmpty())
        return QString();
    const QString lead = state == IPP_PSTATE_STOPPED ? QStringLiteral("la stampante è ferma")
                                                      : QStringLiteral("la stampante segnala un problema");
    return PrintReasonText(lead, problems, {message});
}

// The user's default destination (lpoptions, LPDEST, PRINTER, then the
// server's default) or a named one with the options the user saved for it.
// (cupsGetDefault2 reads no lpoptions: a default set there, as the desktop's
// printer settings do, would be ignored.)
cups_dest_t* UserDestination(http_t* http, const QString& queue)
{
    // A queue the server does not answer for on this connection is looked
    // for by libcups on the network, through a connection of its own with
    // waits of its own: on this thread that one goes nowhere.
    const std::string server = cupsServer();
    cupsSetServer(kNoPrintServer);
    const QByteArray name = queue.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(http, queue.isEmpty() ? nullptr : name.constData(), nullptr);
    cupsSetServer(server.c_str());
    return dest;
}

PrintQueues ReadQueuesHere()
{
    PrintQueues out;
    ServerConnection server;
    out.reach = server.reach();
    out.reason = server.reason();
    if (!server.open())
        return out;

    static const char* const wanted[] = {"printer-name", "printer-info", "printer-is-accepting-jobs",
                                         "printer-state", "printer-state-reasons", "printer-state-message",
                                         "media-default"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(server.http(), request, "/");
    if (!response) {
        out.reach = server.failedReach();
        out.reason = server.failedReason();
        return out;
    }
    // No queue at all is an answer too ("client-error-not-found").
    PrintQueue queue;
    int state = 0;
    QStringList reasons;
    QString message;
    bool inPrinter = false;
    auto flush = [&] {
        if (inPrinter && !queue.name.isEmpty()) {
            queue.stopped = state == IPP_PSTATE_STOPPED;
            if (queue.stopped || !queue.accepting)
                queue.why = PrintReasonText(QString(), queue.stopped ? reasons : QStringList(), {message});
            out.queues.push_back(queue);
        }
        queue = PrintQueue();
        state = 0;
        reasons.clear();
        message.clear();
        inPrinter = false;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
        if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
            flush();
            continue;
        }
        const char* name = ippGetName(attr);
        if (!name) {
            flush();
            continue;
        }
        inPrinter = true;
        if (!std::strcmp(name, "printer-name"))
            queue.name = AttributeText(attr);
        else if (!std::strcmp(name, "printer-info"))
            queue.description = AttributeText(attr);
        else if (!std::strcmp(name, "printer-is-accepting-jobs"))
            queue.accepting = ippGetBoolean(attr, 0) != 0;
        else if (!std::strcmp(name, "printer-state"))
            state = ippGetInteger(attr, 0);
        else if (!std::strcmp(name, "printer-state-reasons"))
            reasons = Keywords(attr);
        else if (!std::strcmp(name, "printer-state-message"))
            message = AttributeText(attr);
        else if (!std::strcmp(name, "media-default")) {
            const QByteArray media = AttributeText(attr).toUtf8();
            if (pwg_media_t* paper = pwgMediaForPWG(media.constData())) {
                queue.paperWidthMm = paper->width / 100.0;
                queue.paperHeightMm = paper->length / 100.0;
            }
        }
    }
    flush();
    ippDelete(response);
    std::sort(out.queues.begin(), out.queues.end(),
              [](const PrintQueue& a, const PrintQueue& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });

    // The user's default (lpoptions, LPDEST, PRINTER) or the server's.
    cups_dest_t* def = UserDestination(server.http(), QString());
    if (!def && server.timedOut()) {
        out.reach = PrintSystemReach::NoAnswer;
        out.reason = server.failedReason();
        return out;
    }
    const QString name = def ? QString::fromUtf8(def->name) : QString();
    cupsFreeDests(def ? 1 : 0, def);
    for (const PrintQueue& q : out.queues)
        if (q.name == name)
            out.defaultQueue = name;
    out.reach = PrintSystemReach::Answered;
    out.reason.clear();
    return out;
}

struct JobFacts {
    PrintJobState told;
    QStringList reasons;
    QStringList messages;
};

JobFacts ReadJobOn(ServerConnection& server, int jobId)
{
    JobFacts out;
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-name", "copies", "media",
                                         "print-scaling", "job-printer-state-message", "job-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = cupsDoRequest(server.http(), request, "/");
    if (!response) {
        out.told.reach = server.failedReach();
        out.told.reasons = server.failedReason();
        return out;
    }
    out.told.reach = PrintSystemReach::Answered;
    if (ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        out.told.reasons = LastCupsError();
        ippDelete(response);
        return out;
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        out.told.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        out.told.copies = ippGetInteger(a, 0);
    out.told.name = AttributeText(ippFindAttribute(response, "job-name", IPP_TAG_ZERO));
    out.told.media = AttributeText(ippFindAttribute(response, "media", IPP_TAG_ZERO));
    out.told.scaling = AttributeText(ippFindAttribute(response, "print-scaling", IPP_TAG_ZERO));
    out.reasons = Keywords(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
    for (const char* attr : {"job-printer-state-message", "job-state-message"}) {
        const QString text = AttributeText(ippFindAttribute(response, attr, IPP_TAG_TEXT)).trimmed();
        if (!text.isEmpty() && !out.messages.contains(text))
            out.messages << text;
    }
    out.told.reasons = PrintReasonText(QString(), out.reasons, out.messages);
    ippDelete(response);
    return out;
}

struct PrinterFacts {
    bool answered = false;
    QString trouble;  // empty: the printer works
};

PrinterFacts ReadPrinterOn(ServerConnection& server, const QString& queue)
{
    PrinterFacts out;
    static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = cupsDoRequest(server.http(), request, "/");
    if (!response)
        return out;
    out.answered = true;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        int state = 0;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            state = ippGetInteger(a, 0);
        out.trouble = PrinterTrouble(state, Keywords(ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)),
                                     AttributeText(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)));
    }
    ippDelete(response);
    return out;
}

void CancelJobOn(ServerConnection& server, const QString& queue, int jobId)
{
    if (!server.timedOut() && jobId > 0)
        cupsCancelJob2(server.http(), queue.toUtf8().constData(), jobId, 0);
}

// Follows a job on the connection until it ends, the limit passes or the
// operator gives up (see FollowPrintJob).
PrintJobFollow FollowOn(ServerConnection& server, const QString& queue, int jobId, int limitMs,
                        const std::atomic<bool>* giveUp, const std::function<void(const QString&)>& standing)
{
    PrintJobFollow out;
    QElapsedTimer following;
    following.start();
    while (true) {
        const JobFacts job = ReadJobOn(server, jobId);
        if (job.told.reach != PrintSystemReach::Answered) {
            out.end = job.told.reach == PrintSystemReach::NoAnswer ? PrintJobEnd::NoAnswer : PrintJobEnd::NoServer;
            out.reason = job.told.reasons;
            return out;
        }
        const int state = job.told.state;
        if (state == IPP_JSTATE_COMPLETED) {
            out.end = PrintJobEnd::Completed;
            return out;
        }
        if (state == 0) {
            out.end = PrintJobEnd::Gone;
            out.reason = job.told.reasons;
            return out;
        }
        if (state == IPP_JSTATE_HELD || state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED ||
            state == IPP_JSTATE_ABORTED) {
            out.end = PrintJobEnd::Failed;
            out.reason = PrintReasonText(PrintJobStateWords(state), job.reasons, job.messages);
            if (state == IPP_JSTATE_HELD || state == IPP_JSTATE_STOPPED)
                CancelJobOn(server, queue, jobId);
            return out;
        }
        // Pending or printing: the printer itself may have stopped or be in
        // trouble (a disabled queue, a device that does not answer).
        const PrinterFacts printer = ReadPrinterOn(server, queue);
        if (!printer.trouble.isEmpty()) {
            out.end = PrintJobEnd::Failed;
            out.reason = printer.trouble;
            CancelJobOn(server, queue, jobId);
            return out;
        }
        out.end = PrintJobEnd::Waiting;
        out.reason = PrintReasonText(PrintJobStateWords(state), QStringList(), job.messages);
        if (standing)
            standing(out.reason);
        if (following.elapsed() >= limitMs)
            return out;
        for (int slept = 0; slept < kJobPollMs * 2; slept += 50) {
            if (giveUp && giveUp->load())
                return out;
            if (following.elapsed() >= limitMs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

PrintJobOutcome RefusalOf(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return PrintJobOutcome::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND: return PrintJobOutcome::NoSuchQueue;
    default: return PrintJobOutcome::Refused;
    }
}

// The job of this title the user has on the queue (the newest, or the one
// of `jobId` when known): its id and whether its document was received
// whole. 0 when none is there or the server did not answer.
struct FoundJob {
    int id = 0;
    bool whole = false;
};
FoundJob FindJobOn(ServerConnection& server, const QString& queue, const QString& title, int jobId)
{
    FoundJob out;
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "job-state-reasons"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = cupsDoRequest(server.http(), request, "/");
    if (!response)
        return out;
    int id = 0;
    QString name;
    int state = 0;
    QStringList reasons;
    auto take = [&] {
        if (id > 0 && name == title && (jobId <= 0 || id == jobId) && id > out.id) {
            out.id = id;
            out.whole = state != IPP_JSTATE_HELD || !reasons.contains(QStringLiteral("job-incoming"));
        }
        id = 0;
        name.clear();
        state = 0;
        reasons.clear();
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
        const char* attrName = ippGetName(attr);
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !attrName) {
            take();
            continue;
        }
        if (!std::strcmp(attrName, "job-id"))
            id = ippGetInteger(attr, 0);
        else if (!std::strcmp(attrName, "job-name"))
            name = AttributeText(attr);
        else if (!std::strcmp(attrName, "job-state"))
            state = ippGetInteger(attr, 0);
        else if (!std::strcmp(attrName, "job-state-reasons"))
            reasons = Keywords(attr);
    }
    take();
    ippDelete(response);
    return out;
}

// The options the user saved for the queue (lpoptions), without what the
// print system adds of the printer's own description.
void AddSavedOptions(http_t* http, const QString& queue, ipp_t* request)
{
    cups_dest_t* dest = UserDestination(http, queue);
    if (!dest)
        return;
    int count = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; i < dest->num_options; ++i) {
        const char* name = dest->options[i].name;
        static const char* const described[] = {"printer-", "marker-", "device-uri", "auth-info-required",
                                                "job-sheets", "media", "print-scaling", "fit-to-page", "copies"};
        bool skip = false;
        for (const char* d : described)
            skip = skip || !std::strncmp(name, d, std::strlen(d));
        if (!skip)
            count = cupsAddOption(name, dest->options[i].value, count, &options);
    }
    if (count > 0)
        cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    cupsFreeDests(1, dest);
}

// The paper the job names: the PWG name of the composed page's size.
void AddPaper(const PrintJobOrder& order, ipp_t* request)
{
    if (order.paperWidthMm <= 0 || order.paperHeightMm <= 0)
        return;
    const int w = int(std::lround(std::min(order.paperWidthMm, order.paperHeightMm) * 100));
    const int h = int(std::lround(std::max(order.paperWidthMm, order.paperHeightMm) * 100));
    if (pwg_media_t* media = pwgMediaForSize(w, h))
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, media->pwg);
    // On a printer of other paper the page is fitted to it, never cut.
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "print-scaling", nullptr, "fit");
    ippAddBoolean(request, IPP_TAG_JOB, "fit-to-page", 1);
}

PrintJobAnswer SubmitHere(const PrintJobOrder& order)
{
    PrintJobAnswer out;
    ServerConnection server;
    if (!server.open()) {
        out.outcome = server.reach() == PrintSystemReach::NoAnswer ? PrintJobOutcome::NoAnswer : PrintJobOutcome::NoServer;
        out.reason = server.reason();
        return out;
    }
    auto failed = [&](ipp_status_t status) {
        if (server.passwordAsked()) {
            out.outcome = PrintJobOutcome::NeedsPassword;
            out.reason = LastCupsError();
        } else if (server.timedOut()) {
            out.outcome = PrintJobOutcome::NoAnswer;
            out.reason = server.failedReason();
        } else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
            // The connection broke: the server went away.
            out.outcome = PrintJobOutcome::NoServer;
            out.reason = LastCupsError();
        } else {
            out.outcome = RefusalOf(status);
            out.reason = LastCupsError();
        }
        return out;
    };

    const QByteArray queue = order.queue.toUtf8();
    const QByteArray title = order.title.toUtf8();
    const QByteArray resource = "/printers/" + queue;
    const QByteArray printerUri = PrinterUri(order.queue);

    // Create-Job: the queue's word before the document goes.
    ipp_t* create = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.constData());
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    AddSavedOptions(server.http(), order.queue, create);
    if (order.copies > 1)
        ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", order.copies);
    AddPaper(order, create);
    ipp_t* created = nullptr;
    if (server.timedOut())
        ippDelete(create);
    else
        created = cupsDoRequest(server.http(), create, resource.constData());  // frees the request
    if (!created) {
        const ipp_status_t status = cupsLastError();
        // The answer may be lost with the job made: one left without its
        // document is cancelled when the server still answers.
        if (!server.timedOut() && !server.passwordAsked()) {
            ServerConnection again;
            if (again.open()) {
                const FoundJob found = FindJobOn(again, order.queue, order.title, 0);
                CancelJobOn(again, order.queue, found.id);
            }
        }
        return failed(status);
    }
    const ipp_status_t createStatus = ippGetStatusCode(created);
    ipp_attribute_t* jobAttr = ippFindAttribute(created, "job-id", IPP_TAG_INTEGER);
    const int job = jobAttr ? ippGetInteger(jobAttr, 0) : 0;
    ippDelete(created);
    if (createStatus > IPP_STATUS_OK_CONFLICTING || job <= 0)
        return failed(createStatus > IPP_STATUS_OK_CONFLICTING ? createStatus : IPP_STATUS_ERROR_INTERNAL);
    out.jobId = job;

    // Send-Document with the PDF, then the server's word on it.
    ipp_t* send = ippNewRequest(IPP_OP_SEND_DOCUMENT);
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.constData());
    ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title.constData());
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
    // The length is the whole body: the request and the document after it.
    const size_t body = ippLength(send) + size_t(order.pdf.size());
    bool sent = cupsSendRequest(server.http(), send, resource.constData(), body) == HTTP_STATUS_CONTINUE;
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype at = 0; sent && at < order.pdf.size(); at += kChunk) {
        const size_t length = size_t(std::min(kChunk, order.pdf.size() - at));
        sent = cupsWriteRequestData(server.http(), order.pdf.constData() + at, length) == HTTP_STATUS_CONTINUE;
    }
    ipp_t* answer = server.timedOut() ? nullptr : cupsGetResponse(server.http(), resource.constData());
    ippDelete(send);
    const ipp_status_t sendStatus = answer ? ippGetStatusCode(answer) : cupsLastError();
    ippDelete(answer);
    ServerConnection* following = &server;
    std::unique_ptr<ServerConnection> again;
    if (!sent || !answer || sendStatus > IPP_STATUS_OK_CONFLICTING) {
        failed(answer ? sendStatus : (cupsLastError() > IPP_STATUS_OK_CONFLICTING ? cupsLastError()
                                                                                    : IPP_STATUS_ERROR_INTERNAL));
        bool whole = false;
        if (!answer && !server.passwordAsked()) {
            // The answer is lost: the print system is asked whether the job
            // has its document (on a connection of its own, within the bound).
            again = std::make_unique<ServerConnection>();
            if (again->open()) {
                const FoundJob found = FindJobOn(*again, order.queue, order.title, job);
                whole = found.id == job && found.whole;
            }
        }
        if (!whole) {
            // A job left without its document is cancelled, when the server
            // still answers (it would wait for the document otherwise).
            if (again && again->open())
                CancelJobOn(*again, order.queue, job);
            else
                CancelJobOn(server, order.queue, job);
            return out;
        }
        following = again.get();
        out.reason.clear();
    }

    // Accepted: a job stopped at once (the device failing, the queue
    // holding it, the printer stopped) is told now, while the operator is
    // still there.
    out.outcome = PrintJobOutcome::Accepted;
    const PrintJobFollow followed = FollowOn(*following, order.queue, job, kJobFollowMs, nullptr, {});
    if (followed.end == PrintJobEnd::Failed) {
        out.outcome = PrintJobOutcome::Stopped;
        out.reason = followed.reason;
    }
    return out;
}

}  // namespace

PrintQueues ReadPrintQueues()
{
    return OnOwnThread([] { return ReadQueuesHere(); });
}

PrintJobAnswer SubmitPrintJob(const PrintJobOrder& order)
{
    return OnOwnThread([&] { return SubmitHere(order); });
}

PrintJobFollow FollowPrintJob(const QString& queue, int jobId, int limitMs, const std::atomic<bool>& giveUp,
                              const std::function<void(const QString&)>& standing)
{
    return OnOwnThread([&] {
        ServerConnection server;
        if (!server.open()) {
            PrintJobFollow out;
            out.end = server.reach() == PrintSystemReach::NoAnswer ? PrintJobEnd::NoAnswer : PrintJobEnd::NoServer;
            out.reason = server.reason();
            return out;
        }
        return FollowOn(server, queue, jobId, limitMs, &giveUp, standing);
    });
}

PrintJobState ReadPrintJob(int jobId)
{
    return OnOwnThread([&] {
        ServerConnection server;
        if (!server.open()) {
            PrintJobState out;
            out.reach = server.reach();
            out.reasons = server.reason();
            return out;
        }
        return ReadJobOn(server, jobId).told;
    });
}

int PrintSystemAnswerBoundMs()
{
    return kAnswerBoundMs;
}

int PrintJobFollowMs()
{
    return kJobFollowMs;
}

void KeepToolkitOffPrintServer()
{
    const char* now = cupsServer();
    if (!now || std::strcmp(now, kNoPrintServer) != 0)
        cupsSetServer(kNoPrintServer);
}
