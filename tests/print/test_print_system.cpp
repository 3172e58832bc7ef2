// Printing on a real print server: the test's own CUPS daemon
// (print_server.h), its queues writing each job to a file. What the program
// counts as printed is what the print system took; a server that does not
// answer never freezes the window's thread.
#include "print_fixture.h"
#include "print_server.h"
#include "unix_socket.h"
#include "event_loop_gaps.h"
#include "test_watchdog.h"
#include "active_window.h"

#include "print/JobFollowBeside.h"
#include "print/PendingFinalPrints.h"
#include "print/PageRenderer.h"
#include "print/PrintJobWaitWindow.h"
#include "print/PrintJobWatch.h"
#include "print/PrinterChoice.h"
#include "platform/PrintSystem.h"
#include "common/LockWaitWindow.h"
#include "common/RunState.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a call given up at its deadline may take past it (ms), the time the
// machine kept the test's thread from a core left out: a deadline twice as
// long does not pass.
constexpr qint64 kDeadlineRoomMs = 3000;

// A document of `pages` pages, each naming its number.
PageDocument NumberedDocument(int pages, const QString& title)
{
    PageDocument doc;
    doc.title = title;
    PrintFont font;
    font.family = QStringLiteral("Liberation Sans");
    font.pointSize = 12;
    const int f = doc.fontIndex(font);
    for (int i = 1; i <= pages; ++i) {
        Page page;
        PageTextItem text;
        text.x = 20;
        text.y = 20;
        text.font = f;
        text.text = QStringLiteral("Pagina numero %1 & «àèìòù» 12,50 €").arg(i);
        page.items.push_back(text);
        doc.pages.push_back(page);
    }
    return doc;
}

int PdfPageCount(const QByteArray& pdf, const QString& folder)
{
    const QString file = folder + QStringLiteral("/count.pdf");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(30000))
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfBytesText(const QByteArray& pdf, const QString& folder)
{
    const QString file = folder + QStringLiteral("/text.pdf");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(pdf);
    f.close();
    return PdfText(file);
}

// A look at the windows every 20 ms for as long as the answer lives: once
// `find` gives a window the look ends and `act` gets it. Held over the step
// that opens the window, so that it never gives up on the clock while the
// step may still open it (a dialog left without its answer waits for ever),
// and never outlives the step into another test.
using WindowLook = std::unique_ptr<QTimer>;

[[nodiscard]] WindowLook LookAtWindows(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    auto look = std::make_unique<QTimer>();
    look->setInterval(20);
    QTimer* timer = look.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, act] {
        QWidget* found = find();
        if (!found)
            return;
        timer->stop();
        act(found);
    });
    timer->start();
    return look;
}

// Acts on the printer choice once it is open (the first modal window that
// shows), while the answer lives: `act` gets the choice, or nothing when
// another window opened (it is then closed, so the test fails instead of
// waiting).
[[nodiscard]] WindowLook OnPrinterChoice(std::function<void(PrinterChoiceDialog*)> act)
{
    return LookAtWindows(
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            // The small window of a call to the print system that lasts (the
            // printers read on a busy machine) is not the choice: it goes.
            if (modal && modal->objectName() == QLatin1String("PrintSystemWait"))
                modal = nullptr;
            return modal;
        },
        [act](QWidget* modal) {
            auto* choice = qobject_cast<PrinterChoiceDialog*>(modal);
            act(choice);
            if (!choice)
                modal->close();
        });
}

// Puts `window` in front, as the window manager does: true once it is the
// active window.
bool InFront(QWidget& window)
{
    window.show();
    window.activateWindow();
    testsupport::SetActiveWindow(&window);
    QCoreApplication::processEvents();
    return QApplication::activeWindow() == &window;
}

// A go-between on a socket of its own in front of the print server: it
// passes every connection through, but once a request carried a PDF
// document, the server's answer to it is dropped and the connection closed
// (the answer lost on the way back).
//
// With a marker, the answer dropped is the one to the request that carries
// the marker (a job's title: its Create-Job). Trickling, it drops nothing
// and passes every answer on one byte at a time, a tenth of a second apart
// (a slow server).
class AnswerDroppingProxy {
public:
    enum class Mode { DropAfterDocument, DropAfterMarker, Trickle };
    AnswerDroppingProxy(const QString& path, const QString& server, Mode mode = Mode::DropAfterDocument,
                        const QByteArray& marker = QByteArray("%PDF-"))
        : server_(server.toStdString()), mode_(mode), marker_(mode == Mode::DropAfterDocument ? QByteArray("%PDF-") : marker),
          socket_(path.toStdString(), 8, [this](int client) { pass(client); },
                  testsupport::UnixSocketServer::Serve::OneAtATime)
    {
    }
    bool ok() const { return socket_.listening(); }
    int dropped() const { return dropped_.load(); }

private:
    void pass(int client)
    {
        testsupport::PassOnward(server_, client, [this](int from, int to) { relay(from, to); });
    }

    void relay(int client, int server)
    {
        QByteArray sent;
        bool document = false;
        char buffer[65536];
        while (!socket_.stopping()) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 100) <= 0)
                continue;
            if (both[0].revents) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0 || ::write(server, buffer, size_t(n)) != n)
                    return;
                if (!document && mode_ != Mode::Trickle) {
                    sent.append(buffer, n);
                    document = sent.contains(marker_);
                }
            }
            if (both[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                if (document) {
                    // The answer to the document: lost.
                    dropped_.fetch_add(1);
                    return;
                }
                if (mode_ == Mode::Trickle) {
                    for (ssize_t i = 0; i < n && !socket_.stopping(); ++i) {
                        if (::write(client, buffer + i, 1) != 1)
                            return;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time itself: a slow answer
                    }
                    continue;
                }
                if (::write(client, buffer, size_t(n)) != n)
                    return;
            }
        }
    }

    std::string server_;
    Mode mode_;
    QByteArray marker_;
    std::atomic<int> dropped_{0};
    testsupport::UnixSocketServer socket_;  // last: its connections end first
};

// A go-between on a socket of its own in front of the print server, as a
// slow line: what the program sends passes at `bytesPerSecond` (the answers
// at once), each connection on a thread of its own. With `stallAfter` >= 0,
// a connection that carries a document stops taking it after that many of
// its bytes (a server that stands still), until the program closes it.
// With `lineStopMs` > 0 the whole line stops there instead, every
// connection both ways, for that long, then goes on: a connection its
// program reset meanwhile passes nothing more of what it had sent.
class ThrottlingProxy {
public:
    ThrottlingProxy(const QString& path, const QString& server, qint64 bytesPerSecond, qint64 stallAfter = -1,
                    qint64 lineStopMs = 0)
        : server_(server.toStdString()), rate_(bytesPerSecond), stallAfter_(stallAfter), lineStopMs_(lineStopMs),
          clock_(StartedClock()), socket_(path.toStdString(), 8, [this](int client) { pass(client); })
    {
    }
    bool ok() const { return socket_.listening(); }
    // The bytes of documents passed on, and when the send stood still (ms
    // of the proxy's clock; -1: never).
    qint64 documentBytes() const { return documentBytes_.load(); }
    qint64 stalledAtMs() const { return stalledAt_.load(); }
    qint64 nowMs() const { return clock_.elapsed(); }

private:
    static QElapsedTimer StartedClock()
    {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }

    bool lineStopped() const
    {
        const qint64 at = stalledAt_.load();
        return lineStopMs_ > 0 && at >= 0 && clock_.elapsed() < at + lineStopMs_;
    }

    void pass(int client)
    {
        testsupport::PassOnward(server_, client, [this](int from, int to) { relay(from, to); });
    }

