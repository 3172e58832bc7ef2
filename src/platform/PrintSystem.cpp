#include "platform/PrintSystem.h"

#include "platform/CupsLibrary.h"
#include "platform/PrintSystemWords.h"
#include "platform/OperatorWait.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSysInfo>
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

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

constexpr int kAnswerBoundMs = 5000;
constexpr int kJobFollowMs = 2000;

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

// The same, asking the server at `address` ("office:631", a socket's path)
// on that thread; empty: the one the desktop names.
template <class Work>
auto OnOwnThreadAt(const QString& address, Work work) -> decltype(work())
{
    return OnOwnThread([&] {
        if (!address.isEmpty() && CupsLibraryLoaded())
            cupsSetServer(address.toUtf8().constData());
        return work();
    });
}

// A server named so is one of the machine that names it: its socket, or
// the machine's own addresses.
bool OnItsMachine(const QString& server)
{
    return server.startsWith(QLatin1Char('/')) || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           server.startsWith(QLatin1String("localhost:"), Qt::CaseInsensitive) || server.startsWith(QLatin1String("127.")) ||
           server == QLatin1String("::1") || server.startsWith(QLatin1String("[::1]"));
}

// A status libcups' own words may be asked about: one within its enum's
// values (up to its last, 0x1002). Any other a server sends is named by
// its number.
bool KnownStatus(int status)
{
    return status >= 0 && status <= 0x1002;
}

QString LastCupsError()
{
    const char* text = cupsLastErrorString();
    if (text && *text)
        return QString::fromUtf8(text);
    const int status = CupsLastStatus();
    return KnownStatus(status) ? QString::fromUtf8(ippErrorString(static_cast<ipp_status_t>(status)))
                               : QStringLiteral("stato 0x%1 del server di stampa").arg(status, 4, 16, QLatin1Char('0'));
}

// The server's addresses, looked up on a thread beside within `boundMs`: a
// name service that does not answer is abandoned (the look-up ends on its
// own later and frees what it found). Null when none was found in time.
http_addrlist_t* AddressesWithin(const char* host, int port, int boundMs, const std::atomic<bool>* giveUp,
                                 bool* timedOut)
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!lookup->finished && std::chrono::steady_clock::now() < until && !(giveUp && giveUp->load()))
        lookup->done.wait_for(lock, std::chrono::milliseconds(20));
    if (!lookup->finished) {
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

// A document whose sending stood still for the whole bound.
QString StalledSend(const QString& server)
{
    return QStringLiteral("il server di stampa %1 non ha ricevuto altro del documento per %2 secondi")
        .arg(server)
        .arg(kAnswerBoundMs / 1000);
}

// A request left without an answer because the connection broke (the server
// closed it, or went away): libcups then tells a status of nothing ("Successo",
// strerror of no error), which is no reason.
QString BrokenConnection()
{
    return QStringLiteral("la connessione con il server di stampa si è interrotta");
}

// True when a request that got no answer failed for its connection, not for
// a refusal the server sent.
bool ConnectionBroke(int status)
{
    return status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
           status == IPP_STATUS_ERROR_INTERNAL;
}

// One connection to the print server, every call on it under a deadline for
// the whole of it: a watcher beside shuts the connection once the deadline
// has passed or the caller gave the call up, so that no wait inside libcups
// (the connection, the handshake, an answer trickled a byte at a time)
// outlasts it.
class ServerConnection {
public:
    explicit ServerConnection(const std::atomic<bool>* giveUp = nullptr, int boundMs = kAnswerBoundMs)
        : giveUp_(giveUp)
    {
        // libcups is loaded at the first call; where it cannot be, the call
        // is told as one the print system did not answer.
        QString missing;
        if (!CupsLibraryLoaded(&missing)) {
            reach_ = PrintSystemReach::NoAnswer;
            reason_ = QStringLiteral("la libreria del sistema di stampa non è disponibile (%1)").arg(missing);
            return;
        }
        cupsSetPasswordCB2(NoPassword, &passwordAsked_);
        const char* server = cupsServer();
        server_ = QString::fromUtf8(server ? server : "");
        arm(boundMs);
        watcher_ = std::thread([this] { watch(); });
        bool lookupTimedOut = false;
        http_addrlist_t* addresses = AddressesWithin(server, ippPort(), boundMs, giveUp_, &lookupTimedOut);
        if (!addresses) {
            reach_ = lookupTimedOut ? PrintSystemReach::NoAnswer : PrintSystemReach::NoServer;
            reason_ = given() ? GivenUp()
                      : lookupTimedOut
                          ? QStringLiteral("il nome del server di stampa %1 non è stato risolto entro %2 secondi")
                                .arg(server_)
                                .arg(kAnswerBoundMs / 1000)
                          : QStringLiteral("nessun server di stampa raggiungibile a %1 (nome sconosciuto)").arg(server_);
            return;
        }
        // Made without connecting, so that the bound on every wait is set
        // before the connection (and an encrypted one's handshake) starts.
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            http_ = httpConnect2(server, ippPort(), addresses, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        }
        httpAddrFreeList(addresses);
        if (!http_) {
            reason_ = QStringLiteral("nessun server di stampa raggiungibile a %1 (%2)").arg(server_, LastCupsError());
            return;
        }
        httpSetTimeout(http_, kAnswerBoundMs / 1000.0, &ServerConnection::GiveUp, this);
        if (!connect()) {
            // The reason is read before the connection is closed.
            const int error = httpError(http_);
            if (error == ETIMEDOUT || timedOut_.load()) {
                reach_ = PrintSystemReach::NoAnswer;
                reason_ = given() ? GivenUp() : SilentServer(server_);
            } else {
                reach_ = PrintSystemReach::NoServer;
                reason_ = QStringLiteral("nessun server di stampa raggiungibile a %1 (%2)")
                              .arg(server_, error ? QString::fromLocal8Bit(std::strerror(error)) : LastCupsError());
            }
            close();
            return;
        }
        reach_ = PrintSystemReach::Answered;
    }
    ~ServerConnection()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable())
            watcher_.join();
        close();
        cupsSetPasswordCB2(NoPassword, nullptr);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // A new deadline from now for the next request.
    void arm(int boundMs)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!timedOut_.load())
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    }

    // While a document is sent, the deadline follows the sending: each move
    // (more of it handed to the connection, or the server taking what waits
    // in the connection's queue) gives the bound again from then; a send
    // that stands still for the bound is given up.
    void followSending(bool on)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        sending_ = on;
        queued_ = -1;
        if (on && !timedOut_.load())
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerBoundMs);
    }
    void handed(size_t bytes) { handed_.fetch_add(static_cast<long long>(bytes)); }
    // The whole body is handed to the connection: once the connection has
    // passed it all on (nothing waits in its queue), the send is over and
    // the answer is waited for within the bound from then, never taken for
    // a send that stands still (a proxy that buffers the upload takes it
    // all at once and passes it on at the line's pace).
    void handedWhole() { handedWhole_.store(true); }
    bool tookWhole() const { return tookWhole_.load(); }

    // The connection for the next request: made again, within the
    // deadline, when the server closed it (libcups would make it again
    // itself, with a wait of its own of 30 s). Null once the deadline has
    // passed or the connection is lost: the caller must not make a request
    // then (libcups would take a connection of its own).
    http_t* http()
    {
        if (!http_ || timedOut_.load())
            return nullptr;
        const char* connection = httpGetField(http_, HTTP_FIELD_CONNECTION);
        if (httpGetFd(http_) < 0 || (connection && !strcasecmp(connection, "close"))) {
            httpClearFields(http_);
            if (!connect())
                return nullptr;
        }
        return http_;
    }
    bool open() const { return http_ != nullptr; }
    bool timedOut() const { return timedOut_.load(); }
    bool passwordAsked() const { return passwordAsked_; }
    PrintSystemReach reach() const { return reach_; }
    QString reason() const { return reason_; }

    // After a request that got no answer: why.
    PrintSystemReach failedReach() const
    {
        return timedOut_.load() ? PrintSystemReach::NoAnswer : PrintSystemReach::NoServer;
    }
    QString failedReason() const
    {
        if (timedOut_.load())
            return given() ? GivenUp() : stalled_.load() ? StalledSend(server_) : SilentServer(server_);
        if (ConnectionBroke(CupsLastStatus()))
            return BrokenConnection();
        return LastCupsError();
    }
    bool given() const { return giveUp_ && giveUp_->load(); }
    const std::atomic<bool>* giveUpFlag() const { return giveUp_; }
    // What is left of the deadline now (0 once it has passed).
    int leftMs()
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - std::chrono::steady_clock::now());
        return timedOut_.load() || left.count() <= 0 ? 0 : int(left.count());
    }
    // Given up because the document being sent stood still.
    bool stalledSend() const { return timedOut_.load() && stalled_.load(); }
    // Closes the connection now (a cut send is reset as it closes).
    void abort()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable())
            watcher_.join();
        close();
    }

    // A request made within the deadline; null when it had none in time
    // (or the connection is gone).
    ipp_t* request(ipp_t* request, const char* resource)
    {
        http_t* http = this->http();
        if (!http) {
            ippDelete(request);
            return nullptr;
        }
        return cupsDoRequest(http, request, resource);
    }

