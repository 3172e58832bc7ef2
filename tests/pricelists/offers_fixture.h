#pragma once
// Company "AB", year 2024 with its archive set, `pr` and `pc` open on their
// shared handles (customers "00201" "BIANCHI SRL" of Roma and "00202"
// "VERDI SNC" of Milano, supplier "00101" "ROSSI & FIGLI" of Torino), the
// company's name for the report headings, and the print window's output
// caught instead of going to a printer.
#include "company_window_fixture.h"

#include "archive/Records.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"

#include <map>
#include <string>
#include <vector>

class PricelistsTest : public testsupport::CompanyWindowTest {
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
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        PrintRowsPerPage = 0;
        ReadBufferDataz = CompanyRecord{};
        CompanyWindowTest::TearDown();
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
    static void PutArticle(const ArticleRecord& a) { Put("ma", a.Code, a); }
    static std::map<std::string, ArticleRecord> Articles() { return Rows<ArticleRecord>("ma"); }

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
