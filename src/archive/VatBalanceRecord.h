#pragma once
// The VAT balances carried between settlement periods: the single record
// (key "1") of the archive "si" of the company and year. Amounts in euro; a
// positive amount is a credit, a negative one a debt carried forward.

struct VatBalanceRecord {
    static constexpr const char* kSuffix = "si";
    static constexpr const char* kLayout = "#############";  // thirteen doubles, no commas
    static constexpr int kMaxKeyLength = 1;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 11;  // "saldi iva"

    // Balance carried out of month n (monthly payers) or quarter n (quarterly
    // payers, slots 1 to 4 only).
    double PeriodBalance1 = 0;
    double PeriodBalance2 = 0;
    double PeriodBalance3 = 0;
    double PeriodBalance4 = 0;
    double PeriodBalance5 = 0;
    double PeriodBalance6 = 0;
    double PeriodBalance7 = 0;
    double PeriodBalance8 = 0;
    double PeriodBalance9 = 0;
    double PeriodBalance10 = 0;
    double PeriodBalance11 = 0;
    double PeriodBalance12 = 0;
    double PreviousYearCredit = 0;  // slot 13: carried into January or the first quarter

    template <class V>
    void visitFields(V&& v)
    {
        v(PeriodBalance1); v(PeriodBalance2); v(PeriodBalance3); v(PeriodBalance4);
        v(PeriodBalance5); v(PeriodBalance6); v(PeriodBalance7); v(PeriodBalance8);
        v(PeriodBalance9); v(PeriodBalance10); v(PeriodBalance11); v(PeriodBalance12);
        v(PreviousYearCredit);
    }
    bool operator==(const VatBalanceRecord&) const = default;
};
