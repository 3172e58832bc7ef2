/*
 * Gives each print test the same starting point: no print window left over, the run-wide print
 * values at their defaults, and output hooks that record or answer at once. What the code under
 * test prints or shows modally is counted in a PrintCapture, which the test reads afterwards. A
 * fixture that overrides SetUp has to call this one before it finishes a report, because the hooks
 * must already be in place by then.
 */
#pragma once
// Shared pieces of the print tests: a fixture that gives every test a fresh
// print window, default settings and hooks that never block.
#include "print/ANTEP.h"
#include "print/JobFollowBeside.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "pdf_text.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

struct PrintCapture {
    int prints = 0;
    bool lastWithPrinter = false;
    int lastPageCount = 0;
    QStringList lastFirstPage;
    int modalShows = 0;
};

// The run-wide print values as the shell sets them from fresh parameters.
inline void DefaultPrintValues()
{
    PrintFontName = QStringLiteral("Courier New");
    PrintFontSize = 10;
    PrintRowsPerPage = 60;
    LeftMarginText = QStringLiteral("10mm");
    TopMarginText = QStringLiteral("10mm");
    WindowBackgroundStyle = 0;
    RunPrintSettings() = PrintSettings();
}

class PrintTest : public ::testing::Test {
protected:
    PrintCapture cap;
    ScriptedMessages messages;

    void SetUp() override
    {
        DiscardWindow();
        DefaultPrintValues();
        PrintHooks& h = PrintOutputHooks();
        // Drops whatever hooks an earlier test installed. The lambdas below capture this fixture,
        // so TearDown resets the hooks again before it is destroyed.
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter* printer) {
            ++cap.prints;
            cap.lastWithPrinter = printer != nullptr;
            cap.lastPageCount = int(doc.pages.size());
            // front() on an empty vector is undefined, so a document without pages records an
            // empty list.
            cap.lastFirstPage = doc.pages.empty() ? QStringList() : PageTextLines(doc.pages.front());
            return true;
        };
        // Both questions answer as if the operator cancelled; a test that needs a printer or a
        // file name puts in its own hook.
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [this](ANTEP&) { ++cap.modalShows; };
    }

    void TearDown() override
    {
        DiscardWindow();
        EndFollowsBeside();
        PrintOutputHooks() = PrintHooks();
    }

    static void DiscardWindow()
    {
        if (ANTEP* w = ANTEP::Existing())
            w->Unload();
        // Deferred deletions wait for an event loop, which the tests mostly do not run, so they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

inline QString TempPath(const char* folder, const char* file)
{
    // The parts are joined without a separator, so the folder text must already end with one.
    return QString::fromStdString(testsupport::FreshFolder(folder)) + QLatin1String(file);
}