    void relay(int client, int server)
    {
        bool document = false;
        bool stalled = false;
        qint64 passed = 0;  // of this connection's document
        QByteArray tail;
        double budget = 0;
        QElapsedTimer refill;
        refill.start();
        char buffer[65536];
        while (!socket_.stopping()) {
            if (lineStopped()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (lineStopMs_ > 0 && stalledAt_.load() >= 0) {
                // The line is back: a connection reset meanwhile is gone,
                // with all it had not passed.
                pollfd gone{client, POLLRDHUP, 0};
                if (::poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    return;
                stalled = false;
            }
            budget = std::min(budget + double(rate_) * double(refill.restart()) / 1000.0, double(rate_) / 10.0);
            const bool take = !stalled && budget >= 1;
            pollfd both[2] = {{client, short(take ? POLLIN : 0), 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 10) <= 0)
                continue;
            if (both[0].revents & (POLLHUP | POLLERR) && !(both[0].revents & POLLIN))
                return;
            if (take && (both[0].revents & POLLIN)) {
                const ssize_t n = ::read(client, buffer, size_t(std::min<double>(budget, sizeof buffer)));
                if (n <= 0 || ::write(server, buffer, size_t(n)) != n)
                    return;
                budget -= double(n);
                if (!document) {
                    tail.append(buffer, int(n));
                    document = tail.contains("%PDF-");
                    tail = tail.right(8);
                }
                if (document) {
                    passed += n;
                    documentBytes_.fetch_add(n);
                    if (stallAfter_ >= 0 && passed >= stallAfter_ && stalledAt_.load() < 0) {
                        stalled = true;
                        stalledAt_.store(clock_.elapsed());
                    }
                }
            }
            if (both[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || ::write(client, buffer, size_t(n)) != n)
                    return;
            }
        }
    }

    std::string server_;
    qint64 rate_;
    qint64 stallAfter_;
    qint64 lineStopMs_;
    std::atomic<qint64> documentBytes_{0};
    std::atomic<qint64> stalledAt_{-1};
    QElapsedTimer clock_;
    testsupport::UnixSocketServer socket_;  // last: its connections end first
};

// A go-between that buffers the upload (an SSH-forwarded port, a buffering
// proxy): it takes all the program sends at once and passes it on at a
// slow line's rate, going on after the program has hung up; the server's
// answers come back as they come.
class BufferingProxy {
public:
    BufferingProxy(const QString& path, const QString& server, qint64 bytesPerSecond)
        : server_(server.toStdString()), rate_(bytesPerSecond),
          socket_(path.toStdString(), 8, [this](int client) { pass(client); })
    {
    }
    bool ok() const { return socket_.listening(); }
    // The most the program had handed over and the line not yet passed on.
    qint64 mostHeld() const { return mostHeld_.load(); }

private:
    void pass(int client)
    {
        testsupport::PassOnward(server_, client, [this](int from, int to) { relay(from, to); });
    }

    void relay(int client, int server)
    {
        QByteArray held;
        bool clientOpen = true;
        double budget = 0;
        QElapsedTimer refill;
        refill.start();
        char buffer[65536];
        while (!socket_.stopping()) {
            budget = std::min(budget + double(rate_) * double(refill.restart()) / 1000.0, double(rate_) / 10.0);
            if (!held.isEmpty() && budget >= 1) {
                const qsizetype n = std::min<qsizetype>(held.size(), qsizetype(budget));
                const ssize_t written = ::write(server, held.constData(), size_t(n));
                if (written <= 0)
                    return;
                held.remove(0, written);
                budget -= double(written);
            }
            pollfd both[2] = {{clientOpen ? client : -1, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 10) <= 0)
                continue;
            if (clientOpen && (both[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    clientOpen = false;  // what it sent still goes on
                } else {
                    held.append(buffer, int(n));
                    mostHeld_.store(std::max<qint64>(mostHeld_.load(), held.size()));
                }
            }
            if (both[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                if (clientOpen && ::write(client, buffer, size_t(n)) != n)
                    clientOpen = false;
            }
            if (!clientOpen && held.isEmpty() && !(both[1].revents & POLLIN))
                return;
        }
    }

    std::string server_;
    qint64 rate_;
    std::atomic<qint64> mostHeld_{0};
    testsupport::UnixSocketServer socket_;  // last: its connections end first
};

// Acts on the wait for a print's job once it shows, while the answer
// lives: `act` gets the window.
[[nodiscard]] WindowLook OnJobWait(std::function<void(QDialog*)> act)
{
    return LookAtWindows(
        [] {
            QWidget* wait = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible() &&
                    qobject_cast<QDialog*>(top))
                    wait = top;
            return wait;
        },
        [act](QWidget* wait) { act(qobject_cast<QDialog*>(wait)); });
}

// A HOME of the test's own holding the user's saved printer options
// (".cups/lpoptions", as lpoptions writes them); `enter` makes it the
// program's HOME, `leave` (or the end of the object) gives the earlier back.
class UserOptionsHome {
public:
    UserOptionsHome(const char* folder, const QByteArray& lpoptions)
        : earlier_(qgetenv("HOME")), home_(QString::fromStdString(testsupport::FreshFolder(folder)))
    {
        QDir().mkpath(home_ + QStringLiteral(".cups"));
        QFile options(home_ + QStringLiteral(".cups/lpoptions"));
        ok_ = options.open(QIODevice::WriteOnly) && options.write(lpoptions) == lpoptions.size();
    }
    ~UserOptionsHome() { leave(); }
    UserOptionsHome(const UserOptionsHome&) = delete;
    UserOptionsHome& operator=(const UserOptionsHome&) = delete;

    bool ok() const { return ok_; }
    void enter()
    {
        setenv("HOME", home_.toLocal8Bit().constData(), 1);
        entered_ = true;
    }
    void leave()
    {
        if (entered_)
            setenv("HOME", earlier_.constData(), 1);
        entered_ = false;
    }

private:
    QByteArray earlier_;
    QString home_;
    bool ok_ = false;
    bool entered_ = false;
};

class PrintSystemTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // The real hand-off and the real printer choice; the PDF file name
        // is the test's.
        PrintHooks& h = PrintOutputHooks();
        h.print = nullptr;
        h.choosePrinter = nullptr;
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        KeepToolkitOffPrintServer();
    }

    // A server with the queues named, the first the default one.
    std::unique_ptr<TestPrintServer> startServer(const QStringList& queues)
    {
        // A job followed beside the windows belonged to the server before.
        EndFollowsBeside();
        auto server = std::make_unique<TestPrintServer>("print-server");
        EXPECT_TRUE(server->ok()) << server->failure().toStdString();
        for (int i = 0; i < queues.size(); ++i)
            EXPECT_TRUE(server->addQueue(queues[i], i == 0)) << server->failure().toStdString();
        server->pointHere();
        return server;
    }

    struct Counts {
        int delivered = DeliveredDocumentCount();
        int refused = RefusedDocumentCount();
        int unanswered = UnansweredDocumentCount();
    };

    // The printer choice confirmed on `queue` with the copies and pages given.
    static bool ChooseQueue(QPrinter& printer, const QString& queue, int copies = 1, int from = 0, int to = 0)
    {
        bool seen = false;
        const WindowLook choosing = OnPrinterChoice([&](PrinterChoiceDialog* choice) {
            if (!choice)
                return;
            seen = true;
            auto* printers = choice->findChild<QComboBox*>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->findData(queue));
            choice->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(copies);
            if (from > 0) {
                choice->findChild<QSpinBox*>(QStringLiteral("fromPage"))->setValue(from);
                choice->findChild<QSpinBox*>(QStringLiteral("toPage"))->setValue(to);
            }
            choice->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        const bool chosen = ChoosePrinter(printer, nullptr);
        return chosen && seen;
    }

    QString pdfName;
};

TEST_F(PrintSystemTest, DocumentReachesTheDefaultQueueWholeWithItsTitle)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    const PageDocument doc = NumberedDocument(3, QStringLiteral("Fattura n. 12 del 14/12/2026"));
    const Counts before;

    EXPECT_TRUE(SendToPrinter(doc, nullptr));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(DeliveredDocumentCount(), before.delivered + 1);
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    const TestPrintServer::Job job = server->jobs().front();
    EXPECT_EQ(job.title, doc.title);
    EXPECT_EQ(PdfPageCount(job.pdf, server->folder()), 3);
    // The same text as the preview's "Crea PDF".
    QByteArray saved;
    ASSERT_TRUE(ComposeDocumentPdf(doc, &saved));
    const QString text = PdfBytesText(job.pdf, server->folder());
    EXPECT_EQ(text, PdfBytesText(saved, server->folder()));
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina numero 3 & «àèìòù» 12,50 €"))) << text.toStdString();

    // Untitled: the program's name.
    EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QString()), nullptr));
    ASSERT_TRUE(server->waitForJobs(2));
    EXPECT_EQ(server->jobs().back().title, QStringLiteral("Zundo 8"));
}

