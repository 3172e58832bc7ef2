#pragma once
// Company "AB", year 2024 with its archive set and a few articles in `ma`;
// messages scripted, archive-error beeps counted, the search lists 50 long.
#include "archive/ArticleRecord.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QTest>
#include <string>

#include "qt_printers.h"

class ArticleSearchTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("artsearch", "20/06/2024");
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.UnitPriceDecimals = 2;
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
};
