#include "platform/PrintSystem.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kAnswerBoundMs = 5000;
constexpr int kJobFollowMs = 2000;
constexpr int kJobPollMs = 150;

// A server name no machine has: a socket under a device file.
constexpr const char* kNoPrintServer = "/dev/null/no-print-server";

// Runs the libcups work on a thread of its own: libcups keeps its server,
// connection and last error per thread, and this thread's are fresh (the
// server the desktop names, whatever the caller's thread was pointed at).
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

// One connection to the print server, every wait on it bounded.
class ServerConnection {
public:
    ServerConnection()
    {
        const char* server = cupsServer();
        server_ = QString::fromUtf8(server ? server : "");
        int cancel = 0;
        errno = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kAnswerBoundMs, &cancel);
        if (!http_) {
            const int error = errno;
            if (error == ETIMEDOUT || elapsed.elapsed() >= kAnswerBoundMs - 50) {
                reach_ = PrintSystemReach::NoAnswer;
                reason_ = QStringLiteral("il server di stampa %1 non ha risposto entro %2 secondi")
                              .arg(server_)
                              .arg(kAnswerBoundMs / 1000);
            } else {
                reach_ = PrintSystemReach::NoServer;
                reason_ = QStringLiteral("nessun server di stampa raggiungibile a %1 (%2)")
                              .arg(server_, error ? QString::fromLocal8Bit(std::strerror(error)) : LastCupsError());
            }
            return;
        }
        httpSetTimeout(http_, kAnswerBoundMs / 1000.0, &ServerConnection::GiveUp, this);
        reach_ = PrintSystemReach::Answered;
    }
    ~ServerConnection()
    {
        if (http_)
            httpClose(http_);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    http_t* http() const { return http_; }
    bool open() const { return http_ != nullptr; }
    bool timedOut() const { return timedOut_; }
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
            return QStringLiteral("il server di stampa %1 non ha risposto entro %2 secondi")
                .arg(server_)
                .arg(kAnswerBoundMs / 1000);
        return LastCupsError();
    }

private:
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
};

QString AttributeText(ipp_attribute_t* attr)
{
    return attr ? QString::fromUtf8(ippGetString(attr, 0, nullptr)) : QString();
}

QString JoinedKeywords(ipp_attribute_t* attr)
{
    QStringList words;
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        words << QString::fromUtf8(ippGetString(attr, i, nullptr));
    return words.join(QStringLiteral(", "));
}

PrintQueues ReadQueuesHere()
{
    PrintQueues out;
    ServerConnection server;
    out.reach = server.reach();
    out.reason = server.reason();
    if (!server.open())
        return out;

    static const char* const wanted[] = {"printer-name", "printer-info", "printer-is-accepting-jobs"};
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
    bool inPrinter = false;
    auto flush = [&] {
        if (inPrinter && !queue.name.isEmpty())
            out.queues.push_back(queue);
        queue = PrintQueue();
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
    }
    flush();
    ippDelete(response);
    std::sort(out.queues.begin(), out.queues.end(),
              [](const PrintQueue& a, const PrintQueue& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });

    // The user's default (LPDEST, PRINTER, lpoptions) or the server's.
    const char* def = cupsGetDefault2(server.http());
    if (!def && server.timedOut()) {
        out.reach = PrintSystemReach::NoAnswer;
        out.reason = server.failedReason();
        return out;
    }
    const QString name = def ? QString::fromUtf8(def) : QString();
    for (const PrintQueue& q : out.queues)
        if (q.name == name)
            out.defaultQueue = name;
    out.reach = PrintSystemReach::Answered;
    out.reason.clear();
    return out;
}

PrintJobState ReadJobOn(ServerConnection& server, int jobId)
{
    PrintJobState out;
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-name", "copies",
                                         "job-printer-state-message", "job-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = cupsDoRequest(server.http(), request, "/");
    if (!response) {
        out.reach = server.failedReach();
        out.reasons = server.failedReason();
        return out;
    }
    out.reach = PrintSystemReach::Answered;
    if (ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        out.reasons = LastCupsError();
        ippDelete(response);
        return out;
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        out.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        out.copies = ippGetInteger(a, 0);
    out.name = AttributeText(ippFindAttribute(response, "job-name", IPP_TAG_ZERO));
    QStringList why;
    const QString reasons = JoinedKeywords(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
    if (!reasons.isEmpty() && reasons != QLatin1String("none"))
        why << reasons;
    for (const char* attr : {"job-printer-state-message", "job-state-message"}) {
        const QString text = AttributeText(ippFindAttribute(response, attr, IPP_TAG_TEXT)).trimmed();
        if (!text.isEmpty() && !why.contains(text))
            why << text;
    }
    out.reasons = why.join(QStringLiteral("; "));
    ippDelete(response);
    return out;
}

PrintJobOutcome RefusalOf(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return PrintJobOutcome::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND: return PrintJobOutcome::NoSuchQueue;
    default: return PrintJobOutcome::Refused;
    }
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
        if (server.timedOut()) {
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
    char printerUri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, printerUri, sizeof printerUri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());

    // Create-Job: the queue's word before the document goes.
    ipp_t* create = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    if (order.copies > 1)
        ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", order.copies);
    ipp_t* created = cupsDoRequest(server.http(), create, resource.constData());
    if (!created)
        return failed(cupsLastError());
    const ipp_status_t createStatus = ippGetStatusCode(created);
    ipp_attribute_t* jobAttr = ippFindAttribute(created, "job-id", IPP_TAG_INTEGER);
    const int job = jobAttr ? ippGetInteger(jobAttr, 0) : 0;
    ippDelete(created);
    if (createStatus > IPP_STATUS_OK_CONFLICTING || job <= 0)
        return failed(createStatus > IPP_STATUS_OK_CONFLICTING ? createStatus : IPP_STATUS_ERROR_INTERNAL);
    out.jobId = job;

    // Send-Document with the PDF, then the server's word on it.
    ipp_t* send = ippNewRequest(IPP_OP_SEND_DOCUMENT);
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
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
    if (!sent || !answer || sendStatus > IPP_STATUS_OK_CONFLICTING) {
        failed(answer ? sendStatus : (cupsLastError() > IPP_STATUS_OK_CONFLICTING ? cupsLastError()
                                                                                    : IPP_STATUS_ERROR_INTERNAL));
        // A job left without its document is cancelled, when the server still
        // answers (it would wait for the document otherwise).
        if (!server.timedOut())
            cupsCancelJob2(server.http(), queue.constData(), job, 0);
        return out;
    }

    // Accepted: a job stopped at once (the device failing, the queue
    // cancelling it) is told now, while the operator is still there.
    out.outcome = PrintJobOutcome::Accepted;
    QElapsedTimer following;
    following.start();
    while (true) {
        const PrintJobState state = ReadJobOn(server, job);
        if (state.reach != PrintSystemReach::Answered)
            break;  // taken; what became of it afterwards is not known
        if (state.state == IPP_JSTATE_STOPPED || state.state == IPP_JSTATE_CANCELED ||
            state.state == IPP_JSTATE_ABORTED) {
            out.outcome = PrintJobOutcome::Stopped;
            out.reason = state.reasons;
            break;
        }
        if (state.state == IPP_JSTATE_COMPLETED || following.elapsed() >= kJobFollowMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kJobPollMs));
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
        return ReadJobOn(server, jobId);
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
