#pragma once
// The company's sales offer: the single record (key "1") of the company-wide
// archive "fx". The per-article discount lives in ArticleRecord::OfferDiscount.

#include <cstdint>
#include <string>

struct SalesOfferRecord {
    static constexpr const char* kSuffix = "fx";
    static constexpr const char* kLayout = "$,$,%,%,#,#,$,$";
    static constexpr int kMaxKeyLength = 1;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 37;  // "offerta vendita"

    std::string OfferStartDate;            // 1: yyyymmdd; empty before the first registration
    std::string OfferEndDate;              // 2: yyyymmdd
    std::int16_t OfferRule = 0;            // 3: 1 only without discount, 2 replace if smaller, 3 add
    std::int16_t OfferDefaultDiscount = 0; // 4: whole percent typed at registration
    double OfferRegistered = 0;            // 5: 1.0 once an offer was registered
    double OfferSpareNumber = 0;           // 6: carried over unchanged
    std::string OfferSpareText1;           // 7: carried over unchanged
    std::string OfferSpareText2;           // 8: carried over unchanged

    template <class V>
    void visitFields(V&& v)
    {
        v(OfferStartDate); v(OfferEndDate); v(OfferRule); v(OfferDefaultDiscount);
        v(OfferRegistered); v(OfferSpareNumber); v(OfferSpareText1); v(OfferSpareText2);
    }
    bool operator==(const SalesOfferRecord&) const = default;
};
