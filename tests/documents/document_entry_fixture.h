#pragma once
// A small installation for the document entry window: company "AB", year
// 2024, the VAT table ("0" exempt, "01" 22 %, "02" 10 %), a customer, a
// supplier, two articles with list prices, a character layout for the
// accompanying invoice; `pc`, `pr` and `civa` open as after the company
// choice; messages scripted; printing through hooks that never block.
//
// Customer "00051" ROSSI MARIO SRL: price list 1, "Automatico" 1, no
// discounts. Supplier "00060" FORNITORI RIUNITI SPA. Articles ART1 (VAT
// "01", list 1 at 10.00, stock 5) and ART2 (VAT "02", list 1 at 20.00,
// stock 0).
#include "control_element.h"
#include "archive/Counters.h"
#include "common/VbFunctions.h"
#include "documents/EMDOC.h"
#include "print/ANTEP.h"
#include "print/DocumentPrint.h"
#include "print/PrintHooks.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <map>
#include <string>

#include "qt_printers.h"

void RegisterAccountsWindowsA();
void RegisterAccountsWindowsB();
void RegisterArticleWindows();

class DocumentEntryTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("docentry", "20/06/2024", {"civa", "cpag", "modulo", "modulo2", "modulo2c", "modulo2r"});
        if (HasFatalFailure()) return;
        ReadBufferParam.UnitPriceDecimals = 2;
        ReadBufferParam.SearchListMaxRows = 20;
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "FERRAMENTA BIANCHI SNC";

        Put("civa", "0", VatCodeRecord{"0", 0, 0, "Esente"});
        Put("civa", "01", VatCodeRecord{"01", 22, 0, "Iva 22%"});
        Put("civa", "02", VatCodeRecord{"02", 10, 0, "Iva 10%"});
        Put("civa", "03", VatCodeRecord{"03", 22, 100, "Iva indetr."});
        // The other slots of the table hold no code.
        for (int n = 4; n <= 24; ++n) Put("civa", Format(n, "00").toStdString(), VatCodeRecord{});

        AccountRecord customer;
        customer.AccountName = "ROSSI MARIO SRL";
        customer.NameLine2 = "DI ROSSI MARIO";
        customer.Address = "VIA VERDI 7";
        customer.PostCode = "20100";
        customer.City = "MILANO";
        customer.Province = "MI";
        customer.AccountKind = "c";
        customer.LedgerCode = "00001";
        customer.PriceList = 1;
        customer.AutoDiscount = 1;
        customer.DestinationName[1] = "MAGAZZINO ROSSI";
        customer.DestinationAddress[1] = "VIA NERI 3";
        customer.DestinationCity[1] = "MONZA";
        Put("pc", "00051", customer);
        AccountRecord supplier;
        supplier.AccountName = "FORNITORI RIUNITI SPA";
        supplier.AccountKind = "f";
        supplier.LedgerCode = "00002";
        Put("pc", "00060", supplier);

        ArticleRecord a1, a2;
        a1.Code = "ART1";
        a1.Description = "VITI INOX";
        a1.VatCode = "01";
        a1.Barcode = "8001234567890";
        a1.ListPrices[1] = 10;
        a1.InitialQuantity = 5;
        a1.StockQuantity = 5;
        a1.AvailableQuantity = 5;
        a2.Code = "ART2";
        a2.Description = "BULLONI";
        a2.VatCode = "02";
        a2.ListPrices[1] = 20;
        Put("ma", "ART1", a1);
        Put("ma", "ART2", a2);

        Put("modulo", "FATTURA", InvoiceLayout());
        LayoutChoiceRecord choice;
        choice.AccompanyingInvoiceLayout = "tipo 1 - FATTURA";
        choice.DeliveryNoteLayout = "tipo 1 - FATTURA";
        choice.ReturnNoteLayout = "tipo 1 - FATTURA";
        Put("ssmod", "1", choice);

        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandleCiva, "civa", 1);

        ArchiveStatus = 0;

        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [this](ANTEP&) { ++previews; };
    }

    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        CompanyWindowTest::TearDown();
    }

    static std::int32_t Counter(const char* name)
    {
        std::string k = name, k2, pk;
        CounterRecord r;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok) << name;
        return r.Value;
    }

    static CharacterLayoutRecord InvoiceLayout()
    {
        auto field = [](const char* code, int width) {
            return (QStringLiteral("[") + QLatin1String(code)).leftJustified(width, QLatin1Char(' ')).toStdString();
        };
        CharacterLayoutRecord l;
        l.LineLength = 72;
        l.HeaderLineCount = 3;
        l.BodyLinesPerPage = 10;
        l.TailLineCount = 3;
        for (int i = 1; i <= 50; ++i) l.HeaderLines[size_t(i)] = l.TailLines[size_t(i)] = " ";
        l.HeaderLines[1] = field("001", 40);
        l.HeaderLines[2] = "DOCUMENTO N. " + field("006", 5) + " DEL " + field("007", 10);
        l.HeaderLines[3] = "Cliente: " + field("011", 30);
        l.BodyLine = field("045", 13) + field("048", 30) + field("059", 9) + "   " + field("075", 12);
        l.TailLines[1] = "IMPONIBILE " + field("096", 14);
        l.TailLines[2] = "IVA " + field("098", 14);
        l.TailLines[3] = "TOTALE FATTURA " + field("100", 14);
        return l;
    }

    // Opens the window from its menu key, inside a main window.
    EMDOC* OpenFromMenu()
    {
        Dispatcher::ClearRegistrations();
        RegisterDocumentIssueWindows();
        RegisterAccountsWindowsA();
        RegisterAccountsWindowsB();
        RegisterArticleWindows();
        main = new MDIForm1(false);
        main->show();
        return OpenWindowFromMenu<EMDOC>("q1", "EMDOC");
    }

    // Element `index` of a control array (rows 1..15, kind option indexes).
    template <class T = QWidget>
    static T* Element(QWidget* w, const char* name, int index)
    {
        return testsupport::ControlElement<T>(w, name, index);
    }

    // Moves the focus as the operator does with the mouse.
    static void Enter(QWidget* field)
    {
        if (!field->window()->isActiveWindow()) {
            // A modal window closed: its owner comes back to the front.
            field->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static void Type(QWidget* field, const QString& text)
    {
        Enter(field);
        if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
        QTest::keyClicks(field, text);
    }

    // Customer "00052" VERDI LUCA: price list 1, no "Automatico" (after a
    // line's quantity the cursor goes on to its price).
    void PutVerdiLuca()
    {
        AccountRecord customer;
        customer.AccountName = "VERDI LUCA";
        customer.AccountKind = "c";
        customer.LedgerCode = "00001";
        customer.PriceList = 1;
        customer.AutoDiscount = 0;
        Put("pc", "00052", customer);
    }

    // Chooses a kind, accepts the proposed number (entering and leaving the
    // number field) and names the account.
    void StartDocument(EMDOC* w, int option, const char* account = "ROSSI MARIO SRL")
    {
        Element<QRadioButton>(w, "Option1", option)->click();
        Enter(Field(w, "Text1"));
        Type(Field(w, "text7"), QString::fromUtf8(account));
        Enter(Field(w, "text2"));
    }

    // Types an article line in `row`: code, then quantity.
    void TypeLine(EMDOC* w, int row, const char* code, const char* quantity)
    {
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
        Type(Element(w, "Codice", row), QLatin1String(code));
        Type(Element(w, "Quantita", row), QLatin1String(quantity));
        Enter(Element(w, "des", row));
    }

    MDIForm1* main = nullptr;
    int prints = 0;
    int previews = 0;
};

// The text of a PDF file as pdftotext reads it.
inline QString DocumentPdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}
