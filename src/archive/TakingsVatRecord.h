#pragma once
// One row of the takings VAT register (archive "ic" of the company and year),
// keyed by the number text (leading blank) of a value of counter "iv". All
// rows of one registration share RegistrationId. Rows are never rewritten.

#include <string>

struct TakingsVatRecord {
    static constexpr const char* kSuffix = "ic";
    static constexpr const char* kLayout = "$,x8$,$,#,$,$,#,#,x5$,x8$,#,#,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 7;  // "iva corrisp."

    std::string Month;                // 1: "01".."12", month of the registration date
    std::string RegistrationDateKey;  // 2: registration date yyyymmdd (key 2)
    std::string Description;          // 3: description of the takings, or causal text of an amount outside VAT
    double Taxable = 0;               // 4: 0 on an amount outside VAT
    std::string VatCode;              // 5: as typed; empty on an amount outside VAT
    std::string VatRate;              // 6: the code's rate as number text, at registration
    double VatAmount = 0;             // 7
    double NonVatAmount = 0;          // 8: amount outside VAT; 0 on takings rows
    std::string CounterAccount;       // 9: five-digit account code, or empty (key 9)
    std::string RegistrationId;       // 10: eight digits (key 10)
    double Reserved11 = 0;            // 11-14: always 0 or empty
    double Reserved12 = 0;
    std::string Reserved13;
    std::string Reserved14;

    template <class V>
    void visitFields(V&& v)
    {
        v(Month); v(RegistrationDateKey); v(Description); v(Taxable); v(VatCode); v(VatRate);
        v(VatAmount); v(NonVatAmount); v(CounterAccount); v(RegistrationId); v(Reserved11);
        v(Reserved12); v(Reserved13); v(Reserved14);
    }
    bool operator==(const TakingsVatRecord&) const = default;
};