private:
    static QString GivenUp() { return QStringLiteral("attesa annullata"); }

    bool connect()
    {
        {
            // The watcher sets it under the same lock; one it set just
            // before is found below (the deadline has passed).
            const std::lock_guard<std::mutex> lock(mutex_);
            cancel_ = 0;
        }
        errno = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - std::chrono::steady_clock::now());
        if (left.count() <= 0 || timedOut_.load()) {
            timedOut_.store(true);
            return false;
        }
        return httpReconnect2(http_, int(left.count()), &cancel_) == 0;
    }

    std::chrono::steady_clock::time_point deadline()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return deadline_;
    }

    void close()
    {
        http_t* http = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            std::swap(http, http_);
        }
        if (http)
            httpClose(http);
    }

    // Beside the call: at the deadline, or once the caller gives up, the
    // connection is shut (every wait on it ends at once) and stays so.
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        long long handedBefore = 0;
        while (!ending_) {
            if (sending_ && http_ && httpGetFd(http_) >= 0) {
                // What still waits in the connection's queue for the server.
                int queued = 0;
                if (::ioctl(httpGetFd(http_), TIOCOUTQ, &queued) != 0)
                    queued = -1;
                const long long handedNow = handed_.load();
                if (handedNow != handedBefore || (queued >= 0 && queued != queued_)) {
                    handedBefore = handedNow;
                    queued_ = queued;
                    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerBoundMs);
                }
                if (handedWhole_.load() && queued == 0) {
                    sending_.store(false);
                    tookWhole_.store(true);
                    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerBoundMs);
                }
            }
            if (std::chrono::steady_clock::now() >= deadline_ || given()) {
                expire();
                cancel_ = 1;
                if (http_ && httpGetFd(http_) >= 0) {
                    // A document being sent is cut, not ended cleanly: the
                    // connection is reset as it closes, so that what still
                    // waits in it never reaches the server.
                    if (sending_.load()) {
                        const linger reset{1, 0};
                        ::setsockopt(httpGetFd(http_), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    }
                    ::shutdown(httpGetFd(http_), SHUT_RDWR);
                }
                return;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    // The wait for the server's next word: on while the deadline holds.
    static int GiveUp(http_t*, void* self)
    {
        auto* me = static_cast<ServerConnection*>(self);
        if (me->timedOut_.load() || std::chrono::steady_clock::now() >= me->deadline()) {
            me->expire();
            return 0;
        }
        return 1;
    }

    // The deadline passed (or the caller gave the call up): so it stays.
    void expire()
    {
        if (!timedOut_.load())
            stalled_.store(sending_.load() && !given());
        timedOut_.store(true);
    }

    const std::atomic<bool>* giveUp_ = nullptr;
    http_t* http_ = nullptr;
    QString server_;
    PrintSystemReach reach_ = PrintSystemReach::NoServer;
    QString reason_;
    std::atomic<bool> timedOut_{false};
    std::atomic<bool> stalled_{false};  // given up while a document was sent
    std::atomic<bool> sending_{false};  // see followSending
    int queued_ = -1;
    std::atomic<long long> handed_{0};
    std::atomic<bool> handedWhole_{false};
    std::atomic<bool> tookWhole_{false};
    bool passwordAsked_ = false;
    int cancel_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread watcher_;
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

// The user's default destination (lpoptions, LPDEST, PRINTER, then the
// server's default) or a named one with the options the user saved for it.
// (cupsGetDefault2 reads no lpoptions: a default set there, as the desktop's
// printer settings do, would be ignored.)
cups_dest_t* UserDestination(http_t* http, const QString& queue)
{
    if (!http)
        return nullptr;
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

PrintQueues ReadQueuesHere(const std::atomic<bool>* giveUp)
{
    PrintQueues out;
    // One deadline for the whole reading: the queues and the default.
    ServerConnection server(giveUp);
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
    ipp_t* response = server.request(request, "/");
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
    if (server.timedOut()) {
        cupsFreeDests(def ? 1 : 0, def);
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

// The queue on another CUPS server a queue hands its jobs to (its device
// ipp, ipps, http or https to "/printers/<queue>" or "/classes/<queue>"
// there): that server's address ("office:631") and the queue. Empty for any
// other device (a printer of its own, a file, a network printer).
struct HandedOnTo {
    QString address;
    QString queue;
    bool encrypted = false;
};

HandedOnTo HandedOnBy(const QString& deviceUri)
{
    HandedOnTo out;
    if (deviceUri.isEmpty())
        return out;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    const QByteArray uri = deviceUri.toUtf8();
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.constData(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return out;
    const QString kind = QString::fromUtf8(scheme).toLower();
    if (kind != QLatin1String("ipp") && kind != QLatin1String("ipps") && kind != QLatin1String("http") &&
        kind != QLatin1String("https"))
        return out;
    QString path = QString::fromUtf8(resource);
    QString options;
    if (const qsizetype q = path.indexOf(QLatin1Char('?')); q >= 0) {
        options = path.mid(q + 1);
        path.truncate(q);
    }
    static const QRegularExpression cupsQueue(QStringLiteral("^/(printers|classes)/([^/]+)$"));
    const QRegularExpressionMatch m = cupsQueue.match(path);
    QString name = QString::fromUtf8(host);
    if (!m.hasMatch() || name.isEmpty())
        return out;
    if (name.contains(QLatin1Char(':')) && !name.startsWith(QLatin1Char('[')))
        name = QLatin1Char('[') + name + QLatin1Char(']');
    // The ipp backend's own default port.
    out.address = name + QLatin1Char(':') + QString::number(port > 0 ? port : 631);
    out.queue = m.captured(2);
    out.encrypted = kind == QLatin1String("ipps") || kind == QLatin1String("https") ||
                    options.contains(QLatin1String("encryption=always")) ||
                    options.contains(QLatin1String("encryption=required"));
    return out;
}

// A queue handing jobs on to a queue that hands them on again: followed so
// far, never round a loop.
constexpr int kMostHandedOn = 3;

PrintJobState ReadJobOn(ServerConnection& server, const QString& queue, int jobId, int handedOn = 0);
void FollowHandedOn(ServerConnection& here, const HandedOnTo& to, PrintJobState& out, int handedOn);

PrintJobState ReadJobOn(ServerConnection& server, const QString& queue, int jobId, int handedOn)
{
    PrintJobState out;
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-name", "copies", "media",
                                         "print-scaling", "job-printer-state-message", "job-state-message",
                                         "job-hold-until", "job-impressions-completed", "time-at-creation",
                                         "job-uuid"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = server.request(request, "/");
    if (!response) {
        out.reach = server.failedReach();
        out.reasons = server.failedReason();
        return out;
    }
    out.reach = PrintSystemReach::Answered;
    if (CupsAnswerStatus(response) > IPP_STATUS_OK_CONFLICTING) {
        out.reasons = LastCupsError();
        ippDelete(response);
        return out;
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        out.state = ippGetInteger(a, 0);
    out.known = out.state != 0;
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        out.copies = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER))
        out.impressions = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "time-at-creation", IPP_TAG_INTEGER))
        out.createdAt = ippGetInteger(a, 0);
    out.name = AttributeText(ippFindAttribute(response, "job-name", IPP_TAG_ZERO));
    out.uuid = AttributeText(ippFindAttribute(response, "job-uuid", IPP_TAG_ZERO));
    out.media = AttributeText(ippFindAttribute(response, "media", IPP_TAG_ZERO));
    out.scaling = AttributeText(ippFindAttribute(response, "print-scaling", IPP_TAG_ZERO));
    out.holdUntil = AttributeText(ippFindAttribute(response, "job-hold-until", IPP_TAG_ZERO));
    out.jobReasons = Keywords(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
    for (const char* attr : {"job-printer-state-message", "job-state-message"}) {
        const QString text = AttributeText(ippFindAttribute(response, attr, IPP_TAG_TEXT)).trimmed();
        if (!text.isEmpty() && !out.jobMessages.contains(text))
            out.jobMessages << text;
    }
    out.reasons = PrintReasonText(QString(), out.jobReasons, out.jobMessages);
    ippDelete(response);
    if (queue.isEmpty() || !out.known)
        return out;

    // The printer the job is on, as it stands now, and its device.
    QString deviceUri;
    static const char* const printerWanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                                "job-hold-until-default", "device-uri"};
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof printerWanted / sizeof *printerWanted), nullptr, printerWanted);
    response = server.request(request, "/");
    if (!response) {
        out.reach = server.failedReach();
        out.reasons = server.failedReason();
        return out;
    }
    if (CupsAnswerStatus(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            out.printerState = ippGetInteger(a, 0);
        out.printerReasons = Keywords(ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD));
        out.printerMessage = AttributeText(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)).trimmed();
        out.queueHoldDefault = AttributeText(ippFindAttribute(response, "job-hold-until-default", IPP_TAG_ZERO));
        deviceUri = AttributeText(ippFindAttribute(response, "device-uri", IPP_TAG_URI));
    }
    ippDelete(response);
    // Completed here may be only "taken by the server it was handed on to":
    // that server's word decides.
    if (out.state == IPP_JSTATE_COMPLETED && handedOn < kMostHandedOn)
        if (const HandedOnTo to = HandedOnBy(deviceUri); !to.address.isEmpty())
            FollowHandedOn(server, to, out, handedOn);
    return out;
}

