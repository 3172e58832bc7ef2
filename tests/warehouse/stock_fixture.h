#pragma once
// Company "AB", year 2024 with its archive set, `pr` open on HandlePr, and
// helpers to put and read articles and stock movements.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "company_archives.h"
#include "test_support.h"

#include <map>
#include <memory>
#include <string>

#include "qt_printers.h"

class StockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("stock_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(VmxOpen(Name("pr"), 0, 3, HandlePr, ArchivePassword), VmxStat::Ok);
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (HandlePr) VmxClose(HandlePr);
        HandlePr = 0;
        SetArchiveErrorBeep({});
        messages.reset();
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        testsupport::PutRecord(suffix, key, record);
    }

    template <class R>
    static std::map<std::string, R> Rows(const char* suffix)
    {
        return testsupport::ReadRecords<R>(suffix);
    }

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

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
