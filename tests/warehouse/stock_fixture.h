/*
 * Starts a company with its articles archive ready for stock tests, and builds articles and
 * movements whose results are read back by code or key.
 */
#pragma once
// Company "AB", year 2024 with its archive set, `pr` open on HandlePr, and
// helpers to put and read articles and stock movements.
#include "company_window_fixture.h"

#include <map>
#include <string>

#include "qt_printers.h"

class StockTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("stock", "20/06/2024");
        Open(HandlePr, "pr");
        ArchiveStatus = 0;
    }

    // The initial quantity is also the stock and the available quantity, as for an article without
    // movements: 10 gives 10 in all three.
    static void PutArticle(const std::string& code, double initial = 0)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = "ARTICOLO " + code;
        a.Category = "CAT";
        a.InitialQuantity = initial;
        a.StockQuantity = a.AvailableQuantity = initial;
        Put("ma", code, a);
    }
    // A code that is not stored gives a default record, not a failure, so check a field that would
    // differ.
    static ArticleRecord Article(const std::string& code) { return Rows<ArticleRecord>("ma")[code]; }
    static std::map<std::string, StockMovementRecord> Movements() { return Rows<StockMovementRecord>("mm"); }

    static StockMovementRecord Movement(const char* type, const char* date, const std::string& code, double q,
                                        double v)
    {
        StockMovementRecord m;
        m.MovementType = type;
        m.MovementDate = date;
        m.ArticleCode = code;
        m.Quantity = q;
        m.Value = v;
        return m;
    }
};