// The printer's reasons as they stand (empty when not answered), and the
// server's own clock then (printer-up-time, which CUPS gives as its time of
// day; 0 when not told).
QStringList PrinterReasonsOn(ServerConnection& server, const QString& queue, qint64* serverNow = nullptr)
{
    static const char* const wanted[] = {"printer-state-reasons", "printer-up-time"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = server.request(request, "/");
    QStringList reasons;
    if (response && CupsAnswerStatus(response) <= IPP_STATUS_OK_CONFLICTING) {
        reasons = Keywords(ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD));
        if (serverNow)
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-up-time", IPP_TAG_INTEGER))
                *serverNow = ippGetInteger(a, 0);
    }
    ippDelete(response);
    return reasons;
}

bool CancelJobOn(ServerConnection& server, const QString& queue, int jobId)
{
    http_t* http = server.http();
    if (!http || jobId <= 0)
        return false;
    cupsCancelJob2(http, queue.toUtf8().constData(), jobId, 0);
    return CupsLastStatus() == IPP_STATUS_OK;
}

PrintJobOutcome RefusalOf(int status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return PrintJobOutcome::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND: return PrintJobOutcome::NoSuchQueue;
    default: return PrintJobOutcome::Refused;
    }
}

// One job as the server's list (Get-Jobs) names it.
struct JobRow {
    int id = 0;
    QString name;
    bool nameTold = false;  // the list gave its name
    QString uuid;           // job-uuid; empty: not told
    int state = 0;
    QStringList reasons;
    QString owner;
    qint64 made = 0;  // time-at-creation, the server's clock
};

