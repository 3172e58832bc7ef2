// Every step that waits on the operator, the print system, another
// workstation or another thread tells the engine's watch, so that a test
// that runs one while its process holds a lock or a write group fails "WORK
// UNDER A LOCK" (tests/test_main.cpp): one of each kind planted under a
// lock, each failing, and each passing once nothing is held.
#include "shell_fixture.h"

#include "isam/vmx.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintJobWatch.h"
#include "test_support.h"

#include <gtest/gtest-spi.h>

#include <QDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Layout of the one scratch file the fixture creates; the steps never read its records, which
// matter only as something to lock or to open a group on.
const char* kLayout = "x30$,x2$,$";

// Holds one open file whose handle serves both as the lock and as the write group.
// ExpectFailsUnderALock runs a step three times through FailuresOf: under a key, in a group, and
// with nothing held. A step must therefore be repeatable.
class WaitsUnderALockTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        folder = testsupport::FreshFolder("waits-under-a-lock");
        ASSERT_EQ(VmxCreate(folder + "attesa", 5, 0, 0, 0, kLayout), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(folder + "attesa", 0, 3, handle, "x"), VmxStat::Ok);
        // No print server there: each call is answered at once.
        qputenv("CUPS_SERVER", QByteArray::fromStdString(folder + "nessun-server.sock"));
        // Start from default hooks, then set the limit: the other way round, the reset would wipe
        // the 200 ms.
        PrintOutputHooks() = PrintHooks{};
        PrintOutputHooks().jobWaitLimitMs = 200;
    }
    void TearDown() override
    {
        // Leftovers of a test that stopped midway go first, the group and then the key, while the
        // handle is still open.
        if (VmxInGroup()) VmxRollbackGroup();
        VmxUnlock(handle, "K1");
        VmxClose(handle);
        PrintOutputHooks() = PrintHooks{};
        qunsetenv("CUPS_SERVER");
        ShellTest::TearDown();
    }

    // The failures `step` makes: run holding a key, in a write group, and
    // holding nothing.
    std::vector<std::string> FailuresOf(const std::function<void()>& step, const std::function<void()>& hold,
                                        const std::function<void()>& letGo)
    {
        ::testing::TestPartResultArray results;
        {
            // Taken before the reporter is in place, so a lock or group that can't be had shows up
            // as an ordinary failure of this test and isn't captured as one of the step's.
            hold();
            // Captures failures from all threads, not just this one, until the block ends; from
            // then on failures are reported normally again.
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            step();
            letGo();
        }
        std::vector<std::string> failures;
        // Only messages carrying the watch's marker count; other captured failures are left out of
        // the list.
        for (int i = 0; i < results.size(); ++i)
            if (std::string(results.GetTestPartResult(i).message()).find("WORK UNDER A LOCK") != std::string::npos)
                failures.push_back(results.GetTestPartResult(i).message());
        return failures;
    }

    // `noted` must appear in at least one failure under the key and in one within the group. With
    // nothing held the rule is stricter: no marked failure at all, whatever its text.
    void ExpectFailsUnderALock(const char* kind, const std::string& noted, const std::function<void()>& step)
    {
        SCOPED_TRACE(kind);
        auto named = [&](const std::vector<std::string>& failures) {
            for (const std::string& f : failures)
                if (f.find(noted) != std::string::npos) return true;
            return false;
        };
        const auto underKey = FailuresOf(
            step, [&] { ASSERT_EQ(VmxLock(handle, "K1"), VmxStat::Ok); }, [&] { VmxUnlock(handle, "K1"); });
        EXPECT_TRUE(named(underKey)) << "nothing noted \"" << noted << "\" under a lock (" << underKey.size()
                                     << " failures)";
        const auto inGroup = FailuresOf(
            step, [&] { ASSERT_EQ(VmxBeginGroup({handle}), VmxStat::Ok); }, [&] { VmxRollbackGroup(); });
        EXPECT_TRUE(named(inGroup)) << "nothing noted \"" << noted << "\" in a write group";
        const auto holdingNothing = FailuresOf(step, [] {}, [] {});
        // front() is evaluated only when the expectation fails, that is, when the list has an
        // entry.
        EXPECT_TRUE(holdingNothing.empty()) << holdingNothing.front();
    }

    // Closes the modal window in front as soon as it is shown.
    static void CloseTheModalWindow()
    {
        // The timer must be set before the window opens, because opening it blocks. It fires once
        // the modal window's own event loop runs.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    }

    std::string folder;
    VmxHandle handle = 0;
};

