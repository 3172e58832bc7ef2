#pragma once
// A company "AB", year 2024, with its archive set (record "1" of "si" all
// zeros), the VAT table by slot, the company record and parameters as after
// the company choice; messages scripted; printing captured without blocking.
#include "shell/MainWindow.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "company_archives.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <memory>
#include <string>

class SettlementArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("vat_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetUpCompany(folder);
        messages = std::make_unique<ScriptedMessages>();
        SetArchiveErrorBeep([] {});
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
        h.runModal = [this](ANTEP& w) {
            ++previews;
            printed = AllLines(w.surface().Document());
        };
    }

    void TearDown() override
    {
        // Closing a main window runs the program's end, and an ended run
        // returns at once from every modal wait of the later tests.
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        if (HandleCiva) VmxClose(HandleCiva);
        HandleCiva = 0;
        SetArchiveErrorBeep({});
        messages.reset();
        ReadBufferParam = ParameterRecord{};
    }

    static QStringList AllLines(const PageDocument& doc)
    {
        QStringList out;
        for (const Page& p : doc.pages) out << PageTextLines(p);
        return out;
    }

    static void SetUpCompany(const std::string& dataFolder)
    {
        DataFolder = QString::fromStdString(dataFolder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("15/08/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        ReadBufferParam.MinimumVatDebt = 25.82;
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "ZUNDO SRL";
        ReadBufferDataz.Address = "VIA ROMA 1";
        ReadBufferDataz.City = "MILANO";
        ReadBufferDataz.VatNumber = "01234567890";
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        for (int k = 0; k < 25; ++k) AddVatSlot(k, "", 0, 0, "");
        AddVatSlot(0, "0", 0, 0, "Esente art.10");
        AddVatSlot(4, "04", 4, 0, "Iva 4%");
        AddVatSlot(10, "10", 10, 0, "Iva 10%");
        AddVatSlot(22, "22", 22, 0, "Iva 22%");
        AddVatSlot(24, "99", 22, 100, "Indetraibile");
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    }

    static std::string SlotKey(int k)
    {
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

    static std::string Name(const char* suffix) { return testsupport::ArchiveName(suffix); }

    template <class R>
    static VmxStatus Write(const char* suffix, const std::string& key, const R& record)
    {
        VmxHandle h = 0;
        VmxStatus s = VmxOpen(Name(suffix), 0, 3, h, ArchivePassword);
        if (s != VmxStat::Ok) return s;
        s = VmxPut(h, key, record, VmxMode::Store);
        VmxClose(h);
        return s;
    }

    static VatBalanceRecord Balances()
    {
        VmxHandle h = 0;
        VatBalanceRecord r;
        r.PreviousYearCredit = -999999;  // marks a failed read
        if (VmxOpen(Name("si"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return r;
        std::string k = "1", k2, pk;
        VmxGet(h, 0, VmxOp::Find, k, k2, pk, r);
        VmxClose(h);
        return r;
    }

    static void SetBalances(const VatBalanceRecord& r) { ASSERT_EQ(Write("si", "1", r), VmxStat::Ok); }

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

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int prints = 0;
    int previews = 0;
    QStringList printed;
};

inline int SettlementArchiveTest::nextKey = 0;
