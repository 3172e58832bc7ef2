#pragma once
// A small installation for the tests of the document look-up, view, reprint
// and follow-up windows: data folder, company "AB", year 2024 with its
// archive set, `pr` and `pc` open on their shared handles, messages
// scripted, archive-error beeps counted.
//
// Accounts: "00101" "ROSSI MARIO & FIGLI" customer, "00102" "FORNITORE SPA"
// supplier, "00103" "AGENTE BIANCHI" agent.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "qt_printers.h"

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder(std::string("lookup_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DataFolder = QString::fromStdString(folder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        Today = QStringLiteral("20/06/2024");
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        ReadBufferParam.UnitPriceDecimals = 2;
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(VmxOpen(Name("pr"), 0, 3, HandlePr, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(Name("pc"), 0, 3, HandlePc, ArchivePassword), VmxStat::Ok);
        PutAccount("00101", "ROSSI MARIO & FIGLI", "c");
        PutAccount("00102", "FORNITORE SPA", "f");
        PutAccount("00103", "AGENTE BIANCHI", "ag");
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;  // and the windows inside it
            main = nullptr;
        }
        if (MDIForm1* existing = MDIForm1::Existing()) existing->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        for (VmxHandle* h : {&HandlePr, &HandlePc}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        SetArchiveErrorBeep({});
        messages.reset();
    }

    // The main window, shown, for the windows opened through the menus.
    void StartMain()
    {
        main = new MDIForm1(false);
        main->show();
        QCoreApplication::processEvents();
    }

    // The window opened from `key`, activated.
    template <class W>
    W* OpenWindow(const char* key, const char* name)
    {
        if (!main) StartMain();
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    static std::string Name(const char* suffix) { return EngineName(ArchiveFileName(QLatin1String(suffix))); }

    static void PutAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Store), VmxStat::Ok);
    }

    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }

    template <class R>
    static std::map<std::string, R> Rows(const char* suffix)
    {
        std::map<std::string, R> out;
        VmxHandle h = 0;
        if (VmxOpen(Name(suffix), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
        VmxBOF(h, 0);
        R r;
        std::string k, k2, pk;
        while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace(pk, r);
        VmxClose(h);
        return out;
    }

    static DocumentRecord StoredDocument(const std::string& id) { return Rows<DocumentRecord>("xx")[id]; }

    // An invoice chain: offer 3 of 10/01/2024, deferred invoice 12 of
    // 15/02/2024, account "00101", two article lines and a text line; VAT
    // 22% on 100 and an exempt slot of 50.
    static DocumentRecord SampleInvoice()
    {
        DocumentRecord d;
        d.NumberSlot1 = "00003";
        d.DateSlot1 = "20240110";
        d.NumberSlot6 = "00012";
        d.DateSlot6 = "20240215";
        d.AccountCode = "00101";
        d.LineCodes[1] = "ART1";
        d.LineDescriptions[1] = "Viti & bulloni";
        d.LineQuantities[1] = 2;
        d.LinePrices[1] = 25;
        d.LineAmounts[1] = 50;
        d.LineVatCodes[1] = "22";
        d.LineCodes[2] = "*";
        d.LineDescriptions[2] = "Consegna a mano";
        d.LineCodes[3] = "ART2";
        d.LineDescriptions[3] = "Chiodi";
        d.LineQuantities[3] = 10;
        d.LinePrices[3] = 10;
        d.LineDiscounts1[3] = -50;
        d.LineAmounts[3] = 50;
        d.LineVatCodes[3] = "22";
        d.LineCodes[4] = "ART3";
        d.LineDescriptions[4] = "Libro";
        d.LineQuantities[4] = 1;
        d.LinePrices[4] = 50;
        d.LineAmounts[4] = 50;
        d.LineVatCodes[4] = "E";
        d.GoodsAmountTotal = 150;
        d.VatSummaryCodes[3] = "22";
        d.VatSummaryRates[3] = 22;
        d.VatSummaryTaxable[3] = 100;
        d.VatSummaryVat[3] = 22;
        d.VatSummaryCodes[7] = "E";
        d.VatSummaryTaxable[7] = 50;
        d.ShipCarriageTerms = 1;
        d.ShipTransportBy = 2;
        d.ShipCarrierName = "CORRIERE VELOCE";
        d.ShipPackageCount = 3;
        d.ShipNetWeight = 12.5;
        d.ShipGrossWeight = 14;
        d.ShipStartDate = "20240216";
        d.ShipStartTime = "09.30";
        return d;
    }

    MDIForm1* main = nullptr;
    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};
