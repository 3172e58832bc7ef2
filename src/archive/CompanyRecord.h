#pragma once
// One entry of the company registry (archive "dataz", installation-wide),
// keyed by the two-letter company code; key 1 is the name.

#include <cstdint>
#include <string>

struct CompanyRecord {
    static constexpr const char* kSuffix = "dataz";
    static constexpr const char* kLayout = "x40$,$,$,$,%,%,$";
    static constexpr int kMaxKeyLength = 2;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 3;  // "azienda"

    std::string Name;          // "Ragione sociale"; empty = no company holds the code (key 1)
    std::string Address;       // "Indirizzo"
    std::string City;          // "Città"
    std::string VatNumber;     // "Partita iva"
    std::int16_t EverUsed = 0; // 1 once a company was created under the code, kept after its deletion
    std::int16_t InUse = 0;    // 1 while a company is registered under the code
    std::string Password;      // empty, or the 15-character scrambled access password

    template <class V>
    void visitFields(V&& v)
    {
        v(Name); v(Address); v(City); v(VatNumber); v(EverUsed); v(InUse); v(Password);
    }
    bool operator==(const CompanyRecord&) const = default;
};
