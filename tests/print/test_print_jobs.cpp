// What the print jobs are named after, what a caller that records a print
// reads of the print system's answers, and the spreadsheet's print through
// the program's one path to the print system.
#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"
#include "print/PrintJobTitles.h"
#include "print/ReportPrint.h"
#include "print/SheetPrint.h"
#include "print_fixture.h"

#include "print/PageRenderer.h"
#include "print/PendingFinalPrints.h"
#include "print_server.h"
#include "test_support.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "platform/PrintSystem.h"
#include "platform/SheetControl.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QPrinter>
#include <QTimeZone>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <vector>

using PrintJobTest = PrintTest;

namespace {

// A data folder of its own, `name`, for company AB in 2024: its path.
QString CompanyFolder(const char* name)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder(name));
    DataFolder = folder;
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    return folder;
}

// The final print of March's sales register sent from here, job 7 of the
// print server `server` (PrintServerIdentity), which no longer knows it,
// with `words` for what it records.
PendingFinalPrint ForgottenJobsEntry(const QString& words, const QString& server)
{
    const HandedJob job{QStringLiteral("Ufficio"), 7, QStringLiteral("Registro IVA vendite marzo 2024"), {},
                        server, 1700000000};
    return PendingFinalPrint{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di marzo"), words,
                             ThisWorkstationName()};
}

}  // namespace

