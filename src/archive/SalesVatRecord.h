#pragma once
// One row of the sales VAT register (archive "iv" of the company and year),
// keyed by the number text (leading blank) of a value of counter "iv". All
// rows of one registration share RegistrationId; credit notes are stored with
// negative amounts.

#include <string>

struct SalesVatRecord {
    static constexpr const char* kSuffix = "iv";
    static constexpr const char* kLayout = "$,x5$,$,x5$,#,$,$,#,$,#,x5$,$,x13$,x8$,#,#,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 5;  // "iva vendite"

    std::string Month;             // 1: "01".."12", month of the registration date
    std::string InvoiceNumber;     // 2: five digits; empty on an amount outside VAT (key 2)
    std::string InvoiceDate;       // 3: "dd/mm/yyyy" as typed
    std::string CustomerCode;      // 4: five digits (key 4)
    double Taxable = 0;            // 5
    std::string VatCode;           // 6: as typed
    std::string VatRate;           // 7: the code's rate as number text
    double VatAmount = 0;          // 8
    std::string RegistrationDate;  // 9: "dd/mm/yyyy" as typed
    double NonVatAmount = 0;       // 10: amount outside VAT
    std::string CounterAccount;    // 11: five-digit revenue account; empty without counter-accounts (key 11)
    std::string Description;       // 12: causal text of an amount outside VAT
    std::string DateNumberKey;     // 13: registration date yyyymmdd followed by InvoiceNumber (key 13)
    std::string RegistrationId;    // 14: eight digits (key 14)
    double OriginMark = 0;         // 15: 0 first-note windows, 2 document issue
    double WithoutAccountFlag = 0; // 16: 1 from the windows without counter-accounts
    std::string EarlierYearFlag;   // 17: "1" = credit note about an earlier year
    std::string Reserved;          // 18: never written

    template <class V>
    void visitFields(V&& v)
    {
        v(Month); v(InvoiceNumber); v(InvoiceDate); v(CustomerCode); v(Taxable); v(VatCode);
        v(VatRate); v(VatAmount); v(RegistrationDate); v(NonVatAmount); v(CounterAccount);
        v(Description); v(DateNumberKey); v(RegistrationId); v(OriginMark);
        v(WithoutAccountFlag); v(EarlierYearFlag); v(Reserved);
    }
    bool operator==(const SalesVatRecord&) const = default;
};
