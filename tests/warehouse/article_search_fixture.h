#pragma once
// Company "AB", year 2024 with its archive set and a few articles in `ma`;
// messages scripted, archive-error beeps counted, the search lists 50 long.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "qt_printers.h"

class ArticleSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("artsearch_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        WindowBackgroundStyle = 0;
        SearchText.clear();
        ReadBufferParam = ParameterRecord{};
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.UnitPriceDecimals = 2;
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        SetArchiveErrorBeep({});
        messages.reset();
        ReadBufferParam = ParameterRecord{};
    }

    static std::string MaName() { return EngineName(ArchiveFileName(QStringLiteral("ma"))); }

    static ArticleRecord Article(const char* code, const char* description)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        return a;
    }

    static void Put(const ArticleRecord& a)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(MaName(), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, a.Code, a, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }
    static void Put(const char* code, const char* description) { Put(Article(code, description)); }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