struct JobList {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    bool answered = false;  // the server gave its list (none at all counts)
    QString reason;
    std::vector<JobRow> rows;
};

// The queue's jobs as the server lists them, the one reading of its list:
// `which` "not-completed" or "all"; `mine` only the requesting user's.
JobList JobsOn(ServerConnection& server, const QString& queue, const char* which, bool mine)
{
    JobList out;
    static const char* const wanted[] = {"job-id",           "job-name",
                                         "job-state",        "job-state-reasons",
                                         "time-at-creation", "job-originating-user-name",
                                         "job-uuid"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (mine)
        ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t* response = server.request(request, "/");
    if (!response) {
        out.reach = server.failedReach();
        out.reason = server.failedReason();
        return out;
    }
    out.reach = PrintSystemReach::Answered;
    const int status = CupsAnswerStatus(response);
    out.answered = status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND;
    if (!out.answered)
        out.reason = LastCupsError();
    JobRow row;
    auto take = [&] {
        if (row.id > 0)
            out.rows.push_back(row);
        row = JobRow();
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); out.answered && attr; attr = ippNextAttribute(response)) {
        const char* attrName = ippGetName(attr);
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !attrName) {
            take();
            continue;
        }
        if (!std::strcmp(attrName, "job-id")) {
            row.id = ippGetInteger(attr, 0);
        } else if (!std::strcmp(attrName, "job-name")) {
            row.name = AttributeText(attr);
            row.nameTold = true;
        } else if (!std::strcmp(attrName, "job-uuid")) {
            row.uuid = AttributeText(attr);
        } else if (!std::strcmp(attrName, "job-originating-user-name")) {
            row.owner = AttributeText(attr);
        } else if (!std::strcmp(attrName, "job-state")) {
            row.state = ippGetInteger(attr, 0);
        } else if (!std::strcmp(attrName, "job-state-reasons")) {
            row.reasons = Keywords(attr);
        } else if (!std::strcmp(attrName, "time-at-creation")) {
            row.made = ippGetInteger(attr, 0);
        }
    }
    take();
    ippDelete(response);
    return out;
}

