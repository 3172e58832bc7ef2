/*
 * Gives each due-date test a populated company and helpers to fill and read its archives by
 * suffix. SetUp opens the handles first because AddAccount inserts through HandlePc, then installs
 * the beep counter. A test adds records with Put, runs the code under test and compares the map
 * that All returns.
 */
#pragma once
// A company "AB" of 2024 with its archive set, `pc` and `pr` open, two
// customers, two suppliers and a ledger account; messages scripted, beeps
// counted.
#include "accounts/AccountPanel.h"
#include "archive/AccountRecord.h"
#include "archive/CounterRecord.h"
#include "archive/Records.h"
#include "isam/vmx_record.h"
#include "company_window_fixture.h"

#include <QTest>
#include <map>
#include <ostream>
#include <string>

#include "qt_printers.h"

// GoogleTest finds this overload by the record's type and prints the fields when a comparison
// fails; an empty field shows as a gap between bars.
inline void PrintTo(const CustomerDueDateRecord& r, std::ostream* os)
{
    *os << '{' << r.DocumentNumber << " | " << r.DocumentDate << " | " << r.AccountCode << " | " << r.Amount << " | "
        << r.DueDate << " | " << r.PaymentDate << " | " << r.AccountDueDateKey << " | " << r.PaymentType << " | "
        << r.PaymentMovementKey << '}';
}

class DueDatesTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("duedates", "15/03/2024");
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.AutoCompleteNames = 1;
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        AddAccount("00001", "CLIENTI", "m");
        AddAccount("00060", "ROSSI MARIO SRL", "c");
        AddAccount("00061", "BIANCHI SPA", "c");
        // Shares "ROS" with the customer above but has kind "f", so completing "ros" shows whether
        // the kind is respected.
        AddAccount("00070", "ROSSETTI SPA", "f");
        AddAccount("00071", "NERI FORNITURE", "f");
        ArchiveStatus = 0;
        beeps = 0;
        SetAccountsBeep([this] { ++beeps; });
    }

    void TearDown() override
    {
        CloseWindows();
        // The hook captures this fixture, so it is removed before the object goes away.
        SetAccountsBeep({});
        CompanyWindowTest::TearDown();
    }

    static void AddAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok) << code;
    }

    template <class R>
    static std::map<std::string, R> All(const char* suffix)
    {
        return Rows<R>(suffix);
    }

    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        // Uses a handle of its own, so the caller need not have the archive open; Insert makes a
        // repeated key fail the assertion.
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
    }

    int beeps = 0;
};