class PlainDialog : public QDialog {
public:
    // The object name is what the test expects to read back in "modal window PIANO".
    PlainDialog() { setObjectName("PIANO"); }
};

// Hooks set by one step stay in force for the later ones until TearDown, so each step sets those
// it depends on.
TEST_F(WaitsUnderALockTest, EachStepThatWaitsFailsTheTestUnderALock)
{
    const HandedJob job{QStringLiteral("nessuna"), 7, QStringLiteral("Registro"), {}};
    ExpectFailsUnderALock("a modal window of the window kit", "modal window PIANO", [] {
        Dispatcher::Register("w1", Dispatcher::OpenRule::Modal, [] { return new PlainDialog; });
        CloseTheModalWindow();
        Dispatcher::Open("w1");
    });
    ExpectFailsUnderALock("the preview", "preview", [] {
        // Returns at once in place of the modal loop, so nobody has to close the preview.
        PrintOutputHooks().runModal = [](ANTEP&) {};
        ANTEP::Instance()->ShowModal();
        ANTEP::Instance()->Unload();
    });
    ExpectFailsUnderALock("the preview's \"Crea PDF\": its dialog and its save", "PDF written", [this] {
        PrintOutputHooks().askPdfFileName = [this](QWidget*) {
            return QString::fromStdString(folder + "anteprima.pdf");
        };
        ANTEP* preview = ANTEP::Instance();
        // The button is found by its exact text, ampersand included, and click() runs its handler
        // before returning.
        for (QPushButton* b : preview->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Crea PDF")) b->click();
        preview->Unload();
    });
    ExpectFailsUnderALock("a file dialog", "file dialog", [] {
        // An empty name stands for a dialog the operator cancelled.
        PrintOutputHooks().askPdfFileName = [](QWidget*) { return QString(); };
        AskPdfFileName(nullptr);
    });
    ExpectFailsUnderALock("the printer choice", "printer choice", [] {
        PrintOutputHooks().choosePrinter = [](QPrinter&, QWidget*) { return false; };
        QPrinter printer;
        ChoosePrinter(printer, nullptr);
    });
    ExpectFailsUnderALock("the print system's reading of a job", "print system: job read",
                          [&] { ReadPrintJob(job.queue, job.id); });
    ExpectFailsUnderALock("the print system's cancel", "print system: job cancelled",
                          [&] { CancelPrintJob(job.queue, job.id); });
    ExpectFailsUnderALock("the question about a job still queued", "queued print job asked about", [&] {
        // Queued inside the step, so each of the three runs has its answer ready before the
        // question comes.
        messages.Answer(MsgNo);
        AskToRecordQueuedJob(job, QStringLiteral("la stampa"));
    });
    ExpectFailsUnderALock("the follow window", "print job followed", [&] { FollowHandedJob(job); });
    ExpectFailsUnderALock("a set's turn", "turn of the set of", [this] {
        SaveWholeFiles({{QString::fromStdString(folder + "insieme.txt"), QByteArrayLiteral("x")}});
    });
    ExpectFailsUnderALock("the log's append", "entry appended to",
                          [this] { AppendWholeEntry(QString::fromStdString(folder + "log.txt"), "voce\r\n"); });
}

}  // namespace
