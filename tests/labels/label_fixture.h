/*
 * Seeds the company's accounts before each test, three customers and two suppliers, then opens
 * their archive. SetUp stores no article: a test that needs one calls PutArticle itself. A derived
 * fixture with its own SetUp must call this one to have the accounts.
 */
#pragma once
// Company "AB" of 2024 with a few customers, suppliers and articles for the
// labels; `pc` open on its shared handle as after the company choice.
#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "company_window_fixture.h"

#include "qt_printers.h"

class LabelTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("labels", "20/06/2024");
        PutAccount("00051", "ROSSI & FIGLI SRL", "c", "VIA ROMA 1", "MILANO", "20100", "MI");
        // The only account with a second name line; the others leave it empty.
        PutAccount("00052", "BIANCHI SPA", "c", "CORSO ITALIA 5", "TORINO", "10100", "TO", "UFFICIO ACQUISTI");
        PutAccount("00053", "AZZURRA SNC", "c", "VIA MARE 3", "GENOVA", "16100", "GE");
        PutAccount("00061", "FORNITURE VERDI", "f", "VIA MONTI 9", "BERGAMO", "24100", "BG");
        PutAccount("00062", "ACME FORNITORE", "f", "VIA LAGO 2", "COMO", "22100", "CO");
        Open(HandlePc, "pc");
    }

    static void PutAccount(const char* code, const char* name, const char* kind, const char* address,
                           const char* city, const char* postCode, const char* province, const char* line2 = "")
    {
        AccountRecord a;
        a.AccountName = name;
        a.NameLine2 = line2;
        a.AccountKind = kind;
        a.Address = address;
        a.City = city;
        a.PostCode = postCode;
        a.Province = province;
        // Only the first letter of the kind counts: "c" gives ledger 00001, anything else, even an
        // empty kind, gives 00002.
        a.LedgerCode = kind[0] == 'c' ? "00001" : "00002";
        Put("pc", code, a);
    }

    static void PutArticle(const char* code, const char* description, const char* barcode = "",
                           const char* category = "", double price1 = 0, const char* alternative = "")
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Barcode = barcode;
        a.Category = category;
        a.AlternativeDescription = alternative;
        // Only the price at index 1 is set; the others keep what a new record holds.
        a.ListPrices[1] = price1;
        Put("ma", code, a);
    }
};
