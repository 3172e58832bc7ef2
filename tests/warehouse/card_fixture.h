#pragma once
// A small installation for the article card and the movement copy: data
// folder, company "AB", year 2024 with its archive set, `pc` open on
// HandlePc, messages scripted. Helpers write articles, movements (of 2024
// or of the year before) and accounts straight into the archives.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SheetExport.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "company_archives.h"
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "qt_printers.h"

class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("wcard_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        QDir().mkpath(DataFolder + QStringLiteral("ImmaginiArticoli"));
        ASSERT_EQ(VmxOpen(Name("pc"), 0, 3, HandlePc, ArchivePassword), VmxStat::Ok);
        messages = std::make_unique<ScriptedMessages>();
        SetArchiveErrorBeep([] {});
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        SetSheetWindowProvider({});
        SetSpreadsheetLauncher({});
        if (HandlePc) VmxClose(HandlePc);
        HandlePc = 0;
        SetArchiveErrorBeep({});
        messages.reset();
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    // Creates the movement archive of the year before.
    static void CreatePreviousYearMovements()
    {
        const ArchiveSpec* spec = FindArchiveSpec(QStringLiteral("mm"));
        ASSERT_NE(spec, nullptr);
        ASSERT_EQ(CreateArchiveFile(*spec, ArchiveFileNameFor(QStringLiteral("mm"), QStringLiteral("2023"),
                                                               QStringLiteral("AB"))),
                  VmxStat::Ok);
    }

    template <class R>
    static void PutInto(const std::string& engineName, const std::string& key, const R& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(engineName, 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }

    static ArticleRecord Article(const char* code, const char* description, const char* category = "")
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Category = category;
        return a;
    }
    static void PutArticle(const ArticleRecord& a) { PutInto(Name("ma"), a.Code, a); }

    static void PutMovement(int number, const char* type, const char* dateKey, const char* article, double quantity,
                            double value, const char* account = "", const char* document = "",
                            const char* year = "2024")
    {
        StockMovementRecord m;
        m.MovementType = type;
        m.MovementDate = dateKey;
        m.ArticleCode = article;
        m.Quantity = quantity;
        m.Value = value;
        m.AccountCode = account;
        m.DocumentNumber = document;
        char key[16];
        std::snprintf(key, sizeof key, "%08d", number);
        PutInto(EngineName(ArchiveFileNameFor(QStringLiteral("mm"), QLatin1String(year), QStringLiteral("AB"))),
                key, m);
    }

    static void PutAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Store), VmxStat::Ok);
    }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
};
