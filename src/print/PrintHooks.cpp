#include "print/PrintHooks.h"

#include "print/JobFollowBeside.h"
#include "print/PendingFinalPrints.h"
#include "print/PageRenderer.h"
#include "print/PrintJobJudge.h"
#include "print/PrintJobWaitWindow.h"
#include "print/PrinterChoice.h"

#include "common/Messages.h"
#include "common/StayAlive.h"
#include "isam/vmx.h"
#include "platform/OperatorWait.h"
#include "platform/PrintSystem.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPageSize>
#include <QPrinter>

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

PrintHooks& PrintOutputHooks()
{
    static PrintHooks hooks;
    return hooks;
}

int PrintMessage(const QString& text, int style, const QString& title)
{
    return ShowMessage(text, style, title);
}

QString AskPdfFileName(QWidget* parent)
{
    NoteWaitingStep(QStringLiteral("file dialog"));
    const HourglassLifted lifted;  // the dialog waits for the operator
    if (PrintOutputHooks().askPdfFileName)
        return PrintOutputHooks().askPdfFileName(parent);
    QFileDialog dialog(parent, QStringLiteral("Salva"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.pdf"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

namespace {
int g_deliveredDocuments = 0;
int g_refusedDocuments = 0;
int g_unansweredDocuments = 0;
}  // namespace

int RefusedDocumentCount()
{
    return g_refusedDocuments;
}

int UnansweredDocumentCount()
{
    return g_unansweredDocuments;
}

void NoteHandOff(PrintHandOff outcome)
{
    switch (outcome) {
    case PrintHandOff::Delivered:
        ++g_deliveredDocuments;
        break;
    case PrintHandOff::Refused:
        ++g_refusedDocuments;
        break;
    case PrintHandOff::NoAnswer:
        ++g_unansweredDocuments;
        break;
    case PrintHandOff::Cancelled:
    case PrintHandOff::Unconfirmed:
        break;
    }
}

int DeliveredDocumentCount()
{
    return g_deliveredDocuments;
}

void NoteDocumentDelivered()
{
    NoteHandOff(PrintHandOff::Delivered);
}

namespace {

QString JobTitle(const PageDocument& doc)
{
    return doc.title.trimmed().isEmpty() ? QStringLiteral("Zundo 8") : doc.title.trimmed();
}

// How long a call to the print system runs before its window with
// "Annulla" shows.
constexpr int kCallWindowAfterMs = 300;

// The print system's words, ready to be followed by the program's own.
QString Reason(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("nessuna spiegazione") : text;
}

void Tell(const QString& text)
{
    PrintMessage(text, 48, QStringLiteral("Stampa"));
}

void TellNoAnswer(const QString& reason, const QString& after)
{
    Tell(QStringLiteral("Il sistema di stampa non risponde: ") + Reason(reason) + QStringLiteral(". ") + after);
}

const QString kNotPrinted = QStringLiteral("Il documento non è stato stampato.");

// A job the print system took and then held, stopped or dropped (or whose
// printer stopped): cancelled, so that it does not print later.
void TellJobStopped(const QString& queue, const QString& title, const QString& why)
{
    Tell(FailedJobSentence(queue, title, why) + QStringLiteral(". Il documento non risulta stampato."));
}

// A call to the print system run beside the window's thread: the windows
// repaint and the timers run meanwhile, the operator's keys and clicks are
// dropped, so the buttons of the window in front are shown disabled (a slow
// print server takes seconds; a long document on a slow line, minutes); the
// call itself is bounded. The operator may give it up at once with "Annulla"
// in a small window shown while it lasts (`PrintSystemWaitWindow`, `line`);
// `giveUp` is set then.
void BesideWithAnnulla(const QString& line, std::atomic<bool>& giveUp, const std::function<void()>& call)
{
    const AliveWhileWorking alive;
    // The window in front takes no click meanwhile: its buttons show it.
    const ButtonsDisabledWhileWorking buttons(QApplication::activeWindow());
    std::unique_ptr<PrintSystemWaitWindow> window;
    QElapsedTimer waited;
    waited.start();
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    RunBeside(call, [&] {
        // Shown once the call lasts: a quick one flashes nothing.
        if (windows && !window && waited.elapsed() >= kCallWindowAfterMs) {
            window = std::make_unique<PrintSystemWaitWindow>(line, QApplication::activeWindow());
            window->show();
        }
        if (window && window->cancelled())
            giveUp.store(true);
    });
}

// The queues and the default printer, read beside the window's thread
// (`BesideWithAnnulla`); `givenUp` tells the operator's "Annulla".
PrintQueues ReadQueuesBeside(bool* givenUp = nullptr)
{
    KeepToolkitOffPrintServer();
    PrintQueues queues;
    std::atomic<bool> giveUp{false};
    BesideWithAnnulla(QStringLiteral("Lettura delle stampanti in corso…"), giveUp,
                      [&] { queues = ReadPrintQueues(&giveUp); });
    if (givenUp)
        *givenUp = giveUp.load();
    return queues;
}

// The job handed over beside the window's thread (`BesideWithAnnulla`): a
// long document on a slow line is sent as long as it moves, and "Annulla"
// ends it at any moment (the job made is cancelled).
PrintJobAnswer SubmitBeside(const PrintJobOrder& order)
{
    PrintJobAnswer answer;
    std::atomic<bool> giveUp{false};
    BesideWithAnnulla(QStringLiteral("Invio del documento alla stampante «%1» in corso…").arg(order.queue), giveUp,
                      [&] { answer = SubmitPrintJob(order, &giveUp); });
    return answer;
}

// The printer's output: a PDF file (the PDF writer chosen as printer).
bool WritesPdfFile(const QPrinter& printer)
{
    return !printer.outputFileName().isEmpty();
}

// The queue a printer was set to. The toolkit keeps off the print server,
// so the printer is its PDF writer, which carries the queue's name.
void SetQueue(QPrinter& printer, const QString& queue)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
    printer.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    printer.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, queue);
}

enum class Choice { Chosen, Cancelled, NoAnswer };

// The printer choice over the queues read (or read now): the chosen queue,
// or the PDF file with its name, and the copies and pages, set on `printer`.
Choice ChooseInto(QPrinter& printer, QWidget* parent, const PrintQueues* known)
{
    NoteWaitingStep(QStringLiteral("printer choice"));
    if (PrintOutputHooks().choosePrinter) {
        const HourglassLifted lifted;  // the hook stands for a dialog
        return PrintOutputHooks().choosePrinter(printer, parent) ? Choice::Chosen : Choice::Cancelled;
    }
    bool givenUp = false;
    const PrintQueues queues = known ? *known : ReadQueuesBeside(&givenUp);
    if (givenUp)
        return Choice::Cancelled;
    if (queues.reach == PrintSystemReach::NoAnswer) {
        TellNoAnswer(queues.reason, QStringLiteral("Non è stato possibile leggere le stampanti."));
        return Choice::NoAnswer;
    }
    PrinterChoiceDialog dialog(queues, parent);
    PrinterChoiceValues earlier;
    earlier.copies = printer.copyCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        earlier.fromPage = printer.fromPage();
        earlier.toPage = printer.toPage();
    }
    dialog.preset(earlier);
    PrinterChoiceValues chosen;
    {
        const HourglassLifted lifted;  // the dialog waits for the operator
        if (dialog.exec() != QDialog::Accepted)
            return Choice::Cancelled;
        chosen = dialog.values();
    }
    if (chosen.queue.isEmpty()) {
        QString name = AskPdfFileName(parent);
        if (name.isEmpty())
            return Choice::Cancelled;
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
    } else {
        SetQueue(printer, chosen.queue);
        // The queue's own paper, for what is composed to the printer's
        // width (the labels); the rest is composed on its own sheet.
        for (const PrintQueue& q : queues.queues)
            if (q.name == chosen.queue && q.paperWidthMm > 0 && q.paperHeightMm > 0)
                printer.setPageSize(QPageSize(QSizeF(q.paperWidthMm, q.paperHeightMm), QPageSize::Millimeter));
    }
    printer.setCopyCount(chosen.copies);
    if (chosen.fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(chosen.fromPage, chosen.toPage);
    } else {
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(0, 0);
    }
    return Choice::Chosen;
}

PrintHandOff HandOffOf(Choice choice)
{
    return choice == Choice::NoAnswer ? PrintHandOff::NoAnswer : PrintHandOff::Cancelled;
}

// The pages the printer was set to print; false (told) when the range
// holds none of the document's pages.
bool ChosenPages(const PageDocument& doc, const QPrinter* printer, PageDocument& out)
{
    out = doc;
    if (!printer || printer->printRange() != QPrinter::PageRange || printer->fromPage() <= 0)
        return true;
    const int count = int(doc.pages.size());
    const int from = printer->fromPage();
    const int to = std::min(std::max(printer->toPage(), from), count);
    if (from > count) {
        Tell(QStringLiteral("Il documento ha %1 pagine: la pagina %2 non c'è. ").arg(count).arg(from) + kNotPrinted);
        return false;
    }
    out.pages.assign(doc.pages.begin() + (from - 1), doc.pages.begin() + to);
    return true;
}

// The drawing of a print's pages into its file (a month of a busy shop's
// register: hundreds of pages, seconds) as a long operation: the windows
// drawn between two pages, the buttons of the window in front (the preview,
// the print's own window) shown disabled.
class DrawingPages {
public:
    DrawingPages() : m_buttons(QApplication::activeWindow()) {}

private:
    AliveWhileWorking m_alive;
    ButtonsDisabledWhileWorking m_buttons;
};

PrintHandOff WritePdfChoice(const PageDocument& doc, const QPrinter& printer)
{
    const QString name = printer.outputFileName();
    QString error;
    bool written = false;
    {
        const DrawingPages drawing;
        written = WriteDocumentPdf(doc, name, &error);
    }
    if (written)
        return PrintHandOff::Delivered;
    Tell(QStringLiteral("Impossibile creare il file PDF ") + name + QStringLiteral(":\n") + error);
    return PrintHandOff::Refused;
}

std::vector<HandedJob>& HandedJobs()
{
    static std::vector<HandedJob> jobs;
    return jobs;
}

PrintHandOff Submit(const PageDocument& doc, const QString& queue, int copies)
{
    PrintJobOrder order;
    order.queue = queue;
    order.title = JobTitle(doc);
    order.copies = std::max(copies, 1);
    order.paperWidthMm = doc.pages.front().widthMm;
    order.paperHeightMm = doc.pages.front().heightMm;
    QString error;
    bool composed = false;
    PrintJobAnswer answer;
    JobFollow followed;
    // The job as it is sent: a final print keeps it before its document goes
    // (print/PendingFinalPrints.h).
    HandedJob sending{queue, 0, order.title, {}, {}, 0};
    QString notKept;
    {
        const DrawingPages drawing;
        composed = ComposeDocumentPdf(doc, &order.pdf, &error);
        if (composed) {
            RunBeside([&] { sending.server = PrintServerIdentity(); });
            sending.sentAt = QDateTime::currentSecsSinceEpoch();
            notKept = FinalPrintKeeping::BeforeSend(sending);
        }
        if (composed && notKept.isEmpty()) {
            if (!sending.mark.isEmpty()) {
                // A final print: its job is listed under a name that carries
                // its mark, and noted the moment the server made it.
                order.title = JobNameOf(sending);
                order.created = [sending](int id, const QString& uuid) {
                    HandedJob made = sending;
                    made.id = id;
                    made.uuid = uuid;
                    FinalPrintKeeping::Created(made);
                };
            }
            answer = SubmitBeside(order);
            sending.id = answer.jobId;
            sending.uuid = answer.jobUuid;
        }
        if (answer.outcome == PrintJobOutcome::Accepted) {
            // A job stopped at once (the device failing, the queue holding
            // it, the printer stopped) is told now, while the operator is
            // there.
            std::atomic<bool> never{false};
            RunBeside([&] {
                followed = FollowJob(queue, answer.jobId, answer.printerReasonsBefore, PrintJobFollowMs(), never, {},
                                     PrintJobFollowMs());
            });
        }
    }
    if (!composed) {
        Tell(QStringLiteral("Impossibile preparare il documento per la stampante «%1»: %2. ").arg(queue, Reason(error)) +
             kNotPrinted);
        return PrintHandOff::Refused;
    }
    if (!notKept.isEmpty()) {
        Tell(QStringLiteral("Impossibile tenere nota della stampa definitiva: %1. ").arg(Reason(notKept)) + kNotPrinted);
        return PrintHandOff::Refused;
    }
    // What the server answered, for the final print kept: a job taken, a
    // refusal where no job with its document can be, or no answer (the job
    // may be there, with its document).
    const bool noJobMade =
        answer.provedNotPrinting || (answer.jobId <= 0 && answer.outcome == PrintJobOutcome::NoServer);
    FinalPrintKeeping::Answered(
        sending, answer.outcome == PrintJobOutcome::Accepted && followed.end != FollowEnd::Failed
                     ? FinalPrintKeeping::Answer::Taken
                 : !noJobMade && (answer.outcome == PrintJobOutcome::NoAnswer || answer.outcome == PrintJobOutcome::Unsure ||
                                  answer.outcome == PrintJobOutcome::NoServer)
                     ? FinalPrintKeeping::Answer::Unanswered
                     : FinalPrintKeeping::Answer::Refused);
    if (answer.outcome == PrintJobOutcome::Accepted) {
        if (followed.end == FollowEnd::Failed) {
            TellJobStopped(queue, sending.title, Reason(followed.words));
            return PrintHandOff::Refused;
        }
        HandedJob handed = sending;
        handed.printerReasonsBefore = answer.printerReasonsBefore;
        HandedJobs().push_back(handed);
        // A job not yet printed is not left at the short follow: it is
        // followed beside the windows and its failure told, unless a print
        // that records follows it itself (FollowHandedJob).
        if (followed.end != FollowEnd::Printed && followed.end != FollowEnd::Gone)
            FollowJobBeside(HandedJobs().back());
        return PrintHandOff::Delivered;
    }
    const QString why = Reason(answer.reason);
    // The server went silent, or away, once it had the job: its document
    // may be there whole and print. Never told as not printed: a final
    // print's entry keeps the job's id, uuid and mark, and the job is read
    // again once the server answers (its settlement).
    if (!noJobMade && answer.jobId > 0 &&
        (answer.outcome == PrintJobOutcome::NoServer || answer.outcome == PrintJobOutcome::NoAnswer)) {
        Tell(QStringLiteral("Il lavoro «%1» potrebbe essere stampato: il sistema di stampa (stampante «%2») ha smesso "
                            "di rispondere dopo averlo ricevuto (%3). Controllare la coda della stampante.")
                 .arg(sending.title, queue, why));
        return PrintHandOff::NoAnswer;
    }
    switch (answer.outcome) {
    case PrintJobOutcome::Accepted:
        return PrintHandOff::Delivered;
    case PrintJobOutcome::GivenUp:
        // The operator's "Annulla": nothing printed, nothing to tell.
        return PrintHandOff::Cancelled;
    case PrintJobOutcome::NotAccepting:
        Tell(QStringLiteral("La stampante «%1» non accetta lavori: %2. ").arg(queue, why) + kNotPrinted);
        return PrintHandOff::Refused;
    case PrintJobOutcome::NoSuchQueue:
        Tell(QStringLiteral("La stampante «%1» non c'è nel sistema di stampa: %2. ").arg(queue, why) + kNotPrinted);
        return PrintHandOff::Refused;
    case PrintJobOutcome::Refused:
        Tell(QStringLiteral("La stampante «%1» ha rifiutato il documento: %2. ").arg(queue, why) + kNotPrinted);
        return PrintHandOff::Refused;
    case PrintJobOutcome::Unsure:
        Tell(QStringLiteral("La stampante «%1» non ha confermato il lavoro «%2»: %3. Controllare la coda della stampante.")
                 .arg(queue, sending.title, why));
        return PrintHandOff::NoAnswer;
    case PrintJobOutcome::NeedsPassword:
        Tell(QStringLiteral("La stampante «%1» richiede una password: %2. ").arg(queue, why) + kNotPrinted);
        return PrintHandOff::Refused;
    case PrintJobOutcome::NoServer:
        Tell(QStringLiteral("Il sistema di stampa non è raggiungibile (stampante «%1»): %2. ").arg(queue, why) +
             kNotPrinted);
        return PrintHandOff::Refused;
    case PrintJobOutcome::NoAnswer:
        // Said not printed only where it is proved; a job that may be there
        // is told as such.
        TellNoAnswer(QStringLiteral("la stampante «%1» non ha ricevuto il documento (%2)").arg(queue, why),
                     answer.provedNotPrinting ? kNotPrinted
                                              : QStringLiteral("Non è certo che il documento non venga stampato: "
                                                               "controllare la coda della stampante."));
        return PrintHandOff::NoAnswer;
    }
    return PrintHandOff::Refused;
}

// The one way a document reaches a printer or a PDF file: told to the
// operator when it does not, and answered as what became of it.
PrintHandOff HandOff(const PageDocument& doc, QPrinter* printer, bool mayChoose = true)
{
    KeepToolkitOffPrintServer();
    if (doc.pages.empty())
        return PrintHandOff::Delivered;  // nothing to print
    PageDocument pages;
    if (!ChosenPages(doc, printer, pages))
        return PrintHandOff::Refused;
    if (printer && WritesPdfFile(*printer))
        return WritePdfChoice(pages, *printer);
    QString queue = printer ? printer->printerName() : QString();
    if (queue.isEmpty()) {
        // The default printer; where there is none (or no print server), the
        // printer choice, which offers the PDF file.
        bool givenUp = false;
        const PrintQueues queues = ReadQueuesBeside(&givenUp);
        if (givenUp)
            return PrintHandOff::Cancelled;
        if (queues.reach == PrintSystemReach::NoAnswer) {
            TellNoAnswer(queues.reason, kNotPrinted);
            return PrintHandOff::NoAnswer;
        }
        if (queues.defaultQueue.isEmpty()) {
            if (!mayChoose) {
                // A choice that named neither a queue nor a file.
                Tell(QStringLiteral("Impossibile stampare sulla stampante selezionata"));
                return PrintHandOff::Refused;
            }
            QPrinter chosen(QPrinter::HighResolution);
            const Choice choice = ChooseInto(chosen, nullptr, &queues);
            if (choice != Choice::Chosen)
                return HandOffOf(choice);
            return HandOff(doc, &chosen, false);
        }
        queue = queues.defaultQueue;
    }
    return Submit(pages, queue, printer ? printer->copyCount() : 1);
}

}  // namespace