// A print of some 400 full pages (a busy month's register), handed to the
// default queue and written to a PDF file chosen as printer: the windows turn
// their event loop while the pages are drawn, the buttons of the window in
// front drawn disabled; the whole document arrives. Every turn of the event
// loop during the print is counted, the read of the queues before the pages
// too (on a busy machine it lasts past a tick): none shows the button
// enabled, whatever the machine's speed.
TEST_F(PrintSystemTest, ALongPrintKeepsTheWindowsAlive)
{
    // Under AddressSanitizer each page's stream is a fresh mapping of its
    // own, and on a busy machine the pages took three minutes there.
#ifdef ZUNDO_SANITIZE
    testsupport::AllowTestTime(std::chrono::minutes(8));
#else
    testsupport::AllowTestTime(std::chrono::minutes(3));
#endif
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    constexpr int kPages = 400;
    PageDocument doc = NumberedDocument(kPages, QStringLiteral("Registro IVA vendite marzo 2026"));
    for (Page& page : doc.pages)
        for (int line = 1; line <= 60; ++line) {
            PageTextItem text = std::get<PageTextItem>(page.items.front());
            text.y = 20 + line * 4;
            text.text = QStringLiteral("%1 12/03/2026 ROSSI MARIO SRL  Imponibile 1.234,50  Iva 22%  271,59").arg(line, 5);
            page.items.push_back(text);
        }
    QWidget window;
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ASSERT_TRUE(InFront(window));

    const QString pdfFile = server->folder() + QStringLiteral("/registro.pdf");
    struct Case {
        const char* name;
        bool toFile;
    } cases[] = {{"default queue", false}, {"PDF file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        if (c.toFile) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFile);
        }
        int ticks = 0, enabledTicks = 0;
        testsupport::EventLoopGaps gaps([&] {
            ++ticks;
            if (ok->isEnabled()) ++enabledTicks;
        });
        bool sent = false;
        gaps.Measure([&] { sent = SendToPrinter(doc, c.toFile ? &printer : nullptr); });
        EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                          << " ms of the " << gaps.TotalMs() << " ms of the print";
        RecordProperty(c.toFile ? "pdf_longest_gap_ms" : "queue_longest_gap_ms", int(gaps.LongestMs()));
        RecordProperty(c.toFile ? "pdf_ms" : "queue_ms", int(gaps.TotalMs()));
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(enabledTicks, 0) << "the window's button was drawn enabled during the print";
        EXPECT_TRUE(ok->isEnabled());
    }
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    EXPECT_EQ(PdfPageCount(server->jobs().front().pdf, server->folder()), kPages);
    QFile written(pdfFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(PdfPageCount(written.readAll(), server->folder()), kPages);
}

TEST_F(PrintSystemTest, ChoiceOpensOnTheDefaultAndPrintsOnlyThePagesAndCopiesChosen)
{
    // "Archivio" comes first in the list; "Ufficio" is the default.
    auto server = startServer({QStringLiteral("Ufficio"), QStringLiteral("Archivio")});
    ASSERT_TRUE(server->ok());
    QString shownFirst;
    QStringList offered;
    const WindowLook choosing = OnPrinterChoice([&](PrinterChoiceDialog* choice) {
        if (!choice)
            return;
        auto* printers = choice->findChild<QComboBox*>(QStringLiteral("printers"));
        shownFirst = printers->currentData().toString();
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        choice->reject();
    });
    QPrinter cancelled(QPrinter::HighResolution);
    EXPECT_FALSE(ChoosePrinter(cancelled, nullptr));
    EXPECT_EQ(shownFirst, QStringLiteral("Ufficio"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Archivio"), QStringLiteral("Ufficio"), PdfFileChoiceLabel()}));

    const PageDocument doc = NumberedDocument(3, QStringLiteral("Registro IVA vendite dicembre 2026"));
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(ChooseQueue(printer, QStringLiteral("Archivio"), 2, 2, 2));
    EXPECT_TRUE(SendToPrinter(doc, &printer));
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    const TestPrintServer::Job job = server->jobs().front();
    EXPECT_EQ(PdfPageCount(job.pdf, server->folder()), 1);
    const QString text = PdfBytesText(job.pdf, server->folder());
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina numero 2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Pagina numero 1")));
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.title, doc.title);
    EXPECT_TRUE(server->log().contains(QStringLiteral("Archivio"))) << server->log().toStdString();

    // A range past the document's end prints nothing, and says so.
    const Counts before;
    QPrinter beyond(QPrinter::HighResolution);
    ASSERT_TRUE(ChooseQueue(beyond, QStringLiteral("Ufficio"), 1, 5, 6));
    EXPECT_FALSE(SendToPrinter(doc, &beyond));
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("la pagina 5 non c'è"))) << messages.Last().text.toStdString();
    EXPECT_EQ(DeliveredDocumentCount(), before.delivered);
}

TEST_F(PrintSystemTest, RefusalIsToldNamingThePrinterAndCountsAsNotPrinted)
{
    struct Case {
        const char* name;
        std::function<bool(TestPrintServer&)> spoil;
        const char* told;
        const char* after;
    };
    const Case cases[] = {
        {"not accepting jobs", [](TestPrintServer& s) { return s.rejectJobs(QStringLiteral("Ufficio")); },
         "La stampante «Ufficio» non accetta lavori: ", "Il documento non è stato stampato."},
        {"deleted after the choice", [](TestPrintServer& s) { return s.removeQueue(QStringLiteral("Ufficio")); },
         "La stampante «Ufficio» non c'è nel sistema di stampa: ", "Il documento non è stato stampato."},
        {"the device failing at once", [](TestPrintServer& s) { return s.failDevice(QStringLiteral("Ufficio")); },
         "La stampante «Ufficio» ha interrotto il lavoro «Bolla n. 7»: ", "Il documento non risulta stampato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        QPrinter printer(QPrinter::HighResolution);
        ASSERT_TRUE(ChooseQueue(printer, QStringLiteral("Ufficio")));
        ASSERT_TRUE(c.spoil(*server)) << server->failure().toStdString();
        messages.Clear();
        const Counts before;

        EXPECT_FALSE(SendToPrinter(NumberedDocument(1, QStringLiteral("Bolla n. 7")), &printer));
        ASSERT_EQ(messages.Count(), 1);
        const QString told = messages.Last().text;
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_TRUE(told.endsWith(QString::fromUtf8(c.after))) << told.toStdString();
        EXPECT_EQ(RefusedDocumentCount(), before.refused + 1);
        EXPECT_EQ(DeliveredDocumentCount(), before.delivered);
        EXPECT_EQ(UnansweredDocumentCount(), before.unanswered);
        EXPECT_TRUE(server->jobs().empty());
    }
}

TEST_F(PrintSystemTest, StoppedServerLeavesTheWindowAliveAndEndsWithinTheBound)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(ChooseQueue(printer, QStringLiteral("Ufficio")));
    const int bound = PrintSystemAnswerBoundMs();
    // The window in front: its button shown disabled while the print system
    // is waited for (the queues read or the job handed over), keys and
    // clicks being dropped meanwhile.
    QWidget window;
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ASSERT_TRUE(InFront(window));

    struct Step {
        const char* name;
        std::function<bool()> run;
        const char* after;
    };
    const Step steps[] = {
        {"the print to the printer chosen", [&] { return SendToPrinter(NumberedDocument(2, QStringLiteral("Bolla n. 8")), &printer); },
         "Il documento non è stato stampato."},
        {"the print to the default printer", [&] { return SendToPrinter(NumberedDocument(1, QString()), nullptr); },
         "Il documento non è stato stampato."},
        {"the printer choice", [&] {
             QPrinter other(QPrinter::HighResolution);
             return ChoosePrinter(other, nullptr);
         },
         "Non è stato possibile leggere le stampanti."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The window is in front again, as the window manager puts it back
        // once the earlier step's wait window is gone.
        ASSERT_TRUE(InFront(window));
        messages.Clear();
        const Counts before;
        int ticks = 0, enabledTicks = 0;
        testsupport::EventLoopGaps gaps([&] {
            ++ticks;
            if (ok->isEnabled()) ++enabledTicks;
        });
        server->stop();
        bool done = true;
        gaps.Measure([&] { done = step.run(); });
        const qint64 took = gaps.TotalMs();
        server->resume();

        EXPECT_FALSE(done);
        // Given up at the bound: the room past it is the pages drawn and the
        // wait window shown, with the time the machine kept the thread
        // from a core left out (a bound twice as long fails).
        EXPECT_LT(took - gaps.ReadyWaitTotalMs(), bound + kDeadlineRoomMs)
            << took << " ms, " << gaps.ReadyWaitTotalMs() << " ms of them waiting for a core";
        RecordProperty(std::string("ms ") + step.name, int(took));
        // The window's event loop turned all along (the time the machine
        // kept the thread from a core left out).
        EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                          << " ms of the " << took << " ms";
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(enabledTicks, 0) << "the window's button was drawn enabled while the print system was waited for";
        EXPECT_TRUE(ok->isEnabled());
        ASSERT_EQ(messages.Count(), 1);
        const QString told = messages.Last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("Il sistema di stampa non risponde: "))) << told.toStdString();
        EXPECT_TRUE(told.endsWith(QString::fromUtf8(step.after))) << told.toStdString();
        EXPECT_EQ(UnansweredDocumentCount(), before.unanswered + 1);
        EXPECT_EQ(DeliveredDocumentCount(), before.delivered);
    }
    // Back: the next print goes through.
    EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Dopo")), &printer));
}

