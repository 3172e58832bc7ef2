#pragma once
// Company "AB", year 2024 with its archive set and a VAT table ("0", "04",
// "22"), `pr` open on HandlePr and `civa` on HandleCiva, messages scripted,
// archive-error beeps counted, the log's clock fixed; helpers to put and read
// articles.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "company_archives.h"
#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <map>
#include <memory>
#include <string>

#include "qt_printers.h"

class ArticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("article_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        ReadBufferParam.UnitPriceDecimals = 2;
        ReadBufferParam.SearchListMaxRows = 50;
        SearchText.clear();
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        for (const char* code : {"22", "0", "04"}) {
            VatCodeRecord v;
            v.Code = code;
            Put("civa", code, v);
        }
        ASSERT_EQ(VmxOpen(Name("pr"), 0, 3, HandlePr, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        SetLogClock([] { return QDateTime(QDate(2024, 6, 20), QTime(10, 30, 0)); });
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        for (VmxHandle* h : {&HandlePr, &HandleCiva}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        SetArchiveErrorBeep({});
        SetLogClock({});
        messages.reset();
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        testsupport::PutRecord(suffix, key, record);
    }

    static std::map<std::string, ArticleRecord> Articles()
    {
        std::map<std::string, ArticleRecord> out;
        VmxHandle h = 0;
        if (VmxOpen(Name("ma"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
        ArticleRecord r;
        std::string k, k2, pk;
        while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace(pk, r);
        VmxClose(h);
        return out;
    }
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
        a.StockQuantity = 3 + 10 + 1 - 4 - 2;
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
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
