#pragma once
// The VAT table (installation-wide archive "civa"): 25 slots keyed "0" and
// "01" to "24"; key 1 is the code. The archive comes with the installation;
// the layout below is the one a creation uses.

#include <cstdint>
#include <string>

struct VatCodeRecord {
    static constexpr const char* kSuffix = "civa";
    static constexpr const char* kLayout = "x2$,#,%,$";
    static constexpr int kMaxKeyLength = 2;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 9;  // "codici iva"

    std::string Code;              // the VAT code as typed; empty = slot not in use (key 1)
    double Rate = 0;               // percent; 0 = without VAT
    std::int16_t NonDeductible = 0;  // 0 deductible; 100 (any value above 0) non-deductible
    std::string Description;       // at most 15 characters

    template <class V>
    void visitFields(V&& v)
    {
        v(Code); v(Rate); v(NonDeductible); v(Description);
    }
    bool operator==(const VatCodeRecord&) const = default;
};