bool ChoosePrinter(QPrinter& printer, QWidget* parent)
{
    KeepToolkitOffPrintServer();
    const Choice choice = ChooseInto(printer, parent, nullptr);
    if (choice != Choice::Chosen)
        NoteHandOff(HandOffOf(choice));
    return choice == Choice::Chosen;
}

bool SendToPrinter(const PageDocument& doc, QPrinter* printer)
{
    // A print waits for the print system and the operator: never under a lock.
    VmxNoteWork("print");
    if (PrintOutputHooks().print) {
        // A hook that refuses notes its own outcome.
        const bool sent = PrintOutputHooks().print(doc, printer);
        if (sent)
            NoteDocumentDelivered();
        return sent;
    }
    const PrintHandOff outcome = HandOff(doc, printer);
    NoteHandOff(outcome);
    return outcome == PrintHandOff::Delivered;
}

bool SendToPrinterUncounted(const PageDocument& doc, QPrinter* printer)
{
    VmxNoteWork("print");
    if (PrintOutputHooks().print)
        return PrintOutputHooks().print(doc, printer);
    return HandOff(doc, printer) == PrintHandOff::Delivered;
}

const std::vector<HandedJob>& JobsHandedOver()
{
    return HandedJobs();
}

int PrintJobWaitLimitMs()
{
    constexpr int kJobWaitLimitMs = 120000;
    return PrintOutputHooks().jobWaitLimitMs > 0 ? PrintOutputHooks().jobWaitLimitMs : kJobWaitLimitMs;
}

