#pragma once
// The companies of the price-list tests: company "AB" of 2024 with its
// archive set, `pr` and `pc` open on their shared handles, the company's
// name for the report headings and the print window's output caught
// instead of going to a printer. PriceListsTest is the company of the list
// prints and writes (15/03/2024, "ZUNDO SRL", the print window's every exit
// caught: no printer, no modal wait); PriceListSalesTest that of the sales
// offer, the list copy and the sales statistics (20/06/2024, "FERRAMENTA
// ROSSI", with customers and a supplier).
#include "company_window_fixture.h"

#include "archive/CompanyRecord.h"
#include "archive/Records.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "pdf_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What the two companies share: the articles put and read back, and the
// print window and its output hooks left as they were found.
class PricelistsCompanyTest : public testsupport::CompanyWindowTest {
protected:
    void TearDown() override
    {
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        PrintRowsPerPage = 0;
        ReadBufferDataz = CompanyRecord{};
        CompanyWindowTest::TearDown();
    }

    static void PutArticle(const ArticleRecord& a) { Put("ma", a.Code, a); }
    // `count` articles "K0000", "K0001", ... "ARTICOLO", each with the list
    // prices `prices` sets.
    static void PutNumberedArticles(int count, const std::function<void(ArticleRecord&)>& prices)
    {
        for (int n = 0; n < count; ++n) {
            char code[16];
            std::snprintf(code, sizeof code, "K%04d", n);
            ArticleRecord a;
            a.Code = code;
            a.Description = "ARTICOLO";
            prices(a);
            PutArticle(a);
        }
    }
    static std::map<std::string, ArticleRecord> Articles() { return Rows<ArticleRecord>("ma"); }
};

class PriceListsTest : public PricelistsCompanyTest {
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

class PriceListSalesTest : public PricelistsCompanyTest {
protected:
    void SetUp() override
    {
        StartCompany("prl", "20/06/2024");
        Open(HandlePr, "pr");
        PutAccount("00101", "ROSSI & FIGLI", "f", "TORINO");
        PutAccount("00201", "BIANCHI SRL", "c", "ROMA");
        PutAccount("00202", "VERDI SNC", "c", "MILANO");
        Open(HandlePc, "pc");
        ReadBufferDataz.Name = "FERRAMENTA ROSSI";
        PrintRowsPerPage = 60;
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            printed.push_back(doc);
            return true;
        };
        ArchiveStatus = 0;
    }

    static void PutAccount(const char* code, const char* name, const char* kind, const char* city)
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.City = city;
        Put("pc", code, a);
    }

    static ArticleRecord MakeArticle(const std::string& code, const std::string& description,
                                     const std::string& category = "CAT")
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Category = category;
        return a;
    }

    // Stores a movement under the next key of its own, touching no article.
    void PutMovement(const char* type, const char* date, const std::string& article, double quantity, double value,
                     const char* account = "")
    {
        StockMovementRecord m;
        m.MovementType = type;
        m.MovementDate = date;
        m.ArticleCode = article;
        m.Quantity = quantity;
        m.Value = value;
        m.AccountCode = account;
        char key[16];
        std::snprintf(key, sizeof key, "%08d", ++movementNumber);
        Put("mm", key, m);
    }

    // The text lines of a page of the last document printed.
    QStringList Page(int page = 0) const
    {
        return printed.empty() ? QStringList() : PageTextLines(printed.back().pages.at(std::size_t(page)));
    }
    int PageCount() const { return printed.empty() ? 0 : int(printed.back().pages.size()); }

    std::vector<PageDocument> printed;
    int movementNumber = 0;
};