TEST_F(PrintSystemTest, NoServerOffersThePdfFile)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print-no-server"));
    setenv("CUPS_SERVER", (folder + QStringLiteral("nessuno.sock")).toLocal8Bit().constData(), 1);
    pdfName = folder + QStringLiteral("stampa.pdf");
    QStringList offered;
    QString note;
    const WindowLook choosing = OnPrinterChoice([&](PrinterChoiceDialog* choice) {
        if (!choice)
            return;
        auto* printers = choice->findChild<QComboBox*>(QStringLiteral("printers"));
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        note = choice->findChild<QLabel*>(QStringLiteral("note"))->text();
        choice->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    const Counts before;
    const PageDocument doc = NumberedDocument(2, QStringLiteral("Fattura n. 13"));
    const bool sent = SendToPrinter(doc, nullptr);
    unsetenv("CUPS_SERVER");

    EXPECT_TRUE(sent);
    EXPECT_EQ(offered, QStringList{PdfFileChoiceLabel()});
    EXPECT_TRUE(note.startsWith(QStringLiteral("Nessun sistema di stampa raggiungibile"))) << note.toStdString();
    EXPECT_EQ(DeliveredDocumentCount(), before.delivered + 1);
    EXPECT_EQ(messages.Count(), 0);
    const QString text = PdfText(pdfName);
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina numero 2"))) << text.toStdString();
}

// The user's own default printer (lpoptions, in a HOME of the test's own)
// takes a print made without the choice, with the options saved for it; the
// choice opens on it, and marks a disabled queue with its reason.
TEST_F(PrintSystemTest, UserDefaultAndItsSavedOptionsAreUsed)
{
    UserOptionsHome home("print-home", "Default Secondo sides=two-sided-long-edge\n");
    ASSERT_TRUE(home.ok());
    auto server = startServer({QStringLiteral("Ufficio"), QStringLiteral("Secondo"), QStringLiteral("Rotta")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->disableQueue(QStringLiteral("Rotta"), QStringLiteral("Carta inceppata")));
    home.enter();

    const bool sent = SendToPrinter(NumberedDocument(1, QStringLiteral("Bolla n. 10")), nullptr);
    QString opened;
    QString stopped;
    const WindowLook choosing = OnPrinterChoice([&](PrinterChoiceDialog* choice) {
        if (!choice)
            return;
        auto* printers = choice->findChild<QComboBox*>(QStringLiteral("printers"));
        opened = printers->currentData().toString();
        stopped = printers->itemText(printers->findData(QStringLiteral("Rotta")));
        choice->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    QPrinter printer(QPrinter::HighResolution);
    ChoosePrinter(printer, nullptr);
    home.leave();

    EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    const TestPrintServer::Job job = server->jobs().front();
    EXPECT_EQ(job.queue, QStringLiteral("Secondo"));
    EXPECT_TRUE(job.options.contains(QStringLiteral("sides=two-sided-long-edge"))) << job.options.toStdString();
    EXPECT_EQ(opened, QStringLiteral("Secondo"));
    EXPECT_EQ(stopped, QStringLiteral("Rotta - ferma: sospesa; Carta inceppata"));
}

// A report goes to a queue of Letter paper whole: the job names the A4 page
// it was composed on and asks the printer to fit it to its paper; the page
// itself is A4. The choice of that queue carries its Letter paper.
TEST_F(PrintSystemTest, LetterQueueGetsThePageWithItsPaperAndFitted)
{
    auto server = startServer({QStringLiteral("Lettera")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->letterPaper(QStringLiteral("Lettera"))) << server->failure().toStdString();
    EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Elenco articoli")), nullptr))
        << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    const TestPrintServer::Job job = server->jobs().front();
    EXPECT_TRUE(job.options.contains(QStringLiteral("media=iso_a4_210x297mm"))) << job.options.toStdString();
    EXPECT_TRUE(job.options.contains(QStringLiteral("print-scaling=fit"))) << job.options.toStdString();
    EXPECT_TRUE(job.options.contains(QStringLiteral("fit-to-page"))) << job.options.toStdString();
    const QString file = server->folder() + QStringLiteral("/lettera.pdf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(job.pdf);
    f.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("(A4)")));

    // What is composed to the printer's paper width (the labels) reads the
    // queue's own paper from the choice.
    QPrinter chosen(QPrinter::HighResolution);
    ASSERT_TRUE(ChooseQueue(chosen, QStringLiteral("Lettera")));
    EXPECT_NEAR(chosen.pageLayout().pageSize().size(QPageSize::Millimeter).width(), 215.9, 0.1);
}

// The call of the test below, in a program of its own started on the
// test's terminal: a child forked from the test's threads may start none of
// its own (the print system's calls start theirs; ThreadSanitizer stops such
// a child), so the test program is started anew there. It tells on its
// standard error how long the call took.
const char* const kSecretQueueChildVariable = "ZUNDO_SECRET_QUEUE_CHILD";

TEST(PrintSystemChild, SubmitsToTheSecretQueue)
{
    if (!std::getenv(kSecretQueueChildVariable))
        return;  // only as the child of PasswordQueueEndsAtOnceWithoutAPrompt
    PrintJobOrder order;
    order.queue = QStringLiteral("Segreta");
    order.title = QStringLiteral("Bolla n. 11");
    order.pdf = QByteArray("%PDF-1.4\n%%EOF\n");
    QElapsedTimer elapsed;
    elapsed.start();
    const PrintJobAnswer answer = SubmitPrintJob(order);
    std::fprintf(stderr, "\nthe call took %lld ms\n", static_cast<long long>(elapsed.elapsed()));
    std::fflush(stderr);
    std::_Exit(answer.outcome == PrintJobOutcome::NeedsPassword ? 0 : 10 + int(answer.outcome));
}

// A queue that asks for a password gets none: the print ends at once, told
// so, and nothing is asked on the terminal the program runs in (a terminal of
// the test's own, where libcups' own prompt would wait for ever).
TEST_F(PrintSystemTest, PasswordQueueEndsAtOnceWithoutAPrompt)
{
    auto server = startServer({QStringLiteral("Segreta")});
    ASSERT_TRUE(server->ok());
    if (!server->asksPasswords())
        GTEST_SKIP() << TestPrintServer::NoPasswordsReason().toStdString();
    ASSERT_TRUE(server->askPassword(QStringLiteral("Segreta"))) << server->failure().toStdString();
    const int bound = PrintSystemAnswerBoundMs();

    // The child's start, made before the fork: between the fork and the exec
    // nothing but calls safe in a child of many threads.
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=PrintSystemChild.SubmitsToTheSecretQueue";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kSecretQueueChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child's test report (its standard output) is not what it shows.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(quiet, 0);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    ::close(quiet);
    ASSERT_GE(child, 0);
    // Bounded for a prompt that would wait for ever; the program's start
    // (slow under the sanitizers) is not the call's time.
    const std::string shown = testsupport::ReadUntilClosed(terminal, std::chrono::seconds(60));
    int status = testsupport::WaitForChild(child, std::chrono::seconds(30));
    if (status == -1) {
        kill(child, SIGKILL);
        testsupport::WaitForChild(child, std::chrono::seconds(10));
    }
    close(terminal);
    const QRegularExpressionMatch took =
        QRegularExpression(QStringLiteral("the call took (\\d+) ms")).match(QString::fromStdString(shown));
    ASSERT_TRUE(took.hasMatch()) << status << "\n" << shown;
    EXPECT_LT(took.captured(1).toInt(), bound + 10000);
    RecordProperty("ms password asked", took.captured(1).toInt());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << shown;
    EXPECT_EQ(QString::fromStdString(shown).indexOf(QStringLiteral("assword")), -1) << shown;

    // In the program: told, not printed.
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(ChooseQueue(printer, QStringLiteral("Segreta")));
    messages.Clear();
    EXPECT_FALSE(SendToPrinter(NumberedDocument(1, QStringLiteral("Bolla n. 11")), &printer));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral("La stampante «Segreta» richiede una password: ")))
        << messages.Last().text.toStdString();
    EXPECT_TRUE(server->jobs().empty());
}

// The server's answer to the document is lost on the way back: the program
// asks the print system for the job before it tells anything, finds it with
// its document and follows it; one copy is printed and counted.
TEST_F(PrintSystemTest, LostAnswerIsCheckedAndTheJobFollowed)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    const QString proxyPath = server->socketBeside(QStringLiteral("proxy.sock"));
    AnswerDroppingProxy proxy(proxyPath, server->socket());
    ASSERT_TRUE(proxy.ok());
    setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
    const Counts before;
    const PrintJobWatch watch;
    const bool sent = SendToPrinter(NumberedDocument(2, QStringLiteral("Registro IVA vendite marzo 2024")), nullptr);
    const PrintHandOff outcome = watch.outcome();
    server->pointHere();

    EXPECT_EQ(proxy.dropped(), 1);
    EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(outcome, PrintHandOff::Delivered);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(DeliveredDocumentCount(), before.delivered + 1);
    ASSERT_TRUE(server->waitForJobs(1));
    EXPECT_EQ(server->jobs().size(), 1u);
}

// A server that keeps no history forgets the job once printed: a recorded
// print is then not known to be printed, told so, and its question decides.
TEST_F(PrintSystemTest, JobForgottenByTheServerLeavesItToTheQuestion)
{
    TestPrintServer server("print-server-no-history", false);
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    server.pointHere();
    const PrintJobWatch watch;
    ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA vendite aprile 2024")), nullptr))
        << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server.waitForJobs(1));
    EXPECT_EQ(watch.outcome(), PrintHandOff::Unconfirmed);
    EXPECT_EQ(RecordStepFor(watch.outcome()), PrintRecordStep::Ask);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral(
        "Il sistema di stampa non ha più notizia del lavoro «Registro IVA vendite aprile 2024» (stampante «Ufficio»): ")))
        << messages.Last().text.toStdString();
}

// A recorded print waits for the printer with a line that says where the job
// stands; "Non attendere" leaves it to the caller's question (Unconfirmed),
// and so does the limit for a job that does not move.
TEST_F(PrintSystemTest, WaitForTheJobShowsWhereItStandsAndCanBeLeft)
{
    auto server = startServer({QStringLiteral("Lenta")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->slowDevice(QStringLiteral("Lenta"), 30)) << server->failure().toStdString();
    // The limit past the device's 30 s: only "Non attendere" leaves this job
    // unconfirmed (without it the job prints and is delivered), whatever the
    // machine's speed.
    PrintOutputHooks().jobWaitLimitMs = 120000;

    QString line;
    const WindowLook waiting = OnJobWait([&](QDialog* wait) {
        QTimer::singleShot(600, wait, [&line, wait] {
            line = wait->findChild<QLabel*>(QStringLiteral("line"))->text();
            wait->findChild<QPushButton*>(QStringLiteral("stop"))->click();
        });
    });
    {
        const PrintJobWatch watch;
        ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Liquidazione IVA marzo 2024")), nullptr));
        EXPECT_EQ(watch.outcome(), PrintHandOff::Unconfirmed);
        EXPECT_EQ(RecordStepFor(watch.outcome()), PrintRecordStep::Ask);
        // Left while it prints: still in the print system.
        EXPECT_TRUE(watch.stillQueued().has_value());
    }
    EXPECT_TRUE(line.startsWith(QStringLiteral("In stampa su «Lenta»: «Liquidazione IVA marzo 2024», ")))
        << line.toStdString();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();

    // At the limit (a job that does not move) the job is left to the
    // caller's question, which names it.
    PrintOutputHooks().jobWaitLimitMs = 1500;
    const PrintJobWatch watch;
    ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA acquisti marzo 2024")), nullptr));
    EXPECT_EQ(watch.outcome(), PrintHandOff::Unconfirmed);
    ASSERT_TRUE(watch.stillQueued().has_value());
    EXPECT_EQ(watch.stillQueued()->title, QStringLiteral("Registro IVA acquisti marzo 2024"));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
}

// Waits (bounded) until `done` holds, turning the event loop.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);  // between two looks at `done`
    }
    return true;
}

