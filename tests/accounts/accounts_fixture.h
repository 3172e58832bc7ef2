#pragma once
// A fresh data folder with company "AB", year 2024: its archive set, the
// payment conditions, and a small chart of accounts with ledgers, accounts,
// customers and suppliers; `pc` and `pr` open as after the company choice;
// messages scripted, beeps counted.
#include "accounts/AccountPanel.h"
#include "archive/ArchiveReads.h"
#include "company_fixture.h"

#include <QApplication>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "qt_printers.h"

class AccountsTest : public testsupport::CompanyTest {
protected:
    void SetUp() override
    {
        StartCompany("accounts", "01/02/2024", {"cpag"});
        if (HasFatalFailure()) return;
        AccountToOpen.clear();
        AccountKey.clear();
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.AutoCompleteNames = 1;
        beeps = 0;
        SetAccountsBeep([this] { ++beeps; });

        int n = 1;
        for (const char* c : {"Rimessa diretta a vista", "Ricevuta bancaria 30 gg", "Bonifico 60 gg"}) {
            PaymentConditionRecord p;
            p.Description = c;
            ASSERT_EQ(WriteRecord("cpag", QStringLiteral("%1").arg(n++, 4, 10, QLatin1Char('0')).toStdString(), p),
                      VmxStat::Ok);
        }
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        if (FillChart()) LoadChart();
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }

    void TearDown() override
    {
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        SetAccountsBeep({});
        CompanyTest::TearDown();
    }

    virtual bool FillChart() const { return true; }

    // The chart: the two predefined ledgers, ledgers and accounts,
    // customers, suppliers, an agent; the counter "conto" stays at 50 (codes
    // 51 to 59 are free).
    void LoadChart()
    {
        AddAccount("00001", "CLIENTI", "m", "00001", "");
        AddAccount("00002", "FORNITORI", "m", "00002", "");
        AddAccount("00110", "COSTI DIVERSI", "m", "00110", "c");
        AddAccount("00111", "ROSSI SPESE", "cc", "00110", "c");
        AddAccount("00112", "AFFITTI PASSIVI", "cc", "00110", "c");
        AddAccount("00120", "RICAVI", "m", "00120", "r");
        AddAccount("00121", "VENDITE MERCI", "cc", "00120", "r");
        AddAccount("00130", "MASTRO VUOTO", "m", "00130", "c");
        AddAccount("00060", "ROSSI MARIO SRL", "c", "00001", "");
        AddAccount("00061", "ABCDEF", "c", "00001", "");
        AddAccount("00062", "BIANCHI & FIGLI", "c", "00001", "");
        AddAccount("00063", "VERDI LUIGI", "c", "00001", "");
        AddAccount("00070", "ROSSETTI SPA", "f", "00002", "");
        AddAccount("00071", "ABC FORNITURE", "f", "00002", "");
        AddAccount("00072", "BETA && CO", "f", "00002", "");
        AddAccount("00080", "AGENTE ZETA", "ag", "00002", "");
        AddAccount("00190", "CONTO SENZA MOVIMENTI", "cc", "00120", "r");
    }

    static AccountRecord MakeAccount(const char* name, const char* kind, const char* ledger, const char* nature)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        r.LedgerCode = ledger;
        r.Nature = nature;
        return r;
    }

    static void AddAccount(const char* code, const char* name, const char* kind, const char* ledger,
                           const char* nature)
    {
        AccountRecord r = MakeAccount(name, kind, ledger, nature);
        r.LedgerAndCode = std::string(ledger) + (std::string(kind) == "m" ? "00000" : code);
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok) << code;
    }

    // The record of `code` in `pc` (an empty record named "<missing>" when none).
    static AccountRecord Stored(const QString& code)
    {
        AccountRecord r;
        std::string key = code.toStdString(), key2, pk;
        if (VmxGet(HandlePc, 0, VmxOp::Find, key, key2, pk, r) != VmxStat::Ok) r.AccountName = "<missing>";
        return r;
    }

    static QString CodeOf(const QString& name)
    {
        return QString::fromStdString(AccountByName(HandlePc, name).key);
    }

    // Every primary key of `pc`, in code order.
    static std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        VmxBOF(HandlePc, 0);
        AccountRecord r;
        std::string k, k2, pk;
        while (VmxGet(HandlePc, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) codes.push_back(pk);
        return codes;
    }

    // The operator leaves a field: the focus goes elsewhere by Tab.
    static void Leave(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }

    template <class T>
    static T* Child(QWidget* window, const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    int beeps = 0;
};
