#pragma once
// The chart of accounts of a company and year (archive "pc"): ledgers,
// accounts, customers, suppliers and agents in one code space. The primary
// key is the five-digit account code.

#include <array>
#include <cstdint>
#include <string>

struct AccountRecord {
    static constexpr const char* kSuffix = "pc";
    static constexpr const char* kLayout =
        "x30$,$,$,$,$,$,x16$,$,$,$,x2$,$,x10$,$,$,$,%,%,%,%,%,A31$,A31$,A31$,$,$,$,#,#,#,#,#,#,$";
    static constexpr int kMaxKeyLength = 5;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 1;  // "piano conti"

    std::string AccountName;     // 1: unique name across all kinds (key 1)
    std::string NameLine2;       // 2: second line of the name
    std::string Address;         // 3
    std::string City;            // 4
    std::string Province;        // 5: upper case
    std::string PostCode;        // 6: digits only
    std::string VatNumber;       // 7: digits only (key 7)
    std::string TaxCode;         // 8: upper case
    std::string Notes;           // 9: rich text (RTF)
    std::string LedgerCode;      // 10: code of the ledger the record belongs to
    std::string AccountKind;     // 11: "m" ledger, "cc" account, "c" customer, "f" supplier, "ag" agent (key 11)
    std::string Nature;          // 12: "c" cost or "r" revenue; empty for customers and suppliers
    std::string LedgerAndCode;   // 13: LedgerCode followed by the own code; a ledger: own code & "00000" (key 13)
    std::string PaymentCondition;  // 14: description of the payment condition; empty = none
    std::string Phone;           // 15
    std::string Fax;             // 16
    std::int16_t Discount1 = 0;  // 17-19: customer discounts, whole percentages
    std::int16_t Discount2 = 0;
    std::int16_t Discount3 = 0;
    std::int16_t AutoDiscount = 0;  // 20: 1 = document lines take the three discounts
    std::int16_t PriceList = 0;     // 21: price list 1 to 50, 0 none
    std::array<std::string, 31> DestinationName;     // 22: goods destinations 1 to 30 (element 0 unused)
    std::array<std::string, 31> DestinationAddress;  // 23
    std::array<std::string, 31> DestinationCity;     // 24
    std::string Email;           // 25
    std::string SpareText1;      // 26-27: not used
    std::string SpareText2;
    double SpareAmount1 = 0;     // 28-33: not used
    double SpareAmount2 = 0;
    double SpareAmount3 = 0;
    double SpareAmount4 = 0;
    double SpareAmount5 = 0;
    double SpareAmount6 = 0;
    std::string SpareText3;      // 34: not used

    template <class V>
    void visitFields(V&& v)
    {
        v(AccountName); v(NameLine2); v(Address); v(City); v(Province); v(PostCode);
        v(VatNumber); v(TaxCode); v(Notes); v(LedgerCode); v(AccountKind); v(Nature);
        v(LedgerAndCode); v(PaymentCondition); v(Phone); v(Fax); v(Discount1); v(Discount2);
        v(Discount3); v(AutoDiscount); v(PriceList); v(DestinationName); v(DestinationAddress);
        v(DestinationCity); v(Email); v(SpareText1); v(SpareText2); v(SpareAmount1);
        v(SpareAmount2); v(SpareAmount3); v(SpareAmount4); v(SpareAmount5); v(SpareAmount6);
        v(SpareText3);
    }
    bool operator==(const AccountRecord&) const = default;
};
