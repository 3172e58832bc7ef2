// The report print protocol: headings on every page, rows per page, the
// preview switch, and the same report read back from a PDF.
#include "print/PageRenderer.h"
#include "print/ReportPrint.h"
#include "print_fixture.h"

namespace {

const QString kSeparator(70, QChar(0x00AF));

QStringList Heading(int page)
{
    return {kSeparator,
            QString("Data: 01/03/2024                    STAMPA CLIENTI              Pag. %1").arg(page),
            "DITTA DI PROVA SRL", kSeparator, "Ragione sociale                CAP"};
}

// A report as the customer list prints it: 5 heading lines counted, the page
// closed by the separator, the document closed by the separator and a blank.
void PrintList(int rows, bool preview)
{
    ReportPrint report(preview, Heading, {kSeparator});
    for (int i = 1; i <= rows; ++i)
        report.AddRow(QString("Cliente %1").arg(i, 4, 10, QChar('0')).leftJustified(31) + "00100");
    report.Finish({kSeparator, " "});
}

}  // namespace

using ReportPrintTest = PrintTest;

TEST_F(ReportPrintTest, HeadingOnEveryPageAndRowsPerPage)
{
    struct Case {
        int rowsPerPage, rows, pages;
    } cases[] = {
        {20, 0, 1},
        {20, 1, 1},
        {20, 16, 1},  // exactly full: no page with the heading alone
        {20, 17, 2},
        {20, 100, 7},
        {60, 250, 5},
    };
    for (const Case& c : cases) {
        PrintRowsPerPage = c.rowsPerPage;
        PrintList(c.rows, true);
        const PageDocument& doc = ANTEP::Surface().Document();
        ASSERT_EQ(int(doc.pages.size()), c.pages) << c.rows;
        const int perPage = c.rowsPerPage - 4;  // the count starts at 5
        int seen = 0;
        for (int p = 0; p < c.pages; ++p) {
            const QStringList lines = PageTextLines(doc.pages[size_t(p)]);
            ASSERT_GE(lines.size(), 5);
            EXPECT_EQ(lines.mid(0, 5), Heading(p + 1)) << "page " << p + 1;
            const int rowsHere = int(lines.filter("Cliente ").size());
            const bool last = p == c.pages - 1;
            if (!last) {
                EXPECT_EQ(rowsHere, perPage);
                EXPECT_EQ(lines.size(), 5 + perPage + 1);
                EXPECT_EQ(lines.last(), kSeparator);
            } else {
                EXPECT_EQ(rowsHere, c.rows - seen);
                EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{kSeparator, " "}));
            }
            if (rowsHere > 0)
                EXPECT_EQ(lines[5], QString("Cliente %1").arg(seen + 1, 4, 10, QChar('0')).leftJustified(31) + "00100");
            seen += rowsHere;
        }
        EXPECT_EQ(seen, c.rows);
    }
    EXPECT_EQ(cap.modalShows, int(std::size(cases)));
    EXPECT_EQ(cap.prints, 0);  // previewed documents are printed only on request
}

TEST_F(ReportPrintTest, SettingsReachTheSurface)
{
    PrintFontName = "Courier New";
    PrintFontSize = 8;
    LeftMarginText = "25mm";
    TopMarginText = "12mm";
    RunPrintSettings().PrintOrientation = 1;
    ANTEP::Surface().SetBold(true);  // left over by an earlier user
    PrintList(3, true);
    const PageDocument& doc = ANTEP::Surface().Document();
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_GT(doc.pages[0].widthMm, doc.pages[0].heightMm);
    const auto& first = std::get<PageTextItem>(doc.pages[0].items[0]);
    EXPECT_DOUBLE_EQ(first.x, 25);
    EXPECT_DOUBLE_EQ(first.y, 12);
    EXPECT_EQ(doc.font(first.font).family, "Courier New");
    EXPECT_EQ(doc.font(first.font).pointSize, 8);
    EXPECT_FALSE(doc.font(first.font).bold);
}

TEST_F(ReportPrintTest, ValuesNotSetYetFallBackToUsableOnes)
{
    PrintFontName.clear();
    PrintFontSize = 0;
    PrintRowsPerPage = 0;  // would otherwise break the page after every row
    PrintList(120, true);
    const PageDocument& doc = ANTEP::Surface().Document();
    ASSERT_EQ(doc.pages.size(), 3u);  // 56 rows a page
    EXPECT_EQ(PageTextLines(doc.pages[0]).filter("Cliente ").size(), 56);
    const auto& first = std::get<PageTextItem>(doc.pages[0].items[0]);
    EXPECT_EQ(doc.font(first.font).family, "Courier New");
    EXPECT_EQ(doc.font(first.font).pointSize, 10);
}

TEST_F(ReportPrintTest, WithoutPreviewTheDocumentGoesToThePrinterOnce)
{
    PrintRowsPerPage = 20;
    PrintList(40, false);
    EXPECT_EQ(cap.prints, 1);
    EXPECT_FALSE(cap.lastWithPrinter);  // the current printer
    EXPECT_EQ(cap.lastPageCount, 3);
    EXPECT_EQ(cap.lastFirstPage.mid(0, 5), Heading(1));
    EXPECT_EQ(cap.modalShows, 0);
    // The window stays loaded and hidden; the next previewed report shows
    // its own document, not the old one.
    ANTEP* w = ANTEP::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    PrintList(2, true);
    EXPECT_EQ(ANTEP::Existing(), w);
    EXPECT_EQ(cap.prints, 1);
    EXPECT_EQ(cap.modalShows, 1);
    EXPECT_EQ(w->surface().PageCount(), 1);
    EXPECT_EQ(PageTextLines(w->surface().Document().pages[0]).filter("Cliente ").size(), 2);
}

TEST_F(ReportPrintTest, ReportReadBackFromPdf)
{
    PrintRowsPerPage = 30;
    PrintList(60, true);  // 26 rows a page: 3 pages
    const QString file = TempPath("print-report-pdf", "clienti.pdf");
    ASSERT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file));
    const QString text = PdfText(file);
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        // pdftotext rebuilds the blanks between words only roughly.
        EXPECT_TRUE(pages[p].simplified().contains(QString("STAMPA CLIENTI Pag. %1 ").arg(p + 1))) << p;
        EXPECT_TRUE(pages[p].contains("DITTA DI PROVA SRL"));
        EXPECT_TRUE(pages[p].contains("Ragione sociale                CAP"));
    }
    EXPECT_TRUE(pages[0].contains("Cliente 0001                   00100"));  // columns kept
    EXPECT_TRUE(pages[0].contains("Cliente 0026"));
    EXPECT_FALSE(pages[0].contains("Cliente 0027"));
    EXPECT_TRUE(pages[1].contains("Cliente 0027"));
    EXPECT_TRUE(pages[2].contains("Cliente 0060"));
    EXPECT_TRUE(pages[0].contains(QString(70, QChar(0x00AF))));
}
