/*
 * Gives article tests a fresh company before each test and puts the log clock back after it. SetUp
 * stores the VAT codes before it opens the two windows, and tests then compare what the windows
 * did through the static readers, which fetch the rows from the archive at each call. BusyArticle
 * builds a filled record but does not store it.
 */
#pragma once
// Company "AB", year 2024 with its archive set and a VAT table ("0", "04",
// "22"), `pr` open on HandlePr and `civa` on HandleCiva, messages scripted,
// archive-error beeps counted, the log's clock fixed; helpers to put and read
// articles.
#include <gtest/gtest.h>

#include "company_window_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <map>
#include <string>

#include "qt_printers.h"

class ArticleTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("article", "20/06/2024", {"civa"});
        // A fatal gtest failure returns only from the function it occurs in, so without this check
        // SetUp would go on without a started company.
        if (HasFatalFailure()) return;
        ReadBufferParam.UnitPriceDecimals = 2;
        ReadBufferParam.SearchListMaxRows = 50;
        for (const char* code : {"22", "0", "04"}) {
            VatCodeRecord v;
            v.Code = code;
            Put("civa", code, v);
        }
        Open(HandlePr, "pr");
        Open(HandleCiva, "civa");
        SetLogClock([] { return QDateTime(QDate(2024, 6, 20), QTime(10, 30, 0)); });
        // Cleared last, so a status left by the steps above is not taken for a result of the test.
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseWindows();
        SetLogClock({});
        CompanyWindowTest::TearDown();
    }

    static std::map<std::string, ArticleRecord> Articles() { return Rows<ArticleRecord>("ma"); }
    // The lookup works on a temporary map, so a missing code gives a default record, not a
    // failure; HasArticle tells the two apart.
    static ArticleRecord Article(const std::string& code) { return Articles()[code]; }
    static bool HasArticle(const std::string& code) { return Articles().count(code) == 1; }

    // An article with some of everything, as movements and documents leave it.
    static ArticleRecord BusyArticle(const std::string& code)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = "ARTICOLO " + code;
        a.VatCode = "22";
        a.InitialQuantity = 3;
        a.LoadQuantity = 10;
        a.LoadValue = 125.5;
        a.UnloadQuantity = 4;
        a.UnloadValue = 80;
        a.CustomerReturnQuantity = 1;
        a.SupplierReturnQuantity = 2;
        a.CommittedQuantity = 2;
        a.OrderedQuantity = 5;
        // Initial plus loaded plus customer returns, less unloaded and supplier returns: 8 here.
        a.StockQuantity = 3 + 10 + 1 - 4 - 2;
        // Stock less committed plus ordered: 8 - 2 + 5 = 11.
        a.AvailableQuantity = a.StockQuantity - 2 + 5;
        a.MinimumStock = 7;
        a.LastPurchasePrice = 12.55;
        a.LastPurchaseDate = "20240301";
        a.LastSaleDate = "20240410";
        a.OfferDiscount = 5;
        a.SoldQuantityWork = 9;
        a.InitialValue = 30;
        a.ListPrices[1] = 20;
        a.ListPrices[5] = 18.5;
        return a;
    }

    static QString LogText()
    {
        QFile f(LogFileName());
        // A log that cannot be opened reads the same as an empty one.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
};