// A printer that reports a supply low or warns of paper out while it
// prints is working: a report and a recorded print on it are taken and
// counted printed, nothing told; the follow window shows the reason beside.
TEST_F(PrintSystemTest, ReportsAndWarningsOfThePrinterNeverFailAJob)
{
    const struct {
        const char* keyword;
        const char* words;
    } cases[] = {
        {"toner-low-report", "toner quasi esaurito"},
        {"marker-supply-low-report", "inchiostro quasi esaurito"},
        {"media-empty-warning", "la stampante chiede carta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(server->reportingDevice(QStringLiteral("Ufficio"), QLatin1String(c.keyword), true))
            << server->failure().toStdString();
        // A report: the printer says so as it starts (during the short
        // follow, or after it, on a machine slow to start the job: then the
        // follow beside the windows sees it).
        EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Elenco clienti")), nullptr));
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(server->folder() + QStringLiteral("/out/reported-1")); }));
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();

        // A recorded print: the window shows the reason; the printer then
        // prints both.
        QString line;
        const WindowLook waiting = OnJobWait([&](QDialog* wait) {
            auto* label = wait->findChild<QLabel*>(QStringLiteral("line"));
            auto* poll = new QTimer(wait);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, [&, label, poll, srv = server.get()] {
                if (!label->text().contains(QString::fromUtf8(c.words)))
                    return;
                line = label->text();
                poll->stop();
                srv->release();
            });
            poll->start();
        });
        const PrintJobWatch watch;
        ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA vendite marzo 2024")), nullptr));
        EXPECT_EQ(watch.outcome(), PrintHandOff::Delivered);
        EXPECT_EQ(RecordStepFor(watch.outcome()), PrintRecordStep::Record);
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.words))) << line.toStdString();
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(server->waitForJobs(2)) << server->log().toStdString();
    }
}

// A printer that needs a hand (paper out, a door open, a sheet awaited in the
// manual feed, a jam, the queue paused by the administrator, the job held
// until a time by the queue or by the user's own saved options) keeps the
// job: a report is taken and nothing is told; a recorded print's follow says
// what the printer asks for and waits, the job never cancelled; once mended,
// the job prints and the print counts printed.
TEST_F(PrintSystemTest, APrinterThatNeedsAHandIsWaitedFor)
{
    std::vector<HandNeededCase> cases = HandNeededQueues();
    UserOptionsHome home("print-home-hold", "Default Ufficio job-hold-until=" + HoldingPeriodNow().toUtf8() + "\n");
    ASSERT_TRUE(home.ok());
    cases.push_back({"held until a time by the user's saved options",
                     [&home](TestPrintServer&, const QString&) {
                         home.enter();
                         return true;
                     },
                     HoldingPeriodWords(), [](TestPrintServer& s, const QString&, int job) { return s.releaseJob(job); }});
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(c.spoil(*server, QStringLiteral("Ufficio"))) << server->failure().toStdString();
        // A report: taken, nothing told.
        EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Elenco clienti")), nullptr));
        const int report = JobsHandedOver().back().id;
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();

        // A recorded print: the follow tells what the printer asks for; the
        // printer is mended once it does.
        QString line;
        int stateMeanwhile = 0;
        bool mended = false;
        const WindowLook waiting = OnJobWait([&](QDialog* wait) {
            auto* label = wait->findChild<QLabel*>(QStringLiteral("line"));
            auto* poll = new QTimer(wait);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, [&, label, poll, srv = server.get()] {
                if (!label->text().contains(c.words))
                    return;
                poll->stop();
                line = label->text();
                const int job = JobsHandedOver().back().id;
                stateMeanwhile = srv->jobState(job);
                mended = c.mend(*srv, QStringLiteral("Ufficio"), job);
            });
            poll->start();
        });
        const PrintJobWatch watch;
        ASSERT_TRUE(SendToPrinter(NumberedDocument(1, title), nullptr));
        EXPECT_EQ(watch.outcome(), PrintHandOff::Delivered);
        EXPECT_EQ(RecordStepFor(watch.outcome()), PrintRecordStep::Record);
        home.leave();
        EXPECT_TRUE(mended) << server->failure().toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("In stampa su «Ufficio»: «") + title + QStringLiteral("», ")))
            << line.toStdString();
        // Pending, held or printing: never cancelled.
        EXPECT_TRUE(stateMeanwhile >= 3 && stateMeanwhile <= 5) << stateMeanwhile;
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        // The report prints too (a job held is released at the printer).
        ASSERT_TRUE(c.mend(*server, QStringLiteral("Ufficio"), report)) << server->failure().toStdString();
        ASSERT_TRUE(server->waitForJobs(2)) << server->log().toStdString();
        EXPECT_EQ(JobFailuresWaitingBeside(), 0);
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    }
}

// A job that waits for a hand is never cancelled by the program: "Non
// attendere", or the limit for a job that does not move, leaves it to the
// caller's question (the job still in the print system), and it prints once
// the paper is in.
TEST_F(PrintSystemTest, AJobWaitingForAHandIsLeftToTheQuestion)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-empty-error"), true))
        << server->failure().toStdString();
    const struct {
        const char* name;
        bool stop;  // "Non attendere"; else the limit
    } cases[] = {{"Non attendere", true}, {"the limit", false}};
    std::vector<int> left;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        PrintOutputHooks().jobWaitLimitMs = c.stop ? 60000 : 1500;
        WindowLook waiting;
        if (c.stop)
            waiting = OnJobWait([](QDialog* wait) {
                auto* label = wait->findChild<QLabel*>(QStringLiteral("line"));
                auto* poll = new QTimer(wait);
                poll->setInterval(20);
                QObject::connect(poll, &QTimer::timeout, [wait, label, poll] {
                    if (!label->text().contains(QStringLiteral("la stampante chiede carta")))
                        return;
                    poll->stop();
                    wait->findChild<QPushButton*>(QStringLiteral("stop"))->click();
                });
                poll->start();
            });
        const PrintJobWatch watch;
        ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Liquidazione IVA marzo 2024")), nullptr));
        EXPECT_EQ(watch.outcome(), PrintHandOff::Unconfirmed);
        EXPECT_EQ(RecordStepFor(watch.outcome()), PrintRecordStep::Ask);
        ASSERT_TRUE(watch.stillQueued().has_value());
        left.push_back(watch.stillQueued()->id);
        const int state = server->jobState(left.back());
        EXPECT_TRUE(state == 3 || state == 5) << state;
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    }
    server->release();
    ASSERT_TRUE(server->waitForJobs(2)) << server->log().toStdString();
    for (int id : left)
        EXPECT_TRUE(WaitUntil([&] { return server->jobState(id) == 9; })) << server->jobState(id);
}

