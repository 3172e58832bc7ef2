#pragma once
// The VAT balances carried between settlement periods: the single record
// (key "1") of the archive "si" of the company and year. Amounts in euro; a
// positive amount is a credit, a negative one a debt carried forward.
#include <array>

struct VatBalanceRecord {
    static constexpr const char* kSuffix = "si";
    static constexpr const char* kLayout = "#############";  // thirteen doubles, no commas
    static constexpr int kMaxKeyLength = 1;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 11;  // "saldi iva"

    // PeriodBalance[n], n = 1..12: balance carried out of month n (monthly
    // payers) or quarter n (quarterly payers, slots 1 to 4 only). Element 0
    // is not used and not stored.
    std::array<double, 13> PeriodBalance{};
    double PreviousYearCredit = 0;  // slot 13: carried into January or the first quarter

    // Thirteen doubles, one field each (slots 1 to 12, then slot 13).
    template <class V>
    void visitFields(V&& v)
    {
        for (int n = 1; n <= 12; ++n) v(PeriodBalance[n]);
        v(PreviousYearCredit);
    }
    bool operator==(const VatBalanceRecord&) const = default;
};