PrintHandOff FollowHandedJob(const HandedJob& job, bool* stillQueued)
{
    NoteWaitingStep(QStringLiteral("print job followed"));
    EndFollowBeside(job);
    std::atomic<bool> giveUp{false};
    std::mutex standingLock;
    QString standing;
    JobFollow followed;
    {
        const AliveWhileWorking alive;
        // Made inside the scope: the one window that takes keys meanwhile.
        std::unique_ptr<PrintJobWaitWindow> window;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            window = std::make_unique<PrintJobWaitWindow>(job.queue, job.title, QApplication::activeWindow());
            QObject::connect(window->stopButton(), &QPushButton::clicked, [&giveUp] { giveUp.store(true); });
            QObject::connect(window.get(), &QDialog::rejected, [&giveUp] { giveUp.store(true); });
            window->show();
        }
        RunBeside(
            [&] {
                followed = FollowJob(job.queue, job.id, job.printerReasonsBefore, PrintJobWaitLimitMs(), giveUp,
                                     [&](const QString& now) {
                                         const std::lock_guard<std::mutex> lock(standingLock);
                                         standing = now;
                                     });
            },
            [&] {
                if (window && window->stopped())
                    giveUp.store(true);
                const std::lock_guard<std::mutex> lock(standingLock);
                if (window)
                    window->setStanding(standing);
            });
    }
    const QString why = Reason(followed.words);
    switch (followed.end) {
    case FollowEnd::Printed:
        return PrintHandOff::Delivered;
    case FollowEnd::Failed:
        TellJobStopped(job.queue, job.title, why);
        return PrintHandOff::Refused;
    case FollowEnd::Waiting:
        // The caller's question names the job still in the queue.
        if (stillQueued)
            *stillQueued = true;
        return PrintHandOff::Unconfirmed;
    case FollowEnd::Gone:
        Tell(QStringLiteral("Il sistema di stampa non ha più notizia del lavoro «%1» (stampante «%2»): %3. Il "
                            "documento potrebbe essere stato stampato.")
                 .arg(job.title, job.queue, why));
        return PrintHandOff::Unconfirmed;
    case FollowEnd::NoServer:
        Tell(QStringLiteral("Il sistema di stampa non è raggiungibile (stampante «%1»): %2. Il lavoro «%3» non risulta "
                            "stampato.")
                 .arg(job.queue, why, job.title));
        return PrintHandOff::NoAnswer;
    case FollowEnd::NoAnswer:
        TellNoAnswer(QStringLiteral("la stampante «%1» non dice se ha stampato il lavoro «%2» (%3)")
                         .arg(job.queue, job.title, why),
                     QStringLiteral("Il documento non risulta stampato."));
        return PrintHandOff::NoAnswer;
    }
    return PrintHandOff::NoAnswer;
}

bool AnyPrinterInstalled()
{
    return true;
}
