#pragma once
// A small installation for the VAT table, VAT situation and sheet numbering
// tests: data folder, company "AB", year 2024 with its archive set (the
// balance record "1" of `si` all zeros), the VAT table `civa` with its 25
// slots open on HandleCiva, messages scripted, archive-error beeps counted.
//
// Slots: 0 "22" 22 %, 01 "10" 10 %, 02 "04" 4 %, 03 "E10" 0 % "Esente art.10",
// 04 "I22" 22 % non-deductible, 05 "5" 5,5 %; the others empty.
#include <gtest/gtest.h>

#include "shell/MainWindow.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "shell/Dispatcher.h"
#include "company_archives.h"
#include "test_support.h"
#include "vat/VatCodeTable.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qt_printers.h"

class VatTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("vattable_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetUpInstallation(folder);
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
    }

    void TearDown() override
    {
        // Closing a main window runs the program's end, and an ended run
        // returns at once from every modal wait of the later tests.
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        Dispatcher::ClearRegistrations();
        CloseInstallation();
        SetArchiveErrorBeep({});
        messages.reset();
    }

    // The installation in `dataFolder` (also used by child processes).
    static void SetUpInstallation(const std::string& dataFolder)
    {
        DataFolder = QString::fromStdString(dataFolder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
        for (int s = 0; s < kVatSlotCount; ++s) PutSlot(s, VatCodeRecord{});
        PutSlot(0, Vat("22", 22, 0, "Iva 22%"));
        PutSlot(1, Vat("10", 10, 0, "Iva 10%"));
        PutSlot(2, Vat("04", 4, 0, "Iva 4%"));
        PutSlot(3, Vat("E10", 0, 0, "Esente art.10"));
        PutSlot(4, Vat("I22", 22, 100, "Indetraibile"));
        PutSlot(5, Vat("5", 5.5, 0, "Iva 5,5%"));
        ArchiveStatus = 0;
    }

    static void CloseInstallation()
    {
        for (VmxHandle* h : {&HandleCiva, &HandleIa, &HandleIv, &HandleIc, &HandleSi}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        ArchiveStatus = 0;
    }

    static VatCodeRecord Vat(const char* code, double rate, int mark, const char* description)
    {
        VatCodeRecord v;
        v.Code = code;
        v.Rate = rate;
        v.NonDeductible = static_cast<std::int16_t>(mark);
        v.Description = description;
        return v;
    }

    static void PutSlot(int slot, const VatCodeRecord& record)
    {
        ASSERT_EQ(VmxPut(HandleCiva, VatSlotKey(slot).toStdString(), record, VmxMode::Store), VmxStat::Ok);
    }

    // The 25 stored slots, by key; a slot that cannot be read stays empty.
    static std::vector<std::pair<std::string, VatCodeRecord>> StoredTable()
    {
        std::vector<std::pair<std::string, VatCodeRecord>> out;
        VmxBOF(HandleCiva, 0);
        VatCodeRecord r;
        std::string k, k2, pk;
        while (VmxGet(HandleCiva, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace_back(pk, r);
        return out;
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    template <class R>
    static void AddRow(const char* suffix, const std::string& key, const R& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
