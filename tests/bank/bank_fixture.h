#pragma once
// A small installation for the bank and cash tests: data folder, company
// "AB", year 2024 with its archive set (cash account "99999" and counter
// "mcc" = 0), `pr` open on HandlePr, two bank accounts, messages scripted and
// archive-error beeps counted.
//
// Accounts: "00051" "BANCA VERDE" balance 50, "00052" "BANCA AZZURRA"
// balance 0, "99999" "Cassa contante" balance 0.
#include "company_window_fixture.h"

#include <QTest>
#include <map>
#include <string>

#include "qt_printers.h"

class BankTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("bank", "20/06/2024");
        OpenPr();
        PutAccount("00051", "BANCA VERDE", 50);
        PutAccount("00052", "BANCA AZZURRA", 0);
        ArchiveStatus = 0;
    }

    static void OpenPr() { Open(HandlePr, "pr"); }
    static void ClosePr()
    {
        if (HandlePr) VmxClose(HandlePr);
        HandlePr = 0;
    }

    static void PutAccount(const char* code, const char* description, double balance)
    {
        BankAccountRecord r;
        r.Description = description;
        r.Balance = balance;
        Put("cc", code, r);
    }

    static std::map<std::string, CashMovementRecord> Movements() { return Rows<CashMovementRecord>("cx"); }
    static double Balance(const std::string& code) { return Rows<BankAccountRecord>("cc")[code].Balance; }

    // The counter `name`; its absence fails the test.
    static std::int32_t Counter(const char* name)
    {
        std::string k = name, k2, pk;
        CounterRecord r;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok) << name;
        return r.Value;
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
};
