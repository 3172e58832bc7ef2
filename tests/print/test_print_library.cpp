// libcups is loaded at the first call to the print system, not at the
// program's start. Where it cannot be loaded, every call is told as one the
// print system did not answer, naming why, and nothing hangs; a library
// there at a later call is loaded then.
//
// Each case runs in a process of its own (a death test re-executes the
// test program), since a process loads the library at most once.
#include "print_fixture.h"

#include "platform/CupsLibrary.h"
#include "platform/PrintSystem.h"

#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kMissingLibrary = "libcups-assente.so.2";

// Ends the child: 0 when nothing was found wrong, else 1 with the faults.
[[noreturn]] void EndWith(const QStringList& faults)
{
    for (const QString& fault : faults)
        std::fprintf(stderr, "%s\n", fault.toLocal8Bit().constData());
    std::fflush(stderr);
    _exit(faults.isEmpty() ? 0 : 1);
}

class PrintLibraryTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The real hand-off, without a printer choice.
        PrintHooks& h = PrintOutputHooks();
        h.print = nullptr;
        h.choosePrinter = nullptr;
    }
};

TEST_F(PrintLibraryTest, MissingLibraryIsToldAsAPrintSystemThatDoesNotAnswer)
{
    EXPECT_EXIT(
        {
            QStringList faults;
            auto expect = [&faults](bool ok, const QString& what) {
                if (!ok)
                    faults << what;
            };
            SetCupsLibraryFile(kMissingLibrary);
            KeepToolkitOffPrintServer();

            const PrintQueues queues = ReadPrintQueues();
            expect(queues.reach == PrintSystemReach::NoAnswer && queues.queues.empty(),
                   QStringLiteral("queues: %1 %2").arg(int(queues.reach)).arg(queues.reason));
            expect(queues.reason.contains(QStringLiteral("non è disponibile")) &&
                       queues.reason.contains(QLatin1String(kMissingLibrary)),
                   QStringLiteral("queues' reason: ") + queues.reason);

            PrintJobOrder order;
            order.queue = QStringLiteral("Ufficio");
            order.title = QStringLiteral("Fattura n. 1");
            order.pdf = QByteArrayLiteral("%PDF-1.4\n%%EOF\n");
            const PrintJobAnswer job = SubmitPrintJob(order);
            expect(job.outcome == PrintJobOutcome::NoAnswer && job.jobId == 0,
                   QStringLiteral("submission: %1 %2").arg(int(job.outcome)).arg(job.reason));
            expect(job.reason.contains(QStringLiteral("non è disponibile")),
                   QStringLiteral("submission's reason: ") + job.reason);

            const PrintJobState state = ReadPrintJob(QStringLiteral("Ufficio"), 7);
            expect(state.reach == PrintSystemReach::NoAnswer && !state.known,
                   QStringLiteral("job: %1 %2").arg(int(state.reach)).arg(state.reasons));
            expect(!CancelPrintJob(QStringLiteral("Ufficio"), 7), QStringLiteral("cancel taken"));

            // The operator's print: told as a print system that does not
            // answer, and not printed.
            PageDocument doc;
            doc.title = QStringLiteral("Fattura n. 1");
            doc.pages.emplace_back();
            messages.Clear();
            const bool sent = SendToPrinter(doc, nullptr);
            const QString told = messages.Texts().join(QStringLiteral(" | "));
            expect(!sent, QStringLiteral("told as printed"));
            expect(messages.Count() == 1 && told.startsWith(QStringLiteral("Il sistema di stampa non risponde")) &&
                       told.contains(QStringLiteral("non è disponibile")),
                   QStringLiteral("told: ") + told);
            EndWith(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PrintLibraryTest, LibraryThereAtALaterCallIsLoadedThen)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("print-library-later"));
    EXPECT_EXIT(
        {
            QStringList faults;
            setenv("CUPS_SERVER", (folder + QStringLiteral("nessuno.sock")).toLocal8Bit().constData(), 1);
            SetCupsLibraryFile(kMissingLibrary);
            QString why;
            if (CupsLibraryLoaded(&why) || !why.contains(QLatin1String(kMissingLibrary)))
                faults << QStringLiteral("missing library loaded, or not named: ") + why;
            SetCupsLibraryFile("libcups.so.2");
            if (!CupsLibraryLoaded(&why))
                faults << QStringLiteral("libcups.so.2 not loaded: ") + why;
            // The server, not the library, answers for itself now.
            const PrintQueues queues = ReadPrintQueues();
            if (queues.reach != PrintSystemReach::NoServer || queues.reason.contains(QStringLiteral("non è disponibile")))
                faults << QStringLiteral("queues: %1 %2").arg(int(queues.reach)).arg(queues.reason);
            EndWith(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