TEST_F(PrintJobTest, DocumentsAndMonthsNameTheirJobs)
{
    const struct {
        const char *kind, *number, *date, *title;
    } cases[] = {
        {"fa", "00012", "14/12/2026", "Fattura n. 12 del 14/12/2026"},
        {"nc", "   3", "01/02/2026", "Nota di credito n. 3 del 01/02/2026"},
        {"bv", "A-7", "//", "DDT n. A-7"},
        {"rr", "0", "20/06/2024", "Ricevuta fiscale n. 0 del 20/06/2024"},
        {"zz", "", "", "Documento"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentJobTitle(c.kind, c.number, c.date), c.title) << c.kind;
    EXPECT_EQ(JobMonthOfYear(12, "2026"), "dicembre 2026");
    EXPECT_EQ(JobMonthOfYear(1, "2024"), "gennaio 2024");
}

// A job fails only when the print system says so: aborted, cancelled by
// someone, completed with errors, stopped for a reason of its own (cancelled
// then). A printer that needs a hand (paper, a door, a sheet in the manual
// feed, a jam, the queue stopped or paused), a job held until a time, until
// released, for a password or for the next try: waited for, told in words.
TEST_F(PrintJobTest, OnlyThePrintSystemFailsAJobAndAHandIsWaitedFor)
{
    const auto reading = [](int state, QStringList jobReasons, QStringList printerReasons, int printerState = 4,
                            QString holdUntil = QString(), QString printerMessage = QString()) {
        PrintJobState r;
        r.reach = PrintSystemReach::Answered;
        r.known = true;
        r.state = state;
        r.jobReasons = jobReasons;
        r.printerReasons = printerReasons;
        r.printerState = printerState;
        r.holdUntil = holdUntil;
        r.printerMessage = printerMessage;
        return r;
    };
    // A time of day as the print system writes it (UTC), told in local time.
    const QDateTime utc(QDate::currentDate(), QTime(21, 30), QTimeZone::utc());
    const QString inUtc = utc.toString(QStringLiteral("HH:mm"));
    const QString local = QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(21, 30), QTimeZone::utc())
                              .toLocalTime()
                              .toString(QStringLiteral("HH:mm"));
    const struct {
        const char* name;
        PrintJobState r;
        JobVerdict verdict;
        bool cancel;
        QString words;
    } cases[] = {
        {"printed", reading(9, {"job-completed-successfully"}, {"none"}), JobVerdict::Printed, false, QString()},
        {"completed with errors", reading(9, {"job-completed-with-errors"}, {"none"}), JobVerdict::Failed, false,
         QStringLiteral("stampato: terminato con errori")},
        {"aborted", reading(8, {"aborted-by-system"}, {"none"}), JobVerdict::Failed, false,
         QStringLiteral("interrotto dalla stampante: interrotto dal sistema di stampa")},
        {"cancelled by someone", reading(7, {"job-canceled-by-user"}, {"none"}), JobVerdict::Failed, false,
         QStringLiteral("annullato: annullato dall'utente")},
        {"stopped by a filter", reading(6, {"job-completed-with-errors"}, {"none"}), JobVerdict::Failed, true,
         QStringLiteral("fermato: terminato con errori")},
        {"stopped with its printer", reading(6, {"printer-stopped"}, {"paused"}, 5), JobVerdict::Waiting, false,
         QStringLiteral("fermato, la stampante è ferma: sospesa")},
        {"paper out", reading(5, {"job-printing"}, {"media-empty-error"}), JobVerdict::Waiting, false,
         QStringLiteral("in stampa: la stampante chiede carta")},
        {"paper out behind another job", reading(3, {"job-queued"}, {"media-empty"}), JobVerdict::Waiting, false,
         QStringLiteral("in coda: la stampante chiede carta")},
        {"door open", reading(5, {"job-printing"}, {"door-open"}), JobVerdict::Waiting, false,
         QStringLiteral("in stampa: sportello aperto")},
        {"a sheet awaited", reading(5, {"job-printing"}, {"media-needed-error"}), JobVerdict::Waiting, false,
         QStringLiteral("in stampa: la stampante attende un foglio")},
        {"a jam", reading(5, {"job-printing"}, {"media-jam-error"}, 4, QString(), QStringLiteral("Carta inceppata nel cassetto 2")),
         JobVerdict::Waiting, false, QStringLiteral("in stampa: carta inceppata; Carta inceppata nel cassetto 2")},
        {"toner low", reading(5, {"job-printing"}, {"toner-low-report"}), JobVerdict::Waiting, false,
         QStringLiteral("in stampa: toner quasi esaurito")},
        {"paused by the administrator", reading(3, {"job-queued"}, {"paused"}, 5, QString(), QStringLiteral("Manutenzione")),
         JobVerdict::Waiting, false, QStringLiteral("in coda, la stampante è ferma: sospesa; Manutenzione")},
        {"held until night", reading(4, {"job-hold-until-specified"}, {"none"}, 3, QStringLiteral("night")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa fino a stanotte")},
        {"held until the evening", reading(4, {"job-hold-until-specified"}, {"none"}, 3, QStringLiteral("evening")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa fino a stasera")},
        {"held until the weekend", reading(4, {"job-hold-until-specified"}, {"none"}, 3, QStringLiteral("weekend")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa fino al fine settimana")},
        {"held until a time", reading(4, {"job-hold-until-specified"}, {"none"}, 3, inUtc), JobVerdict::Waiting, false,
         QStringLiteral("in attesa fino alle ") + local},
        {"held until released", reading(4, {"job-hold-until-specified"}, {"none"}, 3, QStringLiteral("indefinite")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa di rilascio alla stampante")},
        {"held for a password", reading(4, {"cups-held-for-authentication"}, {"none"}, 3, QStringLiteral("auth-info-required")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa di una password nel sistema di stampa")},
        {"held for the next try", reading(4, {"resources-are-not-ready"}, {"none"}, 3, QStringLiteral("no-hold")),
         JobVerdict::Waiting, false, QStringLiteral("in attesa di un nuovo tentativo del sistema di stampa")},
    };
    for (const auto& c : cases) {
        PrintJobJudge judge;
        const JobJudgement j = judge.judge(c.r);
        EXPECT_EQ(j.verdict, c.verdict) << c.name;
        EXPECT_EQ(j.cancel, c.cancel) << c.name;
        if (c.verdict != JobVerdict::Printed)
            EXPECT_EQ(j.words, c.words) << c.name;
    }

    // The printer asking for paper, then given it: a move, as a page is.
    PrintJobJudge judge;
    EXPECT_FALSE(judge.judge(reading(5, {"job-printing"}, {"media-empty-error"})).moved);
    EXPECT_FALSE(judge.judge(reading(5, {"job-printing"}, {"media-empty-error"})).moved);
    EXPECT_TRUE(judge.judge(reading(5, {"job-printing"}, {"none"})).moved);
}

// A caller reads the hand-offs since its watch began: one delivery is
// enough to record; without one, a hand-off left without an answer asks,
// and so does a print that handed nothing over; a refusal alone skips.
TEST_F(PrintJobTest, TheWatchTellsWhatTheHandOffsBecame)
{
    using H = PrintHandOff;
    const struct {
        std::vector<H> handOffs;
        H outcome;
        PrintRecordStep step;
    } cases[] = {
        {{}, H::Cancelled, PrintRecordStep::Ask},
        {{H::Cancelled}, H::Cancelled, PrintRecordStep::Ask},
        {{H::Delivered}, H::Delivered, PrintRecordStep::Record},
        {{H::Refused}, H::Refused, PrintRecordStep::Skip},
        {{H::NoAnswer}, H::NoAnswer, PrintRecordStep::Ask},
        {{H::Refused, H::Delivered}, H::Delivered, PrintRecordStep::Record},
        {{H::Refused, H::NoAnswer}, H::NoAnswer, PrintRecordStep::Ask},
    };
    for (const auto& c : cases) {
        NoteHandOff(H::Refused);  // before the watch: not its business
        const PrintJobWatch watch;
        for (H h : c.handOffs) NoteHandOff(h);
        EXPECT_EQ(watch.outcome(), c.outcome) << c.handOffs.size();
        EXPECT_EQ(RecordStepFor(watch.outcome()), c.step) << c.handOffs.size();
    }
}

// A report is named after the window it is printed from.
TEST_F(PrintJobTest, AReportIsNamedAfterItsWindow)
{
    QWidget window;
    window.setWindowTitle("Stampa piano dei conti");
    auto* inside = new QWidget(&window);
    inside->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    inside->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != inside) GTEST_SKIP() << "no focus on this display";
    QString title;
    PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
        title = doc.title;
        return true;
    };
    ReportPrint report(false);
    report.AddRow("riga");
    report.Finish();
    EXPECT_EQ(title, "Stampa piano dei conti");
}

// The spreadsheet prints through SendToPrinter: its pages on the page model
// (the cells' texts, the header and footer worked out), named after the
// sheet's window, and the print system's answer is the print's.
TEST_F(PrintJobTest, TheSpreadsheetPrintsThroughTheOnePath)
{
    SheetControl sheet;
    sheet.SetPrintHeader("Pagina &P di &N");
    for (int r = 1; r <= 150; ++r) sheet.SetCellText(r, 1, QString("Riga %1").arg(r));
    sheet.SetCellText(1, 2, "Totale");

    // Nothing prints while the program has not installed the print.
    SheetControl::SetPrintHandler({});
    EXPECT_FALSE(sheet.Print(false));
    EXPECT_EQ(cap.prints, 0);

    const PageDocument doc = SheetPageDocument(sheet, "Foglio elettronico");
    EXPECT_EQ(doc.title, "Foglio elettronico");
    ASSERT_GE(doc.pages.size(), 2u);
    const QStringList first = PageTextLines(doc.pages.front());
    EXPECT_TRUE(first.contains("Riga 1"));
    EXPECT_TRUE(first.contains("Totale"));
    EXPECT_TRUE(first.contains(QString("Pagina 1 di %1").arg(doc.pages.size())));
    EXPECT_FALSE(first.contains("Riga 150"));
    EXPECT_TRUE(PageTextLines(doc.pages.back()).contains("Riga 150"));

    InstallSheetPrinting();
    int pages = 0;
    bool accepts = true;
    PrintOutputHooks().print = [&](const PageDocument& printed, QPrinter*) {
        pages = int(printed.pages.size());
        if (!accepts) NoteHandOff(PrintHandOff::Refused);
        return accepts;
    };
    const int delivered = DeliveredDocumentCount();
    EXPECT_TRUE(sheet.Print(false));
    EXPECT_EQ(pages, int(doc.pages.size()));
    EXPECT_EQ(DeliveredDocumentCount(), delivered + 1);
    accepts = false;
    EXPECT_FALSE(sheet.Print(false));
    EXPECT_EQ(DeliveredDocumentCount(), delivered + 1);
    // With the printer choice first: cancelled, nothing is handed over.
    pages = 0;
    EXPECT_FALSE(sheet.Print(true));
    EXPECT_EQ(pages, 0);
    SheetControl::SetPrintHandler({});
}

// The other workstation of the held entry's test: settles the pending
// final prints of ZUNDO_HELD_ENTRY_FOLDER, which it must find held: it asks
// nothing, records nothing and drops nothing.
TEST_F(PrintJobTest, HeldEntryOtherWorkstation)
{
    const char* parentFolder = std::getenv("ZUNDO_HELD_ENTRY_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the held entry's test only";
    DataFolder = QString::fromLocal8Bit(parentFolder);
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    int shown = 0;
    SetMessageResponder([&](const QString&, int, const QString&) {
        ++shown;
        return MsgNo;
    });
    bool recorded = false;
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [&](const PendingFinalPrint&) {
        recorded = true;
        return FinalRecord::Recorded;
    });
    EXPECT_FALSE(recorded);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
}

// A second workstation that settles at the very moment an entry takes its
// name (first kept, then kept again with what the server answered) finds
// it held and leaves it without a word: the claim is the save's own, from
// before the name. Its job stands at the printer, so that a workstation
// that took it would ask about it.
TEST_F(PrintJobTest, AnEntryIsHeldFromTheMomentItTakesItsName)
{
    const QString folder = CompanyFolder("print_held_entry");
    TestPrintServer server("print-held-entry");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    HandedJob job{QStringLiteral("Ufficio"), 0, QStringLiteral("Registro IVA vendite marzo 2024"), {},
                  PrintServerIdentity(), QDateTime::currentSecsSinceEpoch()};
    job.mark = NewFinalPrintMark();
    PageDocument doc;
    doc.title = job.title;
    doc.pages.resize(1);
    PrintJobOrder order;
    order.queue = job.queue;
    order.title = JobNameOf(job);
    ASSERT_TRUE(ComposeDocumentPdf(doc, &order.pdf));
    const PrintJobAnswer answer = SubmitPrintJob(order);
    ASSERT_EQ(answer.outcome, PrintJobOutcome::Accepted) << answer.reason.toStdString();
    job.id = answer.jobId;
    PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di marzo"),
                              QStringLiteral("3;4;-"), ThisWorkstationName()};
    pending.sending = true;
    std::vector<int> others;
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        if (QByteArray(step) != "named" || !path.contains(QStringLiteral("SD-")))
            return;
        auto other = testsupport::Workstation::Spawn("PrintJobTest.HeldEntryOtherWorkstation",
                                                     {"ZUNDO_HELD_ENTRY_FOLDER=" + folder.toStdString()});
        others.push_back(testsupport::ExitCode(other.Wait(std::chrono::seconds(60))));
    });
    const auto noHook = qScopeGuard([] { SetWholeFileStepHook({}); });
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    pending.sending = false;
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    SetWholeFileStepHook({});
    EXPECT_EQ(others, (std::vector<int>{0, 0}));
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    EXPECT_EQ(server.jobState(job.id), 5);
    ASSERT_EQ(DropPendingFinalPrint(pending), QString());
}

// A pending final print's file that cannot be read is never settled: the
// entry into the company tells it, naming the file, and leaves it.
TEST_F(PrintJobTest, AnUnreadablePendingEntryIsTold)
{
    const QString folder = CompanyFolder("print_unreadable_entry");
    QFile broken(folder + QStringLiteral("2024ABSD-rotto.DAT"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ non è una stampa");
    broken.close();
    QStringList told;
    SetMessageResponder([&](const QString& text, int, const QString&) {
        told << text;
        return MsgOk;
    });
    SettleCompanyPendingFinalPrints();
    ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("2024ABSD-rotto.DAT"))) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("non è leggibile"))) << told.front().toStdString();
    EXPECT_TRUE(broken.exists());
}

// One job is one entry, whatever copies exist: a copy of an entry that was
// settled (a restored backup, a copied data folder) is dropped as settled,
// nothing asked again.
TEST_F(PrintJobTest, ACopyOfASettledEntryIsDroppedAsSettled)
{
    const QString folder = CompanyFolder("print_settled_copy");
    TestPrintServer server("print-settled-copy");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    server.pointHere();
    PendingFinalPrint pending = ForgottenJobsEntry(QStringLiteral("3;4;-"), PrintServerIdentity());
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    QFile original(PendingFinalPrintPath(pending));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    int questions = 0;
    SetMessageResponder([&](const QString&, int style, const QString&) {
        if (style == MsgConfirmDefaultNo)
            ++questions;
        return MsgNo;
    });
    auto settle = [] {
        SettlePendingFinalPrints(QStringLiteral("regiv1"), [](const PendingFinalPrint&) { return FinalRecord::Recorded; });
    };
    // A job its server no longer knows: its sender asked whether it came
    // out; NO.
    settle();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());

    QFile copy(folder + QStringLiteral("2024ABSD-ripristinata.DAT"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();
    ASSERT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    settle();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
}

// An entry whose words the program cannot read records nothing: once its
// sender says the paper came out, the operator is told that the month was
// not recorded (never that it was), and the entry stays where it is.
TEST_F(PrintJobTest, AnEntryWithoutTheProgramsWordsIsToldNotRecorded)
{
    const QString folder = CompanyFolder("print_entry_without_words");
    TestPrintServer server("print-entry-without-words");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    server.pointHere();
    PendingFinalPrint pending = ForgottenJobsEntry(QStringLiteral("non sono parole del programma"), PrintServerIdentity());
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    QStringList warnings;
    SetMessageResponder([&](const QString& text, int style, const QString&) {
        if (style == MsgConfirmDefaultNo)
            return MsgYes;
        warnings << text;
        return MsgOk;
    });
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [](const PendingFinalPrint&) { return FinalRecord::Unreadable; });
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("non è stata registrata"))) << warnings.front().toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
}

// A failed job is told by who stopped it: the printer or the print system
// ("ha interrotto il lavoro"), or somebody who cancelled it, at the printer
// or from the queue, never told as stopped by the printer.
TEST_F(PrintJobTest, AFailedJobIsToldByWhoStoppedIt)
{
    const struct {
        const char* words;
        const char* told;
    } cases[] = {
        {"interrotto dalla stampante: carta esaurita",
         "La stampante «Ufficio» ha interrotto il lavoro «Bolla n. 7»: interrotto dalla stampante: carta esaurita"},
        {"fermato: filtro non riuscito", "La stampante «Ufficio» ha interrotto il lavoro «Bolla n. 7»: fermato: filtro non riuscito"},
        {"annullato: annullato dall'utente", "Il lavoro «Bolla n. 7» su «Ufficio» è stato annullato dall'utente"},
        {"annullato: annullato sulla stampante", "Il lavoro «Bolla n. 7» su «Ufficio» è stato annullato sulla stampante"},
        {"annullato", "Il lavoro «Bolla n. 7» su «Ufficio» è stato annullato"},
        {"annullato: in arresto", "Il lavoro «Bolla n. 7» su «Ufficio» è stato annullato: in arresto"},
        {"annullatore: x", "La stampante «Ufficio» ha interrotto il lavoro «Bolla n. 7»: annullatore: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailedJobSentence(QStringLiteral("Ufficio"), QStringLiteral("Bolla n. 7"), QString::fromUtf8(c.words)),
                  QString::fromUtf8(c.told))
            << c.words;
}
