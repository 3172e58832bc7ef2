#pragma once
// A small installation for the bank and cash tests: data folder, company
// "AB", year 2024 with its archive set (cash account "99999" and counter
// "mcc" = 0), `pr` open on HandlePr, two bank accounts, messages scripted and
// archive-error beeps counted.
//
// Accounts: "00051" "BANCA VERDE" balance 50, "00052" "BANCA AZZURRA"
// balance 0, "99999" "Cassa contante" balance 0.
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
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "qt_printers.h"

class BankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("bank_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        OpenPr();
        PutAccount("00051", "BANCA VERDE", 50);
        PutAccount("00052", "BANCA AZZURRA", 0);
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
        ClosePr();
        SetArchiveErrorBeep({});
        messages.reset();
    }

    static void OpenPr() { ASSERT_EQ(VmxOpen(Name("pr"), 0, 3, HandlePr, ArchivePassword), VmxStat::Ok); }
    static void ClosePr()
    {
        if (HandlePr) VmxClose(HandlePr);
        HandlePr = 0;
    }

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    static void PutAccount(const char* code, const char* description, double balance)
    {
        BankAccountRecord r;
        r.Description = description;
        r.Balance = balance;
        Put("cc", code, r);
    }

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

    static std::map<std::string, CashMovementRecord> Movements() { return Rows<CashMovementRecord>("cx"); }
    static double Balance(const std::string& code) { return Rows<BankAccountRecord>("cc")[code].Balance; }

    static std::int32_t Counter(const char* name)
    {
        std::string k = name, k2, pk;
        CounterRecord r;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok) << name;
        return r.Value;
    }
    static void SetCounter(const char* name, std::int32_t value)
    {
        CounterRecord r;
        r.Value = value;
        ASSERT_EQ(VmxPut(HandlePr, name, r, VmxMode::Store), VmxStat::Ok);
    }

    static CashMovementRecord Movement(const char* code, const char* dateKey, const char* description, double debit,
                                       double credit)
    {
        CashMovementRecord m;
        m.AccountCode = code;
        m.MovementDate = dateKey;
        m.AccountDateKey = std::string(code) + dateKey;
        m.Description = description;
        m.Debit = debit;
        m.Credit = credit;
        return m;
    }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