// The user's jobs on the queue named `jobName` still waiting for their
// document: the ones a Create-Job whose answer was lost may have made. A
// name that carries a mark is that print's alone; any other is taken only
// for a job made since `serverSince` (the server's own clock, read before
// the send; 0: not read, nothing taken). Those with their document, or made
// before, are someone's earlier print.
std::vector<int> JobsWithoutDocumentOn(ServerConnection& server, const QString& queue, const QString& jobName,
                                       bool marked, qint64 serverSince, bool* answered)
{
    std::vector<int> out;
    const JobList list = JobsOn(server, queue, "not-completed", true);
    *answered = list.answered;
    const QString user = QString::fromUtf8(cupsUser());
    for (const JobRow& row : list.rows)
        if (row.name == jobName && (row.owner.isEmpty() || row.owner == user) &&
            (marked || (serverSince > 0 && row.made >= serverSince)) &&
            (row.state == IPP_JSTATE_HELD || row.state == IPP_JSTATE_PENDING) &&
            row.reasons.contains(QStringLiteral("job-incoming")))
            out.push_back(row.id);
    return out;
}

// The jobs of the queue named `jobName`, every state (FindPrintJobs).
PrintJobsFound JobsNamedOn(ServerConnection& server, const QString& queue, const QString& jobName)
{
    PrintJobsFound out;
    const JobList list = JobsOn(server, queue, "all", false);
    out.reach = list.reach;
    out.reason = list.reason;
    if (!list.answered)
        return out;  // a refusal or no answer: nothing can be found there
    // The list leaves out the name of a job it keeps in its history only
    // (one just completed): such a job is read by itself, the latest first,
    // each within what is left of the one bound of the whole call: a server
    // slow to answer them gives the call up as a silent one.
    std::vector<JobRow> rows = list.rows;
    std::sort(rows.begin(), rows.end(), [](const JobRow& a, const JobRow& b) { return a.id > b.id; });
    constexpr int kMostReadAlone = 200;
    int readAlone = 0;
    for (JobRow& row : rows) {
        if (!row.nameTold && readAlone < kMostReadAlone) {
            ++readAlone;
            const PrintJobState job = ReadJobOn(server, QString(), row.id);
            if (job.reach != PrintSystemReach::Answered) {
                out.reach = job.reach;
                out.reason = job.reasons;
                out.ids.clear();
                return out;
            }
            row.name = job.name;
            row.nameTold = !job.name.isEmpty();
        }
        if (!row.nameTold)
            ++out.hidden;
        else if (row.name == jobName)
            out.ids.push_back(row.id);
    }
    return out;
}

// The job handed on to `queue` of the server on `there`: the one of its
// uuid, or (where the job told none) the one job of its name. Read with
// that queue's printer, and followed again where that queue hands it on.
PrintJobState HandedOnJobOn(ServerConnection& there, const QString& queue, const QString& uuid, const QString& name,
                            int handedOn)
{
    PrintJobState out;
    const JobList list = JobsOn(there, queue, "all", false);
    if (!list.answered) {
        // A refusal is no word on the job: not read.
        out.reach = list.reach == PrintSystemReach::Answered ? PrintSystemReach::NoServer : list.reach;
        out.reasons = list.reason;
        return out;
    }
    std::vector<JobRow> rows = list.rows;
    std::sort(rows.begin(), rows.end(), [](const JobRow& a, const JobRow& b) { return a.id > b.id; });
    constexpr int kMostReadAlone = 200;
    int readAlone = 0;
    std::vector<int> found;
    for (JobRow& row : rows) {
        // A job the list tells without what it is known by (one kept in the
        // history only) is read by itself, within the one bound.
        if (((!uuid.isEmpty() && row.uuid.isEmpty()) || (uuid.isEmpty() && !row.nameTold)) &&
            readAlone < kMostReadAlone) {
            ++readAlone;
            const PrintJobState alone = ReadJobOn(there, QString(), row.id);
            if (alone.reach != PrintSystemReach::Answered) {
                out.reach = alone.reach;
                out.reasons = alone.reasons;
                return out;
            }
            row.uuid = alone.uuid;
            row.name = alone.name;
        }
        if (!uuid.isEmpty() ? row.uuid == uuid : (!name.isEmpty() && row.name == name))
            found.push_back(row.id);
    }
    if (found.size() != 1) {
        out.reach = PrintSystemReach::Answered;
        out.reasons = QStringLiteral("il server di stampa a cui è passato non ne ha notizia");
        return out;
    }
    return ReadJobOn(there, queue, found.front(), handedOn + 1);
}

// The job `out`, completed on `here`, followed on the server its queue
// handed it to, within what is left of the call's bound: that server's word
// on it stands for the job's (see ReadPrintJob).
void FollowHandedOn(ServerConnection& here, const HandedOnTo& to, PrintJobState& out, int handedOn)
{
    const int leftMs = std::max(here.leftMs(), 1);
    const std::atomic<bool>* giveUp = here.giveUpFlag();
    const QString uuid = out.uuid;
    const QString name = out.name;
    const PrintJobState there = OnOwnThreadAt(to.address, [&] {
        if (to.encrypted)
            cupsSetEncryption(HTTP_ENCRYPTION_REQUIRED);
        ServerConnection server(giveUp, leftMs);
        if (!server.open()) {
            PrintJobState none;
            none.reach = server.reach();
            none.reasons = server.reason();
            return none;
        }
        return HandedOnJobOn(server, to.queue, uuid, name, handedOn);
    });
    const QString where = QStringLiteral("«%1» del server di stampa %2").arg(to.queue, to.address);
    if (there.reach != PrintSystemReach::Answered) {
        out.reach = there.reach;
        out.reasons = QStringLiteral("il lavoro è passato a %1, che non è stato possibile leggere: %2")
                          .arg(where, there.reasons);
        return;
    }
    // The job keeps its own name, uuid, time and options.
    out.known = there.known;
    out.state = there.state;
    out.jobReasons = there.jobReasons;
    out.jobMessages = there.jobMessages;
    out.holdUntil = there.holdUntil;
    out.impressions = there.impressions;
    out.printerState = there.printerState;
    out.printerReasons = there.printerReasons;
    out.printerMessage = there.printerMessage;
    out.queueHoldDefault = there.queueHoldDefault;
    out.forwardedTo = there.forwardedTo.isEmpty() ? where : there.forwardedTo;
    out.reasons = there.known ? there.reasons : QStringLiteral("%1 (%2)").arg(there.reasons, where);
}

