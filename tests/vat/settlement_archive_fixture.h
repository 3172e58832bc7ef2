/*
 * Prepares a company's archives and global records for a test, and offers helpers that write
 * register rows and read the balance record back. SetUp builds on the base fixture, fills the
 * company and replaces the print hooks with lambdas that count calls and keep the page text in the
 * fixture's own members. A test can then post rows through Purchase, Sale or Takings and look at
 * Balances or the captured lines. The hooks and print settings are global, so SetUp sets them
 * afresh, and TearDown resets the hooks before the fixture goes.
 */
#pragma once
// A company "AB", year 2024, with its archive set (record "1" of "si" all
// zeros), the VAT table by slot, the company record and parameters as after
// the company choice; messages scripted; printing captured without blocking.
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "company_window_fixture.h"

#include <string>

class SettlementArchiveTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("vat", "15/08/2024", {"civa"});
        // A fatal assertion in a helper returns only from that helper, so SetUp has to check for
        // one and stop by itself.
        if (HasFatalFailure()) return;
        SetArchiveErrorBeep([] {});
        FillCompany();
        // The counters, open while a company is chosen: a final run takes
        // the registrations' lock on "iv".
        Open(HandlePr, "pr");
        PrintFontName = QStringLiteral("Courier New");
        PrintFontSize = 9;
        PrintRowsPerPage = 60;
        LeftMarginText = QStringLiteral("10mm");
        TopMarginText = QStringLiteral("10mm");
        RunPrintSettings() = PrintSettings();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            ++prints;
            printed = AllLines(doc);
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        // Keeps the preview's text and returns at once instead of waiting for a user; `printed`
        // holds whichever came last, print or preview.
        h.runModal = [this](ANTEP& w) {
            ++previews;
            printed = AllLines(w.surface().Document());
        };
    }

    void TearDown() override
    {
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        // No event loop runs here, so deferred deletions are carried out by hand, while the hooks
        // that capture this fixture are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        CompanyWindowTest::TearDown();
    }

    static QStringList AllLines(const PageDocument& doc)
    {
        QStringList out;
        for (const Page& p : doc.pages) out << PageTextLines(p);
        return out;
    }

    // The company record, the parameters and the VAT table by slot,
    // `civa` open.
    static void FillCompany()
    {
        ReadBufferParam.MinimumVatDebt = 25.82;
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "ZUNDO SRL";
        ReadBufferDataz.Address = "VIA ROMA 1";
        ReadBufferDataz.City = "MILANO";
        ReadBufferDataz.VatNumber = "01234567890";
        // Every slot from 0 to 24 gets a blank record first; the calls below write five of them
        // again under the same keys.
        for (int k = 0; k < 25; ++k) AddVatSlot(k, "", 0, 0, "");
        AddVatSlot(0, "0", 0, 0, "Esente art.10");
        AddVatSlot(4, "04", 4, 0, "Iva 4%");
        AddVatSlot(10, "10", 10, 0, "Iva 10%");
        AddVatSlot(22, "22", 22, 0, "Iva 22%");
        // The slot gives the key and the code is only a field: slot 24 is stored under "24" but
        // holds code "99".
        AddVatSlot(24, "99", 22, 100, "Indetraibile");
        Open(HandleCiva, "civa");
    }

    static std::string SlotKey(int k)
    {
        // Two digits with a leading zero, except slot 0: 4 gives "04", 22 gives "22", 0 gives "0".
        return k == 0 ? std::string("0") : QStringLiteral("%1").arg(k, 2, 10, QChar('0')).toStdString();
    }

    static void AddVatSlot(int slot, const char* code, double rate, int nonDeductible, const char* description)
    {
        VatCodeRecord v;
        v.Code = code;
        v.Rate = rate;
        v.NonDeductible = static_cast<std::int16_t>(nonDeductible);
        v.Description = description;
        ASSERT_EQ(Write("civa", SlotKey(slot), v), VmxStat::Ok);
    }

    template <class R>
    static VmxStatus Write(const char* suffix, const std::string& key, const R& record)
    {
        return WriteRecord(suffix, key, record);
    }

    static VatBalanceRecord Balances()
    {
        VmxHandle h = 0;
        VatBalanceRecord r;
        // The status of the read below is not returned, so this value is what tells a test that no
        // record arrived.
        r.PreviousYearCredit = -999999;  // marks a failed read
        if (VmxOpen(Name("si"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return r;
        std::string k = "1", k2, pk;
        VmxGet(h, 0, VmxOp::Find, k, k2, pk, r);
        VmxClose(h);
        return r;
    }

    static void SetBalances(const VatBalanceRecord& r) { ASSERT_EQ(Write("si", "1", r), VmxStat::Ok); }

    // Shared by the three registers and not reset between tests: a purchase under " 1" is followed
    // by a sale under " 2".
    static int nextKey;
    // A row of one of the three VAT registers, under the next row key.
    template <typename Row>
    static void VatRow(const char* archive, const char* month, double taxable, const char* code, double vat)
    {
        Row r;
        r.Month = month;
        r.Taxable = taxable;
        r.VatCode = code;
        r.VatAmount = vat;
        ASSERT_EQ(Write(archive, " " + std::to_string(++nextKey), r), VmxStat::Ok);
    }
    static void Purchase(const char* month, double taxable, const char* code, double vat)
    {
        VatRow<PurchaseVatRecord>("ia", month, taxable, code, vat);
    }
    static void Sale(const char* month, double taxable, const char* code, double vat)
    {
        VatRow<SalesVatRecord>("iv", month, taxable, code, vat);
    }
    static void Takings(const char* month, double taxable, const char* code, double vat)
    {
        VatRow<TakingsVatRecord>("ic", month, taxable, code, vat);
    }

    int prints = 0;
    int previews = 0;
    QStringList printed;
};

inline int SettlementArchiveTest::nextKey = 0;
