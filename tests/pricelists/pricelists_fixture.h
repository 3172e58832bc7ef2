#pragma once
// Company "AB" of 2024 with a handful of articles, `pr` open on HandlePr,
// the company name "ZUNDO SRL" in the registry buffer, messages scripted
// and the print window's output caught (no printer, no modal wait).
#include "company_window_fixture.h"

#include "archive/CompanyRecord.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "pdf_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <map>
#include <string>
#include <vector>

class PriceListsTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("pricelists", "15/03/2024");
        if (HasFatalFailure()) return;
        ReadBufferParam.UnitPriceDecimals = 2;
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "ZUNDO SRL";
        PrintFontName = QStringLiteral("Courier New");
        PrintFontSize = 10;
        PrintRowsPerPage = 60;
        LeftMarginText = QStringLiteral("10mm");
        TopMarginText = QStringLiteral("10mm");
        RunPrintSettings() = PrintSettings();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            ++prints;
            lastPages.clear();
            for (const Page& page : doc.pages) lastPages.push_back(PageTextLines(page));
            pageCounts.push_back(int(doc.pages.size()));
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        h.runModal = [this](ANTEP& w) {
            ++previews;
            if (!pdfName.isEmpty()) w.findChild<QPushButton*>(QStringLiteral("Commad5"))->click();
        };
        Open(HandlePr, "pr");
        Open(HandlePc, "pc");
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        CompanyWindowTest::TearDown();
    }

    static ArticleRecord MakeArticle(const std::string& code, const std::string& description, const std::string& category = "")
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Category = category;
        a.VatCode = "22";
        a.Unit = "PZ";
        return a;
    }
    static void PutArticle(const ArticleRecord& a) { Put("ma", a.Code, a); }
    static std::map<std::string, ArticleRecord> Articles() { return Rows<ArticleRecord>("ma"); }
    static ArticleRecord Article(const std::string& code) { return Articles()[code]; }

    // The PDF written last against its golden text (ZUNDO_WRITE_GOLDEN
    // writes the golden file instead).
    void ExpectGolden(const QString& name)
    {
        ExpectGoldenText(PdfText(pdfName), "pricelists", name);
    }

    QString pdfName;
    int prints = 0;
    int previews = 0;
    std::vector<QStringList> lastPages;  // the lines of each page of the document printed last
    std::vector<int> pageCounts;
};