// The options the user saved for the queue (lpoptions), those of the
// user's default instance when the queue is the default one ("lpoptions -d
// Grezza/fronteretro", as lp without a printer named prints), without what
// the print system adds of the printer's own description.
void AddSavedOptions(ServerConnection& server, const QString& queue, ipp_t* request)
{
    cups_dest_t* dest = UserDestination(server.http(), QString());
    if (dest && QString::fromUtf8(dest->name) != queue) {
        cupsFreeDests(1, dest);
        dest = nullptr;
    }
    if (!dest)
        dest = UserDestination(server.http(), queue);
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

PrintJobAnswer SubmitHere(const PrintJobOrder& order, const std::atomic<bool>* giveUp)
{
    PrintJobAnswer out;
    ServerConnection server(giveUp);
    if (!server.open()) {
        // Nothing was sent.
        out.outcome = server.reach() == PrintSystemReach::NoAnswer ? PrintJobOutcome::NoAnswer : PrintJobOutcome::NoServer;
        out.reason = server.reason();
        out.provedNotPrinting = true;
        return out;
    }
    // Why a request failed: `answered` when the server sent an answer with
    // `status`, else the request got none (`status` is libcups' own then).
    auto failed = [&](int status, bool answered) {
        if (server.passwordAsked()) {
            out.outcome = PrintJobOutcome::NeedsPassword;
            out.reason = LastCupsError();
        } else if (server.timedOut()) {
            out.outcome = PrintJobOutcome::NoAnswer;
            out.reason = server.failedReason();
        } else if (!answered && ConnectionBroke(status)) {
            // The connection broke: the server went away.
            out.outcome = PrintJobOutcome::NoServer;
            out.reason = BrokenConnection();
        } else if (answered && status <= IPP_STATUS_OK_CONFLICTING) {
            out.outcome = PrintJobOutcome::Refused;
            out.reason = QStringLiteral("il sistema di stampa non ha dato il numero del lavoro");
        } else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
            // The server says it cannot take the job now.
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

    // What the printer shows before the job goes: an earlier job's reasons;
    // and the server's clock then, the time a job made by this send is
    // looked for from (never this workstation's clock).
    qint64 serverBefore = 0;
    out.printerReasonsBefore = PrinterReasonsOn(server, order.queue, &serverBefore);
    const bool marked = order.created != nullptr;

    // Create-Job: the queue's word before the document goes.
    ipp_t* create = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.constData());
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    AddSavedOptions(server, order.queue, create);
    if (order.copies > 1)
        ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", order.copies);
    AddPaper(order, create);
    server.arm(kAnswerBoundMs);
    ipp_t* created = server.request(create, resource.constData());  // frees the request
    if (!created) {
        failed(CupsLastStatus(), false);
        // No document left: whatever job was made has nothing to print.
        out.provedNotPrinting = true;
        // The answer may be lost with the job made. Only a job that is the
        // program's own beyond doubt is cancelled: the user's job of this
        // name made since, still without its document; an earlier print of
        // the same title, or two that cannot be told apart, are left alone.
        // The operator's "Annulla" looks for it too, on a connection of its
        // own that the "Annulla" does not end.
        const bool gaveUp = server.given();
        if (!server.passwordAsked() && (!server.timedOut() || gaveUp)) {
            ServerConnection again(gaveUp ? nullptr : giveUp);
            bool answered = false;
            const std::vector<int> made =
                again.open() ? JobsWithoutDocumentOn(again, order.queue, order.title, marked, serverBefore, &answered)
                             : std::vector<int>();
            if (made.size() == 1) {
                CancelJobOn(again, order.queue, made.front());
            } else if (made.size() > 1) {
                QStringList ids;
                for (int id : made)
                    ids << QString::number(id);
                out.outcome = PrintJobOutcome::Unsure;
                out.reason = QStringLiteral("la risposta del sistema di stampa è andata persa e i lavori n. %1 di "
                                            "questo nome sono in coda senza documento: non sono stati annullati")
                                 .arg(ids.join(QStringLiteral(", ")));
            }
        }
        if (gaveUp && out.outcome != PrintJobOutcome::Unsure) {
            out.outcome = PrintJobOutcome::GivenUp;
            out.reason.clear();
        }
        return out;
    }
    const int createStatus = CupsAnswerStatus(created);
    ipp_attribute_t* jobAttr = ippFindAttribute(created, "job-id", IPP_TAG_INTEGER);
    const int job = jobAttr ? ippGetInteger(jobAttr, 0) : 0;
    out.jobUuid = AttributeText(ippFindAttribute(created, "job-uuid", IPP_TAG_ZERO));
    ippDelete(created);
    if (createStatus > IPP_STATUS_OK_CONFLICTING || job <= 0)
        return failed(createStatus, true);
    out.jobId = job;
    if (order.created) {
        // The caller notes the job before its document goes (its uuid read
        // from the job where Create-Job's answer leaves it out).
        if (out.jobUuid.isEmpty()) {
            server.arm(kAnswerBoundMs);
            out.jobUuid = ReadJobOn(server, QString(), job).uuid;
        }
        order.created(job, out.jobUuid);
        server.arm(kAnswerBoundMs);
    }

    // Send-Document with the PDF, then the server's word on it; the
    // deadline follows the sending (see followSending): a document that
    // moves goes on however long it takes, one that stands still for the
    // bound is given up.
    ipp_t* send = ippNewRequest(IPP_OP_SEND_DOCUMENT);
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.constData());
    ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title.constData());
    ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
    server.followSending(true);
    // The length is the whole body: the request and the document after it.
    const size_t body = ippLength(send) + size_t(order.pdf.size());
    http_t* http = server.http();
    bool sent = http && cupsSendRequest(http, send, resource.constData(), body) == HTTP_STATUS_CONTINUE;
    constexpr qsizetype kChunk = 16 * 1024;
    for (qsizetype at = 0; sent && at < order.pdf.size(); at += kChunk) {
        const size_t length = size_t(std::min(kChunk, order.pdf.size() - at));
        sent = cupsWriteRequestData(http, order.pdf.constData() + at, length) == HTTP_STATUS_CONTINUE;
        if (sent)
            server.handed(length);
    }
    if (sent)
        server.handedWhole();
    ipp_t* answer = !http || server.timedOut() ? nullptr : cupsGetResponse(http, resource.constData());
    server.followSending(false);
    ippDelete(send);
    const int sendStatus = answer ? CupsAnswerStatus(answer) : CupsLastStatus();
    ippDelete(answer);
    if (sent && answer && sendStatus <= IPP_STATUS_OK_CONFLICTING) {
        out.outcome = PrintJobOutcome::Accepted;
        out.reason.clear();
        return out;
    }
    failed(answer ? sendStatus : CupsLastStatus(), answer != nullptr);
    const bool stalled = !answer && server.stalledSend();
    if (stalled) {
        // The send stood still: the connection is reset at once (what waits
        // in it for the server is dropped, never delivered later), then the
        // job is cancelled and read back cancelled on a connection of its
        // own. Where that cannot be proved, the document may still print.
        server.abort();
        ServerConnection again;
        const bool cancelled = again.open() && CancelJobOn(again, order.queue, job);
        again.arm(kAnswerBoundMs);
        const PrintJobState state = again.open() ? ReadJobOn(again, QString(), job) : PrintJobState();
        const bool answered = state.reach == PrintSystemReach::Answered;
        if (answered && state.known && state.state == IPP_JSTATE_COMPLETED) {
            out.outcome = PrintJobOutcome::Accepted;
            out.reason.clear();
        } else if (answered && (!state.known || state.state == IPP_JSTATE_CANCELED ||
                                state.state == IPP_JSTATE_ABORTED)) {
            out.provedNotPrinting = true;
            out.reason += QStringLiteral(": il lavoro è stato annullato");
        } else {
            out.outcome = PrintJobOutcome::Unsure;
            out.reason = QStringLiteral("l'invio del documento si è fermato (%1) e non è stato possibile accertare "
                                        "che il lavoro n. %2 sia stato annullato%3: il documento potrebbe essere "
                                        "ancora stampato")
                             .arg(out.reason)
                             .arg(job)
                             .arg(cancelled ? QStringLiteral(" (annullamento chiesto, non confermato)") : QString());
        }
        return out;
    }
    if (answer || server.passwordAsked()) {
        // Refused: the job left without its document is cancelled.
        CancelJobOn(server, order.queue, job);
        return out;
    }
    if (server.given()) {
        // "Annulla" while the document was sent: the job goes, on a
        // connection of its own (within its own deadline), unless it has
        // printed already.
        ServerConnection again;
        const PrintJobState state = again.open() ? ReadJobOn(again, QString(), job) : PrintJobState();
        const bool answered = state.reach == PrintSystemReach::Answered;
        if (answered && state.known && state.state == IPP_JSTATE_COMPLETED) {
            out.outcome = PrintJobOutcome::Accepted;
            out.reason.clear();
        } else if ((answered && (!state.known || state.state >= IPP_JSTATE_CANCELED)) ||
                   (again.open() && CancelJobOn(again, order.queue, job))) {
            out.outcome = PrintJobOutcome::GivenUp;
            out.provedNotPrinting = answered && (!state.known || state.state >= IPP_JSTATE_CANCELED);
            out.reason.clear();
        } else {
            out.outcome = PrintJobOutcome::Unsure;
            out.reason = QStringLiteral("l'invio è stato annullato, ma il lavoro n. %1 non è stato tolto dalla coda")
                             .arg(job);
        }
        return out;
    }
    // The answer is lost: the job is read by its id (on a connection of its
    // own, within its own deadline). A job that has its document is taken
    // (printed already, or on its way); one still waiting for it is
    // cancelled, so that it does not wait for ever.
    // A server that cannot be asked now (gone, restarted, silent) may hold
    // the job with its document: told as one that did not answer, never as
    // a refusal.
    ServerConnection again(giveUp);
    const bool reached = again.open();
    const PrintJobState state = reached ? ReadJobOn(again, QString(), job) : PrintJobState();
    if (state.reach != PrintSystemReach::Answered) {
        if (!again.given()) {
            out.outcome = PrintJobOutcome::NoAnswer;
            if (out.reason.isEmpty())
                out.reason = reached ? state.reasons : again.reason();
        }
        return out;
    }
    if (!state.known)
        return out;
    const bool waitingForDocument =
        state.state <= IPP_JSTATE_HELD && state.jobReasons.contains(QStringLiteral("job-incoming"));
    // The connection took the whole document and something between (a
    // proxy that buffers the upload) still passes it on: the job is the
    // caller's to follow, never cancelled for a local socket quicker than
    // the line.
    if (waitingForDocument && !server.tookWhole()) {
        CancelJobOn(again, order.queue, job);
        return out;
    }
    out.outcome = PrintJobOutcome::Accepted;
    out.reason.clear();
    return out;
}

