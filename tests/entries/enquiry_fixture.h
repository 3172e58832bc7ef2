#pragma once
// The enquiries' company: the accounts fixture's chart (ledgers "COSTI
// DIVERSI" c, "RICAVI" r, "MASTRO VUOTO" c, and the customer and supplier
// ledgers without nature) and helpers that store register rows as the entry
// windows leave them.
#include "accounts/accounts_fixture.h"

#include "archive/Archives.h"
#include "entries/EnquiryWindows.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "shell/MainWindow.h"

#include <QString>
#include <string>

// n blanks, for the expected lines of the listings.
inline QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

class EnquiryTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "DITTA PROVA SRL";
        PrintFontName = "Courier New";
        PrintFontSize = 10;
        PrintRowsPerPage = 60;
        LeftMarginText = "10mm";
        TopMarginText = "10mm";
        RunPrintSettings() = PrintSettings();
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
        // Closing a main window runs the program's end, and an ended run
        // returns at once from every modal wait of the later tests.
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        PrintRowsPerPage = 0;
        ReadBufferDataz = CompanyRecord{};
        AccountsTest::TearDown();
    }

    // Row keys as the counter "iv" gives them: a blank, then the digits.
    std::string NextRowKey() { return " " + std::to_string(++rowKey); }

    static std::string Id(int n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')).toStdString(); }
    static std::string DateKeyOf(const std::string& date) { return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2); }

    // A protocol or invoice number as the registrations write it; 0 is none.
    static std::string FiveDigits(int n)
    {
        return n ? QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')).toStdString() : "";
    }

    // The fields a purchase row and a sales row fill alike.
    template <typename Row>
    static void FillVatRow(Row& r, int id, const std::string& date, double taxable, const std::string& vatCode,
                           double vat, const std::string& counterAccount, double nonVat, double flag,
                           const std::string& causal)
    {
        r.Month = date.substr(3, 2);
        r.Taxable = taxable;
        r.VatCode = vatCode;
        r.VatRate = vatCode.empty() ? "" : " 22";
        r.VatAmount = vat;
        r.RegistrationDate = date;
        r.NonVatAmount = nonVat;
        r.CounterAccount = counterAccount;
        r.Description = causal;
        r.RegistrationId = Id(id);
        r.WithoutAccountFlag = flag;
    }

    // A purchase row ("dd/mm/yyyy" registration date, protocol number).
    void AddPurchase(int id, const std::string& date, int protocol, const std::string& supplier, double taxable,
                     const std::string& vatCode, double vat, const std::string& counterAccount, double nonVat = 0,
                     double flag = 0, const std::string& invoiceDate = "", const std::string& causal = "",
                     const std::string& invoiceNumber = "")
    {
        PurchaseVatRecord r;
        FillVatRow(r, id, date, taxable, vatCode, vat, counterAccount, nonVat, flag, causal);
        r.Protocol = FiveDigits(protocol);
        r.InvoiceNumber = invoiceNumber;
        r.InvoiceDate = invoiceDate;
        r.SupplierCode = supplier;
        r.DateProtocolKey = DateKeyOf(date) + r.Protocol;
        ASSERT_EQ(WriteRecord("ia", NextRowKey(), r), VmxStat::Ok);
    }

    void AddSale(int id, const std::string& date, int number, const std::string& customer, double taxable,
                 const std::string& vatCode, double vat, const std::string& counterAccount, double nonVat = 0,
                 double flag = 0, double origin = 0, const std::string& invoiceDate = "",
                 const std::string& causal = "")
    {
        SalesVatRecord r;
        FillVatRow(r, id, date, taxable, vatCode, vat, counterAccount, nonVat, flag, causal);
        r.InvoiceNumber = FiveDigits(number);
        r.InvoiceDate = invoiceDate;
        r.CustomerCode = customer;
        r.DateNumberKey = DateKeyOf(date) + r.InvoiceNumber;
        r.OriginMark = origin;
        r.EarlierYearFlag = "0";
        ASSERT_EQ(WriteRecord("iv", NextRowKey(), r), VmxStat::Ok);
    }

    void AddTakings(int id, const std::string& date, const std::string& description, double taxable,
                    const std::string& vatCode, double vat, const std::string& counterAccount, double nonVat = 0)
    {
        TakingsVatRecord r;
        r.Month = date.substr(3, 2);
        r.RegistrationDateKey = DateKeyOf(date);
        r.Description = description;
        r.Taxable = taxable;
        r.VatCode = vatCode;
        r.VatRate = vatCode.empty() ? "" : " 22";
        r.VatAmount = vat;
        r.NonVatAmount = nonVat;
        r.CounterAccount = counterAccount;
        r.RegistrationId = Id(id);
        ASSERT_EQ(WriteRecord("ic", NextRowKey(), r), VmxStat::Ok);
    }

    // The listing lines of entries.
    static QStringList Lines(const std::vector<ListingEntry>& entries)
    {
        QStringList lines;
        for (const ListingEntry& e : entries) lines << e.line;
        return lines;
    }

    // Columns `first`..`last` (1-based) of a line.
    static QString Cols(const QString& line, int first, int last) { return line.mid(first - 1, last - first + 1); }

    static QStringList Page(size_t n) { return PageTextLines(ANTEP::Surface().Document().pages.at(n)); }
    static size_t PageCount() { return ANTEP::Surface().Document().pages.size(); }

    int rowKey = 100;
    int prints = 0;
    int previews = 0;
};