// A report's job still printing when the short follow ends is followed
// beside the windows: aborted by the printer afterwards (paper out warned,
// then nothing printed) it is told naming the document, the printer and the
// reason; completed, nothing more is said. Failed while a watch lives or
// while the window's thread waits for another workstation, the word waits
// for their end (a message opened inside the wait would hold it).
TEST_F(PrintSystemTest, AReportAbortedAfterTheShortFollowIsTold)
{
    SetJobFollowBesideEveryMs(100);
    const auto everyAgain = qScopeGuard([] { SetJobFollowBesideEveryMs(0); });
    const struct {
        const char* name;
        bool fails;
        bool watched;  // printed under a watch never asked (a run not final)
        bool waiting = false;  // failed while a wait for another workstation runs
    } cases[] = {
        {"aborted at the end", true, false},
        {"completed", false, false},
        {"aborted at the end, a watch never asked", true, true},
        {"aborted at the end during a wait for another workstation", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(c.fails ? server->failingAtTheEnd(QStringLiteral("Ufficio"))
                            : server->reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-empty-warning"), true))
            << server->failure().toStdString();
        {
            std::optional<PrintJobWatch> watch;
            if (c.watched)
                watch.emplace();
            EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Elenco clienti")), nullptr));
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
            // The device started (on a machine slow to start the job, after
            // the short follow).
            ASSERT_TRUE(WaitUntil([&] { return QFile::exists(server->folder() + QStringLiteral("/out/reported-1")); }));
            EXPECT_EQ(JobsFollowedBeside(), 1);
            // No window waits for it.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            if (c.watched) {
                // Failed while the watch lives: kept until it is gone.
                server->release();
                ASSERT_TRUE(WaitUntil([] { return JobFailuresWaitingBeside() == 1; }));
                EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
                EXPECT_EQ(JobsFollowedBeside(), 1);
            }
            if (c.waiting) {
                // The wait turns the event loop, as the engine's between its
                // tries: the failure is found meanwhile and kept.
                server->release();
                QElapsedTimer waited;
                waited.start();
                while (JobFailuresWaitingBeside() != 1 && waited.elapsed() < 30000) {
                    LockWaitTick(int(waited.elapsed()));
                    QThread::msleep(10);  // the engine's pause between two tries
                }
                EXPECT_EQ(JobFailuresWaitingBeside(), 1);
                EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
                LockWaitEnded();
            }
        }

        server->release();
        ASSERT_TRUE(WaitUntil([] { return JobsFollowedBeside() == 0; }));
        if (c.fails) {
            ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
            const QString told = messages.Last().text;
            EXPECT_TRUE(told.startsWith(QStringLiteral("La stampante «Ufficio» ha interrotto il lavoro «Elenco clienti»: ")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("carta esaurita"))) << told.toStdString();
            EXPECT_TRUE(told.endsWith(QStringLiteral("Il documento non è stato stampato."))) << told.toStdString();
            EXPECT_EQ(server->jobState(1), 8);
            EXPECT_TRUE(server->jobs().empty());
        } else {
            EXPECT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
            EXPECT_EQ(server->jobState(1), 9);
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// The jam an earlier job left on the queue (mended since, cleared by the
// next job's device a moment after it starts) fails no later job.
TEST_F(PrintSystemTest, AJamTheEarlierJobLeftFailsNoLaterJob)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->jamLeftByTheFirstJob(QStringLiteral("Ufficio"))) << server->failure().toStdString();
    // The earlier job is another program's (lp): the program's own would be
    // failed by the jam if it looked while the jam came up, which only the
    // machine's speed decides.
    QByteArray pdf;
    ASSERT_TRUE(ComposeDocumentPdf(NumberedDocument(1, QStringLiteral("Elenco clienti")), &pdf));
    const QString file = server->folder() + QStringLiteral("/earlier.pdf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    ASSERT_TRUE(server->printWithLp(QStringLiteral("Ufficio"), QStringLiteral("Elenco clienti"), file))
        << server->failure().toStdString();
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return server->jobState(1) == 9; }));
    const PrintJobState after = ReadPrintJob(QStringLiteral("Ufficio"), 1);
    EXPECT_TRUE(after.printerReasons.contains(QStringLiteral("media-jam-error")))
        << after.printerReasons.join(QLatin1Char(' ')).toStdString();

    messages.Clear();
    for (const char* title : {"Elenco articoli", "Registro IVA acquisti marzo 2024"}) {
        const PrintJobWatch watch;
        EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QLatin1String(title)), nullptr)) << title;
        EXPECT_EQ(watch.outcome(), PrintHandOff::Delivered) << title;
    }
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(server->waitForJobs(3));
}

// A queue that holds every job until it is released at the printer: the
// report is taken, the recorded print followed as a pending job ("in attesa
// di rilascio alla stampante") and counted printed once released.
TEST_F(PrintSystemTest, AQueueHoldingEveryJobIsFollowedUntilReleased)
{
    auto server = startServer({QStringLiteral("Rilascio")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->holdEveryJob(QStringLiteral("Rilascio"))) << server->failure().toStdString();
    EXPECT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Elenco clienti")), nullptr));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server->releaseJob(1)) << server->failure().toStdString();
    ASSERT_TRUE(server->waitForJobs(1));

    QString line;
    const WindowLook waiting = OnJobWait([&](QDialog* wait) {
        auto* label = wait->findChild<QLabel*>(QStringLiteral("line"));
        auto* poll = new QTimer(wait);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, label, poll, srv = server.get()] {
            if (!label->text().contains(QStringLiteral("in attesa di rilascio alla stampante")))
                return;
            line = label->text();
            poll->stop();
            srv->releaseJob(JobsHandedOver().back().id);
        });
        poll->start();
    });
    const PrintJobWatch watch;
    ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA vendite maggio 2024")), nullptr));
    EXPECT_EQ(watch.outcome(), PrintHandOff::Delivered);
    EXPECT_EQ(line, QStringLiteral("In stampa su «Rilascio»: «Registro IVA vendite maggio 2024», in attesa di "
                                   "rilascio alla stampante"));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(server->waitForJobs(2));
}

// A desktop's queue that hands its jobs on to the office's server: the
// desktop's own server calls the job completed as soon as the office's took
// it, held there or not. The job is followed on the office's server, where
// its word decides: held, the follow waits and says where; released there,
// printed; cancelled there, not printed; that server gone, not proved
// printed. Never recorded before its paper can have come out.
TEST_F(PrintSystemTest, AJobHandedOnToAnotherServerIsFollowedThere)
{
    const struct {
        const char* name;
        std::function<bool(TestPrintServer& office)> act;  // on the job held there (the office's job 1)
        PrintHandOff outcome;
        size_t printed;    // the jobs the office's printer wrote
        const char* told;  // in the one message told; empty: none
    } cases[] = {
        {"released at the office", [](TestPrintServer& o) { return o.releaseJob(1); }, PrintHandOff::Delivered, 1, ""},
        {"cancelled at the office", [](TestPrintServer& o) { return o.cancelJob(1); }, PrintHandOff::Refused, 0,
         "Il lavoro «Registro IVA vendite maggio 2024» su «Inoltro» è stato annullato"},
        {"the office's server gone",
         [](TestPrintServer& o) {
             o.goDown();
             return true;
         },
         PrintHandOff::NoAnswer, 0, "che non è stato possibile leggere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndFollowsBeside();
        TestPrintServer office("print-office", true, true);
        ASSERT_TRUE(office.ok()) << office.failure().toStdString();
        ASSERT_TRUE(office.addQueue(QStringLiteral("Ufficio")) && office.holdEveryJob(QStringLiteral("Ufficio")))
            << office.failure().toStdString();
        TestPrintServer desk("print-desk");
        ASSERT_TRUE(desk.ok()) << desk.failure().toStdString();
        ASSERT_TRUE(desk.handOnTo(QStringLiteral("Inoltro"), office, QStringLiteral("Ufficio"), true))
            << desk.failure().toStdString();
        desk.pointHere();

        const QString where = QStringLiteral("in attesa di rilascio alla stampante su «Ufficio» del server di stampa ") +
                              office.address();
        QString line;
        bool acted = false;
        const WindowLook waiting = OnJobWait([&](QDialog* wait) {
            auto* label = wait->findChild<QLabel*>(QStringLiteral("line"));
            auto* poll = new QTimer(wait);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, [&, label, poll] {
                if (!label->text().contains(where))
                    return;
                line = label->text();
                poll->stop();
                acted = c.act(office);
            });
            poll->start();
        });
        const int toldBefore = messages.Count();
        {
            const PrintJobWatch watch;
            ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA vendite maggio 2024")), nullptr));
            EXPECT_EQ(watch.outcome(), c.outcome);
        }
        EXPECT_TRUE(acted) << desk.log().toStdString() << office.log().toStdString();
        EXPECT_EQ(line, QStringLiteral("In stampa su «Inoltro»: «Registro IVA vendite maggio 2024», ") + where);
        // The desktop's own server said completed all along.
        ASSERT_FALSE(JobsHandedOver().empty());
        EXPECT_EQ(ReadPrintJob(JobsHandedOver().back().id).state, 9);
        if (c.printed > 0)
            EXPECT_TRUE(office.waitForJobs(c.printed));
        EXPECT_EQ(office.jobs().size(), c.printed);
        const QStringList told = messages.Texts().mid(toldBefore);
        if (*c.told) {
            ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(told.front().contains(QString::fromUtf8(c.told))) << told.front().toStdString();
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// A server that answers one byte a tenth of a second: the printers' reading
// is given up at the deadline, however much it keeps trickling; in the
// printer choice "Annulla" gives it up at once, the window alive meanwhile.
TEST_F(PrintSystemTest, ATricklingServerIsGivenUpAtTheDeadlineOrWithAnnulla)
{
    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    const QString proxyPath = server->socketBeside(QStringLiteral("slow.sock"));
    AnswerDroppingProxy proxy(proxyPath, server->socket(), AnswerDroppingProxy::Mode::Trickle);
    ASSERT_TRUE(proxy.ok());
    setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
    const int bound = PrintSystemAnswerBoundMs();

    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 waitedBefore = testsupport::ThreadReadyWaitMs();
    const PrintQueues queues = ReadPrintQueues();
    const qint64 took = elapsed.elapsed() - (testsupport::ThreadReadyWaitMs() - waitedBefore);
    RecordProperty("ms trickling server", int(took));
    EXPECT_EQ(queues.reach, PrintSystemReach::NoAnswer) << queues.reason.toStdString();
    // Given up at the deadline (the time the machine kept the thread from a
    // core left out); the answer trickled whole would take minutes.
    EXPECT_LT(took, bound + kDeadlineRoomMs);

    qint64 clickedAt = -1;
    const WindowLook choosing = OnPrinterChoice([&](PrinterChoiceDialog* choice) { EXPECT_EQ(choice, nullptr); });
    bool sawWindow = false;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintSystemWait") && top->isVisible()) {
                sawWindow = true;
                poll->stop();
                poll->deleteLater();
                clickedAt = elapsed.elapsed();
                top->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
                return;
            }
    });
    poll->start();
    messages.Clear();
    const Counts before;
    elapsed.restart();
    QPrinter printer(QPrinter::HighResolution);
    EXPECT_FALSE(ChoosePrinter(printer, nullptr));
    const qint64 ended = elapsed.elapsed();
    server->pointHere();
    ASSERT_TRUE(sawWindow);
    // Given up by "Annulla", not at the deadline (which tells that the print
    // system did not answer): nothing told, nothing counted unanswered below.
    EXPECT_LT(ended - clickedAt, 3000) << "given up " << ended - clickedAt << " ms after Annulla";
    RecordProperty("ms after Annulla", int(ended - clickedAt));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(UnansweredDocumentCount(), before.unanswered);
}

