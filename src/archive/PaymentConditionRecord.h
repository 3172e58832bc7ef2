#pragma once
// A payment condition (installation-wide archive "cpag"), keyed "0001" to
// "2000"; key 1 is the description, by which accounts name their condition.
// The archive comes with the installation; the layout below is the one a
// creation uses.

#include <cstdint>
#include <string>

struct PaymentConditionRecord {
    static constexpr const char* kSuffix = "cpag";
    static constexpr const char* kLayout = "x30$,$,%,%,%,%,%";
    static constexpr int kMaxKeyLength = 4;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 20;  // "codici pag."

    std::string Description;         // unique name (key 1)
    std::string PaymentType;         // "rd", "rb" or empty (description only: no due dates)
    std::int16_t Instalments = 0;    // 0 ("a vista") or 1 to 4
    std::int16_t FirstDelayMonths = 0;  // 1 to 5 months (30 to 150 days)
    std::int16_t DayRule = 0;        // 0 the invoice's day, 10, 15, 20, 30 end of month
    std::int16_t AugustRule = 0;     // 0 none, 1 August to month end, 2 August and December to the 15th after
    std::int16_t SkipAugust = 0;     // 1 = an August due date moves to September

    template <class V>
    void visitFields(V&& v)
    {
        v(Description); v(PaymentType); v(Instalments); v(FirstDelayMonths); v(DayRule);
        v(AugustRule); v(SkipAugust);
    }
    bool operator==(const PaymentConditionRecord&) const = default;
};

// The condition every installation holds from its set-up on: one due date
// for the whole amount on the document date, by direct remittance. The
// account windows take it when no condition is chosen, and the payment
// condition window never deletes it.
inline constexpr const char* kDefaultPaymentCondition = "Rimessa diretta a vista";

inline PaymentConditionRecord DefaultPaymentCondition()
{
    PaymentConditionRecord record;
    record.Description = kDefaultPaymentCondition;
    record.PaymentType = "rd";
    record.Instalments = 0;       // "a vista"
    record.FirstDelayMonths = 1;  // "30 gg.", as the window stores it; unused without instalments
    record.DayRule = 0;           // the invoice's day
    return record;
}
