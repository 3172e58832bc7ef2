#pragma once
// A small company for the first-note tests: data folder, company "AB", year
// 2024, its archive set, the VAT table, three payment conditions, a chart
// with revenue and cost accounts, customers and suppliers; `pc` and `pr`
// open as after the company choice; messages scripted, beeps counted.
//
// VAT codes: "0" esente (rate 0), "04" 4 %, "10" 10 %, "22" 22 %, "99" 22 %
// non-deductible.
// Customers: ROSSI MARIO SRL 00060 (Ricevuta bancaria 30 gg: one "rb" due
// date a month on), BIANCHI SPA 00061 (Rimessa diretta a vista), VERDI
// LUIGI 00062 (no condition). Suppliers: ROSSETTI SPA 00070 (Rimessa
// diretta a vista), NERI FORNITURE 00071 (no condition). Accounts: VENDITE
// MERCI 00121, PRESTAZIONI SERVIZI 00122 (revenues), ACQUISTI MERCI 00111,
// AFFITTI PASSIVI 00112 (costs).
#include "accounts/AccountPanel.h"
#include "common/Messages.h"
#include "common/VbFunctions.h"
#include "entries/EntryCore.h"
#include "company_window_fixture.h"

#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "qt_printers.h"

// While it lives, every message first takes the activation from the
// working window, as the message window does on the desktop, then answers
// as scripted; the responder before it comes back at its end.
class MessagesTakeTheActivation {
public:
    MessagesTakeTheActivation() : scripted_(CurrentMessageResponder())
    {
        SetMessageResponder([this](const QString& text, int style, const QString& title) {
            QWidget box;
            box.show();
            box.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            return scripted_(text, style, title);
        });
    }
    ~MessagesTakeTheActivation() { SetMessageResponder(scripted_); }
    MessagesTakeTheActivation(const MessagesTakeTheActivation&) = delete;
    MessagesTakeTheActivation& operator=(const MessagesTakeTheActivation&) = delete;

private:
    MessageResponder scripted_;
};

// A row of the first-note form as typed: the texts, and the amounts read
// from them.
inline EntryRowInput TextRow(const char* account, const char* taxable, const char* code, const char* vat)
{
    EntryRowInput r;
    r.account = QString::fromUtf8(account);
    r.taxableText = QString::fromUtf8(taxable);
    r.vatCode = QString::fromUtf8(code);
    r.vatText = QString::fromUtf8(vat);
    ParseItalianAmount(r.taxableText, r.taxable);
    ParseItalianAmount(r.vatText, r.vat);
    return r;
}

class EntriesTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("entries", "15/03/2024", {"cpag", "civa"});
        if (HasFatalFailure()) return;
        FillCompany();
        beeps = 0;
        SetAccountsBeep([this] { ++beeps; });
    }

    void TearDown() override
    {
        CloseWindows();
        SetAccountsBeep({});
        CompanyWindowTest::TearDown();
    }

    // The company's records, and `pc` and `pr` open.
    static void FillCompany()
    {
        DocumentImageCapture = 0;
        ReadBufferParam.SearchListMaxRows = 50;
        ReadBufferParam.AutoCompleteNames = 1;

        PaymentConditionRecord rd = DefaultPaymentCondition();
        ASSERT_EQ(WriteRecord("cpag", "0001", rd), VmxStat::Ok);
        PaymentConditionRecord rb;
        rb.Description = "Ricevuta bancaria 30 gg";
        rb.PaymentType = "rb";
        rb.Instalments = 1;
        rb.FirstDelayMonths = 1;
        ASSERT_EQ(WriteRecord("cpag", "0002", rb), VmxStat::Ok);

        AddVat("0", 0, 0, "Esente art.10");
        AddVat("04", 4, 0, "Iva 4%");
        AddVat("10", 10, 0, "Iva 10%");
        AddVat("22", 22, 0, "Iva 22%");
        AddVat("99", 22, 100, "Indetraibile");

        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        AddAccount("00001", "CLIENTI", "m", "00001", "", "");
        AddAccount("00002", "FORNITORI", "m", "00002", "", "");
        AddAccount("00110", "COSTI", "m", "00110", "c", "");
        AddAccount("00111", "ACQUISTI MERCI", "cc", "00110", "c", "");
        AddAccount("00112", "AFFITTI PASSIVI", "cc", "00110", "c", "");
        AddAccount("00120", "RICAVI", "m", "00120", "r", "");
        AddAccount("00121", "VENDITE MERCI", "cc", "00120", "r", "");
        AddAccount("00122", "PRESTAZIONI SERVIZI", "cc", "00120", "r", "");
        AddAccount("00060", "ROSSI MARIO SRL", "c", "00001", "", "Ricevuta bancaria 30 gg");
        AddAccount("00061", "BIANCHI SPA", "c", "00001", "", "Rimessa diretta a vista");
        AddAccount("00062", "VERDI LUIGI", "c", "00001", "", "");
        AddAccount("00070", "ROSSETTI SPA", "f", "00002", "", "Rimessa diretta a vista");
        AddAccount("00071", "NERI FORNITURE", "f", "00002", "", "");
    }

    static void AddVat(const char* code, double rate, int nonDeductible, const char* description)
    {
        VatCodeRecord v;
        v.Code = code;
        v.Rate = rate;
        v.NonDeductible = static_cast<std::int16_t>(nonDeductible);
        v.Description = description;
        ASSERT_EQ(WriteRecord("civa", code, v), VmxStat::Ok);
    }

    static void AddAccount(const char* code, const char* name, const char* kind, const char* ledger,
                           const char* nature, const char* condition)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        r.LedgerCode = ledger;
        r.Nature = nature;
        r.PaymentCondition = condition;
        r.LedgerAndCode = std::string(ledger) + (std::string(kind) == "m" ? "00000" : code);
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok) << code;
    }

    // Every record of an archive in primary-key order, with its key.
    template <class R>
    static std::vector<std::pair<std::string, R>> All(const char* suffix)
    {
        return testsupport::RecordList<R>(suffix);
    }

    // The operator leaves a field: the focus goes elsewhere by Tab.
    static void Leave(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    static void Enter(QWidget* field)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
    }

    int beeps = 0;
};
