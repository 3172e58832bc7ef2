#pragma once
// A shop for the quick unloading and the counter document summaries:
// company "AB", year 2024, today 15/03/2024, `pr` and `civa` open.
//
// VAT table: "0" exempt "E" (0 %), "01" "22" (22 %), "02" "10" (10 %),
// "03" "4" (4 %), "04" "N8" (0 %, the exempt rate again), "05" "ND" (22 %,
// the 22 % again), "06" "75" (7,5 %); the other slots hold no code.
// Articles: "A1" VITI INOX (barcode 8001, VAT "22", list 1 at 10,00, list 2
// at 9,50, stock 20, category "FERR"), "B&C" "BULLONI & DADI" (barcode 8002,
// VAT "10", list 1 at 2,35, stock 5), "Z0" GADGET (barcode 8003, list 1 at 0).
// Counter documents ("rr") are written straight into `xx` (AddCounter).
#include "archive/Counters.h"
#include "common/VbFunctions.h"
#include "documents/DocumentComputations.h"
#include "print/ANTEP.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "shell/MainWindow.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QProcess>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "pdf_text.h"
#include "qt_printers.h"

void RegisterCounterSummaryWindows();
void RegisterDocumentLookupWindows();

// One line of a counter document: code, description, quantity, unit price
// (VAT included), VAT code.
struct CounterLineSpec {
    const char* code;
    const char* description;
    double quantity;
    double price;
    const char* vat;
};

class CounterSummaryTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("countersum", "15/03/2024", {"civa"});
        if (HasFatalFailure()) return;
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "FERRAMENTA BIANCHI SNC";
        const struct {
            const char* slot;
            const char* code;
            double rate;
        } vat[] = {{"0", "E", 0}, {"01", "22", 22}, {"02", "10", 10}, {"03", "4", 4},
                   {"04", "N8", 0}, {"05", "ND", 22}, {"06", "75", 7.5}};
        for (const auto& v : vat) Put("civa", v.slot, VatCodeRecord{v.code, v.rate, 0, "Iva"});
        for (int n = 7; n <= 24; ++n) Put("civa", Format(n, "00").toStdString(), VatCodeRecord{});
        AddArticle("A1", "VITI INOX", "8001", "22", 10, 20, "FERR");
        ArticleRecord a1 = ArticleOf("A1");
        a1.ListPrices[2] = 9.5;
        Put("ma", "A1", a1);
        AddArticle("B&C", "BULLONI & DADI", "8002", "10", 2.35, 5, "FERR");
        AddArticle("Z0", "GADGET", "8003", "22", 0, 0, "VARI");
        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandleCiva, "civa", 1);
        ArchiveStatus = 0;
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

    static void AddArticle(const char* code, const char* description, const char* barcode, const char* vat,
                           double price, double stock, const char* category)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Barcode = barcode;
        a.VatCode = vat;
        a.Category = category;
        a.ListPrices[1] = price;
        a.InitialQuantity = stock;
        a.StockQuantity = stock;
        a.AvailableQuantity = stock;
        Put("ma", code, a);
    }

    static ArticleRecord ArticleOf(const std::string& code)
    {
        for (const auto& [key, a] : testsupport::RecordList<ArticleRecord>("ma"))
            if (key == code) return a;
        return ArticleRecord{};
    }

    static std::vector<std::pair<std::string, StockMovementRecord>> Movements()
    {
        return testsupport::RecordList<StockMovementRecord>("mm");
    }

    // The rate of a fixture VAT code.
    static double RateOf(const std::string& code)
    {
        static const std::map<std::string, double> rates = {{"E", 0},  {"22", 22}, {"10", 10}, {"4", 4},
                                                            {"N8", 0}, {"ND", 22}, {"75", 7.5}};
        return rates.at(code);
    }
    static int SlotOf(const std::string& code)
    {
        static const std::map<std::string, int> vatSlots = {{"E", 0},  {"22", 1}, {"10", 2}, {"4", 3},
                                                         {"N8", 4}, {"ND", 5}, {"75", 6}};
        return vatSlots.at(code);
    }

    // A counter document as the counter window stores it: number, date key,
    // payment, lines, VAT summary split from each code's gross amount, total.
    static DocumentRecord CounterDocument(int number, const char* dateKey, const char* payment,
                                          const std::vector<CounterLineSpec>& lines)
    {
        DocumentRecord d;
        d.NumberSlot12 = FiveDigitKey(number).toStdString();
        d.DateSlot12 = dateKey;
        d.PaymentMethodText = payment;
        d.ShipCarriageTerms = 1;
        d.ShipTransportBy = 3;
        d.ShipReason = "Vendita";
        d.SalesRegistrationId = "0";
        std::array<Currency, DocumentRecord::kVatSlotCount> gross{};
        Currency total;
        int e = 0;
        for (const CounterLineSpec& l : lines) {
            ++e;
            d.LineCodes[std::size_t(e)] = l.code;
            d.LineDescriptions[std::size_t(e)] = l.description;
            if (std::string(l.code) == "*" || std::string(l.code) == "**") continue;
            d.LineQuantities[std::size_t(e)] = l.quantity;
            d.LinePrices[std::size_t(e)] = l.price;
            const double amount = RoundHalfUpCentsDouble(l.quantity * l.price);
            d.LineAmounts[std::size_t(e)] = amount;
            d.LineVatCodes[std::size_t(e)] = l.vat;
            gross[std::size_t(SlotOf(l.vat))] += Currency::FromDouble(amount);
            total += Currency::FromDouble(amount);
        }
        for (const char* code : {"E", "22", "10", "4", "N8", "ND", "75"}) {
            const std::size_t s = std::size_t(SlotOf(code));
            d.VatSummaryCodes[s] = code;
            d.VatSummaryRates[s] = RateOf(code);
            const VatIncludedSplit split = SplitVatIncluded(gross[s], Currency::FromDouble(RateOf(code)));
            d.VatSummaryTaxable[s] = split.taxable.ToDouble();
            d.VatSummaryVat[s] = split.vat.ToDouble();
        }
        d.GoodsAmountTotal = total.ToDouble();
        d.CounterDocumentTotal = total.ToDouble();
        return d;
    }

    static void AddCounter(int id, int number, const char* dateKey, const char* payment,
                           const std::vector<CounterLineSpec>& lines)
    {
        Put("xx", EightDigitKey(id).toStdString(), CounterDocument(number, dateKey, payment, lines));
    }

    // The period's fixture: five counter documents in March (the first and
    // the last on the period's bounds), one in February and one in April,
    // and an invoice of March whose VAT summary must never be counted.
    static void AddMarchDocuments()
    {
        AddCounter(1, 1, "20240301", "Contanti", {{"A1", "VITI INOX", 1.5, 10, "22"}, {"B&C", "BULLONI & DADI", 2, 2.35, "10"}});
        AddCounter(2, 2, "20240310", "Bancomat",
                   {{"*", "Nota di riga", 0, 0, ""}, {"a1 ", "VITI (cod. minuscolo)", 2.25, 4, "22"},
                    {"Z0", "GADGET", 1, 0.08, "22"}});
        AddCounter(3, 3, "20240315", "contanti", {{"C9", "LIBRO", 1, 13.13, "4"}, {"D7", "ESENTE", 3, 5, "E"}});
        AddCounter(4, 4, "20240331", "", {{"E5", "ALIQ. 7,5", 1, 10.75, "75"}, {"F1", "INDETRAIBILE", 1, 2.44, "ND"}});
        AddCounter(5, 9, "20240220", "Contanti", {{"A1", "VITI INOX", 1, 10, "22"}});
        AddCounter(6, 10, "20240401", "Contanti", {{"A1", "VITI INOX", 1, 10, "22"}});
        DocumentRecord invoice = CounterDocument(0, "", "", {{"A1", "VITI INOX", 100, 10, "22"}});
        invoice.NumberSlot12.clear();
        invoice.DateSlot12.clear();
        invoice.NumberSlot6 = "00007";
        invoice.DateSlot6 = "20240312";
        Put("xx", EightDigitKey(7).toStdString(), invoice);
    }

    // Opens a window from its menu key inside a main window.
    QWidget* OpenFromMenu(const char* key, const char* windowName)
    {
        Dispatcher::ClearRegistrations();
        RegisterCounterSummaryWindows();
        RegisterDocumentLookupWindows();
        main = new MDIForm1(false);
        main->show();
        return OpenWindowFromMenu(key, windowName);
    }

    // The focus moves into `field` as the keyboard moves it.
    static void Focus(QWidget* field)
    {
        if (!field->window()->isActiveWindow()) {
            field->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    MDIForm1* main = nullptr;
};
