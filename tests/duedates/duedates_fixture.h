#pragma once
// A company "AB" of 2024 with its archive set, `pc` and `pr` open, two
// customers, two suppliers and a ledger account; messages scripted, beeps
// counted.
#include <gtest/gtest.h>

#include "accounts/AccountPanel.h"
#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/ErrorReport.h"
#include "archive/Records.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "company_archives.h"
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "qt_printers.h"

inline void PrintTo(const CustomerDueDateRecord& r, std::ostream* os)
{
    *os << '{' << r.DocumentNumber << " | " << r.DocumentDate << " | " << r.AccountCode << " | " << r.Amount << " | "
        << r.DueDate << " | " << r.PaymentDate << " | " << r.AccountDueDateKey << " | " << r.PaymentType << " | "
        << r.PaymentMovementKey << '}';
}

class DueDatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("duedates_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetUpCompany(folder);
        messages = std::make_unique<ScriptedMessages>();
        beeps = 0;
        archiveBeeps = 0;
        SetAccountsBeep([this] { ++beeps; });
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
    }

    void TearDown() override
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        Dispatcher::ClearRegistrations();
        CloseCompany();
        SetAccountsBeep({});
        SetArchiveErrorBeep({});
        messages.reset();
    }

    static void SetUpCompany(const std::string& dataFolder)
    {
        DataFolder = QString::fromStdString(dataFolder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("15/03/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.AutoCompleteNames = 1;
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        AddAccount("00001", "CLIENTI", "m");
        AddAccount("00060", "ROSSI MARIO SRL", "c");
        AddAccount("00061", "BIANCHI SPA", "c");
        AddAccount("00070", "ROSSETTI SPA", "f");
        AddAccount("00071", "NERI FORNITURE", "f");
        ArchiveStatus = 0;
    }

    static void CloseCompany()
    {
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleSd, &HandleSf, &HandleCc, &HandleCx}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        ArchiveStatus = 0;
        ReadBufferParam = ParameterRecord{};
    }

    static void AddAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok) << code;
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    template <class R>
    static std::map<std::string, R> All(const char* suffix)
    {
        std::map<std::string, R> out;
        VmxHandle h = 0;
        if (VmxOpen(Name(suffix), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
        VmxBOF(h, 0);
        R r;
        std::string k, k2, pk;
        while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out[pk] = r;
        VmxClose(h);
        return out;
    }

    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
    }

    static std::int32_t Counter(const char* name)
    {
        std::string key = name, key2, pk;
        CounterRecord c;
        return VmxGet(HandlePr, 0, VmxOp::Find, key, key2, pk, c) == VmxStat::Ok ? c.Value : -1;
    }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int beeps = 0;
    int archiveBeeps = 0;
};
