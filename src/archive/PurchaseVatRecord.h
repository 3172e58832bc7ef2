#pragma once
// One row of the purchase VAT register (archive "ia" of the company and year),
// keyed by the number text (leading blank) of a value of counter "iv". All
// rows of one registration share RegistrationId; supplier credit notes are
// stored with negative amounts.

#include <string>

struct PurchaseVatRecord {
    static constexpr const char* kSuffix = "ia";
    static constexpr const char* kLayout = "$,x5$,$,$,x5$,#,$,$,#,$,#,x5$,$,x13$,x8$,#,#,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 6;  // "iva acquisti"

    std::string Month;             // 1: "01".."12", month of the registration date
    std::string Protocol;          // 2: five digits; empty on an amount outside VAT (key 2)
    std::string InvoiceNumber;     // 3: the supplier's document number as typed
    std::string InvoiceDate;       // 4: "dd/mm/yyyy" as typed
    std::string SupplierCode;      // 5: five digits (key 5)
    double Taxable = 0;            // 6
    std::string VatCode;           // 7: as typed; empty on an amount outside VAT
    std::string VatRate;           // 8: the code's rate as number text
    double VatAmount = 0;          // 9
    std::string RegistrationDate;  // 10: "dd/mm/yyyy" as typed
    double NonVatAmount = 0;       // 11: amount outside VAT
    std::string CounterAccount;    // 12: five-digit cost account (key 12)
    std::string Description;       // 13: causal text of an amount outside VAT
    std::string DateProtocolKey;   // 14: registration date yyyymmdd followed by Protocol (key 14)
    std::string RegistrationId;    // 15: eight digits (key 15)
    double WithoutAccountFlag = 0; // 16: 1 from the windows without counter-accounts
    double EarlierYearFlag = 0;    // 17: 1 = credit note about an earlier year
    std::string Reserved1;         // 18: always empty
    std::string Reserved2;         // 19: always empty

    template <class V>
    void visitFields(V&& v)
    {
        v(Month); v(Protocol); v(InvoiceNumber); v(InvoiceDate); v(SupplierCode); v(Taxable);
        v(VatCode); v(VatRate); v(VatAmount); v(RegistrationDate); v(NonVatAmount);
        v(CounterAccount); v(Description); v(DateProtocolKey); v(RegistrationId);
        v(WithoutAccountFlag); v(EarlierYearFlag); v(Reserved1); v(Reserved2);
    }
    bool operator==(const PurchaseVatRecord&) const = default;
};
