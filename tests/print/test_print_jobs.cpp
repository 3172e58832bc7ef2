// What the print jobs are named after, what a caller that records a print
// reads of the print system's answers, and the spreadsheet's print through
// the program's one path to the print system.
#include "print/PrintJobWatch.h"
#include "print/PrintJobTitles.h"
#include "print/ReportPrint.h"
#include "print/SheetPrint.h"
#include "print_fixture.h"

#include "platform/SheetControl.h"

#include <QApplication>
#include <QPrinter>
#include <QWidget>
#include <vector>

using PrintJobTest = PrintTest;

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
