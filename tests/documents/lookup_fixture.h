#pragma once
// A small installation for the tests of the document look-up, view, reprint
// and follow-up windows: data folder, company "AB", year 2024 with its
// archive set, `pr` and `pc` open on their shared handles, messages
// scripted, archive-error beeps counted.
//
// Accounts: "00101" "ROSSI MARIO & FIGLI" customer, "00102" "FORNITORE SPA"
// supplier, "00103" "AGENTE BIANCHI" agent.
#include "print/ANTEP.h"
#include "print/DocumentPrintInputs.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <string>

#include "qt_printers.h"

class LookupTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("lookup", "20/06/2024");
        ReadBufferParam.UnitPriceDecimals = 2;
        Open(HandlePr, "pr");
        Open(HandlePc, "pc");
        PutAccount("00101", "ROSSI MARIO & FIGLI", "c");
        PutAccount("00102", "FORNITORE SPA", "f");
        PutAccount("00103", "AGENTE BIANCHI", "ag");
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;  // and the windows inside it
            main = nullptr;
        }
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        CompanyWindowTest::TearDown();
    }

    // Printing without a printer: a character layout "RISTAMPA" chosen for
    // every kind, printing straight to a capture of each run's first page.
    // Its header prints the number and date of the kind, the transport by,
    // the gross weight, the carrier and the note line; its body the codes.
    void PreparePrint()
    {
        for (const char* suffix : {"modulo", "modulo2", "modulo2c", "modulo2r", "civa", "ssmod"})
            if (const ArchiveSpec* spec = FindArchiveSpec(QLatin1String(suffix)))
                CreateArchiveFile(*spec, ArchiveFileName(QLatin1String(suffix)));
        const auto field = [](const char* code, int width) {
            return (QStringLiteral("[") + QLatin1String(code)).leftJustified(width, QLatin1Char(' ')).toStdString();
        };
        CharacterLayoutRecord l;
        l.LineLength = 72;
        l.HeaderLineCount = 5;
        l.BodyLinesPerPage = 10;
        l.TailLineCount = 1;
        for (int i = 1; i <= 50; ++i) l.HeaderLines[size_t(i)] = l.TailLines[size_t(i)] = " ";
        l.HeaderLines[1] = "DOC N. " + field("006", 6) + " DEL " + field("007", 10);
        l.HeaderLines[2] = "A MEZZO " + field("152", 14);
        l.HeaderLines[3] = "PESO LORDO " + field("156", 10);
        l.HeaderLines[4] = "VETTORE " + field("160", 30);
        l.HeaderLines[5] = "NOTE " + field("171", 40);
        l.BodyLine = field("045", 13);
        Put("modulo", "RISTAMPA", l);
        LayoutChoiceRecord choice;
        for (std::string* s : {&choice.OfferLayout, &choice.OrderConfirmationLayout, &choice.DeliveryNoteLayout,
                               &choice.ReturnNoteLayout, &choice.SalesInvoiceLayout,
                               &choice.AccompanyingInvoiceLayout, &choice.CreditNoteLayout,
                               &choice.SupplierOrderLayout, &choice.GoodsReceiptLayout})
            *s = "tipo 1 - RISTAMPA";
        Put("ssmod", "1", choice);
        OpenArchive(HandleCiva, "civa", 1);
        VatCodeRecord v22{"22", 22, 0, "Iva 22%"}, exempt{"E", 0, 0, "Esente"};
        ASSERT_EQ(VmxPut(HandleCiva, "01", v22, VmxMode::Store), VmxStat::Ok);
        ASSERT_EQ(VmxPut(HandleCiva, "02", exempt, VmxMode::Store), VmxStat::Ok);
        for (const char* code : {"ART1", "ART2", "ART3"}) {
            ArticleRecord a;
            a.Code = code;
            Put("ma", code, a);
        }
        PrintFontName = QStringLiteral("Courier New");
        PrintFontSize = 10;
        PrintRowsPerPage = 60;
        RunPrintSettings() = PrintSettings();
        ReadBufferDataz = CompanyRecord();
        ReadBufferDataz.Name = "Ferramenta Bianchi S.n.c.";
        PdfMode = 0;
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            printed << (doc.pages.empty() ? QString() : PageTextLines(doc.pages.front()).join(QLatin1Char('\n')));
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [this](ANTEP&) { ++previews; };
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

    static void PutAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Store), VmxStat::Ok);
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
    QStringList printed;  // first page of each print run
    int previews = 0;
};
