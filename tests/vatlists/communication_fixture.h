#pragma once
// A year of company "AB" (2013) with customers, suppliers and both VAT
// registers filled: issued and received invoices and credit notes, the same
// number in two registrations, rows of another year, an amount outside VAT,
// and the sum 100,02 + 50,19 + 20,79.
#include "company_fixture.h"

#include "archive/AccountRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"

#include <string>

class CommunicationYearTest : public testsupport::CompanyTest {
protected:
    void SetUp() override
    {
        // The communication is that of 2013: the company's archives of 2013.
        StartCompany("vatlists", "15/06/2013", {"civa"});
        SetWorkingYear(QStringLiteral("2013"));
        CreateArchives();
        ReadBufferDataz.Name = "Ditta Prova";
        ReadBufferDataz.VatNumber = "09999999999";
        AddYear();
    }

    void TearDown() override
    {
        ReadBufferDataz = CompanyRecord{};
        testsupport::CompanyTest::TearDown();
    }

    static void Account(const char* code, const char* name, const char* kind, const char* vat, const char* taxCode)
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.VatNumber = vat;
        a.TaxCode = taxCode;
        Put("pc", code, a);
    }

    // A sales register row; `id` is the registration id.
    void Sale(const char* number, const char* id, const char* customer, double taxable, const char* code, double vat,
              const char* date = "10/03/2013")
    {
        SalesVatRecord r;
        r.InvoiceNumber = number;
        r.RegistrationId = id;
        r.CustomerCode = customer;
        r.Taxable = taxable;
        r.VatCode = code;
        r.VatAmount = vat;
        r.RegistrationDate = date;
        Put("iv", " " + std::to_string(++key), r);
    }

    void Purchase(const char* protocol, const char* id, const char* supplier, const char* invoice, double taxable,
                  const char* code, double vat, const char* date = "12/04/2013")
    {
        PurchaseVatRecord r;
        r.Protocol = protocol;
        r.RegistrationId = id;
        r.SupplierCode = supplier;
        r.InvoiceNumber = invoice;
        r.Taxable = taxable;
        r.VatCode = code;
        r.VatAmount = vat;
        r.RegistrationDate = date;
        Put("ia", " " + std::to_string(++key), r);
    }

    void AddYear()
    {
        Account("00101", "Rossi & Figli", "c", "01234567890", "");
        Account("00102", "Mario Bianchi", "c", " ", "BNCMRA80A01H501U");
        Account("00103", "Senza Dati", "c", "", " ");
        Account("00104", "Ditta Prova", "c", "09999999999", "");
        Account("00201", "Fornitore Uno", "f", "11111111111", "");
        Account("00202", "Fornitore CF", "f", "", "VRDLGI70A01F205X");
        Account("00203", "Ditta Prova", "f", "09999999999", "");

        // Invoice 1: two VAT rows.
        Sale("00001", "00000001", "00101", 1000.00, "22", 220.00);
        Sale("00001", "00000001", "00101", 250.40, "10", 55.09);
        // A credit note of the same number.
        Sale("00001", "00000002", "00101", -1000.50, "22", -220.11, "20/03/2013");
        // Invoice 12: the cents add up to a whole euro.
        Sale("00012", "00000003", "00102", 100.02, "22", 22.00);
        Sale("00012", "00000003", "00102", 50.19, "22", 11.04);
        Sale("00012", "00000003", "00102", 20.79, "22", 4.57);
        // Invoice 13 of a customer with neither VAT number nor tax code.
        Sale("00013", "00000004", "00103", 500, "22", 110);
        // Invoice 14: self-invoice; its second row has an excluded code.
        Sale("00014", "00000005", "00104", 300, "22", 66);
        Sale("00014", "00000005", "00104", 700, "08", 0);
        // Invoice 15: positive taxable, negative VAT; invoice 16: VAT not shown, with VAT.
        Sale("00015", "00000006", "00101", 100, "22", -5.5);
        Sale("00016", "00000007", "00101", 80, "N1", 1);
        // Another year; an amount outside VAT.
        Sale("00017", "00000008", "00101", 900, "22", 198, "31/12/2012");
        Sale("", "00000009", "", 0, "", 0);
        // Invoice 1 again, of a second sales register.
        Sale("00001", "00000010", "00102", 40, "22", 8.8);

        Purchase("00001", "00000101", "00201", "A/17", 1000.00, "22", 220.00);
        Purchase("00001", "00000101", "00201", "A/17", 250.40, "10", 55.09);
        Purchase("00001", "00000102", "00201", "NC 3", -1000.50, "22", -220.11);
        Purchase("00002", "00000103", "00202", "7", 400, "22", 88);
        Purchase("00003", "00000104", "00203", "SF1", 200, "RC", 0);
        Purchase("00004", "00000105", "00201", "B-9", -0.40, "22", 0);
    }

    int key = 0;
};
