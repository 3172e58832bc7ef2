#pragma once
// Register rows of company "AB" 2024 stored with dates that do not exist, as
// registrations that did not check their dates stored them: 31/02/2024 under
// month "02" (key "20240231...") and the untouched mask "__/__/2024" under
// month "__" (key "2024____..."), in the purchase, sales and takings
// registers, with their typed rows, written through the engine. The readers
// of the registers must read them as they stand and change nothing.
#include "archive/EntryRowRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "company_archives.h"

#include <string>

namespace impossibledates {

// The registration ids of the planted rows.
inline constexpr const char* kPurchaseFeb31 = "00000901";   // protocol 00003, 31/02/2024
inline constexpr const char* kPurchaseMask = "00000902";    // protocol 00004, __/__/2024
inline constexpr const char* kSalesFeb31 = "00000903";      // invoice 00005, 31/02/2024
inline constexpr const char* kSalesMask = "00000904";       // invoice 00006, __/__/2024
inline constexpr const char* kTakingsFeb31 = "00000905";    // 31/02/2024
inline constexpr const char* kTakingsMask = "00000906";     // __/__/2024
inline constexpr const char* kSalesNonVatFeb30 = "00000907";  // an amount outside VAT of 30/02/2024

// The month and the date key a registration of `date` ("dd/mm/yyyy") stored.
inline std::string MonthOf(const std::string& date) { return date.substr(3, 2); }
inline std::string KeyOf(const std::string& date) { return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2); }

// Plants the rows: `supplier` and `customer` are party codes, `cost` and
// `revenue` counter-account codes of the chart, `vatCode` a code of the VAT
// table at 22 %.
inline void PlantImpossibleDateRows(const char* supplier, const char* customer, const char* cost, const char* revenue,
                                    const char* vatCode)
{
    int key = 900;
    auto nextKey = [&key] { return " " + std::to_string(++key); };
    auto purchase = [&](const char* id, const char* protocol, const std::string& date) {
        PurchaseVatRecord r;
        r.Month = MonthOf(date);
        r.Protocol = protocol;
        r.InvoiceNumber = "F-" + std::string(protocol);
        r.InvoiceDate = date;
        r.SupplierCode = supplier;
        r.Taxable = 100;
        r.VatCode = vatCode;
        r.VatRate = " 22";
        r.VatAmount = 22;
        r.RegistrationDate = date;
        r.CounterAccount = cost;
        r.DateProtocolKey = KeyOf(date) + protocol;
        r.RegistrationId = id;
        testsupport::PutRecord("ia", nextKey(), r);
    };
    auto sale = [&](const char* id, const char* number, const std::string& date, double taxable, double outside) {
        SalesVatRecord r;
        r.Month = MonthOf(date);
        r.InvoiceNumber = number;
        r.InvoiceDate = number[0] ? date : std::string();
        r.CustomerCode = number[0] ? customer : "";
        r.Taxable = taxable;
        r.VatCode = taxable != 0 ? vatCode : "";
        r.VatRate = taxable != 0 ? " 22" : "";
        r.VatAmount = taxable * 0.22;
        r.RegistrationDate = date;
        r.NonVatAmount = outside;
        r.CounterAccount = revenue;
        r.Description = outside != 0 ? "Bollo" : "";
        r.DateNumberKey = KeyOf(date) + number;
        r.RegistrationId = id;
        r.EarlierYearFlag = "0";
        testsupport::PutRecord("iv", nextKey(), r);
    };
    auto takings = [&](const char* id, const std::string& date) {
        TakingsVatRecord r;
        r.Month = MonthOf(date);
        r.RegistrationDateKey = KeyOf(date);
        r.Description = "Corrispettivo";
        r.Taxable = 100;
        r.VatCode = vatCode;
        r.VatRate = " 22";
        r.VatAmount = 22;
        r.CounterAccount = revenue;
        r.RegistrationId = id;
        testsupport::PutRecord("ic", nextKey(), r);
    };
    purchase(kPurchaseFeb31, "00003", "31/02/2024");
    purchase(kPurchaseMask, "00004", "__/__/2024");
    sale(kSalesFeb31, "00005", "31/02/2024", 100, 0);
    sale(kSalesMask, "00006", "__/__/2024", 100, 0);
    takings(kTakingsFeb31, "31/02/2024");
    takings(kTakingsMask, "__/__/2024");
    sale(kSalesNonVatFeb30, "", "30/02/2024", 0, 5);
    int typed = 900;
    for (const char* id : {kPurchaseFeb31, kPurchaseMask, kSalesFeb31, kSalesMask, kTakingsFeb31, kTakingsMask}) {
        const bool purchaseSide = std::string(id) < kSalesFeb31;
        EntryRowRecord t;
        t.RegistrationId = id;
        t.AccountName = purchaseSide ? "COSTO" : "RICAVO";
        t.TaxableText = "100,00";
        t.VatCodeText = vatCode;
        t.VatAmountText = "22,00";
        testsupport::PutRecord("tt", " " + std::to_string(++typed), t);
    }
}

}  // namespace impossibledates
