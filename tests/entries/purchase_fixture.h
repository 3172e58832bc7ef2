/*
 * Builds the company that purchase tests run against and the input they hand to RegisterPurchase.
 * The free functions pass archive suffixes, keys and records to the testsupport helpers, and
 * FillCompany writes the starting records through them. PurchaseTest::SetUp starts the company,
 * fills it and only then opens the shared handles. Row and Entry work in memory alone, turning
 * Italian-format text into a PurchaseInput; RegisterInvoiceWithPaidDueDate carries such an input
 * through a registration and then edits the stored due date.
 */
#pragma once
// A small company for the purchase registrations: data folder with company
// "AB", year 2024, its archive set, the VAT table, two payment conditions,
// cost accounts, suppliers with and without a payment condition and a
// customer; `pc`, `pr` and `civa` open as while the program runs; messages
// scripted, beeps counted.
#include "archive/Counters.h"
#include "common/VbFunctions.h"
#include "entries/PurchaseRegistration.h"
#include "company_window_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace purchasefixture {

inline std::string EngineNameOf(const char* suffix) { return testsupport::ArchiveName(suffix); }

template <class R>
VmxStatus Store(const char* suffix, const std::string& key, const R& record)
{
    return testsupport::StoreRecord(suffix, key, record);
}

// Every record of an archive with its primary key, in primary key order.
template <class R>
std::vector<std::pair<std::string, R>> All(const char* suffix)
{
    return testsupport::RecordList<R>(suffix);
}

inline std::int32_t Counter(const char* name) { return testsupport::CounterValue(name); }
inline void SetCounter(const char* name, std::int32_t value) { testsupport::SetCounterValue(name, value); }

inline void OpenCompanyArchives()
{
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    OpenArchive(HandleCiva, "civa", 1);
}

inline void CloseCompanyArchives()
{
    // Pointers to the handles let the loop zero the globals themselves, so a second call finds
    // nothing to close. The list also covers four handles that OpenCompanyArchives does not open.
    for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCiva, &HandleIa, &HandleTt, &HandleSf, &HandleNx}) {
        if (*h) VmxClose(*h);
        *h = 0;
    }
}

// Kind "f" goes under ledger 00002, every other kind under 00110. The joined key puts the ledger
// first: supplier 00070 gets "0000200070". A failed ASSERT leaves only this helper, so FillCompany
// goes on to the next account, but gtest then skips the test body.
inline void AddAccount(const char* code, const char* name, const char* kind, const char* condition = "")
{
    AccountRecord r;
    r.AccountName = name;
    r.AccountKind = kind;
    r.LedgerCode = std::string(kind) == "f" ? "00002" : "00110";
    r.LedgerAndCode = r.LedgerCode + code;
    r.PaymentCondition = condition;
    ASSERT_EQ(Store("pc", code, r), VmxStat::Ok) << code;
}

inline void AddVatCode(const char* key, const char* code, double rate, int nonDeductible, const char* description)
{
    VatCodeRecord v;
    v.Code = code;
    v.Rate = rate;
    v.NonDeductible = static_cast<std::int16_t>(nonDeductible);
    v.Description = description;
    ASSERT_EQ(Store("civa", key, v), VmxStat::Ok);
}