// The answer to Create-Job is lost while the user's earlier job of the same
// title is printing: the program cancels only the job it made, never the
// earlier one.
TEST_F(PrintSystemTest, ALostCreateJobCancelsOnlyTheProgramsOwnJob)
{
    auto server = startServer({QStringLiteral("Lenta")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->slowDevice(QStringLiteral("Lenta"), 60)) << server->failure().toStdString();
    const QString title = QStringLiteral("Fattura n. 77 del 14/12/2026");
    QByteArray pdf;
    ASSERT_TRUE(ComposeDocumentPdf(NumberedDocument(1, title), &pdf));
    const QString file = server->folder() + QStringLiteral("/earlier.pdf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    ASSERT_TRUE(server->printWithLp(QStringLiteral("Lenta"), title, file)) << server->failure().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return server->jobState(1) == 5; })) << server->jobState(1);

    const QString proxyPath = server->socketBeside(QStringLiteral("proxy.sock"));
    AnswerDroppingProxy proxy(proxyPath, server->socket(), AnswerDroppingProxy::Mode::DropAfterMarker, title.toUtf8());
    ASSERT_TRUE(proxy.ok());
    setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, QStringLiteral("Lenta"));
    EXPECT_FALSE(SendToPrinter(NumberedDocument(1, title), &printer));
    server->pointHere();
    EXPECT_EQ(proxy.dropped(), 1);
    EXPECT_EQ(server->jobState(1), 5) << "the earlier job was touched";
    EXPECT_TRUE(WaitUntil([&] { return server->jobState(2) == 7; })) << server->jobState(2);
    ASSERT_EQ(messages.Count(), 1);
    // The connection broke during Create-Job: told so, never with the
    // status of a call that did not fail.
    EXPECT_EQ(messages.Last().text, QStringLiteral("Il sistema di stampa non è raggiungibile (stampante «Lenta»): la "
                                                   "connessione con il server di stampa si è interrotta. Il documento "
                                                   "non è stato stampato."));
}

// A default saved as an instance ("lpoptions -d Grezza/fronteretro") takes
// the print with the instance's options.
TEST_F(PrintSystemTest, ASavedInstanceCarriesItsOptions)
{
    UserOptionsHome home("print-home-instance", "Default Grezza/fronteretro sides=two-sided-long-edge\n");
    ASSERT_TRUE(home.ok());
    auto server = startServer({QStringLiteral("Ufficio"), QStringLiteral("Grezza")});
    ASSERT_TRUE(server->ok());
    home.enter();
    const bool sent = SendToPrinter(NumberedDocument(1, QStringLiteral("Bolla n. 12")), nullptr);
    home.leave();
    EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    const TestPrintServer::Job job = server->jobs().front();
    EXPECT_EQ(job.queue, QStringLiteral("Grezza"));
    EXPECT_TRUE(job.options.contains(QStringLiteral("sides=two-sided-long-edge"))) << job.options.toStdString();
}

// The follow window with a printer's message four lines long: the line is
// whole inside the window, the printer's name uncut.
TEST_F(PrintSystemTest, TheFollowWindowFitsALongMessage)
{
    PrintJobWaitWindow window(QStringLiteral("Ufficio al primo piano"), QStringLiteral("Registro IVA vendite dicembre 2024"));
    window.show();
    QCoreApplication::processEvents();
    auto* line = window.findChild<QLabel*>(QStringLiteral("line"));
    const int firstHeight = window.height();
    window.setStanding(QStringLiteral("in stampa: toner quasi esaurito; ") +
                       QStringLiteral("La stampante segnala che il toner nero sta per esaurirsi e che il cassetto 2 "
                                      "contiene carta di un formato diverso da quello richiesto dal lavoro; sostituire "
                                      "la cartuccia entro i prossimi cento fogli e controllare il formato della carta "
                                      "nel cassetto prima di riprendere la stampa del registro"));
    QCoreApplication::processEvents();
    EXPECT_GT(window.height(), firstHeight);
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_TRUE(window.rect().contains(line->geometry())) << line->geometry().height() << " in " << window.height();
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("In stampa su «Ufficio al primo piano»")));
}

// A final print of 150 pages on a printer that prints a page at a time:
// followed as long as its pages move, past the limit for a job that does
// not, and counted printed once it completes.
TEST_F(PrintSystemTest, AJobWhosePagesMoveIsFollowedPastTheLimit)
{
    auto server = startServer({QStringLiteral("Pagine")});
    ASSERT_TRUE(server->ok());
    // The limit leaves room for a busy machine's slow start of the job
    // (a state that has not moved yet); the pages take well past it.
    ASSERT_TRUE(server->pagesDevice(QStringLiteral("Pagine"), 150, QStringLiteral("0.05"))) << server->failure().toStdString();
    PrintOutputHooks().jobWaitLimitMs = 4000;
    QElapsedTimer elapsed;
    elapsed.start();
    const PrintJobWatch watch;
    ASSERT_TRUE(SendToPrinter(NumberedDocument(150, QStringLiteral("Registro IVA vendite dicembre 2024")), nullptr));
    EXPECT_EQ(watch.outcome(), PrintHandOff::Delivered);
    EXPECT_GT(elapsed.elapsed(), 4000);
    RecordProperty("ms 150 pages", int(elapsed.elapsed()));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(server->jobs().size(), 1u);
}

// "Non attendere" on a slow queue: the job still in the print system is
// named in the question; NO cancels it, YES records it and leaves it to
// print; before the document is printed again, the job left is named.
TEST_F(PrintSystemTest, AJobLeftInTheQueueIsNamedAndNoCancelsIt)
{
    auto server = startServer({QStringLiteral("Lenta")});
    ASSERT_TRUE(server->ok());
    ASSERT_TRUE(server->slowDevice(QStringLiteral("Lenta"), 60)) << server->failure().toStdString();
    const struct {
        int answer;
        bool recorded;
        int state;  // the job's state afterwards: 7 cancelled; 5 printing, 3 pending
    } cases[] = {{MsgNo, false, 7}, {MsgYes, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        messages.Clear();
        const WindowLook waiting =
            OnJobWait([](QDialog* wait) { wait->findChild<QPushButton*>(QStringLiteral("stop"))->click(); });
        const PrintJobWatch watch;
        ASSERT_TRUE(SendToPrinter(NumberedDocument(1, QStringLiteral("Registro IVA vendite dicembre 2024")), nullptr));
        ASSERT_EQ(watch.outcome(), PrintHandOff::Unconfirmed);
        const std::optional<HandedJob> left = watch.stillQueued();
        ASSERT_TRUE(left.has_value());
        messages.Answer(c.answer);
        EXPECT_EQ(AskToRecordQueuedJob(*left, QStringLiteral("la stampa definitiva di dicembre")) == QueuedJobAnswer::Record,
                  c.recorded);
        ASSERT_GE(messages.Count(), 1);
        EXPECT_EQ(messages.All().front().text,
                  QStringLiteral("Il lavoro «Registro IVA vendite dicembre 2024» è ancora in coda su «Lenta»: "
                                 "registrare la stampa definitiva di dicembre?"));
        if (c.state == 7) {
            EXPECT_TRUE(WaitUntil([&] { return server->jobState(left->id) == 7; })) << server->jobState(left->id);
        } else {
            const int state = server->jobState(left->id);
            EXPECT_TRUE(state == 3 || state == 5) << state;
            // The document printed again: the job still there is named first.
            messages.Clear();
            messages.Answer(MsgNo);
            EXPECT_FALSE(MayPrintAgain(*left));
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral(
                "Il lavoro «Registro IVA vendite dicembre 2024» è ancora nel sistema di stampa su «Lenta» (")))
                << messages.Last().text.toStdString();
        }
    }
}