// An address libcups is given to reach a server: a socket's absolute path,
// or a host (a name, an IPv4 or a bracketed IPv6 address) and its port.
// Anything else (a name an entry anyone can write may carry) reaches none.
bool ServerAddressShape(const QString& address)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(/[\\x21-\\x7e]{1,200}|[A-Za-z0-9._-]{1,253}:[0-9]{1,5}|\\[[0-9A-Fa-f:.]{2,45}\\]:[0-9]{1,5})$"));
    return shape.match(address).hasMatch() && !address.contains(QLatin1String("/../"));
}

PrintServerNamed PrintServerNamedByShape(const QString& identity)
{
    PrintServerNamed out;
    if (identity.isEmpty())
        return out;
    // "host:/run/cups/cups.sock", "host:localhost:631": a server of the
    // machine "host"; any other ("office:631", "[fe80::1]:631") the
    // network's, by its address.
    if (const qsizetype socket = identity.indexOf(QLatin1String(":/")); socket > 0 && !identity.startsWith(QLatin1Char('['))) {
        out.address = identity.mid(socket + 1);
        out.machine = identity.left(socket);
        return out;
    }
    if (const qsizetype colon = identity.indexOf(QLatin1Char(':')); colon > 0 && !identity.startsWith(QLatin1Char('['))) {
        const QString rest = identity.mid(colon + 1);
        if (OnItsMachine(rest)) {
            out.address = rest;
            out.machine = identity.left(colon);
            return out;
        }
    }
    out.address = identity;
    return out;
}

}  // namespace