// The company's records (its archives created, none open afterwards).
inline void FillCompany()
{
    // These settings are global, so each SetUp puts back what an earlier test may have changed.
    ReadBufferParam.SearchListMaxRows = 50;
    ReadBufferParam.AutoCompleteNames = 1;
    PaymentConditionRecord p;
    p.Description = "Rimessa diretta 30 gg";
    p.PaymentType = "rd";
    p.Instalments = 1;
    p.FirstDelayMonths = 1;
    p.DayRule = 30;
    ASSERT_EQ(Store("cpag", "0001", p), VmxStat::Ok);
    // The same record is reused: the first delay of one month and day rule 30 carry over to
    // "0002", which differs in text, type and its two instalments.
    p.Description = "Ricevuta bancaria 30 60";
    p.PaymentType = "rb";
    p.Instalments = 2;
    ASSERT_EQ(Store("cpag", "0002", p), VmxStat::Ok);

    AddVatCode("01", "22", 22, 0, "Aliquota 22%");
    AddVatCode("02", "10", 10, 0, "Aliquota 10%");
    AddVatCode("03", "4", 4, 0, "Aliquota 4%");
    AddVatCode("04", "0", 0, 0, "Esente art. 10");
    // A code need not equal its rate: "23" is 22% wholly non-deductible, and "45" stands for 4.5%.
    AddVatCode("05", "23", 22, 100, "Indetraibile");
    AddVatCode("06", "45", 4.5, 0, "Aliquota 4,5");

    AddAccount("00111", "SPESE VARIE", "cc");
    AddAccount("00112", "AFFITTI PASSIVI", "cc");
    AddAccount("00113", "CARBURANTI", "cc");
    // The condition is given by its description, not its key "0001", so the spelling has to match
    // the record stored above.
    AddAccount("00070", "ROSSETTI SPA", "f", "Rimessa diretta 30 gg");
    AddAccount("00071", "ABC FORNITURE", "f");
    AddAccount("00072", "BETA SRL", "f", "Ricevuta bancaria 30 60");
    AddAccount("00060", "ROSSI MARIO SRL", "c");
}

}  // namespace purchasefixture

class PurchaseTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("purchase", "15/03/2024", {"cpag", "civa"});
        // A fatal failure inside StartCompany returns only from there; without this test the
        // filling would run on a company that did not start.
        if (HasFatalFailure()) return;
        purchasefixture::FillCompany();
        purchasefixture::OpenCompanyArchives();
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }

    // A grid row as the window would hand it over.
    static PurchaseRowInput Row(const char* account, const char* taxable, const char* vatCode, const char* vat)
    {
        PurchaseRowInput r;
        r.account = QString::fromUtf8(account);
        r.taxableText = QString::fromUtf8(taxable);
        r.vatCode = QString::fromUtf8(vatCode);
        r.vatText = QString::fromUtf8(vat);
        // Text that does not parse gives a zero amount while the typed text is kept, so a test can
        // pass on malformed input as typed.
        if (!ParseItalianAmount(r.taxableText, r.taxable)) r.taxable = Currency();
        if (!ParseItalianAmount(r.vatText, r.vat)) r.vat = Currency();
        return r;
    }

    static PurchaseInput Entry(PurchaseWindow window, const char* protocol, const char* supplier,
                               std::vector<PurchaseRowInput> rows)
    {
        PurchaseInput in;
        in.window = window;
        in.registrationDate = QStringLiteral("12/03/2024");
        in.protocolText = QString::fromUtf8(protocol);
        in.number = QStringLiteral("A/77");
        in.documentDate = QStringLiteral("10/03/2024");
        in.party = QString::fromUtf8(supplier);
        // Summed before the rows are moved away below, or the total would stay zero. One row of
        // 100,00 + 22,00 gives 122,00, and the text is formatted from that same value.
        for (const PurchaseRowInput& r : rows) in.total += r.taxable + r.vat;
        in.totalText = FormatAmount(in.total);
        in.rows = std::move(rows);
        return in;
    }

    // An invoice of ROSSETTI SPA (protocol 3, 100,00 + 22,00 VAT) whose due
    // date is then marked paid on 01/04/2024.
    static void RegisterInvoiceWithPaidDueDate(PurchaseOutcome& reg)
    {
        // The outcome comes back through the parameter because gtest's ASSERT macros need a
        // function returning void.
        reg = RegisterPurchase(
            Entry(PurchaseWindow::Invoice, "3", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "22", "22,00")}), {});
        ASSERT_TRUE(reg.registered);
        auto sf = purchasefixture::All<SupplierDueDateRecord>("sf");
        // One due date is expected because the supplier's condition has a single instalment.
        ASSERT_EQ(sf.size(), 1u);
        sf[0].second.PaymentDate = "20240401";
        ASSERT_EQ(purchasefixture::Store("sf", sf[0].first, sf[0].second), VmxStat::Ok);
    }

};
