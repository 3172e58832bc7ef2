#pragma once
// The counter-account and VAT code of the first row of a party's last
// registration (archive "nx", company-wide), keyed "FV" (sales invoices) or
// "FA" (purchase invoices) followed by the five-digit account code.

#include <string>

struct LastUsedRecord {
    static constexpr const char* kSuffix = "nx";
    static constexpr const char* kLayout = "$,$,$,$,#,#";
    static constexpr int kMaxKeyLength = 10;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 51;  // reported with no archive name

    std::string CounterAccount;  // 1: account code of the first row's counter-account
    std::string VatCode;         // 2: that row's VAT code as typed
    std::string Reserved3;       // 3-6: never written
    std::string Reserved4;
    double Reserved5 = 0;
    double Reserved6 = 0;

    template <class V>
    void visitFields(V&& v)
    {
        v(CounterAccount); v(VatCode); v(Reserved3); v(Reserved4); v(Reserved5); v(Reserved6);
    }
    bool operator==(const LastUsedRecord&) const = default;
};