// A document of about `bytes` (pictures of noise, which nothing shrinks).
PageDocument HeavyDocument(qint64 bytes, const QString& title)
{
    PageDocument doc;
    doc.title = title;
    QByteArray pdf;
    while (pdf.size() < bytes) {
        QImage noise(400, 400, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        Page page;
        PagePictureItem picture;
        picture.x = 20;
        picture.y = 20;
        picture.width = 150;
        picture.height = 150;
        picture.image = noise;
        page.items.push_back(picture);
        doc.pages.push_back(page);
        if (!ComposeDocumentPdf(doc, &pdf))
            return doc;
    }
    return doc;
}

// A long document to a server behind a slow line: the send goes on as long
// as the server takes it, far past what a deadline for the whole send gave
// (5 s and a second a megabyte), and the job is followed to its print. One
// that stands still is given up 5 s after it stopped, told, and its job
// cancelled; "Annulla" ends the send at once, nothing told, the job
// cancelled. (A document of some 700 KB at 40 KB/s: the 20 MB of a
// 500-page register at 60 KB/s in a twentieth of the time.)
TEST_F(PrintSystemTest, ASlowSendGoesOnWhileItMovesAndNoLonger)
{
    testsupport::AllowTestTime(std::chrono::minutes(4));
    const PageDocument doc = HeavyDocument(700 * 1000, QStringLiteral("Registro IVA vendite dicembre 2024"));
    QByteArray pdf;
    ASSERT_TRUE(ComposeDocumentPdf(doc, &pdf));
    constexpr qint64 kRate = 40 * 1000;
    const qint64 wholeSendAllowanceMs = PrintSystemAnswerBoundMs() + pdf.size() / 1000;
    ASSERT_GT(pdf.size() * 1000 / kRate, wholeSendAllowanceMs + 5000) << pdf.size();

    // Sent whole and followed.
    {
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        const QString proxyPath = server->socketBeside(QStringLiteral("slow.sock"));
        ThrottlingProxy line(proxyPath, server->socket(), kRate);
        ASSERT_TRUE(line.ok());
        setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
        QElapsedTimer elapsed;
        elapsed.start();
        const PrintJobWatch watch;
        const bool sent = SendToPrinter(doc, nullptr);
        const PrintHandOff outcome = watch.outcome();
        RecordProperty("ms slow send", int(elapsed.elapsed()));
        server->pointHere();
        EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(outcome, PrintHandOff::Delivered);
        EXPECT_GT(elapsed.elapsed(), wholeSendAllowanceMs + 2000);
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
        EXPECT_EQ(server->jobs().front().pdf.size(), pdf.size());
        EXPECT_EQ(PdfPageCount(server->jobs().front().pdf, server->folder()), int(doc.pages.size()));
    }

    // A server that stops taking it: given up 5 s after it stood still.
    {
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        const QString proxyPath = server->socketBeside(QStringLiteral("stall.sock"));
        ThrottlingProxy line(proxyPath, server->socket(), kRate, 100 * 1000);
        ASSERT_TRUE(line.ok());
        setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
        const Counts before;
        const qint64 waitedBefore = testsupport::ThreadReadyWaitMs();
        const bool sent = SendToPrinter(doc, nullptr);
        const qint64 ended = line.nowMs();
        const qint64 waited = testsupport::ThreadReadyWaitMs() - waitedBefore;
        server->pointHere();
        EXPECT_FALSE(sent);
        ASSERT_GE(line.stalledAtMs(), 0);
        const qint64 givenUpAfter = ended - line.stalledAtMs();
        RecordProperty("ms given up after the stall", int(givenUpAfter));
        // Not before the 5 s (a deadline for the whole send would give up
        // sooner); past them, the cancel read back, with the time the
        // machine kept the thread from a core left out.
        EXPECT_GE(givenUpAfter, PrintSystemAnswerBoundMs() - 500);
        EXPECT_LT(givenUpAfter - waited, PrintSystemAnswerBoundMs() + kDeadlineRoomMs)
            << givenUpAfter << " ms, " << waited << " ms of them waiting for a core";
        ASSERT_EQ(messages.Count(), 1);
        const QString told = messages.Last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("Il sistema di stampa non risponde: la stampante «Ufficio» non ha "
                                                   "ricevuto il documento (il server di stampa ")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("non ha ricevuto altro del documento per 5 secondi: il lavoro è "
                                                 "stato annullato)")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("Il documento non è stato stampato."))) << told.toStdString();
        EXPECT_EQ(UnansweredDocumentCount(), before.unanswered + 1);
        EXPECT_EQ(server->jobState(1), 7);
        EXPECT_TRUE(server->jobs().empty());
    }

    // The whole line stops for 12 s: the send is cut at 5 s, but neither
    // the cancel nor its reading back gets through; the operator is told
    // the document may still print, never that it did not. Nothing that was
    // sent reaches the server once the line is back.
    {
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        const QString proxyPath = server->socketBeside(QStringLiteral("stop.sock"));
        ThrottlingProxy line(proxyPath, server->socket(), kRate, 100 * 1000, 12000);
        ASSERT_TRUE(line.ok());
        setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
        const Counts before;
        const bool sent = SendToPrinter(doc, nullptr);
        server->pointHere();
        EXPECT_FALSE(sent);
        ASSERT_GE(line.stalledAtMs(), 0);
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        const QString told = messages.Last().text;
        EXPECT_TRUE(told.contains(QStringLiteral("il documento potrebbe essere ancora stampato"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("non è stato stampato"))) << told.toStdString();
        EXPECT_EQ(UnansweredDocumentCount(), before.unanswered + 1);
        // The line back: the job never gets its document.
        ASSERT_TRUE(WaitUntil([&] { return line.nowMs() > line.stalledAtMs() + 14000; }));
        EXPECT_NE(server->jobState(1), 9);
        EXPECT_TRUE(server->jobs().empty());
    }

    // "Annulla" while it is sent: ended at once, nothing told, the job
    // cancelled.
    {
        messages.Clear();
        auto server = startServer({QStringLiteral("Ufficio")});
        ASSERT_TRUE(server->ok());
        const QString proxyPath = server->socketBeside(QStringLiteral("slow.sock"));
        ThrottlingProxy line(proxyPath, server->socket(), kRate);
        ASSERT_TRUE(line.ok());
        setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 clickedAt = -1;
        QString shown;
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (line.documentBytes() < 100 * 1000)
                return;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("PrintSystemWait") && top->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    shown = top->findChild<QLabel*>(QStringLiteral("line"))->text();
                    clickedAt = elapsed.elapsed();
                    top->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
                    return;
                }
        });
        poll->start();
        const Counts before;
        const bool sent = SendToPrinter(doc, nullptr);
        const qint64 ended = elapsed.elapsed();
        server->pointHere();
        EXPECT_FALSE(sent);
        ASSERT_GE(clickedAt, 0);
        EXPECT_EQ(shown, QStringLiteral("Invio del documento alla stampante «Ufficio» in corso…"));
        // Ended by "Annulla" (the send alone goes on to the end and
        // delivers); the room is the machine's.
        EXPECT_LT(ended - clickedAt, 5000) << "ended " << ended - clickedAt << " ms after Annulla";
        RecordProperty("ms after Annulla", int(ended - clickedAt));
        EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(DeliveredDocumentCount(), before.delivered);
        EXPECT_EQ(UnansweredDocumentCount(), before.unanswered);
        EXPECT_TRUE(WaitUntil([&] { return server->jobState(1) == 7; })) << server->jobState(1);
        EXPECT_TRUE(server->jobs().empty());
    }
}

// A proxy that takes the whole upload at once and passes it on at 30 KB/s:
// the document goes on past the bound after the local socket took it all,
// its job is followed by its id and mark, never cancelled, and the final
// print it carries is printed and recorded, its entry settled.
TEST_F(PrintSystemTest, ABufferingProxyDeliversAFinalPrintThatIsRecorded)
{
    testsupport::AllowTestTime(std::chrono::minutes(3));
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print_buffering_proxy"));
    DataFolder = folder;
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    const PageDocument doc = HeavyDocument(300 * 1000, QStringLiteral("Registro IVA vendite dicembre 2024"));
    QByteArray pdf;
    ASSERT_TRUE(ComposeDocumentPdf(doc, &pdf));
    constexpr qint64 kRate = 30 * 1000;
    // Longer on the line than the bound after the socket took it all.
    ASSERT_GT(pdf.size() * 1000 / kRate, PrintSystemAnswerBoundMs() + 3000) << pdf.size();

    auto server = startServer({QStringLiteral("Ufficio")});
    ASSERT_TRUE(server->ok());
    const QString proxyPath = server->socketBeside(QStringLiteral("buffer.sock"));
    BufferingProxy proxy(proxyPath, server->socket(), kRate);
    ASSERT_TRUE(proxy.ok());
    setenv("CUPS_SERVER", proxyPath.toLocal8Bit().constData(), 1);
    int recorded = 0;
    {
        FinalPrintKeeping keeping(QStringLiteral("regiv1"), QStringLiteral("la stampa definitiva di dicembre"),
                                  QStringLiteral("12;40;-"));
        const PrintJobWatch watch;
        const bool sent = SendToPrinter(doc, nullptr);
        EXPECT_TRUE(sent) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(keeping.any());
        keeping.settle(DecideFinalPrint(watch, keeping.any(), QStringLiteral("la stampa definitiva di dicembre"),
                                        QStringLiteral("Registrare comunque?"), false, [&] {
                                            ++recorded;
                                            return FinalRecord::Recorded;
                                        }));
    }
    server->pointHere();
    // The proxy held most of the document at once: the case it stands for.
    EXPECT_GT(proxy.mostHeld(), pdf.size() / 2);
    EXPECT_EQ(recorded, 1) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(server->waitForJobs(1)) << server->log().toStdString();
    EXPECT_EQ(server->jobs().front().pdf.size(), pdf.size());
    EXPECT_EQ(server->jobState(1), 9);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("2024ABSD-*.DAT")}).isEmpty());
}

}  // namespace
