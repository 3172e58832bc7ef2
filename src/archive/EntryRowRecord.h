#pragma once
// One grid row of a first-note registration exactly as it was shown (archive
// "tt" of the company and year), keyed by the number text (leading blank) of
// a value of counter "dati". Rows are never rewritten or deleted.

#include <string>

struct EntryRowRecord {
    static constexpr const char* kSuffix = "tt";
    static constexpr const char* kLayout = "x8$,$,$,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 25;  // "tt"

    std::string RegistrationId;  // 1: eight digits, not unique (key 1)
    std::string AccountName;     // 2: the counter-account's name as typed
    std::string TaxableText;     // 3: the taxable field as shown
    std::string VatCodeText;     // 4: the VAT code as typed
    std::string VatAmountText;   // 5: the VAT field as shown

    template <class V>
    void visitFields(V&& v)
    {
        v(RegistrationId); v(AccountName); v(TaxableText); v(VatCodeText); v(VatAmountText);
    }
    bool operator==(const EntryRowRecord&) const = default;
};