PrintQueues ReadPrintQueues(const std::atomic<bool>* giveUp)
{
    NoteWaitingStep(QStringLiteral("print system: queues read"));
    return OnOwnThread([&] { return ReadQueuesHere(giveUp); });
}

PrintJobAnswer SubmitPrintJob(const PrintJobOrder& order, const std::atomic<bool>* giveUp)
{
    NoteWaitingStep(QStringLiteral("print system: job sent"));
    return OnOwnThread([&] { return SubmitHere(order, giveUp); });
}

PrintJobState ReadPrintJob(const QString& queue, int jobId, const std::atomic<bool>* giveUp)
{
    return ReadPrintJobAt(QString(), queue, jobId, giveUp);
}

PrintJobState ReadPrintJobAt(const QString& server, const QString& queue, int jobId, const std::atomic<bool>* giveUp)
{
    NoteWaitingStep(QStringLiteral("print system: job read"));
    return OnOwnThreadAt(server, [&] {
        ServerConnection server(giveUp);
        if (!server.open()) {
            PrintJobState out;
            out.reach = server.reach();
            out.reasons = server.reason();
            return out;
        }
        return ReadJobOn(server, queue, jobId);
    });
}

PrintJobState ReadPrintJob(int jobId)
{
    return ReadPrintJob(QString(), jobId);
}

bool CancelPrintJob(const QString& queue, int jobId)
{
    return CancelPrintJobAt(QString(), queue, jobId);
}

bool CancelPrintJobAt(const QString& server, const QString& queue, int jobId)
{
    NoteWaitingStep(QStringLiteral("print system: job cancelled"));
    return OnOwnThreadAt(server, [&] {
        ServerConnection server;
        return server.open() && CancelJobOn(server, queue, jobId);
    });
}

PrintJobsFound FindPrintJobs(const QString& queue, const QString& jobName)
{
    return FindPrintJobsAt(QString(), queue, jobName);
}

PrintJobsFound FindPrintJobsAt(const QString& server, const QString& queue, const QString& jobName)
{
    NoteWaitingStep(QStringLiteral("print system: jobs found"));
    return OnOwnThreadAt(server, [&] {
        ServerConnection server;
        if (!server.open()) {
            PrintJobsFound out;
            out.reach = server.reach();
            out.reason = server.reason();
            return out;
        }
        return JobsNamedOn(server, queue, jobName);
    });
}

QString PrintServerIdentity()
{
    return OnOwnThread([] {
        if (!CupsLibraryLoaded())
            return QString();
        const char* named = cupsServer();
        const QString server = QString::fromUtf8(named ? named : "");
        const QString where = server.startsWith(QLatin1Char('/')) ? server
                                                                  : server + QLatin1Char(':') + QString::number(ippPort());
        return OnItsMachine(server) ? QSysInfo::machineHostName() + QLatin1Char(':') + where : where;
    });
}

QString PrintServerAddress()
{
    return OnOwnThread([] {
        if (!CupsLibraryLoaded())
            return QString();
        const char* named = cupsServer();
        const QString server = QString::fromUtf8(named ? named : "");
        return server.startsWith(QLatin1Char('/')) ? server : server + QLatin1Char(':') + QString::number(ippPort());
    });
}

namespace {
std::mutex& MachineServerMutex()
{
    static std::mutex mutex;
    return mutex;
}
QString& MachineServerSet()
{
    static QString set;
    return set;
}
}  // namespace

QString MachinePrintServerAddress()
{
    const std::lock_guard<std::mutex> lock(MachineServerMutex());
    // The socket the machine's CUPS daemon listens on.
    return MachineServerSet().isEmpty() ? QStringLiteral("/run/cups/cups.sock") : MachineServerSet();
}

void SetMachinePrintServerAddress(const QString& address)
{
    const std::lock_guard<std::mutex> lock(MachineServerMutex());
    MachineServerSet() = address;
}

PrintServerNamed PrintServerNamedBy(const QString& identity)
{
    PrintServerNamed out = PrintServerNamedByShape(identity);
    if (!ServerAddressShape(out.address))
        return PrintServerNamed();
    return out;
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
