// Printing on a real print server: the test's own CUPS daemon
// (print_server.h), its queues writing each job to a file. What the program
// counts as printed is what the print system took; a server that does not
// answer never freezes the window's thread.
#include "print_fixture.h"
#include "print_server.h"

#include "print/PageRenderer.h"
#include "print/PrinterChoice.h"
#include "platform/PrintSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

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

// Acts on the printer choice once it is open (the first modal window that
// shows): `act` gets the choice, or nothing when another window opened (it
// is then closed, so the test fails instead of waiting).
void OnPrinterChoice(std::function<void(PrinterChoiceDialog*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++*tries > 1500) {  // 30 s: never opened
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        auto* choice = qobject_cast<PrinterChoiceDialog*>(modal);
        act(choice);
        if (!choice)
            modal->close();
    });
    poll->start();
}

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
        OnPrinterChoice([&](PrinterChoiceDialog* choice) {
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

TEST_F(PrintSystemTest, ChoiceOpensOnTheDefaultAndPrintsOnlyThePagesAndCopiesChosen)
{
    // "Archivio" comes first in the list; "Ufficio" is the default.
    auto server = startServer({QStringLiteral("Ufficio"), QStringLiteral("Archivio")});
    ASSERT_TRUE(server->ok());
    QString shownFirst;
    QStringList offered;
    OnPrinterChoice([&](PrinterChoiceDialog* choice) {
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
        messages.Clear();
        const Counts before;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        server->stop();
        QElapsedTimer elapsed;
        elapsed.start();
        const bool done = step.run();
        const qint64 took = elapsed.elapsed();
        server->resume();
        timer.stop();

        EXPECT_FALSE(done);
        EXPECT_LT(took, bound + 3000);
        // The window's event loop turned all along (a tick every 50 ms).
        EXPECT_GT(ticks, int(took / 50 / 3)) << "ticks " << ticks << " in " << took << " ms";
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
    OnPrinterChoice([&](PrinterChoiceDialog* choice) {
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

}  // namespace
