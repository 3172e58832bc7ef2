/*
 * Prepares an open company for a test and writes records into its archives without going through
 * the program's windows. Articles and movements pass through PutInto, which opens the archive on a
 * handle of its own for one record; PutAccount instead writes through HandlePc, so it depends on
 * the open done in SetUp. A stored movement leaves the article's quantities as they were: a test
 * that needs both to agree writes both.
 */
#pragma once
// A small installation for the article card and the movement copy: data
// folder, company "AB", year 2024 with its archive set, `pc` open on
// HandlePc, messages scripted. Helpers write articles, movements (of 2024
// or of the year before) and accounts straight into the archives.
#include "common/SheetExport.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QTest>
#include <string>

#include "qt_printers.h"

class CardTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("wcard", "20/06/2024");
        SetArchiveErrorBeep([] {});
        QDir().mkpath(DataFolder + QStringLiteral("ImmaginiArticoli"));
        Open(HandlePc, "pc");
        // Cleared last, so that a status left by the opening steps is not taken for the result of
        // a test's own reads.
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseWindows();
        SetSheetWindowProvider({});
        SetSpreadsheetLauncher({});
        CompanyWindowTest::TearDown();
    }

    // Creates the movement archive of the year before.
    static void CreatePreviousYearMovements()
    {
        const ArchiveSpec* spec = FindArchiveSpec(QStringLiteral("mm"));
        ASSERT_NE(spec, nullptr);
        ASSERT_EQ(CreateArchiveFile(*spec, ArchiveFileNameFor(QStringLiteral("mm"), QStringLiteral("2023"),
                                                               QStringLiteral("AB"))),
                  VmxStat::Ok);
    }

    // Stores one record and closes again. It returns void because the ASSERT macros need it; a
    // failed one leaves only this function, and the calling test carries on.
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
        // Zero-padded to eight digits, so that the text order of the keys is the number order: 12
        // gives "00000012", which sorts before "00000100".
        std::snprintf(key, sizeof key, "%08d", number);
        // The year picks the archive file. For "2023" CreatePreviousYearMovements has to run
        // first, or the open in PutInto fails.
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
};
