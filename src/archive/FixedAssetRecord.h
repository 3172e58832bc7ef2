#pragma once
// A depreciable asset (company-wide archive "ba"), keyed by five digits from
// counter "ba"; key 1 is the description. The plan lists have 61 elements,
// element i belonging to plan row i (rows 0..LastPlanRow).

#include <array>
#include <cstdint>
#include <string>

struct FixedAssetRecord {
    static constexpr const char* kSuffix = "ba";
    static constexpr const char* kLayout =
        "X30$,$,$,#,$,$,#,#,#,%,$,%,%,%,$,$,A61%,A61#,A61#,A61#,A61#,A61#,A61#,A61#,A61#,A61$,"
        "A61%,$,$,$,#,#,#";
    static constexpr int kMaxKeyLength = 5;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 34;  // "beni amm."

    static constexpr int kPlanRows = 61;

    std::string Description;           // 1: at most 30 characters (key 1)
    std::string Category;              // 2
    std::string AssetClass;            // 3
    double RatePercent = 0;            // 4: depreciation rate the plan was computed from
    std::string DocumentRef;           // 5: purchase document
    std::string PurchaseDate;          // 6: "dd/mm/yyyy" as typed
    double Amount = 0;                 // 7: cost, euro
    double AlreadyDepreciated = 0;     // 8: depreciated before registration here
    double AmountToDepreciate = 0;     // 9: Amount - AlreadyDepreciated
    std::int16_t LastPlanRow = 0;      // 10: 0..60
    std::string Notes;                 // 11
    std::int16_t FirstYearHalved = 0;  // 12
    std::int16_t Disposed = 0;         // 13: final once 1
    std::int16_t ManualPlan = 0;       // 14
    std::string DisposalDate;          // 15: "dd/mm/yyyy" as typed
    std::string DisposalNotes;         // 16
    std::array<std::int16_t, kPlanRows> PlanYear{};        // 17: calendar year of the row
    std::array<double, kPlanRows> PlanCost{};              // 18
    std::array<double, kPlanRows> PlanOrdinaryRate{};      // 19: percent
    std::array<double, kPlanRows> PlanRateAdjustment{};    // 20: percent, negative = reduction
    std::array<double, kPlanRows> PlanTotalRate{};         // 21: percent
    std::array<double, kPlanRows> PlanOrdinaryQuota{};     // 22
    std::array<double, kPlanRows> PlanAcceleratedRate{};   // 23: percent
    std::array<double, kPlanRows> PlanAcceleratedQuota{};  // 24
    std::array<double, kPlanRows> PlanTotalQuota{};        // 25: depreciated in the row's year
    std::array<std::string, kPlanRows> PlanNote;           // 26
    std::array<std::int16_t, kPlanRows> PlanRegistered{};  // 27: 1 once the row's year is registered
    std::string SpareText1;            // 28-30: not written
    std::string SpareText2;
    std::string SpareText3;
    double SpareAmount1 = 0;           // 31-33: not written
    double SpareAmount2 = 0;
    double SpareAmount3 = 0;

    template <class V>
    void visitFields(V&& v)
    {
        v(Description); v(Category); v(AssetClass); v(RatePercent); v(DocumentRef);
        v(PurchaseDate); v(Amount); v(AlreadyDepreciated); v(AmountToDepreciate);
        v(LastPlanRow); v(Notes); v(FirstYearHalved); v(Disposed); v(ManualPlan);
        v(DisposalDate); v(DisposalNotes); v(PlanYear); v(PlanCost); v(PlanOrdinaryRate);
        v(PlanRateAdjustment); v(PlanTotalRate); v(PlanOrdinaryQuota); v(PlanAcceleratedRate);
        v(PlanAcceleratedQuota); v(PlanTotalQuota); v(PlanNote); v(PlanRegistered);
        v(SpareText1); v(SpareText2); v(SpareText3); v(SpareAmount1); v(SpareAmount2);
        v(SpareAmount3);
    }
    bool operator==(const FixedAssetRecord&) const = default;
};
